// Printing on the demo installation as a user reaches it: every print command
// of the main window and the plan editors opens the print dialog; catalogue
// lists, the disinfectant export and a data sheet come out of the demo data.

#include "tests/app/DemoAppFixture.h"

#include "tests/framework/ModalDriver.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

#include "catalogs/Desinfekt.h"
#include "planning/PLANHand.h"
#include "planning/Planung.h"
#include "planning/PlanungAW.h"
#include "printing/PRNForm.h"
#include "printing/StammDru.h"

namespace {

using shell::CommandSource;

// Drives the print commands of the running program and checks both the dialogs they open and what
// comes out of them. The tests reach their window through `trigger`, find it with `shownForm` and
// press its buttons as a user would. Answers for print options, file and folder dialogs are queued
// before the click that needs them, because the click runs the whole print before it returns.
// Messages pile up in one shared list, so the loops expect it empty after a step. PDF output is
// read back as text and compared with designations of the demo data.
class DemoPrint : public DemoAppFixture {
protected:
    // The print dialog the catalogue command opens.
    StammDru *openCatalogueDialog()
    {
        // `trigger` returns while the dialog is still open, so the form can be looked up right
        // after it; the result is null when no such dialog is shown, which callers assert.
        trigger(CommandSource::Datei, 50);
        return shownForm<StammDru>();
    }

    // The catalogue numbers are kept in the items' user data. They are collected in row order, so
    // a position in this list is also a row of `StammList`.
    static QList<int> topics(const StammDru &d)
    {
        QList<int> list;
        for (int i = 0; i < d.StammList->count(); ++i)
            list << d.StammList->item(i)->data(Qt::UserRole).toInt();
        return list;
    }
    static void chooseTopic(StammDru &d, int table)
    {
        // `indexOf` gives -1 for a catalogue that is not listed. The assertion then leaves this
        // helper only; the calling test goes on with the row chosen before.
        const int row = int(topics(d).indexOf(table));
        ASSERT_GE(row, 0) << table;
        d.StammList->setCurrentRow(row);
    }
    // Whether each of a window's own controls (not the windows it owns) is enabled.
    static QList<bool> ownControlsEnabled(const QWidget &window)
    {
        // Only direct children count, in the order Qt keeps them, so two results of the same
        // window can be compared element by element.
        QList<bool> list;
        for (QObject *child : window.children())
            if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
                list << w->isEnabled();
        return list;
    }
    // Despite its name it gives the texts of the messages shown; the tests join them with '|' to
    // explain a failure.
    static QStringList shownNumbers()
    {
        QStringList texts;
        for (const auto &s : testsupport::messages().shown())
            texts << s.text;
        return texts;
    }

    // What the dialog shows: mode, caption, Tag, chosen topic.
    struct Expected {
        int mode;
        const char *caption;
        const char *tag;
        // Counted from 0 in `StammList`; a row, not a catalogue number.
        int row;  // row of the first chosen topic
    };
    static void expectDialog(const StammDru &d, const Expected &e)
    {
        EXPECT_EQ(d.mode(), e.mode);
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8(e.caption));
        EXPECT_EQ(d.property("Tag").toString(), QLatin1String(e.tag));
        EXPECT_EQ(d.StammList->currentRow(), e.row);
        // Checked before the next lines use the item, since a list without a current row has none.
        ASSERT_NE(d.StammList->currentItem(), nullptr);
        EXPECT_EQ(d.topic(), d.StammList->currentItem()->data(Qt::UserRole).toInt());
        EXPECT_GT(d.FormularList->count(), 0) << "no layout for topic " << d.topic();
    }
};

// The trailing space belongs to the caption, as the title is compared exactly.
const char *const PlansCaption = "Pläne drucken ";

TEST_F(DemoPrint, TheMainWindowsPrintCommandsOpenTheDialog)
{
    struct Case {
        CommandSource source;
        int index;
        Expected expected;
    };
    // The toolbar button expects the same dialog as the first menu command. The catalogue command
    // is the one case with mode -1.
    const Case cases[] = {
        {CommandSource::Datei, 30, {0, PlansCaption, "BEREICHDRUCK", 4}},
        {CommandSource::Datei, 40,
         {2, "Planungsdaten drucken für Bereiche, Merkblätter und Pflegestandards ", "PLANDATENDRUCK", 0}},
        {CommandSource::Datei, 45, {6, "Planungsdaten drucken für Hautschutz", "PLANDATENHAUT", 0}},
        {CommandSource::Datei, 50, {-1, "Katalogdaten", "DRUCKKATALOG", 0}},
        {CommandSource::Toolbar, 1, {0, PlansCaption, "BEREICHDRUCK", 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        trigger(c.source, c.index);
        // A guarded pointer, because the dialog may delete itself once it is closed.
        QPointer<StammDru> d = shownForm<StammDru>();
        ASSERT_TRUE(d);
        expectDialog(*d, c.expected);
        EXPECT_FALSE(mainWindow->isWindowEnabled());
        d->BMEnd->click();
        QApplication::processEvents();
        // `processEvents` can leave deferred deletions waiting, so they are delivered here. The
        // check after it accepts a deleted dialog as well as a hidden one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(d && d->isVisible());
        EXPECT_TRUE(mainWindow->isWindowEnabled());
        EXPECT_TRUE(testsupport::messages().shown().isEmpty()) << shownNumbers().join('|').toStdString();
    }
}

// The plan editors' print buttons without Shift: the area and leaflet editors
// open the dialog modal, the skin-protection editor modeless.
TEST_F(DemoPrint, ThePlanEditorsPrintButtonsOpenTheDialog)
{
    struct Case {
        const char *name;
        CommandSource source;
        int index;
        bool modal;
        Expected expected;
    };
    const Case cases[] = {
        {"Planung", CommandSource::Bearbeiten, 10, true, {0, PlansCaption, "BEREICHDRUCK", 4}},
        {"PlanungAW", CommandSource::Bearbeiten, 15, true, {0, PlansCaption, "BEREICHDRUCK", 0}},
        {"PLANHand", CommandSource::Bearbeiten, 20, false, {4, PlansCaption, "BEREICHDRUCK", 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        trigger(c.source, c.index);
        // Every widget matches the type `QWidget`, so the object name alone picks the editor.
        QWidget *editor = shownForm<QWidget>(QLatin1String(c.name));
        ASSERT_NE(editor, nullptr);
        QAction *print = nullptr;
        // The three editor classes are asked for one by one to reach their own `ToolbarButton`. If
        // none fits, `print` stays null and the assertion below stops the test.
        if (auto *p = qobject_cast<Planung *>(editor))
            print = p->ToolbarButton[1];
        else if (auto *p = qobject_cast<PlanungAW *>(editor))
            print = p->ToolbarButton[1];
        else if (auto *p = qobject_cast<PLANHand *>(editor))
            print = p->ToolbarButton[1];
        ASSERT_NE(print, nullptr);
        // Taken before printing, so that controls which were already disabled are expected to be
        // disabled again afterwards, not enabled.
        const QList<bool> before = ownControlsEnabled(*editor);
        bool seen = false;
        if (c.modal) {
            // A modal dialog keeps `trigger` from returning until it is closed. Its checks and the
            // closing click are therefore set up beforehand and run while it is open.
            whenModal<StammDru>([&](StammDru &d) {
                seen = true;
                expectDialog(d, c.expected);
                EXPECT_FALSE(ownControlsEnabled(*editor).contains(true));
                d.BMEnd->click();
            });
            print->trigger();
        } else {
            // The modeless dialog lets `trigger` return, so it is looked up and checked
            // afterwards.
            print->trigger();
            QApplication::processEvents();
            if (StammDru *d = shownForm<StammDru>()) {
                seen = true;
                expectDialog(*d, c.expected);
                EXPECT_FALSE(ownControlsEnabled(*editor).contains(true));
                d->BMEnd->click();
            }
        }
        // Without this, a dialog that did not open would skip its checks unnoticed.
        EXPECT_TRUE(seen);
        // The editor's controls are as they were, the editor usable again.
        EXPECT_EQ(ownControlsEnabled(*editor), before);
        EXPECT_TRUE(editor->isEnabled());
        EXPECT_TRUE(testsupport::messages().shown().isEmpty()) << shownNumbers().join('|').toStdString();
        // Keeps a message of this editor from failing the next case too.
        testsupport::messages().clear();
        editor->close();
        QApplication::processEvents();
    }
}

// Every catalogue of the list prints with its shipped layouts to PDF and to
// the preview; a designation the demo holds in that catalogue is in the PDF.
TEST_F(DemoPrint, EveryCatalogueListPrintsTheDemoDataToPdf)
{
    // Catalogue number to a text its printed list must contain. A catalogue added to the dialog
    // needs an entry here, or the test stops at it.
    const QMap<int, const char *> known = {
        {10, "Flächen und Oberflächen"},
        {14, "nach jeder Benutzung"},
        {15, "Station 1A Innere Medizin"},
        {16, "gebrauchsfertig"},
        {19, "Hygienische Händedesinfektion"},
        {200, "Hände desinfizieren"},
        {201, "Patientennahe Flächen"},
        {202, "Quartasept Flächendesinfektion"},
        {379, "Pflegepersonal"},
    };
    QPointer<StammDru> d = openCatalogueDialog();
    ASSERT_TRUE(d);
    const QList<int> all = topics(*d);
    ASSERT_FALSE(all.isEmpty());
    for (int table : all) {
        SCOPED_TRACE(table);
        ASSERT_TRUE(known.contains(table)) << "no demo designation known for catalogue " << table;
        // The topic is chosen before the layouts are counted, as `FormularList` offers the layouts
        // of the current topic.
        chooseTopic(*d, table);
        ASSERT_GT(d->FormularList->count(), 0);
        for (int layout = 0; layout < d->FormularList->count(); ++layout) {
            SCOPED_TRACE(d->FormularList->item(layout)->text().toStdString());
            d->FormularList->setCurrentRow(layout);
            ASSERT_TRUE(d->BMDrucken[0]->isEnabled());
            // Each print gets its own file, for example k15-0.pdf for catalogue 15 with its first
            // layout, so the text read below cannot come from an earlier print.
            const QString pdf = nextPrintToPdf(QStringLiteral("k%1-%2.pdf").arg(table).arg(layout));
            d->BMDrucken[0]->click();
            EXPECT_TRUE(testsupport::messages().shown().isEmpty()) << shownNumbers().join('|').toStdString();
            testsupport::messages().clear();
            // An answer left over would mean that the click did not ask for the print options.
            EXPECT_EQ(output.pendingAnswers(), 0);
            const QString text = pdfText(pdf);
            EXPECT_TRUE(text.contains(QString::fromUtf8(known.value(table)))) << text.toStdString();
            // The areas' list shows each entry's kind beside it.
            if (table == 15)
                for (const char *row : {"Zentral-OP\\s+Bereich", "Merkblatt MRSA\\s+Merkblatt",
                                        "Pflegestandard Wundversorgung\\s+Pflegestandard",
                                        "Aufbereitung Patientenbetten\\s+Aufbereitung"})
                    EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8(row)))) << row;
            // Each object beside its own group, also where groups repeat or alternate.
            if (table == 201)
                for (const char *row : {"Patientennahe Flächen\\s+Flächen und Oberflächen",
                                        "Fußböden\\s+Flächen und Oberflächen",
                                        "Waschbecken und Armaturen\\s+Sanitärbereich",
                                        "Stethoskop\\s+Medizinprodukte", "Bettwäsche\\s+Wäsche und Textilien"})
                    EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8(row)))) << row;
            // The preview shows the same list.
            const qsizetype previews = output.previews().size();
            output.answerNext(true, {QStringLiteral("PRV"), QString(), 1});
            d->BMDrucken[1]->click();
            // The count must have grown by exactly one before `last()` is read; otherwise it could
            // be the preview of an earlier layout.
            ASSERT_EQ(output.previews().size(), previews + 1);
            EXPECT_GE(output.previews().last().pages, 1);
            EXPECT_TRUE(testsupport::messages().shown().isEmpty()) << shownNumbers().join('|').toStdString();
        }
    }
    // The same dialog served all the prints, so it must have stayed open through them.
    ASSERT_TRUE(d);
    d->BMEnd->click();
}

// The catalogue print's disinfectant export: the demo's products land in
// "Export.txt" of the chosen folder.
TEST_F(DemoPrint, TheDisinfectantsExportToTheFile)
{
    QPointer<StammDru> d = openCatalogueDialog();
    ASSERT_TRUE(d);
    chooseTopic(*d, 202);
    ASSERT_TRUE(d->InDatei->isVisible());
    d->InDatei->setChecked(true);
    QDir(tmp.path()).mkpath(QStringLiteral("export"));
    // Only a folder is answered here. Print options asked for during the export would fail the
    // test, because the fixture reports an unscripted options dialog.
    testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("export")));
    d->BMDrucken[0]->click();
    QFile file(path("export/Export.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const char *product : {"Lindocid Händedesinfektion", "Quartasept Flächendesinfektion", "Quartasept Wipes",
                                "Instrusan forte", "Dermasol Hautantiseptikum", "Lindocare Pflegelotion"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(product))) << product;
    EXPECT_TRUE(text.contains(QStringLiteral("D-HAND")));
    EXPECT_EQ(output.pendingAnswers(), 0);
    ASSERT_TRUE(d);
    d->BMEnd->click();
}

// The disinfectant form's data sheet of a demo product, chosen in the layout
// chooser, printed to PDF; the chooser comes again until it is closed.
TEST_F(DemoPrint, ADisinfectantsDataSheetPrintsToPdf)
{
    trigger(CommandSource::Kataloge, 50);
    Desinfekt *form = shownForm<Desinfekt>();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isEnabled());
    form->DisplayStammData(2);
    ASSERT_TRUE(form->BMDruck->isEnabled());
    const QString pdf = nextPrintToPdf(QStringLiteral("datenblatt.pdf"));
    int choosers = 0;
    // A `std::function`, so that the handler can set itself up again for the next chooser. The
    // first chooser prints and calls `next`; the second raises `choosers` to 2, is closed and sets
    // up nothing more.
    std::function<void()> next = [&] {
        whenModal<PRNForm>([&](PRNForm &chooser) {
            if (++choosers > 1) {
                chooser.BMEnd->click();
                return;
            }
            ASSERT_GT(chooser.FormularList->count(), 0);
            // A layout the chooser has already selected is kept; the first one is taken only when
            // there is none.
            if (!chooser.FormularList->currentItem())
                chooser.FormularList->setCurrentRow(0);
            chooser.BMOk[0]->click();
            next();
        });
    };
    next();
    form->BMDruck->click();
    // Exactly one print and one closing: 1 would mean that the chooser did not come back after
    // printing.
    EXPECT_EQ(choosers, 2);
    EXPECT_TRUE(testsupport::messages().shown().isEmpty()) << shownNumbers().join('|').toStdString();
    const QString text = pdfText(pdf);
    // The product name, its active substance and the concentration show that the sheet was filled
    // from the record displayed above.
    EXPECT_TRUE(text.contains(QStringLiteral("Quartasept Flächendesinfektion"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Quartäre Ammoniumverbindungen"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Konzentration: 1 %"))) << text.toStdString();
    form->close();
}

}  // namespace
