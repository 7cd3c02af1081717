// Plan lines whose texts are taller than a page, printed with the shipped
// hygiene plan layout: each goes on over the pages it needs, every word
// printed once, in order, with the table's header on every page, in the PDF
// as in the preview.

#include "tests/printing/PrintDialogFixture.h"

#include "platform/grid/SpreadGrid.h"
#include "printing/MeravoBASContents.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

class LongLinePrint : public PrintDialog {
protected:
    void SetUp() override
    {
        PrintDialog::SetUp();
        exec(QStringLiteral("INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP, BA_NOPRINT) "
                            "VALUES (1, 'N', 'Station Nord', 1, 0)"));
        exec(QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE, CHE_SYMBOL) "
                            "VALUES (1, 'WB', 'Waschbecken', 1, '0')"));
        framework::HandOver().IstHygieneplan = true;
    }

    // A hygiene plan line of area 1 with its "Warum" as plain and rich text.
    void addLine(int id, const QString &warum, int group = 1)
    {
        exec(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_RECID, PLA_ABLAUF, PLA_HYGGUELTIGKEIT, PLA_PROGUELTIGKEIT, "
                            "PLA_AUSGUELTIGKEIT, PLA_DESGUELTIGKEIT, PLA_OBJEKT, PLA_WIE, PLA_RTFWIE, PLA_WARUM, "
                            "PLA_RTFWARUM, PLA_ZEILENTYP, PLA_STATION) VALUES (%1, 0, 1, 0, 0, 0, 1, 'Wischen', "
                            "'Wischen', '%2', '%2', 0, '0001\\')")
                 .arg(id)
                 .arg(warum));
        exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_RECID, PR_PLAN, PR_STATION, PR_GRUPPE, PR_POSITION) "
                            "VALUES (%1, %1, 1, %2, %1)")
                 .arg(id)
                 .arg(group));
    }

    // The plan of area 1 in the standard layout, to the target the options
    // dialog is answered with.
    // With `contents` the plan is counted first and printed with its table
    // of contents, whose rows are left in `contentsRows`.
    void printPlan(const QString &target, const QString &pdf = QString(), bool contents = false)
    {
        auto d = open(0);
        d->AllesText->setChecked(true);
        d->ExportPDF->setChecked(target == QLatin1String("PDF"));
        VBTools::SetGlobalValue(VBTools::GVDruckbest, vb::Variant(true));
        output.answerNext(true, {target, QString(), 1});
        if (!pdf.isEmpty())
            testsupport::dialogs().answerNext(ui::DialogAnswer::file(pdf));
        PRNTOOLS::SetDBID(15);
        PRNTOOLS::DefineVariableStart();
        HygienePrinting::DefineCommonValues(false, 0);
        HygienePrinting::DefineCommonValues(true, 1);
        const QString layout = QStringLiteral("HYGP0000.lst");
        PRNTOOLS::SetFormularName(layout);
        qint32 first = 1;
        QString exportPath, exportKind, forced = QStringLiteral("HYGP");
        bool counting = contents, withContents = contents;
        d->PrintPlan(d.get(), layout, first, QStringLiteral("1|"), QString(), false, false, false, false, false, false,
                     exportPath, exportKind, false, forced, counting, withContents);
        contentsRows.clear();
        for (int n = 1; n <= d->InhaltTab->DataRowCnt(); ++n)
            contentsRows << ReadContentsRow(d->InhaltTab, n);
    }
    QList<ContentsGridRow> contentsRows;

    // The preview's pages as a PDF of our own, read by pdftotext.
    QString previewText()
    {
        QString text;
        output.onPreview = [&](const QString &file) {
            const QString pdf = path("out/vorschau.pdf");
            EXPECT_EQ(engine.storageConvert(file, pdf, QStringLiteral("PDF")), report::Ok);
            text = pdfText(pdf);
        };
        printPlan(QStringLiteral("PRV"));
        output.onPreview = nullptr;
        EXPECT_EQ(output.previews().size(), 1);
        return text;
    }

    static QStringList tokens(const QString &text, const QString &pattern)
    {
        QStringList out;
        const QRegularExpression re(pattern);
        for (auto it = re.globalMatch(text); it.hasNext();)
            out << it.next().captured(0);
        return out;
    }
};

// "w1x w2x ... w<n>x" in paragraphs of 30 words.
QString words(int from, int to)
{
    QString out;
    for (int i = from; i <= to; ++i)
        out += QStringLiteral("w%1x").arg(i) + (i % 30 == 0 ? QStringLiteral("\r\n") : QStringLiteral(" "));
    return out.trimmed();
}

QStringList numbered(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("w%1x").arg(i);
    return out;
}

// About two and a half pages of the layout's "Warum" column.
constexpr int TwoAndAHalfPages = 370;

TEST_F(LongLinePrint, AWarumOfTwoAndAHalfPagesPrintsWholeOnThreePagesWithTheHeaderOnEach)
{
    addLine(1, words(1, TwoAndAHalfPages));
    const QString pdf = path("out/lang.pdf");
    printPlan(QStringLiteral("PDF"), pdf);
    EXPECT_TRUE(boxes().isEmpty());
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(pdfPages(pdf), 3);
    const QString text = pdfText(pdf);
    EXPECT_EQ(tokens(text, QStringLiteral("w\\d+x")), numbered(TwoAndAHalfPages));
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        EXPECT_EQ(pages[p].count(QLatin1String("Womit / Wieviel")), 1) << "page " << p + 1;
        EXPECT_EQ(pages[p].count(QLatin1String("Anzahl: 1")), 1) << "page " << p + 1;
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Seite %1").arg(p + 1))) << "page " << p + 1;
    }
    // The line's other cells print once, on its first page.
    EXPECT_EQ(pages[0].count(QLatin1String("Waschbecken")), 1);
    EXPECT_EQ(text.count(QLatin1String("Waschbecken")), 1);
}

// The contents give the page where an area, a group and a line begin, the
// footers the true page numbers, for lines of several pages.
TEST_F(LongLinePrint, TheContentsNameThePageWhereEachLineBegins)
{
    addLine(1, words(1, TwoAndAHalfPages), 1);
    addLine(2, words(1, TwoAndAHalfPages), 2);
    addLine(3, QStringLiteral("kurz"), 3);
    const QString pdf = path("out/inhalt.pdf");
    printPlan(QStringLiteral("PDF"), pdf, true);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
    QStringList rows;
    for (const ContentsGridRow &r : contentsRows)
        rows << QStringLiteral("%1 %2 %3-%4").arg(r.ZTYP, r.BEZEICH.section(QLatin1Char(' '), 0, 0)).arg(r.SEITE).arg(r.SEITEBIS);
    // Line 1 fills pages 1 to 3; line 2 begins on page 3, below it, and ends
    // on page 6, where the short line 3 follows.
    EXPECT_EQ(rows, (QStringList{"B Station 1-1", "G Abfall 1-1", "P Waschbecken 1-3", "G Böden 3-3",
                                 "P Waschbecken 3-6", "G O'Brien 6-6", "P Waschbecken 6-6"}));
    // The plan's pages after the contents page: "Seite 1" to "Seite 6", the
    // short line on the last.
    const QStringList pages = pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 7);
    EXPECT_TRUE(pages[0].contains(QLatin1String("Seite I")));
    EXPECT_TRUE(pages[6].contains(QLatin1String("kurz")));
    EXPECT_FALSE(pages[5].contains(QLatin1String("kurz")));
    for (int p = 1; p <= 6; ++p)
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Seite %1\n").arg(p)) ||
                    pages[p].trimmed().endsWith(QStringLiteral("Seite %1").arg(p)))
            << "page " << p << ": " << pages[p].right(200).toStdString();
}

// Long lines between short ones: every line's start and end marker once, in
// order, in the PDF and in the preview.
TEST_F(LongLinePrint, LongLinesBetweenShortOnesKeepEveryEndInThePdfAndThePreview)
{
    constexpr int Lines = 12;
    QStringList expected;
    for (int i = 1; i <= Lines; ++i) {
        const bool longLine = i % 3 != 0;
        addLine(i, QStringLiteral("ANFANG%1X ").arg(i) + (longLine ? words(1, 260) : QStringLiteral("kurz")) +
                       QStringLiteral(" ENDE%1X").arg(i));
        expected << QStringLiteral("ANFANG%1X").arg(i) << QStringLiteral("ENDE%1X").arg(i);
    }
    const QString pdf = path("out/plan.pdf");
    printPlan(QStringLiteral("PDF"), pdf);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString marker = QStringLiteral("(ANFANG|ENDE)\\d+X");
    const QString printed = pdfText(pdf);
    EXPECT_EQ(tokens(printed, marker), expected);
    const QString shown = previewText();
    EXPECT_EQ(tokens(shown, marker), expected);
    // The preview has the pages of the PDF, each with its header.
    EXPECT_EQ(output.previews().value(0).pages, pdfPages(pdf));
    EXPECT_EQ(shown.count(QLatin1String("Womit / Wieviel")), pdfPages(pdf));
    EXPECT_EQ(printed.count(QStringLiteral("Anzahl: %1").arg(Lines)), pdfPages(pdf));
}

}  // namespace
