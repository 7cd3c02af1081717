// The objects catalogue on a large clinic: 50,000 objects in 20 groups, the
// first object written for 20,000 plan lines (three area rows each).
//
// search:      a designation criterion matching every object, from the edit
//              of SuchTab until SuchErgTab shows its first page (1500 rows,
//              message 5601), against raw sqlite3 reading the same rows of
//              the same statement. Target: ratio <= 2.0. The peak memory of
//              each side is measured in a process of its own (this program
//              started again with --memory-side): mem_ratio <= 2.0.
// save:        one changed and one new object saved through the form against
//              the same statements in raw sqlite3 (the duplicate check before
//              and again inside the write). Target: ratio <= 3.0.
// groupChange: the group of the first object changed and saved (its plans'
//              area rows regrouped) against raw sqlite3 doing the same work in
//              one transaction. Target: ratio <= 2.0.
//
// The clinic's file is made by the program on a local disk, so in the
// write-ahead log; both sides work on it in that mode with the same
// synchronous, or the run fails.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "bench/BenchJournal.h"
#include "bench/BenchMain.h"
#include "bench/BenchTiming.h"
#include "catalogs/Checkpoints.h"
#include "catalogs/Katalog.h"
#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "data/DataSchema.h"
#include "data/SQLDefinition.h"
#include "framework/HandOver.h"
#include "framework/SeekCls.h"
#include "platform/db/Engine.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Environment.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

namespace {

constexpr int Objects = 50000;
constexpr int Groups = 20;
constexpr int Plans = 20000;
constexpr int ShownRows = 1500;
const QString Criterion = QStringLiteral("Objekt");
const QString ObjectCondition = QStringLiteral(" CHE_RECID = CHE_RECID AND GRUPPEN_ID.GRUPPE =  201");

// Fills a new database file (made from the schema description) with the
// clinic; raw sqlite3 for speed.
bool fillClinic(const QString &file)
{
    sqlite3 *h = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &h) != SQLITE_OK)
        return false;
    auto exec = [h](const QString &sql) {
        return sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    bool ok = exec(QStringLiteral("BEGIN"));
    for (int g = 1; g <= Groups; ++g)
        ok = ok && exec(QStringLiteral("INSERT INTO MV_GRUPPEN (GRP_TYP, GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_GRUPPE, "
                                       "GRP_POSITION) VALUES (%1, %1, 'G%1', 'Gruppe %1', 201, %1)")
                            .arg(g));
    sqlite3_stmt *s = nullptr;
    ok = ok && sqlite3_prepare_v2(h,
                                  "INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE, CHE_POSITION, "
                                  "CHE_OBJEKT, CHE_CHECKPOINT) VALUES (?, ?, ?, ?, ?, 1, 0)",
                                  -1, &s, nullptr) == SQLITE_OK;
    for (int o = 1; ok && o <= Objects; ++o) {
        const QByteArray code = QStringLiteral("O%1").arg(o).toUtf8();
        const QByteArray name = QStringLiteral("Objekt %1").arg((o * 7919) % Objects, 5, 10, QLatin1Char('0')).toUtf8();
        sqlite3_bind_int(s, 1, o);
        sqlite3_bind_text(s, 2, code.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 4, o % Groups + 1);
        sqlite3_bind_int(s, 5, o % 50);
        ok = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    for (int p = 1; ok && p <= Plans; ++p) {
        ok = exec(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_RECID, PLA_OBJEKT, PLA_ABLAUF) VALUES (%1, 1, 0)").arg(p));
        for (int a = 0; ok && a < 3; ++a)
            ok = exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES "
                                     "(%1, %2, 0, 2)")
                          .arg(p)
                          .arg((p + a * 100) % 300 + 1));
    }
    ok = ok && exec(QStringLiteral("COMMIT"));
    sqlite3_close(h);
    return ok;
}

// The program's runtime around an existing clinic file: sandbox folders, the
// built language database, rights, the table registry.
struct Runtime {
    QTemporaryDir dir;
    win::FakeEnvironment env;
    util::ShellServices shell;
    ui::ScriptedMessageService messages;

    Runtime()
    {
        env.windowsDir = dir.path() + QStringLiteral("/");
        env.programDir = dir.path() + QStringLiteral("/");
        env.variables.insert(QStringLiteral("XDG_STATE_HOME"), dir.path());
        win::Environment::install(&env);
        shell.setFolder(17, dir.path() + QStringLiteral("/"));
        util::ShellServices::install(&shell);
        ui::MessageService::install(&messages);
        GLOBAL::ReleaseAll();
        LanguageBas::InitLanguage(6000, QString(), QString(), QStringLiteral(MERAVO_LANGUAGE_FOLDER), true);
        VBTools::InitGlobalValues(400);
        VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(true));
        GLOBAL::ProjektDefaults().UserCanDel = true;
        GLOBAL::ProjektDefaults().UserCanNew = true;
        GLOBAL::ProjektDefaults().UserCanModify = true;
        DBTOOLS::InitTabRegistry(400);
        DataInitialize::InitTabellen();
        framework::ResetHandOver();
        db::setStatementRewriter(db::rewriteJetStatement);
        DBTOOLS::SetServerDefinition(ServerDefinition());
    }

    bool open(const QString &file)
    {
        DBTOOLS::SetCurrentDB(db::engine().openDatabase(file));
        const DBTOOLS::RowCount rows = DBTOOLS::CountRecords(201);
        return rows.known() && rows.value() > 0;
    }
};

// The clinic file, made once per run.
struct Clinic {
    QTemporaryDir dir;
    QString file;
    bool ok = false;

    Clinic()
    {
        // MERAVO_BENCH_CLINIC keeps the clinic in a file of one's choice
        // (made when missing), for repeated runs.
        file = qEnvironmentVariable("MERAVO_BENCH_CLINIC", dir.path() + QStringLiteral("/Meravo.mdb"));
        if (QFileInfo::exists(file)) {
            ok = true;
            return;
        }
        DataSchema::Description d;
        QString error;
        ok = DataSchema::Load(QStringLiteral(MERAVO_SCHEMA_FILE), d, error) &&
             DataSchema::CreateDatabaseFile(file, d, {}, true);
        if (!ok)
            std::fprintf(stderr, "%s %s\n", qPrintable(error), qPrintable(DataSchema::LastError()));
        DBTOOLS::CloseDB();
        ok = ok && fillClinic(file);
    }
};

Runtime &sandbox()
{
    static Runtime r;
    return r;
}

Clinic &clinic()
{
    sandbox();
    static Clinic c;
    return c;
}

Runtime &runtime()
{
    static const bool opened = sandbox().open(clinic().file);
    Q_UNUSED(opened);
    return sandbox();
}

// Raw sqlite3 on the same file, with the same functions and collation.
struct Raw {
    sqlite3 *h = nullptr;
    explicit Raw(const QString &file)
    {
        sqlite3_open(file.toUtf8().constData(), &h);
        db::registerJetExtensions(h);
        sqlite3_busy_timeout(h, 5000);
    }
    ~Raw() { sqlite3_close(h); }
    bool exec(const QString &sql) const
    {
        if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(200)), sqlite3_errmsg(h));
        return false;
    }
    // Steps at most `limit` rows (all when 0), reading every column as text;
    // the rows read.
    int read(const QString &sql, int limit, QStringList *texts = nullptr) const
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(200)), sqlite3_errmsg(h));
            return -1;
        }
        const int columns = sqlite3_column_count(s);
        int rows = 0;
        while ((limit == 0 || rows < limit) && sqlite3_step(s) == SQLITE_ROW) {
            QString row;
            for (int c = 0; c < columns; ++c) {
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
                row += QString::fromUtf8(t, sqlite3_column_bytes(s, c));
                row += QLatin1Char('\t');
            }
            if (texts)
                texts->append(row);
            ++rows;
        }
        sqlite3_finalize(s);
        return rows;
    }
};

QString sqliteText(const QString &jet)
{
    return db::rewriteJetStatement(jet);
}

// The search statement exactly as the form builds it.
QString searchStatement(Checkpoints *form)
{
    Katalog::InitSeekGroupSwitch(false);
    form->SuchTab->setCellText(5, 1, Criterion);
    SQLDefinition statement;
    Katalog::BuildSeekStatementFor(statement, 201, form->SuchTab, 5, ObjectCondition, true, false,
                                   framework::HandOver().PlanungsArt);
    form->SuchTab->setCellText(5, 1, QString());
    return sqliteText(statement.SQL());
}

Checkpoints *openForm()
{
    auto *form = CatalogueForm::make<Checkpoints>(nullptr);
    form->show();
    return form;
}

// Types the criterion and ends the edit as the user does; the first page is
// painted.
int searchThroughForm(Checkpoints *form)
{
    form->SuchTab->setCellText(5, 1, Criterion);
    emit form->SuchTab->editModeChanged(5, 1, 0, true);
    form->SuchErgTab->repaint();
    return form->seek() && form->seek()->SeekTabLoaded() ? form->SuchErgTab->DataRowCnt() : 0;
}

// The peak resident size of this process (VmHWM: unlike the resource usage's
// maximum, it is not carried over from the parent through fork and exec).
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// One side of the search in this process (started with --memory-side): the
// form's search, or raw sqlite3 reading the rows of the form's statement
// (given by the parent, so that this side makes no form). Prints the rows and
// the peak resident size in KiB.
int memorySide(const char *side, const QString &file, const QString &statement)
{
    static Runtime r;
    if (!r.open(file))
        return 2;
    int rows = 0;
    Checkpoints *form = nullptr;
    if (std::strcmp(side, "ours") == 0) {
        form = openForm();
        rows = searchThroughForm(form);
    } else {
        QStringList texts;
        rows = Raw(file).read(statement, ShownRows + 1, &texts) - 1;
    }
    std::printf("%d %ld\n", rows, peakKb());
    std::fflush(stdout);
    delete form;
    DBTOOLS::CloseDB();
    return rows == ShownRows ? 0 : 3;
}

long childPeak(const QString &side, const QString &statement)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory-side"), side, clinic().file, statement});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "the %s side failed (%d): %s\n", qPrintable(side), p.exitCode(),
                     (p.readAllStandardOutput() + p.readAllStandardError()).constData());
        return -1;
    }
    return QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char(' '), 1).trimmed().toLong();
}

void search(benchmark::State &state)
{
    if (!clinic().ok) {
        state.SkipWithError("cannot make the clinic");
        return;
    }
    Runtime &r = runtime();
    Checkpoints *form = openForm();
    const QString sql = searchStatement(form);
    Raw raw(clinic().file);
    OursAgainstBaseline timing;
    int ours = 0;
    int base = 0;
    for (auto _ : state) {
        r.messages.clear();
        timing.run([&] { ours = searchThroughForm(form); },
                   [&] {
                       QStringList texts;
                       base = raw.read(sql, ShownRows + 1, &texts) - 1;
                       benchmark::DoNotOptimize(texts);
                   });
        if (ours != ShownRows || base != ShownRows || r.messages.shown().isEmpty()) {
            state.SkipWithError("the first page differs");
            break;
        }
        if (benchjournal::failsOnJournals(state, benchjournal::programJournal(), benchjournal::journalOf(raw.h),
                                          benchjournal::ProgramMode))
            break;
    }
    timing.report(state);
    delete form;
    const long oursKb = childPeak(QStringLiteral("ours"), sql);
    const long baseKb = childPeak(QStringLiteral("baseline"), sql);
    state.counters["peak_ours_kb"] = double(oursKb);
    state.counters["peak_baseline_kb"] = double(baseKb);
    state.counters["mem_ratio"] = baseKb > 0 ? double(oursKb) / double(baseKb) : 0.0;
}

void setGroup(Checkpoints *form, int group)
{
    form->Listtab->setCellText(1, 1, QString::number(group));
    form->Listtab->setCellText(2, 1, QStringLiteral("G%1").arg(group));
}

void type(QLineEdit *box, const QString &text)
{
    box->setText(text);
    emit box->textEdited(text);
}

// The statements of one object's save as the form runs them, on raw sqlite3.
bool rawSave(const Raw &raw, qint32 recid, const QString &code, const QString &name, int group)
{
    const QString q = QStringLiteral("'");
    auto quoted = [&q](QString s) { return q + s.replace(q, QStringLiteral("''")) + q; };
    const QString duplicates =
        sqliteText(QStringLiteral("SELECT * FROM MV_CHECKPOINT WHERE CHE_BEZEICH LIKE %1 OR CHE_CODE = %2")
                       .arg(quoted(name), quoted(code)));
    bool ok = raw.read(duplicates, 0) >= 0;
    // The check again inside the write, as an entry stored meanwhile counts.
    ok = ok && raw.exec(QStringLiteral("BEGIN IMMEDIATE")) && raw.read(duplicates, 0) >= 0;
    if (recid == 0) {
        ok = ok && raw.exec(sqliteText(QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_BEZEICH) VALUES (%1, %2)")
                                           .arg(quoted(code), quoted(name))));
        recid = qint32(sqlite3_last_insert_rowid(raw.h));
    }
    ok = ok && raw.exec(sqliteText(QStringLiteral("UPDATE MV_CHECKPOINT SET CHE_CODE = %1, CHE_BEZEICH = %2, "
                                                  "CHE_OBJEKT = 1, CHE_CHECKPOINT = 0, CHE_SYMBOL = 0, CHE_GRUPPE = %3, "
                                                  "CHE_POSITION = 999999, CHE_LINK = '' WHERE CHE_RECID = %4")
                                       .arg(quoted(code), quoted(name))
                                       .arg(group)
                                       .arg(recid)));
    ok = ok && raw.read(QStringLiteral("SELECT * FROM MV_CHECKPOINT WHERE CHE_RECID = %1").arg(recid), 0) == 1;
    ok = ok && raw.read(QStringLiteral("SELECT GRP_RECID, GRP_CODE, GRP_BEZEICH FROM MV_GRUPPEN WHERE GRP_RECID = %1")
                            .arg(group),
                        0) == 1;
    ok = ok && raw.read(QStringLiteral("SELECT SYM_RECID, SYM_CODE, SYM_BEZEICH FROM %1 WHERE SYM_RECID = 0").arg(DBTOOLS::GetTabName(200)), 0) >= 0;
    return raw.exec(QString::fromLatin1(ok ? "COMMIT" : "ROLLBACK")) && ok;
}

void save(benchmark::State &state)
{
    if (!clinic().ok) {
        state.SkipWithError("cannot make the clinic");
        return;
    }
    Runtime &r = runtime();
    Checkpoints *form = openForm();
    Raw raw(clinic().file);
    OursAgainstBaseline timing;
    static int round = 0;  // over the runs, so that every new code is new
    bool ok = true;
    for (auto _ : state) {
        ++round;
        r.messages.clear();
        timing.run(
            [&] {
                form->DisplayStammData(2);
                type(form->Bezeich, QStringLiteral("Geändert %1").arg(round));
                form->BMAccept->click();
                form->BMAccept->click();
                type(form->Code, QStringLiteral("N%1").arg(round));
                type(form->Bezeich, QStringLiteral("Neu %1").arg(round));
                setGroup(form, 3);
                form->BMAccept->click();
                ok = ok && form->state() == 0 && r.messages.shown().isEmpty();
            },
            [&] {
                ok = ok && rawSave(raw, 3, QStringLiteral("O3"), QStringLiteral("Roh geändert %1").arg(round), 4);
                ok = ok && rawSave(raw, 0, QStringLiteral("R%1").arg(round), QStringLiteral("Roh neu %1").arg(round), 3);
            });
        if (!ok) {
            for (const auto &b : r.messages.shown())
                std::fprintf(stderr, "box: %s\n", qPrintable(b.text));
            std::fprintf(stderr, "state %d\n", form->state());
            state.SkipWithError("a save failed");
            break;
        }
        if (benchjournal::failsOnJournals(state, benchjournal::programJournal(), benchjournal::journalOf(raw.h),
                                          benchjournal::ProgramMode))
            break;
    }
    timing.report(state);
    delete form;
}

void groupChange(benchmark::State &state)
{
    if (!clinic().ok) {
        state.SkipWithError("cannot make the clinic");
        return;
    }
    Runtime &r = runtime();
    Checkpoints *form = openForm();
    Raw raw(clinic().file);
    OursAgainstBaseline timing;
    int group = 2;
    bool ok = true;
    for (auto _ : state) {
        group = group == 2 ? 5 : 2;
        r.messages.clear();
        timing.run(
            [&] {
                form->DisplayStammData(1);
                setGroup(form, group);
                form->SetFormMode();
                form->BMAccept->click();
                ok = ok && form->state() == 0 && r.messages.shown().isEmpty();
            },
            [&] {
                // Another group than the form's, so that either side, run
                // first, leaves the other a real change.
                const int rawGroup = 7;
                bool done = raw.exec(QStringLiteral("BEGIN")) &&
                            raw.exec(QStringLiteral("UPDATE MV_CHECKPOINT SET CHE_GRUPPE = %1 WHERE CHE_RECID = 1")
                                         .arg(rawGroup));
                QStringList plans;
                done = done && raw.read(QStringLiteral("SELECT PLA_RECID FROM MV_PLANUNG WHERE PLA_OBJEKT = 1"), 0, &plans) > 0;
                for (QString &p : plans)
                    p.chop(1);
                done = done && raw.exec(QStringLiteral("UPDATE MV_PLANRELA SET PR_GRUPPE = %1 WHERE PR_PLAN IN (%2)")
                                            .arg(rawGroup)
                                            .arg(plans.join(QLatin1Char(','))));
                ok = ok && raw.exec(QString::fromLatin1(done ? "COMMIT" : "ROLLBACK")) && done;
            });
        if (!ok) {
            state.SkipWithError("the group change failed");
            break;
        }
        if (benchjournal::failsOnJournals(state, benchjournal::programJournal(), benchjournal::journalOf(raw.h),
                                          benchjournal::ProgramMode))
            break;
    }
    Raw check(clinic().file);
    QStringList left;
    check.read(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_GRUPPE <> (SELECT CHE_GRUPPE FROM "
                              "MV_CHECKPOINT WHERE CHE_RECID = 1)"),
               0, &left);
    if (left.value(0) != QLatin1String("0\t"))
        state.SkipWithError("plans were not regrouped");
    timing.report(state);
    delete form;
}

}  // namespace

BENCHMARK(search)->Unit(benchmark::kMillisecond);
BENCHMARK(save)->Unit(benchmark::kMillisecond);
BENCHMARK(groupChange)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--memory-side") == 0)
        return memorySide(argv[2], QString::fromLocal8Bit(argv[3]), QString::fromUtf8(argv[4]));
    benchmark::Initialize(&argc, argv);
    const int status = benchmain::runAll(argc, argv);
    // The database closes before the engine's statics go.
    DBTOOLS::CloseDB();
    return status;
}
