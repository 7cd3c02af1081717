#pragma once

// Windows-style path texts on a native file system. Stored settings and old
// files name paths the Windows way ("C:\Temp\x.log", "\\srv\share"); every
// routine here accepts "\" and "/" alike and turns such a text into a native
// path before any I/O. A path used for I/O is never upper-cased.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace win {

// Where a path with a drive letter ("c:\X.log", "D:\Daten") lands:
// $XDG_STATE_HOME/meravo/, default ~/.local/state/meravo/, ending in "/".
QString logFolder();

// The user's own folder for runtime files such as locks: $XDG_RUNTIME_DIR when
// it names a folder, else "meravo-<user id>" in the first of /dev/shm and the
// temporary folder where it is (or can be made) a real folder of this user
// with mode 0700. A folder of another owner, a wider mode or a link is never
// used. "" when there is none.
QString runtimeFolder();
// The fallback search of runtimeFolder() over the given base folders.
QString privateFolderIn(const QStringList &bases);
// The base folders of runtimeFolder()'s fallback, for tests and benchmarks
// that must not share the user's own: an empty list restores /dev/shm and the
// temporary folder.
void setRuntimeFolderBases(const QStringList &bases);
// Sets $XDG_RUNTIME_DIR to runtimeFolder() when it is not set, so that the
// toolkit takes the same private folder instead of warning about a default.
// To be called before the application object is made.
void provideRuntimeFolder();

inline bool isSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }
// 0-based index of the last "\" or "/"; -1 when there is none.
int lastSeparator(const QString &path);
bool hasSeparator(const QString &path);
// "X:" at the start, X a letter.
bool hasDriveLetter(const QString &path);
// Folder + name with exactly one separator between them ("/" unless the folder
// already ends in one).
QString joinPath(const QString &folder, const QString &name);
// The text with a trailing "/" (or "\") added when it has none; "" stays "".
QString withTrailingSeparator(const QString &path);

// The native form: "\" becomes "/", a drive letter and its root become the
// log folder ("c:\X.log" -> <logFolder>/X.log, "C:" alone -> <logFolder>).
// Blanks are kept; the letter case is never changed.
QString nativePath(const QString &path);

// The native path of an existing entry: the exact one when it exists, else the
// first entry whose name matches without regard to case, level by level from
// the first level that is missing. Returns the native path unchanged when
// nothing matches.
QString findPathNoCase(const QString &path);

// A profile file's native path: a bare file name lives in the Windows folder
// (Environment::windowsFolder()), anything with a separator is a path.
QString profileFilePath(const QString &file);

// What a look-up of a path found: the entry, nothing, or an error on the way
// (a level that is a file, a folder that may not be searched).
enum class PathState { Exists, Missing, Unreachable };
PathState probePath(const QString &nativePath);

// Free space on the file system that holds a folder, behind a service that
// tests can set.
class DiskSpace {
public:
    virtual ~DiskSpace() = default;
    // Bytes available to the user; -1 when the folder's file system is unknown.
    virtual qint64 freeBytes(const QString &nativeFolder) const;

    static DiskSpace &instance();
    static void install(DiskSpace *space);  // not owned; nullptr restores the real one
};

class FakeDiskSpace : public DiskSpace {
public:
    qint64 bytes = 0;
    qint64 freeBytes(const QString &) const override { return bytes; }
};

}  // namespace win
