// Start-up as the user waits for it: every start a new process, from the
// start of main() until the data database is open and the splash screen is
// gone (the main window's first paint is not waited for), on a copy of the
// demo installation whose SUPERVISOR is the standard user (no login dialog,
// a fake main window).
//
// Ours: the program's main() up to MeravoBAS::Main returning true.
// Baseline: a QApplication, one plain splash window of the same size with the
// same background, picture and texts, shown, painted and deleted, and raw
// sqlite3 making the opens and statements that a new process of ours makes:
// the start database exclusively with its integrity check, the clinic record,
// the standard user and the project settings, the screen texts of the
// language database, then the data database with its check, table list and
// clinic record. Every statement of the baseline is checked (prepared, run to
// its end, rows where rows are due, "ok" from a check); a side that fails
// ends the run with an error.
//
// The benchmark starts itself as a child for each start, ours and the
// baseline alternating, each child with a runtime and a log folder of its
// own; one untimed start after the install takes the first switch to WAL.
// Both sides then open the installation's files in the write-ahead log, which
// a file keeps, with SQLite's default synchronous; the baseline reads each
// file's journal mode and fails the run when it is not the log.
// ratio = median(ours_ms) / median(baseline_ms) per process; the second
// benchmark does the same on a data database with the 20,000 plan lines of
// the bulk tools' plan. warm_ratio: starts within this one process (the
// toolkit set up once, by an untimed start of each side), with the checked
// files and the picture cache forgotten before each start.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmapCache>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <list>

#include "bench/BenchMain.h"
#include "bench/PlanBench.h"
#include "data/DBTOOLS.h"
#include "framework/MainWindowService.h"
#include "framework/PrintStartService.h"
#include "platform/db/Engine.h"
#include "platform/db/SqliteBackend.h"
#include "platform/ui/ExitService.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/ProgramLook.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "platform/win/PrivateProfile.h"
#include "shell/ArbeitsPlatzCls.h"
#include "shell/Install.h"
#include "shell/MeravoBASStart.h"
#include "shell/ProgramLogo.h"
#include "shell/ShellState.h"
#include "shell/User.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"

namespace {

constexpr int StartsPerSide = 12;

// Started first thing in main(): a child's time is its time since.
QElapsedTimer g_sinceMain;
// A run that reported an error: the program ends non-zero.
bool g_failed = false;

void fail(benchmark::State &state, const std::string &why)
{
    g_failed = true;
    // The message is reported after the run: it must outlive this call.
    static std::list<std::string> messages;
    state.SkipWithError(messages.emplace_back(why).c_str());
}

class SilentMessages : public ui::MessageService {
public:
    int show(const QString &, const QString &, int) override { return ui::AnswerOk; }
};

struct Installation {
    QTemporaryDir dir;
    QString folder;
    QString language;
    bool ok = false;
    int children = 0;

    // The demo installation; with `planLines`, its data database holds the
    // 20,000 lines of the bulk tools' plan instead of the demo's.
    explicit Installation(bool planLines)
    {
        folder = dir.path() + QStringLiteral("/demo");
        const QString program = win::Environment::instance().programFolder();
        language = program + QStringLiteral("language.mdb");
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
        auto start = db::engine().workspace(0)->openDatabase(file("Meravo.mdb"));
        ok = start && start->execute(QStringLiteral("UPDATE MV_USER SET USR_MENU = '1'"));
        start.reset();
        if (ok && planLines)
            ok = fillPlan();
    }

    QString file(const char *name) const { return folder + QStringLiteral("/db/") + QLatin1String(name); }

    bool fillPlan()
    {
        sqlite3 *h = nullptr;
        bool done = sqlite3_open_v2(QFile::encodeName(file("Meravo50.mdb")).constData(), &h, SQLITE_OPEN_READWRITE,
                                    nullptr) == SQLITE_OK;
        // The text columns carry our collation.
        done = done && db::registerJetExtensions(h) == SQLITE_OK;
        auto exec = [&](const QString &sql) {
            if (done && sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                fprintf(stderr, "%s: %s\n", qPrintable(sql), sqlite3_errmsg(h));
                done = false;
            }
        };
        exec(QStringLiteral("BEGIN"));
        exec(QStringLiteral("DELETE FROM MV_PLANRELA"));
        exec(QStringLiteral("DELETE FROM MV_PLANUNG"));
        planbench::insertBulkPlanLines(exec);
        exec(QStringLiteral("COMMIT"));
        sqlite3_close_v2(h);
        return done;
    }

    // A child start of one side; its time in ms, or a negative number when
    // it failed (said on stderr).
    double startChild(const char *side)
    {
        const QString own = dir.path() + QStringLiteral("/child%1").arg(++children);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_RUNTIME_DIR", "XDG_STATE_HOME"}) {
            const QString folder = own + QLatin1Char('/') + QLatin1String(name);
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            env.insert(QLatin1String(name), folder);
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--start=") + QLatin1String(side), QStringLiteral("--folder=") + folder,
                 QStringLiteral("--language=") + language});
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            fprintf(stderr, "the %s start ended with %d\n", side, p.exitCode());
            return -1;
        }
        bool number = false;
        const double ms = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble(&number);
        return number ? ms : -1;
    }
};

Installation &installation(bool planLines)
{
    static Installation demo(false);
    if (!planLines)
        return demo;
    static Installation plan(true);
    return plan;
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
    // What a new process has not seen yet.
    db::forgetCheckedDatabaseFiles();
    QPixmapCache::clear();
}

// ---- Ours ----

// The services that the program installs and a fake main window.
struct OurServices {
    framework::FakeMainWindow window;
    framework::PrintStartStandIn print;
    ui::RecordingExitService exits;
    SilentMessages messages;

    OurServices()
    {
        framework::MainWindowService::install(&window);
        framework::PrintStartService::install(&print);
        ui::ExitService::install(&exits);
        ui::MessageService::install(&messages);
    }
    ~OurServices()
    {
        resetProgram();
        ui::MessageService::install(nullptr);
        ui::ExitService::install(nullptr);
        framework::PrintStartService::install(nullptr);
        framework::MainWindowService::install(nullptr);
    }
};

// Start-up on the installation: true when it reached the main window with
// the demo's data database open.
bool oursStart(const QString &folder)
{
    return MeravoBAS::Main(QStringLiteral(".INI=") + folder + QStringLiteral("/Meravo.INI")) &&
           DBTOOLS::CurrentDB() != nullptr && shell::AktuelleDatenbank() == QLatin1String("Meravo50.mdb");
}

// ---- The baseline ----

// A window as plain as a splash screen gets: the login window's size,
// background, picture and texts, painted at once.
class PlainSplash : public QWidget {
public:
    PlainSplash()
    {
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(569, 303);
        setWindowTitle(QStringLiteral("Benutzeranmeldung [in Meravo  Hygieneplanung]"));
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient background(0, 0, 0, height());
        background.setColorAt(0, QColor(0xe8, 0xf1, 0xf8));
        background.setColorAt(1, QColor(0xb9, 0xd3, 0xe6));
        // In bands, as the login window fills it.
        for (int y = 0; y < height(); y += 64)
            painter.fillRect(QRect(0, y, width(), qMin(64, height() - y)), background);
        painter.drawPixmap(QRect(16, 16, 56, 56), shell::ProgramLogo(56));
        painter.setFont(QFont(QStringLiteral("Arial"), 24, QFont::Bold));
        QRect title;
        painter.drawText(QRect(88, 14, 400, 40), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Meravo"), &title);
        painter.setFont(font());
        painter.drawText(QPoint(title.right() + 1, 14 + painter.fontMetrics().ascent()), QStringLiteral("®"));
        painter.setFont(QFont(QStringLiteral("Arial"), 15));
        painter.drawText(QRect(90, 58, 400, 30), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Hygieneplanung"));
    }
};

// Raw sqlite3 with every step checked: the first failure is kept.
class Raw {
public:
    QString failure;

    sqlite3 *open(const QString &file, int flags)
    {
        sqlite3 *h = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h, flags, nullptr) != SQLITE_OK)
            failed(h, "open " + file.toUtf8());
        // The text columns use our collation: each connection of ours
        // registers it with the functions, and so does the baseline.
        else if (db::registerJetExtensions(h) != SQLITE_OK)
            failed(h, "collation");
        return h;
    }

    // Runs `sql` to its end; its first row's first column, which must be
    // there (and be `expected` where one is given).
    QByteArray rows(sqlite3 *h, const char *sql, const char *expected = nullptr)
    {
        sqlite3_stmt *s = nullptr;
        if (!failure.isEmpty())
            return QByteArray();
        if (sqlite3_prepare_v2(h, sql, -1, &s, nullptr) != SQLITE_OK) {
            failed(h, sql);
            return QByteArray();
        }
        QByteArray first;
        int count = 0;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
                if (count == 0 && c == 0)
                    first = text ? QByteArray(text) : QByteArray();
                benchmark::DoNotOptimize(text);
            }
            ++count;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE)
            failed(h, sql);
        else if (count == 0)
            failure = QStringLiteral("%1: no rows").arg(QLatin1String(sql));
        else if (expected && first != expected)
            failure = QStringLiteral("%1: %2").arg(QLatin1String(sql), QString::fromUtf8(first));
        return first;
    }

    void exec(sqlite3 *h, const char *sql)
    {
        if (failure.isEmpty() && sqlite3_exec(h, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            failed(h, sql);
    }

private:
    void failed(sqlite3 *h, const QByteArray &what)
    {
        if (failure.isEmpty())
            failure = QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromUtf8(h ? sqlite3_errmsg(h) : "");
    }
};

// The baseline's start; "" when every step did its work, else what failed.
QString rawStart(const QString &folder, const QString &language)
{
    Raw raw;
    const QString db = folder + QStringLiteral("/db/");
    sqlite3 *start = raw.open(db + QStringLiteral("Meravo.mdb"), SQLITE_OPEN_READWRITE);
    raw.rows(start, "PRAGMA locking_mode=EXCLUSIVE", "exclusive");
    raw.rows(start, "SELECT count(*) FROM sqlite_master");
    raw.exec(start, "BEGIN EXCLUSIVE; COMMIT");
    raw.rows(start, "PRAGMA journal_mode", "wal");
    raw.rows(start, "PRAGMA quick_check(1)", "ok");
    sqlite3 *texts = raw.open(language, SQLITE_OPEN_READONLY);
    raw.rows(texts, "SELECT count(*) FROM sqlite_master");
    raw.rows(texts, "PRAGMA quick_check(1)", "ok");
    raw.rows(texts, "PRAGMA table_info(Language)");
    raw.rows(texts, "SELECT RECID, GermanSCR, GermanPRN FROM Language WHERE RECID < 6000 ORDER BY RECID");
    // The splash screen shows while the clinic record and the user are read.
    auto *splash = new PlainSplash;
    splash->show();
    splash->repaint();
    QApplication::processEvents();
    raw.rows(start, "SELECT * FROM MV_KLINIKDATEN");
    raw.rows(start, "SELECT USR_RECID, USR_PASSWORD FROM MV_USER");
    raw.rows(start, "SELECT count(*) FROM MV_USER WHERE USR_MENU = '1'", "1");
    raw.rows(start, "SELECT * FROM MV_USER WHERE USR_MENU = '1'");
    raw.rows(start, "SELECT KL_SETTING FROM MV_KLINIKDATEN");
    sqlite3_close_v2(start);
    sqlite3 *data = raw.open(db + QStringLiteral("Meravo50.mdb"), SQLITE_OPEN_READWRITE);
    raw.rows(data, "SELECT count(*) FROM sqlite_master");
    raw.rows(data, "PRAGMA journal_mode", "wal");
    raw.rows(data, "PRAGMA quick_check(1)", "ok");
    raw.rows(data, "SELECT name FROM sqlite_master WHERE type = 'table'");
    raw.rows(data, "SELECT KL_CODE, KL_DBVERSION, KL_TYP FROM MV_KLINIKDATEN");
    delete splash;
    sqlite3_close_v2(data);
    sqlite3_close_v2(texts);
    return raw.failure;
}

// ---- The runs ----

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// Starts within this process, alternating which side goes first; warm_ratio.
void warmStarts(benchmark::State &state, Installation &inst)
{
    OurServices services;
    QElapsedTimer timer;
    qint64 oursNs = 0, baseNs = 0;
    // The toolkit sets itself up at the first start in a process: one
    // untimed start of each side takes it.
    resetProgram();
    QString failure = oursStart(inst.folder) ? rawStart(inst.folder, inst.language)
                                             : QStringLiteral("our start-up failed");
    for (int i = 0; i < StartsPerSide && failure.isEmpty(); ++i) {
        resetProgram();
        for (int k = 0; k < 2; ++k) {
            timer.start();
            if ((i + k) % 2 == 0) {
                if (!oursStart(inst.folder))
                    failure = QStringLiteral("our start-up failed");
                oursNs += timer.nsecsElapsed();
            } else {
                const QString raw = rawStart(inst.folder, inst.language);
                baseNs += timer.nsecsElapsed();
                if (failure.isEmpty())
                    failure = raw;
            }
        }
    }
    if (!failure.isEmpty()) {
        fail(state, "warm start: " + failure.toStdString());
        return;
    }
    state.counters["warm_ours_ms"] = double(oursNs) / 1e6 / StartsPerSide;
    state.counters["warm_baseline_ms"] = double(baseNs) / 1e6 / StartsPerSide;
    state.counters["warm_ratio"] = baseNs > 0 ? double(oursNs) / double(baseNs) : 0.0;
}

void startProcesses(benchmark::State &state, bool planLines)
{
    Installation &inst = installation(planLines);
    if (!inst.ok) {
        fail(state, "the installation could not be made");
        return;
    }
    QList<double> ours, base;
    for (auto _ : state) {
        // The first start after the install switches the databases to WAL.
        if (inst.startChild("ours") < 0) {
            fail(state, "the first start failed");
            return;
        }
        for (int i = 0; i < StartsPerSide; ++i) {
            const char *sides[2] = {"ours", "raw"};
            for (int k = 0; k < 2; ++k) {
                const char *side = sides[(i + k) % 2];
                const double ms = inst.startChild(side);
                if (ms < 0) {
                    fail(state, std::string("a start failed: ") + side);
                    return;
                }
                (side == sides[0] ? ours : base).append(ms);
            }
        }
    }
    const double oursMs = median(ours);
    const double baseMs = median(base);
    state.counters["ours_ms"] = oursMs;
    state.counters["baseline_ms"] = baseMs;
    state.counters["ratio"] = baseMs > 0 ? oursMs / baseMs : 0.0;
    warmStarts(state, inst);
}

void BM_StartToDataDatabase(benchmark::State &state)
{
    startProcesses(state, false);
}
BENCHMARK(BM_StartToDataDatabase)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StartToDataDatabase20000PlanLines(benchmark::State &state)
{
    startProcesses(state, true);
}
BENCHMARK(BM_StartToDataDatabase20000PlanLines)->Unit(benchmark::kMillisecond)->Iterations(1);

// A child's start: its time since main() on stdout; 1 when it failed.
int childStart(int argc, char **argv, const QString &side, const QString &folder, const QString &language)
{
    if (side == QLatin1String("raw")) {
        QApplication app(argc, argv);
        const QString failure = rawStart(folder, language);
        const double ms = double(g_sinceMain.nsecsElapsed()) / 1e6;
        if (!failure.isEmpty()) {
            fprintf(stderr, "baseline: %s\n", qPrintable(failure));
            return 1;
        }
        printf("%.3f\n", ms);
        return 0;
    }
    // As the program's main() does it, with a fake main window.
    win::provideRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Meravo"));
    ui::ApplyProgramLook(app);
    OurServices services;
    const bool started = oursStart(folder);
    const double ms = double(g_sinceMain.nsecsElapsed()) / 1e6;
    if (!started) {
        fprintf(stderr, "our start-up failed\n");
        return 1;
    }
    printf("%.3f\n", ms);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    g_sinceMain.start();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QString side, folder, language;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--start=")))
            side = a.mid(8);
        else if (a.startsWith(QLatin1String("--folder=")))
            folder = a.mid(9);
        else if (a.startsWith(QLatin1String("--language=")))
            language = a.mid(11);
    }
    if (!side.isEmpty())
        return childStart(argc, argv, side, folder, language);

    // The starts in this process take a lock and write a protocol: in
    // folders of this run, never the user's own.
    QTemporaryDir own;
    if (!own.isValid())
        return 1;
    for (const char *name : {"XDG_RUNTIME_DIR", "XDG_STATE_HOME"}) {
        const QString folder = own.path() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, QFile::encodeName(folder));
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = benchmain::runAll(argc, argv);
    return g_failed ? 1 : status;
}
