// Prints through the print layer and our engine, checked in the PDF.

#include "tests/printing/PrintFixture.h"

#include "platform/report/Engine.h"
#include "platform/report/ProgressBox.h"
#include "printing/PRNTOOLSState.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace {

// Prints short lists and cards through the PRNTOOLS functions and reads the outcome back from the
// PDF, the recorded previews and the captured message boxes. A typical test names a target first
// (exportToPdf, SetPreview or a printer list), then starts, prints rows and calls PrintEnd before
// it opens the file. The target, the preview flag and the document settings live in state shared
// by these calls, so several tests check that a failed or finished print leaves nothing of it to
// the next one. Refused starts are told apart by message number and, where several reasons share a
// number, by the box text. One test swaps the engine for a recorder and has to put the fixture's
// engine back at its end.
class PrintToPdf : public PrintFixture {};

TEST_F(PrintToPdf, ListLayoutFillsPagesWithHeaderFooterAndImprint)
{
    const QString pdf = exportToPdf(QStringLiteral("liste.pdf"));
    ASSERT_TRUE(startList());
    const QList<qint32> results = printRows(120);
    PRNTOOLS::PrintEnd(nullptr);
    EXPECT_TRUE(boxes().isEmpty());
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const int pages = pdfPages(pdf);
    EXPECT_GE(pages, 2);
    // printRows gives one result per row and 0 means printed, so 120 zeros show that no row was
    // refused at a page turn.
    EXPECT_EQ(results.count(0), 120);
    // The lines count the pages as the footers do.
    EXPECT_EQ(linePages.first().first, 1);
    // The page number reported for the last row must equal the number of pages found in the
    // finished file, which ties the counter of the print layer to the real output.
    EXPECT_EQ(linePages.last().last, pages);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QLatin1String("Liste: Gruppen")));
    // "Zeile 1" is also the beginning of "Zeile 10" and "Zeile 120", so a blank or a line end has
    // to follow before the match proves that row 1 was printed.
    EXPECT_TRUE(text.contains(QLatin1String("Zeile 1 ")) || text.contains(QLatin1String("Zeile 1\n")));
    EXPECT_TRUE(text.contains(QLatin1String("Zeile 120")));
    EXPECT_TRUE(text.contains(QStringLiteral("Seite %1").arg(pages)));
    EXPECT_EQ(text.count(QLatin1String("Bezeichnung")), pages);  // the header on every page
    EXPECT_EQ(text.count(QLatin1String("Erstellt mit Meravo")), pages);
    EXPECT_TRUE(text.contains(QLatin1String("Summe: 120")));
    // No temporary file is left beside the PDF.
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files), QStringList{QStringLiteral("liste.pdf")});
}

TEST_F(PrintToPdf, PreviewShowsThePagesAndRemovesItsFile)
{
    // A start with no export target and no printer fails with 26007 (the NoPrinter case below), so
    // a printer is listed before the preview is asked for.
    output.setPrinters({QStringLiteral("P1")});
    PRNTOOLS::SetPreview(true);
    ASSERT_TRUE(startList());
    EXPECT_TRUE(PRNTOOLS::GetPreview());
    printRows(5);
    PRNTOOLS::PrintEnd(nullptr);
    ASSERT_EQ(output.previews().size(), 1);
    EXPECT_EQ(output.previews().first().pages, 1);
    // The recorded preview still holds the file name, which lets the test check that the file
    // itself is gone once PrintEnd has returned.
    EXPECT_FALSE(QFileInfo::exists(output.previews().first().file));
    EXPECT_FALSE(PRNTOOLS::IsPrinting());
    // PrintEnd also clears the preview flag, so a following print has to ask for its preview
    // again.
    EXPECT_FALSE(PRNTOOLS::GetPreview());
}

TEST_F(PrintToPdf, CancelInTheBoxStopsTheLoopAndKeepsThePagesMade)
{
    const QString pdf = exportToPdf(QStringLiteral("abbruch.pdf"));
    ASSERT_TRUE(startList());
    int pressedAfter = 0;
    // The callback presses cancel at row 80 with 320 rows still to go. The call that notices the
    // cancel returns -1 and the loop ends there, which is why the last result is looked at below.
    const QList<qint32> results = printRows(400, [&](int line) {
        if (line == 80) {
            // Pressed at once: a timer would fire whenever the loop next
            // lets events through, which on a busy machine is pages later.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<report::ProgressBox *>(w))
                    box->Abbrechen->click();
            pressedAfter = line;
        }
    });
    EXPECT_EQ(pressedAfter, 80);
    EXPECT_EQ(results.last(), -1);
    EXPECT_EQ(PRNTOOLS::GetLastPrintResult(), PRNTOOLS::PrintResultUserAbort);
    EXPECT_TRUE(PRNTOOLS::IsUserAbort());
    EXPECT_EQ(messageNumbers(), QStringList{QStringLiteral("20008")});
    PRNTOOLS::PrintEnd(nullptr);
    EXPECT_GE(pdfPages(pdf), 1);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QLatin1String("Zeile 80")));
    // Row 80 must be there and row 200 must not. The gap between them leaves open at exactly which
    // row after the cancel the print stops.
    EXPECT_FALSE(text.contains(QLatin1String("Zeile 200")));
}

TEST_F(PrintToPdf, ALineThatFitsAPageMovesToTheNextWholeWithItsNumber)
{
    exportToPdf(QStringLiteral("hoch.pdf"));
    ASSERT_TRUE(startList());
    PRNTOOLS::Print();
    // A line of two thirds of a page: on the empty page it prints, on a page
    // that holds it already it moves to the next one whole.
    PRNTOOLS::DefineField(QStringLiteral("Code"), QStringLiteral("X"));
    // Forty line feeds between the two words make a cell of 41 lines.
    PRNTOOLS::DefineField(QStringLiteral("Bezeichnung"), QStringLiteral("Anfang") + QString(40, QLatin1Char('\n')) + QStringLiteral("Ende"));
    PRNTOOLS::LinePages first, second;
    int hookPages = 0;
    EXPECT_EQ(PRNTOOLS::PrintLine([&](qint32) { ++hookPages; }, &first), 0);
    // The first hook adds 1 per call and this one adds the page number it is given. A total of 2
    // therefore means no call for the first line and one call with page 2 for the second.
    EXPECT_EQ(PRNTOOLS::PrintLine([&](qint32 page) { hookPages += page; }, &second), 0);
    EXPECT_EQ(first.first, 1);
    EXPECT_EQ(first.last, 1);
    // Both ends of the range are 2: the second line has no part on page 1, neither its first words
    // nor an empty beginning.
    EXPECT_EQ(second.first, 2);
    EXPECT_EQ(second.last, 2);
    EXPECT_EQ(hookPages, 2);  // called once, for page 2
    PRNTOOLS::PrintEnd(nullptr);
    const QString pdf = path("out/hoch.pdf");
    ASSERT_EQ(pdfPages(pdf), 2);
    EXPECT_TRUE(pdfText(pdf).contains(QLatin1String("Seite 2")));
}

// A line stopped between its pages by a cancel is unfinished: no later line
// call and no page call may take its place, each is refused with its reason,
// so that no text goes missing without a word.
TEST_F(PrintToPdf, ALineStoppedBetweenItsPagesRefusesTheNextLine)
{
    exportToPdf(QStringLiteral("halb.pdf"));
    ASSERT_TRUE(startList());
    PRNTOOLS::Print();
    PRNTOOLS::DefineField(QStringLiteral("Code"), QStringLiteral("X"));
    // With 200 line feeds the cell has 201 lines, five times the height used in the test above, so
    // that it needs more than two pages.
    PRNTOOLS::DefineField(QStringLiteral("Bezeichnung"), QStringLiteral("Anfang") + QString(200, QLatin1Char('\n')) + QStringLiteral("Ende"));
    // Cancelled on the line's second page: it stops at the turn to its third.
    const auto cancel = [](qint32) {
        // PrintLine calls this hook when the line goes on to a new page. The click is therefore
        // made in the middle of the line, where a cancel between two rows would not reach.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<report::ProgressBox *>(w))
                box->Abbrechen->click();
    };
    EXPECT_EQ(PRNTOOLS::PrintLine(cancel), -1);
    EXPECT_EQ(messageNumbers(), QStringList{QStringLiteral("20008")});
    PRNTOOLS::DefineField(QStringLiteral("Bezeichnung"), QStringLiteral("kurz"));
    // The engine is called directly here, past the print layer, so that its own error code can be
    // seen; these two calls show no box.
    EXPECT_EQ(engine.printLine(PRNTOOLS::GetJobHandle(), {}, nullptr), report::ErrLineUnfinished);
    EXPECT_EQ(engine.print(PRNTOOLS::GetJobHandle()), report::ErrLineUnfinished);
    // The same refusal through the print layer comes back as a negative result and with a box.
    // Together with the cancel message that makes the two boxes counted next.
    EXPECT_LT(PRNTOOLS::PrintLine(), 0);
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_TRUE(boxes().last().text.contains(QLatin1String("nicht zu Ende gedruckt"))) << boxes().last().text.toStdString();
    PRNTOOLS::PrintEnd(nullptr);
}

TEST_F(PrintToPdf, PdfWithoutFileAsksForItAndCancelWritesNothing)
{
    output.setPrinters({QStringLiteral("P1")});
    ASSERT_TRUE(startList());
    // Sets the output on the job that is already started instead of through SetExportTarget. The
    // job then has PDF as its target but no file name, which is what makes it ask.
    engine.printSetOptionString(PRNTOOLS::GetJobHandle(), 2, QStringLiteral("PDF"));
    testsupport::dialogs().answerNext(ui::DialogAnswer::cancel());
    const QList<qint32> results = printRows(3);
    PRNTOOLS::PrintEnd(nullptr);
    // Three rows and the end of the print lead to one question only: a cancelled choice holds for
    // the rest of the print and is not asked again per row.
    EXPECT_EQ(testsupport::dialogs().shown().size(), 1);
    EXPECT_TRUE(QDir(path("out")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(boxes().isEmpty());
    // What the rows return after the cancel is left open; the test holds on to the number of
    // questions, the empty folder and the absence of boxes.
    Q_UNUSED(results);
}

TEST_F(PrintToPdf, PdfWithoutFileWritesTheChosenFile)
{
    output.setPrinters({QStringLiteral("P1")});
    ASSERT_TRUE(startList());
    engine.printSetOptionString(PRNTOOLS::GetJobHandle(), 2, QStringLiteral("PDF"));
    // The answer has to be queued before the first row is printed, since the file is asked for
    // only after the start.
    testsupport::dialogs().answerNext(ui::DialogAnswer::file(path("out/gewaehlt.pdf")));
    printRows(3);
    PRNTOOLS::PrintEnd(nullptr);
    EXPECT_TRUE(pdfText(path("out/gewaehlt.pdf")).contains(QLatin1String("Zeile 3")));
}

struct BadStart {
    // Used twice: as the suffix of the generated test name, so it must be unique and made of
    // letters and digits, and to pick out the NoPrinter case in the test body.
    const char *name;
    const char *layout;
    // Number of the one message box the failed start is expected to show.
    int message;
};

class PrintStartFailures : public PrintFixture, public ::testing::WithParamInterface<BadStart> {};

TEST_P(PrintStartFailures, ShowTheirMessageAndLeaveNoPrint)
{
    const BadStart &c = GetParam();
    // The three layout cases get a PDF target, so that a missing printer cannot be the reason for
    // their failure. The NoPrinter case gets neither a target nor a printer and uses a layout that
    // is otherwise good.
    if (QString::fromLatin1(c.name) != QLatin1String("NoPrinter"))
        exportToPdf(QStringLiteral("x.pdf"));
    EXPECT_FALSE(startList(QString::fromLatin1(c.layout)));
    EXPECT_FALSE(PRNTOOLS::IsPrinting());
    EXPECT_EQ(messageNumbers(), QStringList{QString::number(c.message)});
    // Not even an empty file may be left, although the target was already named before the start
    // failed.
    EXPECT_FALSE(QFileInfo::exists(path("out/x.pdf")));
}

// The last argument turns each case's name into the test's suffix, so a failure reads
// ".../Damaged" instead of a running index.
INSTANTIATE_TEST_SUITE_P(Cases, PrintStartFailures,
                         ::testing::Values(BadStart{"Missing", "FEHLT.lst", 20012}, BadStart{"Damaged", "DAMAGED.lst", 26006},
                                           BadStart{"Expression", "BADEXPR.lst", 26008},
                                           BadStart{"NoPrinter", "TESTLIST.lst", 26007}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PrintToPdf, ExpressionErrorNamesTheUnknownName)
{
    exportToPdf(QStringLiteral("x.pdf"));
    EXPECT_FALSE(startList(QStringLiteral("BADEXPR.lst")));
    ASSERT_EQ(boxes().size(), 1);
    // Message 26008 also covers export folders, formats and encryption, so its number alone does
    // not say what went wrong; the text has to name the unknown word and the error code.
    EXPECT_TRUE(boxes().first().text.contains(QLatin1String("Unbekannt")));
    EXPECT_TRUE(boxes().first().text.contains(QLatin1String("-17")));
}

TEST_F(PrintToPdf, UnwritableExportFolderFailsTheStart)
{
    QString format = QStringLiteral("PDF");
    // The folder "gibtsnicht" is not created in this test, so the export has no place to write to.
    PRNTOOLS::SetExportTarget(QStringLiteral("x.pdf"), path("gibtsnicht/"), true, true, format);
    EXPECT_FALSE(startList());
    EXPECT_EQ(messageNumbers(), QStringList{QStringLiteral("26008")});
}

TEST_F(PrintToPdf, OtherExportFormatsFailTheStartNamingThem)
{
    QString format;  // RTF
    // An empty format means RTF here, as the box text checked below shows.
    PRNTOOLS::SetExportTarget(QStringLiteral("x.lst"), path("out/"), true, true, format);
    EXPECT_FALSE(startList());
    ASSERT_EQ(messageNumbers(), QStringList{QStringLiteral("26008")});
    EXPECT_TRUE(boxes().first().text.contains(QLatin1String("RTF")));
}

TEST_F(PrintToPdf, EncryptionRequestFailsRatherThanWritingAnOpenFile)
{
    // Encryption is asked for before the target is named; naming the target must not wipe the
    // request, or the file would be written open.
    PRNTOOLS::SetPDFEncryption(true, 1, 0, 0, QStringLiteral("u"), QStringLiteral("o"));
    exportToPdf(QStringLiteral("geheim.pdf"));
    EXPECT_FALSE(startList());
    EXPECT_EQ(messageNumbers(), QStringList{QStringLiteral("26008")});
    EXPECT_FALSE(QFileInfo::exists(path("out/geheim.pdf")));
}

TEST_F(PrintToPdf, CardLayoutPrintsOnePagePerPrintWithoutImprint)
{
    const QString pdf = exportToPdf(QStringLiteral("karte.pdf"));
    PRNTOOLS::SetFormularName(QStringLiteral("CARD.crd"));
    PRNTOOLS::DefineVariableStart();
    PRNTOOLS::DefineVariable(QStringLiteral("Titel"), QStringLiteral("A"));
    bool box = false, quiet = true;
    qint16 config = 0;
    ASSERT_TRUE(PRNTOOLS::PrintStart(nullptr, box, true, quiet, config));
    EXPECT_EQ(PRNTOOLS::Print(), 0);
    // The variable is changed between two Print calls. Each call makes a page from the values
    // defined at that moment, so page 1 keeps "A" and page 2 gets "B".
    PRNTOOLS::DefineVariable(QStringLiteral("Titel"), QStringLiteral("B"));
    EXPECT_EQ(PRNTOOLS::Print(), 0);
    PRNTOOLS::PrintEnd(nullptr);
    EXPECT_EQ(pdfPages(pdf), 2);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QLatin1String("Karte A")));
    EXPECT_TRUE(text.contains(QLatin1String("Karte B")));
    EXPECT_FALSE(text.contains(QLatin1String("Erstellt mit")));
}

TEST_F(PrintToPdf, PrintEndWithoutAPrintResetsSilently)
{
    PRNTOOLS::SetPreview(true);
    // There is no job to end, yet the preview flag still has to be reset, and without an error
    // box.
    PRNTOOLS::PrintEnd(nullptr);
    EXPECT_FALSE(PRNTOOLS::GetPreview());
    EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace

namespace {

// A start that fails on its export leaves the next print a fresh start: no
// export target and no export settings carry over.
TEST_F(PrintToPdf, FailedExportStartLeavesTheNextPrintAFreshStart)
{
    for (const char *step : {"unwritable folder", "other format"}) {
        SCOPED_TRACE(step);
        // messageNumbers is compared as a whole list, so boxes of the previous pass have to go
        // first.
        testsupport::messages().clear();
        QString format = QLatin1String(step) == QLatin1String("other format") ? QString() : QStringLiteral("PDF");
        PRNTOOLS::SetExportTarget(QStringLiteral("x.pdf"), path("gibtsnicht/"), true, true, format);
        EXPECT_FALSE(startList());
        EXPECT_EQ(messageNumbers(), QStringList{QStringLiteral("26008")});
        EXPECT_FALSE(PRNTOOLS::IsPrinting());

        testsupport::messages().clear();
        output.setPrinters({QStringLiteral("P1")});
        // If the failed export's target were still set, this start would go to the missing folder
        // again and fail, or no preview would be recorded.
        PRNTOOLS::SetPreview(true);
        ASSERT_TRUE(startList());
        printRows(3);
        PRNTOOLS::PrintEnd(nullptr);
        EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
        // The output service is not cleared between the two passes, so previews add up and the
        // last one belongs to this pass.
        ASSERT_FALSE(output.previews().isEmpty());
        EXPECT_EQ(output.previews().last().pages, 1);
    }
    // And an export after them writes its file.
    const QString pdf = exportToPdf(QStringLiteral("danach.pdf"));
    ASSERT_TRUE(startList());
    printRows(2);
    PRNTOOLS::PrintEnd(nullptr);
    EXPECT_TRUE(pdfText(pdf).contains(QLatin1String("Zeile 2")));
}

// While a print runs its box takes all input, and a second start is refused
// without touching the running print.
TEST_F(PrintToPdf, SecondStartWhilePrintingIsRefusedUntouched)
{
    const QString pdf = exportToPdf(QStringLiteral("erster.pdf"));
    ASSERT_TRUE(startList());
    report::ProgressBox *box = nullptr;
    // Boxes of earlier prints may still be among the top-level widgets, so only a visible one
    // counts as the box of the running print.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<report::ProgressBox *>(w); b && b->isVisible())
            box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isModal());
    printRows(2);

    bool withBox = true, quiet = true;
    qint16 config = 0;
    // The refusal is silent: the call answers false, and no box is shown on top of the running
    // print.
    EXPECT_FALSE(PRNTOOLS::PrintStart(nullptr, withBox, true, quiet, config));
    EXPECT_TRUE(PRNTOOLS::IsPrinting());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    // Rows printed after the refusal must still go into the first print's file.
    printRows(2);
    PRNTOOLS::PrintEnd(nullptr);
    EXPECT_TRUE(pdfText(pdf).contains(QLatin1String("Zeile 2")));
    EXPECT_FALSE(PRNTOOLS::IsPrinting());
}

}  // namespace

namespace {

// Records what the storage conversion is asked to write.
class ConvertRecorder : public report::Engine {
public:
    // Answers success without converting anything, and leaves out the source, since the tests look
    // only at the target name and the options.
    qint32 storageConvert(const QString &, const QString &target, const QString &options) override
    {
        calls.append({target, options});
        return 0;
    }
    // Target and options of each conversion in the order of the calls; the order matters because
    // the secured copy is expected before the plain one.
    QList<QPair<QString, QString>> calls;
};

TEST_F(PrintToPdf, StorageToPdfWritesTheSecuredCopyWithItsDocumentInfoAndRefusesEncryption)
{
    ConvertRecorder recorder;
    PRNTOOLS::SetLibrary(&recorder);
    // A reference into the print layer's shared state, so the fields set below are what the
    // conversion reads.
    PRNTOOLS::detail::PDFDocumentInfo &info = PRNTOOLS::detail::S().PdfInfo;
    info = PRNTOOLS::detail::PDFDocumentInfo();
    info.Title = QStringLiteral("Hygieneplan");
    // A subject of blanks alone counts as empty: no PDF.Subject may appear in the expected
    // options.
    info.Subject = QStringLiteral("  ");
    info.Keywords = QStringLiteral("Station 1");
    const QString plain = QStringLiteral("PDF;PDF.CompressStreamMethod=1;PDF.JPEGQuality=2;");

    // The answer -1 is success and 0 is failure, the reverse of the engine's own codes. From
    // "druck.ll" come DRUCK.PDF and SECURED_DRUCK.PDF, in capitals and with the extension
    // replaced; only the secured copy carries title and keywords.
    EXPECT_EQ(PRNTOOLS::ConvertStorageToPDF(path("st"), QStringLiteral("druck.ll"), path("ziel"), QStringLiteral("PDF"), true), -1);
    const QList<QPair<QString, QString>> secured = {
        {path("ziel/SECURED_DRUCK.PDF"),
         QStringLiteral("PDF;PDF.Title=Hygieneplan;PDF.Keywords=Station 1;PDF.CompressStreamMethod=1;PDF.JPEGQuality=2;")},
        {path("ziel/DRUCK.PDF"), plain}};
    EXPECT_EQ(recorder.calls, secured);

    // Asked to encrypt: nothing is written and the answer is failure.
    recorder.calls.clear();
    info.EncryptFile = true;
    info.EnablePrinting = true;
    info.OwnerPassword = QStringLiteral("geheim");
    EXPECT_EQ(PRNTOOLS::ConvertStorageToPDF(path("st"), QStringLiteral("druck.ll"), path("ziel"), QStringLiteral("PDF"), true), 0);
    // The plain copy is held back as well, so a refused request leaves no readable file in its
    // place.
    EXPECT_TRUE(recorder.calls.isEmpty());

    // Not secured: the plain copy only.
    EXPECT_EQ(PRNTOOLS::ConvertStorageToPDF(path("st"), QStringLiteral("druck.ll"), path("ziel"), QStringLiteral("PDF"), false), -1);
    EXPECT_EQ(recorder.calls, (QList<QPair<QString, QString>>{{path("ziel/DRUCK.PDF"), plain}}));

    // The document settings and the engine pointer outlive this test. The recorder is a local
    // object, so the pointer must be turned back before it goes out of scope.
    info = PRNTOOLS::detail::PDFDocumentInfo();
    PRNTOOLS::SetLibrary(&engine);
}

}  // namespace
