// The admission refresh of the partner interface for all of 10,000 patients,
// half of them without their own admission row, through
// NorvexHygiene::RefreshAufnahmen, against a raw sqlite3 loop that reads the
// same patients and, with one prepared look-up and one prepared insert, adds
// the same rows to a copy of the admissions table (same columns, collation
// and indexes) in the same file. Each side runs in one transaction; each
// iteration removes the added rows first. The file is made by the program on
// a local disk, so in the write-ahead log; both sides write in that mode with
// the same synchronous, or the run fails.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QApplication>
#include <QTemporaryDir>

#include "bench/BenchJournal.h"
#include "bench/BenchMain.h"
#include "bench/BenchTiming.h"
#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "data/DataSchema.h"
#include "data/SQLDefinition.h"
#include "partner/NorvexHygiene.h"
#include "platform/db/Engine.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "platform/vb/Dates.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsGlobals.h"

namespace {

constexpr int Patients = 10000;

bool exec(sqlite3 *h, const QString &sql)
{
    return sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

qint64 count(sqlite3 *h, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &stmt, nullptr);
    const qint64 n = stmt && sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return n;
}

// The partner database, made through the system's own schema routines and
// filled through its statement builder.
struct PartnerDatabase {
    QTemporaryDir dir;
    QString file;
    bool ok = false;

    PartnerDatabase()
    {
        file = dir.path() + QStringLiteral("/partner.mdb");
        VBTools::InitGlobalValues(400);
        DBTOOLS::InitTabRegistry(400);
        DataInitialize::InitTabellen();
        db::setStatementRewriter(db::rewriteJetStatement);
        DBTOOLS::SetServerDefinition(ServerDefinition());
        GLOBAL::ProjektDefaults().DBKandorHygiene = false;
        GLOBAL::ProjektDefaults().MandantVersion = false;
        NorvexHygiene::RegisterCaseTables();
        NorvexHygiene::RegisterHygieneTables();
        DBTOOLS::SetCurrentDB(db::engine().workspace(0)->createDatabase(file));
        NorvexHygiene::PartnerRegistry partner;
        DataSchema::Description description;
        QString error;
        if (!DataSchema::Load(QStringLiteral(PARTNER_SCHEMA_FILE), description, error) ||
            !DataSchema::CreateSchema(description, {}, true))
            return;
        ok = DBTOOLS::DBBeginTrans(0, true);
        const double first = vb::DateSerial(2025, 1, 1) + vb::TimeSerial(9, 30, 0);
        for (int i = 1; i <= Patients && ok; ++i) {
            const vb::Variant number(QStringLiteral("P%1").arg(i));
            const vb::Variant date = vb::Variant::date(first + i % 400);
            SQLDefinition q;
            q.SQLInsert(vb::Variant(qint16(50)));
            q.SQLSet(QStringLiteral("RECID"), i);
            q.SQLSet(QStringLiteral("PATNR"), number);
            q.SQLSet(QStringLiteral("DATUM"), date);
            q.SQLSet(QStringLiteral("ABSCHLUSS"), vb::Variant::date(first + i % 400 + 6));
            q.SQLSet(QStringLiteral("KLINIK"), 1 + i % 3);
            ok = DBTOOLS::ExecSQL(q.SQL(), 0, false, true);
            if (ok && i % 2 == 0) {
                SQLDefinition a;
                a.SQLInsert(vb::Variant(qint16(66)));
                a.SQLSet(QStringLiteral("FALL"), i);
                a.SQLSet(QStringLiteral("KLINIK"), 1 + i % 3);
                a.SQLSet(QStringLiteral("NEW"), 0);
                a.SQLSet(QStringLiteral("AUFNAHMENR"), number);
                a.SQLSet(QStringLiteral("AUFNAHME"), date);
                a.SQLSet(QStringLiteral("STATION"), 3);
                ok = DBTOOLS::ExecSQL(a.SQL(), 0, false, true);
            }
        }
        ok = DBTOOLS::DBCommitTrans(0, true) && ok;
    }
};

PartnerDatabase &partnerDatabase()
{
    static PartnerDatabase d;
    return d;
}

// The copy of the admissions table that the baseline writes: the same
// declaration and indexes under another name, with the same rows.
bool makeBaselineTable(sqlite3 *h)
{
    QStringList statements;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(h, "SELECT sql FROM sqlite_master WHERE tbl_name = 'KVR_AUFNAHME' AND sql IS NOT NULL", -1,
                       &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        statements << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)))
                          .replace(QStringLiteral("KVR_AUFNAHME"), QStringLiteral("RAW_AUFNAHME"));
    sqlite3_finalize(stmt);
    if (statements.isEmpty())
        return false;
    for (const QString &sql : statements)
        if (!exec(h, sql))
            return false;
    return exec(h, QStringLiteral("INSERT INTO RAW_AUFNAHME SELECT * FROM KVR_AUFNAHME"));
}

// The same walk with prepared statements: every patient's own admission
// looked up, the missing ones inserted.
bool refreshRaw(sqlite3 *h)
{
    exec(h, QStringLiteral("BEGIN"));
    sqlite3_stmt *patients = nullptr, *lookUp = nullptr, *insert = nullptr;
    sqlite3_prepare_v2(h, "SELECT PAT_RECID, PAT_PATNR, PAT_DATUM, PAT_ABSCHLUSS, PAT_KLINIK FROM KVR_PATIENT", -1,
                       &patients, nullptr);
    sqlite3_prepare_v2(h, "SELECT AFN_RECID FROM RAW_AUFNAHME WHERE AFN_AUFNAHMENR = ? AND AFN_AUFNAHME = ?", -1,
                       &lookUp, nullptr);
    sqlite3_prepare_v2(h,
                       "INSERT INTO RAW_AUFNAHME (AFN_FALL, AFN_KLINIK, AFN_NEW, AFN_AUFNAHMENR, AFN_AUFNAHME, "
                       "AFN_ENTLASSUNG, AFN_STATION, AFN_FB, AFN_AUFNAHDIAG, AFN_ENTLASSDIAG) VALUES (?, ?, 1, ?, ?, ?, "
                       "0, 0, NULL, NULL)",
                       -1, &insert, nullptr);
    bool ok = patients && lookUp && insert;
    while (ok && sqlite3_step(patients) == SQLITE_ROW) {
        sqlite3_bind_value(lookUp, 1, sqlite3_column_value(patients, 1));
        sqlite3_bind_value(lookUp, 2, sqlite3_column_value(patients, 2));
        const bool found = sqlite3_step(lookUp) == SQLITE_ROW;
        sqlite3_reset(lookUp);
        if (found)
            continue;
        sqlite3_bind_value(insert, 1, sqlite3_column_value(patients, 0));
        sqlite3_bind_value(insert, 2, sqlite3_column_value(patients, 4));
        sqlite3_bind_value(insert, 3, sqlite3_column_value(patients, 1));
        sqlite3_bind_value(insert, 4, sqlite3_column_value(patients, 2));
        sqlite3_bind_value(insert, 5, sqlite3_column_value(patients, 3));
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(patients);
    sqlite3_finalize(lookUp);
    sqlite3_finalize(insert);
    return exec(h, ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")) && ok;
}

}  // namespace

void refreshAllPatients(benchmark::State &state)
{
    PartnerDatabase &d = partnerDatabase();
    sqlite3 *h = nullptr;
    sqlite3_open(d.file.toUtf8().constData(), &h);
    db::registerJetExtensions(h);
    sqlite3_busy_timeout(h, 10000);
    if (!d.ok || !makeBaselineTable(h)) {
        state.SkipWithError("the partner database could not be made");
        sqlite3_close(h);
        return;
    }
    OursAgainstBaseline timing;
    for (auto _ : state) {
        state.PauseTiming();
        exec(h, QStringLiteral("DELETE FROM KVR_AUFNAHME WHERE AFN_NEW = 1"));
        exec(h, QStringLiteral("DELETE FROM RAW_AUFNAHME WHERE AFN_NEW = 1"));
        state.ResumeTiming();
        bool oursOk = false, baseOk = false;
        timing.run([&] { oursOk = NorvexHygiene::RefreshAufnahmen(0, 0); }, [&] { baseOk = refreshRaw(h); });
        if (!oursOk || !baseOk || count(h, "SELECT COUNT(*) FROM KVR_AUFNAHME") != Patients ||
            count(h, "SELECT COUNT(*) FROM RAW_AUFNAHME") != Patients) {
            state.SkipWithError("a refresh did not add the missing admissions");
            break;
        }
        if (benchjournal::failsOnJournals(state, benchjournal::programJournal(), benchjournal::journalOf(h),
                                          benchjournal::ProgramMode))
            break;
    }
    sqlite3_close(h);
    timing.report(state);
}

BENCHMARK(refreshAllPatients)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = benchmain::runAll(argc, argv);
    DBTOOLS::CloseDB();
    return status;
}
