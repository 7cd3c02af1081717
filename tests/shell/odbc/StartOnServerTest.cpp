// Start-up whose INI file names a database server: the start and data
// database are one server database, made from the schema description with
// SUPERVISOR as standard user.

#include "tests/shell/odbc/ServerShellFixture.h"

namespace {

using StartOnServer = ServerShellFixture;

TEST_F(StartOnServer, TheStandardUserStartsOnTheServerDatabase)
{
    // The server database, made as the install step makes a start database.
    makeServerDatabase(QStringLiteral("Klinik am Server"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_USER SET USR_MENU = '1' WHERE USR_NAME = 'SUPERVISOR'")));
    resetProgramState();

    ASSERT_TRUE(runMain()) << shownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(DBTOOLS::IsServer());
    EXPECT_TRUE(DBTOOLS::IsConnected());
    EXPECT_EQ(User::UserDaten().Name, QStringLiteral("SUPERVISOR"));
    EXPECT_EQ(shell::AktuelleDatenbank(), server.name());
    EXPECT_TRUE(window.caption().contains(QStringLiteral("( Klinik am Server )")));
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(QLatin1Char('|')).toStdString();
}

}  // namespace

namespace {

// A server database one schema step behind is brought up to date at the
// start, in the upgrade's one transaction that holds the clinic record
// while it reads the version again.
TEST_F(StartOnServer, AServerDatabaseBehindIsUpgradedAtTheStart)
{
    makeServerDatabase(QStringLiteral("Klinik am Server"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_USER SET USR_MENU = '1' WHERE USR_NAME = 'SUPERVISOR'")));
    execServer(QStringLiteral("ALTER TABLE MV_BEREICH DROP COLUMN BA_NOPRINT"));
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_DBVERSION = '43' WHERE KL_RECID > 0")));
    resetProgramState();

    ASSERT_TRUE(runMain()) << shownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(serverValue(QStringLiteral("SELECT KL_DBVERSION FROM MV_KLINIKDATEN")).trimmed(), QStringLiteral("44"));
    EXPECT_EQ(serverValue(QStringLiteral("SELECT COUNT(BA_NOPRINT) FROM MV_BEREICH")).trimmed(), QStringLiteral("0"));
}

}  // namespace
