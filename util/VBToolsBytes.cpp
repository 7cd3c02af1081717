// Byte-level text work of the helper module: the ANSI and OEM code pages,
// Base64 and texts of "0" and "1".

#include <QHash>
#include <array>

#include "platform/vb/Strings.h"
#include "util/VBToolsText.h"

namespace VBTools {

namespace {

constexpr char16_t kUnmapped = u'?';

// Upper half (0x80 to 0xFF) of the OEM code page 850.
constexpr char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC,
    0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00F8,
    0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE,
    0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF,
    0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2,
    0x25A0, 0x00A0,
};

// A single-byte code page: the characters of its upper half and the way back.
class CodePage {
public:
    explicit CodePage(const QString &high)
    {
        for (int i = 0; i < 128 && i < high.size(); ++i) {
            m_high[i] = high.at(i);
            if (!m_codes.contains(high.at(i)))
                m_codes.insert(high.at(i), quint8(0x80 + i));
        }
    }
    // The byte of a character, -1 when the page lacks it.
    int code(QChar c) const
    {
        if (c.unicode() < 0x80)
            return c.unicode();
        const auto it = m_codes.constFind(c);
        return it == m_codes.cend() ? -1 : int(*it);
    }
    QChar character(quint8 b) const { return b < 0x80 ? QChar(b) : m_high[b - 0x80]; }

    // The closest character this page has: the base letter of an accented one,
    // a plain stand-in for a line, quote or dash, else "?".
    QChar bestFit(QChar c) const
    {
        const QString base = c.decomposition();
        if (c.decompositionTag() == QChar::Canonical && !base.isEmpty() && code(base.at(0)) >= 0)
            return base.at(0);
        const char16_t u = c.unicode();
        char16_t fit = kUnmapped;
        if (u == 0x2500 || u == 0x2550 || u == 0x2013 || u == 0x2014)
            fit = u'-';
        else if (u == 0x2502 || u == 0x2551)
            fit = u'|';
        else if (u >= 0x2500 && u <= 0x257F)
            fit = u'+';
        else if (u == 0x2017)
            fit = u'_';
        else if (u == 0x0131)
            fit = u'i';
        else if (u == 0x2018 || u == 0x2019 || u == 0x201A)
            fit = u'\'';
        else if (u == 0x201C || u == 0x201D || u == 0x201E)
            fit = u'"';
        else if (u == 0x2039)
            fit = u'<';
        else if (u == 0x203A)
            fit = u'>';
        else if (u == 0x02C6)
            fit = u'^';
        else if (u == 0x02DC)
            fit = u'~';
        return QChar(fit);
    }
    // The byte of a character, or of its closest stand-in.
    quint8 codeOrFit(QChar c) const
    {
        const int b = code(c);
        return quint8(b >= 0 ? b : code(bestFit(c)));
    }

private:
    QChar m_high[128];
    QHash<QChar, quint8> m_codes;
};

const CodePage &ansiPage()
{
    static const CodePage page([] {
        QByteArray high;
        for (int b = 0x80; b <= 0xFF; ++b)
            high.append(char(b));
        return vb::fromWindows1252(high);
    }());
    return page;
}

const CodePage &oemPage()
{
    static const CodePage page(QString::fromUtf16(kCp850High, 128));
    return page;
}

// Each character as one byte of the ANSI code page; a character the page lacks
// becomes "?", as the classic runtime hands texts to byte-level calls.
QByteArray ansiBytes(const QString &text)
{
    const CodePage &ansi = ansiPage();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const int b = ansi.code(c);
        bytes.append(char(b >= 0 ? b : kUnmapped));
    }
    return bytes;
}

QString fromAnsiBytes(const QByteArray &bytes)
{
    const CodePage &ansi = ansiPage();
    QString text;
    text.reserve(bytes.size());
    for (char b : bytes)
        text.append(ansi.character(quint8(b)));
    return text;
}

// Converts each character (an ANSI byte) from one code page to the other.
QString convertCodePage(const QString &text, const CodePage &from, const CodePage &to)
{
    const CodePage &ansi = ansiPage();
    const QByteArray bytes = ansiBytes(text.left(5000));
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        const quint8 converted = to.codeOrFit(from.character(quint8(b)));
        out.append(ansi.character(converted));
    }
    return out;
}

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Alphabet index of every 7-bit character, 0 for those outside the alphabet.
const std::array<quint8, 128> &base64Indexes()
{
    static const std::array<quint8, 128> indexes = [] {
        std::array<quint8, 128> t{};
        for (int i = 0; i < 64; ++i)
            t[quint8(kBase64Alphabet[i])] = quint8(i);
        return t;
    }();
    return indexes;
}

quint8 base64Index(QChar c)
{
    return c.unicode() < 128 ? base64Indexes()[c.unicode()] : 0;
}

QString bitsOf(quint32 value, int width)
{
    return QString::number(value, 2).rightJustified(width, QLatin1Char('0'));
}

}  // namespace

// ---- Code pages ----

QString OemToAnsi(const QString &text)
{
    // The text's bytes are OEM bytes: read them in page 850, write them in the ANSI page.
    return convertCodePage(text, oemPage(), ansiPage());
}

QString AnsiToOem(const QString &text)
{
    return convertCodePage(text, ansiPage(), oemPage());
}

// ---- Base64 ----

QString Base64Encode(const QString &text)
{
    if (text.isEmpty())
        return QString();
    QByteArray bytes = ansiBytes(text);
    // Padding with NUL instead of "=": the padding bytes come out as "A".
    while (bytes.size() % 3 != 0)
        bytes.append('\0');
    return QString::fromLatin1(bytes.toBase64());
}

QString Base64Decode(const QString &text)
{
    if (IsEmptyText(text))
        return QString();
    QByteArray bytes;
    bytes.reserve(text.size() * 3 / 4 + 1);
    quint32 pending = 0;
    int pendingBits = 0;
    for (QChar c : text) {
        pending = (pending << 6) | base64Index(c);
        pendingBits += 6;
        if (pendingBits >= 8) {
            pendingBits -= 8;
            bytes.append(char((pending >> pendingBits) & 0xFF));
            pending &= (1u << pendingBits) - 1;
        }
    }
    // A shorter last group counts as the number its bits give.
    if (pendingBits > 0)
        bytes.append(char(pending));
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    return fromAnsiBytes(bytes);
}

QByteArray Base64ToBytes(const QString &text)
{
    if (IsEmptyText(text))
        return QByteArray();
    QString compact = text;
    compact.removeIf([](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
    for (QChar c : compact) {
        if (c.unicode() >= 128)
            return QByteArray();
    }
    auto decoded = QByteArray::fromBase64Encoding(compact.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

QString GetBase64Char(int index)
{
    if (index < 0 || index > 63)
        return QString();
    return QString(QLatin1Char(kBase64Alphabet[index]));
}

qint16 GetBase64Index(const QString &character)
{
    return character.size() == 1 ? qint16(base64Index(character.at(0))) : qint16(0);
}

// ---- Bits and bit-set texts ----

bool BitIsSet(qint32 value, qint32 mask)
{
    return (value & mask) != 0;
}

bool BitStringIntersects(const QString &a, const QString &b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a.at(i) == u'1' && b.at(i) == u'1')
            return true;
    }
    return false;
}

bool BitStringCovers(const QString &a, const QString &b)
{
    const qsizetype n = qMin(a.size(), b.size());
    bool shared = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (a.at(i) != u'1')
            continue;
        if (b.at(i) != u'1')
            return false;
        shared = true;
    }
    return shared;
}

QString ByteToBits(quint8 n)
{
    return bitsOf(n, 8);
}

QString IntegerToBits(qint16 n)
{
    return bitsOf(quint16(n), 16);
}

QString LongToBits(qint32 n)
{
    return bitsOf(quint32(n), 32);
}

quint8 BitsToByte(const QString &text)
{
    int value = 0;
    for (QChar c : text) {
        const int digit = c.isDigit() && c.unicode() < 128 ? c.digitValue() : 0;
        value = qMin(value * 2 + digit, 256);  // beyond a byte: saturate, never overflow
    }
    return quint8(qMin(value, 255));
}

}  // namespace VBTools
