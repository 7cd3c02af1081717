// The preview of a hygiene plan of about 2,000 pages (the shipped layout
// HYGP0000.lst, each line's "Warum" about 1,550 characters, so that most
// lines go on over a page's end) against the PDF of the same plan, through
// the print layer and our engine. ours = the print to the preview's storage
// file and the preview window showing its first and its last page;
// baseline = the print to the PDF file. ratio = preview / PDF.
//
// Each side must hold every line's start and end marker once, in order (the
// PDF read by pdftotext, the preview's pages as the window draws them) and
// the same number of pages; the preview must write no warning to standard
// error. Otherwise the run fails.
//
// memory: the peak resident size of a process that previews the plan,
// against one that prints its PDF and one that previews a tenth of it (each
// run in a process of its own, since a process's peak only grows), and the
// resident size after the preview window closed.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "bench/BenchMain.h"
#include "bench/BenchMemory.h"
#include "bench/BenchPdf.h"
#include "bench/BenchTiming.h"
#include "platform/report/OutputService.h"
#include "platform/report/PageItems.h"
#include "platform/report/PreviewWindow.h"
#include "printing/PRNTOOLS.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"

namespace {

// Lines of the plan: about 2,000 pages in the shipped layout.
constexpr int PlanLines = 1500;

QString warumRtf(int line)
{
    QString text = QStringLiteral("ANFANG%1X ").arg(line);
    for (int i = 0; text.size() < 1530; ++i)
        text += QStringLiteral("Schritt %1: Flaechen und Geraete mit dem Mittel wischen, Einwirkzeit abwarten. ").arg(i);
    text += QStringLiteral("ENDE%1X").arg(line);
    return QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs18 ") + text + QStringLiteral("\\par}");
}

// Lines with the preview's warnings of a printer given a layout while printing.
QStringList &printerWarnings()
{
    static QStringList seen;
    return seen;
}

void noteWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg && text.contains(QLatin1String("QPrinter")))
        printerWarnings() << text;
}

// The program's preview window, shown without waiting for the user: it
// draws its first and its last page and closes. The storage file is kept
// under another name for the check.
class ShowingOutput : public report::OutputService {
public:
    QString kept;
    int pages = 0;
    bool optionsDialog(QWidget *, const QString &, report::PrintChoice &) override { return true; }
    void showPreview(QWidget *owner, const QString &storageFile, const QString &title) override
    {
        QFile::remove(kept);
        if (!kept.isEmpty() && ::link(QFile::encodeName(storageFile).constData(), QFile::encodeName(kept).constData()) != 0)
            kept.clear();
        report::PreviewWindow window(owner, storageFile, title);
        window.show();
        QCoreApplication::processEvents();
        window.Blatt->grab();
        window.Letzte->click();
        window.Blatt->grab();
        pages = window.pageCount();
        window.close();
    }
    QStringList printers() override { return {}; }
    QString defaultPrinter() override { return {}; }
};

struct Sandbox {
    QTemporaryDir dir;
    ShowingOutput output;
    Sandbox()
    {
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("MERAVO_BENCH_KEEP"));
        QDir(dir.path()).mkpath(QStringLiteral("layouts"));
        QFile::copy(QStringLiteral(MERAVO_SOURCE_DIR "/resources/layouts/HYGP0000.lst"),
                    dir.path() + QStringLiteral("/layouts/HYGP0000.lst"));
        GLOBAL::ProjektDefaults().ProgrammName = QStringLiteral("bench");
        QString section;
        PRNTOOLS::InitPrinting(section);
        PRNTOOLS::SetLayoutFolder(0, dir.path() + QStringLiteral("/layouts/"));
        output.kept = dir.path() + QStringLiteral("/vorschau.LL");
        report::OutputService::install(&output);
    }
};

// Prints the plan's lines to the PDF file, or to the preview when `pdf` is
// empty; false when the print could not start.
bool printPlan(const QString &pdf, int lines)
{
    if (pdf.isEmpty()) {
        PRNTOOLS::SetPreview(true);
    } else {
        QString format = QStringLiteral("PDF");
        PRNTOOLS::SetExportTarget(pdf, QString(), true, true, format);
    }
    PRNTOOLS::SetFormularName(QStringLiteral("HYGP0000.lst"));
    PRNTOOLS::DefineVariableStart();
    PRNTOOLS::DefineFieldStart();
    auto variable = [](const char *name, const QString &value, qint32 type = PRNTOOLS::PrintTypeText) {
        PRNTOOLS::DefineVariable(QLatin1String(name), value, type);
    };
    auto field = [](const char *name, const QString &value, qint32 type = PRNTOOLS::PrintTypeText) {
        PRNTOOLS::DefineField(QLatin1String(name), value, type);
    };
    variable("ContPrinting", QStringLiteral("0"), PRNTOOLS::PrintTypeNumber);
    variable("ContPageNumber", QString());
    variable("Wo", QStringLiteral("Station 1"));
    variable("Seite", QStringLiteral("1"));
    variable("MandantName1", QStringLiteral("Klinikum"));
    variable("Datum1", QStringLiteral("01.01.2026"));
    for (const char *name : {"Was", "Wann", "WomitWieviel", "Wer", "ContBezeichnungMitPunkte", "ContSeite"})
        field(name, QString());
    field("WarumRTF", QString(), PRNTOOLS::PrintTypeRTF);
    field("WieRTF", QString(), PRNTOOLS::PrintTypeRTF);
    field("Anzahl", QString::number(lines));
    bool box = false, quiet = true;
    qint16 config = 0;
    if (!PRNTOOLS::PrintStart(nullptr, box, true, quiet, config))
        return false;
    PRNTOOLS::Print();
    for (int i = 1; i <= lines; ++i) {
        field("Was", QStringLiteral("Objekt %1").arg(i));
        field("WarumRTF", warumRtf(i), PRNTOOLS::PrintTypeRTF);
        field("WieRTF", QStringLiteral("{\\rtf1\\ansi\\fs18 Wischen mit \\b Mittel %1\\b0\\par}").arg(i % 7),
              PRNTOOLS::PrintTypeRTF);
        field("Wann", QStringLiteral("täglich"));
        field("WomitWieviel", QStringLiteral("Mittel 2% 1h"));
        field("Wer", QStringLiteral("Reinigung"));
        if (PRNTOOLS::PrintLine() < 0)
            break;
    }
    PRNTOOLS::PrintEnd(nullptr);
    return true;
}

// Why the markers of `text` are not every line's start and end once, in
// order; empty when they are.
QString markersWrong(const QString &text, int lines)
{
    static const QRegularExpression marker(QStringLiteral("(ANFANG|ENDE)(\\d+)X"));
    int expected = 0;
    for (auto it = marker.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int want = expected / 2 + 1;
        const bool start = expected % 2 == 0;
        if (m.captured(2).toInt() != want || (m.captured(1) == QLatin1String("ANFANG")) != start)
            return QStringLiteral("%1 where %2%3X belongs").arg(m.captured(0), start ? "ANFANG" : "ENDE").arg(want);
        ++expected;
    }
    return expected == 2 * lines ? QString() : QStringLiteral("%1 of %2 markers").arg(expected).arg(2 * lines);
}

QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    p.waitForFinished(600000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of the kept storage file's pages, as the preview draws them.
QString storageText(const QString &file, int *pages)
{
    report::StorageReader reader;
    QString text;
    *pages = 0;
    if (!reader.open(file))
        return text;
    report::Page page;
    while (reader.next(page)) {
        text += report::pageText(page) + QLatin1Char('\n');
        ++*pages;
    }
    return text;
}

void PreviewAgainstPdf2000Pages(benchmark::State &state)
{
    static Sandbox sandbox;
    OursAgainstBaseline timing;
    const QString pdf = sandbox.dir.path() + QStringLiteral("/plan.pdf");
    const QtMessageHandler previous = qInstallMessageHandler(&noteWarning);
    int pdfPageCount = 0;
    for (auto _ : state) {
        QFile::remove(pdf);
        bool previewed = false, printed = false;
        sandbox.output.pages = 0;
        timing.run([&] { previewed = printPlan(QString(), PlanLines); }, [&] { printed = printPlan(pdf, PlanLines); });
        pdfPageCount = pdfPages(pdf);
        int storedPages = 0;
        const QString stored = storageText(sandbox.output.kept, &storedPages);
        QString failure;
        if (!previewed || !printed)
            failure = QStringLiteral("a print did not start");
        else if (pdfPageCount < PlanLines)
            failure = QStringLiteral("the PDF has %1 pages").arg(pdfPageCount);
        else if (sandbox.output.pages != pdfPageCount || storedPages != pdfPageCount)
            failure = QStringLiteral("the preview showed %1 pages (%2 stored), the PDF has %3")
                          .arg(sandbox.output.pages)
                          .arg(storedPages)
                          .arg(pdfPageCount);
        else if (const QString why = markersWrong(pdfText(pdf), PlanLines); !why.isEmpty())
            failure = QStringLiteral("PDF: ") + why;
        else if (const QString why = markersWrong(stored, PlanLines); !why.isEmpty())
            failure = QStringLiteral("preview: ") + why;
        else if (!printerWarnings().isEmpty())
            failure = QStringLiteral("the preview warned: ") + printerWarnings().first();
        if (failsRun(state, failure))
            break;
    }
    qInstallMessageHandler(previous);
    timing.report(state);
    state.counters["pages"] = pdfPageCount;
}
BENCHMARK(PreviewAgainstPdf2000Pages)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peak resident size of a child run with `argument`, and its resident
// size at the end; -1 when the child failed.
QPair<qint64, qint64> childKb(const QString &argument)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {argument});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {-1, -1};
    const QStringList figures = QString::fromLatin1(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    return {figures.value(0).toLongLong(), figures.value(1).toLongLong()};
}

void PeakMemoryPreviewAgainstPdf(benchmark::State &state)
{
    QPair<qint64, qint64> preview, pdf, tenth;
    for (auto _ : state) {
        preview = childKb(QStringLiteral("--preview-lines=%1").arg(PlanLines));
        pdf = childKb(QStringLiteral("--pdf-lines=%1").arg(PlanLines));
        tenth = childKb(QStringLiteral("--preview-lines=%1").arg(PlanLines / 10));
        if (preview.first <= 0 || pdf.first <= 0 || tenth.first <= 0) {
            state.SkipWithError("a printing process failed");
            break;
        }
    }
    state.counters["preview_peak_kb"] = double(preview.first);
    state.counters["pdf_peak_kb"] = double(pdf.first);
    state.counters["preview_tenth_peak_kb"] = double(tenth.first);
    state.counters["rss_after_close_kb"] = double(preview.second);
    state.counters["preview_over_pdf"] = pdf.first > 0 ? double(preview.first) / double(pdf.first) : 0.0;
    state.counters["preview_over_tenth"] = tenth.first > 0 ? double(preview.first) / double(tenth.first) : 0.0;
}
BENCHMARK(PeakMemoryPreviewAgainstPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        const bool preview = a.startsWith("--preview-lines="), pdf = a.startsWith("--pdf-lines=");
        if (!preview && !pdf)
            continue;
        Sandbox sandbox;
        const int lines = a.mid(a.indexOf('=') + 1).toInt();
        const QString file = sandbox.dir.path() + QStringLiteral("/child.pdf");
        if (!printPlan(preview ? QString() : file, lines))
            return 1;
        if (preview ? sandbox.output.pages < lines : pdfPages(file) < lines)
            return 1;
        // The peak, then what the process holds once the preview is closed.
        printf("%lld %lld\n", static_cast<long long>(PeakResidentKb()), static_cast<long long>(StatusKb("VmRSS")));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    return benchmain::runAll(argc, argv);
}
