/*
 * Drives HTMLCls and VBTools::WriteSystemProtocol and compares the HTML they produce literally,
 * down to blanks, attribute order and line ends. A page is opened with InitHTML, or with
 * InitHTMLAppend for an existing file, then takes text or table rows, and CloseHTML returns either
 * the text or the outcome of writing the file. A refused call leaves a code in GetLastError. The
 * protocol tests run on a faked environment and clock, so dates and folders are fixed. One of them
 * starts this same executable again as a second writer, which the last test serves.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <thread>

#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "tests/platform/vb/Printing.h"
#include "tests/util/FileFixture.h"
#include "tests/support/TestSupport.h"
#include "util/HTMLCls.h"
#include "util/ShellServices.h"
#include "util/VBToolsIni.h"
#include "util/VBToolsProtocol.h"

namespace {

// A file that cannot be opened gives a null string instead of a failure. Checks that expect some
// text then fail as they should, but a check that text is absent would pass on a missing file too.
QString readUtf8(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Replaces any previous content; the file is closed when f goes out of scope. A failed assertion
// leaves only this helper, so the calling test goes on after it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// ---- making text safe -------------------------------------------------------

TEST(HtmlText, MakesTextSafeAndWritesItBack)
{
    // An empty text becomes &nbsp; instead of staying empty. The "&lt;" case fixes the treatment
    // of ampersands: each one in the input is escaped, so converting a text twice changes it
    // again, while the ampersands that come from escaping < and > must not be escaped themselves.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"", "&nbsp;"},
        {"a<b>c", "a&lt;b&gt;c"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"&lt;", "&amp;lt;"},
        {"Größe Übel äÄöÖ", "Gr&ouml;&szlig;e &Uuml;bel &auml;&Auml;&ouml;&Ouml;"},
        {"eins\r\nzwei", "eins<BR>zwei"},
        {"plain", "plain"},
    };
    for (const auto &c : cases) {
        // GetHtmlText also changes its argument, so it needs a named string, and both the returned
        // value and the argument are compared.
        QString text = QString::fromUtf8(c.in);
        EXPECT_EQ(HTMLCls::GetHtmlText(text), QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(text, QString::fromUtf8(c.out)) << c.in;
    }
}

// ---- new pages ----------------------------------------------------------------

TEST(HtmlPage, PageWithoutFileNameIsReturnedAsText)
{
    // The empty second argument means there is no file: the page is collected in memory and
    // CloseHTML hands it back as a string.
    HTMLCls page;
    ASSERT_TRUE(page.InitHTML(QStringLiteral("Liste <1>"), QString(), QStringLiteral("ffffff")));
    // PrintHTML escapes the caller's string in place, which is why the heading is a variable and
    // is checked again after the call.
    QString heading = QStringLiteral("Übersicht");
    ASSERT_TRUE(page.PrintHTML(heading, QStringLiteral("center"), QString(), QStringLiteral("5"),
                               QStringLiteral("0000FF"), true));
    EXPECT_EQ(heading, QStringLiteral("&Uuml;bersicht"));
    QString plain = QStringLiteral("x");
    ASSERT_TRUE(page.PrintHTML(plain));
    const vb::Variant result = page.CloseHTML(nullptr, false);
    ASSERT_TRUE(result.isString());
    const QString text = result.toString();
    // Colours are passed without the number sign, which the page adds: ffffff becomes
    // BGCOLOR=#ffffff. The title is escaped in the same way as body text.
    EXPECT_TRUE(text.contains(QStringLiteral("<TITLE>Liste &lt;1&gt;</TITLE></HEAD><BODY BGCOLOR=#ffffff>")));
    // The missing blank before COLOR is part of the expected output, and the plain x follows the
    // heading with nothing in between.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "<center><FONT SIZE = '5'COLOR='#0000FF'><B>&Uuml;bersicht</B></FONT></center>x</BODY></HTML>")));
    EXPECT_FALSE(text.contains(QStringLiteral("<HTML>")));
}

TEST(HtmlPage, FileNameGetsHtmExtensionUnlessItHasOne)
{
    // An existing htm or html ending is recognised in any of these spellings and kept as typed.
    // Another ending is not replaced but extended, so notes.txt becomes notes.txt.htm.
    QTemporaryDir dir;
    const struct {
        const char *name;
        const char *written;
    } cases[] = {
        {"plain", "plain.htm"},     {"page.HTML", "page.HTML"},     {"page.html", "page.html"},
        {"other.Htm", "other.Htm"}, {"notes.txt", "notes.txt.htm"},
    };
    for (const auto &c : cases) {
        HTMLCls page;
        ASSERT_TRUE(page.InitHTML(QString(), dir.filePath(QLatin1String(c.name)), QString()));
        // With a file name the result is the Boolean true, not the page text.
        EXPECT_EQ(page.CloseHTML(nullptr, false), vb::Variant(true)) << c.name;
        EXPECT_TRUE(QFile::exists(dir.filePath(QLatin1String(c.written)))) << c.name;
    }
}

TEST(HtmlPage, RefusedCallsSetTheirErrorCode)
{
    // PrintHTML takes its text by reference, so the lambdas capture this variable instead of
    // passing a literal.
    QString text = QStringLiteral("t");
    const QList<vb::Variant> row{vb::Variant(QStringLiteral("a"))};
    // Each lambda brings a page into some state and returns the result of the one call that must
    // be refused. Results of the preparing calls are ignored, so a failed preparation shows up
    // only as an unexpected code. CloseHTML returns a Variant, and its cases turn "not empty" into
    // the bool, so a refusal has to give an empty Variant.
    const struct {
        const char *name;
        std::function<bool(HTMLCls &)> call;
        qint32 code;
    } cases[] = {
        {"second open",
         [](HTMLCls &p) {
             p.InitHTML({}, {}, {});
             return p.InitHTML({}, {}, {});
         },
         1},
        {"append on open page",
         [](HTMLCls &p) {
             // No file x is created here, yet the expected code is 1 and not 10: an open page is
             // noticed before the file is looked for.
             p.InitHTML({}, {}, {});
             return p.InitHTMLAppend(QStringLiteral("x"), true);
         },
         1},
        {"table without page", [](HTMLCls &p) { return p.InitTable(2, {}, {}, 0); }, 2},
        {"print without page", [&](HTMLCls &p) { return p.PrintHTML(text); }, 2},
        {"row without page", [&](HTMLCls &p) { return p.PrintTableRow(false, row); }, 2},
        {"close table without page", [](HTMLCls &p) { return p.CloseTable(); }, 2},
        {"close page without page", [](HTMLCls &p) { return !p.CloseHTML(nullptr, false).isEmpty(); }, 2},
        {"append without name", [](HTMLCls &p) { return p.InitHTMLAppend(QString(), false); }, 3},
        {"close with open table",
         [](HTMLCls &p) {
             // The open table has no row yet, but closing the page reports the open table (4), not
             // the missing row (6).
             p.InitHTML({}, {}, {});
             p.InitTable(2, {}, {}, 0);
             return !p.CloseHTML(nullptr, false).isEmpty();
         },
         4},
        {"second table",
         [](HTMLCls &p) {
             p.InitHTML({}, {}, {});
             p.InitTable(2, {}, {}, 0);
             return p.InitTable(3, {}, {}, 0);
         },
         5},
        {"close table without row",
         [](HTMLCls &p) {
             p.InitHTML({}, {}, {});
             p.InitTable(2, {}, {}, 0);
             return p.CloseTable();
         },
         6},
        {"column without table",
         [](HTMLCls &p) {
             p.InitHTML({}, {}, {});
             return p.InitTableCols(1, QStringLiteral("5%"));
         },
         7},
        {"row without table",
         [&](HTMLCls &p) {
             p.InitHTML({}, {}, {});
             return p.PrintTableRow(false, row);
         },
         7},
        {"column beyond count",
         [](HTMLCls &p) {
             // Columns count from 1, so with two columns both 3 and 0 are out of range and give
             // the same code.
             p.InitHTML({}, {}, {});
             p.InitTable(2, {}, {}, 0);
             return p.InitTableCols(3, QStringLiteral("5%"));
         },
         8},
        {"column zero",
         [](HTMLCls &p) {
             p.InitHTML({}, {}, {});
             p.InitTable(2, {}, {}, 0);
             return p.InitTableCols(0, QStringLiteral("5%"));
         },
         8},
        {"print inside table",
         [&](HTMLCls &p) {
             // While a table is open only rows may be added; free text is refused until the table
             // is closed.
             p.InitHTML({}, {}, {});
             p.InitTable(2, {}, {}, 0);
             return p.PrintHTML(text);
         },
         9},
        {"append to missing file",
         [](HTMLCls &p) { return p.InitHTMLAppend(QStringLiteral("/nonexistent/none.HTML"), true); }, 10},
        {"thirteen columns",
         [](HTMLCls &p) {
             // Too many and too few columns share one code. The 12 in the table is that error
             // code, not a column count.
             p.InitHTML({}, {}, {});
             return p.InitTable(13, {}, {}, 0);
         },
         12},
        {"no columns",
         [](HTMLCls &p) {
             p.InitHTML({}, {}, {});
             return p.InitTable(0, {}, {}, 0);
         },
         12},
    };
    for (const auto &c : cases) {
        // A new object for each case keeps an open page or an old error from reaching the next
        // one.
        HTMLCls page;
        EXPECT_FALSE(c.call(page)) << c.name;
        EXPECT_EQ(page.GetLastError(), c.code) << c.name;
        // The code stays until Clear, which must set it back to 0 whatever state the page was in.
        page.Clear();
        EXPECT_EQ(page.GetLastError(), 0) << c.name;
    }
}

TEST(HtmlPage, ClearAllowsASecondPage)
{
    HTMLCls page;
    ASSERT_TRUE(page.InitHTML(QStringLiteral("eins"), QString(), QString()));
    ASSERT_EQ(page.CloseHTML(nullptr, false).type(), vb::VarType::String);
    // Closing does not make the object ready for another page; until Clear is called a second
    // InitHTML is refused.
    EXPECT_FALSE(page.InitHTML(QStringLiteral("zwei"), QString(), QString()));
    page.Clear();
    ASSERT_TRUE(page.InitHTML(QStringLiteral("zwei"), QString(), QString()));
    EXPECT_TRUE(page.CloseHTML(nullptr, false).toString().contains(QStringLiteral("<TITLE>zwei</TITLE>")));
}

// ---- tables -------------------------------------------------------------------

TEST(HtmlTable, ColumnsShareTheWidthAndTheCommentRecordsThem)
{
    HTMLCls page;
    page.InitHTML(QString(), QString(), QString());
    // Three columns share 100 percent evenly, giving 33.3333333333333% each, with 15 significant
    // digits.
    ASSERT_TRUE(page.InitTable(3, QStringLiteral("95%"), QStringLiteral("CENTER"), 1));
    // The empty width leaves column 2 with its even share; the other arguments are alignment,
    // font, size, text colour, background and height.
    ASSERT_TRUE(page.InitTableCols(2, QString(), QStringLiteral("left"), QStringLiteral("Arial"), QStringLiteral("2"),
                                   QStringLiteral("666666"), QStringLiteral("FFFFFF"), QStringLiteral("20")));
    ASSERT_TRUE(page.PrintTableRow(
        false, {vb::Variant(QStringLiteral("a")), vb::Variant(QStringLiteral("b")), vb::Variant(QStringLiteral("c"))}));
    ASSERT_TRUE(page.CloseTable());
    const QString text = page.CloseHTML(nullptr, false).toString();
    // The HTML comment before the table records the layout so that a later append can restore it.
    // The fields of a COL line are alignment, background, height, width, font size, font name and
    // text colour, followed by an empty one. Columns without settings still record their width.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n[Tabelle]\r\nANZCOL=3\r\n"
                                             "COL1=,,,33.3333333333333%,,,,\r\n"
                                             "COL2=left,FFFFFF,20,33.3333333333333%,2,Arial,666666,\r\n"
                                             "COL3=,,,33.3333333333333%,,,,\r\n-->\r\n"
                                             "<TABLE align='CENTER' border='1' Width='95%'>\r\n"
                                             "<!-- BEGIN TABLE -->\r\n<TR>")));
    // Cell settings appear as TD attributes and font settings as a FONT tag inside the cell, which
    // columns without font settings do not get.
    EXPECT_TRUE(text.contains(QStringLiteral("<TD align='left' bgcolor='FFFFFF' height='20' width='33.3333333333333%'>"
                                             "<FONT FACE = 'Arial'SIZE = '2'COLOR='#666666'>b</FONT></TD>")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("</TR>\r\n<!-- END TABLE -->\r\n</TABLE></BODY></HTML>")));
}

TEST(HtmlTable, MissingAndEmptyValuesGiveALineBreakWithoutBold)
{
    HTMLCls page;
    page.InitHTML(QString(), QString(), QString());
    // Four columns but only three values: the empty string, the null and the absent fourth value
    // all become <BR>. Bold is on, yet only the cell with text gets a B tag. Each width is 100 / 4
    // = 25%.
    page.InitTable(4, QString(), QString(), 0);
    ASSERT_TRUE(
        page.PrintTableRow(true, {vb::Variant(QStringLiteral("a<b")), vb::Variant(QString()), vb::Variant::null()}));
    page.CloseTable();
    const QString text = page.CloseHTML(nullptr, false).toString();
    EXPECT_TRUE(text.contains(QStringLiteral("<TR><TD width='25%'><B>a&lt;b</B></TD><TD width='25%'><BR></TD>"
                                             "<TD width='25%'><BR></TD><TD width='25%'><BR></TD></TR>")));
}

TEST(HtmlTable, ClosingATableWithoutRowsWritesNoTable)
{
    HTMLCls page;
    page.InitHTML(QString(), QString(), QString());
    page.InitTable(2, QString(), QString(), 0);
    // The refusal still ends the table. The following CloseHTML therefore succeeds without Clear
    // instead of reporting an open table.
    EXPECT_FALSE(page.CloseTable());
    EXPECT_EQ(page.GetLastError(), HTMLCls::ErrNoRowWritten);
    const vb::Variant result = page.CloseHTML(nullptr, false);
    ASSERT_TRUE(result.isString());
    // The comparison is case sensitive and covers the TABLE tag as well as the BEGIN and END
    // markers.
    EXPECT_FALSE(result.toString().contains(QStringLiteral("TABLE")));
    EXPECT_TRUE(result.toString().endsWith(QStringLiteral("</BODY></HTML>")));
}

// ---- appending ----------------------------------------------------------------

class HtmlAppend : public ::testing::Test {
protected:
    // A page of our own making with one row "first".
    QString makePage(const QString &name)
    {
        const QString path = dir.filePath(name);
        HTMLCls page;
        page.InitHTML(QStringLiteral("Titel"), path, QStringLiteral("fffff"));
        page.InitTable(2, QStringLiteral("90%"), QStringLiteral("CENTER"), 1);
        page.InitTableCols(1, QStringLiteral("10%"));
        // Alignment and font name stay empty, so appended rows must show only the size, colours
        // and width recorded for this column.
        page.InitTableCols(2, QStringLiteral("90%"), QString(), QString(), QStringLiteral("2"),
                           QStringLiteral("FF0000"), QStringLiteral("FFFFFF"));
        page.PrintTableRow(false, {vb::Variant(QStringLiteral("first")), vb::Variant(QStringLiteral("1"))});
        page.CloseTable();
        // The results of the steps before are not checked one by one; an error such as a table
        // left open would show here.
        EXPECT_EQ(page.CloseHTML(nullptr, false), vb::Variant(true));
        return path;
    }
    // Adds one row to an existing page; top selects the place directly after the BEGIN marker,
    // otherwise the row goes before the END marker. There is no InitTable or CloseTable:
    // InitHTMLAppend takes the layout from the file, and in this mode CloseHTML accepts the table
    // as it is.
    bool appendRow(const QString &path, bool top, const QString &cell)
    {
        HTMLCls page;
        if (!page.InitHTMLAppend(path, top))
            return false;
        EXPECT_TRUE(page.Append);
        page.PrintTableRow(false, {vb::Variant(cell), vb::Variant(QStringLiteral("x"))});
        return page.CloseHTML(nullptr, false) == vb::Variant(true);
    }
    // Splitting at CR LF lets the tests find a marker with indexOf, which matches only if the
    // marker stands alone on its line.
    QStringList lines(const QString &path) { return readUtf8(path).split(QStringLiteral("\r\n")); }

    // Each test gets a fixture of its own and so a new folder, which is deleted together with its
    // pages.
    QTemporaryDir dir;
};

TEST_F(HtmlAppend, RowsGoOnTopOrAtTheBottomInTheRecordedLayout)
{
    const QString path = makePage(QStringLiteral("p.html"));
    ASSERT_TRUE(appendRow(path, true, QStringLiteral("top")));
    ASSERT_TRUE(appendRow(path, false, QStringLiteral("bottom")));
    const QStringList l = lines(path);
    const qsizetype begin = l.indexOf(QStringLiteral("<!-- BEGIN TABLE -->"));
    const qsizetype end = l.indexOf(QStringLiteral("<!-- END TABLE -->"));
    ASSERT_GE(begin, 0);
    // Three rows on one line each lie between the markers, which puts the end four lines after the
    // beginning.
    ASSERT_EQ(end, begin + 4);
    EXPECT_TRUE(l.at(begin + 1).startsWith(QStringLiteral("<TR><TD width='10%'>top</TD>")));
    EXPECT_TRUE(l.at(begin + 2).startsWith(QStringLiteral("<TR><TD width='10%'>first</TD>")));
    // appendRow passes no layout at all, so width, background, size and colour here can only come
    // from the COL lines in the file.
    EXPECT_EQ(l.at(begin + 3),
              QStringLiteral("<TR><TD width='10%'>bottom</TD><TD bgcolor='FFFFFF' width='90%'>"
                             "<FONT SIZE = '2'COLOR='#FF0000'>x</FONT></TD></TR>"));
    EXPECT_EQ(l.at(end + 1), QStringLiteral("</TABLE></BODY></HTML>"));
    // Appending reuses the recorded layout; a second copy of it must not pile up with each row.
    EXPECT_EQ(readUtf8(path).count(QStringLiteral("ANZCOL=")), 1);
}

TEST_F(HtmlAppend, LinesAfterTheClosingTagAreDropped)
{
    const QString path = makePage(QStringLiteral("p.html"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("garbage\r\nmore\r\n");
    // Closing writes the added lines to disk before InitHTMLAppend reads the page.
    f.close();
    ASSERT_TRUE(appendRow(path, true, QStringLiteral("top")));
    EXPECT_FALSE(readUtf8(path).contains(QStringLiteral("garbage")));
}

TEST_F(HtmlAppend, MissingMarkerRefusesAndLeavesTheFile)
{
    // In the second case the marker is present but nothing follows it, which counts as missing
    // just as in an empty file.
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"no marker", "<TITLE>x</TITLE></HEAD><BODY>\r\n<TABLE>\r\n<TR></TR>\r\n</TABLE></BODY></HTML>\r\n"},
        {"marker on the last line", "<TITLE>x</TITLE></HEAD><BODY>\r\n<!-- BEGIN TABLE -->\r\n"},
        {"empty file", ""},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("broken.html"));
        writeBytes(path, c.content);
        HTMLCls page;
        EXPECT_FALSE(page.InitHTMLAppend(path, true)) << c.name;
        EXPECT_EQ(page.GetLastError(), HTMLCls::ErrMarkerMissing) << c.name;
        // Closing after a refused append must neither report success nor write, since that could
        // replace the page with an incomplete one.
        EXPECT_FALSE(page.CloseHTML(nullptr, false).toBool()) << c.name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.content) << c.name;
    }
}

TEST_F(HtmlAppend, OlderWindows1252PageKeepsItsText)
{
    const QString path = dir.filePath(QStringLiteral("old.HTML"));
    // In Windows-1252 the ü is a single byte that is not valid UTF-8 at this place, so the page
    // can only be read correctly if the older encoding is recognised.
    QByteArray content = vb::toWindows1252(QStringLiteral(
        "<TITLE>Prüfung</TITLE></HEAD><BODY>\r\n<!--  x\r\n[Tabelle]\r\nANZCOL=1\r\nCOL1=,,,100%,,,,\r\n-->\r\n"
        "<TABLE>\r\n<!-- BEGIN TABLE -->\r\n<TR><TD>alt</TD></TR>\r\n<!-- END TABLE "
        "-->\r\n</TABLE></BODY></HTML>\r\n"));
    writeBytes(path, content);
    HTMLCls page;
    ASSERT_TRUE(page.InitHTMLAppend(path, true));
    page.PrintTableRow(false, {vb::Variant(QStringLiteral("neu"))});
    ASSERT_EQ(page.CloseHTML(nullptr, false), vb::Variant(true));
    // Reading the result as UTF-8 shows that appending converted the whole page, not just the new
    // row. The old row keeps its own markup, while the new one gets the recorded width of 100%.
    const QString text = readUtf8(path);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<TITLE>Prüfung</TITLE>")));
    EXPECT_TRUE(text.contains(
        QStringLiteral("<!-- BEGIN TABLE -->\r\n<TR><TD width='100%'>neu</TD></TR>\r\n<TR><TD>alt</TD></TR>\r\n")));
}

TEST_F(HtmlAppend, UnwritableFileShowsTheOpenErrorAndGivesEmpty)
{
    HTMLCls page;
    // Opening succeeds although the folder does not exist; the failure is reported only by
    // CloseHTML, which shows a message and returns an empty Variant, neither true nor false.
    ASSERT_TRUE(page.InitHTML(QString(), dir.filePath(QStringLiteral("missing/folder/page.html")), QString()));
    EXPECT_TRUE(page.CloseHTML(nullptr, false).isEmpty());
    const auto &shown = testsupport::messages().shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().style, ui::Critical);
    EXPECT_TRUE(shown.first().text.startsWith(QStringLiteral("error open HLML protocol: \r\n\r\n")));
    EXPECT_TRUE(shown.first().text.endsWith(dir.filePath(QStringLiteral("missing/folder/page.html"))));
}

// ---- system protocol ------------------------------------------------------------

const char *const ChildWriterDir = "MERAVO_PROTOCOL_SECOND_WRITER_DIR";
// Used by both processes, which run the same executable, so the parent knows how many entries the
// child must have left.
constexpr int ChildEntries = 40;

// Writes the protocol into the sandbox's log folder with the clock on 15.01.2026 10:30.
class SystemProtocol : public ProtocolFixture {
protected:
    // The name used for period 0 and no title; it holds only while the fake clock stands in 2026.
    static QString yearFile() { return QStringLiteral("2026 Ventrik AG Systemprotokolle.HTML"); }
    QString protocol(const QString &name = yearFile()) const { return readUtf8(logFolder() + name); }
    // Counts table rows, relying on each entry being written with exactly one plain TR tag.
    static int rows(const QString &text) { return int(text.count(QStringLiteral("<TR>"))); }
    // The protocol pages in a folder.
    static QStringList pagesIn(const QString &folder)
    {
        return QDir(folder).entryList({QStringLiteral("*.HTML")}, QDir::Files);
    }
};

TEST_F(SystemProtocol, FirstEntryOfTheYearStartsTheFile)
{
    // The last argument is the outcome of the logged action and ends up in the fourth column as OK
    // or ERROR.
    ASSERT_TRUE(VBTools::WriteSystemProtocol(QStringLiteral("TBL_PLAN"), QStringLiteral("ADD COLUMN NAME"), true));
    const QStringList lines = protocol().split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 14);
    const QString path = logFolder() + yearFile();
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("<TITLE>") + path +
                                     QStringLiteral("</TITLE></HEAD><BODY BGCOLOR=#fffff>")));
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral(
        "<center><FONT SIZE = '5'COLOR='#0000FF'><B>Ventrik AG, Systemprotokoll f&uuml;r 2026 "
        "<BR><BR></B></FONT></center>"
        "<center><FONT SIZE = '2'COLOR='#000000'><B>Aufzeichung aller relevanten System und Datenbank&auml;nderungen, "
        "erstellt am 15.Jan.2026 10:30<BR><BR></B></FONT></center>")));
    EXPECT_EQ(lines.at(2), QStringLiteral("[Tabelle]"));
    EXPECT_EQ(lines.at(3), QStringLiteral("ANZCOL=4"));
    // The four widths are 7, 13, 73 and 7 percent, 100 together, with most of the room for the
    // description.
    EXPECT_EQ(lines.at(4), QStringLiteral("COL1=,FFFFFF,,7%,2,,666666,"));
    EXPECT_EQ(lines.at(6), QStringLiteral("COL3=,FFFFFF,,73%,2,,666666,"));
    EXPECT_EQ(lines.at(7), QStringLiteral("COL4=,FFFFFF,,7%,2,,666666,"));
    EXPECT_EQ(lines.at(8), QStringLiteral("-->"));
    EXPECT_EQ(lines.at(9), QStringLiteral("<TABLE align='CENTER' border='1' Width='95%'>"));
    EXPECT_EQ(lines.at(10), QStringLiteral("<!-- BEGIN TABLE -->"));
    EXPECT_EQ(
        lines.at(11),
        QStringLiteral("<TR><TD bgcolor='FFFFFF' width='7%'><FONT SIZE = '2'COLOR='#666666'><B>15.01.2026 10:30:00</B>"
                       "</FONT></TD><TD bgcolor='FFFFFF' width='13%'><FONT SIZE = '2'COLOR='#666666'><B>TBL_PLAN</B>"
                       "</FONT></TD><TD bgcolor='FFFFFF' width='73%'><FONT SIZE = '2'COLOR='#666666'><B>ADD COLUMN "
                       "NAME</B></FONT></TD><TD bgcolor='FFFFFF' width='7%'><FONT SIZE = '2'COLOR='#666666'><B>OK</B>"
                       "</FONT></TD></TR>"));
    EXPECT_EQ(lines.at(12), QStringLiteral("<!-- END TABLE -->"));
    EXPECT_EQ(lines.at(13), QStringLiteral("</TABLE></BODY></HTML>"));
}

TEST_F(SystemProtocol, LaterEntriesGoOnTopAndKeepTheHead)
{
    ASSERT_TRUE(VBTools::WriteSystemProtocol(QStringLiteral("first"), QStringLiteral("d1"), true));
    // Everything before the marker, including the creation time and the recorded layout.
    const QString head = protocol().section(QStringLiteral("<!-- BEGIN TABLE -->"), 0, 0);
    // 40 days after 15 January is 24 February: a new date in the row, but the same year and so the
    // same file.
    clock.current = clock.current.addDays(40);
    ASSERT_TRUE(VBTools::WriteSystemProtocol(QStringLiteral("second <b>"), QStringLiteral("a & b"), false));
    const QString text = protocol();
    EXPECT_EQ(text.section(QStringLiteral("<!-- BEGIN TABLE -->"), 0, 0), head);
    EXPECT_EQ(rows(text), 2);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    const qsizetype begin = lines.indexOf(QStringLiteral("<!-- BEGIN TABLE -->"));
    EXPECT_TRUE(lines.at(begin + 1).contains(QStringLiteral("<B>24.02.2026 10:30:00</B>")));
    EXPECT_TRUE(lines.at(begin + 1).contains(QStringLiteral("<B>second &lt;b&gt;</B>")));
    EXPECT_TRUE(lines.at(begin + 1).contains(QStringLiteral("<B>a &amp; b</B>")));
    // The red of a failure applies to this one cell. The recorded layout in the head stays grey,
    // so later entries do not inherit it.
    EXPECT_TRUE(
        lines.at(begin + 1).endsWith(QStringLiteral("<FONT SIZE = '2'COLOR='#FF0000'><B>ERROR</B></FONT></TD></TR>")));
    EXPECT_TRUE(lines.at(begin + 2).contains(QStringLiteral("<B>first</B>")));
    EXPECT_TRUE(
        lines.at(begin + 2).endsWith(QStringLiteral("<FONT SIZE = '2'COLOR='#666666'><B>OK</B></FONT></TD></TR>")));
}

TEST_F(SystemProtocol, NamesFollowYearMonthAndTitle)
{
    // Period 0 names the file by year and 1 by year and month; 7 is neither and leaves the date
    // out of both name and heading. In the last case the slash of the title becomes an underscore
    // in the file name, which keeps the page in the log folder, while the heading shows the title
    // unchanged.
    const struct {
        const char *title;
        qint16 period;
        const char *file;
        const char *heading;
    } cases[] = {
        {"", 0, "2026 Ventrik AG Systemprotokolle.HTML", "Ventrik AG, Systemprotokoll f&uuml;r 2026 <BR><BR>"},
        {"", 1, "2026-01 Januar Ventrik AG Systemprotokolle.HTML",
         "Ventrik AG, Systemprotokoll f&uuml;r Januar 2026<BR><BR>"},
        {"", 7, "Ventrik AG Systemprotokolle.HTML", "Ventrik AG, Systemprotokoll f&uuml;r <BR><BR>"},
        {"Import", 0, "2026 Ventrik AG Import.HTML", "Ventrik AG - Hygienesysteme  Import f&uuml;r 2026 <BR><BR>"},
        {"../up", 0, "2026 Ventrik AG .._up.HTML", "Ventrik AG - Hygienesysteme  ../up f&uuml;r 2026 <BR><BR>"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(VBTools::WriteSystemProtocol(QStringLiteral("T"), QStringLiteral("D"), true,
                                                 QString::fromLatin1(c.title), c.period))
            << c.file;
        const QString text = protocol(QString::fromLatin1(c.file));
        EXPECT_TRUE(text.contains(QLatin1String(c.heading))) << c.file;
        // Pages with a title of their own carry a different subtitle from the system protocol.
        const bool titled = *c.title != 0;
        EXPECT_EQ(text.contains(QStringLiteral("Protokoll in chronologischer Reihenfolge, erstellt am 15.Jan.2026")),
                  titled)
            << c.file;
    }
    clock.current = QDateTime(QDate(2027, 1, 2), QTime(8, 0));
    ASSERT_TRUE(VBTools::WriteSystemProtocol(QStringLiteral("T"), QStringLiteral("D"), true));
    EXPECT_EQ(rows(protocol(QStringLiteral("2027 Ventrik AG Systemprotokolle.HTML"))), 1);
    // Still one row in the 2026 file: the other cases and the entry of 2027 each went to a file of
    // their own.
    EXPECT_EQ(rows(protocol()), 1);
}

TEST_F(SystemProtocol, ProtocolWithoutMarkerIsLeftAloneAndTheLossReported)
{
    // A complete table, but without the BEGIN marker there is no known place for a new row.
    const QByteArray edited =
        "<TITLE>x</TITLE></HEAD><BODY>\r\n<TABLE>\r\n<TR><TD>alt</TD></TR>\r\n</TABLE></BODY></HTML>\r\n";
    const QString path = write("state/meravo/" + yearFile(), edited);
    EXPECT_FALSE(VBTools::WriteSystemProtocol(QStringLiteral("T"), QStringLiteral("D"), true));
    // A byte comparison, so even a changed line end or encoding would be noticed.
    EXPECT_EQ(read("state/meravo/" + yearFile()), edited);
    expectOneMessage(26015, path);
}

// A protocol that exists but cannot be written is reported as such, not as
// a page without its table marker, and is left as it was.
TEST_F(SystemProtocol, AProtocolThatCannotBeWrittenIsReportedWithTheWriteError)
{
    struct Case {
        const char *name;
        bool folder;  // a folder stands where the file belongs
    };
    std::vector<Case> cases = {{"a folder in its place", true}};
    // The second case needs permissions that really stop the current user, which they do not do
    // with administrator rights.
    if (readOnlyFoldersHold())
        cases.push_back({"an empty file that may only be read", false});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        // The loss is reported once per run, so without this reset the second case would show no
        // box. The messages are cleared as well, because exactly one is expected per case.
        VBTools::ReportLostProtocolEntriesAgain();
        const QString file = logFolder() + yearFile();
        QDir().mkpath(logFolder());
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(file));
        } else {
            // An empty file also lacks the marker. Only the refused write tells the two errors
            // apart, hence the check below that the text does not mention a marker.
            write("state/meravo/" + yearFile(), QByteArray());
            QFile::setPermissions(file, QFileDevice::ReadOwner);
        }
        EXPECT_FALSE(VBTools::WriteSystemProtocol(QStringLiteral("T"), QStringLiteral("D"), false));
        expectOneMessage(26015, file, ui::OkOnly);
        EXPECT_FALSE(boxes().first().text.contains(QStringLiteral("marker"))) << boxes().first().text.toStdString();
        // A text ending in empty brackets after the file would mean that the reason was left out.
        EXPECT_FALSE(boxes().first().text.endsWith(QStringLiteral("[%1] []").arg(file)));
        if (c.folder) {
            EXPECT_TRUE(QFileInfo(file).isDir());
            // Both cases use the same path, so the folder has to go before a file can be put
            // there.
            QDir(file).removeRecursively();
        } else {
            EXPECT_EQ(QFileInfo(file).size(), 0);
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile::remove(file);
        }
    }
}

// The current folder moves during a run; a year's entries still go to one
// file, in the log folder.
TEST_F(SystemProtocol, EntriesStayInTheLogFolderWhenTheCurrentFolderMoves)
{
    ASSERT_TRUE(VBTools::WriteSystemProtocol(QStringLiteral("first"), QStringLiteral("D"), true));
    ASSERT_TRUE(VBTools::CreateFolderPath(path("elsewhere/deeper"), true));
    // The call with true has to make the new folder the current one; otherwise the rest would
    // prove nothing about a moved folder.
    ASSERT_EQ(QDir::currentPath(), path("elsewhere/deeper"));
    ASSERT_TRUE(VBTools::WriteSystemProtocol(QStringLiteral("second"), QStringLiteral("D"), true));
    const QString text = protocol();
    EXPECT_EQ(rows(text), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("<B>first</B>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<B>second</B>")));
    EXPECT_EQ(pagesIn(logFolder()), QStringList{yearFile()});
    EXPECT_TRUE(pagesIn(path("work")).isEmpty());
    EXPECT_TRUE(pagesIn(path("elsewhere/deeper")).isEmpty());
    EXPECT_TRUE(boxes().isEmpty());
}

// Entries that cannot be written are lost: the first one of a run says so
// in one box, the others do not repeat it.
TEST_F(SystemProtocol, EntriesThatCannotBeWrittenAreReportedOncePerRun)
{
    // A log folder that allows only reading; with administrator rights, one
    // below a place where nobody may create folders.
    if (readOnlyFoldersHold()) {
        QDir().mkpath(logFolder());
        // The folder can still be entered and listed, but no file can be created in it.
        QFile::setPermissions(logFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    } else {
        env.variables.insert("XDG_STATE_HOME", "/proc/meravo-no-such-folder");
    }
    // Asked for only after the environment may have been changed, so that it names the folder the
    // protocol will really use.
    const QString file = win::logFolder() + yearFile();
    EXPECT_FALSE(VBTools::WriteSystemProtocol(QStringLiteral("first"), QStringLiteral("D"), true));
    EXPECT_FALSE(VBTools::WriteSystemProtocol(QStringLiteral("second"), QStringLiteral("D"), false));
    expectOneMessage(26015, file, ui::OkOnly);
    // The reason follows the file.
    EXPECT_FALSE(boxes().first().text.endsWith(QStringLiteral("[%1] []").arg(file)));
    EXPECT_FALSE(QFileInfo::exists(file));

    VBTools::ReportLostProtocolEntriesAgain();
    EXPECT_FALSE(VBTools::WriteSystemProtocol(QStringLiteral("third"), QStringLiteral("D"), true));
    // Two boxes for three lost entries: one for the first, none for the second, and one for the
    // third after the reset.
    EXPECT_EQ(boxes().size(), 2) << "a new run reports again";
    // Without write permission nothing in the folder could be deleted afterwards.
    QFile::setPermissions(logFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A new entry goes on top of an existing page, so the page has to be read and written anew. If two
// writers overlapped, the later one would overwrite the row of the other; the calls must therefore
// take turns.
TEST_F(SystemProtocol, TwoThreadsWritingAtOnceKeepEveryEntry)
{
    constexpr int perWriter = 30;
    const auto writer = [](const QString &name) {
        for (int i = 0; i < perWriter; ++i)
            EXPECT_TRUE(
                VBTools::WriteSystemProtocol(QStringLiteral("%1-%2").arg(name).arg(i), QStringLiteral("D"), true));
    };
    std::thread a(writer, QStringLiteral("A"));
    std::thread b(writer, QStringLiteral("B"));
    a.join();
    b.join();
    const QString text = protocol();
    // The total of 60 would expose lost or doubled rows, and the loop shows which entry is
    // missing.
    EXPECT_EQ(rows(text), 2 * perWriter);
    for (int i = 0; i < perWriter; ++i) {
        EXPECT_TRUE(text.contains(QStringLiteral("<B>A-%1</B>").arg(i))) << i;
        EXPECT_TRUE(text.contains(QStringLiteral("<B>B-%1</B>").arg(i))) << i;
    }
}

TEST_F(SystemProtocol, TwoProgramsWritingAtOnceKeepEveryEntry)
{
    QProcess child;
    QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
    // Points the child at the same state folder, so both programs write to one file. Locking
    // inside a single process would not be enough here.
    childEnv.insert(QLatin1String(ChildWriterDir), path("state"));
    // Lets the child start on a machine without a display.
    childEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(childEnv);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SystemProtocolSecondWriter.*")});
    ASSERT_TRUE(child.waitForStarted());
    // Write while the other program does, and at least as many entries.
    int written = 0;
    // Ends only when the child has finished and at least 40 entries are written, so a child that
    // is quick or slow to start does not cut the parent's share short.
    while (child.state() != QProcess::NotRunning || written < ChildEntries) {
        ASSERT_TRUE(VBTools::WriteSystemProtocol(QStringLiteral("parent-%1").arg(written), QStringLiteral("D"), true));
        ++written;
        // With no event loop running, this call lets QProcess notice that the child has ended;
        // without it state() could go on saying running. The zero keeps it from blocking.
        child.waitForFinished(0);
    }
    if (child.state() != QProcess::NotRunning)
        ASSERT_TRUE(child.waitForFinished(60000));
    // Checked before the exit code, which means nothing after a crash.
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    const QString text = protocol();
    // The parent's count varies from run to run, so the expected total uses the number actually
    // written.
    EXPECT_EQ(rows(text), written + ChildEntries);
    for (int i = 0; i < ChildEntries; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("<B>child-%1</B>").arg(i))) << i;
}

// The second program of the test above; it runs only when started by it.
TEST(SystemProtocolSecondWriter, WritesItsEntries)
{
    // Set only by the parent test; in an ordinary run it is empty and the test is skipped.
    const QString folder = qEnvironmentVariable(ChildWriterDir);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the second writer of TwoProgramsWritingAtOnceKeepEveryEntry";
    // The child has no fixture, so it installs its own fakes. The folder from the parent makes it
    // use the same log folder.
    win::FakeEnvironment env;
    env.variables.insert(QStringLiteral("XDG_STATE_HOME"), folder);
    win::Environment::install(&env);
    // Left at its initial time, which has to lie in the same year as the parent's clock, or the
    // entries would go to another file.
    win::FakeClock clock;
    win::Clock::install(&clock);
    // A failed write makes the test program exit with a code other than 0, which the parent
    // checks.
    for (int i = 0; i < ChildEntries; ++i)
        EXPECT_TRUE(VBTools::WriteSystemProtocol(QStringLiteral("child-%1").arg(i), QStringLiteral("D"), true));
    // Both fakes are local variables, so they are uninstalled before they go out of scope and
    // leave no dangling pointers behind.
    win::Clock::install(nullptr);
    win::Environment::install(nullptr);
}

}  // namespace
