// Workstations on one installation in a shared folder whose start database
// is also their data. A workstation whose program waits for its person, at
// the log-in window or with Benutzerrechte open, holds no lock on the file:
// another one starts, saves, reads and backs the file up meanwhile. Two or
// three workstations that start at once on a database that needs the schema
// upgrade upgrade it once, and all log in, also when the upgrade holds its
// transaction longer than the busy timeout.

#include <QDir>
#include <QProcess>
#include <memory>
#include <optional>
#include <vector>

#include "platform/db/Engine.h"
#include "shell/MeravoBASUpgrade.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/FileSystemKindSeam.h"
#include "tests/support/ProcessLocks.h"
#include "util/VBTools.h"

namespace {

class SharedFolderTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        // A shared folder: every file keeps the rollback journal.
        share.emplace("network");
        install();
        setIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"), QStringLiteral("Meravo.mdb"));
    }

    void TearDown() override
    {
        ShellFixture::TearDown();
        share.reset();
    }

    QString startDb() const { return dbFolder() + QStringLiteral("Meravo.mdb"); }
    void makeFourStepsBehind();
    void expectUpgradedOnce();
    void startAtOnce(const char *mode, int count);

    std::optional<testsupport::FileSystemIs> share;

    // Another workstation's program on the installation (see workstation_child).
    std::unique_ptr<QProcess> workstation(const char *mode, int n)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(WORKSTATION_CHILD),
                 {tmp.path(), iniFile(), path(QStringLiteral("run-other%1").arg(n)), QLatin1String(mode)});
        return p;
    }

    static QByteArray nextLine(QProcess &p)
    {
        while (!p.canReadLine()) {
            if (!p.waitForReadyRead(60000))
                return QByteArrayLiteral("<nothing>");
        }
        return p.readLine().trimmed();
    }

    static bool endedWell(QProcess &p)
    {
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // This workstation, while the other one's program waits for its person:
    // it holds no lock on the file; this one starts to its log-in and logs
    // in, saves an area, reads it back and backs the file up, with no box.
    void workMeanwhile(qint64 other, int round)
    {
        EXPECT_EQ(testsupport::locksOn(startDb(), other), QStringList());
        resetProgramState();
        testsupport::resetServices();
        whenLoginDialog([](Login &login) { typeLogin(login, QStringLiteral("SUPERVISOR"), QStringLiteral("quorta")); });
        ASSERT_TRUE(runMain()) << shownTexts().join(QLatin1Char('|')).toStdString();
        // Ten areas, each its own save; then every one is read back.
        for (int i = 0; i < 10; ++i) {
            const QString code = QStringLiteral("W%1-%2").arg(round).arg(i);
            EXPECT_TRUE(DBTOOLS::ExecSQL(
                QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH, BA_TYP) VALUES ('%1', 'Station %1', 1)")
                    .arg(code)));
        }
        DBTOOLS::RecordsetPtr rs;
        ASSERT_TRUE(DBTOOLS::OpenRS(
            rs,
            QStringLiteral("SELECT BA_BEZEICH FROM MV_BEREICH WHERE BA_CODE LIKE 'W%1-*' ORDER BY BA_CODE").arg(round),
            db::dbOpenSnapshot));
        ASSERT_TRUE(rs);
        QStringList names;
        for (; !rs->eof(); rs->moveNext())
            names << rs->value(0).toString();
        QStringList expected;
        for (int i = 0; i < 10; ++i)
            expected << QStringLiteral("Station W%1-%2").arg(round).arg(i);
        EXPECT_EQ(names, expected);
        rs.reset();
        EXPECT_EQ(shownTexts(), QStringList());
        const QString copy = path(QStringLiteral("backup%1.mdb").arg(round));
        QProcess backup;
        backup.start(QStringLiteral("sqlite3"), {startDb(), QStringLiteral(".backup '%1'").arg(copy)});
        ASSERT_TRUE(backup.waitForFinished(60000));
        EXPECT_EQ(backup.exitCode(), 0) << backup.readAllStandardError().toStdString();
        EXPECT_TRUE(QFileInfo(copy).size() > 0);
        EXPECT_EQ(testsupport::locksOn(startDb(), other), QStringList());
        resetProgramState();
    }
};

TEST_F(SharedFolderTest, AWorkstationWaitingForItsPersonShutsNoOtherOut)
{
    auto other = workstation("form", 1);
    ASSERT_EQ(nextLine(*other), QByteArrayLiteral("login"));
    {
        SCOPED_TRACE("the other workstation at its log-in window");
        workMeanwhile(other->processId(), 1);
    }
    other->write("\n");
    ASSERT_EQ(nextLine(*other), QByteArrayLiteral("started"));
    ASSERT_EQ(nextLine(*other), QByteArrayLiteral("form"));
    {
        SCOPED_TRACE("the other workstation with Benutzerrechte open");
        workMeanwhile(other->processId(), 2);
    }
    other->write("\n");
    EXPECT_EQ(nextLine(*other), QByteArrayLiteral("done"));
    EXPECT_TRUE(endedWell(*other));
}

// The start database as it was before the last four schema steps, noting
// every version stored, in the order stored.
void SharedFolderTest::makeFourStepsBehind()
{
    // The start database as it was before the last four schema steps.
    {
        auto d = db::engine().workspace(0)->openDatabase(startDb());
        ASSERT_TRUE(d) << db::engine().errors().description().toStdString();
        ASSERT_TRUE(d->dropColumn(QStringLiteral("MV_CHECKPOINT"), QStringLiteral("CHE_OBJEKT")));
        ASSERT_TRUE(d->dropColumn(QStringLiteral("MV_CHECKPOINT"), QStringLiteral("CHE_CHECKPOINT")));
        ASSERT_TRUE(d->dropColumn(QStringLiteral("MV_BEREICH"), QStringLiteral("BA_NOPRINT")));
        ASSERT_TRUE(d->execute(QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_DBVERSION = '40'")));
        // Every version stored, in the order stored.
        ASSERT_TRUE(d->execute(QStringLiteral("CREATE TABLE STORED_VERSIONS (V TEXT)"), db::dbSQLPassThrough));
        ASSERT_TRUE(d->execute(QStringLiteral("CREATE TRIGGER NOTE_VERSION AFTER UPDATE OF KL_DBVERSION ON "
                                              "MV_KLINIKDATEN WHEN NEW.KL_DBVERSION IS NOT OLD.KL_DBVERSION BEGIN "
                                              "INSERT INTO STORED_VERSIONS (V) VALUES (NEW.KL_DBVERSION); END"),
                               db::dbSQLPassThrough));
    }
}

// Each step ran once, the copy is forgotten, the columns are there.
void SharedFolderTest::expectUpgradedOnce()
{
    auto d = db::engine().workspace(0)->openDatabase(startDb(), 0, true);
    ASSERT_TRUE(d);
    auto rs = d->openRecordset(QStringLiteral("SELECT KL_DBVERSION, KL_SETTING FROM MV_KLINIKDATEN"),
                               db::dbOpenSnapshot);
    ASSERT_TRUE(rs && !rs->eof());
    EXPECT_EQ(rs->value(0).toString().toInt(), MeravoBAS::SchemaTargetVersion);
    EXPECT_EQ(VBTools::GetProfileValue(rs->value(1), QStringLiteral("AKTUALISIERUNG"), QStringLiteral("Sicherung")),
              QString());
    rs.reset();
    // Each step ran once: each version was stored once, one after the other.
    QStringList stored;
    for (auto v = d->openRecordset(QStringLiteral("SELECT V FROM STORED_VERSIONS ORDER BY rowid"), db::dbOpenSnapshot);
         v && !v->eof(); v->moveNext())
        stored << v->value(0).toString();
    EXPECT_EQ(stored, QStringList({QStringLiteral("41"), QStringLiteral("42"), QStringLiteral("43"), QStringLiteral("44")}));
    for (const char *column : {"CHE_OBJEKT", "CHE_CHECKPOINT"}) {
        bool found = false;
        for (const db::FieldInfo &f : d->tableFields(QStringLiteral("MV_CHECKPOINT")))
            found = found || f.name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0;
        EXPECT_TRUE(found) << column;
    }
    EXPECT_FALSE(QDir(dbFolder()).entryList({QStringLiteral("Meravo.mdb.v40.*.bak")}, QDir::Files).isEmpty());
}

// `count` workstations in `mode` come to their log-in windows, then all log
// in at once; each starts with no box.
void SharedFolderTest::startAtOnce(const char *mode, int count)
{
    std::vector<std::unique_ptr<QProcess>> workstations;
    for (int n = 1; n <= count; ++n)
        workstations.push_back(workstation(mode, n));
    for (auto &w : workstations)
        ASSERT_EQ(nextLine(*w), QByteArrayLiteral("login"));
    for (auto &w : workstations)
        w->write("\n");
    for (auto &w : workstations) {
        EXPECT_EQ(nextLine(*w), QByteArrayLiteral("started"));
        EXPECT_TRUE(endedWell(*w));
    }
}

TEST_F(SharedFolderTest, TwoWorkstationsStartingAtOnceUpgradeTheDatabaseOnce)
{
    makeFourStepsBehind();
    if (HasFatalFailure())
        return;
    startAtOnce("start", 2);
    expectUpgradedOnce();
}

// Three workstations start at once; the upgrade of the first holds its
// transaction well past the busy timeout. The others wait for it, find the
// database upgraded and log in: no box, no end.
TEST_F(SharedFolderTest, ThreeWorkstationsStartingAtOnceWaitForAnUpgradeLongerThanTheBusyTimeout)
{
    makeFourStepsBehind();
    if (HasFatalFailure())
        return;
    startAtOnce("upgrade", 3);
    expectUpgradedOnce();
}

}  // namespace
