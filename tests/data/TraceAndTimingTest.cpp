/*
 * Tests how the DBTOOLS functions time, trace and batch SQL statements against a fake engine. The
 * tests prepare the shared fake, the fixture's clock and the project defaults, run a statement,
 * and read the outcome from the last-result getters, the trace file or the fake's list of calls.
 * Settings have to be in place before the statement runs, because the trace is written during that
 * run.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include "tests/data/DataFixture.h"
#include "util/LanguageBas.h"

namespace {

class TraceAndTimingTest : public DataFixture {
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        // The fake is installed before OpenDB, so that the opening already goes to it. A failed
        // ASSERT_TRUE in SetUp makes gtest skip the test body.
        fake = &useFakeEngine();
        writeFile("db/Meravo.mdb", "stand-in");
        ASSERT_TRUE(DBTOOLS::OpenDB(QString(), QString(), 0, false));
    }

    QString trace() const { return QString::fromUtf8(readFile("state/meravo/KLSQL.LOG")); }

    db::FakeEngine *fake = nullptr;
};

TEST_F(TraceAndTimingTest, DurationsComeFromTheTickCount)
{
    // A step of 7 gives a duration of exactly 7 and a step of 0 gives 0, whatever the speed of the
    // machine.
    clock.step = 7;
    fake->setRecordsAffected(3);
    ASSERT_TRUE(DBTOOLS::ExecSQL("UPDATE T SET A = 1", 0));
    EXPECT_EQ(DBTOOLS::GetLastDauer(), 7.0);
    EXPECT_EQ(DBTOOLS::GetRecordsAffected(), 3);

    clock.step = 0;
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, "SELECT A FROM T"));
    EXPECT_EQ(DBTOOLS::GetLastDauer(), 0.0);
    EXPECT_EQ(DBTOOLS::GetRecordsAffected(), 3) << "a recordset leaves the row count alone";

    fake->failNext("execute", {db::DbError{3078, "fehlt", "DAO"}});
    EXPECT_FALSE(DBTOOLS::ExecSQL("UPDATE X SET A = 1", 0, false, true));
    // A failed statement sets the count to 0, so the 3 from the earlier update can't be taken for
    // its result.
    EXPECT_EQ(DBTOOLS::GetRecordsAffected(), 0);
}

TEST_F(TraceAndTimingTest, NoTraceUnlessSwitchedOn)
{
    ASSERT_TRUE(DBTOOLS::ExecSQL("UPDATE T SET A = 1", 0));
    EXPECT_FALSE(QFileInfo::exists(path("state/meravo/KLSQL.LOG")));
    EXPECT_FALSE(QFileInfo::exists(GLOBAL::ProjektDefaults().SQLDebugFile));
}

TEST_F(TraceAndTimingTest, TheTraceGoesToTheLogFolderWithoutPasswords)
{
    auto &defaults = GLOBAL::ProjektDefaults();
    defaults.SQLDebug = true;
    defaults.SQLDebugFile = "C:\\TEMP\\KLSQL.LOG";
    clock.step = 7;
    ASSERT_TRUE(DBTOOLS::ExecSQL("UPDATE T SET C = 'ODBC;DSN=x;PWD=geheim;UID=u'", 0));
    fake->failNext("openRecordset", {db::DbError{3078, "Tabelle fehlt", "DAO"}});
    DBTOOLS::RecordsetPtr rs;
    clock.step = 0;
    EXPECT_FALSE(DBTOOLS::OpenRS(rs, "SELECT * FROM X", db::dbOpenSnapshot, 0, true));
    // Called on its own, LogSQL appends a status without a START; the 0 is reported as Successful.
    DBTOOLS::LogSQL(vb::Variant(0));
    EXPECT_EQ(DBTOOLS::SQLLogFile(), path("state/meravo/KLSQL.LOG"));
    // The PWD value is masked and the rest of the connection string stays. A duration of 0 is
    // written without the unit, and error 3078 is expected with the wording of message 13078.
    EXPECT_EQ(trace(), QStringLiteral("\n\nSTART: 15.01.2026 10:30:00\n"
                                      "UPDATE T SET C = 'ODBC;DSN=x;PWD=*****;UID=u'\n"
                                      "Dauer = 7 ms\n\nSTATUS: Successful\n"
                                      "\n\nSTART: 15.01.2026 10:30:00\n"
                                      "SELECT * FROM X\n"
                                      "Dauer = 0\n\nSTATUS: Error 3078, 15.01.2026 10:30:00: ") +
                           LanguageBas::GetMsgText(13078) +
                           QStringLiteral(" (Fehler 3078)\r\rSELECT * FROM X\r\n"
                                          "\nSTATUS: Successful\n"));
    EXPECT_FALSE(trace().contains("geheim"));
}

TEST_F(TraceAndTimingTest, TheTraceSettingNeverLeavesTheLogFolder)
{
    auto &defaults = GLOBAL::ProjektDefaults();
    defaults.SQLDebug = true;
    // Only the last path part is used, which gives trace.log in the log folder. The next setting
    // ends in .. instead of a file name and falls back to KLSQL.LOG.
    defaults.SQLDebugFile = path("elsewhere/../db/trace.log");
    EXPECT_EQ(DBTOOLS::SQLLogFile(), path("state/meravo/trace.log"));
    defaults.SQLDebugFile = "C:\\TEMP\\..";
    EXPECT_EQ(DBTOOLS::SQLLogFile(), path("state/meravo/KLSQL.LOG"));
    // A setting without a folder part (an empty "Temp=" gives the second)
    // switches the trace off.
    for (const char *setting : {"KLSQL.LOG", "/KLSQL.LOG"}) {
        defaults.SQLDebugFile = QString::fromLatin1(setting);
        ASSERT_TRUE(DBTOOLS::ExecSQL("UPDATE T SET A = 1", 0));
        EXPECT_FALSE(QFileInfo::exists(path("state/meravo/KLSQL.LOG"))) << setting;
    }
}

TEST_F(TraceAndTimingTest, ABatchRunsInOneTransactionAndStopsAtTheFirstFailure)
{
    const QString &m = DBTOOLS::BatchMarker;
    fake->setLastInsertId(41);
    fake->clearCalls();
    // The marker separates the statements, and RecidMarker becomes 41, the id of the INSERT. Names
    // are translated too: PLAN_ID.X reaches the engine as MV_PLANUNG.PLA_X.
    ASSERT_TRUE(DBTOOLS::ExecSQL(m + "INSERT INTO BEREICH_ID (BA_CODE) VALUES (1)" + m + "UPDATE PLAN_ID SET PLAN_ID.X = " +
                                     DBTOOLS::RecidMarker + m,
                                 0));
    QStringList run;
    for (const db::FakeCall &c : fake->calls())
        if (c.operation != "setQueryTimeout")
            run << c.operation + " " + c.text;
    EXPECT_EQ(run, (QStringList{"beginTrans ", "execute INSERT INTO MV_BEREICH (BA_CODE) VALUES (1)",
                                "execute UPDATE MV_PLANUNG SET MV_PLANUNG.PLA_X = 41", "commitTrans "}));

    fake->clearCalls();
    // The failure is tied to the statement "two", so "one" still runs before the rollback and
    // "three" must not reach the engine.
    fake->failNext("execute", {db::DbError{3022, "doppelt", "DAO"}}, "two");
    EXPECT_FALSE(DBTOOLS::ExecSQL(m + "one" + m + "two" + m + "three", 0, false, true));
    run.clear();
    for (const db::FakeCall &c : fake->calls())
        run << c.operation + " " + c.text;
    EXPECT_EQ(run, (QStringList{"beginTrans ", "execute one", "execute two", "rollback "}));
    EXPECT_EQ(DBTOOLS::GetLastDBError(), 3022);

    // Without a first statement no id is taken and the markers become empty.
    fake->clearCalls();
    ASSERT_TRUE(DBTOOLS::ExecSQL(m + m + "UPDATE T SET X = '" + DBTOOLS::RecidMarker + "'", 0));
    EXPECT_EQ(fake->callsOf("execute").first().text, "UPDATE T SET X = ''");
}

TEST_F(TraceAndTimingTest, NoOpenDatabaseIsAnErrorNotACrash)
{
    DBTOOLS::CloseDB();
    DBTOOLS::RecordsetPtr rs;
    // Without a connection both calls return false and leave a nonzero error code.
    EXPECT_FALSE(DBTOOLS::ExecSQL("UPDATE T SET A = 1", 0, false, true));
    EXPECT_NE(DBTOOLS::GetLastDBError(), 0);
    EXPECT_FALSE(DBTOOLS::OpenRS(rs, "SELECT 1", db::dbOpenSnapshot, 0, true));
    EXPECT_NE(DBTOOLS::GetLastDBError(), 0);
    EXPECT_FALSE(DBTOOLS::RSUpdate(nullptr, 1));
    EXPECT_EQ(DBTOOLS::GetLastRecid(0), 0);
}

}  // namespace
