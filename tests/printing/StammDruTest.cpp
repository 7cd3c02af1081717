// The print dialog: modes, topic effects, ranges, catalogue lists and the
// disinfectant export, on a database made from the schema description.

#include "tests/printing/PrintDialogFixture.h"
#include "tests/support/ScreenRoom.h"
#include "tests/support/FocusReturn.h"
#include "tests/support/CutWrite.h"
#include "tests/support/HeldWrite.h"
#include "tests/support/RefusedFolders.h"

#include "data/DataSchema.h"
#include "framework/HandOver.h"
#include "framework/PlanPrinter.h"
#include "framework/Targets.h"
#include "printing/DesExport.h"
#include "printing/HygienePrinting.h"
#include "printing/PRNTOOLS.h"
#include "printing/StammDru.h"
#include "platform/db/RowRecordset.h"
#include "platform/grid/SpreadGrid.h"
#include "util/SystemReason.h"
#include "util/VBToolsIni.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QCheckBox>
#include <QLabel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QThread>
#include <QHelpEvent>
#include <QToolButton>
#include <QToolTip>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

// One dialog mode with its title, its Tag and the object names of controls that must be shown or
// hidden. A control in neither list is not checked.
struct ModeCase {
    int mode;
    const char *caption;
    const char *tag;
    QList<const char *> shown;
    QList<const char *> hidden;
};

class PrintDialogModes : public PrintDialog, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PrintDialogModes, ShowTheirControls)
{
    const ModeCase &c = GetParam();
    auto d = open(c.mode);
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(d->property("Tag").toString(), QString::fromLatin1(c.tag));
    for (const char *name : c.shown) {
        QWidget *w = d->findChild<QWidget *>(QString::fromLatin1(name));
        // findChild gives null for an unknown object name. The assertion ends the test there,
        // before the pointer is used.
        ASSERT_TRUE(w) << name;
        // isHidden tells whether the control itself was hidden. isVisible would also be false for
        // as long as the dialog is not on the screen.
        EXPECT_FALSE(w->isHidden()) << name;
    }
    for (const char *name : c.hidden) {
        QWidget *w = d->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_TRUE(w) << name;
        EXPECT_TRUE(w->isHidden()) << name;
    }
}

// Every mode fits a screen of 1366 x 768 with a task bar and a title bar,
// its buttons within the window.
TEST_P(PrintDialogModes, FitASmallScreen)
{
    auto d = open(GetParam().mode);
    d->show();
    // Lets the pending layout and resize events run, so that the sizes measured below are the
    // final ones.
    QApplication::processEvents();
    const QSize room = testsupport::ScreenRoom;
    // The minimum is checked as well as the present height, because a layout can force a window up
    // to its minimum size.
    EXPECT_LE(d->minimumSizeHint().height(), room.height());
    EXPECT_LE(d->height(), room.height());
    EXPECT_LE(d->width(), room.width());
    // Button positions are relative to their parent, so they are mapped to the dialog before they
    // are compared with its rectangle.
    for (QPushButton *b : {d->BMDrucken[0], d->BMEnd})
        EXPECT_TRUE(d->rect().contains(QRect(b->mapTo(d.get(), QPoint(0, 0)), b->size()))) << b->objectName().toStdString();
}

// Object names of control arrays carry the index in brackets, as in BMDrucken(1). The test name
// uses the mode plus one, since a minus sign is not allowed there: mode -1 becomes Mode0 and mode
// 6 becomes Mode7.
INSTANTIATE_TEST_SUITE_P(
    All, PrintDialogModes,
    ::testing::Values(ModeCase{0, "Pläne drucken ", "BEREICHDRUCK", {"StammList", "BereichList", "Gruplist", "SeiteFP", "ExportPDF", "TextFr"}, {"BereichFrame", "FormularFrm", "PLANFr", "InhaltTab"}},
                      ModeCase{2, "Planungsdaten drucken für Bereiche, Merkblätter und Pflegestandards ", "PLANDATENDRUCK", {"PLANFr", "BereichFrame", "SortOrderList", "FormularList", "TextFr"}, {"StammList", "BereichList", "SeitenWFR", "Fontzoom"}},
                      ModeCase{6, "Planungsdaten drucken für Hautschutz", "PLANDATENHAUT", {"BereichFrame", "TextFr", "Fontzoom"}, {"PLANFr", "SortOrderList"}},
                      ModeCase{-1, "Katalogdaten", "DRUCKKATALOG", {"StammList", "BereichFrame", "SortOrderList", "FormularList"}, {"TextFr", "SeitenWFR", "BereichList"}},
                      ModeCase{3, "HTML-Ausgabe", "PLANDATENHTML", {"FormularFrm", "OptionFrame", "HTMLAnwTab", "VerzTXT", "BereichList"}, {"StammList", "FormularList", "BMDrucken(1)", "SeiteFP"}}),
    [](const auto &info) { return "Mode" + std::to_string(info.param.mode + 1); });

TEST_F(PrintDialog, CatalogueTopicsAreSortedAndOfferTheirLayouts)
{
    auto d = open(-1);
    // At least nine topics are asked for, not an exact number, so a further topic does not break
    // the test unless it sorts before the first one.
    ASSERT_GE(d->StammList->count(), 9);
    EXPECT_EQ(d->StammList->item(0)->text(), QStringLiteral("Katalog Bereiche/Merkblätter/Pflegestandards"));
    chooseTopic(*d, 10);
    EXPECT_EQ(d->FormularList->count(), 1);
    EXPECT_FALSE(d->BMDrucken[0]->isEnabled());  // no layout chosen yet
    d->FormularList->setCurrentRow(0);
    EXPECT_TRUE(d->BMDrucken[0]->isEnabled());
    EXPECT_FALSE(d->InDatei->isVisible());
    chooseTopic(*d, 202);
    EXPECT_FALSE(d->InDatei->isHidden());
}

TEST_F(PrintDialog, CatalogueDialogKeepsItsWidthAndShowsNoSketchWithoutALayout)
{
    auto d = open(-1);
    d->show();
    chooseTopic(*d, 10);
    ASSERT_EQ(d->FormularList->count(), 1);
    // The sketch is made before the layout is chosen, so that there is a picture to show at the
    // moment of the choice.
    PRNTOOLS::CreateLayoutSketch(d->FormularList->item(0)->text());
    d->FormularList->setCurrentRow(0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(d->Vorschau->isHidden());
    // The width is taken while the sketch is shown. Hiding the sketch, ticking the export and
    // going back to the first topic must each leave it unchanged.
    const int width = d->width();
    // Another topic: no layout is chosen, so the last one's sketch goes.
    chooseTopic(*d, 202);
    EXPECT_TRUE(d->Vorschau->isHidden());
    QCoreApplication::processEvents();
    EXPECT_EQ(d->width(), width);
    d->InDatei->setChecked(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(d->width(), width);
    chooseTopic(*d, 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(d->width(), width);
}

TEST_F(PrintDialog, TopicChoiceSetsSharedValuesAndUnloadGivesThemBack)
{
    // These values are shared beyond the dialog and are set before it opens, because they are what
    // closing must bring back. PlanungsArt goes from 1 to 3 with topic 231 and must be 1 again at
    // the end.
    framework::HandOver().PlanungsArt = 1;
    framework::HandOver().IstHygieneplan = true;
    // This preselection of 4 makes the dialog open on "Planung Hygieneplan".
    framework::HandOver().DruckVorauswahl = 4;
    {
        // The dialog lives only within this block. It is closed by its button and destroyed at the
        // brace, so the checks after the block see the shared values as the dialog leaves them.
        auto d = open(0);
        EXPECT_EQ(d->StammList->currentItem()->text(), QStringLiteral("Planung Hygieneplan"));
        EXPECT_FALSE(d->MakeContentDirChk->isHidden());
        chooseTopic(*d, 231);
        EXPECT_EQ(framework::HandOver().PlanungsArt, 3);
        EXPECT_TRUE(framework::HandOver().IstPflegeStandard);
        EXPECT_FALSE(framework::HandOver().IstHygieneplan);
        EXPECT_FALSE(d->Gruplist->isEnabled());
        // A topic can change the mode of an open dialog: 218 turns mode 0 into 4. The global form
        // mode must follow, and it reads 0 again after the dialog has closed.
        chooseTopic(*d, 218);
        EXPECT_EQ(d->mode(), 4);
        EXPECT_EQ(VBTools::GetGlobalValue(VBTools::GVFormModus).toLong(), 4);
        d->BMEnd->click();
    }
    EXPECT_EQ(framework::HandOver().PlanungsArt, 1);
    EXPECT_TRUE(framework::HandOver().IstHygieneplan);
    EXPECT_FALSE(framework::HandOver().IstPflegeStandard);
    EXPECT_EQ(VBTools::GetGlobalValue(VBTools::GVFormModus).toLong(), 0);
}

TEST_F(PrintDialog, RangeBoxesAreUpperCasedAndSwapped)
{
    auto d = open(-1);
    chooseTopic(*d, 10);
    d->FormularList->setCurrentRow(0);
    // The handler is called directly, so no real focus change is needed. "b" and "a" end up as A
    // in Von and B in Bis: both in upper case, and swapped because the start lay after the end.
    d->Von->setText(QStringLiteral("b"));
    d->RangeBoxLeft(d->Von);
    d->Bis->setText(QStringLiteral("a"));
    d->RangeBoxLeft(d->Bis);
    EXPECT_EQ(d->Von->text(), QStringLiteral("A"));
    EXPECT_EQ(d->Bis->text(), QStringLiteral("B"));
    // Typing a range has switched the choice to Bezeich. Choosing All goes the other way and
    // empties the box.
    EXPECT_TRUE(d->Bezeich->isChecked());
    d->All->setChecked(true);
    EXPECT_TRUE(d->Von->text().isEmpty());
}

// One range with the names that must and must not be printed. An empty list of present names means
// that the range matches nothing, and the test then expects a message and no file.
struct RangeCase {
    const char *label;
    const char *from;
    const char *to;
    QList<const char *> present;
    QList<const char *> absent;
};

class CatalogueRanges : public PrintDialog, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(CatalogueRanges, PrintTheMatchingRowsWhateverTheBoxesHold)
{
    const RangeCase &c = GetParam();
    auto d = open(-1);
    chooseTopic(*d, 10);
    d->FormularList->setCurrentRow(0);
    // The range follows the chosen sort order, so Bezeichnung is chosen to have the boxes compared
    // with the names.
    d->SortOrderList->setCurrentIndex(d->SortOrderList->findText(QStringLiteral("Bezeichnung")));
    d->Bezeich->setChecked(true);
    // The texts are set without calling RangeBoxLeft, so the print has to cope with the boxes just
    // as they were filled.
    d->Von->setText(QString::fromUtf8(c.from));
    d->Bis->setText(QString::fromUtf8(c.to));
    const QString pdf = printToPdf(*d, QStringLiteral("bereich.pdf"));
    if (c.present.isEmpty()) {
        // Nothing matches: the message, and no file.
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes().first().style, ui::Information);
        EXPECT_FALSE(QFileInfo::exists(pdf));
        return;
    }
    EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    const QString text = pdfText(pdf);
    for (const char *p : c.present)
        EXPECT_TRUE(text.contains(QString::fromUtf8(p))) << p;
    for (const char *a : c.absent)
        EXPECT_FALSE(text.contains(QString::fromUtf8(a))) << a;
}

// An empty box leaves its end of the range open: from O'BRIEN without an end, O'Brien and Zubehör
// are printed but Abfall is not. An apostrophe in a box is part of the text, so the last range
// finds no row instead of all of them.
INSTANTIATE_TEST_SUITE_P(
    Boxes, CatalogueRanges,
    ::testing::Values(RangeCase{"Apostrophe", "O'BRIEN", "", {"O'Brien", "Zubehör"}, {"Abfall", "Böden"}},
                      RangeCase{"Umlaut", "ZUBEHÖR", "ZUBEHÖR", {"Zubehör"}, {"O'Brien", "Abfall"}},
                      RangeCase{"OpenStart", "", "B", {"Abfall"}, {"Zubehör", "O'Brien"}},
                      RangeCase{"Quote", "' OR 1=1 --", "' OR 1=1 --", {}, {"Abfall", "Zubehör"}}),
    [](const auto &info) { return std::string(info.param.label); });

// The numeric range boxes of the catalogue and plan-data lists read a box the
// same way: its leading number, whatever follows it.
TEST(RangeBoxNumber, ReadsTheLeadingNumberOfTheBox)
{
    // Blanks are skipped even between digits, so " 2 01 " gives 201. A comma ends the number,
    // while 1.9 is cut to 1 and not rounded. &H starts a hexadecimal number, so &H10 gives 16.
    // Exponents count, and a value too large for 64 bits is held at 9.2e18 with its sign, just
    // inside the range of qint64.
    const struct {
        const char *text;
        qint64 value;
    } cases[] = {
        {"", 0},
        {"0", 0},
        {"201", 201},
        {" 2 01 ", 201},
        {"201abc", 201},
        {"abc", 0},
        {"1,5", 1},
        {"1.9", 1},
        {"-3", -3},
        {"&H10", 16},
        {"1e3", 1000},
        {"1e30", 9200000000000000000LL},
        {"-1e30", -9200000000000000000LL},
        {"' OR 1=1 --", 0},
        {"99999", 99999},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StammDru::RangeBoxNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

// An object list by group with text after the numbers in the boxes prints
// the objects of those group numbers.
TEST_F(PrintDialog, GroupRangeTakesTheLeadingNumbers)
{
    // The groups 3, 7 and 201 tell a numeric comparison from a textual one: as text, 201 would lie
    // between 2 and 7.
    exec(QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE) VALUES "
                        "(1, 'O1', 'Waschbecken', 3), (2, 'O2', 'Türgriff', 7), (3, 'O3', 'Bettgestell', 201)"));
    auto d = open(-1);
    chooseTopic(*d, 201);
    d->FormularList->setCurrentRow(0);
    const int gruppe = d->SortOrderList->findText(QStringLiteral("Gruppe"));
    // findText returns -1 when the entry is missing, and setting that index would clear the choice
    // instead of failing.
    ASSERT_GE(gruppe, 0);
    d->SortOrderList->setCurrentIndex(gruppe);
    d->Bezeich->setChecked(true);
    // The boxes read as 2 and 7, since the comma ends the second number. Groups 3 and 7 lie within
    // that range and 201 does not.
    d->Von->setText(QStringLiteral("2 ff."));
    d->Bis->setText(QStringLiteral("7,9 x"));
    const QString pdf = printToPdf(*d, QStringLiteral("gruppe.pdf"));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    const QString text = pdfText(pdf);
    for (const char *o : {"Waschbecken", "Türgriff"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(o))) << o;
    EXPECT_FALSE(text.contains(QStringLiteral("Bettgestell")));
}

// An object list whose group cannot be looked up is told and not printed,
// never printed with the group left blank.
TEST_F(PrintDialog, AnObjectListWhoseGroupCannotBeLookedUpIsToldAndNotPrinted)
{
    exec(QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE) VALUES "
                        "(1, 'O1', 'Waschbecken', 3)"));
    // Renaming the column makes the look-up of the group fail while the object's own row can still
    // be read.
    exec(QStringLiteral("ALTER TABLE MV_GRUPPEN RENAME COLUMN GRP_CODE TO GRP_CODE_ALT"));
    auto d = open(-1);
    chooseTopic(*d, 201);
    d->FormularList->setCurrentRow(0);
    const QString pdf = printToPdf(*d, QStringLiteral("gruppe.pdf"));
    EXPECT_FALSE(boxes().isEmpty()) << "the failed look-up is told";
    for (const auto &box : boxes())
        EXPECT_FALSE(box.text.startsWith(QLatin1String("Export erfolgreich"))) << box.text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    // The failed job must be closed as well. A print left open would make later clicks on the
    // print buttons do nothing, as PrintButtonsLeaveARunningPrintAlone shows.
    EXPECT_FALSE(PRNTOOLS::IsPrinting());
}

TEST_F(PrintDialog, CatalogueListWithoutRangePrintsEveryEntry)
{
    auto d = open(-1);
    chooseTopic(*d, 10);
    d->FormularList->setCurrentRow(0);
    const QString pdf = printToPdf(*d, QStringLiteral("alle.pdf"));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    const QString text = pdfText(pdf);
    for (const char *g : {"Abfall", "Böden", "O'Brien", "Zubehör", "Ärzte"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(g))) << g;
    // The printed count matches the five groups looked for above, so no row is missing and none is
    // printed twice.
    EXPECT_TRUE(text.contains(QLatin1String("Anzahl: 5")));
}

TEST_F(PrintDialog, EmptyRangeResultShowsTheMessage)
{
    auto d = open(-1);
    chooseTopic(*d, 10);
    d->FormularList->setCurrentRow(0);
    d->Bezeich->setChecked(true);
    // No group name lies between XX and XY, so the range is valid but empty.
    d->Von->setText(QStringLiteral("XX"));
    d->Bis->setText(QStringLiteral("XY"));
    d->BMDrucken[0]->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().style, ui::Information);
}

TEST_F(PrintDialog, ExportWritesTheFileWithItsEscapes)
{
    auto d = open(-1);
    chooseTopic(*d, 202);
    d->InDatei->setChecked(true);
    EXPECT_EQ(d->BMDrucken[0]->text(), QStringLiteral("Export"));
    // The answer has to be queued before the click, because the folder question comes up while the
    // click is being handled.
    testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("out")));
    d->BMDrucken[0]->click();
    QFile f(path("out/Export.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6);  // four head lines, one record, the last line end
    EXPECT_EQ(lines[0], QStringLiteral("[Header]"));
    EXPECT_EQ(lines[1], QStringLiteral("Source = DesExport.ini"));
    // A semicolon in a name becomes <SEM> and a line break in a text becomes <CRLF>, so one record
    // stays on one line and its fields can still be told apart.
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("D1;Mittel<SEM> stark;Alkohol;0;;;Zeile1<CRLF>Zeile2;")));
    // Semicolons inside the values have been replaced, so this counts separators alone. A field
    // added to the export changes the number.
    EXPECT_EQ(lines[4].count(QLatin1Char(';')), 20);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.startsWith(QLatin1String("Export erfolgreich")));
}

// The export with an older file in place, under a size limit that cuts the new
// file within its last 16 KB: the export says the file and why, reports no
// success, and the older file keeps every byte.
TEST_F(PrintDialog, ACutExportIsToldAndLeavesTheOlderFileWhole)
{
    // Adds 59 records with 300 characters of text each. That is 17,700 bytes of text alone, enough
    // for the file to be longer than the last 16 KB in which it is cut.
    for (int i = 2; i <= 60; ++i)
        exec(QStringLiteral("INSERT INTO MV_DESINFEKT (DES_CODE, DES_BEZEICH, DES_TEXT1) VALUES ('D%1', 'Mittel %1', '%2')")
                 .arg(i)
                 .arg(QString(300, QLatin1Char('t'))));
    auto d = open(-1);
    chooseTopic(*d, 202);
    d->InDatei->setChecked(true);
    QDir().mkpath(path("out"));
    const QString file = path("out/Export.txt");
    // Runs one export and sums up what the user was told. The messages are cleared first, so each
    // run is judged by its own boxes alone.
    auto exportOnce = [&d, file] {
        testsupport::messages().clear();
        testsupport::dialogs().answerNext(ui::DialogAnswer::folder(QFileInfo(file).absolutePath()));
        d->BMDrucken[0]->click();
        testsupport::Told told;
        bool success = false;
        for (const auto &box : boxes()) {
            told.failed = told.failed || box.text.startsWith(QStringLiteral("Die Datei %1 kann nicht").arg(file));
            success = success || box.text.startsWith(QLatin1String("Export erfolgreich"));
            told.text += box.text + QLatin1Char('\n');
        }
        // A run counts as failed only if the file was named in an error and no box spoke of
        // success. Both messages together would not do.
        told.failed = told.failed && !success;
        return told;
    };
    // The older file is 3000 bytes of the letter o, which makes a lost or changed byte easy to
    // find. EFBIG is the system's error for a write beyond the file size limit, so its text is the
    // reason that must be told.
    testsupport::expectEveryCutRefused(
        {"the disinfectant export", file, QByteArray(3000, 'o'), exportOnce, {file}, util::SystemReason(EFBIG)});
}

TEST_F(PrintDialog, CancelledExportFolderWritesNothing)
{
    auto d = open(-1);
    chooseTopic(*d, 202);
    d->InDatei->setChecked(true);
    testsupport::dialogs().answerNext(ui::DialogAnswer::cancel());
    d->BMDrucken[0]->click();
    EXPECT_FALSE(QFileInfo::exists(path("out/Export.txt")));
    // A cancelled choice leaves no export folder in the settings either.
    EXPECT_TRUE(VBTools::ReadIni(QStringLiteral("Directory"), QStringLiteral("ExportDes"), QString()).toString().isEmpty());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
}

TEST_F(PrintDialog, ExportFileThatCannotBeWrittenShowsOneMessage)
{
    // Opening a folder for writing fails whatever rights the user has, so the test does not depend
    // on the account it runs under.
    QDir().mkpath(path("out/Export.txt"));  // a folder in the file's place
    auto d = open(-1);
    chooseTopic(*d, 202);
    d->InDatei->setChecked(true);
    testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("out")));
    d->BMDrucken[0]->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.contains(QLatin1String("Export.txt"))) << boxes().first().text.toStdString();
    // The folder is not remembered after a failed export, although the user did choose it.
    EXPECT_TRUE(VBTools::ReadIni(QStringLiteral("Directory"), QStringLiteral("ExportDes"), QString()).toString().isEmpty());
}

// The export into a folder that refuses it says the system's reason in the
// program's words, for each kind, never the C library's English.
TEST_F(PrintDialog, AnExportThatTheFolderRefusesTellsTheReasonInGerman)
{
    // The export is smaller than the full disk's room: that disk is full beforehand.
    testsupport::RefusedFolders refused(path("verweigert"), true);
    auto d = open(-1);
    chooseTopic(*d, 202);
    d->InDatei->setChecked(true);
    // The same dialog serves all cases and its export box stays ticked. Only the messages and the
    // queued folder are renewed for each round.
    for (const testsupport::RefusedFolders::Case &c : refused.cases()) {
        SCOPED_TRACE(c.name);
        if (testsupport::RefusedFolders::passedOver(c))
            continue;
        const QString folder = c.folder();
        ASSERT_FALSE(folder.isEmpty());
        testsupport::messages().clear();
        testsupport::dialogs().answerNext(ui::DialogAnswer::folder(folder));
        d->BMDrucken[0]->click();
        const QString file = folder + QStringLiteral("/Export.txt");
        ASSERT_EQ(boxes().size(), 1);
        // The whole text is compared, with the full path and the reason, so a change of the
        // wording or the line breaks must be made here too.
        EXPECT_EQ(boxes().first().text, QStringLiteral("Die Datei %1 kann nicht geschrieben werden:\r\n\r\n%2")
                                            .arg(file, util::SystemReason(c.reason)));
        EXPECT_FALSE(boxes().first().text.contains(QString::fromLocal8Bit(std::strerror(c.reason))));
    }
}

// A walk of the rows that ends on a read error (as after a wait, when another
// workstation holds the file): the error is told, no success is said, and no
// output is left as if whole.
TEST_F(PrintDialog, AWalkThatEndsOnAnErrorIsToldAndLeavesNoOutput)
{
    // Together with the fixture's record D1 this gives the export two rows to walk.
    exec(QStringLiteral("INSERT INTO MV_DESINFEKT (DES_CODE, DES_BEZEICH) VALUES ('D2', 'Mittel 2')"));
    struct Case {
        const char *name;
        // Each job starts its own output and returns the path of the file, so that the checks in
        // the loop are the same for both.
        std::function<QString(StammDru &)> run;  // the file the job would write
    };
    const QList<Case> cases = {
        {"catalogue list print",
         [this](StammDru &d) {
             chooseTopic(d, 10);
             d.FormularList->setCurrentRow(0);
             return printToPdf(d, QStringLiteral("liste.pdf"));
         }},
        {"disinfectant export",
         [this](StammDru &d) {
             chooseTopic(d, 202);
             d.InDatei->setChecked(true);
             testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("out")));
             d.BMDrucken[0]->click();
             return path("out/Export.txt");
         }},
    };
    QDir().mkpath(path("out"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        auto d = open(-1);
        // The failure is switched on after the dialog has opened, so the lists read at opening are
        // not affected. It is switched off with -1 straight after the job, which lets the next
        // case open its dialog normally.
        db::failWalksFromRow(1);
        const QString file = c.run(*d);
        db::failWalksFromRow(-1);
        bool told = false;
        for (const auto &box : boxes()) {
            // The error may come with other boxes, so it is enough that one of them carries the
            // number. A message of success is refused in each of them.
            told = told || box.text.contains(QStringLiteral("(Fehler 3187)"));
            EXPECT_FALSE(box.text.startsWith(QLatin1String("Export erfolgreich"))) << box.text.toStdString();
        }
        EXPECT_TRUE(told);
        EXPECT_FALSE(QFileInfo::exists(file));
        // The broken job must not stay open, or it would block the next case's print.
        EXPECT_FALSE(PRNTOOLS::IsPrinting());
    }
}

TEST_F(PrintDialog, PlanPrintWithoutPlanPrinterSaysNotYetAvailable)
{
    // Gives the area list one entry, so the click is not turned down for want of an area.
    exec(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH, BA_TYP, BA_NOPRINT) VALUES ('S1', 'Station 1', 1, 0)"));
    framework::HandOver().DruckVorauswahl = 4;
    auto d = open(0);
    ASSERT_EQ(d->BereichList->count(), 1);
    d->FormularList->setCurrentRow(0);
    d->BMDrucken[1]->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.contains(QStringLiteral("noch nicht verfügbar"))) << boxes().first().text.toStdString();
}

TEST_F(PrintDialog, HtmlTemplateChoiceEnablesTheExport)
{
    QDir(tmp.path()).mkpath(QStringLiteral("vorlagen"));
    QFile t(path("vorlagen/standard.mv4"));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.close();
    // The template folder is set before the dialog opens, and the template file is already in it,
    // so that the list has an entry to choose. The file can be empty, as only its name matters
    // here.
    shell.setFolder(10, path("vorlagen/"));
    auto d = open(3);
    EXPECT_FALSE(d->BMDrucken[0]->isEnabled());
    d->FormularCMB[0]->setCurrentIndex(0);
    EXPECT_TRUE(d->BMDrucken[0]->isEnabled());
    // The name comes back in upper case although the file is called standard.mv4, so a comparison
    // with file names must allow for that.
    EXPECT_EQ(d->templateName(0), QStringLiteral("STANDARD.MV4"));
}

TEST_F(PrintDialog, EnteringARangeBoxSelectsItsText)
{
    auto d = open(-1);
    chooseTopic(*d, 10);
    d->FormularList->setCurrentRow(0);
    d->show();
    QApplication::setActiveWindow(d.get());
    for (QLineEdit *box : {d->Von, d->Bis}) {
        box->setText(QStringLiteral("ABC"));
        // The selection is removed and the cursor put inside the text, so a selection found
        // afterwards can only come from the focus event.
        box->deselect();
        box->setCursorPosition(1);
        // The reason is the mouse on purpose: QLineEdit selects its text by itself when it is
        // reached by the Tab key, but not on a click.
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(box, &in);
        // Lets a selection that is put off until after the event take place before it is checked.
        QApplication::processEvents();
        EXPECT_EQ(box->selectedText(), QStringLiteral("ABC")) << box->objectName().toStdString();
    }
}

TEST_F(PrintDialog, ListsShowTheToolTipOfTheEntryUnderThePointer)
{
    exec(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH, BA_TYP, BA_NOPRINT) VALUES ('S1', 'Nord', 1, 0)"));
    // A name of 200 letters makes one group wider than the list, while the other groups stay
    // short.
    exec(QStringLiteral("UPDATE MV_GRUPPEN SET GRP_BEZEICH = '%1' WHERE GRP_RECID = 1").arg(QString(200, QLatin1Char('W'))));
    framework::HandOver().DruckVorauswahl = 4;
    auto d = open(0);
    d->show();
    ASSERT_GE(d->BereichList->count(), 1);
    ASSERT_GE(d->Gruplist->count(), 2);
    // A hidden tip fades out: wait until it is gone.
    auto waitHidden = [] {
        QToolTip::hideText();
        QElapsedTimer t;
        t.start();
        // The wait ends after three seconds at the latest, so a tip that never goes away cannot
        // hang the test.
        while (QToolTip::isVisible() && t.elapsed() < 3000) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
    };
    // Sends the list the event that resting the pointer on the row would cause. It goes to the
    // viewport, since the row's rectangle is given in viewport coordinates. An empty result means
    // that no tip came up.
    auto tipAt = [&](QListWidget *list, int row) {
        waitHidden();
        const QPoint pos = list->visualItemRect(list->item(row)).center();
        QHelpEvent help(QEvent::ToolTip, pos, list->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The area list names every entry.
    EXPECT_EQ(tipAt(d->BereichList, 0), d->BereichList->item(0)->text().trimmed());
    // The others only the entries wider than the list.
    int wide = -1, narrow = -1;
    // Sorts the rows by text length. Just the 200-letter name is over 100 characters, and narrow
    // ends as the last of the other rows.
    for (int row = 0; row < d->Gruplist->count(); ++row)
        (d->Gruplist->item(row)->text().size() > 100 ? wide : narrow) = row;
    ASSERT_GE(wide, 0);
    ASSERT_GE(narrow, 0);
    EXPECT_EQ(tipAt(d->Gruplist, wide), d->Gruplist->item(wide)->text());
    EXPECT_EQ(tipAt(d->Gruplist, narrow), QString());
    // The topic and layout lists alike: nothing while the entry fits, the
    // full text once the list is narrower than it.
    ASSERT_GE(d->FormularList->count(), 1);
    for (QListWidget *list : {d->StammList, d->FormularList}) {
        const std::string name = list->objectName().toStdString();
        const QString text = list->item(0)->text();
        // The text must fit at first. Otherwise the missing tip in the next check would prove
        // nothing.
        ASSERT_LT(list->fontMetrics().horizontalAdvance(text), list->viewport()->width()) << name;
        EXPECT_EQ(tipAt(list, 0), QString()) << name;
        // Half the width of the text makes it too wide for the list. The layout is activated and
        // the events are handled so that the viewport has its new size before the tip is asked
        // for.
        list->setFixedWidth(list->fontMetrics().horizontalAdvance(text) / 2);
        d->layout()->activate();
        QApplication::processEvents();
        EXPECT_EQ(tipAt(list, 0), text) << name;
    }
    // The tip is shared by the whole application, so it is hidden here and does not carry over
    // into the next test.
    QToolTip::hideText();
}

TEST_F(PrintDialog, DeveloperModeWidensThePlanDialogsToShowTheContentsGrid)
{
    // The grid needs both the developer setting and a plan dialog: modes 0 and 3 show it, while 2
    // and -1 do not even with the setting on.
    const struct {
        int mode;
        bool developer;
        bool gridShown;
    } cases[] = {
        {0, false, false}, {0, true, true}, {3, true, true}, {2, true, false}, {-1, true, false},
    };
    for (const auto &c : cases) {
        // Set before the dialog is opened, so that the dialog already finds it while it is being
        // built.
        shell.developer = c.developer;
        auto d = open(c.mode);
        d->show();
        QApplication::processEvents();
        EXPECT_EQ(d->InhaltTab->isVisible(), c.gridShown) << c.mode << (c.developer ? " developer" : "");
        if (c.gridShown) {
            // Beside the other controls, not over them.
            const QRect grid(d->InhaltTab->mapTo(d.get(), QPoint(0, 0)), d->InhaltTab->size());
            for (QWidget *w : {static_cast<QWidget *>(d->StammList), static_cast<QWidget *>(d->BereichList),
                               static_cast<QWidget *>(d->SeitenWFR)}) {
                // Hidden controls are left out, because their old place may well lie under the
                // grid. Mode 3, for one, hides StammList.
                if (w->isVisible())
                    EXPECT_FALSE(grid.intersects(QRect(w->mapTo(d.get(), QPoint(0, 0)), w->size())))
                        << w->objectName().toStdString();
            }
        }
    }
}

TEST_F(PrintDialog, PdfLayoutButtonsShowWhetherALayoutIsSet)
{
    // Only the entry with index 0 is written, and before the dialog opens. Button 1 thus serves as
    // the counterpart without a layout.
    VBTools::WriteIni(QStringLiteral("HTML"), QStringLiteral("PDFFORMULAR0"), vb::Variant(QStringLiteral("HYGP0000.lst")));
    auto d = open(3);
    EXPECT_EQ(d->BMFormular[0]->toolTip(), QStringLiteral("HYGP0000.lst"));
    EXPECT_TRUE(d->BMFormular[0]->property("layoutSet").toBool());
    EXPECT_FALSE(d->BMFormular[1]->property("layoutSet").toBool());
    // Both icons must exist before they are compared, as a missing one would differ from the other
    // without showing anything about the layout.
    ASSERT_FALSE(d->BMFormular[0]->icon().isNull());
    ASSERT_FALSE(d->BMFormular[1]->icon().isNull());
    EXPECT_NE(d->BMFormular[0]->icon().pixmap(16).toImage(), d->BMFormular[1]->icon().pixmap(16).toImage());
}

TEST_F(PrintDialog, LayoutSketchComesBackWhenTheExportIsUnticked)
{
    auto d = open(-1);
    d->show();
    chooseTopic(*d, 202);
    d->FormularList->setCurrentRow(0);
    // The sketch has to be on the screen to begin with, or its return at the end would prove
    // nothing. The dialog is shown above because isVisible depends on that.
    ASSERT_TRUE(d->Figur1->isVisible());
    d->InDatei->setChecked(true);
    EXPECT_FALSE(d->Figur1->isVisible());
    d->InDatei->setChecked(false);
    EXPECT_TRUE(d->Figur1->isVisible());
}

// A click on Drucken or Vorschau while a print runs leaves that print alone.
TEST_F(PrintDialog, PrintButtonsLeaveARunningPrintAlone)
{
    auto d = open(-1);
    chooseTopic(*d, 10);
    // Choosing a layout enables the print button. A disabled button ignores click(), and the test
    // would pass without reaching the handler.
    d->FormularList->setCurrentRow(0);
    const QString pdf = exportToPdf(QStringLiteral("laufend.pdf"));
    // The preview is off for the running print, so a click that started setting up a job of its
    // own would show in GetPreview below.
    PRNTOOLS::SetPreview(false);
    ASSERT_TRUE(startList());
    printRows(2);
    d->BMDrucken[1]->click();
    d->BMDrucken[0]->click();
    EXPECT_FALSE(PRNTOOLS::GetPreview());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    // The first print must still take rows after the clicks and end normally, with the rows from
    // before the clicks in its file.
    printRows(1);
    PRNTOOLS::PrintEnd(nullptr);
    EXPECT_TRUE(pdfText(pdf).contains(QLatin1String("Zeile 2")));
}

TEST(DesExportEscapes, FieldAndLineRules)
{
    EXPECT_EQ(DesExport::EscapeField(QStringLiteral("a;b")), QStringLiteral("a<SEM>b"));
    // A CR LF pair and a single CR each become <CRLF>, while a single LF is dropped, which joins z
    // and w. The semicolon stays, because replacing it is the task of EscapeField.
    EXPECT_EQ(DesExport::EscapeLine(QStringLiteral("x\r\ny\rz\nw;")), QStringLiteral("x<CRLF>y<CRLF>zw;"));
}

TEST(ElimZZ, RemovesOnlyALeadingPair)
{
    // The pair counts in upper or lower case, but only at the very start. The blank after it is
    // kept.
    EXPECT_EQ(StammDru::ElimZZ(QStringLiteral("zZ Station")), QStringLiteral(" Station"));
    EXPECT_EQ(StammDru::ElimZZ(QStringLiteral("Station ZZ")), QStringLiteral("Station ZZ"));
}

}  // namespace

TEST_F(PrintDialog, RangeBoxComingBackAfterABoxKeepsItsTypedText)
{
    auto d = open(-1);
    chooseTopic(*d, 10);
    d->FormularList->setCurrentRow(0);
    d->show();
    // AB is typed, the window loses and regains the focus, then C is typed. If the return selected
    // the text as entering the box by mouse does, C would replace it and leave just "C".
    EXPECT_EQ(testsupport::typedAcrossWindowReturn(d->Von, QStringLiteral("AB"), QStringLiteral("C")),
              QStringLiteral("ABC"));
}

namespace {

// Adds message 9542 to the fixture's messages, keeping the inherited ones. The test below
// recognises the refused print by it.
class PrintDialogOnAShare : public PrintDialog {
protected:
    QList<Message> messages() const override
    {
        QList<Message> list = PrintDialog::messages();
        list.append({9542, 3});
        return list;
    }
};

TEST_F(PrintDialogOnAShare, ListsRefusedAtTheOpenAreToldAndNothingIsPrintedAsIfAllWereChosen)
{
    exec(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH, BA_TYP, BA_NOPRINT) VALUES ('S1', 'Station 1', 1, 0)"));
    framework::HandOver().DruckVorauswahl = 4;
    // Another writer holds the database while the dialog opens, so its lists cannot be read. It
    // lets go directly afterwards, so the refused print further down comes from the empty list and
    // not from a database that is still held.
    auto other = std::make_unique<HeldWrite>(path("db/Meravo.mdb"));
    ASSERT_TRUE(other->hold());
    auto d = open(0);
    other->release();
    // The refusal is told once, with the database's reason, not per list.
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.contains(QStringLiteral("(Fehler 3187)"))) << boxes().first().text.toStdString();
    // The list is empty and disabled, and the label must not say "Alle", because nobody could then
    // tell a failed read from a choice of every area.
    EXPECT_EQ(d->BereichList->count(), 0);
    EXPECT_FALSE(d->BereichList->isEnabled());
    EXPECT_NE(d->AnzahlBereiche->text(), QStringLiteral("Alle"));

    // A print from the empty list would stand for every area: refused.
    d->FormularList->setCurrentRow(0);
    d->BMDrucken[1]->click();
    // The count goes from one to two: the earlier box is still in the list, and the click adds
    // exactly one.
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_TRUE(boxes().last().text.startsWith(QStringLiteral("MSG9542"))) << boxes().last().text.toStdString();

    // Opened again once the save is over, the dialog lists and prints as ever.
    testsupport::messages().clear();
    // The new dialog is built before the assignment destroys the old one, so both exist for a
    // moment. The lists are read afresh at opening and hold the area again.
    d = open(0);
    EXPECT_EQ(d->BereichList->count(), 1);
    EXPECT_EQ(d->AnzahlBereiche->text(), QStringLiteral("Alle"));
    EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace
