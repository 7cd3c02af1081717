/*
 * Runs the VBTools calls that reach the system, from workstation names, windows and program starts
 * to processes, registry, log and file locks. The SystemServices fixture installs its own
 * environment, clock, shell and process services and takes them out again before they are
 * destroyed. Tests set fields of these objects, call VBTools and check the result, what the fake
 * recorded and the messages shown. The Windows fixture adds real Qt widgets, whose order of
 * creation decides the title searches. One test uses neither fixture and starts a real program.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QWidget>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/ui/MessageService.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "platform/win/PrivateProfile.h"
#include "platform/win/Processes.h"
#include "platform/win/Registry.h"
#include "tests/support/TestSupport.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBTools.h"

namespace {

class SystemServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp; GoogleTest then skips the test body but still calls
        // TearDown.
        ASSERT_TRUE(dir.isValid());
        env.windowsDir = dir.path() + QLatin1Char('/');
        // The folder of the language database serves as program folder and is handed to
        // InitLanguage below, so that message numbers have texts.
        env.programDir = QFileInfo(QStringLiteral(MERAVO_LANGUAGE_DB)).absolutePath() + QLatin1Char('/');
        // The debug log follows this variable, so it lands in the temporary folder and vanishes
        // with it.
        env.variables.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
        win::Environment::install(&env);
        win::Clock::install(&clock);
        util::ShellServices::install(&shell);
        win::Processes::install(&processes);
        // The cache belongs to no fixture object, so it is cleared at both ends to keep one test's
        // contents from the next.
        win::PrivateProfile::clearCache();
        LanguageBas::InitLanguage(6000, QString(), QString(), env.programDir, true);
    }
    void TearDown() override
    {
        // The language database is closed while the services are still installed. Each
        // install(nullptr) below then drops a pointer to a fixture member before that member is
        // destroyed.
        LanguageBas::CloseLanguageDB();
        win::Processes::install(nullptr);
        util::ShellServices::install(nullptr);
        win::Clock::install(nullptr);
        win::Environment::install(nullptr);
        win::PrivateProfile::clearCache();
    }

    // Passes if exactly one message is recorded and its text is the one for number n. The ASSERT
    // leaves only this helper, so the calling test goes on after a failure.
    void expectOnlyMessage(int n)
    {
        ASSERT_EQ(testsupport::messages().shown().size(), 1);
        const QString expected = LanguageBas::GetMsgText(n);
        // Without this check a number lacking a text would pass, as the same placeholder would
        // stand on both sides of the comparison.
        EXPECT_FALSE(expected.startsWith(QStringLiteral("MSG Status"))) << "no text for message " << n;
        EXPECT_EQ(testsupport::messages().shown().first().text, expected);
    }

    QTemporaryDir dir;
    win::FakeEnvironment env;
    win::FakeClock clock;
    util::ShellServices shell;
    win::FakeProcesses processes;
};

// ---- Workstation ----

TEST_F(SystemServices, WorkstationName)
{
    // A client called CONSOLE, in either spelling, counts as no client and gives the computer
    // name. With a real client, clientOnly decides between "PC17" and "PC17 (TS01)".
    const struct {
        const char *computer, *client;
        bool clientOnly;
        const char *expected;
    } cases[] = {
        {"TS01", "", false, "TS01"},
        {"TS01", "CONSOLE", false, "TS01"},
        {"TS01", "Console", true, "TS01"},
        {"TS01", "PC17", false, "PC17 (TS01)"},
        {"TS01", "PC17", true, "PC17"},
        {" ", "", false, "testhost"},          // no computer name: the host's
        {"TS01", "%STATION%", true, "PC99"},   // expanded like an environment text
        {"TS01", "%UNSET%", true, "%UNSET%"},
    };
    // Only STATION is defined, so %STATION% becomes PC99 while %UNSET% stays as written.
    env.variables.insert(QStringLiteral("STATION"), QStringLiteral("PC99"));
    for (const auto &c : cases) {
        env.variables.insert(QStringLiteral("COMPUTERNAME"), QString::fromLatin1(c.computer));
        env.variables.insert(QStringLiteral("CLIENTNAME"), QString::fromLatin1(c.client));
        EXPECT_EQ(VBTools::GetWorkstationName(c.clientOnly), QString::fromLatin1(c.expected)) << c.client;
    }
    // COMPUTERNAME is still TS01 from the last round, so this call does not take its answer from
    // that variable.
    EXPECT_EQ(VBTools::GetComputerNameApi(), QStringLiteral("testhost"));
}

TEST_F(SystemServices, SystemInformation)
{
    EXPECT_EQ(VBTools::GetOSVersion(), -1);
    EXPECT_FALSE(VBTools::IsTerminalClient());
    // The variable alone turns the answer from false to true; no session is involved.
    env.variables.insert(QStringLiteral("CLIENTNAME"), QStringLiteral("PC17"));
    EXPECT_TRUE(VBTools::IsTerminalClient());

    EXPECT_EQ(VBTools::GetSpecialFolderPath(5), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // SetUp gave windowsDir a trailing slash; the folder comes back without it.
    EXPECT_EQ(VBTools::GetSpecialFolderPath(0x24), dir.path());
    EXPECT_EQ(VBTools::GetSpecialFolderPath(9999), QString());

    VBTools::EndProgram(QStringLiteral("egal"));
    // The call leaves a request to exit instead of ending the process, so the test can go on and
    // look at it.
    EXPECT_TRUE(testsupport::exitRequests().requested());
}

// ---- Windows ----

class Windows : public SystemServices {
protected:
    // Shows a new top-level widget and keeps it in owned, so the returned pointer needs no delete
    // and stays valid to the end of the test. Call order matters: title searches meet the widget
    // created last first.
    QWidget *window(const QString &title)
    {
        auto *w = new QWidget;
        w->setWindowTitle(title);
        w->show();
        owned.emplace_back(w);
        return w;
    }
    // The widgets are destroyed with the fixture object, which is after TearDown has taken out the
    // services.
    std::vector<std::unique_ptr<QWidget>> owned;
};

TEST_F(Windows, ActivateByTitle)
{
    // The walk meets the newest window first, as it lies on top.
    QWidget *sql = window(QStringLiteral("SQL Anywhere"));
    QWidget *second = window(QStringLiteral(" Meravo "));
    QWidget *first = window(QStringLiteral("MERAVO"));
    QWidget *hidden = window(QStringLiteral("Versteckt"));
    hidden->hide();

    // The fourth argument asks for a test without activation, the fifth accepts a part of the
    // title. "SQL" therefore misses "SQL Anywhere" here, and "sql " finds it in the next call,
    // where case and the outer blank do not count.
    EXPECT_FALSE(VBTools::ActivateWindowByTitle(nullptr, QStringLiteral("SQL"), 1, true, false));
    EXPECT_TRUE(VBTools::ActivateWindowByTitle(nullptr, QStringLiteral("sql "), 1, true, true));
    EXPECT_FALSE(sql->isMaximized());  // a test only
    // A hidden window is passed over even though its title matches in full.
    EXPECT_FALSE(VBTools::ActivateWindowByTitle(nullptr, QStringLiteral("Versteckt"), 1, true, false));
    EXPECT_FALSE(VBTools::ActivateWindowByTitle(nullptr, QStringLiteral("  "), 1, true, false));
    // Only two titles equal "meravo" once blanks and case are ignored, so there is no third match.
    EXPECT_FALSE(VBTools::ActivateWindowByTitle(nullptr, QStringLiteral("meravo"), 3, true, false));

    // The newer window is match 1 and the older one match 2, so it is the older one that gets
    // maximized.
    EXPECT_TRUE(VBTools::ActivateWindowByTitle(nullptr, QStringLiteral("meravo"), 2, false, false));
    EXPECT_TRUE(second->isMaximized());
    EXPECT_FALSE(first->isMaximized());
}

TEST_F(Windows, FindByTitleCountsDownInTheCallersVariable)
{
    QWidget *second = window(QStringLiteral("Meravo"));
    window(QStringLiteral("Meravo "));
    // Each match lowers n: "Meravo " is met first and takes it from 2 to 1, then the older window
    // takes it to 0 and is returned.
    int n = 2;
    EXPECT_EQ(VBTools::FindWindowByTitle(QStringLiteral("Meravo"), n), second);
    EXPECT_EQ(n, 0);
    // The search has used n up, so it must be set again before the next call. A search without a
    // match leaves it as it was.
    n = 1;
    EXPECT_EQ(VBTools::FindWindowByTitle(QStringLiteral("MERAVO"), n), nullptr);  // letters compared exactly
    EXPECT_EQ(n, 1);
}

TEST_F(Windows, CloseWindow)
{
    QWidget *w = window(QStringLiteral("Server"));
    QString error;
    EXPECT_TRUE(VBTools::CloseWindowAndWait(w, &error));
    // The widget is closed but not deleted, so w can still be asked; owned remains responsible for
    // it.
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(VBTools::CloseWindowAndWait(nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(Windows, TopMostAndTray)
{
    QWidget *w = window(QStringLiteral("Oben"));
    EXPECT_TRUE(VBTools::SetTopMost(w, true));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a widget when its window flags change, so being visible here means the call has
    // shown it again.
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(VBTools::SetTopMost(w, false));
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(VBTools::LastApiResult(), 0);
    EXPECT_FALSE(VBTools::SetTopMost(nullptr, true));
    EXPECT_EQ(VBTools::LastApiResult(), 1) << "a failed position call is kept";

    // The first argument selects the action: 0 creates the icon, 1 changes its text, 2 removes it.
    // Of the 82 characters given here the tool tip keeps 63.
    VBTools::SetTrayIcon(0, w, w, QStringLiteral("  ") + QString(80, QLatin1Char('x')));
    auto *icon = w->findChild<QSystemTrayIcon *>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip().size(), 63);
    VBTools::SetTrayIcon(1, w, w, QStringLiteral("neu"));
    EXPECT_EQ(icon->toolTip(), QStringLiteral("neu"));
    VBTools::SetTrayIcon(2, w, w, QString());
    // The icon goes by deferred deletion and no event loop runs here, so the pending delete events
    // are delivered by hand before the search for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w->findChild<QSystemTrayIcon *>(), nullptr);
}

// ---- Starting programs ----

TEST_F(Windows, ShellAndWaitStartsWithoutAShell)
{
    QWidget *main = window(QStringLiteral("Hauptfenster"));
    // The main form is disabled while the program runs.
    struct Watching : win::FakeProcesses {
        // Must be set before the first start, which uses it without a null check.
        QWidget *main = nullptr;
        bool enabledMeanwhile = true;
        // Notes whether the main window is enabled at the moment of the start, then forwards to
        // the fake, so the started list is filled as usual.
        bool start(const QString &program, const QStringList &arguments, bool wait,
                   const std::function<void()> &whileWaiting, QString *error) override
        {
            enabledMeanwhile = main->isEnabled();
            return FakeProcesses::start(program, arguments, wait, whileWaiting, error);
        }
    } processes;
    processes.main = main;
    // The local object hides the fixture's member of the same name. It has to be installed itself,
    // and the checks below read its list, not the fixture's.
    win::Processes::install(&processes);
    EXPECT_TRUE(VBTools::ShellAndWait(QStringLiteral("  editor \"Datei mit Blank.txt\" a;rm x  "), main, true));
    EXPECT_FALSE(processes.enabledMeanwhile);
    ASSERT_EQ(processes.started.size(), 1);
    EXPECT_EQ(processes.started.first().program, QStringLiteral("editor"));
    // Quotes keep "Datei mit Blank.txt" together as one argument. The semicolon has no special
    // meaning, so "a;rm" and "x" are plain arguments and no second command arises.
    EXPECT_EQ(processes.started.first().arguments,
              QStringList({QStringLiteral("Datei mit Blank.txt"), QStringLiteral("a;rm"), QStringLiteral("x")}));
    EXPECT_TRUE(processes.started.first().wait);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(testsupport::messages().shown().isEmpty());
}

TEST_F(Windows, ShellAndWaitActivatesARunningProgram)
{
    QWidget *main = window(QStringLiteral("Hauptfenster"));
    QWidget *running = window(QStringLiteral("Editor"));
    // The program name "editor" matches the title "Editor", so that window is brought up and
    // nothing is started.
    VBTools::ShellAndWait(QStringLiteral("editor datei.txt"), main, false);
    EXPECT_TRUE(processes.started.isEmpty());
    EXPECT_TRUE(running->isMaximized());
    expectOnlyMessage(1);
    // The main window must be usable again on this path too, where no program ran.
    EXPECT_TRUE(main->isEnabled());
}

TEST_F(Windows, ShellAndWaitFailure)
{
    QWidget *main = window(QStringLiteral("Hauptfenster"));
    processes.startFails = true;
    QString error;
    // For an ordinary user the failure goes into message 13 and the error text stays empty.
    EXPECT_FALSE(VBTools::ShellAndWait(QStringLiteral("fehlt"), main, true, &error));
    expectOnlyMessage(13);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(main->isEnabled());

    // Message 13 from the first half is still recorded and would fail the check for no messages
    // below.
    testsupport::messages().clear();
    // With the developer flag the roles are swapped: no message appears and the caller gets the
    // reason in error.
    shell.developer = true;
    EXPECT_FALSE(VBTools::ShellAndWait(QStringLiteral("fehlt"), main, true, &error));
    EXPECT_TRUE(testsupport::messages().shown().isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(main->isEnabled());
}

// A plain TEST without the fixture, so no fake is installed and the program really runs.
TEST(ShellAndWaitReal, RunsTheProgramAndWaits)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("erstellt"));
    // The quotes keep a path with blanks in one piece. The wait matters, since the next line looks
    // for the file at once; a null main window is accepted.
    EXPECT_TRUE(VBTools::ShellAndWait(QStringLiteral("touch \"") + target + QLatin1Char('"'), nullptr, true));
    EXPECT_TRUE(QFileInfo::exists(target));
}

// ---- Processes ----

TEST_F(SystemServices, CountProcessesByEndOfName)
{
    // Each entry holds process id, name and session.
    processes.processes = {{10, "plan.exe", 1}, {11, "myplan.exe", 1}, {12, "PLAN", 2},
                           {13, "planer.exe", 1}, {14, "meravo", 1}};
    // Names are compared by their end, without case and ".exe": plan.exe, myplan.exe and PLAN
    // count, planer.exe does not.
    EXPECT_EQ(VBTools::CountProcessInstances(QStringLiteral("plan")), 3);
    EXPECT_EQ(VBTools::CountProcessInstances(QStringLiteral("Meravo")), 1);
    EXPECT_EQ(VBTools::CountProcessInstances(QString()), 0);
}

TEST_F(SystemServices, CountInTheOwnSession)
{
    // The own session is looked up through this id: entry 11 is in session 5.
    processes.ownPid = 11;
    processes.processes = {{10, "meravo", 5}, {11, "Meravo.exe", 5}, {12, "meravo", 6},
                           {13, "mymeravo", 5}, {14, "other", 5}};
    // Session 0 stands for the own one. In session 5 only 10 and 11 count; "mymeravo" does not, as
    // here the whole name must match.
    EXPECT_EQ(VBTools::CountSessionInstances(QStringLiteral(" meravo "), 0), 2);
    EXPECT_EQ(VBTools::CountSessionInstances(QStringLiteral("meravo"), 6), 1);

    // A remote client counts in its session, a local one everywhere.
    EXPECT_EQ(VBTools::CountInstances(QStringLiteral("meravo")), 4);
    env.variables.insert(QStringLiteral("CLIENTNAME"), QStringLiteral("PC17"));
    // Before CLIENTNAME was set the count was 4: entries 10, 11, 12 and 13, since names were
    // matched by their end across sessions. Now only 10 and 11 in session 5 remain.
    EXPECT_EQ(VBTools::CountInstances(QStringLiteral("meravo")), 2);

    processes.ownPid = 99;  // not in the list: no session known
    EXPECT_EQ(VBTools::CountSessionInstances(QStringLiteral("meravo"), 0), 0);
    EXPECT_TRUE(testsupport::messages().shown().isEmpty());
}

TEST_F(SystemServices, UnreadableProcessListIsReported)
{
    processes.listFails = true;
    // A failed listing gives the same 0 as no instance found; only the message tells them apart.
    EXPECT_EQ(VBTools::CountSessionInstances(QStringLiteral("meravo"), 0), 0);
    expectOnlyMessage(26014);
    const auto &box = testsupport::messages().shown().first();
    EXPECT_EQ(box.style, ui::Critical | ui::OkOnly);
    EXPECT_TRUE(box.title.startsWith(QStringLiteral("Error ")));
}

TEST_F(SystemServices, TerminateEndsTheOwnProgramLastAndLogsEachStep)
{
    // The test's own binary name is used, because the call looks for processes named like the
    // running program.
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    processes.ownPid = 20;
    processes.processes = {{20, own, 1}, {21, "other", 1}, {22, own.toUpper(), 1}};
    VBTools::TerminateProgramProcesses();
    // Entry 22 matches despite its capitals. The own process 20 comes last although it is listed
    // first, since ending it earlier would leave 22 running.
    EXPECT_EQ(processes.terminated, QList<qint64>({22, 20}));

    QFile log(VBTools::DebugLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("\tCount=2\n")));
    // The file lies in this test's own folder, so its four lines all come from the one call.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 4);
}

TEST_F(SystemServices, DebugLogIsADailyFileInTheLogFolder)
{
    VBTools::WriteDebugLog(QStringLiteral("erste Zeile"));
    VBTools::WriteDebugLog(QStringLiteral("zweite"));
    const QString file = VBTools::DebugLogFile();
    EXPECT_TRUE(file.startsWith(dir.filePath(QStringLiteral("state"))));
    EXPECT_TRUE(file.endsWith(QStringLiteral("2026-01-15.TXT")));
    QFile log(file);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The fake clock stands still, so both lines carry the same stamp.
    const QString stamp = vb::Format(vb::Variant::date(vb::fromDateTime(clock.current)), QStringLiteral("General Date"));
    EXPECT_EQ(QString::fromUtf8(log.readAll()),
              stamp + QStringLiteral("\terste Zeile\n") + stamp + QStringLiteral("\tzweite\n"));
}

// ---- Registry ----

TEST_F(SystemServices, AppRegistryValueFallsBackToTheTrimmedDefault)
{
    // The default may be of another type: it is turned into text and trimmed, so 42 gives "42".
    // Null gives no text rather than an error.
    const struct {
        vb::Variant value;
        QString expected;
    } defaults[] = {
        {vb::Variant(QStringLiteral("  Standard ")), QStringLiteral("Standard")},
        {vb::Variant(42), QStringLiteral("42")},
        {vb::Variant(true), vb::Trim(vb::Variant(true).toString())},
        {vb::Variant::null(), QString()},
        {vb::Variant(), QString()},
    };
    for (const auto &d : defaults)
        EXPECT_EQ(VBTools::GetAppRegistryValue(QStringLiteral("Fehlt"), QStringLiteral("Wert"), d.value), d.expected);

    QString path;
    // The path variable comes in without a value and is filled with the program's base key.
    VBTools::GetAppRegistryValue(QStringLiteral("Fehlt"), QStringLiteral("Wert"), vb::Variant(), &path);
    EXPECT_EQ(path, QStringLiteral("SOFTWARE\\Norvex AG\\Meravo6\\"));
}

TEST_F(SystemServices, TextAtAnAddressEndsAtItsZeroCharacter)
{
    // The literal is split after \xdf because the following e is a hex digit and would be read as
    // part of the escape.
    const char bytes[] = "Gr\xfc\xdf" "e\0Rest";
    // Each byte becomes one character, and "Rest" behind the zero is not read.
    EXPECT_EQ(VBTools::StringFromPointer(bytes), QStringLiteral("Grüße"));
    EXPECT_EQ(VBTools::StringFromPointer(""), QString());
    EXPECT_EQ(VBTools::StringFromPointer(nullptr), QString());
}

TEST_F(SystemServices, SystemTestsOfAnotherPlatformAnswerFromOurRegistryStore)
{
    EXPECT_FALSE(VBTools::TestOS(14));
    EXPECT_FALSE(VBTools::HasNamedIsOS());
    EXPECT_FALSE(VBTools::HasDotNetRuntime());

    QString version;
    EXPECT_FALSE(VBTools::IsDotNetInstalled(version));
    EXPECT_EQ(version, "") << "a blank version is v4, whose sub key is empty";
    EXPECT_EQ(VBTools::LastApiResult(), 1);
    // Writing this one value turns the answer to true and the kept result code from 1 to 0.
    ASSERT_TRUE(win::Registry::writeValue(win::RegistryHive::LocalMachine,
                                          QStringLiteral("SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Client"),
                                          QStringLiteral("Version"), win::RegistryValue::string("4.8")));
    EXPECT_TRUE(VBTools::IsDotNetInstalled(version));
    EXPECT_EQ(VBTools::LastApiResult(), 0);

    const QString runOnce = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
    win::RegistryValue entry;
    VBTools::RegisterRunOnce(1);
    // Argument 1 leaves no entry, while argument 2 below writes one under the program title.
    EXPECT_FALSE(win::Registry::readValue(win::RegistryHive::CurrentUser, runOnce, LanguageBas::ProgramTitle(), &entry));
    VBTools::RegisterRunOnce(2);
    ASSERT_TRUE(win::Registry::readValue(win::RegistryHive::CurrentUser, runOnce, LanguageBas::ProgramTitle(), &entry));
    EXPECT_FALSE(entry.text.isEmpty());

    EXPECT_FALSE(VBTools::RegisterComponent("Meravo.Teil", "/opt/teil.so"));
    // The check follows two steps: the component name leads to the id {1}, and the id leads to the
    // library path. Both entries are needed before the call succeeds.
    ASSERT_TRUE(win::Registry::writeValue(win::RegistryHive::ClassesRoot, "Meravo.Teil\\CLSID", QString(),
                                          win::RegistryValue::string("{1}")));
    ASSERT_TRUE(win::Registry::writeValue(win::RegistryHive::ClassesRoot, "CLSID\\{1}\\InprocServer32", QString(),
                                          win::RegistryValue::string("/opt/teil.so")));
    EXPECT_TRUE(VBTools::RegisterComponent("Meravo.Teil", "/opt/teil.so"));
    EXPECT_TRUE(VBTools::RegisterComponent("Meravo.Teil", ""));
    // The component is known, but its stored path differs from the one given.
    EXPECT_FALSE(VBTools::RegisterComponent("Meravo.Teil", "/opt/anderes.so"));
}

TEST_F(SystemServices, AppRegistryValueRoundTrip)
{
    // A variable rather than a literal, as the call may change what the caller passed; the null
    // case below shows it.
    vb::Variant value(QStringLiteral("  C:\\Daten\\ "));
    VBTools::SetAppRegistryValue(QStringLiteral("Pfade"), QStringLiteral("Daten"), value);
    EXPECT_EQ(VBTools::GetAppRegistryValue(QStringLiteral("Pfade"), QStringLiteral("Daten"), vb::Variant(QStringLiteral("x"))),
              QStringLiteral("C:\\Daten\\"));
    win::RegistryValue stored;
    // Reads the store directly to pin hive and key. The value is found as "daten" though written
    // as "Daten", so its name is compared without case.
    ASSERT_TRUE(win::Registry::readValue(win::RegistryHive::LocalMachine,
                                         QStringLiteral("SOFTWARE\\Norvex AG\\Meravo6\\Pfade"), QStringLiteral("daten"),
                                         &stored));

    vb::Variant null = vb::Variant::null();
    VBTools::SetAppRegistryValue(QStringLiteral("Pfade"), QStringLiteral("Daten"), null);
    // The caller's null has been replaced by a text.
    EXPECT_TRUE(null.isString());
    EXPECT_EQ(VBTools::GetAppRegistryValue(QStringLiteral("Pfade"), QStringLiteral("Daten"), vb::Variant(QStringLiteral("leer"))),
              QStringLiteral("leer"));  // an empty value gives the default

    // The longest text that survives has 1999 characters: one of 2000 gives the default on
    // reading, one of 1999 comes back in full.
    vb::Variant tooLong(QString(2000, QLatin1Char('a')));
    VBTools::SetAppRegistryValue(QStringLiteral("Pfade"), QStringLiteral("Lang"), tooLong);
    EXPECT_EQ(VBTools::GetAppRegistryValue(QStringLiteral("Pfade"), QStringLiteral("Lang"), vb::Variant(QStringLiteral("d"))),
              QStringLiteral("d"));
    vb::Variant fits(QString(1999, QLatin1Char('a')));
    VBTools::SetAppRegistryValue(QStringLiteral("Pfade"), QStringLiteral("Lang"), fits);
    EXPECT_EQ(VBTools::GetAppRegistryValue(QStringLiteral("Pfade"), QStringLiteral("Lang")).size(), 1999);

    // Another key path is read as given.
    QString other = QStringLiteral("SOFTWARE\\Andere\\");
    win::Registry::writeValue(win::RegistryHive::LocalMachine, other + QStringLiteral("v4"), QStringLiteral("Version"),
                              win::RegistryValue::string(QStringLiteral("4.8")));
    // A path variable that already holds a key replaces the program's base key, and "v4" is
    // appended to it.
    EXPECT_EQ(VBTools::GetAppRegistryValue(QStringLiteral("v4"), QStringLiteral("Version"), vb::Variant(), &other),
              QStringLiteral("4.8"));
}

TEST_F(SystemServices, RegistryReadsWithTypes)
{
    using win::RegistryHive;
    using win::RegistryValue;
    const QString key = QStringLiteral("Software\\Test");
    env.variables.insert(QStringLiteral("DATEN"), QStringLiteral("/srv/daten"));
    win::Registry::writeValue(RegistryHive::CurrentUser, key, QStringLiteral("sz"), RegistryValue::string("Text"));
    win::Registry::writeValue(RegistryHive::CurrentUser, key, QStringLiteral("exp"),
                              RegistryValue::expandString("%DATEN%/x %NIX%"));
    win::Registry::writeValue(RegistryHive::CurrentUser, key, QStringLiteral("num"), RegistryValue::dword(4711));
    win::Registry::writeValue(RegistryHive::CurrentUser, key, QString(), RegistryValue::string("Standardwert"));
    // At 1024 characters this value is too long for both RegGetValue and RegReadValue below.
    win::Registry::writeValue(RegistryHive::CurrentUser, key, QStringLiteral("lang"),
                              RegistryValue::string(QString(1024, QLatin1Char('y'))));

    // "exp" shows the expansion: %DATEN% is defined above and replaced, %NIX% is not and stays.
    // The number 4711 is returned as decimal text.
    const struct {
        const char *name;
        bool ok;
        QString text;
    } cases[] = {
        {"sz", true, "Text"},
        {"exp", true, "/srv/daten/x %NIX%"},
        {"num", true, "4711"},
        {"", true, "Standardwert"},
        {"lang", false, ""},
        {"fehlt", false, ""},
    };
    for (const auto &c : cases) {
        // A previous text is put in each time to show that a failed read empties it.
        QString text = QStringLiteral("vorher");
        EXPECT_EQ(VBTools::RegGetValue(RegistryHive::CurrentUser, key, QString::fromLatin1(c.name), text), c.ok) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(VBTools::LastApiResult(), c.ok ? 0 : 2) << "kept result code of " << c.name;
    }
    QString text = QStringLiteral("vorher");
    EXPECT_FALSE(VBTools::RegGetValue(RegistryHive::CurrentUser, QStringLiteral("Software\\Fehlt"), "sz", text));
    EXPECT_EQ(text, QString());

    // The plain read leaves the caller's text alone on failure and reads at most 511 characters.
    QString value = QStringLiteral("vorher");
    EXPECT_FALSE(VBTools::RegReadValue(RegistryHive::CurrentUser, key, QStringLiteral("lang"), value));
    EXPECT_EQ(value, QStringLiteral("vorher"));
    EXPECT_TRUE(VBTools::RegReadValue(RegistryHive::CurrentUser, key, QString(), value));
    EXPECT_EQ(value, QStringLiteral("Standardwert"));
    // The plain read returns an expandable text with its variables unexpanded, unlike RegGetValue
    // above.
    EXPECT_TRUE(VBTools::RegReadValue(RegistryHive::CurrentUser, key, QStringLiteral("exp"), value));
    EXPECT_EQ(value, QStringLiteral("%DATEN%/x %NIX%"));

    EXPECT_TRUE(VBTools::RegKeyExists(RegistryHive::CurrentUser, key));
    // The key was written for the current user only; the hives are kept apart.
    EXPECT_FALSE(VBTools::RegKeyExists(RegistryHive::LocalMachine, key));
}

TEST_F(SystemServices, DocumentsFolderThroughTheRegistry)
{
    QString text;
    // The test writes no such value beforehand; the answer is the documents folder that Qt
    // reports.
    EXPECT_TRUE(VBTools::RegGetValue(win::RegistryHive::CurrentUser,
                                     QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
                                     QStringLiteral("Personal"), text));
    EXPECT_EQ(text, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

// ---- Files ----

TEST_F(SystemServices, FileLocks)
{
    const QString path = dir.filePath(QStringLiteral("daten.db"));
    // A file that cannot be opened because it is missing counts as locked, so true does not prove
    // that it exists.
    EXPECT_TRUE(VBTools::IsFileLocked(path));  // missing
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    // The test's own handle is closed first, so that the next check meets a file nobody holds.
    file.close();
    EXPECT_FALSE(VBTools::IsFileLocked(path));

    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file description, so a second open conflicts with it even
    // in the same process. The test can thus play the other program.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(VBTools::IsFileLocked(path));
    ::close(fd);
    // Closing the only descriptor has released the lock.
    EXPECT_FALSE(VBTools::IsFileLocked(path));
}

}  // namespace
