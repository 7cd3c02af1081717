/*
 * Keeps typed registry values in a private-profile file and reads them back. A hive and key path
 * become a section name, a value name becomes a profile key, and the value becomes text with a
 * type prefix; escaping keeps all three from being taken for file syntax. Reading runs the same
 * name mapping and then decodes the text, so both directions must change together. When the store
 * has no entry, a few shell folder values are answered from QStandardPaths instead.
 */
#include "platform/win/Registry.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QStringList>

#include "platform/win/Environment.h"
#include "platform/win/PrivateProfile.h"

namespace win {

namespace {

const QString DefaultValueName = QStringLiteral("@");

// Percent escapes for the characters that the profile file gives a meaning
// (line breaks, "=" in names, "]" in sections, comment marks) and for white
// space at either end, which a profile read would drop. "%XX" for codes below
// 256, "%uXXXX" above.
QString escape(const QString &text, const QString &special)
{
    // After this loop `end` is just past the last character that is not white space, so inner
    // blanks stay readable: " a b " becomes "%20a b%20". Text made of blanks alone ends with 0 and
    // is escaped throughout.
    int end = int(text.size());
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The percent sign itself is always escaped, otherwise a text such as "%41" would come
        // back as "A".
        const bool escaped = c == QLatin1Char('%') || c == QLatin1Char('\r') || c == QLatin1Char('\n')
                             || c == QChar(0) || special.contains(c) || i >= end || (i == 0 && c.isSpace());
        if (!escaped)
            out += c;
        else if (c.unicode() < 0x100)
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QStringLiteral("%u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString unescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('%')) {
            // The "u" is matched in either case because escape() puts the whole sequence in upper
            // case: the euro sign is stored as "%U20AC".
            const bool wide = text.mid(i + 1, 1).compare(QLatin1String("u"), Qt::CaseInsensitive) == 0;
            const int digits = wide ? 4 : 2;
            const int start = i + 1 + (wide ? 1 : 0);
            bool ok = false;
            const ushort code = text.mid(start, digits).toUShort(&ok, 16);
            // The length check refuses a sequence cut off by the end of the text, such as "%4",
            // although its digits parse. Anything that is no full escape stays as it stands, so
            // "100%" is returned unchanged.
            if (ok && start + digits <= text.size()) {
                out += QChar(code);
                i = start + digits - 1;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

QStringList keyParts(const QString &key)
{
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

QString sectionOf(RegistryHive hive, const QString &key)
{
    QStringList parts = keyParts(key);
    // Parts are escaped one by one, before joining, so the backslashes between them remain
    // separators that keyExists() can match on.
    for (QString &part : parts)
        part = escape(part, QStringLiteral("[]"));
    parts.prepend(Registry::hiveName(hive));
    return parts.join(QLatin1Char('\\'));
}

QString valueKeyOf(const QString &name)
{
    // A value really named "@" is stored as "%40" and so cannot collide with the default value's
    // entry.
    return name.isEmpty() ? DefaultValueName : escape(name, QStringLiteral("=;[@"));
}

QString encodeValue(const RegistryValue &value)
{
    switch (value.type) {
    case RegistryType::String:
        // The prefix makes even an empty text a non-empty entry, which writeValue() relies on. It
        // also stops quotes around the text from enclosing the whole entry, where a profile read
        // would strip them.
        return QStringLiteral("sz:") + escape(value.text, QString());
    case RegistryType::ExpandString:
        return QStringLiteral("expand:") + escape(value.text, QString());
    case RegistryType::Dword:
        return QStringLiteral("dword:%1").arg(value.number, 8, 16, QLatin1Char('0'));
    case RegistryType::None:
        break;
    }
    return QString();
}

bool decodeValue(const QString &stored, RegistryValue *value)
{
    // Only the first colon divides, so "sz:C:\Temp" gives the kind "sz" and the text "C:\Temp".
    const int colon = int(stored.indexOf(QLatin1Char(':')));
    if (colon < 0)
        return false;
    const QString kind = stored.left(colon);
    const QString data = stored.mid(colon + 1);
    RegistryValue v;
    if (kind == QLatin1String("sz")) {
        v = RegistryValue::string(unescape(data));
    } else if (kind == QLatin1String("expand")) {
        v = RegistryValue::expandString(unescape(data));
    } else if (kind == QLatin1String("dword")) {
        bool ok = false;
        const quint32 n = data.toUInt(&ok, 16);
        if (!ok)
            return false;
        v = RegistryValue::dword(n);
    } else {
        return false;
    }
    // The result is handed over only after decoding succeeded, so a failure leaves the caller's
    // value untouched; a null pointer just tests for the value.
    if (value)
        *value = v;
    return true;
}

// Values that Windows itself keeps for the user; answered from the platform
// unless the store holds its own.
const QString ShellFoldersKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");

bool systemValue(RegistryHive hive, const QString &key, const QString &name, RegistryValue *value)
{
    // Splitting and joining again drops empty parts, so doubled or trailing backslashes in the key
    // still match.
    if (hive != RegistryHive::CurrentUser
        || keyParts(key).join(QLatin1Char('\\')).compare(ShellFoldersKey, Qt::CaseInsensitive) != 0)
        return false;
    static const struct {
        const char *name;
        QStandardPaths::StandardLocation location;
    } folders[] = {
        {"Personal", QStandardPaths::DocumentsLocation}, {"Desktop", QStandardPaths::DesktopLocation},
        {"My Pictures", QStandardPaths::PicturesLocation}, {"My Music", QStandardPaths::MusicLocation},
        {"My Video", QStandardPaths::MoviesLocation},
    };
    for (const auto &folder : folders) {
        if (name.compare(QLatin1String(folder.name), Qt::CaseInsensitive) == 0) {
            const QString path = QStandardPaths::writableLocation(folder.location);
            // Without a folder from the platform the value counts as missing rather than as an
            // empty path.
            if (path.isEmpty())
                return false;
            if (value)
                *value = RegistryValue::string(path);
            return true;
        }
    }
    return false;
}

bool isSystemKey(RegistryHive hive, const QString &key)
{
    if (hive != RegistryHive::CurrentUser)
        return false;
    const QStringList parts = keyParts(key);
    const QStringList system = keyParts(ShellFoldersKey);
    // True for the shell folder key and each key above it: "Software\Microsoft" matches part by
    // part, while anything deeper has too many parts.
    if (parts.size() > system.size())
        return false;
    for (int i = 0; i < parts.size(); ++i) {
        if (parts.at(i).compare(system.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

}  // namespace

QString Registry::hiveName(RegistryHive hive)
{
    switch (hive) {
    case RegistryHive::ClassesRoot:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case RegistryHive::CurrentUser:
        return QStringLiteral("HKEY_CURRENT_USER");
    case RegistryHive::LocalMachine:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case RegistryHive::Users:
        return QStringLiteral("HKEY_USERS");
    case RegistryHive::CurrentConfig:
        return QStringLiteral("HKEY_CURRENT_CONFIG");
    }
    return QString();
}

QString Registry::storeFile()
{
    QString name = QStringLiteral("registry.ini");
    // The name is worked out on each call, so the application name must be set before the first
    // access, or later calls would use another file.
    if (QCoreApplication::instance() && !QCoreApplication::applicationName().isEmpty())
        name = QCoreApplication::applicationName() + QLatin1Char('-') + name;
    // The name is appended directly, so the folder has to end with its separator.
    return Environment::instance().windowsFolder() + name;
}

bool Registry::keyExists(RegistryHive hive, const QString &key)
{
    if (keyParts(key).isEmpty() || isSystemKey(hive, key))
        return true;
    const QString section = sectionOf(hive, key);
    // The closing backslash lets "SOFTWARE\X\Sub" prove that "SOFTWARE\X" exists, but not
    // "SOFTWARE\XY".
    const QString prefix = section + QLatin1Char('\\');
    const QStringList sections = PrivateProfile::sectionNames(storeFile());
    for (const QString &existing : sections) {
        if (existing.compare(section, Qt::CaseInsensitive) == 0
            || existing.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool Registry::readValue(RegistryHive hive, const QString &key, const QString &name, RegistryValue *value)
{
    // Every stored value begins with its type and a colon, so this marks a missing one.
    const QString missing = QStringLiteral("<none>");
    const QString stored = PrivateProfile::readString(storeFile(), sectionOf(hive, key), valueKeyOf(name), missing);
    // A stored entry decides the answer even when it cannot be decoded; the platform is asked only
    // when there is no entry.
    if (stored != missing)
        return decodeValue(stored, value);
    return systemValue(hive, key, name, value);
}

bool Registry::writeValue(RegistryHive hive, const QString &key, const QString &name, const RegistryValue &value)
{
    const QString stored = encodeValue(value);
    // Only a value of type None encodes to nothing.
    if (stored.isEmpty())
        return false;
    return PrivateProfile::writeString(storeFile(), sectionOf(hive, key), valueKeyOf(name), stored);
}

bool Registry::deleteValue(RegistryHive hive, const QString &key, const QString &name)
{
    // This touches the store alone: after a stored shell folder value is removed, readValue()
    // gives the platform's answer again.
    return PrivateProfile::removeKey(storeFile(), sectionOf(hive, key), valueKeyOf(name));
}

}  // namespace win
