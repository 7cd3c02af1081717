/*
 * Points the program's process-wide services at fakes the fixture owns, so that a test can drive a
 * whole start inside its own process. SetUp fills the folders, installs the fakes and then resets
 * the program's static state; TearDown resets again while the fakes still stand, and only then
 * takes them out. A test makes an installation, may change its INI file, arms the login steps and
 * then calls runMain, which blocks as long as the dialog waits.
 */
#pragma once

// A sandbox for start-up and user tests: Windows, program and runtime folders
// inside a temporary folder (the program folder holds the real language
// database and schema description), a fake main window, key state and print
// layer, and an installation made by the install step on request.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "data/DBTOOLS.h"
#include "framework/MainWindowService.h"
#include "framework/PrintStartService.h"
#include "framework/StartDatabase.h"
#include "platform/db/SqliteBackend.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/KeyState.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "platform/win/PrivateProfile.h"
#include "shell/ArbeitsPlatzCls.h"
#include "shell/DataInitializeStart.h"
#include "shell/Install.h"
#include "shell/Login.h"
#include "shell/MeravoBASStart.h"
#include "shell/ShellState.h"
#include "shell/User.h"
#include "tests/support/TestSupport.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsIni.h"

#ifndef MERAVO_TEST_PRINTS_QSTRING
#define MERAVO_TEST_PRINTS_QSTRING
// GoogleTest finds this through the namespace of QString, the global one, so it has to stay
// outside any namespace.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
#endif

// GoogleTest makes a new object for each test, so the fakes' counters start afresh, while the
// program's static state outlives the object and has to be reset by hand.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // The system protocol of each table the install step makes goes to
        // the current folder: the sandbox's, so that no shared file grows.
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(tmp.path());
        // QFile::copy makes no folders, so prog has to exist before the two copies below.
        for (const char *sub : {"config", "prog", "run", "shm", "home", "state"})
            QDir(tmp.path()).mkpath(QLatin1String(sub));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MERAVO_LANGUAGE_DB), path("prog/language.mdb")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MERAVO_SCHEMA_FILE), path("prog/MeravoSchema.tsv")));
        env.windowsDir = path("config/");
        env.programDir = path("prog/");
        env.variables.insert("HOME", path("home"));
        env.variables.insert("XDG_STATE_HOME", path("state"));
        env.variables.insert("XDG_RUNTIME_DIR", path("run"));
        // A test without a runtime folder takes the fallback here, never the
        // user's own, which a running program holds.
        win::setRuntimeFolderBases({path("shm")});
        win::Environment::install(&env);
        util::ShellServices::install(&shell);
        framework::MainWindowService::install(&window);
        framework::PrintStartService::install(&print);
        ui::KeyState::install(&keys);
        resetProgramState();
    }

    void TearDown() override
    {
        // A test that stopped halfway can leave the dialog; it goes while the services it may use
        // are still installed.
        if (Login *login = Login::current())
            delete login;
        resetProgramState();
        ui::KeyState::install(nullptr);
        framework::PrintStartService::install(nullptr);
        framework::MainWindowService::install(nullptr);
        util::ShellServices::install(nullptr);
        // SetUp has no counterpart to this line: start-up itself installs the start database
        // service.
        framework::StartDatabase::install(nullptr);
        win::Environment::install(nullptr);
        win::setRuntimeFolderBases({});
        win::PrivateProfile::clearCache();
        // Leaves the sandbox before the destructor of tmp removes the folder.
        QDir::setCurrent(oldCurrent);
    }

    // Puts the static state back to that before a start, so one test can start the program
    // repeatedly. Files and fakes stay as they are: window.shows, 1 after a good start, is still 1
    // after a second start that is refused.
    void resetProgramState()
    {
        DBTOOLS::CloseDB();
        DataInitialize::CloseSetAsideDataDatabase();
        DBTOOLS::SetServerDefinition(ServerDefinition());
        DBTOOLS::ResetServerDefinition();
        LanguageBas::CloseLanguageDB();
        // Main keeps the lock after it returns, so without this the next start would count as a
        // second instance.
        MeravoBAS::ReleaseInstanceLock();
        shell::ResetShellState();
        User::ResetUser();
        UserCls::reset();
        ArbeitsPlatzCls::reset();
        GLOBAL::ReleaseAll();
        win::PrivateProfile::clearCache();
        while (VBTools::WaitCursorLevel() > 0)
            VBTools::WaitCursorOff();
        VBTools::InitGlobalValues(400);
    }

    QString path(const QString &relative) const { return tmp.path() + QLatin1Char('/') + relative; }
    QString installation() const { return path("inst"); }
    QString iniFile() const { return path("inst/Meravo.INI"); }
    // Ends in a slash, unlike installation(), so a file name can be appended directly.
    QString dbFolder() const { return path("inst/db/"); }

    // An installation by the install step; the demo when asked.
    void install(bool demo = false, const QString &secret = QString())
    {
        shell::InstallOptions o;
        o.folder = installation();
        o.programFolder = path("prog");
        o.demoFolder = QStringLiteral(MERAVO_DEMO_DIR);
        o.demo = demo;
        o.supervisorPassword = QStringLiteral("QUORTA");
        o.maintenanceSecret = secret;
        QString error;
        // ASSERT_EQ leaves only this helper, not the test that called it.
        ASSERT_EQ(shell::Install(o, &error), shell::InstallResult::Made) << error.toStdString();
        // The install step ran in this same process; the start that follows must not inherit its
        // state.
        resetProgramState();
    }

    QString iniValue(const QString &section, const QString &key)
    {
        // Drops cached entries, so that the value comes from the file as the program left it.
        win::PrivateProfile::clearCache();
        return VBTools::ReadIni(section, key, vb::Variant(QString()), iniFile()).toString();
    }
    void setIni(const QString &section, const QString &key, const QString &value)
    {
        VBTools::WriteIni(section, key, vb::Variant(value), iniFile());
        win::PrivateProfile::clearCache();
    }

    bool runMain(const QString &extra = QString())
    {
        return MeravoBAS::Main(QStringLiteral(".INI=") + iniFile() + extra);
    }

    // Once start-up shows the login dialog, `steps` run on it (from the
    // event loop that start-up waits in). A dialog the steps leave waiting is
    // closed, and the test fails.
    void whenLoginDialog(std::function<void(Login &)> steps)
    {
        auto *timer = new QTimer(qApp);
        auto elapsed = std::make_shared<QElapsedTimer>();
        elapsed->start();
        QObject::connect(timer, &QTimer::timeout, qApp, [timer, steps, elapsed] {
            Login *login = Login::current();
            // A dialog that merely exists is not enough: both marks must show that it is waiting
            // for input.
            if (login && login->FormMode->Value() == 1 &&
                VBTools::GetGlobalValue(VBTools::GVFormModus).toBool()) {
                // Stopped before the steps run, because they can enter an event loop of their own,
                // where another tick would run them twice.
                timer->stop();
                timer->deleteLater();
                steps(*login);
                // Asks for the dialog anew, since a finished login may have destroyed the one
                // passed to the steps.
                if (Login::current() && VBTools::GetGlobalValue(VBTools::GVFormModus).toBool()) {
                    ADD_FAILURE() << "the login dialog was left waiting";
                    // Closing it lets runMain return, so the test fails instead of hanging.
                    Login::current()->close();
                }
            } else if (elapsed->elapsed() > 10000) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "the login dialog did not come";
                if (Login::current())
                    Login::current()->close();
            }
        });
        timer->start(5);
    }

    static void typeLogin(Login &login, const QString &name, const QString &password)
    {
        login.BenutzerName->setText(name);
        login.Password->setText(password);
        // A disabled button ignores click(), so this lets a test submit an empty password too.
        login.BMOK->setEnabled(true);
        login.BMOK->click();
    }

    // Texts of the boxes shown, in order.
    static QStringList shownTexts()
    {
        // Reads the shared recorder; boxes answered by a message service that a test installs
        // itself do not appear here.
        QStringList texts;
        for (const auto &s : testsupport::messages().shown())
            texts << s.text;
        return texts;
    }
    static bool shownMessage(int number)
    {
        const QString text = LanguageBas::GetMsgText(number);
        // Compares whole texts, so a message with values filled in is not found by its number.
        return shownTexts().contains(text);
    }

    QTemporaryDir tmp;
    QString oldCurrent;
    win::FakeEnvironment env;
    util::ShellServices shell;
    framework::FakeMainWindow window;
    framework::PrintStartStandIn print;
    ui::FakeKeyState keys;
};
