// Text conversions of the HTML export.

#include <gtest/gtest.h>

#include "html/StammDruHTMLText.h"

TEST(HtmlTextHelpers, LineBreaksAlignmentAndTemplateText)
{
    // CRLF, LF alone and CR alone each give exactly one break. The pair has to be taken as a unit,
    // since replacing its two characters separately would put two breaks between a and b.
    EXPECT_EQ(StammDruHTML::makeHTMLText(QStringLiteral("a\r\nb\nc\rd")), QStringLiteral("a <BR> b <BR> c <BR> d"));
    EXPECT_EQ(StammDruHTML::makeHTMLText(QString()), QString());
    EXPECT_EQ(StammDruHTML::getSaveText(QStringLiteral("a||b")), QStringLiteral("a\r\nb"));
    EXPECT_EQ(StammDruHTML::GetAlign(0), QStringLiteral("left"));
    EXPECT_EQ(StammDruHTML::GetAlign(1), QStringLiteral("right"));
    EXPECT_EQ(StammDruHTML::GetAlign(2), QStringLiteral("center"));
    // A code outside 0 to 2 yields an empty string; it does not fall back to "left".
    EXPECT_EQ(StammDruHTML::GetAlign(3), QString());
}

TEST(HtmlTextHelpers, ColoursReadBlueGreenRed)
{
    // The input reads blue, green, red from left to right and is padded with leading zeros to six
    // digits. So "FF" counts as 0000FF, whose last pair is red, and comes out as FF0000; "8000FF"
    // has blue 80 and red FF and becomes FF0080.
    const struct {
        const char *hex, *rgb;
    } cases[] = {{"FF", "FF0000"}, {"C0C0C0", "C0C0C0"}, {"0", "000000"}, {"8000FF", "FF0080"}, {"FFFF", "FFFF00"}};
    for (const auto &c : cases)
        EXPECT_EQ(StammDruHTML::makeRGB(QLatin1String(c.hex)), QLatin1String(c.rgb)) << c.hex;
}

TEST(HtmlTextHelpers, AnchorNamesAndUncPaths)
{
    EXPECT_EQ(StammDruHTML::GetHTMLAnkername(QStringLiteral("Bad Übergabe")), QStringLiteral("Bad%20&Uuml;bergabe"));
    // CorrectUNC changes its argument and also returns the result, so both are checked and the
    // input must be a named variable.
    QString text = QStringLiteral("file:////server/share//doc http://web.de/a ******");
    EXPECT_EQ(StammDruHTML::CorrectUNC(text), QStringLiteral("file:\\\\server/share\\doc http://web.de/a //\\\\"));
    EXPECT_EQ(text, QStringLiteral("file:\\\\server/share\\doc http://web.de/a //\\\\"));
}

TEST(HtmlTextHelpers, UncRewriteOfEachPairAlone)
{
    // The first row holds single slashes, stars, dollars and a backslash after a colon, which must
    // all stay as they are. Each further row triggers one replacement.
    const struct {
        const char16_t *in, *out;
    } cases[] = {
        {u"<b>kein Paar</b> a/b *x* $y: \\z", u"<b>kein Paar</b> a/b *x* $y: \\z"},
        {u"a//b", u"a\\b"},
        {u"x******y", u"x//\\\\y"},
        {u"x$$$$$$y", u"x\\y"},
        {u"http:\\web.de", u"http://web.de"},
        {u"https:\\web.de", u"https://web.de"},
    };
    for (const auto &c : cases) {
        QString text = QString::fromUtf16(c.in);
        EXPECT_EQ(StammDruHTML::CorrectUNC(text), QString::fromUtf16(c.out)) << text.toStdString();
    }
}
