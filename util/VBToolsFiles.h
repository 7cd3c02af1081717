#pragma once

// Files, folders and the common dialog: existence tests, path parts, copying,
// moving and renaming, the current folder, file searches, free space, the
// system folders, the folder picker and the main window's common dialog with
// the folder remembered per caller.
//
// Paths may be written the Windows way or natively: "\" and "/" are both
// separators, a drive letter stands for the log folder (platform/win/Paths.h),
// and a missing name is found without regard to case. None of the file
// routines asks before overwriting, and none reports failure but through its
// result.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "platform/vb/Variant.h"

class QWidget;

namespace VBTools {

// One file found by FindFiles.
struct FileFindRecord {
    QString Folder;     // the searched folder with a trailing separator
    QString ShortName;  // no short names here: the name
    QString Name;
    qint64 CreationTime = 0;  // file times: 100 ns steps since 1.1.1601, UTC
    qint64 LastAccessTime = 0;
    qint64 LastWriteTime = 0;
    quint32 Size = 0;  // the low 32 bits of the size in bytes
    quint32 Attributes = 0;
};

// What GetFileInfo reports of one file.
struct FileInfoRecord {
    QString Folder;
    QString Name;
    QString TypeName;
    qint32 Reserved1 = 0;
    qint32 Reserved2 = 0;
    QString Attributes;  // letters, see AttributeLetters
    QString CreationTime;
    QString LastAccessTime;
    QString LastWriteTime;
    QString ShortName;
    qint64 SizeKB = 0;
};

// File attribute bits.
inline constexpr quint32 AttrReadOnly = 1, AttrHidden = 2, AttrSystem = 4, AttrDirectory = 16, AttrArchive = 32,
                         AttrNormal = 128, AttrCompressed = 2048;

// Set when a search fills a record; a set cancel flag stops a search. Callers
// clear both before a search.
extern bool FindFilesFound;
extern bool FindFilesCancel;

// The error number of the last dialog or file routine that models a raised
// error (0 = none), with its description.
qint32 LastFileErrorNumber();
QString LastFileErrorText();

// ---- Existence and paths ----

// Whether a file or folder exists; a pattern with "*" or "?" is True when
// anything matches. Blanks around and one trailing separator are ignored.
bool FileExists(const QString &path);
bool FileExistsPlain(const QString &path);
bool IsFolder(const QString &path);
// The part after the last separator (or a drive's colon); "" when the path ends in one.
QString ExtractFileName(const QString &path);
// The part before the last separator; "" when there is none.
QString ExtractDirectory(const QString &path);
// The folder part, keeping a first separator ("C:\x.txt" gives "C:\", "/x" gives "/").
QString GetFolderPart(const QString &path);
// The characters after the last "." of the file name; `path` comes back
// trimmed and cut to its file name.
QString GetFileExtension(QString &path);
// Each of \ / : * ? " < > , | replaced by `replacement`.
QString ReplaceInvalidFileChars(const QString &text, const QString &replacement);
QString CleanFileName(const QString &text, const QString &replacement);

// ---- Copying, moving, renaming ----

// True when the copy FAILED. An existing target is overwritten unless it is read-only.
// The error text that the last file copy left; "" after a successful copy.
QString GetLastCopyError();
bool CopyFileFailed(const QString &source, const QString &target);
bool CopyFileSucceeded(const QString &source, const QString &target);
bool CopyFileWithApi(const QString &source, const QString &target);
// Only when `oldName` exists and `newName` does not; True when renamed.
bool RenameFile(const QString &oldName, const QString &newName);
bool MoveFile(const QString &source, const QString &target);
bool MoveFileByCopy(const QString &source, const QString &target);
// Copies the file into the folder under its own name, asking for room first
// (messages 2573 and 2574) when the folder's file system is too full.
bool CopyFileToFolder(const QString &source, const QString &folder, const bool *stop = nullptr);

// ---- Current folder and drive ----

// Drive n (1 = A) is the log folder here; True when it could be made current.
bool SetCurrentDrive(qint16 n);
// Makes the path current; message 22120 when it cannot be.
void ChangeDirectory(const QString &path);

// ---- Searching ----

// Appends one record per file in the folder matching the pattern (without
// regard to case, "*.*" matching every name); recursive = -1 searches the
// subfolders too, each once.
void FindFiles(const QString &folder, qint16 recursive, const QString &pattern, QList<FileFindRecord> &records);
// Files matching the pattern in the folder and all its subfolders.
qint32 CountFiles(const QString &folder, const QString &pattern, bool inner = false);
// Keeps the first of equal texts, in their order.
void RemoveDuplicateTexts(QStringList &texts);
FileInfoRecord GetFileInfo(const QString &path);
// A archive, C compressed, D folder, H hidden, N normal, R read-only, S system.
QString AttributeLetters(quint32 attributes);
// "dd.mm.yyyy     hh:nn:ss" of a file time, in UTC.
QString FileTimeText(qint64 fileTime);
// Equal texts, or a test file written into the first is seen in the second.
bool IsSameFolder(const QString &folder1, const QString &folder2);
// Whether another program holds the file locked; another failure shows
// message 2409 unless silent and gives False.
bool IsFileInUse(const QString &path, bool silent);
// The system's text for an error number; error 9999 (LastFileErrorNumber)
// and its text when there is none.
QString GetSystemErrorText(qint32 code);

// ---- System folders and disk ----

// Free bytes of the file system that holds the current folder (KB when inKB).
double GetDiskFree(bool inKB);
// The system folder stands for the folder of the program's installed data.
QString GetSystemDir();
QString GetWindowsDir();
// The user's documents folder; "" when it cannot be found.
QString GetDocumentsFolder();

// ---- Dialogs ----

// The folder picker; the chosen folder, or the start folder when cancelled.
QString BrowseForFolder(QWidget *form, const QString &title, const QString &startFolder, bool includeFiles,
                        bool newStyle);
// Runs the main window's common dialog; kind 1 open, 2 save, 3 colour, 4 font,
// 5 printer, 6 help. The filter is a text or the number of a screen text. The
// folder last used is remembered under `folderKey` (INI section "Default
// Directory"). The chosen file name, or "" when cancelled.
QString ShowCommonDialog(const QString &folderKey, const vb::Variant &filter, qint32 flags, qint16 kind,
                         const QString &fileName, bool keyIsFolder = false, const QString &defaultFolder = QString());
// The open dialog with multiple selection; "" when cancelled, the file for one
// file, else the folder and the names separated by NUL characters.
QString OpenFileDialog(QWidget *form, const QString &filter, const QString &startFolder);

}  // namespace VBTools
