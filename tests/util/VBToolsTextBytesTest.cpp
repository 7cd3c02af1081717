/*
 * Pins the byte-level functions of VBTools: Base64, conversion between the OEM and ANSI code
 * pages, and numbers or sets written as texts of 0 and 1. Base64 and the code page functions take
 * a QString whose characters stand for bytes of Windows-1252, so the helpers build such texts from
 * raw bytes. The Base64 tests fix a form that fills the last group with zero bytes instead of "=",
 * and check that decoding drops them again. Several tests run a function and its inverse over a
 * whole range, so a change to one side has to be matched on the other.
 */
#include <QStringDecoder>
#include <gtest/gtest.h>

#include "platform/vb/Strings.h"
#include "util/VBTools.h"

namespace {

// Reads up to the terminating zero, so a text with a NUL inside cannot be built with this helper.
QString u16(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// The character that stands for byte b in the ANSI code page.
QString ansiChar(int b)
{
    return vb::fromWindows1252(QByteArray(1, char(b)));
}

// A string literal passed here becomes a QByteArray that ends at its first NUL.
QString ansiText(const QByteArray &bytes)
{
    return vb::fromWindows1252(bytes);
}

}  // namespace

// ---- Base64 ----

TEST(VBToolsBase64Tests, EncodesWithoutPadding)
{
    struct Case {
        QString text;
        const char *encoded;
    };
    const Case cases[] = {
        {"abc", "YWJj"},
        {"abcd", "YWJjZAAA"},
        {"ab", "YWIA"},
        {"", ""},
        {" ", "IAAA"},
        {u16(u"\u00E4\u00F6\u00FC"), "5Pb8"},       // bytes of the ANSI code page
        {u16(u"\u20AC"), "gAAA"},                     // the euro sign is byte 0x80 there
        {u16(u"\u4E2D"), "PwAA"},                     // outside the code page: "?"
    };
    for (const Case &c : cases)
        EXPECT_EQ(VBTools::Base64Encode(c.text), c.encoded) << c.text.toStdString();
}

// In "YR" the indexes are 24 and 17, bits 011000 010001. The first eight bits are "a" (0x61) and
// the four left over, 0001, become the character 1.
TEST(VBToolsBase64Tests, Decodes)
{
    struct Case {
        const char *encoded;
        QString text;
    };
    const Case cases[] = {
        {"YWJjZA==", "abcd"},  // "=" counts as index 0, the NULs at the end go
        {"YWJjZAAA", "abcd"},
        {"YWJj", "abc"},
        {"  ", ""},
        {"", ""},
        {"5Pb8", u16(u"\u00E4\u00F6\u00FC")},
        {"YR", QString("a") + QChar(1)},  // a shorter last group is the number of its bits
        {"Y", QString(QChar(24))},  // six bits: one short group
    };
    for (const Case &c : cases)
        EXPECT_EQ(VBTools::Base64Decode(c.encoded), c.text) << c.encoded;
}

// The 255 bytes make 85 full groups, so this covers the byte values without any filler.
TEST(VBToolsBase64Tests, RoundTripsEveryByte)
{
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    const QString text = ansiText(all);
    const QString encoded = VBTools::Base64Encode(text);
    // Rounds up to whole groups of three bytes, four characters for each: (255 + 2) / 3 * 4 = 340.
    EXPECT_EQ(encoded.size(), (text.size() + 2) / 3 * 4);
    EXPECT_EQ(VBTools::Base64Decode(encoded), text);
}

TEST(VBToolsBase64Tests, LongTextRoundTrips)
{
    QString text;
    for (int i = 0; i < 40000; ++i)
        text += QChar(u'a' + i % 26);
    const QString encoded = VBTools::Base64Encode(text);
    // 40000 is 13333 groups and one character more, so the last group carries two filler bytes,
    // which decoding must drop: 13334 * 4 = 53336.
    EXPECT_EQ(encoded.size(), 40002 / 3 * 4);
    EXPECT_EQ(VBTools::Base64Decode(encoded), text);
}

TEST(VBToolsBase64Tests, ToBytes)
{
    EXPECT_EQ(VBTools::Base64ToBytes("YWJjZA=="), QByteArray("abcd"));
    // A line break inside the text must not shift the grouping of the characters after it.
    EXPECT_EQ(VBTools::Base64ToBytes("YWJj\r\nZA=="), QByteArray("abcd"));
    EXPECT_EQ(VBTools::Base64ToBytes("5Pb8"), QByteArray("\xE4\xF6\xFC"));
    EXPECT_TRUE(VBTools::Base64ToBytes("   ").isEmpty());
    EXPECT_TRUE(VBTools::Base64ToBytes("!!!!").isEmpty());
    EXPECT_TRUE(VBTools::Base64ToBytes(u16(u"\u00E4AAA")).isEmpty());
}

TEST(VBToolsBase64Tests, Alphabet)
{
    EXPECT_EQ(VBTools::GetBase64Char(0), "A");
    EXPECT_EQ(VBTools::GetBase64Char(26), "a");
    EXPECT_EQ(VBTools::GetBase64Char(62), "+");
    EXPECT_EQ(VBTools::GetBase64Char(63), "/");
    EXPECT_EQ(VBTools::GetBase64Char(64), "");
    EXPECT_EQ(VBTools::GetBase64Char(-1), "");
    // Holds the two lookups as inverses over the full alphabet.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(VBTools::GetBase64Index(VBTools::GetBase64Char(i)), i);
    // Index 0 is the answer for "A" as well as for padding, longer texts, empty text and foreign
    // characters, so a caller cannot tell bad input by it.
    EXPECT_EQ(VBTools::GetBase64Index("="), 0);
    EXPECT_EQ(VBTools::GetBase64Index("ab"), 0);
    EXPECT_EQ(VBTools::GetBase64Index(""), 0);
    EXPECT_EQ(VBTools::GetBase64Index(u16(u"\u00C4")), 0);
}

// ---- Code pages ----

TEST(VBToolsCodePageTests, OemBytesBecomeAnsiCharacters)
{
    // ü ä ö ß are 0x81 0x84 0x94 0xE1 in the OEM code page.
    const QString oem = ansiText("\x81\x84\x94\xE1 ok");
    // The OEM text is a QString too: its characters are the ANSI readings of the OEM bytes, and
    // the conversion swaps characters one for one.
    EXPECT_EQ(VBTools::OemToAnsi(oem), u16(u"\u00FC\u00E4\u00F6\u00DF ok"));
    EXPECT_EQ(VBTools::AnsiToOem(u16(u"\u00FC\u00E4\u00F6\u00DF ok")), oem);
}

TEST(VBToolsCodePageTests, MissingCharactersGetAStandIn)
{
    // Box drawing of the OEM page has no ANSI character.
    EXPECT_EQ(VBTools::OemToAnsi(ansiText("\xC4\xB3\xDA")), "-|+");
    // No OEM character for the euro sign; an accented letter loses its accent.
    EXPECT_EQ(VBTools::AnsiToOem(u16(u"\u20AC\u0160")), "?S");
    // Outside the ANSI page altogether.
    EXPECT_EQ(VBTools::OemToAnsi(u16(u"\u4E2Da")), "?a");
    EXPECT_EQ(VBTools::AnsiToOem(u16(u"\u4E2Da")), "?a");
}

TEST(VBToolsCodePageTests, CutsTo5000Characters)
{
    EXPECT_EQ(VBTools::OemToAnsi(QString(6000, QLatin1Char('x'))), QString(5000, QLatin1Char('x')));
    EXPECT_EQ(VBTools::AnsiToOem(QString(6000, QLatin1Char('x'))).size(), 5000);
    EXPECT_EQ(VBTools::OemToAnsi(""), "");
}

TEST(VBToolsCodePageTests, ThereAndBackForCharactersOfBothPages)
{
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QString oem = ansiChar(b);
        const QString ansi = VBTools::OemToAnsi(oem);
        ASSERT_EQ(ansi.size(), 1);
        if (ansi != QStringLiteral("?") && ansi != QStringLiteral("-") && ansi != QStringLiteral("|") &&
            ansi != QStringLiteral("+") && ansi != QStringLiteral("_") && ansi != QStringLiteral("i"))
            EXPECT_EQ(VBTools::AnsiToOem(ansi), oem) << "byte " << b;
    }
}

TEST(VBToolsCodePageTests, OemTableMatchesTheSystemCodec)
{
    QStringDecoder codec("IBM850");
    if (!codec.isValid())
        GTEST_SKIP() << "no IBM850 codec to compare with";
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QString expected = codec.decode(QByteArray(1, char(b)));
        const QString ansi = VBTools::OemToAnsi(ansiChar(b));
        if (vb::toWindows1252(expected) != "?")
            EXPECT_EQ(ansi, expected) << "byte " << b;
    }
}

// ---- Bits and bit-set texts ----

TEST(VBToolsBitTests, BitSetTexts)
{
    struct Case {
        const char *a;
        const char *b;
        bool covers;
        bool intersects;
    };
    // Covers asks whether the 1s of a are also set in b, so "0110" fails against "0100". An a
    // without a 1 in the compared part covers nothing: "0011" against "01" compares "00" with
    // "01".
    const Case cases[] = {
        {"0110", "0111", true, true},   {"0110", "0100", false, true}, {"0000", "1111", false, false},
        {"01", "011", true, true},      {"10", "01", false, false},    {"", "1", false, false},
        {"0011", "01", false, false},  // only the shorter length counts
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VBTools::BitStringCovers(c.a, c.b), c.covers) << c.a << " / " << c.b;
        EXPECT_EQ(VBTools::BitStringIntersects(c.a, c.b), c.intersects) << c.a << " / " << c.b;
    }
}

TEST(VBToolsBitTests, BitTexts)
{
    EXPECT_EQ(VBTools::ByteToBits(5), "00000101");
    EXPECT_EQ(VBTools::ByteToBits(255), "11111111");
    EXPECT_EQ(VBTools::IntegerToBits(-1), QString(16, QLatin1Char('1')));
    EXPECT_EQ(VBTools::IntegerToBits(1), "0000000000000001");
    // Negative numbers appear in two's complement at full width: -32768 is the sign bit alone.
    EXPECT_EQ(VBTools::IntegerToBits(-32768), "1" + QString(15, QLatin1Char('0')));
    EXPECT_EQ(VBTools::LongToBits(-2), QString(31, QLatin1Char('1')) + "0");
    EXPECT_EQ(VBTools::LongToBits(5).size(), 32);

    EXPECT_EQ(VBTools::BitsToByte("00000101"), 5);
    EXPECT_EQ(VBTools::BitsToByte("101"), 5);
    EXPECT_EQ(VBTools::BitsToByte(""), 0);
    EXPECT_EQ(VBTools::BitsToByte("11111111"), 255);
    EXPECT_EQ(VBTools::BitsToByte(QString(100, QLatin1Char('1'))), 255);  // never overflows
    // The counter is an int because a quint8 would wrap from 255 to 0 and the loop would not end.
    for (int n = 0; n < 256; ++n)
        EXPECT_EQ(VBTools::BitsToByte(VBTools::ByteToBits(quint8(n))), n);

    EXPECT_TRUE(VBTools::BitIsSet(6, 2));
    EXPECT_FALSE(VBTools::BitIsSet(4, 3));
    // The second argument is a mask, not a bit number; here it is the top bit, which is negative
    // as a qint32.
    EXPECT_TRUE(VBTools::BitIsSet(-1, qint32(0x80000000)));
}
