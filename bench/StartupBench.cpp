// Start-up from the INI file to the open data database on a copy of the demo
// installation whose SUPERVISOR is the standard user (no login dialog, a fake
// main window), each iteration a first start of the program state, against
// raw sqlite3 doing the same opens, the integrity check and the reads: the
// start database exclusively with its check, the clinic record, the standard
// user and the project settings, the screen texts of the language database,
// then the data database with its table list and clinic record. The checks
// that our side must make on every open are made here too, as raw
// statements: the catalogue read that proves a file is a database, the
// journal mode looked at before WAL is switched on, the exclusive lock taken
// at once, and the language table's columns checked before they are named in
// a statement.
//
// The toolkit sets itself up once per process, at the first text measured
// and the first window painted (font database, raster engine): 10 to 20 ms
// that a run of starts would spread over its iterations, so that the ratio
// would change with their count. One untimed start of each side takes it
// before the timed ones; its time is reported on its own, as first_ours_ms
// and first_baseline_ms.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "bench/BenchTiming.h"
#include "data/DBTOOLS.h"
#include "framework/MainWindowService.h"
#include "framework/PrintStartService.h"
#include "platform/db/Engine.h"
#include "platform/db/SqliteBackend.h"
#include "platform/ui/ExitService.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Environment.h"
#include "platform/win/PrivateProfile.h"
#include "shell/ArbeitsPlatzCls.h"
#include "shell/Install.h"
#include "shell/MeravoBASStart.h"
#include "shell/ShellState.h"
#include "shell/User.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"

namespace {

class SilentMessages : public ui::MessageService {
public:
    int show(const QString &, const QString &, int) override { return ui::AnswerOk; }
};

struct Installation {
    QTemporaryDir dir;
    QString folder;
    QString program;
    bool ok = false;

    Installation()
    {
        folder = dir.path() + QStringLiteral("/demo");
        program = win::Environment::instance().programFolder();
        shell::InstallOptions o;
        o.folder = folder;
        o.programFolder = program;
        o.demoFolder = program + QStringLiteral("demo/");
        o.demo = true;
        o.supervisorPassword = QStringLiteral("QUORTA");
        QString error;
        ok = shell::Install(o, &error) == shell::InstallResult::Made;
        if (!ok) {
            fprintf(stderr, "install failed: %s\n", qPrintable(error));
            return;
        }
        auto d = db::engine().workspace(0)->openDatabase(folder + QStringLiteral("/db/Meravo.mdb"));
        ok = d && d->execute(QStringLiteral("UPDATE MV_USER SET USR_MENU = '1'"));
    }
    QByteArray file(const char *name) const { return (folder + QStringLiteral("/db/") + QLatin1String(name)).toUtf8(); }
};

Installation &installation()
{
    static Installation i;
    return i;
}

void resetProgram()
{
    DBTOOLS::CloseDB();
    LanguageBas::CloseLanguageDB();
    MeravoBAS::ReleaseInstanceLock();
    shell::ResetShellState();
    User::ResetUser();
    UserCls::reset();
    ArbeitsPlatzCls::reset();
    GLOBAL::ReleaseAll();
    win::PrivateProfile::clearCache();
    while (VBTools::WaitCursorLevel() > 0)
        VBTools::WaitCursorOff();
}

// Statements of the baseline that could not run; a baseline that skips
// work would make the ratio meaningless.
int rawFailures = 0;

void step(sqlite3 *h, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &s, nullptr) != SQLITE_OK) {
        fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(h));
        ++rawFailures;
        return;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(s, c));
    }
    sqlite3_finalize(s);
}

void rawStart(const Installation &inst)
{
    sqlite3 *start = nullptr;
    sqlite3_open_v2(inst.file("Meravo.mdb").constData(), &start, SQLITE_OPEN_READWRITE, nullptr);
    // The text columns use our collation: each connection of ours registers
    // it with the functions, and so does the baseline.
    db::registerJetExtensions(start);
    step(start, "PRAGMA locking_mode=EXCLUSIVE");
    step(start, "SELECT count(*) FROM sqlite_master");
    sqlite3_exec(start, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr);
    step(start, "PRAGMA journal_mode");
    step(start, "PRAGMA quick_check(1)");
    step(start, "SELECT * FROM MV_KLINIKDATEN");
    step(start, "SELECT USR_RECID, USR_PASSWORD FROM MV_USER");
    step(start, "SELECT count(*) FROM MV_USER WHERE USR_MENU = '1'");
    step(start, "SELECT * FROM MV_USER WHERE USR_MENU = '1'");
    step(start, "SELECT KL_SETTING FROM MV_KLINIKDATEN");
    sqlite3 *language = nullptr;
    const QByteArray lang = (inst.program + QStringLiteral("language.mdb")).toUtf8();
    sqlite3_open_v2(lang.constData(), &language, SQLITE_OPEN_READONLY, nullptr);
    step(language, "SELECT count(*) FROM sqlite_master");
    step(language, "PRAGMA table_info(Language)");
    step(language, "SELECT RECID, GermanSCR, GermanPRN FROM Language WHERE RECID < 6000 ORDER BY RECID");
    sqlite3_close_v2(start);
    sqlite3 *data = nullptr;
    sqlite3_open_v2(inst.file("Meravo50.mdb").constData(), &data, SQLITE_OPEN_READWRITE, nullptr);
    db::registerJetExtensions(data);
    step(data, "SELECT count(*) FROM sqlite_master");
    step(data, "PRAGMA journal_mode");
    step(data, "SELECT name FROM sqlite_master WHERE type = 'table'");
    step(data, "SELECT KL_CODE, KL_DBVERSION, KL_TYP FROM MV_KLINIKDATEN");
    sqlite3_close_v2(data);
    sqlite3_close_v2(language);
}

void BM_StartToDataDatabase(benchmark::State &state)
{
    Installation &inst = installation();
    if (!inst.ok) {
        state.SkipWithError("the demo installation could not be made");
        return;
    }
    framework::FakeMainWindow window;
    framework::PrintStartStandIn print;
    ui::RecordingExitService exits;
    SilentMessages messages;
    framework::MainWindowService::install(&window);
    framework::PrintStartService::install(&print);
    ui::ExitService::install(&exits);
    ui::MessageService::install(&messages);
    const QString commandLine = QStringLiteral(".INI=") + inst.folder + QStringLiteral("/Meravo.INI");
    QElapsedTimer first;
    resetProgram();
    first.start();
    const bool started = MeravoBAS::Main(commandLine);
    const double firstOursMs = double(first.nsecsElapsed()) / 1e6;
    first.start();
    rawStart(inst);
    const double firstBaselineMs = double(first.nsecsElapsed()) / 1e6;
    OursAgainstBaseline timing;
    for (auto _ : state) {
        if (!started) {
            state.SkipWithError("start-up failed");
            break;
        }
        resetProgram();
        timing.run(
            [&] {
                if (!MeravoBAS::Main(commandLine))
                    state.SkipWithError("start-up failed");
            },
            [&] { rawStart(inst); });
    }
    timing.report(state);
    state.counters["first_ours_ms"] = benchmark::Counter(firstOursMs);
    state.counters["first_baseline_ms"] = benchmark::Counter(firstBaselineMs);
    if (rawFailures > 0)
        state.SkipWithError("the baseline could not run all its statements");
    resetProgram();
    ui::MessageService::install(nullptr);
    ui::ExitService::install(nullptr);
    framework::PrintStartService::install(nullptr);
    framework::MainWindowService::install(nullptr);
}
BENCHMARK(BM_StartToDataDatabase)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
