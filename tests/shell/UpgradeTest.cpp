#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include "framework/GAUGE.h"
#include "framework/Gauger.h"
#include "platform/db/Compact.h"
#include "platform/db/SqliteBackend.h"
#include "platform/win/Paths.h"
#include "shell/MeravoBASDatenbank.h"
#include "shell/MeravoBASUpgrade.h"
#include "tests/shell/MainShellFixture.h"
#include "tests/support/FileSystemKindSeam.h"

namespace {

class UpgradeTest : public MainShellFixture {
protected:
    // The failed upgrade's box names the version and a reason, and its
    // entry in the system protocol says the same.
    void expectToldWithReason(const QString &box, int version)
    {
        const QString head = QStringLiteral("MSG9528 [ %1] [").arg(version);
        EXPECT_TRUE(box.startsWith(head)) << box.toStdString();
        EXPECT_FALSE(box.endsWith(QStringLiteral("[<VAR1>]"))) << box.toStdString();
        QString protocol;
        for (const QFileInfo &f : QDir(win::logFolder()).entryInfoList({QStringLiteral("*Systemprotokolle.HTML")})) {
            QFile file(f.filePath());
            if (file.open(QIODevice::ReadOnly))
                protocol += QString::fromUtf8(file.readAll());
        }
        EXPECT_TRUE(protocol.contains(head)) << protocol.toStdString();
    }
    // The backups in the database folder, oldest first.
    QStringList backups() const
    {
        return QDir(path("db")).entryList({QStringLiteral("*.bak")}, QDir::Files, QDir::Name);
    }
    // The first backup made before the upgrade from `version`; a name of no
    // file when there is none.
    QString backup(int version) const
    {
        const QString prefix = QFileInfo(dbFile()).fileName() + QStringLiteral(".v%1.").arg(version);
        for (const QString &name : backups())
            if (name.startsWith(prefix))
                return path("db/") + name;
        return path("db/") + prefix + QStringLiteral("none.bak");
    }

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

    // A new version-40 database in place of the current one, without backups.
    void freshVersion40Database()
    {
        DBTOOLS::CloseDB();
        QFile::remove(dbFile());
        for (const QString &name : backups())
            QFile::remove(path("db/") + name);
        makeVersion40Database(dbFile());
    }

    // The copy the database names for its running upgrade; "" when none.
    QString recordedBackup()
    {
        return VBTools::GetProfileValue(firstValue("SELECT KL_SETTING FROM MV_KLINIKDATEN"),
                                        QStringLiteral("AKTUALISIERUNG"), QStringLiteral("Sicherung"));
    }

    // Upgrades a version-40 database that fails at step 42 (its update is
    // refused); the trigger is gone afterwards, so the next start resumes.
    void failAtStep42()
    {
        ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(
            QStringLiteral(
                "CREATE TRIGGER stop BEFORE UPDATE ON MV_CHECKPOINT BEGIN SELECT RAISE(ABORT, 'no'); END"),
            db::dbSQLPassThrough));
        testsupport::messages().answerNext(ui::AnswerOk);  // the database's own error report
        EXPECT_FALSE(MeravoBAS::UpdateDBVersion());
        ASSERT_EQ(MeravoBAS::ReadDBVersion(), 42);
        ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(QStringLiteral("DROP TRIGGER stop"), db::dbSQLPassThrough));
        testsupport::resetServices();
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

// On a network file system the upgrade's backup is made with the rollback
// journal, and the upgraded database keeps it.
TEST_F(UpgradeTest, OnANetworkFileSystemTheBackupUsesTheRollbackJournal)
{
    const testsupport::FileSystemIs network("network");
    makeVersion40Database(dbFile());
    EXPECT_TRUE(MeravoBAS::UpdateDBVersion());
    expectFullyUpgraded();
    ASSERT_TRUE(QFileInfo(backup(40)).isFile());
    EXPECT_EQ(versionOf(backup(40)), 40);
    EXPECT_EQ(testsupport::journalHeaderOf(backup(40)), QByteArray("\1\1"));
    EXPECT_EQ(testsupport::journalHeaderOf(dbFile()), QByteArray("\1\1"));
    EXPECT_FALSE(QFile::exists(dbFile() + QStringLiteral("-wal")));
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
// the next start resumes at it with the first start's backup and makes none.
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
        freshVersion40Database();
        ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(QLatin1String(c.trigger), db::dbSQLPassThrough));
        testsupport::resetServices();
        testsupport::messages().answerNext(ui::AnswerOk);  // the database's own error report

        EXPECT_FALSE(MeravoBAS::UpdateDBVersion());
        // Ended with a failure's status, the step's reason told and in the
        // system protocol.
        EXPECT_TRUE(testsupport::exitRequests().requested());
        EXPECT_EQ(testsupport::exitRequests().code(), 1);
        ASSERT_FALSE(boxes().isEmpty());
        expectToldWithReason(boxes().last().text, c.failedAt);
        EXPECT_EQ(MeravoBAS::ReadDBVersion(), c.failedAt);
        EXPECT_TRUE(firstValue("SELECT DES_LINK FROM MV_DESINFEKT WHERE DES_CODE = 'D1'").isNull() ==
                    (c.failedAt == 40));
        // Step 42 added its columns before its update failed: they are gone.
        EXPECT_EQ(column("MV_CHECKPOINT", "CHE_OBJEKT"), nullptr);
        ASSERT_TRUE(QFileInfo(backup(40)).isFile());
        // The database names its copy before the first step.
        EXPECT_EQ(recordedBackup(), QFileInfo(backup(40)).fileName());
        const QDateTime written = QFileInfo(backup(40)).lastModified();

        // The second start resumes with the first start's copy, and a
        // completed upgrade names none.
        ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(QStringLiteral("DROP TRIGGER stop"), db::dbSQLPassThrough));
        testsupport::resetServices();
        EXPECT_TRUE(MeravoBAS::UpdateDBVersion());
        expectFullyUpgraded();
        EXPECT_EQ(QFileInfo(backup(40)).lastModified(), written);
        EXPECT_EQ(versionOf(backup(40)), 40);
        EXPECT_EQ(backups().size(), 1);
        EXPECT_EQ(recordedBackup(), QString());
    }
}

// Only the copy that this database names is taken for its upgrade: a
// recorded name of a missing file, of another file's backup or leading out
// of the folder gets a new copy, and the file it names stays as it was.
TEST_F(UpgradeTest, OnlyTheCopyThisDatabaseNamesIsReused)
{
    struct Case {
        const char *name;
        const char *recorded;  // the name in the database
        const char *planted;  // a file planted under that name, relative to the database folder
    };
    const Case cases[] = {
        {"missing copy", "Daten.mdb.v40.20260101-000000.bak", nullptr},
        {"another file's backup", "Alt.mdb.v40.20260101-000000.bak", "Alt.mdb.v40.20260101-000000.bak"},
        {"out of the folder", "Daten.mdb.v40/../../Daten.mdb.v40.x.bak", "../Daten.mdb.v40.x.bak"},
        {"no backup name", "Daten.mdb.v40.mdb", "Daten.mdb.v40.mdb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshVersion40Database();
        ASSERT_TRUE(DBTOOLS::ExecSQL(
            QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_DBVERSION = 42, KL_SETTING = '[AKTUALISIERUNG]\r\n"
                           "Sicherung=%1\r\n[EINSTELLUNGEN]\r\nDruckbest=1' WHERE KL_RECID > 0")
                .arg(QLatin1String(c.recorded))));
        if (c.planted)
            writeFile("db/" + QLatin1String(c.planted), "fremd");
        testsupport::resetServices();

        EXPECT_TRUE(MeravoBAS::UpdateDBVersion());
        EXPECT_EQ(MeravoBAS::ReadDBVersion(), 44);
        ASSERT_TRUE(QFileInfo(backup(42)).isFile()) << "a copy of its own";
        EXPECT_EQ(versionOf(backup(42)), 42);
        if (c.planted)
            EXPECT_EQ(readFile("db/" + QLatin1String(c.planted)), QByteArray("fremd"));
        // The clinic's own settings stay; the finished upgrade names no copy.
        EXPECT_EQ(recordedBackup(), QString());
        EXPECT_EQ(VBTools::GetProfileValue(firstValue("SELECT KL_SETTING FROM MV_KLINIKDATEN"),
                                           QStringLiteral("EINSTELLUNGEN"), QStringLiteral("Druckbest")),
                  QStringLiteral("1"));
    }
}

// The name is kept in the database, not taken from the folder: another
// database of the same name that fails later makes its own copy, and the
// copy of a database moved to another folder stays behind.
TEST_F(UpgradeTest, ACopyBelongsToTheDatabaseThatMadeIt)
{
    makeVersion40Database(dbFile());
    failAtStep42();
    ASSERT_EQ(backups().size(), 1);
    const QString first = backups().first();
    const QByteArray firstBytes = readFile("db/" + first);

    // The same database in another folder: its copy is not beside it.
    DBTOOLS::CloseDB();
    ASSERT_TRUE(QDir().mkpath(path("moved")));
    ASSERT_TRUE(QFile::copy(dbFile(), path("moved/Daten.mdb")));
    ASSERT_TRUE(MeravoBAS::OpenAsCurrent(path("moved/Daten.mdb")));
    EXPECT_TRUE(MeravoBAS::UpdateDBVersion());
    EXPECT_EQ(MeravoBAS::ReadDBVersion(), 44);
    EXPECT_EQ(QDir(path("moved")).entryList({QStringLiteral("*.bak")}, QDir::Files).size(), 1);

    // Another database under the first one's name, in its folder (another
    // clinic's: a copy of the same clinic record would be taken for its own).
    DBTOOLS::CloseDB();
    QFile::remove(dbFile());
    makeVersion40Database(dbFile());
    ASSERT_TRUE(DBTOOLS::ExecSQL("UPDATE MV_KLINIKDATEN SET KL_BEZEICH = 'Andere Klinik' WHERE KL_RECID > 0"));
    failAtStep42();
    EXPECT_EQ(backups().size(), 2);
    EXPECT_EQ(readFile("db/" + first), firstBytes) << "the first database's copy stays as it was";
    EXPECT_NE(recordedBackup(), first);
}

// A backup left by an earlier upgrade of another file of the same name is
// neither taken for this upgrade's nor overwritten.
TEST_F(UpgradeTest, EveryUpgradeGetsABackupOfItsOwn)
{
    makeVersion40Database(dbFile());
    ASSERT_TRUE(DBTOOLS::ExecSQL("UPDATE MV_KLINIKDATEN SET KL_BEZEICH = 'neu' WHERE KL_RECID > 0"));
    // A backup under the old name, and under the new names of the next
    // seconds the upgrade may read from the clock.
    QStringList earlier = {QFileInfo(dbFile()).fileName() + ".v40.bak"};
    for (int second = 1; second <= 5; ++second)
        earlier << QFileInfo(MeravoBAS::UpgradeBackupName(dbFile(), 40,
                                                          movingClock.current.addSecs(movingClock.reads + second)))
                       .fileName();
    for (const QString &name : earlier)
        writeFile("db/" + name, "frühere Sicherung einer anderen Datei");

    EXPECT_TRUE(MeravoBAS::UpdateDBVersion());
    expectFullyUpgraded();
    for (const QString &name : earlier)
        EXPECT_EQ(readFile("db/" + name), QByteArray("frühere Sicherung einer anderen Datei")) << name.toStdString();
    QStringList made = backups();
    for (const QString &name : earlier)
        made.removeAll(name);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(versionOf(path("db/") + made.first()), 40);
    std::unique_ptr<db::Database> copy = db::engine().openDatabase(path("db/") + made.first(), 0, true);
    ASSERT_TRUE(copy);
    auto rs = copy->openRecordset(QStringLiteral("SELECT KL_BEZEICH FROM MV_KLINIKDATEN"), db::dbOpenSnapshot);
    ASSERT_TRUE(rs && !rs->eof());
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("neu")) << "the new backup holds the upgraded file";
    rs.reset();
    copy->close();
}

// An upgrade killed before its end (kill -9) leaves its copy, which the
// undone upgrade named nowhere. The next start finds it and takes it for its
// own: no second copy is made, and that one stays as it was.
TEST_F(UpgradeTest, TheCopyOfAKilledUpgradeIsTakenAndNoSecondIsMade)
{
    makeVersion40Database(dbFile());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed with every step run, before the upgrade is stored.
        MeravoBAS::SetUpgradeHoldForTests([] { ::kill(::getpid(), SIGKILL); });
        MeravoBAS::UpdateDBVersion();
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_EQ(MeravoBAS::ReadDBVersion(), 40) << "the upgrade is undone";
    ASSERT_EQ(backups().size(), 1);
    ASSERT_EQ(recordedBackup(), QString()) << "the copy is named nowhere";
    const QString left = path("db/") + backups().first();
    const QDateTime written = QFileInfo(left).lastModified();

    testsupport::resetServices();
    EXPECT_TRUE(MeravoBAS::UpdateDBVersion());
    expectFullyUpgraded();
    EXPECT_TRUE(boxes().isEmpty()) << shownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(backups(), QStringList{QFileInfo(left).fileName()});
    EXPECT_EQ(QFileInfo(left).lastModified(), written);
    EXPECT_EQ(versionOf(left), 40);
}

// A copy beside the file under its backup name that is not this database's
// (another database's of the same name, an older state of the clinic record,
// no database at all) is left as it is, and the upgrade makes its own.
TEST_F(UpgradeTest, ACopyOfAnotherDatabaseLeftBesideIsNotTaken)
{
    const struct {
        const char *name;
        const char *change;  // made to this database after the copy
        bool database;
    } cases[] = {
        {"another clinic's database", "UPDATE MV_KLINIKDATEN SET KL_BEZEICH = 'Andere Klinik' WHERE KL_RECID > 0",
         true},
        {"no database", nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        freshVersion40Database();
        const QString planted = MeravoBAS::UpgradeBackupName(dbFile(), 40, movingClock.current.addDays(-1));
        if (c.database) {
            db::ErrorList errors;
            ASSERT_TRUE(db::compactDatabaseFile(dbFile(), planted, errors));
            ASSERT_TRUE(DBTOOLS::ExecSQL(QLatin1String(c.change)));
        } else {
            writeFile("db/" + QFileInfo(planted).fileName(), "keine Datenbank");
        }
        const QByteArray before = readFile("db/" + QFileInfo(planted).fileName());
        testsupport::resetServices();
        EXPECT_TRUE(MeravoBAS::UpdateDBVersion());
        EXPECT_EQ(MeravoBAS::ReadDBVersion(), 44);
        EXPECT_EQ(readFile("db/" + QFileInfo(planted).fileName()), before);
        EXPECT_EQ(backups().size(), 2);
    }
}

// The upgrade rebuilds the plan lines' table; the file gives the old pages
// back once the upgrade is stored, so it ends about as large as its copy
// from before the upgrade, in the write-ahead log and in the rollback
// journal of a network folder, and keeps every row.
TEST_F(UpgradeTest, TheUpgradedFileGivesBackThePagesItNoLongerUses)
{
    for (const char *kind : {"local", "network"}) {
        SCOPED_TRACE(kind);
        const testsupport::FileSystemIs fileSystem(kind);
        freshVersion40Database();
        const QString areas = QStringLiteral("0001\\").repeated(50);
        ASSERT_TRUE(DBTOOLS::ExecSQL(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                           "INSERT INTO MV_PLANUNG (PLA_ABLAUF, PLA_OBJEKT, PLA_STATION, PLA_WIE) "
                           "SELECT 0, 1, '%1', 'Wie ' || i FROM n")
                .arg(areas),
            DBTOOLS::PassThroughMode()));
        testsupport::resetServices();
        EXPECT_TRUE(MeravoBAS::UpdateDBVersion());
        EXPECT_EQ(MeravoBAS::ReadDBVersion(), 44);
        EXPECT_EQ(text("SELECT COUNT(*) FROM MV_PLANUNG WHERE PLA_STATION = '" + areas + "'"), QStringLiteral("3000"));
        const qint64 copy = QFileInfo(backup(40)).size();
        ASSERT_GT(copy, 500000);
        const qint64 upgraded =
            QFileInfo(dbFile()).size() + QFileInfo(dbFile() + QStringLiteral("-wal")).size();
        EXPECT_LT(upgraded, copy + copy / 4) << "copy " << copy << ", upgraded " << upgraded;
    }
}

TEST_F(UpgradeTest, NoStepRunsWithoutABackup)
{
    makeVersion40Database(dbFile());
    // A folder in the backup's place: the copy cannot be written. (No step
    // runs, so no step waits on the clock that stands still.)
    win::FakeClock standing;
    win::Clock::install(&standing);
    const QString name = MeravoBAS::UpgradeBackupName(dbFile(), 40, standing.now());
    ASSERT_TRUE(QDir().mkpath(name));
    EXPECT_FALSE(MeravoBAS::UpdateDBVersion());
    EXPECT_TRUE(testsupport::exitRequests().requested());
    EXPECT_EQ(testsupport::exitRequests().code(), 1);
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_TRUE(boxes().at(0).text.startsWith(QStringLiteral("MSG9401 [%1]").arg(name)));
    expectToldWithReason(boxes().at(1).text, 40);
    EXPECT_EQ(MeravoBAS::ReadDBVersion(), 40);
    EXPECT_TRUE(firstValue("SELECT DES_LINK FROM MV_DESINFEKT WHERE DES_CODE = 'D1'").isNull());
    win::Clock::install(&movingClock);
}

}  // namespace

namespace {

// Another workstation's upgrade is under way when this one starts its own
// (its transaction holds the file past the busy timeout): this one waits for
// it, the gauge saying so, reads the version again inside its transaction
// once the other has ended and runs no step; it makes no copy either.
TEST_F(UpgradeTest, AnUpgradeThatAnotherWorkstationFinishedMeanwhileRunsNoStep)
{
    freshVersion40Database();
    ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(QStringLiteral("CREATE TABLE STORED_VERSIONS (V TEXT)"),
                                              db::dbSQLPassThrough));
    ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(
        QStringLiteral("CREATE TRIGGER NOTE_VERSION AFTER UPDATE OF KL_DBVERSION ON MV_KLINIKDATEN "
                       "WHEN NEW.KL_DBVERSION IS NOT OLD.KL_DBVERSION BEGIN "
                       "INSERT INTO STORED_VERSIONS (V) VALUES (NEW.KL_DBVERSION); END"),
        db::dbSQLPassThrough));
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dbFile().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    db::registerJetExtensions(other);
    ASSERT_EQ(sqlite3_exec(other,
                           "BEGIN IMMEDIATE;"
                           "ALTER TABLE MV_CHECKPOINT ADD COLUMN CHE_OBJEKT INTEGER DEFAULT 0;"
                           "ALTER TABLE MV_CHECKPOINT ADD COLUMN CHE_CHECKPOINT INTEGER DEFAULT 0;"
                           "ALTER TABLE MV_BEREICH ADD COLUMN BA_NOPRINT INTEGER DEFAULT 0;"
                           "UPDATE MV_KLINIKDATEN SET KL_DBVERSION = '41'; UPDATE MV_KLINIKDATEN SET KL_DBVERSION = '42';"
                           "UPDATE MV_KLINIKDATEN SET KL_DBVERSION = '43'; UPDATE MV_KLINIKDATEN SET KL_DBVERSION = '44';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    const int busyTimeout = db::sqliteBusyTimeout();
    db::setSqliteBusyTimeout(200);
    // The other upgrade ends once this one shows that it waits for it.
    bool waitShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, qApp, [&] {
        if (waitShown || !GAUGE::GaugeWindow() ||
            GAUGE::GaugeWindow()->DisplayLab->text() != LanguageBas::GetMsgTextVar(9431, dbFile()))
            return;
        waitShown = true;
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        other = nullptr;
    });
    watch.start(10);
    testsupport::resetServices();
    EXPECT_TRUE(MeravoBAS::UpdateDBVersion());
    watch.stop();
    db::setSqliteBusyTimeout(busyTimeout);
    sqlite3_close(other);
    EXPECT_TRUE(waitShown);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_FALSE(testsupport::exitRequests().requested());
    EXPECT_EQ(MeravoBAS::ReadDBVersion(), 44);
    QStringList stored;
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT V FROM STORED_VERSIONS ORDER BY rowid"),
                                db::dbOpenSnapshot, 0, true));
    for (; rs && !rs->eof(); rs->moveNext())
        stored << rs->value(0).toString();
    rs.reset();
    EXPECT_EQ(stored, QStringList({QStringLiteral("41"), QStringLiteral("42"), QStringLiteral("43"), QStringLiteral("44")}));
    EXPECT_EQ(recordedBackup(), QString());
    EXPECT_EQ(backups(), QStringList());
}

}  // namespace
