// Reading the page layout templates of the published site.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "html/HtmlLayoutTemplate.h"
#include "platform/win/PrivateProfile.h"

using StammDruHTML::HtmlCellLayout;
using StammDruHTML::HtmlLayoutTemplate;
using StammDruHTML::HtmlTemplateReader;

namespace {

class TemplateFile : public ::testing::Test {
protected:
    QString write(const QByteArray &text)
    {
        win::PrivateProfile::clearCache();
        const QString path = dir.filePath(QStringLiteral("t%1.mv4").arg(++count));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    QTemporaryDir dir;
    int count = 0;
};

const QByteArray Full = "[GLOBAL]\r\nVERSION=4\r\nCONTENT=Station\r\nPICTURE=Back.JPG\r\nBACKCOLOR=255\r\n"
                        "[HEAD1]\r\nTEXT=ignored\r\nBACKCOLOR=1\r\nFONT=0|Arial|2|Falsch|Falsch|Falsch|Falsch|0\r\n"
                        "[HEAD2]\r\nTEXT=Plan Planart||Zeile 2\r\nBACKCOLOR=2\r\n"
                        "FONT=255|Times|3|Wahr|Falsch|Falsch|Falsch|2\r\nPICTURE=Logo.GIF\r\n"
                        "[HEAD3]\r\nBACKCOLOR=3\r\nFONT=0|Arial|1|True|1|-1|0|1\r\n"
                        "[COL1ROW1]\r\nTYP=0\r\nTEXT=Was\r\nCOLWIDTH=10\r\nBACKCOLOR=16777215\r\n"
                        "FONT=0|Arial|2|Falsch|Falsch|Falsch|Falsch|0\r\nPICTURE=Col.JPG\r\n"
                        "[COL1ROW2]\r\nTYP=2\r\nTEXT=Wie\r\nCOLWIDTH=30\r\n"
                        "[COL10ROW1]\r\nTYP=5\r\nCOLWIDTH=40\r\n"
                        "[COL4ROW1]\r\nTYP=1\r\nCOLWIDTH=0\r\n"
                        "[COL4ROW2]\r\nTYP=4\r\nCOLWIDTH=7\r\n"
                        "[END]\r\nTEXT=Stand Datum2\r\nFONT=0|Arial|1|0|0|0|0|2\r\nPICTURE=End.PNG\r\n";

}  // namespace

TEST_F(TemplateFile, ExportReadsEveryPartWithItsDefaults)
{
    HtmlLayoutTemplate layout;
    ASSERT_TRUE(StammDruHTML::ReadHtmlLayoutTemplate(write(Full), layout, HtmlTemplateReader::Export,
                                                     QStringLiteral("Klinik")));
    EXPECT_EQ(layout.picture, QStringLiteral("Back.JPG"));
    EXPECT_EQ(layout.backColour, 255);
    EXPECT_EQ(layout.description, QString());  // the export does not read it

    EXPECT_EQ(layout.heads[0].text, QStringLiteral("Klinik"));
    EXPECT_EQ(layout.heads[1].text, QStringLiteral("Plan Planart\r\nZeile 2"));
    EXPECT_EQ(layout.heads[1].picture, QStringLiteral("Logo.GIF"));  // head pictures stay as written
    EXPECT_EQ(layout.heads[1].fontName, QStringLiteral("Times"));
    EXPECT_EQ(layout.heads[1].htmlSize(), 3);
    EXPECT_EQ(layout.heads[1].pointSize(), 12);
    EXPECT_TRUE(layout.heads[1].bold);
    EXPECT_FALSE(layout.heads[1].italic);
    EXPECT_EQ(layout.heads[1].alignment, 2);
    EXPECT_EQ(layout.heads[1].foreColour, 255);
    EXPECT_EQ(layout.heads[2].text, QStringLiteral("FEHLER !!!"));
    EXPECT_TRUE(layout.heads[2].bold && layout.heads[2].italic && layout.heads[2].strikeThrough);
    EXPECT_FALSE(layout.heads[2].underline);

    ASSERT_EQ(layout.cells(1).size(), 2);
    EXPECT_EQ(layout.cells(1)[0].columnSpan, 10);
    EXPECT_EQ(layout.cells(1)[0].picture, QStringLiteral("col.jpg"));
    EXPECT_EQ(layout.cells(1)[1].columnKind, 2);
    EXPECT_EQ(layout.cells(1)[1].backColour, 0);  // export's default
    ASSERT_EQ(layout.cells(10).size(), 1);
    EXPECT_EQ(layout.cells(10)[0].text, QStringLiteral("FEHLER !!!"));
    // A cell of width 0 is absent; the next one is still read.
    ASSERT_EQ(layout.cells(4).size(), 1);
    EXPECT_EQ(layout.cells(4)[0].columnKind, 4);
    EXPECT_FALSE(layout.hasCells(2));
    EXPECT_FALSE(layout.hasCells(12));
    EXPECT_FALSE(layout.hasCells(0));

    EXPECT_EQ(layout.end.text, QStringLiteral("Stand Datum2"));
    EXPECT_EQ(layout.end.picture, QStringLiteral("end.png"));
    EXPECT_EQ(layout.end.alignment, 2);
}

TEST_F(TemplateFile, EditorKeepsPicturesAndReadsDescriptionAndWhiteCells)
{
    HtmlLayoutTemplate layout;
    ASSERT_TRUE(StammDruHTML::ReadHtmlLayoutTemplate(write(Full), layout, HtmlTemplateReader::Editor, QString()));
    EXPECT_EQ(layout.description, QStringLiteral("Station"));
    EXPECT_EQ(layout.cells(1)[0].picture, QStringLiteral("Col.JPG"));
    EXPECT_EQ(layout.cells(1)[1].backColour, HtmlLayoutTemplate::White);
    EXPECT_EQ(layout.end.picture, QStringLiteral("End.PNG"));
}

TEST_F(TemplateFile, OtherVersionsAndMissingFilesGiveNothing)
{
    const struct {
        const char *name;
        QByteArray text;
    } cases[] = {{"version 3", "[GLOBAL]\r\nVERSION=3\r\nBACKCOLOR=5\r\n[COL1ROW1]\r\nCOLWIDTH=4\r\n"},
                 {"no version", "[GLOBAL]\r\nBACKCOLOR=5\r\n[COL1ROW1]\r\nCOLWIDTH=4\r\n"},
                 {"not a number", "[GLOBAL]\r\nVERSION=vier\r\nBACKCOLOR=5\r\n"}};
    for (const auto &c : cases) {
        HtmlLayoutTemplate layout;
        layout.backColour = 77;
        layout.cells(3).append(HtmlCellLayout());
        layout.heads[1].text = QStringLiteral("kept");
        HtmlLayoutTemplate forEditor = layout;
        const QString path = write(c.text);
        EXPECT_FALSE(StammDruHTML::ReadHtmlLayoutTemplate(path, layout, HtmlTemplateReader::Export, QString()))
            << c.name;
        EXPECT_EQ(layout.backColour, 77) << c.name;
        EXPECT_EQ(layout.heads[1].text, QStringLiteral("kept")) << c.name;
        EXPECT_FALSE(layout.hasCells(3)) << c.name;  // the export starts without cells
        EXPECT_FALSE(StammDruHTML::ReadHtmlLayoutTemplate(path, forEditor, HtmlTemplateReader::Editor, QString()))
            << c.name;
        EXPECT_TRUE(forEditor.hasCells(3)) << c.name;  // the editor keeps all it held
    }
    HtmlLayoutTemplate layout;
    EXPECT_FALSE(StammDruHTML::ReadHtmlLayoutTemplate(dir.filePath(QStringLiteral("missing.mv4")), layout,
                                                      HtmlTemplateReader::Export, QString()));
}

TEST_F(TemplateFile, LongTextsAreCutAndDefaultsApply)
{
    const QByteArray longText(600, 'x');
    HtmlLayoutTemplate layout;
    ASSERT_TRUE(StammDruHTML::ReadHtmlLayoutTemplate(
        write("[GLOBAL]\r\nVERSION=4\r\n[HEAD2]\r\nTEXT=" + longText + "\r\n"), layout, HtmlTemplateReader::Export,
        QString()));
    EXPECT_EQ(layout.heads[1].text.size(), 519);
    EXPECT_EQ(layout.backColour, HtmlLayoutTemplate::DefaultBackColour);
    EXPECT_EQ(layout.end.text, QString());
    // FONT missing ("0") gives the plain font.
    EXPECT_EQ(layout.heads[2].fontName, QStringLiteral("Arial"));
    EXPECT_EQ(layout.heads[2].pointSize(), 10);
    EXPECT_EQ(layout.heads[2].alignment, 0);
}

TEST(HtmlFontRecord, ReadsEightFieldsOrFallsBackToThePlainFont)
{
    const struct {
        const char *value;
        bool ok;
        int fore;
        const char *face;
        double points;
        bool bold, italic, strike, underline;
        int align;
    } cases[] = {
        {"0|Arial|3|Wahr|Falsch|Falsch|Falsch|2", true, 0, "Arial", 12, true, false, false, false, 2},
        {"255|Verdana|1,5|False|TRUE|2|0|1", true, 255, "Verdana", 9, false, true, true, false, 1},
        {"-5|Courier|7|falsch|wahr|0|-1|0", true, -5, "Courier", 20, false, true, false, true, 0},
        {"0", false, 0, "Arial", 10, false, false, false, false, 0},
        {"0|Arial|3|Wahr|Falsch|Falsch|Falsch", false, 0, "Arial", 10, false, false, false, false, 0},
        {"0|Arial|drei|Wahr|Falsch|Falsch|Falsch|2", false, 0, "Arial", 10, false, false, false, false, 0},
        {"0|Arial|3|Vielleicht|Falsch|Falsch|Falsch|2", false, 0, "Arial", 10, false, false, false, false, 0},
        {"rot|Arial|3|Wahr|Falsch|Falsch|Falsch|2", false, 0, "Arial", 10, false, false, false, false, 0},
    };
    for (const auto &c : cases) {
        HtmlCellLayout cell;
        cell.bold = true;  // a failed record does not keep anything of before
        cell.fontName = QStringLiteral("Old");
        EXPECT_EQ(StammDruHTML::ReadFontRecord(QLatin1String(c.value), cell), c.ok) << c.value;
        EXPECT_EQ(cell.foreColour, c.fore) << c.value;
        EXPECT_EQ(cell.fontName, QLatin1String(c.face)) << c.value;
        EXPECT_DOUBLE_EQ(cell.pointSize(), c.points) << c.value;
        EXPECT_EQ(cell.bold, c.bold) << c.value;
        EXPECT_EQ(cell.italic, c.italic) << c.value;
        EXPECT_EQ(cell.strikeThrough, c.strike) << c.value;
        EXPECT_EQ(cell.underline, c.underline) << c.value;
        EXPECT_EQ(cell.alignment, c.align) << c.value;
    }
}

TEST(HtmlFontRecord, SectionNamesCarryPlainNumbers)
{
    EXPECT_EQ(StammDruHTML::CellSection(10, 2), QStringLiteral("COL10ROW2"));
    EXPECT_EQ(StammDruHTML::HeadSection(3), QStringLiteral("HEAD3"));
}
