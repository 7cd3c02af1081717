/*
 * Checks that VBTools::ScrambleText undoes itself when applied twice, first on fixed texts, then
 * on random ones, then on each single 16-bit code. The later tests pin which characters stay
 * unchanged and what ScrambleTrimmed strips before it scrambles. The tests share no state.
 */
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include "util/VBTools.h"

namespace {

QString u16(const char16_t *s)
{
    return QString::fromUtf16(s);
}

}  // namespace

TEST(ScrambleTests, TwiceGivesTheTextBack)
{
    // The zero character is added as a QChar, since a plain string literal would end at it.
    const QString texts[] = {
        "",
        "Meravo",
        "Passwort 2024!",
        "\"quoted\" and 'single'",
        u16(u"Gr\u00FC\u00DFe, \u00C4rzte & Pfleger \u20AC"),
        QString(QChar(0)) + "x\ty\r\n",
        u16(u"\u4E2D\u6587 \u0101"),
        QString(10000, QLatin1Char('z')),
    };
    for (const QString &text : texts) {
        const QString once = VBTools::ScrambleText(text);
        EXPECT_EQ(once.size(), text.size());
        // Only 40 characters go into the message, as the last text has 10000.
        EXPECT_EQ(VBTools::ScrambleText(once), text) << text.left(40).toStdString();
    }
}

TEST(ScrambleTests, RandomTextsOfPrintableCharacters)
{
    // The fixed seed gives the same 500 texts on each run, so a failure can be repeated.
    QRandomGenerator rng(42);
    for (int round = 0; round < 500; ++round) {
        QString text;
        const int length = int(rng.bounded(1, 40));
        for (int i = 0; i < length; ++i)
            text += QChar(char16_t(rng.bounded(0x20, 0x100)));
        const QString once = VBTools::ScrambleText(text);
        ASSERT_EQ(once.size(), text.size());
        ASSERT_EQ(VBTools::ScrambleText(once), text) << text.toStdString();
    }
}

TEST(ScrambleTests, AlphabetOf190CharactersWithoutFixedPoints)
{
    // Every character of the 16-bit range either passes unchanged or maps to another
    // one that maps back; exactly the alphabet's 190 characters change.
    int changed = 0;
    // The counter is an int because a char16_t would wrap from 0xFFFF to 0 and the loop would not
    // end.
    for (int code = 0; code <= 0xFFFF; ++code) {
        const QString c{QChar(char16_t(code))};
        const QString s = VBTools::ScrambleText(c);
        ASSERT_EQ(VBTools::ScrambleText(s), c) << "code " << code;
        if (s != c)
            ++changed;
    }
    // As the mapping is its own inverse, the 190 changed characters form 95 pairs.
    EXPECT_EQ(changed, 190);
    EXPECT_NE(VBTools::ScrambleText("\""), "\"");  // the double quote belongs to it
}

TEST(ScrambleTests, CharactersOutsideTheAlphabetStayInPlace)
{
    const QString outside = u16(u" \t\u0101\u4E2D");
    const QString scrambled = VBTools::ScrambleText("a" + outside + "b");
    EXPECT_EQ(scrambled.mid(1, outside.size()), outside);
    EXPECT_NE(scrambled.left(1), "a");
    EXPECT_NE(scrambled.right(1), "b");
}

TEST(ScrambleTests, ScrambleTrimmed)
{
    EXPECT_EQ(VBTools::ScrambleTrimmed(" x "), VBTools::ScrambleText("x"));
    EXPECT_EQ(VBTools::ScrambleTrimmed("   "), "");
    EXPECT_EQ(VBTools::ScrambleTrimmed("\tx"), VBTools::ScrambleText("\tx"));  // only blanks are trimmed
}
