// The layout chooser, the design loop and the designer, driven offscreen.

#include "tests/printing/PrintFixture.h"

#include "platform/report/Designer.h"
#include "printing/HygienePrinting.h"
#include "printing/LLMessageFrm.h"
#include "printing/PRNForm.h"
#include "tests/framework/ModalDriver.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Fixture for the chooser, designer and notice tests. Its set-up puts the shipped layouts into the
// sandbox folder path("layouts/"), so a test may delete, overwrite or lock a file such as
// grup0000.lst there without touching the source directory.
class Design : public PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        HygienePrinting::InstallDefaultLayouts(path("layouts/"), QStringLiteral(MERAVO_LAYOUT_DIR "/"));
    }
    // Adds to the base list instead of replacing it, so the print messages stay known as well. The
    // tests below rely on these numbers: a box text beginning with MSG20011 or MSG9700 is
    // recognised by its id, not by its wording.
    QList<Message> messages() const override
    {
        QList<Message> list = PrintFixture::messages();
        list.append({20010, 0, "Formular auswählen|Thema|Formulare|Vorschau|Beschreibung|&Bearbeiten|&Drucken|&Vorschau|Formular|&Löschen|Sortierung|"});
        list.append({20011, 2});
        list.append({9700, 1});
        return list;
    }
    // Keeps the row order, so comparing the result checks the names, their number and their order
    // in one expectation.
    static QStringList listTexts(QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
};

TEST_F(Design, ChooserOffersOneTopicForATableAndItsLayouts)
{
    // The expectations on the form sit in a handler that runs while the chooser is open. Without
    // this flag the test would also pass if no chooser appeared at all.
    bool seen = false;
    whenModal<PRNForm>([&](PRNForm &form) {
        seen = true;
        EXPECT_EQ(form.StammList->count(), 1);
        EXPECT_EQ(listTexts(form.FormularList), QStringList{QStringLiteral("DESC0000.lst")});
        EXPECT_TRUE(form.BMOk[1]->isEnabled());
        EXPECT_EQ(form.VorlagenTitel->text(), QStringLiteral("Datenblatt Desinfektionsmittel (Standard)"));
        EXPECT_FALSE(form.Vorschau->isHidden());
        form.BMOk[1]->click();
    });
    // The handler has to be registered before this call, which comes back after the form was
    // closed from inside the handler. What the chooser decided is then read from the PRNTOOLS
    // state.
    EXPECT_TRUE(PRNTOOLS::SelectFormular(228, QStringLiteral("011"), QString(), false));
    EXPECT_TRUE(seen);
    EXPECT_EQ(PRNTOOLS::GetFormularName(), QStringLiteral("DESC0000.lst"));
    EXPECT_TRUE(PRNTOOLS::GetPreview());
    EXPECT_EQ(PRNTOOLS::JobState().PROJECTTYPE, 2);
    EXPECT_EQ(PRNTOOLS::GetLastDBID(), 228);
}

TEST_F(Design, ResizingTheChooserGivesTheFocusToAnEnabledTopicList)
{
    // Both states are needed: with the topic list enabled the resize moves the focus to it, with
    // the list disabled the focus has to stay on FormularList.
    for (bool enabled : {true, false}) {
        bool seen = false;
        whenModal<PRNForm>([&](PRNForm &form) {
            seen = true;
            form.StammList->setEnabled(enabled);
            form.FormularList->setFocus();
            EXPECT_EQ(form.focusWidget(), form.FormularList);
            form.resize(form.width() + 40, form.height() + 30);
            // Lets pending events be handled, so that the focus is read after the form has reacted
            // to its new size.
            QCoreApplication::processEvents();
            EXPECT_EQ(form.focusWidget(), enabled ? static_cast<QWidget *>(form.StammList) : form.FormularList)
                << (enabled ? "enabled" : "disabled");
            form.BMEnd->click();
        });
        PRNTOOLS::SelectFormular(10, QStringLiteral("011"), QString(), false);
        EXPECT_TRUE(seen);
    }
}

// The topic asked for was 10, yet the last id reads 0 after a cancel, so a caller can't mistake
// the cancelled choice for a valid one.
TEST_F(Design, CancelLeavesNoLayout)
{
    whenModal<PRNForm>([](PRNForm &form) { form.BMEnd->click(); });
    EXPECT_FALSE(PRNTOOLS::SelectFormular(10, QStringLiteral("011"), QString(), false));
    EXPECT_EQ(PRNTOOLS::GetLastDBID(), 0);
}

// Two rounds over the same folder. With the layout right set and the question answered Yes, the
// chosen file goes; without the right the same click leaves the file and shows an information box.
TEST_F(Design, DeleteTakesOnlyTheChosenFileWithItsSketchAndNeedsTheRight)
{
    // The .lbl copy shares the base name grup0000 and the second .lst shares the short code. Both
    // must survive, which shows that neither the base name nor the code alone decides what is
    // deleted.
    QFile::copy(path("layouts/grup0000.lst"), path("layouts/grup0000.lbl"));
    QFile::copy(path("layouts/grup0000.lst"), path("layouts/grup0001.lst"));
    VBTools::SetGlobalValue(VBTools::GVLayout, vb::Variant(true));
    testsupport::messages().answerNext(ui::AnswerYes);
    whenModal<PRNForm>([&](PRNForm &form) {
        EXPECT_EQ(listTexts(form.FormularList), (QStringList{QStringLiteral("grup0000.lst"), QStringLiteral("grup0001.lst")}));
        form.FormularList->setCurrentRow(0);
        form.BMOk[1]->click();  // delete in design mode
        EXPECT_EQ(listTexts(form.FormularList), QStringList{QStringLiteral("grup0001.lst")});
        form.BMEnd->click();
    });
    PRNTOOLS::SelectFormular(10, QStringLiteral("011"), QString(), true);
    EXPECT_FALSE(QFileInfo::exists(path("layouts/grup0000.lst")));
    EXPECT_FALSE(QFileInfo::exists(path("layouts/grup0000.lsV")));
    EXPECT_TRUE(QFileInfo::exists(path("layouts/grup0000.lbl")));
    EXPECT_TRUE(QFileInfo::exists(path("layouts/grup0001.lst")));
    // ASSERT rather than EXPECT, because first() on an empty list is not allowed.
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.startsWith(QLatin1String("MSG20011")));

    // Forgets the question of the first round, so the count of 1 below belongs to the refusal
    // alone.
    testsupport::messages().clear();
    VBTools::SetGlobalValue(VBTools::GVLayout, vb::Variant(false));
    whenModal<PRNForm>([&](PRNForm &form) {
        form.FormularList->setCurrentRow(0);
        form.BMOk[1]->click();
        EXPECT_EQ(form.FormularList->count(), 1);
        form.BMEnd->click();
    });
    PRNTOOLS::SelectFormular(10, QStringLiteral("011"), QString(), true);
    EXPECT_TRUE(QFileInfo::exists(path("layouts/grup0001.lst")));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().style, ui::Information);
}

TEST_F(Design, DesignerPlacesTextAndFieldSavesAndTheLayoutPrintsThem)
{
    VBTools::SetGlobalValue(VBTools::GVLayout, vb::Variant(true));
    // The loop: chooser (design), designer, chooser again (cancelled).
    int choosers = 0;
    // A std::function, because the handler calls it again from inside itself. The lambdas hold it
    // by reference, so it must outlive DesignLayoutsWithRight, which runs them.
    std::function<void()> next;
    next = [&] {
        whenModal<PRNForm>([&](PRNForm &form) {
            ++choosers;
            if (choosers > 1) {
                form.BMEnd->click();
                return;
            }
            for (int i = 0; i < form.StammList->count(); ++i)
                if (form.StammList->item(i)->data(Qt::UserRole).toInt() == 10)
                    form.StammList->setCurrentRow(i);
            EXPECT_EQ(form.FormularList->currentItem()->text(), QStringLiteral("grup0000.lst"));
            // Registered before BMOk[0] is clicked, since that click leads to the designer.
            whenModal<report::Designer>([&](report::Designer &designer) {
                bool hasCode = false;
                for (int i = 0; i < designer.Namen->topLevelItemCount(); ++i)
                    hasCode |= designer.Namen->topLevelItem(i)->text(0) == QLatin1String("Code");
                EXPECT_TRUE(hasCode);
                designer.addObject(QStringLiteral("Text"));
                // Positions and sizes are in 1/1000 mm: the text gets 150 mm by 8 mm.
                designer.moveSelected(20000, 200000);
                designer.resizeSelected(150000, 8000);
                // The content is an expression, so fixed text needs its own quotes inside the
                // string. The field below joins such a constant to the variable MandantName1.
                designer.setSelectedText(QStringLiteral("\"Geprüft von Hygiene\""));
                designer.addObject(QStringLiteral("Field"));
                designer.moveSelected(20000, 210000);
                designer.setSelectedText(QStringLiteral("\"Kopf: \" + MandantName1"));
                EXPECT_TRUE(designer.save());
                // Registers the handler for the second chooser before the designer closes and the
                // loop goes on; that chooser is cancelled, which ends the loop.
                next();
                designer.reject();
            });
            form.BMOk[0]->click();
        });
    };
    next();
    HygienePrinting::DesignLayoutsWithRight(nullptr);
    EXPECT_EQ(choosers, 2);
    EXPECT_FALSE(PRNTOOLS::GetDesignMode());

    // The clinic's name is what MandantName1 prints, so the field must come out as "Kopf: Klinikum
    // Nord".
    shell.clinic.insert(QStringLiteral("BEZEICH"), QStringLiteral("Klinikum Nord"));
    const QString pdf = exportToPdf(QStringLiteral("neu.pdf"));
    PRNTOOLS::SetFormularName(QStringLiteral("grup0000.lst"));
    HygienePrinting::DefineSchemaForDBID(10);
    bool box = false, quiet = true;
    qint16 config = 0;
    ASSERT_TRUE(PRNTOOLS::PrintStart(nullptr, box, true, quiet, config));
    PRNTOOLS::Print();
    PRNTOOLS::PrintEnd(nullptr);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Geprüft von Hygiene")));
    EXPECT_TRUE(text.contains(QLatin1String("Kopf: Klinikum Nord")));
    EXPECT_TRUE(QFileInfo::exists(path("layouts/grup0000.lsV")));
}

// The four names fail for different reasons: a path upwards, a foreign short code, a wrong
// extension and an absolute path. Each refusal shows one box, hence 4. The accepted name is in
// lower case, so the case of the code doesn't matter.
TEST_F(Design, SaveAsTakesOnlyAPlainNameWithTheShortCode)
{
    report::Designer designer(nullptr, QStringLiteral("T"), path("layouts/HAEU0000.lst"), {}, {});
    for (const char *bad : {"../HAEU1.lst", "grup1.lst", "HAEU1.txt", "/tmp/HAEU1.lst"})
        EXPECT_FALSE(designer.saveAs(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(boxes().size(), 4);
    EXPECT_TRUE(designer.saveAs(QStringLiteral("haeu-kurz.lst")));
    EXPECT_TRUE(QFileInfo::exists(path("layouts/haeu-kurz.lst")));
    EXPECT_TRUE(QFileInfo::exists(path("layouts/haeu-kurz.lsV")));
}

// The designer lives in an inner block, so the file is compared after its destruction and a write
// on closing would be noticed too.
TEST_F(Design, BrokenLayoutOpensWithAMessageAndStaysUntouched)
{
    QFile f(path("layouts/grupKAPUTT.lst"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kein Formular");
    f.close();
    {
        report::Designer designer(nullptr, QStringLiteral("T"), path("layouts/grupKAPUTT.lst"), {}, {});
        EXPECT_EQ(boxes().size(), 1);
    }
    QFile again(path("layouts/grupKAPUTT.lst"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("kein Formular"));
}

TEST_F(Design, ReadOnlyLayoutIsRefusedOnSave)
{
    QFile::setPermissions(path("layouts/konz0000.lst"), QFileDevice::ReadOwner);
    report::Designer designer(nullptr, QStringLiteral("T"), path("layouts/konz0000.lst"), {}, {});
    designer.addObject(QStringLiteral("Line"));
    EXPECT_FALSE(designer.save());
    EXPECT_EQ(boxes().size(), 1);
}

// BNAccept[1] goes on without an exit request; BNAccept[0] requests the exit and leaves the
// language database closed.
TEST_F(Design, NoticeEndsTheProgramOrGoesOn)
{
    {
        LLMessageFrm notice;
        EXPECT_TRUE(notice.Message->text().startsWith(QLatin1String("MSG9700 [11.X]")));
        notice.BNAccept[1]->click();
        EXPECT_FALSE(testsupport::exitRequests().requested());
    }
    LLMessageFrm notice;
    notice.BNAccept[0]->click();
    EXPECT_TRUE(testsupport::exitRequests().requested());
    EXPECT_FALSE(LanguageBas::IsLanguageDBOpen());
}

// One font and the string it must give. The label becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores.
struct FontCase {
    const char *label;
    const char *family;
    int size;
    bool bold;
    QColor color;
    const char *expected;
};

class FontStrings : public PrintFixture, public ::testing::WithParamInterface<FontCase> {};

// Checks both directions: a label's font and colour give the string, and the string applied to a
// fresh label gives the same string again. The negative number matches the point size at 96 dpi:
// 10 * 96 / 72 = 13.3, written as -13.
TEST_P(FontStrings, RoundTripThroughALabel)
{
    const FontCase &c = GetParam();
    QLabel label;
    QFont f(QString::fromLatin1(c.family));
    f.setPointSize(c.size);
    f.setBold(c.bold);
    label.setFont(f);
    QPalette pal = label.palette();
    pal.setColor(QPalette::WindowText, c.color);
    label.setPalette(pal);
    EXPECT_EQ(PRNTOOLS::GetLLFontString(&label), QString::fromLatin1(c.expected));
    // A changeable copy, because ApplyLLFontString may write to its string, as the test for the
    // empty string shows. With true as the last argument the label also displays the family name.
    QString s = QString::fromLatin1(c.expected);
    QLabel other;
    PRNTOOLS::ApplyLLFontString(s, &other, true);
    EXPECT_EQ(PRNTOOLS::GetLLFontString(&other), QString::fromLatin1(c.expected));
    EXPECT_EQ(other.text(), QString::fromLatin1(c.family));
}

INSTANTIATE_TEST_SUITE_P(Cases, FontStrings,
                         ::testing::Values(FontCase{"Arial10BoldRed", "Arial", 10, true, QColor(255, 0, 0),
                                                    "{(255,0,0),10,-13,0,0,0,700,0,0,0,0,3,2,1,34,Arial}"},
                                           FontCase{"Arial8", "Arial", 8, false, QColor(0, 0, 0),
                                                    "{(0,0,0),8,-11,0,0,0,400,0,0,0,0,3,2,1,34,Arial}"},
                                           FontCase{"Times12Blue", "Times New Roman", 12, false, QColor(0, 0, 255),
                                                    "{(0,0,255),12,-16,0,0,0,400,0,0,0,0,3,2,1,34,Times New Roman}"}),
                         [](const auto &info) { return std::string(info.param.label); });

// The caller's empty string is itself filled with the default, so it can be stored afterwards, and
// the label gets the default's 8 points.
TEST_F(Design, EmptyFontStringBecomesTheDefault)
{
    QString s;
    QLabel label;
    PRNTOOLS::ApplyLLFontString(s, &label, false);
    EXPECT_EQ(s, PRNTOOLS::DefaultLLFontString);
    EXPECT_EQ(label.font().pointSize(), 8);
}

}  // namespace
