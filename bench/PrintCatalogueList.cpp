// The objects catalogue of 10,000 rows printed to PDF through the print
// dialog's dispatcher (StammDru::Printstamm, with its statement, field
// look-ups and the shipped layout), against the engine printing the same rows
// read by one raw sqlite3 query. ratio = ours / baseline. Both PDFs must
// have the same number of pages, the baseline all rows. The catalogue's file
// is in the write-ahead log, as a file the program made on a local disk; both
// sides read it in that mode with the same synchronous, or the run fails.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>

#include "bench/BenchJournal.h"
#include "bench/BenchMain.h"
#include "bench/BenchPdf.h"
#include "bench/BenchPrinting.h"
#include "bench/BenchTiming.h"
#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "platform/db/Engine.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "platform/report/OutputService.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Environment.h"
#include "printing/HygienePrinting.h"
#include "printing/PRNTOOLS.h"
#include "printing/StammDru.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

namespace {

// The number of rows inserted, the count the baseline must report, and the modulus that scrambles
// the names in the fixture.
constexpr int Objects = 10000;

// Builds the database and installs its own members as the process-wide services. The install calls
// take addresses of these members, so the object has to outlive every print. Members are destroyed
// in reverse order, so `dir` goes last, after everything that may still use files in it.
struct Catalogue {
    QTemporaryDir dir;
    QString file;
    win::FakeEnvironment env;
    util::ShellServices shell;
    ui::ScriptedMessageService messages;
    report::ScriptedOutputService output;

    Catalogue()
    {
        env.windowsDir = dir.path() + QStringLiteral("/");
        env.programDir = dir.path() + QStringLiteral("/");
        win::Environment::install(&env);
        util::ShellServices::install(&shell);
        ui::MessageService::install(&messages);
        report::OutputService::install(&output);
        file = dir.path() + QStringLiteral("/kat.db");
        sqlite3 *h = nullptr;
        sqlite3_open(file.toUtf8().constData(), &h);
        // Comes before the BEGIN below, because SQLite does not switch a file into or out of
        // write-ahead logging inside an open transaction.
        benchjournal::likeProgramFile(h);
        // The script ends with BEGIN, so the 10,020 inserts that follow share one transaction.
        // Without it each INSERT would commit by itself and the set-up would take far longer.
        sqlite3_exec(h,
                     "CREATE TABLE MV_GRUPPEN (GRP_TYP INTEGER PRIMARY KEY, GRP_RECID INTEGER, GRP_CODE TEXT, "
                     "GRP_BEZEICH TEXT, GRP_GRUPPE INTEGER, GRP_POSITION INTEGER);"
                     "CREATE TABLE MV_CHECKPOINT (CHE_RECID INTEGER PRIMARY KEY, CHE_CODE TEXT, CHE_BEZEICH TEXT, "
                     "CHE_GRUPPE INTEGER, CHE_SYMBOL INTEGER, CHE_POSITION INTEGER);"
                     "BEGIN",
                     nullptr, nullptr, nullptr);
        auto exec = [h](const QString &sql) { sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr); };
        for (int g = 1; g <= 20; ++g)
            exec(QStringLiteral("INSERT INTO MV_GRUPPEN VALUES (%1, %1, 'G%1', 'Gruppe %1', 201, %1)").arg(g));
        // 7919 shares no factor with 10000, so each name number from 0 to 9999 occurs exactly once
        // and the names do not follow the record order: o = 1 gives 'Objekt 7919' in group 2, o =
        // 2 gives 'Objekt 5838' in group 3. Sorting by name is therefore real work. The group
        // number o % 20 + 1 stays within the 20 groups made above.
        for (int o = 1; o <= Objects; ++o)
            exec(QStringLiteral("INSERT INTO MV_CHECKPOINT VALUES (%1, 'O%1', 'Objekt %2', %3, 0, 0)")
                     .arg(o)
                     .arg((o * 7919) % Objects)
                     .arg(o % 20 + 1));
        exec(QStringLiteral("COMMIT"));
        sqlite3_close(h);
        // The raw connection has committed and closed by now, so the program side opens a finished
        // file.
        openPrintingOn(file, dir.path());
    }

    // Both sides set their target here, so the two exports differ in the file name alone.
    void toPdf(const QString &name) const
    {
        QString format = QStringLiteral("PDF");
        PRNTOOLS::SetExportTarget(dir.path() + QLatin1Char('/') + name, QString(), true, true, format);
    }
};

void ours(const Catalogue &c)
{
    // Set before the dialog is constructed, so its constructor already runs with this value.
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(-1));
    StammDru dialog;
    // Finds the list entry by the ID in its user data, not by its text or position. The same ID
    // goes to Printstamm below. If no entry carried it, the current row would stay as the
    // constructor left it.
    for (int i = 0; i < dialog.StammList->count(); ++i)
        if (dialog.StammList->item(i)->data(Qt::UserRole).toInt() == 201)
            dialog.StammList->setCurrentRow(i);
    dialog.FormularList->setCurrentRow(0);
    c.toPdf(QStringLiteral("ours.pdf"));
    dialog.Printstamm(201);
}

// The rows printed; -1 when a step failed. `journal`: that of its connection.
int baseline(const Catalogue &c, benchjournal::Journal &journal)
{
    // Uses the same print layer as `ours`, but names the layout and the schema directly instead of
    // going through the dialog. What the ratio shows is thus the dispatcher, its statement and its
    // look-ups.
    c.toPdf(QStringLiteral("base.pdf"));
    PRNTOOLS::SetFormularName(QStringLiteral("OBJE0000.lst"));
    HygienePrinting::DefineSchemaForDBID(201);
    bool box = true, quiet = true;
    qint16 config = 0;
    // Leaves before the database is opened, so there is nothing to release. The -1 differs from
    // Objects and fails the run.
    if (!PRNTOOLS::PrintStart(nullptr, box, true, quiet, config))
        return -1;
    PRNTOOLS::Print();
    sqlite3 *h = nullptr;
    sqlite3_open(c.file.toUtf8().constData(), &h);
    sqlite3_stmt *st = nullptr;
    // `rows` is also the error flag: a failed prepare makes it -1, which keeps the loop below from
    // starting.
    int rows = sqlite3_prepare_v2(h,
                                  "SELECT CHE_CODE, CHE_BEZEICH, GRP_BEZEICH, GRP_CODE FROM MV_CHECKPOINT LEFT JOIN "
                                  "MV_GRUPPEN ON GRP_RECID = CHE_GRUPPE ORDER BY CHE_BEZEICH",
                                  -1, &st, nullptr) == SQLITE_OK
                   ? 0
                   : -1;
    // Starts as SQLITE_DONE so that a loop that never ran passes the check after it and `rows`
    // keeps its -1. If PrintLine breaks the loop, `rc` is still SQLITE_ROW and the count, which
    // already includes that row, turns into -1.
    int rc = SQLITE_DONE;
    while (rows >= 0 && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++rows;
        // The pointer from sqlite3_column_text lasts only until the next step, and fromUtf8 copies
        // the bytes in time. A NULL column, as the LEFT JOIN yields for an object without a group,
        // becomes an empty string.
        auto text = [st](int i) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i))); };
        PRNTOOLS::DefineField(QStringLiteral("Code"), text(0));
        PRNTOOLS::DefineField(QStringLiteral("Bezeichnung"), text(1));
        PRNTOOLS::DefineField(QStringLiteral("GruppenBezeichnung"), text(2));
        PRNTOOLS::DefineField(QStringLiteral("GruppenCode"), text(3));
        if (PRNTOOLS::PrintLine() < 0)
            break;
    }
    if (rc != SQLITE_DONE)
        rows = -1;
    // Finalized before the close, because sqlite3_close refuses a connection with open statements.
    // The journal is read in between, while the connection still exists.
    sqlite3_finalize(st);
    journal = benchjournal::journalOf(h);
    sqlite3_close(h);
    PRNTOOLS::PrintEnd(nullptr);
    return rows;
}

void CatalogueList10000Objects(benchmark::State &state)
{
    // Static, so the rows are inserted once and outside the timed part, and the installed services
    // stay valid between calls.
    static Catalogue catalogue;
    OursAgainstBaseline timing;
    const QString oursPdf = catalogue.dir.path() + QStringLiteral("/ours.pdf");
    const QString basePdf = catalogue.dir.path() + QStringLiteral("/base.pdf");
    for (auto _ : state) {
        // Old PDFs are removed so that a side that writes nothing cannot pass with the pages of
        // the previous iteration.
        QFile::remove(oursPdf);
        QFile::remove(basePdf);
        catalogue.messages.clear();
        int rows = 0;
        benchjournal::Journal baseJournal;
        timing.run([&] { ours(catalogue); }, [&] { rows = baseline(catalogue, baseJournal); });
        const int oursPages = pdfPages(oursPdf), basePages = pdfPages(basePdf);
        // The first check that applies gives the message. Zero pages is tested separately, since
        // two empty results would otherwise count as equal.
        QString failure;
        if (!catalogue.messages.shown().isEmpty())
            failure = QStringLiteral("a box: ") + catalogue.messages.shown().first().text.left(200);
        else if (rows != Objects)
            failure = QStringLiteral("the baseline printed %1 rows").arg(rows);
        else if (oursPages == 0 || oursPages != basePages)
            failure = QStringLiteral("pages: ours %1, baseline %2").arg(oursPages).arg(basePages);
        else
            failure = benchjournal::journalMismatch(benchjournal::programJournal(), baseJournal, benchjournal::ProgramMode);
        if (failsRun(state, failure))
            break;
    }
    timing.report(state);
}
BENCHMARK(CatalogueList10000Objects)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char **argv)
{
    // QApplication chooses its platform plugin while it is constructed, so the variable must be
    // set first. With "offscreen" the dialog can be built without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    return benchmain::runAll(argc, argv);
}
