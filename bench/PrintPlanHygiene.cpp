// A hygiene plan of about 200 pages printed to PDF through the print dialog's
// plan print (StammDru::PrintPlan: plan query, list look-ups, standard texts,
// rich texts, the shipped layout), against a baseline that reads the same
// rows and list look-ups through raw sqlite3 and lays out the same plain and
// rich texts with QTextDocument on a plain QPdfWriter. ratio = ours / baseline.
// Our engine must draw a table row for every plan line, once each, on the
// pages this layout takes, with no box shown; the baseline every line on its
// 200 pages with every statement run. The plan's file is in the write-ahead
// log, as a file the program made on a local disk; both sides read it in that
// mode with the same synchronous, or the run fails.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include "bench/BenchJournal.h"
#include "bench/BenchMain.h"
#include "bench/BenchPdf.h"
#include "bench/BenchPrinting.h"
#include "bench/BenchTiming.h"
#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "framework/HandOver.h"
#include "platform/db/Engine.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "platform/report/Engine.h"
#include "platform/report/OutputService.h"
#include "platform/report/ReportTypes.h"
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

// The plan lines are numbered 1 to 2400. The number is the record ID and also stands in the text
// of the line, so a drawn row can be traced back to its record.
constexpr int Lines = 2400;
// Used by the baseline alone; our side breaks pages by its layout. Lines must be a multiple of it,
// because the final check divides as integers: 2400 / 12 = 200, but 2405 / 12 would also give 200
// while the baseline filled 201 pages.
constexpr int LinesPerPage = 12;
// The pages of our plan in the shipped layout, counted once.
constexpr int OurPages = 200;

// The "Schritt N:" at the start is what RowNotingEngine searches for, so a change of wording here
// needs the same change in its expression. [STD1] names the code of the one standard text in the
// fixture.
QString wieText(int i)
{
    return QStringLiteral("Schritt %1: Hände desinfizieren, danach Flächen wischen und trocknen lassen. [STD1]").arg(i);
}

// Carries the same "Schritt N:" as wieText. The engine's expression is not anchored, so it finds
// the number behind the RTF header as well.
QString wieRtf(int i)
{
    return QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs18 Schritt %1: \\b H\\~~~e4nde desinfizieren\\b0 , "
                          "danach \\i Fl\\~~~e4chen wischen\\i0  und trocknen lassen.\\par}")
        .arg(i);
}

// Our engine, noting the plan line of each table row it drew: the number in
// the line's "Wie" text, the one field of the layout that tells lines apart.
class RowNotingEngine : public report::Engine {
public:
    // Line numbers in the order drawn, added up over prints until the benchmark clears the list.
    QList<int> drawn;

    // Remembers the number and passes the call on unchanged, so the printed result does not depend
    // on the noting. "Schritt 17:" gives 17. Text without a step gives 0, which is no plan line,
    // so a row drawn with it makes the later comparison fail.
    qint32 defineField(qint32 job, const QString &name, const QString &content, qint32 type) override
    {
        // Compiled once for all calls, since this method runs inside the timed part for every
        // field.
        static const QRegularExpression step(QStringLiteral("Schritt (\\d+):"));
        if (name == QLatin1String("WieRTF")) {
            const QRegularExpressionMatch m = step.match(content);
            m_line = m.hasMatch() ? m.captured(1).toInt() : 0;
        }
        return Engine::defineField(job, name, content, type);
    }
    // Lets the real engine draw first and notes the line only when the result is Ok. A line that
    // was turned down and is sent again is therefore noted once, for the call that drew it.
    qint32 printLine(qint32 job, const report::NewPageHook &newPage, report::LinePages *pages) override
    {
        const qint32 result = Engine::printLine(job, newPage, pages);
        if (result == report::Ok)
            drawn << m_line;
        return result;
    }

private:
    // Keeps its value until the next WieRTF field is defined. Drawing twice without new content
    // notes the same number twice, which the check reports as a duplicate.
    int m_line = 0;
};

struct PlanData {
    QTemporaryDir dir;
    QString file;
    win::FakeEnvironment env;
    util::ShellServices shell;
    ui::ScriptedMessageService messages;
    report::ScriptedOutputService output;
    RowNotingEngine engine;

    PlanData()
    {
        // Setting MERAVO_BENCH_KEEP to a non-empty value keeps the directory with the database and
        // both PDFs after the run, for a look at the output.
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("MERAVO_BENCH_KEEP"));
        env.windowsDir = dir.path() + QStringLiteral("/");
        env.programDir = dir.path() + QStringLiteral("/");
        win::Environment::install(&env);
        util::ShellServices::install(&shell);
        ui::MessageService::install(&messages);
        report::OutputService::install(&output);
        // Hands the print layer the noting engine in place of its own. Without this line `drawn`
        // would stay empty and the run would fail.
        PRNTOOLS::SetLibrary(&engine);
        file = dir.path() + QStringLiteral("/plan.db");
        sqlite3 *h = nullptr;
        sqlite3_open(file.toUtf8().constData(), &h);
        // Has to precede the BEGIN at the end of the next script: the switch to write-ahead
        // logging does not work inside a transaction.
        benchjournal::likeProgramFile(h);
        // Creates the tables and opens one transaction for the roughly 5,000 inserts below, which
        // saves a commit for each.
        sqlite3_exec(h,
                     "CREATE TABLE MV_GRUPPEN (GRP_RECID INTEGER PRIMARY KEY, GRP_CODE TEXT, GRP_BEZEICH TEXT, "
                     "GRP_GRUPPE INTEGER, GRP_POSITION INTEGER);"
                     "CREATE TABLE MV_CHECKPOINT (CHE_RECID INTEGER PRIMARY KEY, CHE_CODE TEXT, CHE_BEZEICH TEXT, "
                     "CHE_GRUPPE INTEGER, CHE_SYMBOL TEXT, CHE_POSITION INTEGER);"
                     "CREATE TABLE MV_BEREICH (BA_RECID INTEGER PRIMARY KEY, BA_CODE TEXT, BA_BEZEICH TEXT, BA_TYP INTEGER, "
                     "BA_PERSONAL TEXT, BA_PERSONAL2 TEXT, BA_NOPRINT INTEGER);"
                     "CREATE TABLE MV_HAEUFIGKEIT (HAE_RECID INTEGER PRIMARY KEY, HAE_CODE TEXT, HAE_BEZEICH TEXT);"
                     "CREATE TABLE MV_PERSONAL (PE_RECID INTEGER PRIMARY KEY, PE_CODE TEXT, PE_BEZEICH TEXT);"
                     "CREATE TABLE MV_KONZENTRATIONEN (KO_RECID INTEGER PRIMARY KEY, KO_CODE TEXT, KO_BEZEICH TEXT);"
                     "CREATE TABLE MV_DESINFEKT (DES_RECID INTEGER PRIMARY KEY, DES_CODE TEXT, DES_BEZEICH TEXT, "
                     "DES_WIRKSTOFF TEXT, DES_LINK TEXT);"
                     "CREATE TABLE MV_STDTEXT2 (STD_RECID INTEGER PRIMARY KEY, STD_CODE TEXT, STD_BEZEICH TEXT, STD_TEXT TEXT, "
                     "STD_RTFTEXT TEXT);"
                     "CREATE TABLE MV_PLANUNG (PLA_RECID INTEGER PRIMARY KEY, PLA_ABLAUF INTEGER, PLA_OBJEKT INTEGER, "
                     "PLA_OBJEKTEXT TEXT, PLA_HAEUFIGKEIT TEXT, PLA_PERSONAL TEXT, PLA_STATION TEXT, PLA_DESINFEKTION TEXT, "
                     "PLA_WARUM TEXT, PLA_RTFWARUM TEXT, PLA_WIE TEXT, PLA_RTFWIE TEXT, PLA_ZEILENTYP INTEGER, "
                     "PLA_HYGGUELTIGKEIT INTEGER, PLA_DESGUELTIGKEIT INTEGER, PLA_PROGUELTIGKEIT INTEGER, "
                     "PLA_AUSGUELTIGKEIT INTEGER);"
                     "CREATE TABLE MV_PLANRELA (PR_RECID INTEGER PRIMARY KEY, PR_PLAN INTEGER, PR_STATION INTEGER, "
                     "PR_POSITION INTEGER, PR_GRUPPE INTEGER);"
                     "BEGIN",
                     nullptr, nullptr, nullptr);
        auto exec = [h](const QString &sql) { sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr); };
        // The only station. Every row of MV_PLANRELA refers to it, so a plan for station 1
        // contains all the lines.
        exec(QStringLiteral("INSERT INTO MV_BEREICH VALUES (1, 'S1', 'Station 1', 1, 'Pflegekräfte', 'Reinigung', 0)"));
        for (int g = 1; g <= 20; ++g)
            exec(QStringLiteral("INSERT INTO MV_GRUPPEN VALUES (%1, 'G%1', 'Gruppe %1', 201, %1)").arg(g));
        // Ten records in each list, numbered 1 to 10, the range that `a` and `b` take below.
        for (int n = 1; n <= 10; ++n) {
            exec(QStringLiteral("INSERT INTO MV_HAEUFIGKEIT VALUES (%1, 'H%1', 'Häufigkeit %1')").arg(n));
            exec(QStringLiteral("INSERT INTO MV_PERSONAL VALUES (%1, 'P%1', 'Personal %1')").arg(n));
            // Only the percent signs followed by a digit are place markers. The one before " 5
            // min" stays as text, so n = 3 gives '3% 5 min'.
            exec(QStringLiteral("INSERT INTO MV_KONZENTRATIONEN VALUES (%1, 'K%1', '%1% 5 min')").arg(n));
            exec(QStringLiteral("INSERT INTO MV_DESINFEKT VALUES (%1, 'D%1', 'Mittel %1', 'Wirkstoff %1', '')").arg(n));
        }
        // Its code matches the [STD1] in the text of each line. The baseline joins this table on
        // the code, and one matching row keeps the join from multiplying the lines.
        exec(QStringLiteral("INSERT INTO MV_STDTEXT2 VALUES (1, 'STD1', 'Standard', 'Siehe Hygieneordnung.', 'Siehe Hygieneordnung.')"));
        for (int o = 1; o <= 200; ++o)
            exec(QStringLiteral("INSERT INTO MV_CHECKPOINT VALUES (%1, 'O%1', 'Objekt %1', %2, '0', %1)").arg(o).arg(o % 20 + 1));
        for (int i = 1; i <= Lines; ++i) {
            // Two list IDs per line, both from 1 to 10. They never coincide, because they are
            // three apart modulo ten: i = 9 gives a = 10 and b = 3.
            const int a = i % 10 + 1, b = (i + 3) % 10 + 1;
            const QString ids = QStringLiteral("%1\\%2\\").arg(a, 4, 10, QLatin1Char('0')).arg(b, 4, 10, QLatin1Char('0'));
            // Each entry is a pair joined by a tilde, so i = 9 gives 0010~0010\0003~0000\. The
            // first arg call fills both %1 markers. lookUp reads just the number before the tilde.
            const QString products = QStringLiteral("%1~%1\\%2~0000\\").arg(a, 4, 10, QLatin1Char('0')).arg(b, 4, 10, QLatin1Char('0'));
            // The last arg call takes four strings and fills %3 to %6 in one pass, so a percent
            // sign inside one text is not taken for a marker of the next. The object number i %
            // 200 + 1 stays within the 200 objects above.
            exec(QStringLiteral("INSERT INTO MV_PLANUNG VALUES (%1, 0, %2, '%3', '%3', '%3', '0001\\', '%4', 'Warum %1', '', '%5', '%6', 0, 1, 0, 0, 0)")
                     .arg(i).arg(i % 200 + 1).arg(ids, products, wieText(i), wieRtf(i)));
            exec(QStringLiteral("INSERT INTO MV_PLANRELA VALUES (%1, %1, 1, %1, %2)").arg(i).arg((i - 1) * 20 / Lines + 1));
        }
        exec(QStringLiteral("COMMIT"));
        sqlite3_close(h);
        openPrintingOn(file, dir.path());
        framework::HandOver().IstHygieneplan = true;
    }
};

void ours(const PlanData &p)
{
    // In place before the dialog is constructed. The catalogue benchmark uses -1 here, the plan 0.
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(0));
    StammDru dialog;
    dialog.AllesText->setChecked(true);
    QString format = QStringLiteral("PDF");
    // PrintPlan is called directly and not through a click in the dialog, so the record type, the
    // variables, the common values, the layout name and the export target are set by hand first.
    PRNTOOLS::SetDBID(15);
    PRNTOOLS::DefineVariableStart();
    HygienePrinting::DefineCommonValues(false, 0);
    HygienePrinting::DefineCommonValues(true, 1);
    PRNTOOLS::SetFormularName(QStringLiteral("HYGP0000.lst"));
    // The folder ends in a slash and is passed apart from the file name. Together they must give
    // the path of ours.pdf that the benchmark removes beforehand and counts afterwards.
    QString exportPath = p.dir.path() + QStringLiteral("/"), exportKind = QStringLiteral("PDF"), forced = QStringLiteral("HYGP");
    PRNTOOLS::SetExportTarget(QStringLiteral("ours.pdf"), exportPath, true, true, format);
    qint32 first = 1;
    bool counting = false, contents = false;
    dialog.PrintPlan(&dialog, QStringLiteral("HYGP0000.lst"), first, QStringLiteral("1|"), QString(), false, false, false,
                     false, false, false, exportPath, exportKind, false, forced, counting, contents);
}

// The list texts as raw look-ups: one statement per list, like ours; `ok`
// turns false when one fails.
QString lookUp(sqlite3 *h, const char *sql, const QString &ids, bool &ok)
{
    QStringList parts;
    for (const QString &id : ids.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        parts << QString::number(id.section(QLatin1Char('~'), 0, 0).toInt());
    sqlite3_stmt *st = nullptr;
    const QByteArray text = QString::fromLatin1(sql).arg(parts.join(QLatin1Char(','))).toUtf8();
    // A failed prepare leaves `st` null, so there is nothing to finalize on this way out.
    if (sqlite3_prepare_v2(h, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
        ok = false;
        return QString();
    }
    QStringList out;
    int rc = SQLITE_DONE;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    // `ok` can only go from true to false here, so a later look-up that works does not hide an
    // earlier one that failed.
    ok = ok && rc == SQLITE_DONE;
    sqlite3_finalize(st);
    // One text per line of the cell. There is no ORDER BY, so the texts come as SQLite returns
    // them, not necessarily in the order of the list.
    return out.join(QLatin1Char('\n'));
}

// The lines printed; -1 when a statement failed. `journal`: that of its
// connection.
int baseline(const PlanData &p, benchjournal::Journal &journal)
{
    QPdfWriter writer(p.dir.path() + QStringLiteral("/base.pdf"));
    // All coordinates below count in 1/1200 inch, so 600 is half an inch. Resolution, page size
    // and orientation are set before the painter begins on the writer, so that they hold for the
    // first page too.
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    // Declared after the writer and so destroyed before it. That ends the painting and completes
    // the PDF when the function returns, still within the measured time and before the pages are
    // counted.
    QPainter painter(&writer);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(8);
    sqlite3 *h = nullptr;
    sqlite3_open(p.file.toUtf8().constData(), &h);
    sqlite3_stmt *st = nullptr;
    // Each joined table gives exactly one match per plan line, so the query returns 2400 rows. It
    // sorts by station, group position and line position.
    bool ok = sqlite3_prepare_v2(h,
                       "SELECT CHE_BEZEICH, PLA_OBJEKTEXT, PLA_HAEUFIGKEIT, PLA_PERSONAL, PLA_DESINFEKTION, PLA_WIE, "
                       "PLA_RTFWIE, STD_TEXT FROM MV_GRUPPEN, MV_PLANUNG, MV_PLANRELA, MV_CHECKPOINT, MV_BEREICH, MV_STDTEXT2 "
                       "WHERE PR_STATION = 1 AND PLA_RECID = PR_PLAN AND PLA_OBJEKT = CHE_RECID AND PR_GRUPPE = GRP_RECID "
                       "AND PR_STATION = BA_RECID AND STD_CODE = 'STD1' ORDER BY BA_BEZEICH, GRP_POSITION, PR_POSITION",
                       -1, &st, nullptr) == SQLITE_OK;
    int line = 0;
    double y = 1200;
    auto text = [&](int i) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i))); };
    int rc = SQLITE_DONE;
    // `ok` is tested again for every row, because a look-up inside the body can turn it false. The
    // loop then ends after that row and the function returns -1.
    while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (line % LinesPerPage == 0) {
            if (line > 0)
                writer.newPage();
            painter.setFont(font);
            painter.drawText(QPointF(600, 600), QStringLiteral("Hygieneplan Station 1"));
            y = 1200;
        }
        // Five look-ups per line, each prepared, run and finalized on its own, which makes 12,000
        // statements for the plan. `text` copies the list out of the outer row, which stays
        // current while the inner statements run.
        const QString cells[4] = {
            text(0) + QLatin1Char('\n') + lookUp(h, "SELECT CHE_BEZEICH FROM MV_CHECKPOINT WHERE CHE_RECID IN (%1)", text(1), ok),
            lookUp(h, "SELECT HAE_BEZEICH FROM MV_HAEUFIGKEIT WHERE HAE_RECID IN (%1)", text(2), ok),
            lookUp(h, "SELECT PE_BEZEICH FROM MV_PERSONAL WHERE PE_RECID IN (%1)", text(3), ok),
            lookUp(h, "SELECT DES_BEZEICH FROM MV_DESINFEKT WHERE DES_RECID IN (%1)", text(4), ok) + QLatin1Char('\n') +
                lookUp(h, "SELECT KO_BEZEICH FROM MV_KONZENTRATIONEN WHERE KO_RECID IN (%1)", text(4), ok)};
        double height = 0;
        // The translations add up within a line: the plain cells start at x = 600, 3100, 5600 and
        // 8100, the rich one at 10600. The save and restore pair takes the painter back to the
        // page origin for the next line.
        painter.save();
        painter.translate(600, y);
        for (const QString &cell : cells) {
            QTextDocument plain;
            plain.setDefaultFont(font);
            plain.setPlainText(cell);
            plain.setTextWidth(2400);
            plain.drawContents(&painter);
            painter.translate(2500, 0);
            height = qMax(height, plain.size().height());
        }
        QTextDocument rich;
        rich.setDefaultFont(font);
        // Both texts are escaped, so characters such as < or & print as themselves and are not
        // read as markup.
        rich.setHtml(QStringLiteral("<b>%1</b> %2").arg(text(5).toHtmlEscaped(), text(7).toHtmlEscaped()));
        rich.setTextWidth(4000);
        rich.drawContents(&painter);
        painter.restore();
        // The tallest cell sets the height of the line, and 40 units separate it from the next.
        y += qMax(height, rich.size().height()) + 40;
        ++line;
    }
    sqlite3_finalize(st);
    // Read after the statement is finalized and before the close, while the connection can still
    // be asked.
    journal = benchjournal::journalOf(h);
    sqlite3_close(h);
    // The count is valid only if every look-up worked and the main query ran to its end. Otherwise
    // -1 cannot equal Lines and the run fails.
    return ok && rc == SQLITE_DONE ? line : -1;
}

void HygienePlan200Pages(benchmark::State &state)
{
    // Built on the first call, outside the timed part, and kept because the installed services
    // point into it.
    static PlanData data;
    OursAgainstBaseline timing;
    const QString oursPdf = data.dir.path() + QStringLiteral("/ours.pdf");
    const QString basePdf = data.dir.path() + QStringLiteral("/base.pdf");
    for (auto _ : state) {
        QFile::remove(oursPdf);
        QFile::remove(basePdf);
        data.messages.clear();
        // The list grows with every print, so rows left from an earlier one would show up as
        // duplicates.
        data.engine.drawn.clear();
        int lines = 0;
        benchjournal::Journal baseJournal;
        timing.run([&] { ours(data); }, [&] { lines = baseline(data, baseJournal); });
        const int oursPages = pdfPages(oursPdf), basePages = pdfPages(basePdf);
        // A sorted copy is compared with 1 to 2400. This finds a missing line, a line drawn twice
        // and a row noted as 0, but it says nothing about the order in which they were drawn.
        QList<int> drawn = data.engine.drawn;
        std::sort(drawn.begin(), drawn.end());
        QList<int> every;
        for (int i = 1; i <= Lines; ++i)
            every << i;
        // The checks run from top to bottom and the first that applies gives the message. The
        // journals are compared only when both outputs are complete.
        QString failure;
        if (!data.messages.shown().isEmpty())
            failure = QStringLiteral("a box: ") + data.messages.shown().first().text.left(200);
        else if (drawn != every)
            failure = QStringLiteral("our plan drew %1 rows, not each of its %2 lines once").arg(drawn.size()).arg(Lines);
        else if (oursPages != OurPages)
            failure = QStringLiteral("our plan has %1 pages, not %2").arg(oursPages).arg(OurPages);
        else if (lines != Lines || basePages != Lines / LinesPerPage)
            failure = QStringLiteral("the baseline printed %1 lines on %2 pages").arg(lines).arg(basePages);
        else
            failure = benchjournal::journalMismatch(benchjournal::programJournal(), baseJournal, benchjournal::ProgramMode);
        if (failsRun(state, failure))
            break;
    }
    timing.report(state);
}
// One iteration prints the plan once on each side; the fixed number keeps the library from
// choosing its own.
BENCHMARK(HygienePlan200Pages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which is when the platform plugin is loaded.
    // The dialog needs the application object but, with this plugin, no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    return benchmain::runAll(argc, argv);
}
