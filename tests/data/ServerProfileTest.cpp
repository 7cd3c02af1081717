/*
 * Checks how the [SQL Server] section of the ini file becomes the server definition that DBTOOLS
 * holds, and what is derived from it: defaults, owners, passwords, the start notice and the ODBC
 * connect strings. Tests write an ini text, drop the runtime's state, have the section read and
 * then ask the DBTOOLS accessors. The definition is shared state that stays in place until it is
 * reset or replaced, so several checks rely on the read just before them, and a changed ini text
 * has no effect without a reset. The closing test covers the search for the workgroup file, which
 * takes its last place from the [Directory] section.
 */
#include <gtest/gtest.h>

#include "platform/db/OdbcBackend.h"
#include "tests/data/DataFixture.h"
#include "util/VBToolsSystem.h"

namespace {

class ServerProfileTest : public DataFixture {
protected:
    // Takes only the lines below the section header, replaces the ini file with them and returns
    // the definition read from it. The reset has to come before the read, because a profile
    // already read would otherwise be kept and a second call within one test would return the old
    // values.
    ServerDefinition read(const QByteArray &section)
    {
        writeIni("[SQL Server]\n" + section);
        resetRuntime();
        DBTOOLS::ReadServerDefinition();
        return DBTOOLS::GetServerDefinition();
    }
};

TEST_F(ServerProfileTest, AnEmptySectionGivesTheFileProfile)
{
    const ServerDefinition p = read("");
    // An empty section still counts as read, so the defaults checked below are a finished profile
    // and not an unread one.
    EXPECT_TRUE(DBTOOLS::ProfileRead());
    EXPECT_EQ(p.SQLServerType, ServerType::Jet);
    EXPECT_EQ(p.Username, "");
    EXPECT_EQ(p.DSNName, "KELVOR");
    EXPECT_EQ(p.DataBaseName, "KELVOR");
    EXPECT_EQ(p.UID, "SYSADM");
    EXPECT_EQ(p.ServerName, "localhost");
    EXPECT_EQ(p.ConnectionName, VBTools::GetWorkstationName(false));
    // Guards the comparison above, which would also hold if the workstation name and the
    // connection name were both empty.
    EXPECT_FALSE(p.ConnectionName.isEmpty());
    EXPECT_EQ(p.DatabaseOwner, 0);
    EXPECT_FALSE(p.MultiServer);
    EXPECT_FALSE(DBTOOLS::IsServer());
    EXPECT_EQ(DBTOOLS::PassThroughMode(), 0);
}

TEST_F(ServerProfileTest, TheServerTypeAndItsDefaultOwner)
{
    struct Case {
        const char *value;
        qint32 type;
        const char *owner;
    };
    // The type may be given as a number or as a name, and the case of the letters doesn't matter:
    // Anywhere here and ANYWHERE in the connect string cases give the same type. Values without a
    // server type of their own, such as 1, 3 and SQLITE, end as Jet, which has no default owner.
    const Case cases[] = {
        {"0", ServerType::Jet, ""},          {"msaccess", ServerType::Jet, ""},
        {"2", ServerType::MSSQL, "dbo"},     {"MSSERVER", ServerType::MSSQL, "dbo"},
        {"4", ServerType::Anywhere, "SYSADM"}, {"Anywhere", ServerType::Anywhere, "SYSADM"},
        {"5", ServerType::Oracle, "SYSADM"}, {"ORACLE", ServerType::Oracle, "SYSADM"},
        {"1", ServerType::Jet, ""},          {"3", ServerType::Jet, ""},
        {"SQLITE", ServerType::Jet, ""},
    };
    for (const Case &c : cases) {
        const ServerDefinition p = read(QByteArray("Servertype=") + c.value + "\n");
        EXPECT_EQ(p.SQLServerType, c.type) << c.value;
        EXPECT_EQ(p.Username, c.owner) << c.value;
    }
    // A Username in the section replaces the default owner, here HYG instead of SYSADM. The two
    // checks that follow use the definition this read leaves behind.
    EXPECT_EQ(read("Servertype=ORACLE\nUsername=HYG\n").Username, "HYG");
    EXPECT_EQ(DBTOOLS::GetTableOwner(), "HYG");
    EXPECT_EQ(DBTOOLS::PassThroughMode(), 64);
}

TEST_F(ServerProfileTest, TheOwnerKindComesFromTempConnectionUnlessNamed)
{
    struct Case {
        const char *section;
        qint16 owner;
        qint16 temp;
    };
    // TempConnection=1 alone gives owner kind 1, but with VARDEON named the kind is 2 while
    // TempConnection stays 1. An explicit 0 counts as named too and wins over TempConnection=2.
    // The unknown name SOMEONE ends with the same 2 that TempConnection has.
    const Case cases[] = {
        {"TempConnection=1\n", 1, 1},
        {"TempConnection=1\nDatabaseOwner=VARDEON\n", 2, 1},
        {"DatabaseOwner=norvex\n", 1, 0},
        {"TempConnection=2\nDatabaseOwner=0\n", 0, 2},
        {"TempConnection=2\nDatabaseOwner=SOMEONE\n", 2, 2},
    };
    for (const Case &c : cases) {
        const ServerDefinition p = read(c.section);
        EXPECT_EQ(p.DatabaseOwner, c.owner) << c.section;
        EXPECT_EQ(p.TempConnection, c.temp) << c.section;
    }
}

TEST_F(ServerProfileTest, TextAndNumberKeysAreRead)
{
    const ServerDefinition p = read("ServerName=srv\nDSNName=dsn\nUID=u\nDBClient=dbclient\nOptionen=-x\n"
                                    "Address=10.0.0.1\nPort=1500\nConnectionName=ws7\nDataBaseName=hyg\n"
                                    "MultiServer=1\nLinks=tcpip\nTableSpace=ts\nIndexSpace=is\n");
    EXPECT_EQ(p.ServerName, "srv");
    EXPECT_EQ(p.DSNName, "dsn");
    EXPECT_EQ(p.UID, "u");
    EXPECT_EQ(p.DBClient, "dbclient");
    EXPECT_EQ(p.Optionen, "-x");
    EXPECT_EQ(p.Address, "10.0.0.1");
    EXPECT_EQ(p.Port, "1500");
    EXPECT_EQ(p.ConnectionName, "ws7");
    EXPECT_EQ(p.DataBaseName, "hyg");
    EXPECT_TRUE(p.MultiServer);
    EXPECT_EQ(p.Links, "tcpip");
    EXPECT_EQ(DBTOOLS::GetTableSpace(), "ts");
    EXPECT_EQ(DBTOOLS::GetIndexSpace(), "is");
    // Not every number other than zero switches this on: 1 does, 2 doesn't.
    EXPECT_FALSE(read("MultiServer=2\n").MultiServer);
}

TEST_F(ServerProfileTest, ThePartnerFlagChangesTheDatabaseDefaults)
{
    // Set before the read, because the default names are filled in while the section is read. The
    // flag has to outlast the reset inside read().
    GLOBAL::ProjektDefaults().ProgIsNorvex = true;
    const ServerDefinition p = read("");
    EXPECT_EQ(p.DSNName, "NORVEX");
    EXPECT_EQ(p.DataBaseName, "NORVEX");
}

TEST_F(ServerProfileTest, TheProfileIsReadOnceUntilReset)
{
    read("Servertype=ORACLE\n");
    // The file now says MSSERVER, but the next read still answers Oracle; only the reset after it
    // lets the new text through.
    writeIni("[SQL Server]\nServertype=MSSERVER\n");
    DBTOOLS::ReadServerDefinition();
    EXPECT_EQ(DBTOOLS::GetServerType(), ServerType::Oracle);
    DBTOOLS::ResetServerDefinition();
    DBTOOLS::ReadServerDefinition();
    EXPECT_EQ(DBTOOLS::GetServerType(), ServerType::MSSQL);

    // A definition set by the program counts as read. If it didn't, the following read would bring
    // back MSSERVER from the ini file.
    ServerDefinition own;
    own.SQLServerType = ServerType::Anywhere;
    DBTOOLS::SetServerDefinition(own);
    DBTOOLS::ReadServerDefinition();
    EXPECT_EQ(DBTOOLS::GetServerType(), ServerType::Anywhere);
}

TEST_F(ServerProfileTest, ANoticeIsShownOnce)
{
    // The blanks around the text are dropped, and a text that asks nothing gets an information box
    // with OK only.
    read("Message=  Wartung heute ab 18 Uhr  \n");
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, "Wartung heute ab 18 Uhr");
    EXPECT_EQ(boxes().first().style, ui::Information | ui::OkOnly);
    DBTOOLS::ReadServerDefinition();
    EXPECT_EQ(boxes().size(), 1);
}

TEST_F(ServerProfileTest, ADeclinedQuestionEndsTheProgramBeforeAnyDatabaseIsTouched)
{
    writeIni("[SQL Server]\nMessage=Mit der Testdatenbank arbeiten?\n");
    // The fake engine records its calls, so the empty list below shows that the question comes
    // before any work on a database.
    db::FakeEngine &fake = useFakeEngine();
    testsupport::messages().answerNext(ui::AnswerNo);
    EXPECT_FALSE(DBTOOLS::OpenDB(QString(), QString(), 0, false));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().style, ui::YesNo | ui::Question);
    EXPECT_TRUE(testsupport::exitRequests().requested());
    // The user's own choice: a normal end.
    EXPECT_EQ(testsupport::exitRequests().code(), 0);
    EXPECT_TRUE(fake.calls().isEmpty());
    EXPECT_FALSE(DBTOOLS::IsConnected());

    // Clears the exit request left by the No; otherwise the last check of this test would still
    // see it.
    testsupport::resetServices();
    testsupport::messages().answerNext(ui::AnswerYes);
    writeFile("db/Meravo.mdb", "x");
    EXPECT_TRUE(DBTOOLS::OpenDB(QString(), QString(), 0, false));
    EXPECT_FALSE(testsupport::exitRequests().requested());
}

TEST_F(ServerProfileTest, PasswordsAreSettingsKeptScrambled)
{
    // The two checks belong together: the round trip alone would also pass if the text were stored
    // unchanged.
    EXPECT_EQ(DBTOOLS::DecodeText(DBTOOLS::EncodeText("Geheim 42!")), "Geheim 42!");
    EXPECT_NE(DBTOOLS::EncodeText("Geheim 42!"), "Geheim 42!");
    read("");
    EXPECT_EQ(DBTOOLS::GetServerPassword(), "") << "no password is built in";
    EXPECT_EQ(DBTOOLS::GetConnectPassword(), "");

    // The values go into the section encoded, since the accessors hand them out decoded.
    const QByteArray section = "ServerPassword=" + DBTOOLS::EncodeText("srv-pw").toUtf8() +
                               "\nOwnerPassword1=" + DBTOOLS::EncodeText("own1").toUtf8() +
                               "\nOwnerPassword2=" + DBTOOLS::EncodeText("own2").toUtf8() +
                               "\nDBUser=" + DBTOOLS::EncodeText("hyg").toUtf8() +
                               "\nDBPassword=" + DBTOOLS::EncodeText("db-pw").toUtf8() + "\n";
    struct Case {
        const char *owner;
        const char *password;
    };
    // The owner kind selects the password: 0 takes ServerPassword, 1 OwnerPassword1 and 2
    // OwnerPassword2.
    for (const Case &c : {Case{"0", "srv-pw"}, Case{"1", "own1"}, Case{"2", "own2"}}) {
        read(section + "DatabaseOwner=" + c.owner + "\n");
        EXPECT_EQ(DBTOOLS::GetConnectPassword(), c.password) << c.owner;
    }
    EXPECT_EQ(DBTOOLS::GetDBUser(), "hyg");
    EXPECT_EQ(DBTOOLS::GetDBPassword(), "db-pw");
    // The last read left owner kind 2, which gave own2. With this flag the server password is
    // returned instead, and without a new read, so the choice is made at the call and not while
    // reading.
    GLOBAL::ProjektDefaults().ProgIsSolvik = true;
    EXPECT_EQ(DBTOOLS::GetConnectPassword(), "srv-pw");
}

// One server profile and the exact connect string it must give. The name becomes part of the
// test's name, so it has to be unique and may hold only letters, digits and underscores.
struct ConnectCase {
    const char *name;
    QByteArray section;
    QString expected;
};

class ConnectStringTest : public ServerProfileTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectStringTest, TheConnectStringOfEachServer)
{
    const ConnectCase &c = GetParam();
    // The password line is appended directly, so a section must be empty or end with a line break.
    // No case names an owner kind, which leaves it at 0 and makes ServerPassword the one used.
    read(c.section + "ServerPassword=" + DBTOOLS::EncodeText("pw").toUtf8() + "\n");
    EXPECT_EQ(DBTOOLS::GetConnectString(), c.expected);
    // The display form never carries the password.
    EXPECT_EQ(DBTOOLS::GetConnectStringMasked(),
              QStringLiteral("ODBC;DSN=%1;Database=%2;UID=%3;PWD=*****")
                  .arg(DBTOOLS::GetServerDefinition().DSNName, DBTOOLS::GetDataBaseName(),
                       DBTOOLS::GetServerDefinition().UID));
}

// Whole strings are compared, so the order of the items counts as well. The file profile gives an
// empty string. Address and port are joined by a comma, srv and 1500 giving Address=srv,1500, and
// CommLinks appears only when Links is set. The Anywhere cases name their connection because the
// default is the workstation's name, which differs between machines.
INSTANTIATE_TEST_SUITE_P(
    Profile, ConnectStringTest,
    ::testing::Values(
        ConnectCase{"File", "", ""},
        ConnectCase{"SqlServer", "Servertype=MSSERVER\nDSNName=d\nUID=u\nDataBaseName=h\n",
                    "ODBC;DSN=d;UID=u;PWD={pw};DATABASE=h;Timeout=600;LANGUAGE=Deutsch;Network=DBMSSOCN;"
                    "QueryLog_On=Yes;StatsLog_On=Yes;Regional=Yes"},
        ConnectCase{"SqlServerAddressWithPort", "Servertype=2\nDSNName=d\nUID=u\nDataBaseName=h\nAddress=srv\nPort=1500\n",
                    "ODBC;DSN=d;UID=u;PWD={pw};DATABASE=h;Timeout=600;LANGUAGE=Deutsch;Network=DBMSSOCN;"
                    "QueryLog_On=Yes;StatsLog_On=Yes;Regional=Yes;Address=srv,1500"},
        ConnectCase{"Anywhere", "Servertype=ANYWHERE\nServerName=eng\nConnectionName=ws\nDSNName=d\nUID=u\nDataBaseName=h\n",
                    "ODBC;EngineName=eng;CON=ws;DSN=d;Databasename=h;UID=u;PWD={pw};Integrated=No;"
                    "KeysInSQLStatistics=YES;PreventNotCapable=YES;"},
        ConnectCase{"AnywhereLinks", "Servertype=4\nServerName=eng\nConnectionName=ws\nDSNName=d\nUID=u\nDataBaseName=h\nLinks=tcpip{host=x}\n",
                    "ODBC;EngineName=eng;CON=ws;DSN=d;Databasename=h;UID=u;PWD={pw};Integrated=No;"
                    "KeysInSQLStatistics=YES;PreventNotCapable=YES;CommLinks=tcpip{host=x}"},
        ConnectCase{"Oracle", "Servertype=ORACLE\nDSNName=d\nUID=u\nDataBaseName=h\n",
                    "ODBC;DSN=d;DBQ=h;UID=u;PWD={pw};DBA=W;APA=T;FEN=T;FRC=10;FDL=10;LOB=T;RST=T;FRL=F;PFC=10;"
                    "TLO=0;MTS=T;FBS=128000"}),
    [](const ::testing::TestParamInfo<ConnectCase> &info) { return std::string(info.param.name); });

TEST_F(ServerProfileTest, NoPasswordAddsOrOverridesAnItemOfAnyServersConnectString)
{
    // Holds both characters that matter inside a braced value. The closing brace is doubled, so
    // {x} at the end becomes {x}} and one more brace closes the value; the semicolons before it
    // then stay part of the password and UID=u remains the only user item.
    const QString hostile = QStringLiteral("p;UID=evil;PWD={x}");
    for (const char *section : {"Servertype=MSSERVER\nDSNName=d\nUID=u\nDataBaseName=h\n",
                                "Servertype=ANYWHERE\nServerName=eng\nDSNName=d\nUID=u\nDataBaseName=h\n",
                                "Servertype=ORACLE\nDSNName=d\nUID=u\nDataBaseName=h\n"}) {
        SCOPED_TRACE(section);
        read(QByteArray(section) + "ServerPassword=" + DBTOOLS::EncodeText(hostile).toUtf8() + "\n");
        const QString text = DBTOOLS::GetConnectString();
        EXPECT_TRUE(text.contains(QStringLiteral(";UID=u;PWD={p;UID=evil;PWD={x}}};"))) << text.toStdString();
        // The masked form, as traces and messages show it, hides all of it.
        EXPECT_FALSE(db::maskConnectSecrets(text).contains(QLatin1String("evil"))) << text.toStdString();
    }
}

TEST_F(ServerProfileTest, AnAddressWithoutPortTakesTheStandardPortFromThenOn)
{
    // The port is filled in as 1433 and also kept in the definition, so later readers of Port see
    // it and not an empty text.
    read("Servertype=MSSERVER\nAddress=srv\n");
    EXPECT_TRUE(DBTOOLS::GetConnectString().endsWith(";Address=srv,1433"));
    EXPECT_EQ(DBTOOLS::GetServerDefinition().Port, "1433");
}

TEST_F(ServerProfileTest, DefaultOwnerAndPlainAccessors)
{
    // The owner is worked out from the definition passed in, not from the current one, which this
    // loop leaves untouched.
    ServerDefinition p;
    for (auto [type, owner] : {std::pair{ServerType::Jet, ""}, std::pair{ServerType::MSSQL, "dbo"},
                               std::pair{ServerType::Anywhere, "SYSADM"}, std::pair{ServerType::Oracle, "SYSADM"}}) {
        p.SQLServerType = type;
        EXPECT_EQ(DBTOOLS::GetDefaultOwner(p), owner);
    }
    // From here on the setters change the current definition directly, with no section written or
    // read.
    DBTOOLS::SetServerType(ServerType::Oracle);
    EXPECT_TRUE(DBTOOLS::IsServer());
    DBTOOLS::SetTableSpace("T1");
    DBTOOLS::SetIndexSpace("I1");
    EXPECT_EQ(DBTOOLS::GetServerDefinition().TableSpace, "T1");
    EXPECT_EQ(DBTOOLS::GetServerDefinition().IndexSpace, "I1");
    EXPECT_TRUE(DBTOOLS::IgnoreValue(vb::Variant(5), "x").isEmpty());
}

}  // namespace

namespace {

TEST_F(ServerProfileTest, TheWorkgroupFileIsLookedForInThreePlaces)
{
    // The end after it asks no window to save into a database that isn't there.
    CountingEndQuestion endQuestion;
    // Nothing exists in any of the places yet: the result is empty, one critical box lists the
    // places in search order, and the program is asked to end with a code other than 0.
    EXPECT_EQ(DBTOOLS::FindSystemDB(), "");
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().style, ui::Critical | ui::OkOnly);
    EXPECT_TRUE(boxes().first().text.contains("\n\n1. " + path("prog/") + "\n2. " + path("db/") + "\n3. "));
    EXPECT_TRUE(testsupport::exitRequests().requested());
    EXPECT_NE(testsupport::exitRequests().code(), 0);
    EXPECT_EQ(endQuestion.asked, 0);

    testsupport::resetServices();
    // The files are made in reverse order of the search. Each new one must win over those already
    // there: the database folder over the SystemDB setting, and the program folder over both.
    writeFile("work.mdw", "");
    writeIni("[Directory]\nSystemDB=" + path("work.mdw").toUtf8() + "\n");
    EXPECT_EQ(DBTOOLS::FindSystemDB(), path("work.mdw"));
    writeFile("db/SYSTEM.MDW", "");
    EXPECT_EQ(DBTOOLS::FindSystemDB(), path("db/SYSTEM.MDW"));
    writeFile("prog/SYSTEM.MDW", "");
    EXPECT_EQ(DBTOOLS::FindSystemDB(), path("prog/SYSTEM.MDW"));
    EXPECT_TRUE(boxes().isEmpty());

    // A new workspace of the file open hands an existing one to the engine.
    db::FakeEngine &fake = useFakeEngine();
    writeFile("db/Meravo.mdb", "stand-in");
    ASSERT_TRUE(DBTOOLS::OpenDB("hyg", "pw", 0, true));
    // All three files still exist at this point, so the engine must have been given the one from
    // the program folder.
    EXPECT_EQ(fake.systemDB(), path("prog/SYSTEM.MDW"));
}

}  // namespace
