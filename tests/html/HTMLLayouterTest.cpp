// The template editor driven offscreen: opening by kind, saving and save-as,
// rights, the save question, loading, deleting, column kinds, widths, moves,
// cell formatting and the preview picture.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>

#include <QApplication>

#include "framework/SeekCls.h"
#include "framework/SeekTab.h"
#include "html/BildVorschau.h"
#include "html/HTMLLayouter.h"
#include "html/HtmlLayoutTemplate.h"
#include "html/SaveAs.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "tests/framework/FrameworkFixture.h"
#include "tests/framework/ModalDriver.h"
#include "tests/support/CutWrite.h"
#include "util/ProjektDefaultsCLS.h"

namespace {

// Drives the template editor through its own handlers and controls, then checks the layout it
// holds and the files it leaves in vorlagen/. A test opens the editor with open(), which keeps it
// in form. Modal dialogs and boxes block the call that raises them, so their answers are queued
// first: answerNext() for boxes and the file, colour and font dialogs, whenModal() or
// whenShownBy() for the editor's own windows. boxes() collects what was shown, so tests that count
// boxes clear the list between steps. A test that opens several editors deletes each one and sets
// form to null before the next.
const QString NoRight = QStringLiteral("Sie haben keine Berechtigung Daten zu ändern.");

// The default templates as the sources hold them.
QString templateSource()
{
    // The macro has to expand to a string literal, because it is joined to the path by literal
    // concatenation. cleanPath() then resolves the three steps upwards in the text of the path.
    return QDir::cleanPath(QStringLiteral(MERAVO_TEST_DATA_DIR "/../../../resources/templates"));
}

// Gives each test its own symbols, templates and program folders, with the default templates
// installed and the rights to edit and delete switched on.
class HTMLLayouterTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        for (const auto &[n, sub] : {std::pair{9, "symbole/"}, {10, "vorlagen/"}, {16, "prog/"}}) {
            QDir().mkpath(path(QLatin1String(sub)));
            shell.setFolder(n, path(QLatin1String(sub)));
        }
        shell.clinic.insert(QStringLiteral("BEZEICH"), QStringLiteral("Klinikum Süd"));
        // The defaults must be in place before open(), as the editor starts with the template
        // STANDARD. The result counts the files copied, so 2 also proves that the program folder
        // held neither of them before.
        ASSERT_EQ(HTMLLayouter::InstallDefaultTemplates(path("prog/"), templateSource()), 2);
        // Mode and rights are global values that outlive a test. They are set anew here, so that a
        // test which takes the edit right away does not change the next one.
        setMode(0);
        VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(true));
        GLOBAL::ProjektDefaults().UserCanDel = true;
    }

    void TearDown() override
    {
        // Deleted before the base class takes its surroundings down. A null form is fine here,
        // which is why the loops set it to null after their own delete.
        delete form;
        FrameworkFixture::TearDown();
    }

    QList<Message> messages() const override
    {
        // Each entry is a number and a box style. The two with a text of their own show two
        // inserts, so that the tests can check both the file and the reason.
        return {{22020, 2}, {22040, 3}, {27330, 3}, {27331, 1}, {27332, 3},
                {27333, 1}, {27334, 3}, {27335, 2}, {27336, 3},
                {27337, 1, "MSG27337 [<VAR>] [<VAR1>]"}, {27338, 3, "MSG27338 [<VAR>] [<VAR1>]"}};
    }

    static void setMode(int mode) { VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(qint32(mode))); }

    HTMLLayouter &open(int mode = 0)
    {
        // The editor's constructor takes no mode, so the mode travels through the global value and
        // has to be set before the editor is made.
        setMode(mode);
        form = new HTMLLayouter;
        // Tests call close() and go on reading the editor, and later delete it themselves. With
        // delete-on-close left on, both would touch an object that is already gone.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        return *form;
    }

    QString vorlage(const QString &file) { return path("vorlagen/") + file; }

    // The captions of a line type's stored columns from left to right, which makes the order of
    // columns easy to compare.
    QStringList captions(int lineType)
    {
        QStringList list;
        for (const LayoutCell &c : form->layout().columns(lineType))
            list << HtmlTableLayout::kindCaption(c.kind);
        return list;
    }

    // The widths in table units instead of twips. A unit is 255 twips and the table is 10200 wide,
    // so 40 units fill it.
    QList<qint32> units(int lineType)
    {
        QList<qint32> list;
        for (const LayoutCell &c : form->layout().columns(lineType))
            list << form->layout().widthToSpan(c.width);
        return list;
    }

    // Answers the save-as dialog with a typed name (or closes it by its close box).
    static void answerSaveAs(const QString &name, bool closeBox = false)
    {
        // The name is captured by value, since the handler runs after this function has returned,
        // once the dialog is up.
        whenModal<SaveAs>([name, closeBox](SaveAs &d) {
            if (closeBox) {
                d.close();
                return;
            }
            d.filetxt->setText(name);
            d.Command1->click();
        });
    }

    StammDruHTML::HtmlLayoutTemplate readBack(const QString &file)
    {
        // A failed read is noted with EXPECT, because ASSERT cannot be used in a function that
        // returns a value. The caller then goes on with whatever the template holds.
        StammDruHTML::HtmlLayoutTemplate t;
        EXPECT_TRUE(StammDruHTML::ReadHtmlLayoutTemplate(vorlage(file), t, StammDruHTML::HtmlTemplateReader::Editor,
                                                         QString()))
            << file.toStdString();
        return t;
    }

    void writeFile(const QString &file, const QByteArray &text)
    {
        QFile f(file);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    HTMLLayouter *form = nullptr;
};

// Mode 0 offers the column kinds 0 to 9 and mode 1 the kinds 10 to 18, each with its own default
// template.
TEST_F(HTMLLayouterTest, OpensWithTheDefaultOfItsKind)
{
    const struct {
        int mode;
        int firstVisible, lastVisible;
        const char *firstColumn;
        const char *tag;
    } cases[] = {{0, 0, 9, "Symbol + Was", "HTMLLAYOUT"}, {1, 10, 18, "Symbol + Objekt", "HTMLLAYOUTHAUT"}};
    for (const auto &c : cases) {
        HTMLLayouter &f = open(c.mode);
        EXPECT_EQ(f.templateName(), QStringLiteral("STANDARD"));
        EXPECT_EQ(f.FormShowMode->Value(), 0);
        EXPECT_EQ(f.property("Tag").toString(), QLatin1String(c.tag));
        // isHidden() tells a control's own state, whatever its parents do, so a box inside a
        // hidden parent is not mistaken for one that was switched off.
        for (int k = 0; k < HtmlTableLayout::Kinds; ++k)
            EXPECT_EQ(!f.CHKSpalte[k]->isHidden(), k >= c.firstVisible && k <= c.lastVisible) << c.mode << " " << k;
        ASSERT_FALSE(f.layout().columns(1).isEmpty());
        EXPECT_EQ(HtmlTableLayout::kindCaption(f.layout().columns(1).first().kind), QLatin1String(c.firstColumn));
        // Row 0 holds the headings. The filler column "Rest" comes right after the template's
        // columns and is not counted by tableColumns().
        EXPECT_EQ(f.TabListe->cellText(f.tableColumns() + 1, 0), QStringLiteral("Rest"));
        EXPECT_TRUE(f.TabKopf->cellText(1, 1).startsWith(QStringLiteral("Klinikum Süd")));
        delete form;
        form = nullptr;
    }
    EXPECT_TRUE(boxes().isEmpty());
}

// The cell (1, 1) of Dateitab is where the editor keeps the template's name. With a name other
// than STANDARD in it, SaveHTMLini() writes without asking for one.
TEST_F(HTMLLayouterTest, SavingUnderANameWritesTemplateAndPreview)
{
    HTMLLayouter &f = open();
    f.SetFormMode();
    f.Dateitab->setCellText(1, 1, QStringLiteral("Station A"));
    f.SaveHTMLini();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(QFile::exists(vorlage("Station A.mv4")));
    EXPECT_TRUE(QFile::exists(vorlage("Station A.mvv")));
    // 0 stands for an unchanged editor and 1 for one with changes to save; a successful save puts
    // it back to 0.
    EXPECT_EQ(f.FormShowMode->Value(), 0);
    EXPECT_EQ(f.templateName(), QStringLiteral("Station A"));
    const StammDruHTML::HtmlLayoutTemplate t = readBack("Station A.mv4");
    ASSERT_EQ(t.cells(1).size(), 5);
    EXPECT_EQ(t.cells(1)[0].columnKind, 0);
    // The span goes to the file in units, so the default's first column comes back as 8.
    EXPECT_EQ(t.cells(1)[0].columnSpan, 8);
    EXPECT_EQ(t.description, QStringLiteral("Standardvorlage Hygieneplan"));
    // The preview: page background white, black head frame.
    const QImage preview(vorlage("Station A.mvv"), "BMP");
    ASSERT_EQ(preview.size(), QSize(220, 150));
    // The same spots as in the preview's own test: (11, 1) lies on the head frame and (5, 60) in
    // the left margin.
    EXPECT_EQ(preview.pixel(11, 1), qRgb(0, 0, 0));
    EXPECT_EQ(preview.pixel(5, 60), qRgb(255, 255, 255));
}

// The mode decides the ending. A typed ending of the same mode is not added twice, but the other
// mode's ending counts as part of the name: "Station C.mh4" in mode 0 becomes "Station C.mh4.mv4".
TEST_F(HTMLLayouterTest, SaveAsNameByMode)
{
    const struct {
        int mode;
        const char *typed;
        const char *file;
        const char *shown;
    } cases[] = {
        {0, "Station A", "Station A.mv4", "Station A"},
        {1, "Station A", "Station A.mh4", "Station A"},
        {1, "Station B.mh4", "Station B.mh4", "Station B"},
        {0, "Station C.mh4", "Station C.mh4.mv4", "Station C.mh4"},
        {0, "Station D.mv4", "Station D.mv4", "Station D"},
    };
    for (const auto &c : cases) {
        HTMLLayouter &f = open(c.mode);
        // Queued before the click, since button 6 does not return until the save-as dialog has
        // closed.
        answerSaveAs(QString::fromUtf8(c.typed));
        f.Toolbar1_ButtonClick(6);
        EXPECT_TRUE(QFile::exists(vorlage(QString::fromUtf8(c.file)))) << c.typed;
        EXPECT_EQ(f.templateName(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(f.FormShowMode->Value(), 0);
        delete form;
        form = nullptr;
    }
}

// The list is filtered by the mode's ending, so of the three files only the skin template shows in
// mode 1.
TEST_F(HTMLLayouterTest, SaveAsListShowsTheTemplatesOfTheKind)
{
    for (const char *file : {"Station A.mv4", "Haut.mh4", "Intensiv.MV4"})
        writeFile(vorlage(QString::fromUtf8(file)), "[GLOBAL]\r\nVERSION=4\r\n");
    HTMLLayouter &f = open(1);
    whenModal<SaveAs>([](SaveAs &d) {
        ASSERT_EQ(d.File1->count(), 1);
        EXPECT_EQ(d.File1->item(0)->text(), QStringLiteral("Haut.mh4"));
        EXPECT_TRUE(d.filetxt->text().isEmpty());
        d.File1->setCurrentRow(0);
        d.File1_Click();
        EXPECT_EQ(d.filetxt->text(), QStringLiteral("Haut.mh4"));
        d.File1_DblClick();
    });
    // Choosing the listed skin template saves over it, after the question.
    testsupport::messages().answerNext(ui::AnswerYes);
    f.Toolbar1_ButtonClick(6);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral("MSG27335 [Haut]"));
    // The file made above has no columns at all; five of them prove that the editor's default was
    // really written over it.
    EXPECT_EQ(readBack("Haut.mh4").cells(1).size(), 5);
    // The listed name already carries its ending, which must not get a second one.
    EXPECT_FALSE(QFile::exists(vorlage("Haut.mh4.mv4")));
}

// The dialog can be left by its button or by its close box, and both have to count as a cancel.
// Otherwise the save would go on with an empty name.
TEST_F(HTMLLayouterTest, SaveAsThatIsCancelledWritesNothing)
{
    for (const bool closeBox : {false, true}) {
        HTMLLayouter &f = open();
        f.SetFormMode();
        if (closeBox) {
            answerSaveAs(QString(), true);
        } else {
            whenModal<SaveAs>([](SaveAs &d) { d.Command2->click(); });
        }
        // Saving the default asks for a name first.
        f.Toolbar1_ButtonClick(3);
        // The editor tells a cancelled dialog from a finished one by this value. The change mark
        // stays at 1, so the unsaved work is still asked about later.
        EXPECT_EQ(f.saveascancel->Value(), 1) << closeBox;
        EXPECT_EQ(f.FormShowMode->Value(), 1) << closeBox;
        EXPECT_EQ(f.templateName(), QStringLiteral("STANDARD"));
        EXPECT_TRUE(QDir(path("vorlagen")).entryList(QDir::Files).isEmpty()) << closeBox;
        delete form;
        form = nullptr;
    }
}

// The editor's own name, Station B, differs from the one typed into the dialog. That shows that a
// refused overwrite brings the old name back and does not fall back on saving under it.
TEST_F(HTMLLayouterTest, OverwriteQuestionNoKeepsTheFileAndTheName)
{
    writeFile(vorlage("Station A.mv4"), "[GLOBAL]\r\nVERSION=4\r\nCONTENT=alt\r\n");
    HTMLLayouter &f = open();
    f.Dateitab->setCellText(1, 1, QStringLiteral("Station B"));
    f.SetFormMode();
    answerSaveAs(QStringLiteral("Station A"));
    testsupport::messages().answerNext(ui::AnswerNo);
    f.Toolbar1_ButtonClick(6);
    EXPECT_EQ(readBack("Station A.mv4").description, QStringLiteral("alt"));
    EXPECT_EQ(f.templateName(), QStringLiteral("Station B"));
    EXPECT_EQ(f.FormShowMode->Value(), 1);
    EXPECT_FALSE(QFile::exists(vorlage("Station B.mv4")));
}

// A name must stay a plain file name: both kinds of slash, a leading dot and a control character
// are refused with the name shown. An empty name gets a box of its own.
TEST_F(HTMLLayouterTest, EmptyOrUnplainNamesWriteNothing)
{
    const struct {
        const char *name;
        const char *message;
    } cases[] = {
        {"../Station", "MSG27330 [../Station]"},
        {"a/b", "MSG27330 [a/b]"},
        {"a\\b", "MSG27330 [a\\b]"},
        {".versteckt", "MSG27330 [.versteckt]"},
        {"Zeile\tTab", "MSG27330 [Zeile\tTab]"},
        {"", nullptr},
    };
    HTMLLayouter &f = open();
    for (const auto &c : cases) {
        // Cleared in each round, because the size check below counts the boxes of one attempt
        // only.
        testsupport::messages().clear();
        f.Dateitab->setCellText(1, 1, QString::fromUtf8(c.name));
        f.SetFormMode();
        f.SaveHTMLini();
        ASSERT_EQ(boxes().size(), 1) << c.name;
        if (c.message)
            EXPECT_EQ(boxes().first().text, QString::fromUtf8(c.message));
        else
            EXPECT_TRUE(boxes().first().text.startsWith(QStringLiteral("Sie haben keine Dateinamen")));
        EXPECT_EQ(f.FormShowMode->Value(), 1) << c.name;
    }
    EXPECT_TRUE(QDir(path("vorlagen")).entryList(QDir::Files).isEmpty());
    // Where "../Station" would have landed had it been joined to the templates folder, one level
    // above it.
    EXPECT_FALSE(QFile::exists(path("Station.mv4")));
}

TEST_F(HTMLLayouterTest, WithoutTheEditRightNothingIsWritten)
{
    VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(false));
    HTMLLayouter &f = open();
    f.Dateitab->setCellText(1, 1, QStringLiteral("Station A"));
    // Each of these commands has to stop at the missing right with one box and nothing more. The
    // default asks for a name or refuses deletion by itself, so another name is put in first.
    for (const int button : {3, 5, 6, 7}) {
        testsupport::messages().clear();
        f.Toolbar1_ButtonClick(button);
        ASSERT_EQ(boxes().size(), 1) << button;
        EXPECT_EQ(boxes().first().text, NoRight);
        EXPECT_EQ(boxes().first().style, ui::Critical);
    }
    // The save question's Yes writes nothing either, and the editor stays.
    testsupport::messages().clear();
    f.SetFormMode();
    testsupport::messages().answerNext(ui::AnswerYes);
    EXPECT_FALSE(f.close());
    // The save question and then the refusal. Since nothing was saved, close() returns false and
    // the changes are not lost.
    EXPECT_EQ(boxes().size(), 2);
    EXPECT_TRUE(QDir(path("vorlagen")).entryList(QDir::Files).isEmpty());
}

// The order of the cases matters: Yes comes last, because the file it writes stays in the folder
// and would spoil the check that Cancel and No write none.
TEST_F(HTMLLayouterTest, SaveQuestionOnClosing)
{
    const struct {
        int answer;
        bool closed;
    } cases[] = {{ui::AnswerCancel, false}, {ui::AnswerNo, true}, {ui::AnswerYes, true}};
    for (const auto &c : cases) {
        HTMLLayouter &f = open();
        f.Dateitab->setCellText(1, 1, QStringLiteral("Station A"));
        f.SetFormMode();
        testsupport::messages().clear();
        testsupport::messages().answerNext(c.answer);
        EXPECT_EQ(f.close(), c.closed) << c.answer;
        ASSERT_FALSE(boxes().isEmpty());
        // The question is the first box; a save that follows may add others, so only the first is
        // compared.
        EXPECT_EQ(boxes().first().text,
                  QStringLiteral("Sollen Ihre Änderungen an der Vorlage Station A gespeichert werden ?"));
        EXPECT_EQ(QFile::exists(vorlage("Station A.mv4")), c.answer == ui::AnswerYes);
        delete form;
        form = nullptr;
    }
    // An unchanged editor closes without asking.
    testsupport::messages().clear();
    EXPECT_TRUE(open().close());
    EXPECT_TRUE(boxes().isEmpty());
}

// An empty description makes the save offer one built from the captions of line type 1, in the
// order of the columns. The answer Yes puts it into the text field and into the file alike.
TEST_F(HTMLLayouterTest, DescriptionMadeFromLineTypeOne)
{
    HTMLLayouter &f = open();
    // Line type 1 with "Symbol + Was" and "Wann ?" only.
    for (int k = 2; k <= 4; ++k)
        f.CHKSpalte[k]->click();
    ASSERT_EQ(captions(1), (QStringList{QStringLiteral("Symbol + Was"), QStringLiteral("Wann ?")}));
    f.BeschrTXT->clear();
    f.Dateitab->setCellText(1, 1, QStringLiteral("Station A"));
    testsupport::messages().answerNext(ui::AnswerYes);
    f.SaveHTMLini();
    EXPECT_EQ(f.BeschrTXT->toPlainText(), QStringLiteral("HTML-Vorlage mit den Spalten:  Symbol + Was, Wann ?"));
    EXPECT_EQ(readBack("Station A.mv4").description, f.BeschrTXT->toPlainText());
}

TEST_F(HTMLLayouterTest, DescriptionQuestionCancelWritesNothingButLetsCloseGoOn)
{
    HTMLLayouter &f = open();
    f.BeschrTXT->clear();
    f.Dateitab->setCellText(1, 1, QStringLiteral("Station A"));
    // The answers are used in the order they are queued, so the first must be for the save
    // question. Without its Yes the description question would never come up.
    testsupport::messages().answerNext(ui::AnswerYes);     // save question
    testsupport::messages().answerNext(ui::AnswerCancel);  // description question
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(QFile::exists(vorlage("Station A.mv4")));
}

// An older version and a missing file end the same way, with one message and a false result. The
// layout, the name and the change mark must be untouched, so the reader may not write into the
// editor before it has accepted the file.
TEST_F(HTMLLayouterTest, UnreadableTemplateKeepsTheEditorAsItWas)
{
    writeFile(vorlage("Alt.mv4"), "[GLOBAL]\r\nVERSION=3\r\n[COL1ROW1]\r\nCOLWIDTH=40\r\n");
    HTMLLayouter &f = open();
    f.Dateitab->setCellText(1, 1, QStringLiteral("Station A"));
    f.SetFormMode();
    const QStringList before = captions(1);
    for (const char *name : {"Alt", "Fehlt"}) {
        testsupport::messages().clear();
        EXPECT_FALSE(f.LoadHTMLini(QString::fromUtf8(name)));
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes().first().text, QStringLiteral("MSG27336 [%1]").arg(QString::fromUtf8(name)));
    }
    EXPECT_EQ(captions(1), before);
    EXPECT_EQ(f.templateName(), QStringLiteral("Station A"));
    EXPECT_EQ(f.FormShowMode->Value(), 1);
}

// Name and ending both differ in case from what is asked for, which a plain file lookup on a
// case-sensitive disk would miss.
TEST_F(HTMLLayouterTest, LoadingFindsTheFileWithoutRegardToCase)
{
    writeFile(vorlage("STATION a.MV4"),
              "[GLOBAL]\r\nVERSION=4\r\nCONTENT=Station\r\nBACKCOLOR=255\r\n"
              "[COL2ROW1]\r\nTYP=7\r\nTEXT=Warum||genau\r\nCOLWIDTH=3\r\nFONT=0|Arial|3|Wahr|0|0|0|2\r\n");
    HTMLLayouter &f = open();
    ASSERT_TRUE(f.LoadHTMLini(QStringLiteral("Station A")));
    EXPECT_EQ(f.BeschrTXT->toPlainText(), QStringLiteral("Station"));
    // The file has a section for line type 2 only. Line type 1 ends up empty, so loading replaces
    // the default's columns and does not add to them.
    EXPECT_TRUE(f.layout().columns(1).isEmpty());
    ASSERT_EQ(f.layout().columns(2).size(), 1);
    const LayoutCell cell = f.layout().columns(2).first();
    EXPECT_EQ(cell.kind, 7);
    // Three units of 255 twips make 765, less 15 gives 750.
    EXPECT_EQ(cell.width, 750);
    // The font entry holds a size step, not points: 3 is read as 12. "Wahr" is read as true for
    // bold, and the last field is the alignment.
    EXPECT_EQ(cell.fontSize, 12);
    EXPECT_TRUE(cell.bold);
    EXPECT_EQ(cell.alignment, 2);
    // A doubled bar in the file stands for a line break, since an entry has to fit on one line.
    EXPECT_EQ(cell.text, QStringLiteral("Warum\r\ngenau"));
    EXPECT_TRUE(f.layout().chosen(2, 7));
    EXPECT_EQ(f.currentLineType(), 1);
    EXPECT_EQ(f.FormShowMode->Value(), 0);
}

// One preview serves both templates of a name. It goes only with the last of them: Station A keeps
// its picture because of the .mh4 file, Station B loses it.
TEST_F(HTMLLayouterTest, DeletingTemplates)
{
    HTMLLayouter &f = open();
    f.Toolbar1_ButtonClick(7);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral("Sie können die Standardvorlage nicht löschen!"));
    EXPECT_EQ(boxes().first().style, ui::Information);

    for (const char *file : {"Station A.mv4", "Station A.mh4", "Station A.mvv", "Station B.mv4", "Station B.mvv"})
        writeFile(vorlage(QString::fromUtf8(file)), "[GLOBAL]\r\nVERSION=4\r\n");
    // The skin template of that name still uses the preview.
    f.Dateitab->setCellText(1, 1, QStringLiteral("Station A"));
    f.Toolbar1_ButtonClick(7);
    EXPECT_FALSE(QFile::exists(vorlage("Station A.mv4")));
    EXPECT_TRUE(QFile::exists(vorlage("Station A.mh4")));
    EXPECT_TRUE(QFile::exists(vorlage("Station A.mvv")));
    EXPECT_EQ(f.templateName(), QStringLiteral("STANDARD"));
    // The deletion has put the editor back to STANDARD, which cannot be deleted, so the next name
    // has to be entered again.
    f.Dateitab->setCellText(1, 1, QStringLiteral("Station B"));
    f.Toolbar1_ButtonClick(7);
    EXPECT_FALSE(QFile::exists(vorlage("Station B.mv4")));
    EXPECT_FALSE(QFile::exists(vorlage("Station B.mvv")));
}

TEST_F(HTMLLayouterTest, CheckingAKindFindsFourUnits)
{
    HTMLLayouter &f = open();
    // The default's line type 1 fills the table: 8, 6, 12, 8, 6 units.
    ASSERT_EQ(units(1), (QList<qint32>{8, 6, 12, 8, 6}));
    f.CHKSpalte[5]->click();
    // The table is full with 40 units, so the four for the new column come from the others, one
    // from each of the first four. The sum stays 40.
    EXPECT_EQ(units(1), (QList<qint32>{7, 5, 11, 7, 6, 4}));
    EXPECT_EQ(captions(1).last(), QStringLiteral("Was ?"));
    EXPECT_EQ(f.FormShowMode->Value(), 1);
    EXPECT_TRUE(f.layout().chosen(1, 5));
    // Clearing a box deletes its column; the filler takes the width.
    f.CHKSpalte[2]->click();
    // The column of kind 2 had 11 units. The others keep their widths, which leaves 29 units in
    // use.
    EXPECT_EQ(units(1), (QList<qint32>{7, 5, 7, 6, 4}));
    // 29 units take 7395 of the 10200 twips. Less 15 and with the filler's own 50 added, 2840 are
    // left for the filler.
    EXPECT_EQ(qRound(grid::SpreadGrid::ColWidthToTwips(f.TabListe->ColWidth(6))), 10200 - 29 * 255 - 15 + 50);
    // On an emptied line type the new column takes free units.
    f.TabelleTab->setCurrentIndex(1);
    for (int k = 0; k <= 4; ++k)
        f.CHKSpalte[k]->click();
    ASSERT_TRUE(units(2).isEmpty());
    f.CHKSpalte[1]->click();
    // With the table empty nothing has to be taken from other columns, yet the new one still gets
    // 4 units and not the whole width.
    EXPECT_EQ(units(2), (QList<qint32>{4}));
    EXPECT_EQ(units(1), (QList<qint32>{7, 5, 7, 6, 4})) << "line type 1 was stored on the switch";
}

// A dragged width is rounded to the nearest unit, but never to none: 1300 is 5.1 units and becomes
// 5, 100 is 0.4 and becomes 1. 1148 lies just above the half at 1147.5 and goes up to 5.
TEST_F(HTMLLayouterTest, WidthChangesSnapToUnits)
{
    HTMLLayouter &f = open();
    const struct {
        double dragged;
        qint32 units;
    } cases[] = {{1300, 5}, {100, 1}, {1148, 5}};
    for (const auto &c : cases) {
        f.TabListe_ColWidthChange(1, c.dragged);
        EXPECT_EQ(f.layout().columns(1).first().width, f.layout().unitsToWidth(c.units)) << c.dragged;
        EXPECT_EQ(f.FormShowMode->Value(), 1);
    }
    // Wider than the table: the changed column loses the excess, the filler keeps 50.
    f.TabListe_ColWidthChange(1, 20 * 255.0);
    const int filler = f.tableColumns() + 1;
    EXPECT_EQ(qRound(grid::SpreadGrid::ColWidthToTwips(f.TabListe->ColWidth(filler))), 50);
    EXPECT_EQ(qRound(grid::SpreadGrid::ColWidthToTwips(f.TabListe->ColWidth(1))),
              f.layout().unitsToWidth(20) - (20 + 32) * 255 + 10200);
}

// The filler's stored width of 50 twips is too small for its heading, so the width on screen is
// checked here, in pixels.
TEST_F(HTMLLayouterTest, TheFillerHeadingShowsWholeWhenTheColumnsFillTheTable)
{
    HTMLLayouter &f = open();
    f.show();
    f.TabListe_ColWidthChange(1, 20 * 255.0);
    // Lets the pending resize and layout events run; before that the pixel widths may still be the
    // old ones.
    QCoreApplication::processEvents();
    const int filler = f.tableColumns() + 1;
    ASSERT_EQ(f.TabListe->cellText(filler, 0), QStringLiteral("Rest"));
    int total = 0;
    for (int c = 1; c <= filler; ++c)
        total += f.TabListe->columnWidth(c - 1);
    EXPECT_GE(f.TabListe->columnWidth(filler - 1), f.TabListe->minimumColumnPixels(filler));
    EXPECT_LE(total, f.TabListe->viewport()->width());
}

// The mouse handlers are called directly with positions in twips, so the test does not depend on
// pixel rounding. A height of 30 lies within the headings.
TEST_F(HTMLLayouterTest, DraggingAHeadingMovesTheColumn)
{
    HTMLLayouter &f = open();
    // Adds up the widths to the left of the column and half of its own. It reads the grid at each
    // call, so it stays right after a column has moved.
    auto middle = [&f](int col) {
        double left = 0;
        for (int c = 1; c < col; ++c)
            left += grid::SpreadGrid::ColWidthToTwips(f.TabListe->ColWidth(c));
        return left + grid::SpreadGrid::ColWidthToTwips(f.TabListe->ColWidth(col)) / 2;
    };
    const QStringList start = captions(1);
    f.TabListe_MouseDown(1, middle(1), 30);
    ASSERT_TRUE(f.isDragging());
    f.TabListe_MouseMove(middle(3), 30);
    f.TabListe_MouseUp(1, middle(3), 30);
    EXPECT_FALSE(f.isDragging());
    // The dragged column goes in front of the one it is dropped on. Column 1 dropped on column 3
    // ends up second, because its old place closes up.
    EXPECT_EQ(captions(1), (QStringList{start[1], start[0], start[2], start[3], start[4]}));
    EXPECT_EQ(f.TabListe->cellText(2, 0), start[0]);
    // Dropped on the filler it becomes the last.
    f.TabListe_MouseDown(1, middle(1), 30);
    // No move comes between press and release, so the target is taken from the release position
    // alone.
    f.TabListe_MouseUp(1, middle(6) - 10, 30);
    EXPECT_EQ(captions(1).last(), start[1]);
    // A press near a column edge starts no drag; neither does one below the headings.
    f.TabListe_MouseDown(1, middle(2) * 2 - 40, 30);
    EXPECT_FALSE(f.isDragging());
    f.TabListe_MouseDown(1, middle(2), 2000);
    EXPECT_FALSE(f.isDragging());
    // A moved column keeps its kind in the file.
    f.Dateitab->setCellText(1, 1, QStringLiteral("Station A"));
    f.SaveHTMLini();
    const StammDruHTML::HtmlLayoutTemplate t = readBack("Station A.mv4");
    // The kind travels with the column; were it taken from the position, the file would give the
    // moved column a wrong meaning.
    EXPECT_EQ(t.cells(1).last().columnKind, HtmlTableLayout::kindOfCaption(start[1]));
    EXPECT_EQ(t.cells(1)[0].columnKind, 0);
}

// The first argument of Grid_RightClick picks the grid: 1 the head, 2 the table, 3 the footer, 4
// the background. Column and row follow. The commands then work on the cell that was clicked last.
TEST_F(HTMLLayouterTest, ContextMenuCommandsFormatCells)
{
    HTMLLayouter &f = open();
    // Head cell 1: a background of the text's colour turns the text into its complement.
    f.Grid_RightClick(1, 1, 1);
    // The picture command is not offered for a head cell, while the marks at alignment and size
    // show what the cell has now.
    EXPECT_FALSE(f.Bild->isVisible());
    EXPECT_TRUE(f.txt[1]->isChecked());
    EXPECT_TRUE(f.GR[2]->isChecked());
    testsupport::dialogs().answerNext(ui::DialogAnswer::chosenColor(Qt::black));
    f.Hinter_Click();
    f.popmenu->hide();
    EXPECT_EQ(f.TabKopf->cellStyle(1, 1).backColor, 0u);
    // The text was black too, so it becomes 16777215 - 0, which is white, and stays readable.
    EXPECT_EQ(f.TabKopf->cellStyle(1, 1).foreColor, 16777215u);
    // Fonts of the table keep even sizes from 8 to 20.
    const struct {
        double chosen;
        double kept;
    } sizes[] = {{13, 12}, {22, 20}, {6, 8}};
    // An odd size goes down to the even one below, and sizes outside the range are set to its
    // nearer end. The last round leaves 8 points, which the check at the end of the test relies
    // on.
    for (const auto &s : sizes) {
        f.Grid_RightClick(2, 2, 1);
        QFont font(QStringLiteral("Liberation Serif"));
        font.setPointSizeF(s.chosen);
        font.setItalic(true);
        testsupport::dialogs().answerNext(ui::DialogAnswer::chosenFont(font));
        f.Schrift_Click();
        f.popmenu->hide();
        EXPECT_EQ(f.TabListe->cellStyle(2, 1).fontSize, s.kept);
        EXPECT_TRUE(f.TabListe->cellStyle(2, 1).italic);
    }
    // A cancelled dialog changes nothing.
    f.FormShowMode->setValue(0);
    testsupport::dialogs().answerNext(ui::DialogAnswer::cancel());
    f.Hinter_Click();
    EXPECT_EQ(f.FormShowMode->Value(), 0);
    // Size and alignment items.
    f.Grid_RightClick(3, 1, 1);
    EXPECT_TRUE(f.Var->menuAction()->isVisible());
    f.GR_Click(7);
    f.txt_Click(3);
    f.popmenu->hide();
    EXPECT_EQ(f.Tabfuss->cellStyle(1, 1).fontSize, 20);
    EXPECT_EQ(f.Tabfuss->cellStyle(1, 1).hAlign, 1);
    // A token goes to the end of the footer text when the cell is not edited.
    const QString footer = f.Tabfuss->cellText(1, 1);
    f.Variable_Click(10);
    EXPECT_EQ(f.Tabfuss->cellText(1, 1), footer + QStringLiteral("Datum1"));
    EXPECT_EQ(f.FormShowMode->Value(), 1);
    // The stored table takes the formatting.
    f.TabelleTab->setCurrentIndex(1);
    // The grid's column 2 is index 1 in the layout. It gets the font only when the tab is
    // switched, so reading the layout sooner could show the old one.
    EXPECT_EQ(f.layout().columns(1)[1].fontSize, 8);
    EXPECT_EQ(f.layout().columns(1)[1].fontName, QStringLiteral("Liberation Serif"));
}

// A chosen picture is copied into the symbols folder and the cell keeps the bare file name, so the
// template does not depend on where the picture came from.
TEST_F(HTMLLayouterTest, PicturesAreCopiedShownAndDeleted)
{
    HTMLLayouter &f = open();
    // The thumbnail check further down needs a file that can be decoded, so a real picture is
    // written instead of a few bytes.
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path("home/Hand.jpg"), "JPG"));
    f.Grid_RightClick(3, 1, 1);
    testsupport::dialogs().answerNext(ui::DialogAnswer::file(path("home/Hand.jpg")));
    f.Bild_Click();
    f.popmenu->hide();
    EXPECT_TRUE(QFile::exists(path("symbole/Hand.jpg")));
    EXPECT_EQ(f.Tabfuss->cellText(1, 2), QStringLiteral("Hand.jpg"));
    ASSERT_EQ(testsupport::dialogs().shown().size(), 1);
    // The file dialog starts in the symbols folder even though the answer picks a file from
    // elsewhere.
    EXPECT_EQ(testsupport::dialogs().shown().first().folder, path("symbole/"));
    // A file of that name in the symbols folder is used as it is.
    EXPECT_EQ(f.CopyPic(path("home/Hand.jpg")), QStringLiteral("Hand.jpg"));
    // An empty path, as a cancelled choice would give, leads to an empty name and no copy.
    EXPECT_EQ(f.CopyPic(QString()), QString());
    // Clicking the picture row shows the thumbnail.
    f.Grid_Click(3, 1, 2);
    EXPECT_FALSE(f.Picture1->pixmap().isNull());
    // The Delete key empties a picture cell only.
    f.Tabfuss->SetActiveCell(1, 2);
    f.Grid_DeleteKey(3);
    EXPECT_TRUE(f.Tabfuss->cellText(1, 2).isEmpty());
    const QString text = f.Tabfuss->cellText(1, 1);
    f.Tabfuss->SetActiveCell(1, 1);
    f.Grid_DeleteKey(3);
    // Row 1 of the footer is text, where Delete belongs to the editing of the cell and must not
    // wipe it.
    EXPECT_EQ(f.Tabfuss->cellText(1, 1), text);
    // The background takes a picture and turns white.
    f.Grid_RightClick(4, 1, 1);
    EXPECT_FALSE(f.Schrift->isVisible());
    testsupport::dialogs().answerNext(ui::DialogAnswer::file(path("home/Hand.jpg")));
    f.Bild_Click();
    f.popmenu->hide();
    EXPECT_EQ(f.TabHintergrund->cellText(1, 1), QStringLiteral("Hand.jpg"));
    EXPECT_EQ(f.TabHintergrund->cellStyle(1, 1).backColor, 16777215u);
}

// The editor's files with older ones in place, each under a size limit that
// cuts it within its last 16 KB: the save says which file failed and why, and
// the older files keep every byte.
TEST_F(HTMLLayouterTest, ACutTemplateOrPreviewIsToldAndLeavesTheOlderFilesWhole)
{
    HTMLLayouter &f = open();
    f.SetFormMode();
    f.Dateitab->setCellText(1, 1, QStringLiteral("Station A"));
    const QString templateFile = vorlage("Station A.mv4");
    const QString previewFile = vorlage("Station A.mvv");
    // Makes a save that runs once and reports what the boxes said. The space after the number
    // keeps a longer number with the same beginning from matching.
    auto saveOnce = [&f](int failure) {
        return [&f, failure] {
            // Each run has to be judged by its own boxes; one left from an earlier cut would pass
            // as a failure of this one.
            testsupport::messages().clear();
            f.SaveHTMLini();
            testsupport::Told told;
            for (const auto &box : boxes()) {
                told.failed = told.failed || box.text.startsWith(QStringLiteral("MSG%1 ").arg(failure));
                told.text += box.text + QLatin1Char('\n');
            }
            return told;
        };
    };
    const QString reason = testsupport::cutReason();
    // A cut template stops the save before the preview.
    testsupport::expectEveryCutRefused({"the template", templateFile, QByteArray(2000, 'o'), saveOnce(27337),
                                        {QStringLiteral("MSG27337 [%1] [%2]").arg(templateFile, reason)}});

    // The preview is written after the template, which is put in place first
    // with the bytes the save writes, so that only the preview is cut.
    const testsupport::CutWriteRun whole = testsupport::runCutWrite(previewFile, "older", RLIM_INFINITY, saveOnce(27338));
    // An unlimited run comes first to learn the bytes of the template and the size of the preview.
    // The limits below are worked out from that size, so a failed run here would make them
    // meaningless.
    ASSERT_TRUE(whole.finished);
    ASSERT_FALSE(whole.told.failed) << whole.told.text.toStdString();
    const QByteArray newTemplate = whole.after.value(QStringLiteral("/Station A.mv4"));
    const qint64 size = whole.after.value(QStringLiteral("/Station A.mvv")).size();
    ASSERT_FALSE(newTemplate.isEmpty());
    ASSERT_GT(size, 0);
    // The bitmap goes out line by line: a buffered save holds back less than
    // 4 KB of it until the end, so one cut falls within that.
    QList<testsupport::Cut> cuts(std::begin(testsupport::lastPartCuts), std::end(testsupport::lastPartCuts));
    cuts.append({"the last 3000 bytes do not fit", 3000});
    for (const testsupport::Cut &cut : cuts) {
        SCOPED_TRACE(std::string("the preview, ") + cut.name);
        writeFile(templateFile, newTemplate);
        testsupport::expectRefusedAndUntouched(
            testsupport::runCutWrite(previewFile, QByteArray(2000, 'o'), cut.limit(size), saveOnce(27338)),
            {QStringLiteral("MSG27338 [%1] [%2]").arg(previewFile, reason)});
    }
}

// The sizes are built around the picture: 100 more in width, the button 25 below it and as wide as
// the picture.
TEST(BildVorschauTest, ArrangedAroundThePicture)
{
    const BildVorschau::Arrangement a = BildVorschau::arrange(2000, 1500);
    EXPECT_EQ(a.formWidth, 2100);
    EXPECT_EQ(a.formHeight, 2125);
    EXPECT_EQ(a.buttonTop, 1525);
    EXPECT_EQ(a.buttonWidth, 2000);
    QPixmap small(40, 30);
    small.fill(Qt::blue);
    // No window opens when the picture fits into the space given or when there is none to show.
    // The null result tells the caller so.
    EXPECT_EQ(BildVorschau::showPicture(nullptr, small, 1800, 1350), nullptr);
    EXPECT_EQ(BildVorschau::showPicture(nullptr, QPixmap(), 1800, 1350), nullptr);
    QPixmap large(200, 60);
    large.fill(Qt::blue);
    // The space is not in pixels: at 15 twips to a pixel, 1800 by 1350 is 120 by 90. The picture
    // is low enough but, at 200 pixels, too wide.
    BildVorschau *shown = BildVorschau::showPicture(nullptr, large, 1800, 1350);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->Picture1->pixmap().size(), QSize(200, 60));
    shown->Command1->click();
    // The window is read once more after the click, so its button may hide it or have it deleted
    // later, but not destroy it at once.
    EXPECT_FALSE(shown->isVisible());
}

}  // namespace

namespace {

// Clicks a row of the modal template list once it shows (a double-click chooses).
void chooseFromList(int row)
{
    // The list runs inside the toolbar call, so it can only be reached as the active modal widget,
    // and is used once it is visible.
    whenShownBy<SeekTab>([] { return qobject_cast<SeekTab *>(QApplication::activeModalWidget()); },
                         [](SeekTab &list) { return list.isVisible(); }, [](SeekTab &list) { list.Unload(); },
                         [row](SeekTab &list) {
                             ASSERT_NE(list.SeekObject(), nullptr);
                             // Row 2 is Station A, after Alt, with the description from its file
                             // in column 2. The check holds for both uses, whichever row is then
                             // chosen.
                             EXPECT_EQ(list.Table->cellText(2, 2), QStringLiteral("Chirurgie"));
                             list.SeekObject()->SeekTableDblClick(2, row);
                         });
}

TEST_F(HTMLLayouterTest, TemplateListOpensTheChosenTemplate)
{
    writeFile(vorlage("Station A.mv4"), "[GLOBAL]\r\nVERSION=4\r\nCONTENT=Chirurgie\r\n"
                                        "[COL1ROW1]\r\nTYP=4\r\nCOLWIDTH=10\r\n");
    writeFile(vorlage("Alt.mv4"), "[GLOBAL]\r\nVERSION=3\r\n");
    // Of the other kind, so it must not appear in the list of mode 0, where it would also shift
    // the rows.
    writeFile(vorlage("Haut.mh4"), "[GLOBAL]\r\nVERSION=4\r\n");
    HTMLLayouter &f = open();
    // Queued before the button, which returns only after the list has closed.
    chooseFromList(2);
    f.Toolbar1_ButtonClick(1);
    EXPECT_EQ(f.templateName(), QStringLiteral("Station A"));
    EXPECT_EQ(captions(1), QStringList{QStringLiteral("Wer ?")});
    EXPECT_EQ(f.BeschrTXT->toPlainText(), QStringLiteral("Chirurgie"));
    EXPECT_TRUE(boxes().isEmpty());
    // A template of an older version keeps the editor and its name.
    chooseFromList(1);
    // Alt is listed in spite of its old version, and only opening it fails. The editor then still
    // shows Station A from the step before.
    f.Toolbar1_ButtonClick(1);
    EXPECT_EQ(f.templateName(), QStringLiteral("Station A"));
    EXPECT_EQ(captions(1), QStringList{QStringLiteral("Wer ?")});
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral("MSG27336 [Alt]"));
}

}  // namespace

// A file counts as present whatever the case of its name, so the user's STANDARD.VOR keeps
// Standard.vor from being installed. The result is the number of files copied.
TEST(HtmlDefaultTemplates, InstalledWhenMissingNeverOverAUsersFile)
{
    QTemporaryDir dir;
    const QString source = templateSource();
    {
        // The inner block ends the file's life and so flushes and closes it before the installer
        // looks at the folder.
        QFile own(dir.filePath(QStringLiteral("STANDARD.VOR")));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("[GLOBAL]\r\nVERSION=4\r\nCONTENT=eigene\r\n");
    }
    EXPECT_EQ(HTMLLayouter::InstallDefaultTemplates(dir.path(), source), 1);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Standard2.vor"))));
    // This says something only where names differing in case are different files; elsewhere the
    // user's own file would answer to this name.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Standard.vor"))));
    // A second run finds both in place and copies nothing. An empty target folder also gives 0 and
    // not an error.
    EXPECT_EQ(HTMLLayouter::InstallDefaultTemplates(dir.path(), source), 0);
    EXPECT_EQ(HTMLLayouter::InstallDefaultTemplates(QString(), source), 0);
}
