// A 200-page plan report (plain and rich-text cells) printed to PDF through
// the print layer and our engine, against the same plain and rich texts laid
// out with QTextDocument on a plain QPdfWriter: pages per second as a ratio.
//
// memory: the peak resident size of a process that prints 200 pages against
// one that prints 20 (each run in a process of its own, since a process's
// peak only grows); ratio = peak(200) / peak(20).
// Neither side writes or reads a database file, so no journal is involved.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

#include "bench/BenchMain.h"
#include "bench/BenchPdf.h"
#include "bench/BenchTiming.h"
#include "platform/ui/MessageService.h"
#include "printing/PRNTOOLS.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"

namespace {

// Applies to the baseline. On our side the layout decides how many lines fit a page.
constexpr int LinesPerPage = 12;

// Lengths are thousandths of a millimetre: 297000 by 210000 is A4 landscape. The column widths
// 60000 + 120000 + 87000 add up to 267000, the width of the table from 15000 to 282000. The names
// Wo, Seite, Was, WieRTF and Wann must match the ones printOurs defines.
const char *const Layout =
    "[Description]\r\nFileVersion=3\r\nText=Bench\r\n\r\n[Layout]\r\nxSize=297000\r\nySize=210000\r\nOrientation=2\r\n\r\n"
    "[Object]\r\nKind=Text\r\nName=Titel\r\nRect=15000,10000,250000,20000\r\n"
    "Font={(0,0,0),14,-19,0,0,0,700,0,0,0,0,3,2,1,34,Arial}\r\nText=\"Hygieneplan \" + Wo\r\n\r\n"
    "[Object]\r\nKind=Text\r\nName=Fuss\r\nRect=240000,200000,282000,206000\r\nText=\"Seite \" + Seite\r\n\r\n"
    "[Object]\r\nKind=Table\r\nName=Liste\r\nRect=15000,25000,282000,195000\r\n"
    "Font={(0,0,0),9,-12,0,0,0,400,0,0,0,0,3,2,1,34,Arial}\r\n\r\n"
    "[Line]\r\nKind=Data\r\n\r\n[Column]\r\nWidth=60000\r\nText=Was\r\nFrame=1\r\n\r\n"
    "[Column]\r\nWidth=120000\r\nText=WieRTF\r\nFrame=1\r\n\r\n[Column]\r\nWidth=87000\r\nText=Wann\r\nFrame=1\r\n\r\n"
    "[USERVARIABLES]\r\n";

// Shared by both sides, so the plain cells hold the same text for the same i.
QString plainText(int i)
{
    return QStringLiteral("Objekt %1: Flächen und Geräte der Station").arg(i);
}

// RTF counts font sizes in half points, so \fs18 is 9 points, the size of the baseline's font. The
// baseline writes the same sentence as HTML, so a change here belongs there too.
QString richText(int i)
{
    return QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs18 Schritt %1: \\b H\\'e4nde desinfizieren\\b0 , "
                          "danach \\i Fl\\'e4chen wischen\\i0  und trocknen lassen. Einwirkzeit 30 s.\\par}")
        .arg(i);
}

// Set-up shared by the timed benchmark and by the child process that measures memory. The message
// service is installed by address, so the object must outlive the printing.
struct Sandbox {
    QTemporaryDir dir;
    // Nobody answers a box here: it is recorded and told on standard error,
    // and the side that showed it fails, rather than the run waiting forever.
    ui::ScriptedMessageService messages;
    Sandbox()
    {
        // Goes to standard error because the child's standard output is read by its parent as a
        // number.
        messages.onShown = [](const QString &text) { fprintf(stderr, "box: %s\n", qPrintable(text)); };
        ui::MessageService::install(&messages);
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("MERAVO_BENCH_KEEP"));
        QDir(dir.path()).mkpath(QStringLiteral("layouts"));
        // The layout has to be on disk, written and closed, before a print opens it by name.
        // SetLayoutFolder below points the print layer at this folder, and printOurs names the
        // file.
        QFile f(dir.path() + QStringLiteral("/layouts/HYGPBENCH.lst"));
        f.open(QIODevice::WriteOnly);
        f.write(Layout);
        f.close();
        GLOBAL::ProjektDefaults().ProgrammName = QStringLiteral("bench");
        QString section;
        PRNTOOLS::InitPrinting(section);
        PRNTOOLS::SetLayoutFolder(0, dir.path() + QStringLiteral("/layouts/"));
    }
};

// False when the print could not start.
bool printOurs(const QString &pdf, int pages)
{
    QString format = QStringLiteral("PDF");
    PRNTOOLS::SetExportTarget(pdf, QString(), true, true, format);
    PRNTOOLS::SetFormularName(QStringLiteral("HYGPBENCH.lst"));
    PRNTOOLS::DefineVariableStart();
    PRNTOOLS::DefineFieldStart();
    // The variables and fields that the layout uses are defined once before PrintStart, the fields
    // still empty but with the types they have in the loop.
    PRNTOOLS::DefineVariable(QStringLiteral("Wo"), QStringLiteral("Station 1"));
    PRNTOOLS::DefineVariable(QStringLiteral("Seite"), QStringLiteral("1"));
    PRNTOOLS::DefineField(QStringLiteral("Was"), QString());
    PRNTOOLS::DefineField(QStringLiteral("WieRTF"), QString(), PRNTOOLS::PrintTypeRTF);
    PRNTOOLS::DefineField(QStringLiteral("Wann"), QString());
    bool box = false, quiet = true;
    qint16 config = 0;
    // No job has been started at this point, so PrintEnd is left out.
    if (!PRNTOOLS::PrintStart(nullptr, box, true, quiet, config))
        return false;
    PRNTOOLS::Print();
    int page = 1;
    // Has no end of its own; the number of lines depends on how many fit. It stops when the last
    // wanted page is full or PrintLine fails. A failure still returns true, and the callers notice
    // it by the page count.
    for (int i = 0;; ++i) {
        // The fields are filled before CheckLineFit, because the height of a line depends on its
        // content. On earlier pages the question is not asked, and a line that does not fit simply
        // moves the print to the next page.
        PRNTOOLS::DefineField(QStringLiteral("Was"), plainText(i));
        PRNTOOLS::DefineField(QStringLiteral("WieRTF"), richText(i), PRNTOOLS::PrintTypeRTF);
        PRNTOOLS::DefineField(QStringLiteral("Wann"), QStringLiteral("täglich"));
        // The plan ends with the last line that fits its last page.
        if (page == pages && !PRNTOOLS::CheckLineFit())
            break;
        PRNTOOLS::LinePages at;
        if (PRNTOOLS::PrintLine({}, &at) < 0)
            break;
        // A line can reach over a page break, so the page it ended on counts.
        page = at.last;
    }
    PRNTOOLS::PrintEnd(nullptr);
    return true;
}

void printBaseline(const QString &pdf, int pages)
{
    QPdfWriter writer(pdf);
    // Set before the painter begins, so that the first page has this format as well. Coordinates
    // are in 1/1200 inch.
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(9);
    for (int p = 0; p < pages; ++p) {
        // The writer starts with a page open, so 200 pages need 199 calls.
        if (p > 0)
            writer.newPage();
        painter.setFont(font);
        painter.drawText(QPointF(600, 600), QStringLiteral("Hygieneplan Station 1"));
        double y = 1200;
        for (int l = 0; l < LinesPerPage; ++l) {
            const int i = p * LinesPerPage + l;
            QTextDocument plain;
            plain.setDefaultFont(font);
            plain.setPlainText(plainText(i));
            plain.setTextWidth(2800);
            QTextDocument rich;
            rich.setDefaultFont(font);
            rich.setHtml(QStringLiteral("Schritt %1: <b>Hände desinfizieren</b>, danach <i>Flächen wischen</i> und trocknen lassen. Einwirkzeit 30 s.").arg(i));
            rich.setTextWidth(5600);
            painter.save();
            painter.translate(600, y);
            plain.drawContents(&painter);
            painter.translate(2900, 0);
            rich.drawContents(&painter);
            painter.restore();
            // The taller of the two cells sets the step to the next line, plus a gap of 40 units.
            y += qMax(plain.size().height(), rich.size().height()) + 40;
        }
    }
}

void PlanReport200Pages(benchmark::State &state)
{
    static Sandbox sandbox;
    OursAgainstBaseline timing;
    const QString ours = sandbox.dir.path() + QStringLiteral("/ours.pdf");
    const QString base = sandbox.dir.path() + QStringLiteral("/base.pdf");
    for (auto _ : state) {
        // Without this, a print that wrote nothing could be counted by the file of the iteration
        // before.
        QFile::remove(ours);
        QFile::remove(base);
        bool started = false;
        timing.run([&] { started = printOurs(ours, 200); }, [&] { printBaseline(base, 200); });
        const int oursPages = pdfPages(ours), basePages = pdfPages(base);
        // A missing start or a wrong page count on either side ends the benchmark, since times for
        // unequal work give no useful ratio. The last box shown is added to the message, as it
        // often names the cause.
        if (!started || oursPages != 200 || basePages != 200) {
            state.SkipWithError(QStringLiteral("pages printed: ours %1 (%2), baseline %3%4")
                                    .arg(oursPages)
                                    .arg(started ? "started" : "no start")
                                    .arg(basePages)
                                    .arg(sandbox.messages.shown().isEmpty()
                                             ? QString()
                                             : QStringLiteral("; box: ") + sandbox.messages.shown().last().text)
                                    .toUtf8()
                                    .constData());
            break;
        }
    }
    timing.report(state);
}
BENCHMARK(PlanReport200Pages)->Unit(benchmark::kMillisecond)->Iterations(2);

// Starts this same program with --print-pages and reads the peak it prints, in kilobytes. A start
// that fails, ten minutes without an end, a crash, an exit code other than 0 or output that is no
// number all give 0, which the caller takes as failure.
qint64 peakOfChild(int pages)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-pages=%1").arg(pages)});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return 0;
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed().toLongLong();
}

void PeakMemory200Against20(benchmark::State &state)
{
    qint64 big = 0, small = 0;
    for (auto _ : state) {
        big = peakOfChild(200);
        small = peakOfChild(20);
        if (big <= 0 || small <= 0) {
            state.SkipWithError("a printing process failed");
            break;
        }
    }
    state.counters["peak200_kb"] = double(big);
    state.counters["peak20_kb"] = double(small);
    // The guard avoids a division by zero after a failed child; the counters are set in that case
    // too.
    state.counters["ratio"] = small > 0 ? double(big) / double(small) : 0.0;
}
BENCHMARK(PeakMemory200Against20)->Unit(benchmark::kMillisecond)->Iterations(1);

// Reads the peak resident size that Linux keeps for the process. From a line like "VmHWM:   123456
// kB" the label of six characters is cut off and the first word of the rest is 123456. If the file
// cannot be read the result is 0, which the parent treats as failure.
qint64 peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The child mode is handled before the benchmark library sees the arguments, and it returns
    // without running any benchmark.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("--print-pages=")) {
            Sandbox sandbox;
            // "--print-pages=" has 14 characters, so the number starts at index 14.
            const int pages = a.mid(14).toInt();
            const QString pdf = sandbox.dir.path() + QStringLiteral("/child.pdf");
            // Exit code 1 tells the parent to discard the run. A print with the wrong number of
            // pages would make the two peaks incomparable.
            if (!printOurs(pdf, pages) || pdfPages(pdf) != pages)
                return 1;
            // Read after the PDF is complete, so the peak covers the whole print. It also includes
            // what pdfPages needed, in both children alike.
            printf("%lld\n", static_cast<long long>(peakKb()));
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    return benchmain::runAll(argc, argv);
}
