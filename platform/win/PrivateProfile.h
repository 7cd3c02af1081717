#pragma once

// Private-profile INI files with the rules of the Windows profile functions:
// "[Section]" lines open sections, "key=value" lines hold values, ";" starts a
// comment; section and key names compare without regard to case; the first of
// two equal sections or keys wins. A write replaces the key's line in place,
// appends a missing key at the end of its section and a missing section at the
// end of the file, and keeps every other line (comments, blank lines, lines
// without "=") as it stands.
//
// Files are read as UTF-8 (with or without byte-order mark), falling back to
// Windows-1252 for older files, and written as UTF-8 through a temporary file,
// so a failed write leaves the old file. The line ends of the file are kept.
// Parsed files are cached while their modification time and size stay the same.
//
// `file` is a bare name (looked up in the Windows folder) or a path; a name
// that is missing is found without regard to case.

#include <QString>
#include <QStringList>

namespace win {

class PrivateProfile {
public:
    // The value of the key with surrounding blanks and one pair of enclosing
    // quotes removed, or `defaultValue` when the file, section or key is
    // missing. `bufferSize` > 0 works as the caller's buffer: at most
    // bufferSize - 1 characters come back.
    static QString readString(const QString &file, const QString &section, const QString &key,
                              const QString &defaultValue, int bufferSize = 0);

    // The leading whole number of the value ("-12abc" gives -12, "abc" gives
    // 0); `defaultValue` when the key is missing or its value is empty.
    static qint32 readInt(const QString &file, const QString &section, const QString &key, qint32 defaultValue);

    // Sets the key's value. False when the file cannot be written or when the
    // section or key name could not stand in the file as a name (empty, or a
    // key with "=", a section with "]"), with the reason in `reason`. Line
    // breaks in the value become blanks, so a value never adds lines of its own.
    static bool writeString(const QString &file, const QString &section, const QString &key, const QString &value,
                            QString *reason = nullptr);

    // Several keys in one write of the file: all of them or, when it fails,
    // none, as for writeString.
    struct Value {
        QString section;
        QString key;
        QString value;
    };
    static bool writeStrings(const QString &file, const QList<Value> &values, QString *reason = nullptr);

    // The value as writeString must get it for readString to give it back as
    // it stands: in double quotes when it has blanks at an end or begins and
    // ends with the same quote mark.
    static QString quotedValue(const QString &value);

    // Removes the key's line, or the section's header and all its lines.
    // True when the file is as asked afterwards.
    static bool removeKey(const QString &file, const QString &section, const QString &key);
    static bool removeSection(const QString &file, const QString &section);

    // Names as written in the file, in file order; duplicates listed once.
    static QStringList sectionNames(const QString &file);
    static QStringList keyNames(const QString &file, const QString &section);

    // Forgets every parsed file (for tests that change files behind our back
    // within one clock tick).
    static void clearCache();
};

}  // namespace win
