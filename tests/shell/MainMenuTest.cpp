#include <gtest/gtest.h>

#include <QDir>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QTest>
#include <QTemporaryDir>
#include <QToolBar>

#include "framework/MainWindowService.h"
#include "framework/PrintStartService.h"
#include "framework/UnsavedWork.h"
#include "platform/win/Environment.h"
#include "platform/win/PrivateProfile.h"
#include "shell/MainMenu.h"
#include "shell/StartupShellServices.h"
#include "tests/support/TestSupport.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsIni.h"

namespace {

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.windowsDir = tmp.path() + QStringLiteral("/");
        env.programDir = tmp.path() + QStringLiteral("/");
        win::Environment::install(&env);
        win::PrivateProfile::clearCache();
        util::ShellServices::install(&shell);
        framework::PrintStartService::install(&print);
        VBTools::InitGlobalValues(400);
    }
    void TearDown() override
    {
        framework::PrintStartService::install(nullptr);
        util::ShellServices::install(nullptr);
        win::Environment::install(nullptr);
        win::PrivateProfile::clearCache();
    }

    QTemporaryDir tmp;
    win::FakeEnvironment env;
    util::ShellServices shell;
    framework::PrintStartStandIn print;
};

TEST_F(MainMenuTest, LoadSetsTheEditionAndItemsKeepWhatTheyAreTold)
{
    MainMenu w;
    framework::MainWindowService &s = w;
    s.load();
    EXPECT_EQ(VBTools::GetGlobalValue(VBTools::GVEdition).toLong(), 30);
    EXPECT_FALSE(w.isVisible());

    EXPECT_TRUE(s.isMenuItemVisible(framework::MenuArray::Extras, 65));
    s.setMenuItemVisible(framework::MenuArray::Extras, 65, false);
    EXPECT_FALSE(s.isMenuItemVisible(framework::MenuArray::Extras, 65));
    EXPECT_TRUE(s.isMenuItemVisible(framework::MenuArray::Datei, 79));
    s.setTopMenuVisible(600, false);
    EXPECT_FALSE(s.isTopMenuVisible(600));
    s.setToolbarButtonVisible(12, false);
    EXPECT_FALSE(s.isToolbarButtonVisible(12));
    EXPECT_TRUE(s.isToolbarButtonVisible(7));
    s.setStatusPanel(4, QStringLiteral("Meravo50.mdb"));
    EXPECT_EQ(s.statusPanel(4), QStringLiteral("Meravo50.mdb"));
    s.setCaption(QStringLiteral("Klinik"));
    EXPECT_EQ(s.caption(), QStringLiteral("Klinik"));
}

TEST_F(MainMenuTest, UnloadSavesThePositionClosesThePrintJobAndEndsOnce)
{
    MainMenu w;
    w.load();
    w.unload();
    w.unload();
    EXPECT_EQ(print.jobCloses, 1);
    EXPECT_TRUE(testsupport::exitRequests().requested());
    EXPECT_FALSE(VBTools::ReadIni(QStringLiteral("Position"), QStringLiteral("MERAVO.MERAVO"), QString())
                     .toString()
                     .isEmpty());
}

// A form turns the main window's input off while it is open; the form and the
// other forms the main window owns stay usable.
TEST_F(MainMenuTest, TurningTheMainWindowOffLeavesItsFormsUsable)
{
    MainMenu w;
    w.load();
    framework::MainWindowService::install(&w);
    shell::StartupShellServices services;
    util::ShellServices::install(&services);
    QWidget form(&w, Qt::Window);
    services.setMainWindowEnabled(false);
    EXPECT_FALSE(w.isWindowEnabled());
    EXPECT_FALSE(w.Toolbar1->isEnabled());
    EXPECT_FALSE(w.menuBar()->isEnabled());
    EXPECT_FALSE(w.runCommand(shell::CommandSource::Datei, 30));
    EXPECT_TRUE(form.isEnabled());
    services.setMainWindowEnabled(true);
    EXPECT_TRUE(w.isWindowEnabled());
    EXPECT_TRUE(w.Toolbar1->isEnabled());
    EXPECT_TRUE(w.menuBar()->isEnabled());
    util::ShellServices::install(&shell);
    framework::MainWindowService::install(nullptr);
}

// A form with work of its own; it answers the close question as told.
class WorkForm : public QWidget, public framework::UnsavedWork {
public:
    WorkForm(QWidget *owner, bool mayClose) : QWidget(owner, Qt::Dialog), m_mayClose(mayClose) {}
    bool ConfirmClose() override
    {
        ++asked;
        return m_mayClose;
    }
    int asked = 0;

private:
    bool m_mayClose;
};

// While a form keeps it disabled, a click on the main window brings the form
// forward and its close request ends nothing; once no form holds it, ending
// asks each window with unsaved work first.
TEST_F(MainMenuTest, WhileAFormIsOpenTheMainWindowsClickAndCloseBringItForward)
{
    MainMenu w;
    w.load();
    w.show();
    testsupport::exitRequests().reset();
    WorkForm form(&w, false);
    form.show();
    w.setWindowEnabled(false);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }, 5000));
    QTest::mouseClick(w.centralWidget(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 5000));

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }, 5000));
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(testsupport::exitRequests().requested());
    EXPECT_EQ(form.asked, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 5000));

    // The program's end (the session's end, or a close once the window is
    // enabled) asks the form; it stays open, and so does the program.
    w.setWindowEnabled(true);
    EXPECT_FALSE(w.confirmProgramEnd());
    EXPECT_EQ(form.asked, 1);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(form.asked, 2);
    EXPECT_FALSE(testsupport::exitRequests().requested());
    EXPECT_TRUE(form.isVisible());
}

// After a box over a form, a click on the main window (which a form keeps
// disabled) brings forward that form, not another form the window owns.
TEST_F(MainMenuTest, AfterABoxTheMainWindowsClickBringsTheFormThatHeldItForward)
{
    MainMenu w;
    w.load();
    w.show();
    QWidget form(&w, Qt::Window);
    form.setObjectName(QStringLiteral("A"));
    form.show();
    QWidget tool(&w, Qt::Window);
    tool.setObjectName(QStringLiteral("B"));
    tool.move(400, 300);
    tool.show();
    w.setWindowEnabled(false);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 5000));
    // A box over the form, answered at once; when it has gone, the window
    // manager gives the keys to the main window (the form's activation that
    // the box service asks for may come later or not at all), and the user
    // clicks there.
    {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Meravo"), QStringLiteral("Gespeichert"),
                        QMessageBox::Ok, &form);
        QTimer::singleShot(0, &box, [&] {
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &box; }, 5000));
            box.accept();
        });
        box.exec();
    }
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }, 5000));
    QTest::mouseClick(w.centralWidget(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 5000))
        << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
    w.setWindowEnabled(true);
}

TEST(PrintStartStandIn, ReportsSuccessAndKeepsTheImprintValues)
{
    framework::PrintStartStandIn s;
    EXPECT_TRUE(s.InitPrinting(QString()));
    EXPECT_EQ(s.GetRequiredLLVersion(), 11);
    const framework::ImprintEntry e{175, 300, QStringLiteral("{(0,0,0),8,-11,0,0,0,400,0,0,0,0,3,2,1,34,Arial}")};
    s.SetImprint(3, e);
    EXPECT_EQ(s.Imprint(3), e);
    s.SetImprint(4, e);
    EXPECT_EQ(s.Imprint(4), framework::ImprintEntry());
}

}  // namespace
