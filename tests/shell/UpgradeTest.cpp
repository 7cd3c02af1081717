#include <QDir>
#include <QFile>

#include "shell/MeravoBASUpgrade.h"
#include "tests/shell/MainShellFixture.h"

namespace {

class UpgradeTest : public MainShellFixture {
protected:
    QString backup(int version) const { return MeravoBAS::UpgradeBackupName(dbFile(), version); }

    // The stored version of another database file, read on a connection of its own.
    static int versionOf(const QString &file)
    {
        std::unique_ptr<db::Database> other = db::engine().openDatabase(file, 0, true);
        if (!other)
            return -1;
        auto rs = other->openRecordset(QStringLiteral("SELECT KL_DBVERSION FROM MV_KLINIKDATEN"), db::dbOpenSnapshot);
        const int v = rs && !rs->eof() ? rs->value(0).toLong() : -1;
        rs.reset();
        other->close();
        return v;
    }

    const db::ColumnDef *column(const char *table, const char *name)
    {
        m_defs = DBTOOLS::CurrentDB()->columnDefs(QLatin1String(table));
        return findColumn(m_defs, QLatin1String(name));
    }

    void expectFullyUpgraded()
    {
        EXPECT_EQ(MeravoBAS::ReadDBVersion(), 44);
        // 40: only the disinfectant with both texts and no link.
        EXPECT_EQ(text("SELECT DES_LINK FROM MV_DESINFEKT WHERE DES_CODE = 'D1'"), QStringLiteral("INFO"));
        EXPECT_EQ(text("SELECT DES_LINK FROM MV_DESINFEKT WHERE DES_CODE = 'D2'"), QStringLiteral("blatt.pdf"));
        EXPECT_TRUE(firstValue("SELECT DES_LINK FROM MV_DESINFEKT WHERE DES_CODE = 'D3'").isNull());
        EXPECT_TRUE(firstValue("SELECT DES_LINK FROM MV_DESINFEKT WHERE DES_CODE = 'D4'").isNull());
        // 41: the areas of a plan line are a memo and keep their value.
        const db::ColumnDef *station = column("MV_PLANUNG", "PLA_STATION");
        ASSERT_NE(station, nullptr);
        EXPECT_EQ(station->type, db::dbMemo);
        EXPECT_EQ(text("SELECT PLA_STATION FROM MV_PLANUNG"), QStringLiteral("0001\\"));
        // 42: every existing entry is an object and no checkpoint.
        EXPECT_EQ(text("SELECT COUNT(*) FROM MV_CHECKPOINT WHERE CHE_OBJEKT = 1 AND CHE_CHECKPOINT = 0"),
                  QStringLiteral("2"));
        // 43: areas are printed.
        EXPECT_EQ(text("SELECT BA_NOPRINT FROM MV_BEREICH"), QStringLiteral("0"));
    }

    QList<db::ColumnDef> m_defs;
};

TEST_F(UpgradeTest, Version40IsBackedUpAndBroughtToTheCurrentVersion)
{
    makeVersion40Database(dbFile());
    EXPECT_TRUE(MeravoBAS::UpdateDBVersion());
    expectFullyUpgraded();
    EXPECT_TRUE(boxes().isEmpty()) << shownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(testsupport::exitRequests().requested());
    // The copy holds the database as it was before the first step.
    ASSERT_TRUE(QFileInfo(backup(40)).isFile());
    EXPECT_EQ(versionOf(backup(40)), 40);
    EXPECT_EQ(GAUGE::GaugeWindow(), nullptr);
}

TEST_F(UpgradeTest, CurrentDatabaseIsLeftAlone)
{
    makeVersion40Database(dbFile());
    ASSERT_TRUE(DBTOOLS::ExecSQL("UPDATE MV_KLINIKDATEN SET KL_DBVERSION = 44 WHERE KL_RECID > 0"));
    EXPECT_TRUE(MeravoBAS::UpdateDBVersion());
    EXPECT_FALSE(QFileInfo::exists(backup(44)));
    EXPECT_EQ(column("MV_BEREICH", "BA_NOPRINT"), nullptr);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(UpgradeTest, OlderVersionsOnlyCountUpToForty)
{
    makeVersion40Database(dbFile());
    ASSERT_TRUE(DBTOOLS::ExecSQL("UPDATE MV_KLINIKDATEN SET KL_DBVERSION = 37 WHERE KL_RECID > 0"));
    EXPECT_TRUE(MeravoBAS::UpdateDBVersion());
    expectFullyUpgraded();
    EXPECT_TRUE(QFileInfo(backup(37)).isFile());
}

TEST_F(UpgradeTest, NoClinicTableChangesNothing)
{
    makeVersion40Database(dbFile());
    ASSERT_TRUE(DBTOOLS::ExecSQL("DROP TABLE MV_KLINIKDATEN"));
    testsupport::resetServices();
    DBTOOLS::SetDBErrorMode(0);
    // The failed read is reported by the runtime; no step runs.
    MeravoBAS::UpdateDBVersion();
    EXPECT_FALSE(QFileInfo::exists(backup(0)));
    EXPECT_FALSE(testsupport::exitRequests().requested());
    EXPECT_EQ(column("MV_BEREICH", "BA_NOPRINT"), nullptr);
}

// A step that fails leaves nothing of itself; the steps before it stay, and
// the next start resumes at it with the first start's backup.
TEST_F(UpgradeTest, FailedStepIsUndoneAndResumedLater)
{
    struct Case {
        const char *name;
        const char *trigger;
        int failedAt;
    };
    const Case cases[] = {
        {"disinfectant links", "CREATE TRIGGER stop BEFORE UPDATE ON MV_DESINFEKT BEGIN SELECT RAISE(ABORT, 'no'); END",
         40},
        {"object marks", "CREATE TRIGGER stop BEFORE UPDATE ON MV_CHECKPOINT BEGIN SELECT RAISE(ABORT, 'no'); END", 42},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DBTOOLS::CloseDB();
        QFile::remove(dbFile());
        QFile::remove(backup(40));
        makeVersion40Database(dbFile());
        ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(QLatin1String(c.trigger), db::dbSQLPassThrough));
        testsupport::resetServices();
        testsupport::messages().answerNext(ui::AnswerOk);  // the database's own error report

        EXPECT_FALSE(MeravoBAS::UpdateDBVersion());
        EXPECT_TRUE(testsupport::exitRequests().requested());
        ASSERT_FALSE(boxes().isEmpty());
        EXPECT_EQ(boxes().last().text, msg(10000, QStringLiteral(" %1").arg(c.failedAt)));
        EXPECT_EQ(MeravoBAS::ReadDBVersion(), c.failedAt);
        EXPECT_TRUE(firstValue("SELECT DES_LINK FROM MV_DESINFEKT WHERE DES_CODE = 'D1'").isNull() ==
                    (c.failedAt == 40));
        // Step 42 added its columns before its update failed: they are gone.
        EXPECT_EQ(column("MV_CHECKPOINT", "CHE_OBJEKT"), nullptr);
        ASSERT_TRUE(QFileInfo(backup(40)).isFile());
        const QDateTime written = QFileInfo(backup(40)).lastModified();

        // The second start finds the first start's copy and keeps it.
        ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(QStringLiteral("DROP TRIGGER stop"), db::dbSQLPassThrough));
        testsupport::resetServices();
        EXPECT_TRUE(MeravoBAS::UpdateDBVersion());
        expectFullyUpgraded();
        EXPECT_EQ(QFileInfo(backup(40)).lastModified(), written);
        EXPECT_EQ(versionOf(backup(40)), 40);
    }
}

TEST_F(UpgradeTest, NoStepRunsWithoutABackup)
{
    makeVersion40Database(dbFile());
    // A folder in the backup's place: the copy cannot be written.
    ASSERT_TRUE(QDir().mkpath(backup(40)));
    EXPECT_FALSE(MeravoBAS::UpdateDBVersion());
    EXPECT_TRUE(testsupport::exitRequests().requested());
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_TRUE(boxes().at(0).text.startsWith(QStringLiteral("MSG9401 [%1]").arg(backup(40))));
    EXPECT_EQ(boxes().at(1).text, msg(10000, QStringLiteral(" 40")));
    EXPECT_EQ(MeravoBAS::ReadDBVersion(), 40);
    EXPECT_TRUE(firstValue("SELECT DES_LINK FROM MV_DESINFEKT WHERE DES_CODE = 'D1'").isNull());
}

}  // namespace
