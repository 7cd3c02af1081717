/*
 * Feeds RTF to RtfReader and compares the document it builds, through describe() where formats
 * matter and paragraphs() where text is enough. Two long inputs cover typical writers, one with
 * old-style bullets and one with list tables. The TextCase tables share a single parameterised
 * test for characters, code pages and broken input. The remaining tests cover deep nesting, random
 * bytes, byte input, insertion at a cursor and the recognition of RTF. read() and readBytes()
 * replace the content of a document, while insert() works at a cursor.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include "platform/richtext/RtfFormat.h"
#include "platform/richtext/RtfReader.h"
#include "tests/platform/richtext/DocDescription.h"

using richtext::RtfReader;
using richtext_test::describe;
using richtext_test::paragraphs;

namespace {

// A new document for each call, so neither text nor formats of an earlier read can influence the
// result.
std::string readParagraphs(const QString &rtf)
{
    QTextDocument doc;
    RtfReader::read(rtf, &doc);
    return paragraphs(&doc);
}

// Needs the fonts in the expected string: input without a font table describes with whatever
// default the reader falls back to.
std::string readDescription(const QString &rtf)
{
    QTextDocument doc;
    RtfReader::read(rtf, &doc);
    return describe(&doc);
}

// The name goes into the gtest name through caseName(), so it must be unique within its table and
// hold only letters and digits.
struct TextCase {
    const char *name;
    QString rtf;
    QString text;  // paragraphs separated by "|"
};

std::string caseName(const ::testing::TestParamInfo<TextCase> &info)
{
    return info.param.name;
}

// Shows the RTF itself as the parameter, so a failing case can be reproduced from the log.
void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.rtf.toStdString();
}

}  // namespace

// As the Windows rich-text control writes it: font table, colour table,
// \viewkind4\uc1\pard, \'xx escapes, \par line breaks, bullet groups.
TEST(RtfReader, ReadsTheRichTextControlsShape)
{
    // Both \pntext groups hold replacement text for readers without bullets and must leave no
    // trace in the paragraph. "Wasser" has no \pard in front, so it keeps the bullet and the
    // indents of "Seife". The colour table starts with an empty entry, the automatic colour, which
    // makes red number 1.
    const QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
        "{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\froman\\fcharset0 Times New Roman;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\r\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 H\\'e4nde \\b waschen\\b0 , \\i dann\\i0  \\ul trocknen\\ulnone .\\par\r\n"
        "\\cf1\\fs24 Achtung\\cf0\\fs20 : \\strike alt\\strike0  \\f2 neu\\f0\\par\r\n"
        "\\pard\\qc Mitte\\par\r\n"
        "\\pard\\qr rechts\\par\r\n"
        "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}\\fi-300\\li300 Seife\\par\r\n"
        "{\\pntext\\f1\\'b7\\tab}Wasser\\par\r\n"
        "\\pard\\li750 m\\up8 2\\up0  und H\\dn5 2\\dn0 O\\par\r\n"
        "}\r\n");
    QTextDocument doc;
    RtfReader::read(rtf, &doc);
    // Seven \par give seven paragraphs, because the last one ends the document and does not open
    // an empty eighth. \fs counts half points: 20 is 10 points and 24 is 12.
    EXPECT_EQ(describe(&doc),
              "[]<Arial 10>Hände <Arial 10 b>waschen<Arial 10>, <Arial 10 i>dann<Arial 10> <Arial 10 u>trocknen"
              "<Arial 10>."
              "[]<Arial 12 c#ff0000>Achtung<Arial 10>: <Arial 10 s>alt<Arial 10> <Times New Roman 10>neu"
              "[c]<Arial 10>Mitte"
              "[r]<Arial 10>rechts"
              "[li300 fi-300 bullet]<Arial 10>Seife"
              "[li300 fi-300 bullet]<Arial 10>Wasser"
              "[li750]<Arial 10>m<Arial 10 o80>2<Arial 10> und H<Arial 10 o-50>2<Arial 10>O");
    // Both bullet paragraphs are items of one list.
    EXPECT_EQ(doc.findBlockByNumber(4).textList(), doc.findBlockByNumber(5).textList());
}

// As a word processor writes it: style sheet, list tables, document
// information, fields, pictures, a code page of its own.
TEST(RtfReader, ReadsAWordProcessorsShape)
{
    // The list type is found by steps: \ls1 leads through the override table to list 100, whose
    // first level has \levelnfc23, a bullet; \ls2 leads to list 200 with \levelnfc0, decimal
    // numbers. \falt sits inside the font entry and must not end up in the name "Arial". Title,
    // generator, style names, field instruction and both pictures carry no visible text; of the
    // field only the result "Link" remains.
    const QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1250\\uc1\\deff0\\stshfdbch0{\\fonttbl{\\f0\\froman\\fcharset238\\fprq2"
        "{\\*\\panose 02020603050405020304}Times New Roman;}{\\f1\\fswiss\\fcharset238\\fprq2 Arial{\\*\\falt Helvetica};}"
        "{\\f3\\froman\\fcharset2\\fprq2 Symbol;}}\n"
        "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}\n"
        "{\\stylesheet{\\ql \\li0\\ri0\\widctlpar\\f0\\fs24 \\snext0 Normal;}{\\*\\cs10 \\additive Default Paragraph Font;}}\n"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\levelnfcn23\\leveljc0\\levelstartat1"
        "{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\f3\\fi-360\\li720}{\\listlevel\\levelnfc0\\levelnfcn0"
        "{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid100}"
        "{\\list\\listtemplateid2{\\listlevel\\levelnfc0\\levelnfcn0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
        "\\fi-360\\li720}\\listid200}}\n"
        "{\\*\\listoverridetable{\\listoverride\\listid100\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid200\\listoverridecount0\\ls2}}\n"
        "{\\info{\\title Hygieneplan}{\\author Muster}{\\creatim\\yr2020\\mo1\\dy2}}\n"
        "{\\*\\generator Textverarbeitung 1.0;}\\paperw11906\\paperh16838\\margl1417\\margr1417\n"
        "\\pard\\plain \\s0\\ql\\widctlpar\\f0\\fs24\\lang1045 Za\\'bf\\'f3\\'b3\\'e6 g\\'ea\\'9cl\\'b9 ja\\'9f\\'f1\\par\n"
        "\\pard\\plain \\f1\\fs22 {\\field{\\*\\fldinst {HYPERLINK \"http://example.org\"}}{\\fldrslt {\\cf2\\ul Link}}}\\par\n"
        "{\\listtext\\pard\\plain \\f3\\fs22 \\'b7\\tab}\\pard\\plain \\ls1\\ilvl0\\fi-360\\li720\\f1\\fs22 erster Punkt\\par\n"
        "{\\listtext\\pard\\plain \\f3\\fs22 \\'b7\\tab}\\pard\\plain \\ls1\\ilvl0\\fi-360\\li720\\f1\\fs22 zweiter Punkt\\par\n"
        "{\\listtext\\pard\\plain \\f1\\fs22 1.\\tab}\\pard\\plain \\ls2\\ilvl0\\fi-360\\li720\\f1\\fs22 nummeriert\\par\n"
        "\\pard\\plain \\f1\\fs22 {\\*\\shppict{\\pict\\pngblip\\picw10\\pich10 89504e470d0a1a0a}}"
        "{\\nonshppict{\\pict\\wmetafile8 0100}}Bild\\par\n"
        "\\pard\\plain\\f1\\fs22 Euro \\u8364\\'80 und \\'84Anf\\'fchrung\\'93\\par\n"
        "}");
    EXPECT_EQ(readDescription(rtf),
              "[]<Times New Roman 12>Zażółć gęślą jaźń"
              "[]<Arial 11 u c#0000ff>Link"
              "[li720 fi-360 bullet]<Arial 11>erster Punkt"
              "[li720 fi-360 bullet]<Arial 11>zweiter Punkt"
              "[li720 fi-360 list-4]<Arial 11>nummeriert"
              "[]<Arial 11>Bild"
              "[]<Arial 11>Euro € und „Anführung“");
}

// Adds nothing to the base class; the three tables below instantiate this one suite, each under
// its own prefix.
class RtfReaderText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RtfReaderText, GivesItsText)
{
    EXPECT_EQ(readParagraphs(GetParam().rtf), GetParam().text.toStdString());
}

// Special characters, escapes, Unicode with its fallback characters, and
// groups that carry no text.
INSTANTIATE_TEST_SUITE_P(
    Characters, RtfReaderText,
    ::testing::Values(
        TextCase{"Tab", "{\\rtf1 a\\tab b}", "a\tb"},
        TextCase{"Dashes", "{\\rtf1 \\emdash\\endash\\bullet}", QString::fromUtf8("—–•")},
        TextCase{"Quotes", "{\\rtf1 \\lquote x\\rquote  \\ldblquote y\\rdblquote}", QString::fromUtf8("‘x’ “y”")},
        TextCase{"Spaces", "{\\rtf1 a\\emspace\\enspace\\qmspace b}", QString::fromUtf8("a\u2003\u2002\u2005b")},
        TextCase{"NonBreaking", "{\\rtf1 a\\~b\\_c\\-d}", QString::fromUtf8("a\u00a0b\u2011cd")},
        TextCase{"LineBreak", "{\\rtf1 a\\line b}", QString::fromUtf8("a\u2028b")},
        TextCase{"Escaped", "{\\rtf1 \\{\\}\\\\}", "{}\\"},
        TextCase{"Hex1252", "{\\rtf1\\ansi \\'e4\\'f6\\'fc\\'df\\'80\\'84}", QString::fromUtf8("äöüß€„")},
        TextCase{"HexUpperCase", "{\\rtf1\\ansi \\'C4\\'D6}", QString::fromUtf8("ÄÖ")},
        TextCase{"UnicodeFallback", "{\\rtf1 \\u8364?x}", QString::fromUtf8("€x")},
        TextCase{"UnicodeNoFallback", "{\\rtf1 \\uc0\\u8364 x}", QString::fromUtf8("€x")},
        TextCase{"UnicodeTwoFallbacks", "{\\rtf1 \\uc2\\u8364\\'80\\'80x}", QString::fromUtf8("€x")},
        TextCase{"UnicodeFallbackIsHex", "{\\rtf1 \\u228\\'e4x}", QString::fromUtf8("äx")},
        TextCase{"UnicodeSkipEndsAtBrace", "{\\rtf1 {\\uc3\\u8364}abc}", QString::fromUtf8("€abc")},
        TextCase{"UnicodeUcIsGrouped", "{\\rtf1 {\\uc0 x}\\u8364?}", QString::fromUtf8("x€")},
        TextCase{"UnicodeNegative", "{\\rtf1 \\u-3913?}", QString(QChar(0xF0B7))},
        TextCase{"UnicodePair", "{\\rtf1 \\u-10179?\\u-8704?}", QString::fromUtf8("\U0001F600")},
        TextCase{"UnicodeLoneHalf", "{\\rtf1 \\u-10179?x}", QString(QChar(0xFFFD)) + "x"},
        TextCase{"StructureCharacters", "{\\rtf1 a\\u8233?b\\u65532?c\\u-560?d}", QString::fromUtf8("a\u2028bcd")},
        TextCase{"UnknownStarred", "{\\rtf1 a{\\*\\unknowndest hidden text}b}", "ab"},
        TextCase{"Picture", "{\\rtf1 a{\\pict\\wmetafile8\\picw10 0102fffe}b}", "ab"},
        TextCase{"BinaryInPicture", "{\\rtf1 a{\\pict\\bin6 }{{{\\b}c}", "ac"},
        TextCase{"Hidden", "{\\rtf1 a{\\v versteckt}b}", "ab"},
        TextCase{"Table", "{\\rtf1 \\trowd\\cellx1000\\cellx2000 a\\cell b\\cell\\row c}", "a\tb\t|c"},
        TextCase{"BackslashNewlineIsPar", "{\\rtf1 a\\\nb}", "a|b"},
        TextCase{"RawLineEndsIgnored", "{\\rtf1 a\r\nb}", "ab"},
        TextCase{"FinalParIsTheLastMark", "{\\rtf1 abc\\par}", "abc"},
        TextCase{"EmptyParagraphBeforeEnd", "{\\rtf1 abc\\par\\par}", "abc|"},
        TextCase{"LeadingEmptyParagraph", "{\\rtf1 \\par abc}", "|abc"},
        TextCase{"Empty", "{\\rtf1 }", ""}),
    caseName);

// \'xx in the document's code page, or in the code page of the font's
// character set.
INSTANTIATE_TEST_SUITE_P(
    CodePages, RtfReaderText,
    ::testing::Values(
        TextCase{"Cyrillic", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}", QString::fromUtf8("Привет")},
        TextCase{"CentralEuropean", "{\\rtf1\\ansi\\ansicpg1250 \\'b9\\'e6\\'9c}", QString::fromUtf8("ąćś")},
        TextCase{"Greek", "{\\rtf1\\ansi\\ansicpg1253 \\'e1\\'e2}", QString::fromUtf8("αβ")},
        TextCase{"Dos850", "{\\rtf1\\pca \\'84\\'94\\'81}", QString::fromUtf8("äöü")},
        TextCase{"ShiftJis", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'82\\'a2}", QString::fromUtf8("あい")},
        TextCase{"FontCharset", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial;}}\\f1 \\'cf\\f0 \\'e4}",
                 QString::fromUtf8("Пä")},
        TextCase{"UnknownCodePage", "{\\rtf1\\ansi\\ansicpg4711 \\'e4}", QString::fromUtf8("ä")}),
    caseName);

// Broken input reads as far as it makes sense and never fails.
INSTANTIATE_TEST_SUITE_P(
    BadInput, RtfReaderText,
    ::testing::Values(
        TextCase{"MissingClose", "{\\rtf1 abc", "abc"},
        TextCase{"ExtraCloses", "{\\rtf1 abc}}}} def", "abc"},
        TextCase{"ClosesFirst", "}}}{\\rtf1 x}", "x"},
        TextCase{"UnknownWords", "{\\rtf1 \\foo\\bar123 \\averylongcontrolwordthatgoesonbeyondthirtytwoletters x}", "x"},
        TextCase{"TruncatedHex", "{\\rtf1 a\\'", "a"},
        TextCase{"HalfHex", "{\\rtf1 a\\'4", "a"},
        TextCase{"NotHex", "{\\rtf1 a\\'zz b}", "azz b"},
        TextCase{"TruncatedUnicode", "{\\rtf1 a\\u", "a"},
        TextCase{"TrailingBackslash", "{\\rtf1 a\\", "a"},
        TextCase{"HugeBin", "{\\rtf1 a\\bin999999999 zzz}", "a"},
        TextCase{"NegativeBin", "{\\rtf1 a\\bin-5 x}", "ax"},
        TextCase{"HugeSize", "{\\rtf1 \\fs99999999999999999999 x}", "x"},
        TextCase{"HugeIndent", "{\\rtf1 \\li-99999999999 x}", "x"},
        TextCase{"HugeUc", "{\\rtf1 \\uc99999999 \\u65 abc}", "A"},
        TextCase{"HugeUnicode", "{\\rtf1 \\u99999999999 x}", QString(QChar(0xFFFD))},
        TextCase{"HugeColour", "{\\rtf1 \\cf4294967296 x}", "x"},
        TextCase{"StarAtEnd", "{\\rtf1 x{\\*", "x"},
        TextCase{"ControlCharacters", QString::fromLatin1("{\\rtf1 a\x01\x02\x1f b}"), "a b"},
        TextCase{"NulCharacters", QString("{\\rtf1 a") + QChar(0) + "b}", "ab"}),
    caseName);

// A reader that called itself for each group would run out of stack at this depth, so the nesting
// has to be kept in a structure on the heap.
TEST(RtfReader, ManyNestedGroupsNeitherRecurseNorLoseTheText)
{
    const int depth = 100000;
    // The y stands in the outer group again and shows that each closing brace was matched.
    const QString closed = "{\\rtf1 " + QString(depth, u'{') + "x" + QString(depth, u'}') + "y}";
    EXPECT_EQ(readParagraphs(closed), "xy");
    // None of the groups is closed here, and the x must still arrive when the input ends.
    const QString open = "{\\rtf1 " + QString(depth, u'{') + "\\b x";
    EXPECT_EQ(readParagraphs(open), "x");
    // Closing braces before the first group have nothing to close and must not end the reading.
    const QString closing = QString(depth, u'}') + "{\\rtf1 z}";
    EXPECT_EQ(readParagraphs(closing), "z");
}

// Covers both entry points, bytes and string, with the same data. A crash or a hang would end the
// test run, and the assertions add what can be said about arbitrary input.
TEST(RtfReader, RandomBytesNeverFail)
{
    // The fixed seed gives the same bytes on each run, so the round number in a message is enough
    // to find the input again.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 50; ++round) {
        QByteArray bytes(4096, '\0');
        // The upper bound of bounded() is excluded, so the values run from 0 to 255.
        for (char &b : bytes)
            b = char(random.bounded(256));
        // Give the reader RTF-looking data, not only noise.
        if (round % 2)
            bytes.prepend("{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0 Arial;}}\\pard ");
        // Each read replaces what the document held, and a text never grows
        // beyond its input.
        QTextDocument doc;
        // The marker text shows whether old content survives. It is set again before the second
        // read, which would otherwise start from the first result and prove nothing.
        doc.setPlainText(QStringLiteral("vorher"));
        RtfReader::readBytes(bytes, &doc);
        EXPECT_FALSE(doc.toPlainText().contains(QLatin1String("vorher"))) << "round " << round;
        EXPECT_LE(doc.toPlainText().size(), bytes.size()) << "round " << round;
        doc.setPlainText(QStringLiteral("vorher"));
        // fromLatin1() turns each byte into exactly one character, so the byte count is a valid
        // upper limit for this text too.
        RtfReader::read(QString::fromLatin1(bytes), &doc);
        EXPECT_FALSE(doc.toPlainText().contains(QLatin1String("vorher"))) << "round " << round;
        EXPECT_LE(doc.toPlainText().size(), bytes.size()) << "round " << round;
    }
}

TEST(RtfReader, ReadsBytesInTheDocumentsCodePage)
{
    QTextDocument doc;
    // A raw byte B9 and the escape \'b9 must both go through code page 1250 and give ą.
    RtfReader::readBytes(QByteArray("{\\rtf1\\ansi\\ansicpg1250 \xb9 und \\'b9}"), &doc);
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("ą und ą"));
    // The UTF-8 byte order mark is skipped but does not switch the encoding: E4 is still read in
    // the code page of \ansi. The text of the first read has to be gone.
    RtfReader::readBytes(QByteArray("\xef\xbb\xbf{\\rtf1\\ansi M\xe4rz}"), &doc);
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("März"));
}

TEST(RtfReader, ParagraphFormats)
{
    QTextDocument doc;
    // The group around b starts with \pard\qc and so drops alignment and indents for b alone.
    // Behind the group c has no \pard and gets back \qj, \li100, \ri200 and \fi-50.
    RtfReader::read(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
                                   "\\pard\\qj\\li100\\ri200\\fi-50\\sb120\\sa240 a\\par "
                                   "{\\pard\\qc b\\par}"
                                   "c}"),
                    &doc);
    // A paragraph format set in a group ends with the group.
    EXPECT_EQ(describe(&doc), "[j li100 fi-50 ri200]<Arial 10>a[c]<Arial 10>b[j li100 fi-50 ri200]<Arial 10>c");
    // describe() does not show the spacing, so the first paragraph is checked directly: \sb and
    // \sa are twips, the margins of the block are pixels.
    const QTextBlockFormat bf = doc.firstBlock().blockFormat();
    EXPECT_DOUBLE_EQ(bf.topMargin(), 120 / richtext::TwipsPerPixel);
    EXPECT_DOUBLE_EQ(bf.bottomMargin(), 240 / richtext::TwipsPerPixel);
}

TEST(RtfReader, CharacterFormats)
{
    // \deff1 makes Arial the font before any \f, and without \fs the size is 12 points, RTF's
    // default of 24 half points. \plain clears the character formats back to that. \highlight2
    // counts in the same colour table as \cf. Bold inside the braces ends with them, so i is
    // normal again, and \b1 means the same as \b.
    const QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Courier New;}{\\f1 Arial;}}"
                                       "{\\colortbl;\\red1\\green2\\blue3;\\red255\\green255\\blue0;}"
                                       "a\\b\\i\\ul\\strike b\\plain c\\cf1\\highlight2 d\\cf0\\highlight0 "
                                       "\\super e\\nosupersub\\sub f\\sub0 g{\\b h}i\\f0 j\\b1 k\\b0 l}");
    EXPECT_EQ(readDescription(rtf), "[]<Arial 12>a<Arial 12 b i u s>b<Arial 12>c<Arial 12 c#010203 bg#ffff00>d"
                              "<Arial 12 o80>e<Arial 12 o-80>f<Arial 12>g<Arial 12 b>h<Arial 12>i"
                              "<Courier New 12>j<Courier New 12 b>k<Courier New 12>l");
}

TEST(RtfReader, InsertsAtTheCursorWithoutTheFinalParagraphMark)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("AnfangEnde"));
    // Position 6 is between "Anfang" and "Ende".
    c.setPosition(6);
    // The last \par of the fragment is dropped. Otherwise "Ende" would move to a paragraph of its
    // own instead of following "zwei".
    RtfReader::insert(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 \\b eins\\b0\\par zwei\\par }"), c);
    EXPECT_EQ(paragraphs(&doc), "Anfangeins|zweiEnde");
    // A QTextCursor counts a paragraph break as one character, unlike the selection of
    // RichTextBox: 6 + 4 + 1 + 4 = 15.
    EXPECT_EQ(c.position(), 15);

    // A limit cuts the insertion.
    c.setPosition(0);
    // Three of the five characters go in, and the text behind the cursor stays complete.
    RtfReader::insert(QStringLiteral("{\\rtf1 12345}"), c, 3);
    EXPECT_EQ(paragraphs(&doc), "123Anfangeins|zweiEnde");
}

TEST(RtfReader, RecognisesRtf)
{
    // The control word matches in either case, may follow white space and needs no version number.
    // The backslash is required. For bytes a UTF-8 byte order mark may come first, in line with
    // what readBytes() accepts.
    EXPECT_TRUE(RtfReader::isRtf(QStringLiteral("{\\rtf1 x}")));
    EXPECT_TRUE(RtfReader::isRtf(QStringLiteral("{\\RTF1 x}")));
    EXPECT_TRUE(RtfReader::isRtf(QStringLiteral("\r\n {\\rtf")));
    EXPECT_FALSE(RtfReader::isRtf(QStringLiteral("{rtf1}")));
    EXPECT_FALSE(RtfReader::isRtf(QStringLiteral("Text")));
    EXPECT_TRUE(RtfReader::isRtf(QByteArray("\xef\xbb\xbf{\\rtf1")));
}
