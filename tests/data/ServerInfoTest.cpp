// The start of the SQL Anywhere engine and the server information read
// after an open, with canned server answers and a scripted process table.

#include <gtest/gtest.h>

#include <QWidget>

#include "data/DBTOOLSServerInfo.h"
#include "platform/win/Processes.h"
#include "tests/data/DataFixture.h"

namespace {

using db::FakeResult;
using vb::Variant;

// A process table in which a started program shows up as running, unless
// told that it never comes up.
class StartingProcesses : public win::FakeProcesses {
public:
    // False plays a program that starts without error but is not added to the process table, so
    // the code under test has to wait until it gives up.
    bool comesUp = true;
    bool start(const QString &program, const QStringList &arguments, bool wait,
               const std::function<void()> &whileWaiting, QString *error) override
    {
        // The base class goes first: a start it refuses must not leave a running entry, and the
        // process id below uses the length of its list of starts.
        if (!FakeProcesses::start(program, arguments, wait, whileWaiting, error))
            return false;
        if (comesUp) {
            // Replace works in place, so it is given a copy of the program. With both separators
            // made equal, the part after the last one is the process name:
            // "/opt/sqlany/win32/dbeng50" is listed as "dbeng50". A bare name has no separator,
            // lastIndexOf gives -1, and mid(0) keeps it whole.
            QString name = QString(program).replace(QLatin1Char('\\'), QLatin1Char('/'));
            processes.append({qint64(100 + started.size()), name.mid(name.lastIndexOf(QLatin1Char('/')) + 1), 0});
        }
        return true;
    }
};

// Runs the engine start against a scripted process table and notes each requested pause instead of
// sleeping, so a test can check a wait of many seconds as a list of numbers.
class EngineStartTest : public DataFixture {
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        win::Processes::install(&processes);
        // The hook captures this fixture, so TearDown has to take it out again before the fixture
        // and its list of pauses are gone.
        DBTOOLS::SetEnginePause([this](int ms) { pauses.append(ms); });
        // The server information outlives a single test, so it is cleared here and again in
        // TearDown; otherwise values read by one test would show up in the next.
        DBTOOLS::ClearServerInfo();
        addAnywhereMessage();
    }
    void TearDown() override
    {
        DBTOOLS::SetEnginePause({});
        // The installed table is a member of this fixture and must be uninstalled before it is
        // destroyed.
        win::Processes::install(nullptr);
        DBTOOLS::ClearServerInfo();
        DataFixture::TearDown();
    }

    // Builds the definition from a fresh object and replaces the stored one as a whole, so changes
    // the code made to an earlier profile, such as added options, do not carry over to the next
    // call.
    static void profile(qint32 type, const QString &client, const QString &options = QString(),
                        bool multiServer = false)
    {
        ServerDefinition p;
        p.SQLServerType = type;
        p.ServerName = QStringLiteral("hygsrv");
        p.DBClient = client;
        p.Optionen = options;
        p.MultiServer = multiServer;
        DBTOOLS::SetServerDefinition(p);
    }

    // Message 2386 with the symbol of the program's text source.
    void addAnywhereMessage()
    {
        testsupport::addLanguageMessages(path("prog/language.mdb"), {{2386, 3}});
    }

    int pausesOf(int ms) const { return int(pauses.count(ms)); }

    StartingProcesses processes;
    QList<int> pauses;
};

TEST_F(EngineStartTest, NothingToStart)
{
    // Having nothing to start counts as success. The three cases are a server of another type, a
    // profile without a client command, and a call with the argument set to true.
    profile(ServerType::MSSQL, "dbeng12");
    EXPECT_TRUE(DBTOOLS::StartAnywhereEngine(false));
    profile(ServerType::Anywhere, "");
    EXPECT_TRUE(DBTOOLS::StartAnywhereEngine(false));
    profile(ServerType::Anywhere, "dbeng12");
    EXPECT_TRUE(DBTOOLS::StartAnywhereEngine(true));
    EXPECT_TRUE(processes.started.isEmpty());
    EXPECT_TRUE(pauses.isEmpty());
}

TEST_F(EngineStartTest, ARunningEngineIsFoundByWindowTitleOrProcess)
{
    struct Case {
        const char *client;
        const char *windowTitle;
    };
    const Case cases[] = {
        {"dbeng8.exe", "hygsrv - Adaptive Server Anywhere"},
        {"DBSRV9", "HYGSRV - ADAPTIVE SERVER ANYWHERE - c:\\db\\plan.db"},
        {"dbeng12", "hygsrv - sql anywhere"},
        {"dbremote", "hygsrv"},
    };
    for (const Case &c : cases) {
        // The window lives for one round only, so its title cannot satisfy the next case. The
        // process table is empty here, which leaves the title as the only way to find the engine.
        QWidget window;
        window.setWindowTitle(QString::fromUtf8(c.windowTitle));
        window.show();
        profile(ServerType::Anywhere, c.client);
        EXPECT_TRUE(DBTOOLS::StartAnywhereEngine(false)) << c.client;
        EXPECT_TRUE(processes.started.isEmpty()) << c.client;
    }
    // Version 9 needs the separator after the product name; 8 wants the exact title.
    QWidget other;
    other.setWindowTitle("hygsrv - Adaptive Server Anywhere - x");
    other.show();
    // The title above must not match, so a start is attempted. As the program does not come up,
    // the call ends in failure with a single message that quotes the command.
    processes.comesUp = false;
    profile(ServerType::Anywhere, "dbeng8");
    EXPECT_FALSE(DBTOOLS::StartAnywhereEngine(false));
    ASSERT_EQ(processes.started.size(), 1);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().style, ui::Critical | ui::OkOnly);
    EXPECT_TRUE(boxes().first().text.contains("DBENG8 -N HYGSRV")) << "the upper-cased command";

    // A running process of the command's program counts as well.
    processes.processes = {{7, "dbeng12", 0}};
    // The folder and the arguments are left out of the comparison: only "dbeng12" is looked up in
    // the process table. The count of one start below is still the one from the failed dbeng8
    // call.
    profile(ServerType::Anywhere, "/opt/sqlany/bin64/dbeng12 -c 8m");
    EXPECT_TRUE(DBTOOLS::StartAnywhereEngine(false));
    EXPECT_EQ(processes.started.size(), 1);
}

TEST_F(EngineStartTest, AMissingEngineIsStartedHiddenAndAwaited)
{
    profile(ServerType::Anywhere, "dbeng12", "-c 8m plan.db");
    EXPECT_TRUE(DBTOOLS::StartAnywhereEngine(false));
    ASSERT_EQ(processes.started.size(), 1);
    EXPECT_EQ(processes.started[0].program, "dbeng12");
    // The server name goes in front as "-n hygsrv", and the option text is split at its blanks
    // into separate arguments.
    EXPECT_EQ(processes.started[0].arguments, (QStringList{"-n", "hygsrv", "-c", "8m", "plan.db"}));
    // The start call must not block until the program ends, since the engine keeps running;
    // whether it is up is found out by the pauses and checks that follow.
    EXPECT_FALSE(processes.started[0].wait);
    // Start pause, one wait step, then time for the database.
    EXPECT_EQ(pauses, (QList<int>{100, 100, 7000}));
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(EngineStartTest, WaitStepsAndFailure)
{
    processes.comesUp = false;
    struct Case {
        const char *client;
        int steps;
    };
    for (const Case &c : {Case{"dbsrv12", 200}, Case{"dbremote", 50}}) {
        pauses.clear();
        // The boxes are counted per case, so the message of the previous round has to go first.
        testsupport::messages().clear();
        profile(ServerType::Anywhere, c.client);
        EXPECT_FALSE(DBTOOLS::StartAnywhereEngine(false));
        // The start pause and one pause per step down to -1.
        EXPECT_EQ(pausesOf(100), c.steps + 2) << c.client;
        // The long pause gives a found engine time to load its database, so it must not appear
        // when the wait ran out.
        EXPECT_EQ(pausesOf(7000), 0);
        EXPECT_EQ(boxes().size(), 1);
    }
    // A program that cannot be started is not waited for.
    pauses.clear();
    processes.startFails = true;
    profile(ServerType::Anywhere, "dbsrv12");
    EXPECT_FALSE(DBTOOLS::StartAnywhereEngine(false));
    // Two pauses instead of the 202 that the same client needs when it starts but does not show
    // up.
    EXPECT_EQ(pauses, (QList<int>{100, 100}));
}

TEST_F(EngineStartTest, NetworkClient)
{
    // Below version 10 the client gets "-y" once, and the open goes on even
    // when its window never shows.
    processes.comesUp = false;
    profile(ServerType::Anywhere, "dbclient", "-c eng=x", true);
    EXPECT_TRUE(DBTOOLS::StartAnywhereEngine(false));
    EXPECT_EQ(DBTOOLS::GetServerDefinition().Optionen, "-c eng=x -y");
    ASSERT_EQ(processes.started.size(), 1);
    EXPECT_EQ(processes.started[0].arguments, (QStringList{"-c", "eng=x", "-y"})) << "no server name";
    // The second call reads the options back from the stored profile, where "-y" is already
    // present, and must not append it again.
    EXPECT_TRUE(DBTOOLS::StartAnywhereEngine(false));
    EXPECT_EQ(DBTOOLS::GetServerDefinition().Optionen, "-c eng=x -y");
    EXPECT_TRUE(boxes().isEmpty());

    profile(ServerType::Anywhere, "dbeng12", "-c 8m", true);
    // The program still does not come up, yet the result is true, as for the other client of a
    // multi-server profile.
    EXPECT_TRUE(DBTOOLS::StartAnywhereEngine(false));
    EXPECT_EQ(DBTOOLS::GetServerDefinition().Optionen, "-c 8m") << "never for version 10 and later";

    // A running client: nothing is started.
    processes.started.clear();
    // The listed name carries ".exe" and the profile's client does not; the two still have to
    // match.
    processes.processes = {{9, "dbclient.exe", 0}};
    profile(ServerType::Anywhere, "dbclient", "", true);
    EXPECT_TRUE(DBTOOLS::StartAnywhereEngine(false));
    EXPECT_TRUE(processes.started.isEmpty());
}

TEST_F(EngineStartTest, OldEngineGetsTheInstallationFolderOnce)
{
    env.variables.insert("SQLANY", "/opt/sqlany");
    profile(ServerType::Anywhere, "dbeng50");
    EXPECT_TRUE(DBTOOLS::StartAnywhereEngine(false));
    // The first start left a running entry in the table. Without emptying it, the second call
    // would find the engine and start nothing, and the check for a doubled folder would not be
    // reached.
    processes.processes.clear();
    EXPECT_TRUE(DBTOOLS::StartAnywhereEngine(false));
    // The stored client is the variable's folder, "/win32/" and the bare name. The second call
    // meets this full path and leaves it as it is.
    EXPECT_EQ(DBTOOLS::GetServerDefinition().DBClient, "/opt/sqlany/win32/dbeng50");
    ASSERT_EQ(processes.started.size(), 2);
    EXPECT_EQ(processes.started[1].program, "/opt/sqlany/win32/dbeng50");

    // Without the variable: one message, and the bare name is started.
    env.variables.remove("SQLANY");
    EXPECT_EQ(DBTOOLS::GetAnywherePath(), "");
    expectOneMessage(2386, ui::Exclamation | ui::OkOnly);
}

// ---- Server information ----

class ServerInfoTest : public EngineStartTest {
protected:
    // Null until a test fetches the engine with useFakeEngine. Answers needed during the open must
    // be set before OpenDB, because the open itself reads the server information.
    db::FakeEngine *fake = nullptr;
};

TEST_F(ServerInfoTest, AnywhereInformationIsReadOnOpen)
{
    fake = &useFakeEngine();
    // Answers are found by statement text. The blanks and capitals in " Page_Size " are
    // deliberate: the column must still be recognised as the page size.
    fake->setResult("select * from sys.SYSINFO",
                    FakeResult{{" Page_Size ", "encryption", "blank_padding", "case_sensitivity", "default_collation",
                                "database_version", "classes_version"},
                               {{Variant(4096), Variant("N"), Variant("Y"), Variant("y"), Variant("1252LATIN1"),
                                 Variant("8"), Variant("2")}}});
    fake->setResult("select @@version as test", FakeResult{{"test"}, {{Variant("12.0.1.3152")}}});
    writeIni("[SQL Server]\nServertype=4\nDSNName=dsn\n");
    ASSERT_TRUE(DBTOOLS::OpenDB("user", "pw", 0, true));
    const DBTOOLS::ServerInfoRecord &info = DBTOOLS::ServerInfo();
    EXPECT_EQ(info.PageSize, 4096);
    EXPECT_FALSE(info.Encryption);
    EXPECT_TRUE(info.BlankPadding);
    EXPECT_FALSE(info.CaseSensitivity) << "exactly \"Y\"";
    EXPECT_EQ(info.DefaultCollation, "1252LATIN1");
    EXPECT_EQ(info.ClassesVersion, "2");
    EXPECT_EQ(info.DatabaseVersion, "12.0.1.3152") << "the server's own version comes first";
    EXPECT_EQ(DBTOOLS::GetCharSetClass(), 1);
    EXPECT_EQ(DBTOOLS::GetCollation(), "1252LATIN1");
    // Every query goes to the server as a pass-through snapshot, so the server and not the local
    // engine interprets its SQL.
    for (const db::FakeCall &c : fake->callsOf("openRecordset")) {
        EXPECT_EQ(c.type, db::dbOpenSnapshot);
        EXPECT_EQ(c.options, db::dbSQLPassThrough);
    }
    EXPECT_EQ(DBTOOLS::GetServerDescription(true), "SQL Anywhere 12.0.1.3152 Zeichensatz 1252LATIN1 ");
}

TEST_F(ServerInfoTest, AnywhereVersionFallbacks)
{
    fake = &useFakeEngine();
    // No answer is set for "select @@version as test", so the version has to come from the next
    // source, the ProductVersion property.
    fake->setResult("select * from sys.SYSINFO", FakeResult{{"database_version"}, {{Variant("9")}}});
    fake->setResult("SELECT PROPERTY ('ProductVersion') as DBVersion", FakeResult{{"DBVersion"}, {{Variant("9.0.2")}}});
    writeIni("[SQL Server]\nServertype=4\nDSNName=dsn\n");
    ASSERT_TRUE(DBTOOLS::OpenDB("user", "pw", 0, true));
    EXPECT_EQ(DBTOOLS::ServerInfo().DatabaseVersion, "9.0.2");

    // Clears the "9.0.2" read by the open, so that the "9" below can only come from the new read.
    // With the property null, the database_version column is the last source left.
    DBTOOLS::ClearServerInfo();
    fake->setResult("SELECT PROPERTY ('ProductVersion') as DBVersion", FakeResult{{"DBVersion"}, {{Variant::null()}}});
    DBTOOLS::ReadServerInfo(true);
    EXPECT_EQ(DBTOOLS::ServerInfo().DatabaseVersion, "9") << "the column's own value";
    EXPECT_EQ(DBTOOLS::GetDatabaseVersion(), "9");
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(ServerInfoTest, OracleVersionSetsTheProfile)
{
    // The pair deduces a plain character pointer for its text, so both entries have the same type
    // although the strings differ in length. The second version checks that the whole number
    // before the first dot is taken, 10 and not 1.
    for (const auto &[text, version] : {std::pair{"9.2.0.1.0", 9}, std::pair{"10.2.0.1.0", 10}}) {
        fake = &useFakeEngine();
        fake->setResult("select VERSION from v$instance", FakeResult{{"VERSION"}, {{Variant(text)}}});
        writeIni("[SQL Server]\nServertype=5\nDSNName=dsn\n");
        ASSERT_TRUE(DBTOOLS::OpenDB("user", "pw", 0, true));
        EXPECT_EQ(DBTOOLS::ServerInfo().DatabaseVersion, text);
        // No canned answer supplies this value; for Oracle it is set without a query.
        EXPECT_TRUE(DBTOOLS::ServerInfo().CaseSensitivity);
        EXPECT_EQ(DBTOOLS::GetServerDefinition().ServerVersion, version);
        EXPECT_EQ(DBTOOLS::GetServerDescription(true), text);
    }
}

TEST_F(ServerInfoTest, SqlServerLeavesTheInformationAlone)
{
    fake = &useFakeEngine();
    // Set before the open, to show that opening this server type does not overwrite it.
    DBTOOLS::SetDatabaseVersion("kept");
    writeIni("[SQL Server]\nServertype=2\nDSNName=dsn\n");
    ASSERT_TRUE(DBTOOLS::OpenDB("user", "pw", 0, true));
    EXPECT_EQ(DBTOOLS::ServerInfo().DatabaseVersion, "kept");
    EXPECT_EQ(DBTOOLS::GetCollation(), "");
    EXPECT_EQ(DBTOOLS::GetServerDescription(true), "nicht verfügbar");
    fake->setResult("select @@VERSION as test",
                    FakeResult{{"test"}, {{Variant("Microsoft SQL Server 2019\r\nCopyright (C) 2019")}}});
    EXPECT_EQ(DBTOOLS::GetServerVersion(true), "Microsoft SQL Server 2019\r\nCopyright (C) 2019");
    // The description is the version text up to its first line break.
    EXPECT_EQ(DBTOOLS::GetServerDescription(true), "Microsoft SQL Server 2019");
    fake->setResult("select @@VERSION as test", FakeResult{{"test"}, {{Variant("\nx")}}});
    // A break at the very start leaves nothing in front of it, so the text is returned uncut
    // rather than as an empty description.
    EXPECT_EQ(DBTOOLS::GetServerDescription(true), "\nx");
    // Only the next recordset fails. The caller gets an empty version, and the error is not shown
    // in a message box.
    fake->failNext("openRecordset", {{3146, "gone", "ODBC"}});
    EXPECT_EQ(DBTOOLS::GetServerVersion(true), "");
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(ServerInfoTest, CharSetClassAndUmlauts)
{
    fake = &useFakeEngine();
    writeIni("[SQL Server]\nServertype=4\nDSNName=dsn\n");
    struct Case {
        const char *collation;
        qint16 before;
        qint16 after;
    };
    // In the first five rows the class before differs from the class after, so a call that did
    // nothing would fail. "UCA" is the row that keeps its class.
    const Case cases[] = {{"1252DEU", 0, 2}, {"1252LATIN1", 0, 1}, {"850LATIN1", 2, 1},
                          {"850", 2, 0},     {"", 1, 0},            {"UCA", 1, 1}};
    for (const Case &c : cases) {
        fake->setResult("select * from sys.SYSINFO",
                        FakeResult{{"default_collation"}, {{Variant(c.collation)}}});
        ASSERT_TRUE(DBTOOLS::OpenDB("user", "pw", 0, true));
        ServerDefinition p = DBTOOLS::GetServerDefinition();
        // The open sets the class from the collation too, so the starting value has to be written
        // after it.
        p.CharSetClass = c.before;
        DBTOOLS::SetServerDefinition(p);
        DBTOOLS::SetCharSetClass();
        EXPECT_EQ(DBTOOLS::GetCharSetClass(), c.after) << c.collation;
    }
    // These two checks rely on the last row of the table, which leaves an Anywhere profile with
    // class 1. Only the text with an umlaut then asks for the class.
    EXPECT_FALSE(DBTOOLS::NeedsUmlautClass("Hande")) << "class 1 above";
    EXPECT_TRUE(DBTOOLS::NeedsUmlautClass("Hände"));
    ServerDefinition p = DBTOOLS::GetServerDefinition();
    p.CharSetClass = 2;
    // The local copy has no effect until it is stored again, so each change to it is followed by
    // this call.
    DBTOOLS::SetServerDefinition(p);
    EXPECT_FALSE(DBTOOLS::NeedsUmlautClass("Hände"));
    p.CharSetClass = 0;
    p.SQLServerType = ServerType::Oracle;
    DBTOOLS::SetServerDefinition(p);
    EXPECT_FALSE(DBTOOLS::NeedsUmlautClass("Hände"));
}

}  // namespace
