// The template writer, read back through the readers.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "html/HtmlLayoutTemplate.h"
#include "html/HtmlLayoutTemplateWriter.h"
#include "platform/win/PrivateProfile.h"

using namespace StammDruHTML;

namespace {

HtmlCellLayout cell(qint16 kind, qint32 span, const QString &text)
{
    HtmlCellLayout c;
    c.columnKind = kind;
    c.columnSpan = span;
    c.text = text;
    c.backColour = 16777215;
    return c;
}

class TemplateWriterTest : public ::testing::Test {
protected:
    QString file(const QString &name = QStringLiteral("Station A.mv4")) const { return dir.filePath(name); }

    HtmlLayoutTemplate roundTrip(const HtmlLayoutTemplate &written, HtmlTemplateReader reader = HtmlTemplateReader::Editor)
    {
        EXPECT_TRUE(WriteHtmlLayoutTemplate(file(), written));
        HtmlLayoutTemplate read;
        EXPECT_TRUE(ReadHtmlLayoutTemplate(file(), read, reader, QStringLiteral("Adresse")));
        return read;
    }

    QTemporaryDir dir;
};

TEST_F(TemplateWriterTest, FontRecordWordsAndSizeCode)
{
    HtmlCellLayout c;
    c.fontName = QStringLiteral("Arial");
    c.sizeCode = 3;
    c.bold = true;
    c.alignment = 2;
    EXPECT_EQ(WriteFontRecord(c, true), QStringLiteral("0|Arial|3|Wahr|Falsch|Falsch|Falsch|2"));
    c.foreColour = -2147483640;
    c.bold = false;
    c.underline = true;
    EXPECT_EQ(WriteFontRecord(c, true), QStringLiteral("0|Arial|3|Falsch|Falsch|Falsch|Wahr|2")) << "table cells";
    EXPECT_EQ(WriteFontRecord(c, false).section(QLatin1Char('|'), 0, 0), QStringLiteral("-2147483640"));
    // A font name cannot break the record.
    c.fontName = QStringLiteral("Odd|Name");
    EXPECT_EQ(WriteFontRecord(c, false).split(QLatin1Char('|')).size(), 8);
}

TEST_F(TemplateWriterTest, WholeTemplateReadsBack)
{
    HtmlLayoutTemplate t;
    t.description = QStringLiteral("Erste Zeile\r\nzweite Zeile");
    t.picture = QStringLiteral("grund.jpg");
    t.backColour = 255;
    t.heads[0].text = QStringLiteral("wird nie geschrieben");
    t.heads[1].text = QStringLiteral("Hygieneplan\r\nPlanart");
    t.heads[2].text = QStringLiteral("a||b");
    t.heads[2].backColour = 65280;
    HtmlCellLayout first = cell(0, 3, QStringLiteral("Symbol + Was"));
    first.sizeCode = 3;
    first.bold = true;
    first.alignment = 2;
    first.backColour = 0;  // black is written white
    t.cells(1) << first << cell(7, 4, QStringLiteral("Warum ?"));
    t.cells(10) << cell(5, 40, QStringLiteral("Was ?"));
    t.end.text = QStringLiteral("Stand Datum2");
    t.end.picture = QStringLiteral("Fuss.GIF");

    const HtmlLayoutTemplate r = roundTrip(t);
    EXPECT_EQ(r.description, QStringLiteral("Erste Zeile"));
    EXPECT_EQ(r.picture, QStringLiteral("grund.jpg"));
    EXPECT_EQ(r.backColour, 255);
    EXPECT_EQ(r.heads[0].text, QStringLiteral("Adresse"));
    EXPECT_EQ(r.heads[1].text, QStringLiteral("Hygieneplan\r\nPlanart"));
    EXPECT_EQ(r.heads[2].text, QStringLiteral("a\r\nb"));
    EXPECT_EQ(r.heads[2].backColour, 65280);
    ASSERT_EQ(r.cells(1).size(), 2);
    EXPECT_EQ(r.cells(1)[0].columnSpan, 3);
    EXPECT_EQ(r.cells(1)[0].backColour, 16777215);
    EXPECT_DOUBLE_EQ(r.cells(1)[0].pointSize(), 12);
    EXPECT_TRUE(r.cells(1)[0].bold);
    EXPECT_FALSE(r.cells(1)[0].italic);
    EXPECT_EQ(r.cells(1)[0].alignment, 2);
    EXPECT_EQ(r.cells(1)[1].columnKind, 7);
    EXPECT_TRUE(r.cells(2).isEmpty());
    ASSERT_EQ(r.cells(10).size(), 1);
    EXPECT_EQ(r.cells(10)[0].columnSpan, 40);
    EXPECT_EQ(r.end.text, QStringLiteral("Stand Datum2"));
    EXPECT_EQ(r.end.picture, QStringLiteral("Fuss.GIF"));
    // The export reads the same file with its own rules.
    EXPECT_EQ(roundTrip(t, HtmlTemplateReader::Export).end.picture, QStringLiteral("fuss.gif"));
}

TEST_F(TemplateWriterTest, FileHoldsTheSectionsInOrder)
{
    HtmlLayoutTemplate t;
    t.cells(4) << cell(13, 5, QStringLiteral("Hautschutz"));
    t.cells(2) << cell(1, 5, QStringLiteral("Wann ?"));
    const QString text = HtmlLayoutTemplateText(t);
    const QStringList order = {QStringLiteral("[GLOBAL]"), QStringLiteral("[HEAD1]"),     QStringLiteral("[HEAD2]"),
                               QStringLiteral("[HEAD3]"),  QStringLiteral("[COL2ROW1]"), QStringLiteral("[COL4ROW1]"),
                               QStringLiteral("[END]")};
    qsizetype at = -1;
    for (const QString &section : order) {
        const qsizetype found = text.indexOf(section);
        EXPECT_GT(found, at) << section.toStdString();
        at = found;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("VERSION=4\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("[COL1ROW")));
    EXPECT_FALSE(text.contains(QStringLiteral("[COL3ROW")));
    // Every line is "key=value" or a section; values stand on one line.
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith(QLatin1Char('[')) || line.contains(QLatin1Char('='))) << line.toStdString();
}

TEST_F(TemplateWriterTest, LongTextsAreCutOnReading)
{
    HtmlLayoutTemplate t;
    t.cells(1) << cell(0, 4, QString(600, QLatin1Char('x')));
    const HtmlLayoutTemplate r = roundTrip(t);
    EXPECT_EQ(r.cells(1)[0].text.size(), TemplateTextLimit);
}

TEST_F(TemplateWriterTest, WriteIntoAMissingFolderFailsAndRewritesAreSeen)
{
    HtmlLayoutTemplate t;
    t.description = QStringLiteral("alt");
    ASSERT_TRUE(WriteHtmlLayoutTemplate(file(), t));
    EXPECT_FALSE(WriteHtmlLayoutTemplate(dir.filePath(QStringLiteral("fehlt/Station.mv4")), t));
    // A file that is rewritten is seen new at once.
    t.description = QStringLiteral("neu");
    ASSERT_TRUE(WriteHtmlLayoutTemplate(file(), t));
    EXPECT_EQ(win::PrivateProfile::readString(file(), QStringLiteral("GLOBAL"), QStringLiteral("CONTENT"), QString(), 520),
              QStringLiteral("neu"));
}

}  // namespace
