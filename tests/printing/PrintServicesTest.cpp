// printing's side of the framework seams, reached as start-up and the
// catalogue forms reach it.

#include "tests/printing/PrintFixture.h"

#include "printing/PrintServices.h"

#include <QLabel>
#include <QRegularExpression>

namespace {

// Puts printing's two services into the framework's seams before each test and takes them out
// afterwards. The tests call the framework interfaces as other modules do, then check the result
// from the other side: in the PRNTOOLS state, on a label, or in the text and word positions of an
// exported PDF.
class PrintServices : public PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        framework::PrintStartService::install(&printing::printStartService());
        framework::CataloguePrintServices::install(&printing::cataloguePrintService());
    }
    void TearDown() override
    {
        // The seams are emptied before the base fixture goes down, the reverse of SetUp, so no
        // later test finds a service left over from this one.
        framework::PrintStartService::install(nullptr);
        framework::CataloguePrintServices::install(nullptr);
        PrintFixture::TearDown();
    }

    // Left edge, in points, of the first word `word` in the PDF.
    static double leftOf(const QString &pdf, const QString &word)
    {
        QProcess p;
        // With -bbox the tool writes each word with its box in points, and the final "-" sends
        // that to standard output.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        // The word becomes part of the pattern unescaped, so pass plain letters.
        const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>%1</word>").arg(word));
        const QRegularExpressionMatch m = re.match(out);
        // No match, or no output because the tool did not start, gives -1, which the caller's
        // check for at least 0 catches.
        return m.hasMatch() ? m.captured(1).toDouble() : -1;
    }

    // The imprint and the PDF target must be set before startList, and PrintEnd must come before
    // the file is measured. The start is checked with EXPECT_TRUE because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    double imprintLeftAt(qint32 x, const QString &name)
    {
        framework::PrintStartService &start = framework::PrintStartService::instance();
        start.SetImprint(0, {x, 100, QStringLiteral("{(0,0,0),8,-11,0,0,0,400,0,0,0,0,3,2,1,34,Arial}")});
        const QString pdf = exportToPdf(name);
        EXPECT_TRUE(startList());
        printRows(3);
        PRNTOOLS::PrintEnd(nullptr);
        return leftOf(pdf, QStringLiteral("Erstellt"));
    }
};

TEST_F(PrintServices, ImprintThatStartUpWritesIsWherePrintStartPutsIt)
{
    // 1/10 mm in the table; 100 mm apart is 283.5 points.
    const double near = imprintLeftAt(200, QStringLiteral("a.pdf"));
    const double far = imprintLeftAt(1200, QStringLiteral("b.pdf"));
    ASSERT_GE(near, 0);
    ASSERT_GE(far, 0);
    // 200 tenths of a millimetre are 20 mm, or 56.7 points; the tolerance of 3 points is about 1
    // mm.
    EXPECT_NEAR(near, 20 / 25.4 * 72, 3);
    EXPECT_NEAR(far - near, 100 / 25.4 * 72, 3);
    // The second run left 1200 in entry 0, and both the service and PRNTOOLS must show it.
    EXPECT_EQ(framework::PrintStartService::instance().Imprint(0).x, 1200);
    EXPECT_EQ(PRNTOOLS::ImprintTable(0).X, 1200);
}

TEST_F(PrintServices, ImprintKindsOutsideTheTableReadEmptyAndWriteNothing)
{
    framework::PrintStartService &start = framework::PrintStartService::instance();
    const framework::ImprintEntry before = start.Imprint(3);
    // -1 and 4 lie one step past either end of the table, 99 far beyond it. Entries 3 and 0 are
    // checked afterwards because they are the neighbours a stray write would hit.
    for (int kind : {-1, 4, 99}) {
        start.SetImprint(kind, {999, 999, QStringLiteral("x")});
        EXPECT_EQ(start.Imprint(kind), framework::ImprintEntry()) << kind;
    }
    EXPECT_EQ(start.Imprint(3), before);
    EXPECT_NE(PRNTOOLS::ImprintTable(0).X, 999);
}

TEST_F(PrintServices, FontStringGoesToTheLabelAndBack)
{
    framework::PrintStartService &start = framework::PrintStartService::instance();
    QLabel label;
    const QString font = QStringLiteral("{(0,0,255),12,-16,0,0,0,700,255,0,0,0,3,2,1,34,Liberation Serif}");
    start.ApplyLLFontString(font, &label, true);
    EXPECT_EQ(label.text(), QStringLiteral("Liberation Serif"));
    EXPECT_TRUE(label.font().bold());
    EXPECT_TRUE(label.font().italic());
    // The comparison is exact, so every part of the string must survive the trip through the
    // label, not just the face, bold and italic checked above.
    EXPECT_EQ(start.GetLLFontString(&label), font);
}

TEST_F(PrintServices, JobClosesAndStartsAgain)
{
    framework::PrintStartService &start = framework::PrintStartService::instance();
    start.JobClose();
    EXPECT_LT(PRNTOOLS::GetJobHandle(), 0);
    EXPECT_TRUE(start.InitPrinting(QString()));
    // Handle 0 counts as open; only negative values mean that there is no job.
    EXPECT_GE(PRNTOOLS::GetJobHandle(), 0);
}

// The data-sheet loop as a catalogue form runs it, through the seam.
TEST_F(PrintServices, DataSheetPrintsVariablesAndFieldsByNameOrTextNumber)
{
    framework::CataloguePrintServices *print = framework::CataloguePrintServices::instance();
    // The instance is a pointer that is null while no service is installed, so the test stops
    // before using it.
    ASSERT_NE(print, nullptr);
    const QString pdf = exportToPdf(QStringLiteral("blatt.pdf"));
    PRNTOOLS::SetFormularName(QStringLiteral("TESTLIST.lst"));
    // The form name and the start of the variables go straight to PRNTOOLS, the rest through the
    // seam; both must work on the same set of definitions.
    PRNTOOLS::DefineVariableStart();
    print->DefineFieldStart();
    print->DefineVariable(QStringLiteral("Titel"), QStringLiteral("Datenblatt Ä'ö"));
    print->DefineVariable(QStringLiteral("Seite"), 1);
    print->DefineVariable(QStringLiteral("Logo"), QString());
    // 88 is the language text "Anzahl": a number names the text.
    print->DefineField(88, QString());
    // Fields are first defined empty to make their names known before PrintStart; the loop defines
    // them again with each row's values.
    print->DefineField(QStringLiteral("Code"), QString());
    print->DefineField(QStringLiteral("Bezeichnung"), QString());
    ASSERT_TRUE(print->PrintStart(nullptr, false));
    print->Print();
    for (int i = 1; i <= 3; ++i) {
        print->DefineField(QStringLiteral("Code"), QStringLiteral("K%1").arg(i));
        print->DefineField(QStringLiteral("Bezeichnung"), QStringLiteral("Text %1").arg(i));
        // The rows get 10, 20 and 30, so the "30" sought in the PDF is the last row's value, set
        // by text number.
        print->DefineField(88, i * 10);
        EXPECT_EQ(print->PrintLine(), 0);
    }
    EXPECT_EQ(print->GetLastPrintResult(), 0);
    print->PrintEnd(nullptr);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Datenblatt Ä'ö")));
    EXPECT_TRUE(text.contains(QLatin1String("Text 3")));
    EXPECT_TRUE(text.contains(QLatin1String("30")));
}

// The disinfectant data sheet's loop on its shipped layout: a topic of more
// than two pages and a short one after it print every word once, in order,
// with the true page number on each page.
TEST_F(PrintServices, DataSheetTopicsLongerThanAPagePrintWholeWithTheirPageNumbers)
{
    framework::CataloguePrintServices *print = framework::CataloguePrintServices::instance();
    ASSERT_NE(print, nullptr);
    // QFile::copy does not overwrite and returns false if the target exists or the source is
    // missing.
    ASSERT_TRUE(QFile::copy(QStringLiteral(MERAVO_LAYOUT_DIR "/DESC0000.lst"), path("layouts/DESC0000.lst")));
    const QString pdf = exportToPdf(QStringLiteral("datenblatt.pdf"));
    PRNTOOLS::SetFormularName(QStringLiteral("DESC0000.lst"));
    PRNTOOLS::DefineVariableStart();
    print->DefineFieldStart();
    // The filler "x" cannot match the word pattern used on the PDF text below.
    for (const char *name : {"Code", "Bezeichnung", "Wirkstoff", "KonzEinwBezeichnung", "MandantName1", "Datum1"})
        print->DefineVariable(QLatin1String(name), QStringLiteral("x"));
    print->DefineVariable(QStringLiteral("Seite"), 1);
    print->DefineField(QStringLiteral("Thema"), QString());
    print->DefineField(QStringLiteral("Text"), QString());
    ASSERT_TRUE(print->PrintStart(nullptr, false));
    print->Print();
    // "Hersteller": words h1h to h1500h; "Anwendungsgebiet": a1a to a32a.
    const auto words = [](QChar mark, int count) {
        // For 'h' and 3 this gives "h1h h2h h3h". A line break replaces the space after every 25th
        // word, so the long topic has 60 lines, and trimming removes the break after the last.
        QString out;
        for (int i = 1; i <= count; ++i)
            out += mark + QString::number(i) + mark + (i % 25 == 0 ? QStringLiteral("\r\n") : QStringLiteral(" "));
        return out.trimmed();
    };
    const QList<QPair<QString, QString>> topics = {{QStringLiteral("Hersteller"), words(QLatin1Char('h'), 1500)},
                                                    {QStringLiteral("Anwendungsgebiet"), words(QLatin1Char('a'), 32)}};
    for (const auto &[topic, text] : topics) {
        print->DefineField(QStringLiteral("Thema"), topic);
        print->DefineField(QStringLiteral("Text"), text);
        // One call prints a whole topic, even across pages; the loop neither splits the text nor
        // repeats the call.
        EXPECT_EQ(print->PrintLine(), 0);
    }
    print->PrintEnd(nullptr);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    const QString text = pdfText(pdf);
    QStringList printed, expected;
    // The mark must stand at both ends, so a word cut in two at a line or page end matches in
    // neither half and shows up as missing.
    const QRegularExpression word(QStringLiteral("\\b([ha])\\d+\\1\\b"));
    for (auto it = word.globalMatch(text); it.hasNext();)
        printed << it.next().captured(0);
    // Splitting on runs of white space treats a line break like a single space, which gives 1532
    // words in all.
    expected = words(QLatin1Char('h'), 1500).split(QRegularExpression(QStringLiteral("\\s+"))) +
               words(QLatin1Char('a'), 32).split(QRegularExpression(QStringLiteral("\\s+")));
    // Comparing the lists in order catches a lost, doubled or misplaced word alike.
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(text.count(QLatin1String("Anwendungsgebiet")), 1);
    // Seite was defined only once, as 1, so the numbers on later pages do not come from the loop
    // above.
    expectEachPageNumbered(text, 3);
}

}  // namespace
