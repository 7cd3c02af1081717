// The schema upgrade of a version-40 database with 50,000 plan lines and
// 5,000 objects, backup included, each iteration on a fresh copy with no
// backup beside it; against raw sqlite3 making the same backup and the same
// schema changes (the disinfectant links, the areas of the plan lines
// turned into a memo through a new column, the three new columns, the object
// marks) step by step in transactions of their own, then giving the pages the
// rebuilt table left back to the file system (VACUUM, the log truncated);
// each side's file must end at most a quarter larger than its backup. The database is made by
// the program on a local disk, so in the write-ahead log; both sides upgrade
// their copies in that mode with the same synchronous, or the run fails.
//
// The data layer pauses a second after adding a column before it fills it
// (the file engine's settling time, kept as it is); a clock that moves on a
// second at every reading lets those pauses pass, so the measure is the work
// done, not the waiting.

#include <benchmark/benchmark.h>

#include <QFileInfo>

#include "bench/BenchJournal.h"
#include "bench/BenchTiming.h"
#include "bench/ShellBench.h"
#include "shell/MeravoBASUpgrade.h"

namespace {

class SkippingClock : public win::Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime().addSecs(++m_reads); }

private:
    mutable qint64 m_reads = 0;
};

constexpr int PlanLines = 50000;
constexpr int Objects = 5000;

// A version-40 database: the current schema taken back to version 40, with rows.
bool makeVersion40(ShellBenchSandbox &box, const QString &file)
{
    if (!box.makeDatabase(file))
        return false;
    db::Database *database = DBTOOLS::CurrentDB();
    db::ColumnDef station;
    station.name = QStringLiteral("PLA_STATION");
    station.type = db::dbText;
    station.size = 255;
    bool ok = database->dropColumn(QStringLiteral("MV_CHECKPOINT"), QStringLiteral("CHE_OBJEKT")) &&
              database->dropColumn(QStringLiteral("MV_CHECKPOINT"), QStringLiteral("CHE_CHECKPOINT")) &&
              database->dropColumn(QStringLiteral("MV_BEREICH"), QStringLiteral("BA_NOPRINT")) &&
              database->alterColumn(QStringLiteral("MV_PLANUNG"), QStringLiteral("PLA_STATION"), station);
    DBTOOLS::CloseDB();
    sqlite3 *h = rawOpen(file);
    ok = ok && rawExec(h, "BEGIN");
    ok = ok && rawExec(h, "UPDATE MV_KLINIKDATEN SET KL_DBVERSION = 40");
    for (int i = 1; ok && i <= Objects; ++i)
        ok = rawExec(h, "INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_BEZEICH, CHE_GRUPPE) VALUES ('" + QByteArray::number(i) +
                            "', 'Objekt " + QByteArray::number(i) + "', 1)");
    for (int i = 1; ok && i <= 200; ++i)
        ok = rawExec(h, "INSERT INTO MV_DESINFEKT (DES_CODE, DES_BEZEICH, DES_TEXT1, DES_TEXT2) VALUES ('D" +
                            QByteArray::number(i) + "', 'Mittel " + QByteArray::number(i) + "', 'a', 'b')");
    for (int i = 1; ok && i <= PlanLines; ++i)
        ok = rawExec(h, "INSERT INTO MV_PLANUNG (PLA_ABLAUF, PLA_OBJEKT, PLA_STATION, PLA_WARUM, PLA_WIE) VALUES (0, " +
                            QByteArray::number(i % Objects + 1) + ", '0001\\0002\\', 'Warum " + QByteArray::number(i) +
                            "', 'Wie')");
    ok = ok && rawExec(h, "COMMIT");
    sqlite3_close(h);
    return ok;
}

// Whether the upgraded file (with its log) is at most a quarter larger than
// its backup from before the upgrade.
bool givenBack(const QString &file, const QString &backup)
{
    const qint64 copy = QFileInfo(backup).size();
    return copy > 0 && QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size() <= copy + copy / 4;
}

// `journal`: that of the connection, read at its end.
bool upgradeRaw(const QString &file, benchjournal::Journal &journal)
{
    sqlite3 *h = rawOpen(file);
    if (!h)
        return false;
    bool ok = rawExec(h, "VACUUM INTO '" + QFile::encodeName(file) + ".raw.bak'");
    ok = ok && rawExec(h, "BEGIN; UPDATE MV_DESINFEKT SET DES_LINK = 'INFO' WHERE DES_LINK IS NULL AND NOT DES_TEXT1 IS "
                          "NULL AND NOT DES_TEXT2 IS NULL; UPDATE MV_KLINIKDATEN SET KL_DBVERSION = 41; COMMIT");
    // The areas of a plan line become a memo the way the file engine changes
    // a column's type: a new column, the values copied, the old one dropped
    // (the table rewritten) and the new one renamed.
    ok = ok && rawExec(h, "BEGIN; ALTER TABLE MV_PLANUNG ADD PLA_STATIONTMP TEXT COLLATE JETNOCASE; "
                          "UPDATE MV_PLANUNG SET PLA_STATIONTMP = PLA_STATION WHERE PLA_RECID > 0; "
                          "ALTER TABLE MV_PLANUNG DROP COLUMN PLA_STATION; "
                          "ALTER TABLE MV_PLANUNG RENAME COLUMN PLA_STATIONTMP TO PLA_STATION");
    ok = ok && rawExec(h, "UPDATE MV_KLINIKDATEN SET KL_DBVERSION = 42; COMMIT");
    ok = ok && rawExec(h, "BEGIN; ALTER TABLE MV_CHECKPOINT ADD CHE_OBJEKT INTEGER DEFAULT 0; "
                          "UPDATE MV_CHECKPOINT SET CHE_OBJEKT = 0; ALTER TABLE MV_CHECKPOINT ADD CHE_CHECKPOINT INTEGER "
                          "DEFAULT 0; UPDATE MV_CHECKPOINT SET CHE_CHECKPOINT = 0; UPDATE MV_CHECKPOINT SET CHE_OBJEKT = "
                          "1 WHERE CHE_RECID > 0; UPDATE MV_KLINIKDATEN SET KL_DBVERSION = 43; COMMIT");
    ok = ok && rawExec(h, "BEGIN; ALTER TABLE MV_BEREICH ADD BA_NOPRINT INTEGER DEFAULT 0; UPDATE MV_BEREICH SET "
                          "BA_NOPRINT = 0; UPDATE MV_KLINIKDATEN SET KL_DBVERSION = 44; COMMIT");
    ok = ok && rawExec(h, "VACUUM") && rawExec(h, "PRAGMA wal_checkpoint(TRUNCATE)");
    ok = ok && rawCount(h, "SELECT KL_DBVERSION FROM MV_KLINIKDATEN") == 44;
    journal = benchjournal::journalOf(h);
    sqlite3_close(h);
    return ok && givenBack(file, file + QStringLiteral(".raw.bak"));
}

bool upgradeOurs(const QString &file, benchjournal::Journal &journal)
{
    DBTOOLS::SetCurrentDB(db::engine().openDatabase(file));
    const bool ok = DBTOOLS::CurrentDB() && MeravoBAS::UpdateDBVersion() && MeravoBAS::ReadDBVersion() == 44;
    journal = benchjournal::programJournal();
    DBTOOLS::CloseDB();
    const QStringList copies = QDir(QFileInfo(file).path()).entryList({QFileInfo(file).fileName() + QStringLiteral(".v40.*.bak")});
    return ok && copies.size() == 1 && givenBack(file, QFileInfo(file).dir().filePath(copies.first()));
}

}  // namespace

void upgradeVersion40(benchmark::State &state)
{
    ShellBenchSandbox box;
    const QString master = box.path("db/master.mdb");
    if (!makeVersion40(box, master)) {
        state.SkipWithError("the version-40 database could not be made");
        return;
    }
    SkippingClock clock;
    win::Clock::install(&clock);
    OursAgainstBaseline timing;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString ours = box.path(QStringLiteral("db/ours%1.mdb").arg(n));
        const QString raw = box.path(QStringLiteral("db/raw%1.mdb").arg(n++));
        QFile::copy(master, ours);
        QFile::copy(master, raw);
        state.ResumeTiming();
        bool oursOk = false, rawOk = false;
        benchjournal::Journal oursJournal, rawJournal;
        timing.run([&] { oursOk = upgradeOurs(ours, oursJournal); }, [&] { rawOk = upgradeRaw(raw, rawJournal); });
        if (!oursOk || !rawOk) {
            state.SkipWithError("an upgrade failed");
            break;
        }
        if (benchjournal::failsOnJournals(state, oursJournal, rawJournal, benchjournal::ProgramMode))
            break;
    }
    timing.report(state);
    win::Clock::install(nullptr);
}

BENCHMARK(upgradeVersion40)->Unit(benchmark::kMillisecond)->Iterations(3);

SHELL_BENCH_MAIN()
