#pragma once

// The program INI file and the folders configured in it: reading and writing
// values, the test that the file exists, configured folders with their
// %ITEMS% expanded and the creation of folders.
//
// An empty `file` means the program INI file (ShellServices::iniFileName()):
// a bare name lives in the Windows folder, anything else is a path. Folders
// are returned as native paths ending in "/"; a drive letter stands for the
// log folder (see platform/win/Paths.h).

#include <QList>
#include <QString>

#include "platform/vb/Variant.h"

namespace VBTools {

// Characters that a text read from the INI file can hold: the caller's buffer
// of 520 with its terminating character.
inline constexpr int IniReadBuffer = 520;

// A text default reads the value as text (at most 519 characters); any other
// default reads it as a 32-bit whole number (a missing key gives the default,
// a value that does not begin with a number gives 0).
vb::Variant ReadIni(const QString &section, const QString &key, const vb::Variant &defaultValue,
                    const QString &file = QString());

// A text is written without its surrounding blanks, anything else as a whole
// number (True as -1). False when the value was not written, with the reason
// in `reason`; the file then stays as it was. No failure is shown.
bool WriteIni(const QString &section, const QString &key, const vb::Variant &value, const QString &file = QString(),
              QString *reason = nullptr);

// Several values in one write, as WriteIni: all of them or none.
struct IniValue {
    QString section;
    QString key;
    vb::Variant value;
};
bool WriteIniValues(const QList<IniValue> &values, const QString &file = QString(), QString *reason = nullptr);

// The path of the INI file that `file` names (empty: the program INI file),
// as a write would find it.
QString IniFilePath(const QString &file = QString());

// Whether the program INI file exists.
bool IniFileExists();

// The configured folder of section/key, items between percent signs expanded
// (NORVEXCLIENTNAME, NORVEXAPPNAME, else an environment variable), ending in
// "/". An empty value gives "". With `create` (or DIRECTORY/AUTOCREATEDIR =
// "1") a missing folder is created; failures are reported by message unless
// silent, and the folder text is returned in every case. `unused` has no effect.
QString GetIniDirectory(const QString &section, const QString &key, const vb::Variant &defaultValue,
                        const QString &file = QString(), bool silent = false, bool unused = false,
                        bool create = false);

// The value of an environment variable; "" when it is not set.
QString GetEnvironment(const QString &name);

// Creates the folder with every missing parent and makes it the current
// folder. A folder that exists already is confirmed by question (message
// 22160) unless skipQuestion; No gives False.
bool CreateFolderPath(const QString &path, bool skipQuestion);

// Creates every missing level of the path from its start; True when the whole
// path exists afterwards.
bool MakeFolderPath(const QString &path);

}  // namespace VBTools
