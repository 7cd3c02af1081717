#include "util/VBToolsScramble.h"

#include "platform/vb/Strings.h"

namespace VBTools {

namespace {

// 190 distinct characters (189 followed by the double quote), read as 38
// groups of five.
const QString kAlphabet = QString::fromUtf16(
    u"\u00C6\u00B1m\u00DAj*\u00A9\u00CB\u00BF\u00EE\u00C3\u00D6%_\u00B8\u00D2cr\u00C1\u00E2E\u00E1f2;S"
    u"MI\u00E9|\u00EA\u00C4\u00A85D\u00C2\u00B4k\u00B3\u00BD\u20AC=T\u00CA8\u00F9\u00D4\u00EF\u00E7bl/"
    u",\u00F3O`\u00E8\u00A5t\u00D5\u00B9s\u00F7y\u00E5\u00B6[p\u00D0\u00E6\u00D99V\u00DE6>F\u00D1(R"
    u"\u00F8ZNJ\u00D3-3z\u00BE\u00FD\u00DCq\u00B7CB\u2122+4h'\u00BAX\u00BCe\u00A6Q\u00C5\u00CE\u00EC@$"
    u"g\u00B0L#\u00DB<{K\u00CC\u00A7\u00F1G\u00FA\u00C0\u00C8\u00E3\u00C7\u00ED?1\u00CF\u00B5\u00E4:~"
    u"\u00AB\u00C9v\u00EB\u00D8\u00F5\u00B2\u00FE\u00CDY\\\u00A4i\u00FB\u00FF\u00D70a\u00AE\u00A3"
    u"\u00BBW\u00AA\u00AF\u00F6\u00F0^!uU)\u00F4P7\u00DFn}\u00AC.A\u00DDo\u00F2]&w\u00A2\u00FC\u00A1Hd"
    u"x\u00E0\"");

// 38 entries: a separator that is no digit and a group number "01" to "38";
// every group number occurs once.
const QString kGroups = QStringLiteral(
    "T05w38X23q08x31n34i26=18z25@28K20w32R11k16N22r13*35a19E06"
    "%24?15u01z37+10e21R14T27~33p09P17W30z03U02B12*29q07-36#04");

// 38 group numbers of two digits. Chosen so that the group of a group's
// partner entry maps back: the substitution is its own inverse.
const QString kTargets = QStringLiteral("1917023614352709010721101530290638310322281620043432121805262411330825133723");

constexpr int kGroupSize = 5;

QChar scrambleChar(QChar c)
{
    const qsizetype p = kAlphabet.indexOf(c) + 1;
    if (p == 0)
        return c;
    const int g = int((p + kGroupSize - 1) / kGroupSize);
    const int place = int(p) - kGroupSize * (g - 1);
    // The digit pairs only occur at the entries' places 2 and 3.
    const qsizetype at = kGroups.indexOf(QStringLiteral("%1").arg(g, 2, 10, QLatin1Char('0')));
    const int k = int(at - 1) / 3;
    const int partner = k % 2 == 0 ? k + 1 : k - 1;
    const int target = kTargets.mid(2 * partner, 2).toInt();
    return kAlphabet.at(kGroupSize * (target - 1) + (kGroupSize + 1 - place) - 1);
}

}  // namespace

QString ScrambleText(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        c = scrambleChar(c);
    return out;
}

QString ScrambleTrimmed(const QString &text)
{
    return ScrambleText(vb::Trim(text));
}

}  // namespace VBTools
