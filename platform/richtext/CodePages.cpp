/*
 * Decodes the bytes of a numbered code page into Unicode text and finds the Windows-1252 byte of a
 * character. A font's character set number becomes a code page number, which decodeCodePage maps
 * to a converter name. 1252, and a page without a usable converter, goes through a table filled
 * from vb::fromWindows1252. The same table serves both directions, so the two single-character
 * functions agree.
 */
#include "platform/richtext/CodePages.h"

#include <QHash>
#include <QStringDecoder>
#include <array>
#include <memory>

#include "platform/vb/Strings.h"

namespace richtext {

namespace {

struct Table1252 {
    std::array<char16_t, 256> chars{};
    QHash<char16_t, unsigned char> bytes;  // characters above 0xFF only
    Table1252()
    {
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString s = vb::fromWindows1252(all);
        for (int i = 0; i < 256 && i < s.size(); ++i) {
            chars[size_t(i)] = s.at(i).unicode();
            if (s.at(i).unicode() > 0xFF)
                bytes.insert(s.at(i).unicode(), static_cast<unsigned char>(i));
        }
    }
};

const Table1252 &table1252()
{
    // Built on the first call, which C++ lets only one thread do, and not changed afterwards.
    static const Table1252 t;
    return t;
}

const char *encodingName(int codePage)
{
    switch (codePage) {
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 852: return "IBM852";
    case 866: return "IBM866";
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 10000: return "macintosh";
    case 65001: return "UTF-8";
    default: return nullptr;
    }
}

}  // namespace

int codePageOfCharset(int charset)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    // 0 is no code page: decodeCodePage would read it as 1252, so a caller has to put the
    // document's own page in its place.
    default: return 0;
    }
}

char16_t windows1252Char(unsigned char byte)
{
    return table1252().chars[byte];
}

int windows1252Byte(char16_t c)
{
    // The euro sign U+20AC lies outside these ranges and is looked up, giving 0x80. The controls
    // U+0080 to U+009F are not in the hash, which holds only characters above 0xFF, and give -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    const auto &bytes = table1252().bytes;
    const auto it = bytes.constFind(c);
    return it == bytes.constEnd() ? -1 : int(it.value());
}

QString decodeCodePage(const QByteArray &bytes, int codePage)
{
    const char *name = codePage == CodePageAnsi ? nullptr : encodingName(codePage);
    if (name) {
        // One decoder per code page and thread.
        thread_local QHash<int, std::shared_ptr<QStringDecoder>> decoders;
        auto &decoder = decoders[codePage];
        // Stateless keeps nothing between calls, so a double-byte character must arrive whole in
        // one call. A converter the toolkit lacks is stored too, as an invalid decoder, and its
        // text falls through to the 1252 table.
        if (!decoder)
            decoder = std::make_shared<QStringDecoder>(name, QStringConverter::Flag::Stateless);
        if (decoder->isValid())
            return decoder->decode(bytes);
    }
    QString s(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        s[i] = QChar(windows1252Char(static_cast<unsigned char>(bytes.at(i))));
    return s;
}

}  // namespace richtext
