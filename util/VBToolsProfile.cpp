#include "util/VBToolsProfile.h"

#include <algorithm>
#include <limits>

#include <QHash>

#include "platform/vb/Strings.h"
#include "util/ProfileManager.h"
#include "util/VBToolsText.h"

namespace VBTools {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Where a section lies in a text: its header from `headerStart` to before
// `headerEnd`, its lines up to `regionEnd` (the line break in front of the
// next header, or the end of the text).
struct SectionPlace {
    qsizetype headerStart = -1;
    qsizetype headerEnd = -1;
    qsizetype regionEnd = -1;
    bool found() const { return headerStart >= 0; }
};

QString headerOf(const QString &section)
{
    return QLatin1Char('[') + vb::UCase(section) + QLatin1Char(']');
}

// Names are compared upper-cased; UCase keeps every position of the text.
SectionPlace findSection(const QString &upperText, const QString &section)
{
    SectionPlace place;
    const QString header = headerOf(section);
    place.headerStart = upperText.indexOf(header);
    if (!place.found())
        return place;
    place.headerEnd = place.headerStart + header.size();
    place.regionEnd = upperText.indexOf(CRLF + QLatin1Char('['), place.headerEnd);
    if (place.regionEnd < 0)
        place.regionEnd = upperText.size();
    return place;
}

// Position of the line break in front of the key's line inside the section; -1 when missing.
qsizetype findKey(const QString &upperText, const SectionPlace &place, const QString &key)
{
    const QString needle = CRLF + vb::UCase(key) + QLatin1Char('=');
    const qsizetype at = upperText.indexOf(needle, place.headerEnd);
    return at >= 0 && at + needle.size() <= place.regionEnd ? at : -1;
}

qsizetype valueStart(qsizetype keyAt, const QString &key)
{
    return keyAt + CRLF.size() + key.size() + 1;
}

QString profileText(const vb::Variant &profile)
{
    return profile.isNull() ? QString() : profile.toString();
}

// Callers read many keys of one profile in a row: the upper-cased copy of the
// last text is kept instead of being made again for every key.
QString upperOf(const QString &text)
{
    thread_local QString lastText;
    thread_local QString lastUpper;
    if (text.isEmpty())
        return QString();
    if (text.size() != lastText.size() || text != lastText) {
        lastUpper = vb::UCase(text);
        lastText = text;
    }
    return lastUpper;
}

bool oneOf(QChar c, QLatin1StringView set)
{
    return set.contains(c);
}

// Removes the characters of `front` from the start and of `back` from the end, repeatedly.
QString strip(const QString &text, QLatin1StringView front, QLatin1StringView back)
{
    qsizetype b = 0, e = text.size();
    while (b < e && oneOf(text.at(b), front))
        ++b;
    while (e > b && oneOf(text.at(e - 1), back))
        --e;
    return text.sliced(b, e - b);
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// Position of the line break in front of each line that holds a "=", by the
// line's key (the text before its first "=").
using KeyLines = QHash<QString, QList<qsizetype>>;

KeyLines keyLinesOf(const QString &upperText)
{
    KeyLines lines;
    const qsizetype size = upperText.size();
    for (qsizetype at = upperText.indexOf(CRLF); at >= 0; at = upperText.indexOf(CRLF, at + 1)) {
        qsizetype end = at + CRLF.size();
        while (end < size && upperText.at(end) != QLatin1Char('=') && upperText.at(end) != QLatin1Char('\r') &&
               upperText.at(end) != QLatin1Char('\n'))
            ++end;
        if (end < size && upperText.at(end) == QLatin1Char('='))
            lines[upperText.sliced(at + CRLF.size(), end - at - CRLF.size())].append(at);
    }
    return lines;
}

// As findKey. Callers read many keys of one profile in a row: the lines of
// the text last searched are indexed once, so a key costs one look-up instead
// of a search through the text. The kept copy holds that text's buffer, so
// the same buffer means the same text.
qsizetype findKeyIndexed(const QString &upperText, const SectionPlace &place, const QString &key)
{
    const QString upperKey = vb::UCase(key);
    // A key with a "=" or a line break is not a line's key: searched as before.
    if (upperKey.contains(QLatin1Char('=')) || hasLineBreak(upperKey))
        return findKey(upperText, place, key);
    thread_local QString lastUpper;
    thread_local KeyLines lastLines;
    if (upperText.constData() != lastUpper.constData() || upperText.size() != lastUpper.size()) {
        lastLines = keyLinesOf(upperText);
        lastUpper = upperText;
    }
    const auto it = lastLines.constFind(upperKey);
    if (it == lastLines.cend())
        return -1;
    const auto first = std::lower_bound(it->cbegin(), it->cend(), place.headerEnd);
    if (first == it->cend())
        return -1;
    return *first + CRLF.size() + upperKey.size() + 1 <= place.regionEnd ? *first : -1;
}

// A "[" with a "]" somewhere behind it: the reader would take it for a header.
bool holdsBracketed(QStringView line)
{
    const qsizetype open = line.indexOf(QLatin1Char('['));
    return open >= 0 && line.indexOf(QLatin1Char(']'), open) >= 0;
}

bool isSafeSectionName(const QString &section)
{
    return !hasLineBreak(section) && !section.contains(QLatin1Char('[')) && !section.contains(QLatin1Char(']'));
}

bool isSafeKey(const QString &key)
{
    return !hasLineBreak(key) && !key.startsWith(QLatin1Char('[')) && !holdsBracketed(key);
}

bool isSafeValue(const QString &value)
{
    return !hasLineBreak(value) && !holdsBracketed(value);
}

// Every line of the body (lines end at CR or LF) must neither start a section
// nor hold a bracketed part.
bool isSafeBody(const QString &body)
{
    for (QStringView line : QStringView(body).tokenize(u'\n')) {
        for (QStringView part : line.tokenize(u'\r')) {
            if (part.startsWith(QLatin1Char('[')) || holdsBracketed(part))
                return false;
        }
    }
    return true;
}

QString dropOneClosingLineBreak(QString text)
{
    if (text.endsWith(CRLF))
        text.chop(CRLF.size());
    return text;
}

// A value that ends with a backslash gets a blank behind it where the text goes on.
QString guardBackslash(const QString &text)
{
    return text.endsWith(QLatin1Char('\\')) ? text + QLatin1Char(' ') : text;
}

qint32 roundToLong(double d)
{
    const double r = vb::RoundHalfEven(d);
    if (!(r >= std::numeric_limits<qint32>::min()))  // also NaN
        return std::numeric_limits<qint32>::min();
    if (r > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    return qint32(r);
}

bool bothGiven(const vb::Variant &min, const vb::Variant &max)
{
    return !min.isEmpty() && !max.isEmpty();
}

double clampTo(double value, const vb::Variant &min, const vb::Variant &max)
{
    return bothGiven(min, max) ? VBTools::Clamp(vb::Variant(value), min, max).toDouble() : value;
}

qint32 longOf(const QString &value, const vb::Variant &min, const vb::Variant &max)
{
    if (value.isEmpty()) {
        if (min.isEmpty())
            return 0;
        bool ok = false;
        const qint32 m = min.toLong(&ok);
        return ok ? m : 0;
    }
    return roundToLong(clampTo(vb::Val(value), min, max));
}

double doubleOf(const QString &value, const vb::Variant &min, const vb::Variant &max)
{
    if (value.isEmpty())
        return !min.isEmpty() && min.isNumeric() ? min.toDouble() : 0.0;
    double d = 0;
    if (!vb::IsNumericText(value, &d))
        return 0.0;
    return clampTo(d, min, max);
}

// Callers read many keys of one section in a row: the place of the section
// last looked for is kept with the upper-cased text it was found in. The kept
// copy holds that text's buffer, so the same buffer means the same text.
SectionPlace sectionOf(const QString &upper, const QString &section)
{
    thread_local QString lastUpper;
    thread_local QString lastSection;
    thread_local SectionPlace lastPlace;
    if (upper.isEmpty())
        return findSection(upper, section);
    if (upper.constData() != lastUpper.constData() || upper.size() != lastUpper.size() || section != lastSection) {
        lastPlace = findSection(upper, section);
        lastUpper = upper;
        lastSection = section;
    }
    return lastPlace;
}

}  // namespace

QString GetProfileValue(const vb::Variant &profile, const QString &section, const QString &key)
{
    const QString text = profileText(profile);
    const QString upper = upperOf(text);
    const SectionPlace place = sectionOf(upper, section);
    if (!place.found())
        return QString();
    const qsizetype keyAt = findKeyIndexed(upper, place, key);
    if (keyAt < 0)
        return QString();
    const qsizetype from = valueStart(keyAt, key);
    const qsizetype end = text.indexOf(CRLF, from);
    return vb::RTrim(text.mid(from, end < 0 ? -1 : end - from));
}

QString GetProfileValue(const ProfileManager &profile, const QString &section, const QString &key)
{
    return vb::RTrim(profile.getValue(vb::UCase(section), vb::UCase(key)));
}

QString GetProfileSection(const vb::Variant &profile, const QString &section, bool withHeader)
{
    const QString text = profileText(profile);
    const SectionPlace place = findSection(vb::UCase(text), section);
    if (!place.found())
        return QString();
    const qsizetype from = withHeader ? place.headerStart : place.headerEnd;
    return dropOneClosingLineBreak(text.mid(from, place.regionEnd - from));
}

qint32 GetProfileLong(const vb::Variant &profile, const QString &section, const QString &key,
                      const vb::Variant &min, const vb::Variant &max)
{
    return longOf(GetProfileValue(profile, section, key), min, max);
}

qint32 GetProfileLong(const ProfileManager &profile, const QString &section, const QString &key,
                      const vb::Variant &min, const vb::Variant &max)
{
    return longOf(GetProfileValue(profile, section, key), min, max);
}

double GetProfileDouble(const vb::Variant &profile, const QString &section, const QString &key,
                        const vb::Variant &min, const vb::Variant &max)
{
    return doubleOf(GetProfileValue(profile, section, key), min, max);
}

double GetProfileDouble(const ProfileManager &profile, const QString &section, const QString &key,
                        const vb::Variant &min, const vb::Variant &max)
{
    return doubleOf(GetProfileValue(profile, section, key), min, max);
}

bool SetProfileValue(QString &profile, const QString &section, const QString &key, const vb::Variant &value)
{
    const QString newValue = value.toString();
    if (!isSafeSectionName(section) || !isSafeKey(key) || !isSafeValue(newValue))
        return false;

    QString text = strip(profile, QLatin1StringView(" \r\n"), QLatin1StringView(" \r\n["));
    const QString upper = vb::UCase(text);
    const SectionPlace place = findSection(upper, section);
    if (place.found()) {
        const qsizetype keyAt = findKey(upper, place, key);
        if (keyAt >= 0) {
            const qsizetype from = valueStart(keyAt, key);
            const qsizetype lineEnd = text.indexOf(CRLF, from);
            if (lineEnd >= 0)
                text = text.left(from) + guardBackslash(newValue) + text.mid(lineEnd);
            else
                text = text.left(from) + newValue;
        } else {
            // The new key becomes the section's last line.
            text.insert(place.regionEnd, CRLF + vb::UCase(key) + QLatin1Char('=') + newValue);
        }
    } else {
        if (!text.isEmpty())
            text = guardBackslash(text) + CRLF;
        text += headerOf(section) + CRLF + vb::UCase(key) + QLatin1Char('=') + newValue;
    }
    if (!text.endsWith(CRLF))
        text += CRLF;
    profile = text;
    return true;
}

bool SetProfileSection(QString &profile, const QString &section, const QString &body)
{
    if (!isSafeSectionName(section))
        return false;
    QString newBody = body;
    newBody.remove(headerOf(section), Qt::CaseInsensitive);
    newBody = strip(newBody, QLatin1StringView(" \r\n"), QLatin1StringView(" \r\n["));
    if (!isSafeBody(newBody))
        return false;

    QString text = strip(vb::Trim(profile), QLatin1StringView("\r\n"), QLatin1StringView("\r\n["));
    const SectionPlace place = findSection(vb::UCase(text), section);
    if (place.found()) {
        newBody = guardBackslash(newBody);
        QString result = text.left(place.headerEnd) + CRLF + newBody;
        if (!newBody.isEmpty())
            result += CRLF;
        result += strip(text.mid(place.regionEnd), QLatin1StringView(" \r\n"), QLatin1StringView());
        text = result;
    } else {
        if (!text.isEmpty())
            text = guardBackslash(text) + CRLF;
        text += headerOf(section) + CRLF + newBody;
    }
    profile = text;
    return true;
}

void DeleteProfileEntry(QString &profile, const QString &section, const QString &key)
{
    const QString upper = vb::UCase(profile);
    const SectionPlace place = findSection(upper, section);
    if (!place.found())
        return;
    if (key.isEmpty()) {
        // Up to the next header's "["; the line break in front of this header stays.
        const qsizetype end = place.regionEnd < profile.size() ? place.regionEnd + CRLF.size() : profile.size();
        profile.remove(place.headerStart, end - place.headerStart);
        return;
    }
    const qsizetype keyAt = findKey(upper, place, key);
    if (keyAt < 0)
        return;
    const qsizetype lineStart = keyAt + CRLF.size();
    const qsizetype lineEnd = profile.indexOf(CRLF, lineStart);
    if (lineEnd >= 0)
        profile.remove(lineStart, lineEnd + CRLF.size() - lineStart);
}

}  // namespace VBTools
