/*
 * Tests the common dialogs at three levels. A scripted service stands in for the user: answers are
 * queued first, then the code under test runs and the recorded requests are inspected. The
 * CommonDialog control is tested on top of it, from its properties to the request and from the
 * answer back to its properties. The QtDialogs tests open real Qt dialogs and operate them from
 * inside their event loops. Tests read shown() from index 0, so they rely on starting with an
 * empty record of the shared service.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QRegularExpression>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ui/CommonDialogs.h"
#include "tests/framework/ModalDriver.h"
#include "tests/support/TestSupport.h"

using namespace ui;

namespace {

// The same service that DialogService::instance() and the CommonDialog control reach, so answers
// queued here are the ones they get.
ScriptedDialogService &script()
{
    return testsupport::dialogs();
}

}  // namespace

TEST(ScriptedDialogs, AnswersInOrderAndRecordsTheRequests)
{
    // Answers are handed out in the order they were queued, whatever kind of dialog asks: the save
    // request gets the file, the colour request the cancel.
    script().answerNext(DialogAnswer::file("/tmp/a.xls"));
    script().answerNext(DialogAnswer::cancel());
    DialogRequest r;
    r.kind = DialogKind::Save;
    r.title = "Speichern";
    EXPECT_EQ(DialogService::instance().run(r).fileNames, QStringList({"/tmp/a.xls"}));
    r.kind = DialogKind::Color;
    EXPECT_FALSE(DialogService::instance().run(r).accepted);
    ASSERT_EQ(script().shown().size(), 2);
    EXPECT_EQ(script().shown().at(0).kind, DialogKind::Save);
    EXPECT_EQ(script().shown().at(1).kind, DialogKind::Color);
    EXPECT_EQ(script().pendingAnswers(), 0);
}

TEST(ScriptedDialogs, AnUnscriptedDialogFailsTheTestAndIsCancelled)
{
    // A service of its own with its own handler, so that the unscripted dialog can be counted
    // without failing this test.
    ScriptedDialogService local;
    int reported = 0;
    local.onUnscripted = [&](const DialogRequest &) { ++reported; };
    EXPECT_FALSE(local.run(DialogRequest()).accepted);
    EXPECT_EQ(reported, 1);
    // The shared service reports a test failure instead; the macro catches it and requires this
    // text in its message.
    EXPECT_NONFATAL_FAILURE(DialogService::instance().run(DialogRequest()), "no scripted answer");
}

TEST(NameFilters, ClassicFilterTextsBecomeQtFilters)
{
    struct Case {
        const char *in;
        QStringList out;
    };
    // Labels and patterns alternate between the bars, and semicolons between patterns become
    // blanks. A lone "*.txt" serves as both label and pattern, while empty parts give no filter at
    // all.
    const Case cases[] = {
        {"Excel Dateien|*.xls", {"Excel Dateien (*.xls)"}},
        {"Bilder|*.bmp;*.jpg|Alle|*.*", {"Bilder (*.bmp *.jpg)", "Alle (*.*)"}},
        {"*.txt", {"*.txt (*.txt)"}},
        {"", {}},
        {"|", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qtNameFilters(c.in), c.out) << c.in;
}

TEST(CommonDialogControl, PassesItsPropertiesAndTakesTheChosenFile)
{
    CommonDialog dlg;
    dlg.FileName = "export.xls";
    dlg.InitDir = "/data/";
    dlg.DialogTitle = "Meravo Datei";
    dlg.Filter = "Excel Dateien|*.xls";
    dlg.Flags = OfnOverwritePrompt | OfnHideReadOnly;
    script().answerNext(DialogAnswer::file("/data/out/plan.xls"));
    EXPECT_EQ(dlg.ShowSave(), 0);
    const DialogRequest &r = script().shown().at(0);
    EXPECT_EQ(r.kind, DialogKind::Save);
    EXPECT_EQ(r.fileName, "export.xls");
    EXPECT_EQ(r.folder, "/data/");
    EXPECT_EQ(r.title, "Meravo Datei");
    EXPECT_EQ(r.filter, "Excel Dateien|*.xls");
    // The two flags reach the request combined as one number, 2 + 4.
    EXPECT_EQ(r.flags, 6);
    EXPECT_EQ(dlg.FileName, "/data/out/plan.xls");
    EXPECT_EQ(dlg.FileTitle, "plan.xls");
    EXPECT_FALSE(dlg.Cancelled());
}

TEST(CommonDialogControl, CancellingRaises32755OnlyWithCancelError)
{
    CommonDialog dlg;
    dlg.FileName = "keep.txt";
    script().answerNext(DialogAnswer::cancel());
    EXPECT_EQ(dlg.ShowOpen(), 0);
    EXPECT_TRUE(dlg.Cancelled());
    // Without CancelError a cancelled dialog returns 0 and shows just in Cancelled(); with it the
    // same answer returns 32755 and stays in Error() until a later call succeeds. The file name
    // survives both.
    dlg.CancelError = true;
    script().answerNext(DialogAnswer::cancel());
    EXPECT_EQ(dlg.ShowOpen(), 32755);
    EXPECT_EQ(dlg.Error(), 32755);
    EXPECT_EQ(dlg.FileName, "keep.txt");
    script().answerNext(DialogAnswer::file("/x/y.txt"));
    EXPECT_EQ(dlg.ShowOpen(), 0);
    EXPECT_EQ(dlg.Error(), 0);
}

TEST(CommonDialogControl, ColourFontAndPrinterResults)
{
    CommonDialog dlg;
    dlg.Color = 0x0000FF;  // red in the classic order
    script().answerNext(DialogAnswer::chosenColor(QColor(1, 2, 3)));
    EXPECT_EQ(dlg.ShowColor(), 0);
    EXPECT_EQ(script().shown().at(0).color, QColor(255, 0, 0));
    // Red is the lowest byte, then green, then blue: 1 + 512 + 196608 = 197121.
    EXPECT_EQ(dlg.Color, 1 + 2 * 256 + 3 * 65536);

    dlg.FontName = "Arial";
    dlg.FontSize = 10;
    QFont chosen("Liberation Serif");
    chosen.setPointSizeF(12);
    chosen.setBold(true);
    script().answerNext(DialogAnswer::chosenFont(chosen));
    EXPECT_EQ(dlg.ShowFont(), 0);
    // Index 1, because the colour dialog above left its request at 0.
    EXPECT_EQ(script().shown().at(1).font.family(), "Arial");
    EXPECT_EQ(dlg.FontName, "Liberation Serif");
    EXPECT_EQ(dlg.FontSize, 12);
    EXPECT_TRUE(dlg.FontBold);
    EXPECT_FALSE(dlg.FontItalic);

    script().answerNext(DialogAnswer::printer("Station 3", 2));
    EXPECT_EQ(dlg.ShowPrinter(), 0);
    EXPECT_EQ(dlg.PrinterName, "Station 3");
    EXPECT_EQ(dlg.Copies, 2);
}

TEST(CommonDialogControl, MultipleSelectionKeepsEveryFile)
{
    CommonDialog dlg;
    dlg.Flags = OfnAllowMultiselect;
    script().answerNext(DialogAnswer::files({"/a/1.txt", "/a/2.txt"}));
    EXPECT_EQ(dlg.ShowOpen(), 0);
    // FileName holds the first of several files; the whole selection is in FileNames.
    EXPECT_EQ(dlg.FileName, "/a/1.txt");
    EXPECT_EQ(dlg.FileNames.size(), 2);
}

TEST(CommonDialogControl, TheActionNumberRunsItsDialog)
{
    // `shown` is the number of dialogs expected and also decides whether an answer is queued.
    // Where it is 0, `kind` is not looked at.
    struct Case {
        int action;
        int error;
        int shown;
        DialogKind kind;
    };
    // 1 to 6 each open a dialog, 0 does nothing and is no error, and numbers outside that range
    // give 380 without a dialog.
    const Case cases[] = {
        {1, 0, 1, DialogKind::Open},  {2, 0, 1, DialogKind::Save},    {3, 0, 1, DialogKind::Color},
        {4, 0, 1, DialogKind::Font},  {5, 0, 1, DialogKind::Printer}, {6, 0, 1, DialogKind::Help},
        {0, 0, 0, DialogKind::Open},  {7, 380, 0, DialogKind::Open},  {-1, 380, 0, DialogKind::Open},
    };
    for (const Case &c : cases) {
        // Drops the requests of the case before, so that index 0 below is this case's own.
        script().clear();
        CommonDialog dlg;
        if (c.shown)
            script().answerNext(DialogAnswer::ok());
        EXPECT_EQ(dlg.setAction(c.action), c.error) << c.action;
        // The number is kept even when it was refused: after 7 or -1, Action() still returns it.
        EXPECT_EQ(dlg.Action(), c.action);
        ASSERT_EQ(script().shown().size(), c.shown) << c.action;
        if (c.shown)
            EXPECT_EQ(script().shown().at(0).kind, c.kind) << c.action;
    }
}

// The Qt dialogs themselves, driven offscreen from inside their own event
// loop; a dialog the steps leave open is rejected and fails the test, so no
// test waits on a user.
class QtDialogs : public ::testing::Test {
protected:
    // Called directly, as DialogService::instance() leads to the scripted service in these tests.
    QtDialogService service;
};

// The name is typed as a user types it, once the dialog is active: a name set
// by the program while the name field has the focus is ignored by the dialog.
TEST_F(QtDialogs, OpenDialogReturnsTheSelectedFile)
{
    QTemporaryDir tmp;
    QFile f(tmp.path() + "/plan.lst");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Set up before run(), which does not return until the dialog closes. A failing ASSERT in here
    // leaves just the lambda, not the test.
    whenModal<QFileDialog>([](QFileDialog &dlg) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        auto *name = dlg.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }, 5000));
        QTest::keyClicks(name, QStringLiteral("plan.lst"));
        // QFileDialog makes accept() protected, but it is public in QDialog; the call is virtual
        // and still runs the file dialog's own version.
        static_cast<QDialog &>(dlg).accept();
    });
    DialogRequest r;
    r.kind = DialogKind::Open;
    r.folder = tmp.path();
    r.filter = "Layouts|*.lst|Alle|*.*";
    const DialogAnswer a = service.run(r);
    ASSERT_TRUE(a.accepted);
    EXPECT_EQ(a.fileNames, QStringList({tmp.path() + "/plan.lst"}));
    // Filters count from 1, so this is "Layouts".
    EXPECT_EQ(a.filterIndex, 1);
}

TEST_F(QtDialogs, RejectedDialogsAreCancelled)
{
    whenModal<QColorDialog>([](QColorDialog &dlg) { dlg.reject(); });
    DialogRequest r;
    r.kind = DialogKind::Color;
    EXPECT_FALSE(service.run(r).accepted);
    whenModal<QFileDialog>([](QFileDialog &dlg) { dlg.reject(); });
    r.kind = DialogKind::Save;
    EXPECT_FALSE(service.run(r).accepted);
}

// A family that several foundries give is named without its foundry, in the
// font list and as the font dialog's answer, so that a stored name means the
// same on another machine.
TEST_F(QtDialogs, FontFamiliesComeWithoutTheirFoundry)
{
    EXPECT_EQ(PlainFamily(QStringLiteral("C059 [UKWN]")), QStringLiteral("C059"));
    EXPECT_EQ(PlainFamily(QStringLiteral("Liberation Sans")), QStringLiteral("Liberation Sans"));
    QStringList families = FontFamilies();
    EXPECT_EQ(families.filter(QStringLiteral(" [")), QStringList());
    // removeDuplicates() returns how many entries it took out; 0 means that no name appeared twice
    // once the foundries were gone.
    EXPECT_EQ(families.removeDuplicates(), 0);

    // Depends on the fonts installed, so the dialog part is skipped where no family name ends in a
    // bracketed foundry.
    const QStringList withFoundry = QFontDatabase::families().filter(QRegularExpression(QStringLiteral(" \\[.+\\]$")));
    if (withFoundry.isEmpty())
        GTEST_SKIP() << "no family here comes from several foundries";
    const QString family = withFoundry.first();
    whenModal<QFontDialog>([family](QFontDialog &dlg) {
        dlg.setCurrentFont(QFontDatabase::font(family, QString(), 10));
        static_cast<QDialog &>(dlg).accept();
    });
    DialogRequest r;
    r.kind = DialogKind::Font;
    const DialogAnswer a = service.run(r);
    ASSERT_TRUE(a.accepted);
    EXPECT_EQ(a.font.family(), PlainFamily(family));
    EXPECT_TRUE(families.contains(a.font.family()));
}
