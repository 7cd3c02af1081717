// Opening the search list on a catalogue of 50,000 rows until its first page
// is shown (the statement run, the rows up to the list's limit read, the
// window built, filled and painted), against a raw sqlite3 prepared statement
// that reads the same rows of the same query in the same run.
//
// Every designation begins with the searched text, so both sides read the
// list's limit of rows and find that more are left.
//
// open: time of each side, ratio = ours / baseline. Ours must show the
// limit's rows, the baseline read them and one more. The catalogue's file is
// in the write-ahead log, as a file the program made on a local disk; both
// sides read it in that mode with the same synchronous, or the run fails.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QApplication>
#include <QTemporaryDir>

#include "bench/BenchJournal.h"
#include "bench/BenchMain.h"
#include "bench/BenchTiming.h"
#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/SeekCls.h"
#include "framework/SeekTab.h"
#include "platform/db/Engine.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Environment.h"
#include "util/ShellServices.h"

namespace {

constexpr int Rows = 50000;
constexpr int Shown = 300;  // the list's default limit

// The catalogue file and a sandbox for the program's settings, made once per run.
struct Catalog {
    QTemporaryDir dir;
    QString file;
    win::FakeEnvironment env;
    util::ShellServices shell;
    ui::ScriptedMessageService messages;

    Catalog()
    {
        env.windowsDir = dir.path() + QStringLiteral("/");
        env.programDir = dir.path() + QStringLiteral("/");
        win::Environment::install(&env);
        util::ShellServices::install(&shell);
        ui::MessageService::install(&messages);
        file = dir.path() + QStringLiteral("/catalog.db");
        sqlite3 *h = nullptr;
        sqlite3_open(file.toUtf8().constData(), &h);
        benchjournal::likeProgramFile(h);
        sqlite3_exec(h,
                     "CREATE TABLE MV_BEREICH (BA_RECID INTEGER PRIMARY KEY, BA_CODE VARCHAR(20), "
                     "BA_BEZEICH VARCHAR(100)); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO MV_BEREICH VALUES (?, ?, ?)", -1, &insert, nullptr);
        for (int i = 1; i <= Rows; ++i) {
            // Designations in an order other than the keys', so that the sort does work.
            const QByteArray code = "C" + QByteArray::number(i);
            const QByteArray name = "Bereich " + QByteArray::number((i * 7919) % Rows) + " Station Nord";
            sqlite3_bind_int(insert, 1, i);
            sqlite3_bind_text(insert, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h);

        db::setStatementRewriter(db::rewriteJetStatement);
        DBTOOLS::SetServerDefinition(ServerDefinition());
        DBTOOLS::SetCurrentDB(db::engine().openDatabase(file));
    }
};

const Catalog &catalog()
{
    static const Catalog c;
    return c;
}

const char *const RawQuery =
    "SELECT BA_RECID, BA_CODE, BA_BEZEICH FROM MV_BEREICH WHERE BA_BEZEICH LIKE 'Bereich%' ORDER BY BA_BEZEICH";

// The baseline: the first page and the test for one row more; the rows
// read, -1 when the statement fails.
int readRaw(sqlite3 *h)
{
    qint64 chars = 0;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(h, RawQuery, -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    int rows = 0;
    while (rows <= Shown && sqlite3_step(stmt) == SQLITE_ROW) {
        chars += sqlite3_column_int(stmt, 0);
        chars += sqlite3_column_bytes(stmt, 1);
        chars += sqlite3_column_bytes(stmt, 2);
        ++rows;
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(chars);
    return rows;
}

void BM_SeekOpen(benchmark::State &state)
{
    const Catalog &c = catalog();
    sqlite3 *h = nullptr;
    sqlite3_open_v2(c.file.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);

    QWidget form;
    form.setProperty("Tag", QStringLiteral("KATALOG"));
    form.resize(600, 400);
    auto *callBack = new ui::HiddenOptionButton(&form, QStringLiteral("SeekTabCallBack"));
    form.show();
    QCoreApplication::processEvents();

    OursAgainstBaseline timing;
    int shownRows = 0;
    int rawRows = 0;
    for (auto _ : state) {
        std::unique_ptr<SeekCls> seek;
        timing.run(
            [&] {
                seek = std::make_unique<SeekCls>();
                SQLDefinition sql;
                sql.SQLRecordMode(DBTOOLS::PassThroughMode());
                sql.SQLSelect(QStringLiteral("BA_RECID,BA_CODE, BA_BEZEICH"));
                sql.SQLFrom(QStringLiteral("MV_BEREICH"));
                sql.SQLWhere(QStringLiteral("BA_BEZEICH LIKE ") + DBTOOLS::SQLString(QStringLiteral("Bereich"), true));
                sql.SQLOrder(QStringLiteral("BA_BEZEICH"));
                seek->SeekTabShowSQL(&form, callBack, QStringLiteral("0|9|10|"), false, sql, false);
                if (SeekTab *window = seek->window())
                    window->Table->repaint();
            },
            [&] { rawRows = readRaw(h); });
        shownRows = seek->window() ? seek->window()->Table->DataRowCnt() : 0;
        seek->SeekUnload(false);
        seek.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (shownRows != Shown || rawRows != Shown + 1) {
            state.SkipWithError(
                QStringLiteral("rows: ours shows %1, the baseline read %2").arg(shownRows).arg(rawRows).toUtf8().constData());
            break;
        }
        if (benchjournal::failsOnJournals(state, benchjournal::programJournal(), benchjournal::journalOf(h),
                                          benchjournal::ProgramMode))
            break;
    }
    timing.report(state);
    state.counters["rows_shown"] = shownRows;
    sqlite3_close(h);
}
BENCHMARK(BM_SeekOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    return benchmain::runAll(argc, argv);
}
