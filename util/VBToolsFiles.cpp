/*
 * Finds, copies, moves and describes files, and runs the file and folder dialogs. Paths are mostly
 * trimmed and passed through win::findPathNoCase, so names match without regard to case on a file
 * system that distinguishes it. The copy routines share copyFile, which records its outcome in a
 * module-wide error number and text and in a separate text for the last copy. Searches and moves
 * run window events while they work, so other program code can run in the middle of them and can
 * stop a search through FindFilesCancel. The dialogs remember their folders in the INI file or in
 * the project defaults.
 */
#include "util/VBToolsFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/ui/EventPump.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "platform/win/Registry.h"
#include "platform/win/WholeFile.h"
#include "util/CmDialog.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBToolsIni.h"
#include "util/VBToolsProfile.h"

namespace VBTools {

// A search sets this flag on a hit but does not clear it, so the caller resets both flags before
// starting.
bool FindFilesFound = false;
// Meant to be set from an event handler while a search runs; searchFolder looks at it after each
// entry and before each subfolder.
bool FindFilesCancel = false;

namespace {

// One record for the whole module: a later copy or GetSystemErrorText overwrites it, so read it
// right after the call in question.
qint32 g_errorNumber = 0;
QString g_errorText;

void setError(qint32 number, const QString &text)
{
    // Number 0 with empty text stands for success.
    g_errorNumber = number;
    g_errorText = text;
}

// File times count 100 ns steps from 1.1.1601; Unix time starts 11644473600 s later.
constexpr qint64 FileTimeUnixOffset = 116444736000000000LL;

qint64 toFileTime(const QDateTime &t)
{
    // One millisecond is 10000 steps, so one second after the start of Unix time gives 10000000
    // plus the offset. An invalid time gives 0.
    return t.isValid() ? t.toMSecsSinceEpoch() * 10000 + FileTimeUnixOffset : 0;
}

QString stripOneTrailingSeparator(QString path)
{
    // The size test keeps a lone "/" intact, since stripping it would turn the root into an empty
    // path. Only one separator goes, so "a//" becomes "a/".
    if (path.size() > 1 && win::isSeparator(path.back()))
        path.chop(1);
    return path;
}

// A file-name pattern with "*" and "?", matched without regard to case; a
// final ".*" also matches names without an extension, as "*.*" matches all.
QRegularExpression wildcard(const QString &pattern)
{
    QString p = pattern;
    bool optionalExtension = false;
    // Taking ".*" off and adding an optional group below lets "report.*" match both "report" and
    // "report.txt".
    if (p.endsWith(QLatin1String(".*"))) {
        p.chop(2);
        optionalExtension = true;
    }
    QString rx;
    // Characters other than the two wildcards are escaped one by one, so a dot or bracket in a
    // name stands for itself: "a?.txt" becomes "a.\.txt".
    for (QChar c : p) {
        if (c == QLatin1Char('*'))
            rx += QLatin1String(".*");
        else if (c == QLatin1Char('?'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    if (optionalExtension)
        rx += QLatin1String("(\\..*)?");
    // Anchoring makes the pattern cover the whole name; without it "a*" would also match "data".
    return QRegularExpression(QRegularExpression::anchoredPattern(rx),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

QFileInfoList listFolder(const QString &nativeFolder)
{
    // An empty folder means the current one. Leaving out "." and ".." keeps the recursive searches
    // from walking in circles.
    return QDir(nativeFolder.isEmpty() ? QStringLiteral(".") : nativeFolder)
        .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool hasWildcard(const QString &path)
{
    return path.contains(QLatin1Char('*')) || path.contains(QLatin1Char('?'));
}

// A search for folder + pattern: true when any entry matches.
bool anyMatch(const QString &path)
{
    const QString native = win::nativePath(vb::Trim(path));
    const int cut = win::lastSeparator(native);
    // A separator at position 0 means the folder is the root itself, which left(0) would turn into
    // an empty text and thus into the current folder. With no separator the cut is -1, and mid(cut
    // + 1) takes the whole text as the pattern.
    const QString folder = cut < 0 ? QString() : (cut == 0 ? QStringLiteral("/") : native.left(cut));
    const QRegularExpression rx = wildcard(native.mid(cut + 1));
    // Folders count as matches too, unlike in FindFiles.
    for (const QFileInfo &info : listFolder(win::findPathNoCase(folder))) {
        if (rx.match(info.fileName()).hasMatch())
            return true;
    }
    return false;
}

bool existsAt(const QString &path, bool leadingBackslash)
{
    // Paths with wildcards are answered here, before the backslash repair below, which therefore
    // does not apply to them.
    if (hasWildcard(path))
        return anyMatch(path);
    QString p = stripOneTrailingSeparator(vb::Trim(path));
    if (p.isEmpty())
        return false;
    // A single leading backslash names a network path that lost one.
    if (leadingBackslash && p.startsWith(QLatin1Char('\\')) && (p.size() < 2 || p.at(1) != QLatin1Char('\\')))
        p.prepend(QLatin1Char('\\'));
    // States other than Exists count as not there.
    return win::probePath(win::findPathNoCase(p)) == win::PathState::Exists;
}

quint32 attributesOf(const QFileInfo &info)
{
    quint32 a = 0;
    if (info.isDir())
        a |= AttrDirectory;
    // Read-only is judged by the owner's write permission and hidden by a leading dot.
    if (!(info.permissions() & QFileDevice::WriteOwner))
        a |= AttrReadOnly;
    if (info.fileName().startsWith(QLatin1Char('.')))
        a |= AttrHidden;
    // Normal is only given when no other attribute applies, so it does not appear together with
    // them.
    return a ? a : AttrNormal;
}

FileFindRecord recordOf(const QString &folder, const QFileInfo &info)
{
    FileFindRecord r;
    r.Folder = folder;
    r.Name = info.fileName();
    // There is no separate short name, so the field repeats the full one.
    r.ShortName = r.Name;
    const QDateTime born = info.birthTime();
    // Not all file systems record a birth time; the last metadata change takes its place then.
    r.CreationTime = toFileTime(born.isValid() ? born : info.metadataChangeTime());
    r.LastAccessTime = toFileTime(info.lastRead());
    r.LastWriteTime = toFileTime(info.lastModified());
    // The field has 32 bits and holds the low part of the size: 5 GiB, 5368709120 bytes, is stored
    // as 1073741824.
    r.Size = quint32(quint64(info.size()) & 0xFFFFFFFFu);
    r.Attributes = attributesOf(info);
    return r;
}

void letEventsRun()
{
    // Handlers run inside this call, so flags and files may have changed when it returns.
    ui::EventPump::run();
}

// Copies through a temporary file, so a failed copy leaves the target as it was.
bool copySteps(const QString &source, const QString &target);

// The error text of the last copy; "" after a success.
QString g_lastCopyError;

bool copyFile(const QString &source, const QString &target)
{
    const bool ok = copySteps(source, target);
    // Kept apart from g_errorText, so the message of the last copy survives when another routine
    // sets the shared record.
    g_lastCopyError = ok ? QString() : g_errorText;
    return ok;
}

bool copySteps(const QString &source, const QString &target)
{
    const QString src = win::findPathNoCase(vb::Trim(source));
    const QString dst = win::findPathNoCase(vb::Trim(target));
    const QFileInfo srcInfo(src);
    // Folders fail this test as well, so only files are copied.
    if (!srcInfo.isFile()) {
        setError(53, QStringLiteral("File not found"));
        return false;
    }
    const QFileInfo dstInfo(dst);
    // An existing target is overwritten only if it is a file its owner may write to.
    if (dstInfo.exists() && (dstInfo.isDir() || !(dstInfo.permissions() & QFileDevice::WriteOwner))) {
        setError(75, QStringLiteral("Path/File access error"));
        return false;
    }
    QString reason;
    if (!win::copyWholeFile(src, dst, &reason)) {
        setError(75, reason);
        return false;
    }
    // Keep the source's time and rights, as a copy on the original platform does.
    QFile copied(dst);
    // The time is set before the rights: a read-only source would make the copy read-only, and it
    // could then no longer be opened for writing. Failures in these last steps do not change the
    // result, since the content is already in place.
    if (copied.open(QIODevice::ReadWrite))
        copied.setFileTime(srcInfo.lastModified(), QFileDevice::FileModificationTime);
    copied.close();
    QFile::setPermissions(dst, srcInfo.permissions());
    setError(0, QString());
    return true;
}

// Both rename routines: the old name must exist and the new one must not.
bool mayRename(const QString &oldName, const QString &newName, QString *from, QString *to)
{
    *from = win::findPathNoCase(vb::Trim(oldName));
    *to = win::nativePath(vb::Trim(newName));
    return !from->isEmpty() && !to->isEmpty() && win::probePath(*from) == win::PathState::Exists &&
           win::probePath(win::findPathNoCase(*to)) == win::PathState::Missing;
}

void searchFolder(const QString &folder, qint16 recursive, const QString &pattern, const QRegularExpression &rx,
                  QList<FileFindRecord> &records)
{
    // Runs before the folder is listed, so a slow listing does not follow a long stretch without
    // events.
    letEventsRun();
    const QString native = win::findPathNoCase(stripOneTrailingSeparator(folder));
    const QString prefix = win::withTrailingSeparator(native);
    // The list is read once and used by both loops, so files created during the search in this
    // folder are not picked up.
    const QFileInfoList entries = listFolder(native);
    for (const QFileInfo &info : entries) {
        if (!info.isDir() && rx.match(info.fileName()).hasMatch()) {
            records.append(recordOf(prefix, info));
            FindFilesFound = true;
        }
        letEventsRun();
        // Records found up to this point stay in the list after a cancel.
        if (FindFilesCancel)
            return;
    }
    // Only -1, the Visual Basic True, goes into subfolders; 1 does not.
    if (recursive != -1)
        return;
    // Subfolders come after the folder's own files, so records are ordered folder by folder from
    // the top down.
    for (const QFileInfo &info : entries) {
        if (FindFilesCancel)
            return;
        // A link to a folder could lead back into the tree.
        if (info.isDir() && !info.isSymLink())
            searchFolder(prefix + info.fileName(), recursive, pattern, rx, records);
    }
}

int askForSpace(int number, const QString &source, const QString &folder, int buttons)
{
    return LanguageBas::ShowMsgVar(number, source, folder, QString(), buttons);
}

QString dialogTitle()
{
    return LanguageBas::ProgramTitle() + QLatin1Char(' ') + LanguageBas::GetMsgText(22001);
}

}  // namespace

qint32 LastFileErrorNumber()
{
    return g_errorNumber;
}

QString LastFileErrorText()
{
    return g_errorText;
}

// ---- Existence and paths ----

bool FileExists(const QString &path)
{
    // Also repairs a lost backslash: "\srv\share" is looked up as "\\srv\share".
    return existsAt(path, true);
}

bool FileExistsPlain(const QString &path)
{
    // Takes a single leading backslash as it stands.
    return existsAt(path, false);
}

bool IsFolder(const QString &path)
{
    // Wildcards are not expanded here, and a blank path gives False.
    const QString p = stripOneTrailingSeparator(vb::Trim(path));
    return !p.isEmpty() && QFileInfo(win::findPathNoCase(p)).isDir();
}

QString ExtractFileName(const QString &path)
{
    const QString p = vb::Trim(path);
    int cut = win::lastSeparator(p);
    // Without a separator a drive letter still has to go: in "C:report.txt" the cut moves to the
    // colon, and "report.txt" remains.
    if (cut < 1 && win::hasDriveLetter(p))
        cut = 1;
    return p.mid(cut + 1);
}

QString ExtractDirectory(const QString &path)
{
    const int cut = win::lastSeparator(path);
    // The separator itself is dropped, so "/a/b.txt" gives "/a" and a file directly under the root
    // gives an empty text; GetFolderPart treats that case differently.
    return cut < 0 ? QString() : path.left(cut);
}

QString GetFolderPart(const QString &path)
{
    if (vb::Trim(path).isEmpty())
        return QString();
    const int cut = win::lastSeparator(path);
    if (cut < 0)
        return QString();
    int first = 0;
    // Ends inside the text, because lastSeparator has already found a separator.
    while (!win::isSeparator(path.at(first)))
        ++first;
    // If the first separator is also the last, it belongs to the root and is kept: "C:\x.txt"
    // gives "C:\", while "C:\a\x.txt" gives "C:\a".
    return cut == first ? path.left(cut + 1) : path.left(cut);
}

QString GetFileExtension(QString &path)
{
    // The caller's path is overwritten with the bare file name; pass a copy if the full path is
    // still needed. "C:\a\b.tar.gz" leaves "b.tar.gz" and returns "gz".
    path = ExtractFileName(path);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1);
}

QString ReplaceInvalidFileChars(const QString &text, const QString &replacement)
{
    static const QString invalid = QStringLiteral("\\/:*?\"<>,|");
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        // Invalid characters are replaced one for one, so "a:b?c" with "_" gives "a_b_c", and an
        // empty replacement removes them. The replacement itself is not checked.
        if (invalid.contains(c))
            result += replacement;
        else
            result += c;
    }
    return result;
}

QString CleanFileName(const QString &text, const QString &replacement)
{
    return ReplaceInvalidFileChars(text, replacement);
}

// ---- Copying, moving, renaming ----

QString GetLastCopyError()
{
    return g_lastCopyError;
}

bool CopyFileFailed(const QString &source, const QString &target)
{
    // True means the copy failed, the reverse of CopyFileSucceeded.
    return !copyFile(source, target);
}

bool CopyFileSucceeded(const QString &source, const QString &target)
{
    return copyFile(source, target);
}

bool CopyFileWithApi(const QString &source, const QString &target)
{
    // True means failure here as well, despite the neutral name.
    return !copyFile(source, target);
}

bool RenameFile(const QString &oldName, const QString &newName)
{
    QString from, to;
    // Refuses when the old name does not exist or the new one is taken, so nothing is overwritten.
    if (!mayRename(oldName, newName, &from, &to))
        return false;
    return QDir().rename(from, to);
}

bool MoveFile(const QString &source, const QString &target)
{
    QString from, to;
    if (!mayRename(source, target, &from, &to))
        return false;
    letEventsRun();
    // QFile::rename copies across file systems; folders can only be renamed.
    const bool moved = QFileInfo(from).isDir() ? QDir().rename(from, to) : QFile::rename(from, to);
    letEventsRun();
    return moved;
}

bool MoveFileByCopy(const QString &source, const QString &target)
{
    QString from, to;
    if (!mayRename(source, target, &from, &to))
        return false;
    // Copying instead of renaming writes a new file at the target. A folder passes the check above
    // but is refused by copyFile.
    const bool copied = copyFile(from, to);
    letEventsRun();
    if (!copied)
        return false;
    // Give scanners and network shares time to let go of the source.
    QDeadlineTimer wait(2000);
    // Events keep running during the two seconds, so the windows stay responsive.
    while (!wait.hasExpired()) {
        letEventsRun();
        QThread::msleep(20);
    }
    // False here means that the copy exists but the source could not be removed, so both files are
    // present.
    return QFile::remove(from);
}

bool CopyFileToFolder(const QString &source, const QString &folder, const bool *stop)
{
    const QString src = vb::Trim(source);
    const QString dir = stripOneTrailingSeparator(vb::Trim(folder));
    if (!FileExists(src) || !IsFolder(dir))
        return false;
    const QString nativeDir = win::findPathNoCase(dir);
    // Asks for 1000 bytes more than the file size as a margin.
    const qint64 need = QFileInfo(win::findPathNoCase(src)).size() + 1000;
    auto freeBytes = [&] {
        const qint64 bytes = win::DiskSpace::instance().freeBytes(nativeDir);
        return bytes < 0 ? need : bytes;  // unknown: assume room
    };
    if (freeBytes() < need) {
        const int answer = askForSpace(2573, src, dir, ui::YesNoCancel);
        if (answer == ui::AnswerCancel)
            return false;
        // Yes goes on to the copy despite the shortage, while No repeats the second message until
        // enough space has been freed.
        if (answer == ui::AnswerNo) {
            while (freeBytes() <= need) {
                // The stop flag is optional and is looked at after the message has been answered,
                // so setting it does not close an open message.
                if (askForSpace(2574, src, dir, ui::OkCancel) == ui::AnswerCancel || (stop && *stop))
                    return false;
            }
        }
    }
    // A file of the same name in the folder is replaced, under the conditions copySteps sets.
    return copyFile(src, win::joinPath(nativeDir, ExtractFileName(src)));
}

// ---- Current folder and drive ----

bool SetCurrentDrive(qint16 n)
{
    // The number is only checked: each drive from 1 to 26 leads to the same folder.
    if (n < 1 || n > 26)
        return false;
    const QString root = win::logFolder();
    // The folder is created first, since changing into a missing one would fail.
    QDir().mkpath(root);
    return QDir::setCurrent(root);
}

void ChangeDirectory(const QString &path)
{
    QString native = win::nativePath(path);
    // Network paths have no drive to switch to and keep a trailing separator.
    if (!path.startsWith(QLatin1String("\\\\"))) {
        // The drive letter becomes a number from 1, so "C" gives 3. If the change below then
        // fails, the current folder is already the one SetCurrentDrive chose.
        if (win::hasDriveLetter(path))
            SetCurrentDrive(qint16(path.at(0).toUpper().unicode() - 'A' + 1));
        // Short paths such as "C:\" keep their separator, because it marks the root.
        if (native.size() > 3)
            native = stripOneTrailingSeparator(native);
    }
    // The caller gets no result; a failure shows only as a message.
    if (!QDir::setCurrent(win::findPathNoCase(native)))
        LanguageBas::ShowMsgVar(22120, path, QString(), QString(), ui::OkOnly);
}

// ---- Searching ----

void FindFiles(const QString &folder, qint16 recursive, const QString &pattern, QList<FileFindRecord> &records)
{
    // Hits are appended, so clear the list first for a fresh search. The pattern is compiled once
    // and shared by the whole recursion.
    searchFolder(folder, recursive, pattern, wildcard(pattern), records);
}

// Goes through the subfolders in any case and, unlike FindFiles, neither runs events nor looks at
// FindFilesCancel, so a large tree blocks the windows until it is done.
qint32 CountFiles(const QString &folder, const QString &pattern, bool /*inner*/)
{
    const QRegularExpression rx = wildcard(pattern);
    const QString native = win::findPathNoCase(stripOneTrailingSeparator(folder));
    qint32 count = 0;
    for (const QFileInfo &info : listFolder(native)) {
        if (info.isDir()) {
            // Links to folders are skipped, as they could lead back into the tree and count files
            // twice or without end.
            if (!info.isSymLink())
                count += CountFiles(info.filePath(), pattern, true);
        } else if (rx.match(info.fileName()).hasMatch()) {
            ++count;
        }
    }
    return count;
}

void RemoveDuplicateTexts(QStringList &texts)
{
    // The first of equal texts stays in its place, and texts that differ in case are kept apart.
    texts.removeDuplicates();
}

FileInfoRecord GetFileInfo(const QString &path)
{
    FileInfoRecord r;
    const QString native = win::findPathNoCase(vb::Trim(path));
    const QFileInfo info(native);
    r.Folder = GetFolderPart(native);
    r.Name = info.fileName();
    r.ShortName = r.Name;
    // For a missing file only the folder and the names are filled in; the other fields keep their
    // defaults.
    if (!info.exists())
        return r;
    r.TypeName = QMimeDatabase().mimeTypeForFile(info).comment();
    r.Attributes = AttributeLetters(attributesOf(info));
    const QDateTime born = info.birthTime();
    r.CreationTime = FileTimeText(toFileTime(born.isValid() ? born : info.metadataChangeTime()));
    r.LastAccessTime = FileTimeText(toFileTime(info.lastRead()));
    r.LastWriteTime = FileTimeText(toFileTime(info.lastModified()));
    // Rounded to whole kilobytes, so a file of 500 bytes gives 0.
    r.SizeKB = qint64(vb::RoundHalfEven(double(info.size()) / 1024.0));
    return r;
}

QString AttributeLetters(quint32 attributes)
{
    static const struct {
        quint32 bit;
        char letter;
    } letters[] = {{AttrArchive, 'A'}, {AttrCompressed, 'C'}, {AttrDirectory, 'D'}, {AttrHidden, 'H'},
                   {AttrNormal, 'N'},  {AttrReadOnly, 'R'},   {AttrSystem, 'S'}};
    QString result;
    // The order of the table sets the order of the letters: a hidden folder gives "DH".
    for (const auto &l : letters) {
        if (attributes & l.bit)
            result += QLatin1Char(l.letter);
    }
    return result;
}

QString FileTimeText(qint64 fileTime)
{
    // Undoes toFileTime and shows the time in UTC, not local time. The offset alone gives
    // "01.01.1970     00:00:00", and a file time of 0 falls on 01.01.1601.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch((fileTime - FileTimeUnixOffset) / 10000, Qt::UTC);
    return t.toString(QStringLiteral("dd.MM.")) + QString::number(t.date().year()) + QStringLiteral("     ") +
           t.toString(QStringLiteral("hh:mm:ss"));
}

bool IsSameFolder(const QString &folder1, const QString &folder2)
{
    const QString a = win::withTrailingSeparator(win::findPathNoCase(folder1));
    const QString b = win::withTrailingSeparator(win::findPathNoCase(folder2));
    // Paths are case-sensitive here, so equal texts must be equal exactly.
    if (a == b)
        return true;
    // Different paths can still lead to one folder, for example through a link. To find out, a
    // file with a name made from the current time is created in the first folder and looked for in
    // the second.
    const QString stamp = vb::NumberToText(vb::fromDateTime(win::Clock::instance().now()), true)
                              .remove(QLatin1Char(','))
                              .remove(QLatin1Char('.'));
    const QString name = QStringLiteral("test") + stamp + QStringLiteral(".txt");
    QFile probe(a + name);
    // NewOnly refuses a name that is already taken, so the removal below can only hit the file
    // made here. Without the right to create files in the first folder the result is False.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    probe.close();
    // Must be asked before the probe is removed.
    const bool same = QFileInfo::exists(b + name);
    probe.remove();
    return same;
}

bool IsFileInUse(const QString &path, bool silent)
{
    const QString native = win::findPathNoCase(vb::Trim(path));
    const int fd = ::open(QFile::encodeName(native).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because the calls that follow may change errno. A file that cannot be
        // opened is reported as not in use.
        const int code = errno;
        if (!silent)
            LanguageBas::ShowMsgVar(2409, GetSystemErrorText(code), QString::number(code), QString(), ui::OkOnly);
        return false;
    }
    // Another program holding a lock of either kind keeps the file busy.
    bool inUse = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!inUse) {
        ::flock(fd, LOCK_UN);
        // On Linux flock and fcntl locks do not see each other, so the second kind is asked for
        // separately. The write lock is only tested, not taken; it conflicts with read and write
        // locks alike, and a length of 0 covers the whole file. F_GETLK does not report locks held
        // by this process itself.
        struct flock probe;
        std::memset(&probe, 0, sizeof probe);
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        inUse = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    }
    ::close(fd);
    return inUse;
}

QString GetSystemErrorText(qint32 code)
{
    const QString text = QString::fromLocal8Bit(std::strerror(code));
    // strerror returns a text even for unknown codes, so these are recognised by how that text
    // begins. The caller then gets an empty text, and the reason goes into the shared error record
    // under 9999.
    if (code <= 0 || text.startsWith(QLatin1String("Unknown error"))) {
        setError(9999, QStringLiteral("Der Fehlertext zu ReturnCode ") + QString::number(code) +
                           QStringLiteral(" konnte nicht ermittelt werden."));
        return QString();
    }
    setError(0, QString());
    return text.left(255);
}

// ---- System folders and disk ----

double GetDiskFree(bool inKB)
{
    // Measures the disk of the current folder, so ChangeDirectory can change the answer. An
    // unknown amount counts as 0 here, whereas CopyFileToFolder assumes there is room.
    const qint64 bytes = win::DiskSpace::instance().freeBytes(QDir::currentPath());
    const double free = bytes < 0 ? 0.0 : double(bytes);
    return inKB ? free / 1024.0 : free;
}

QString GetSystemDir()
{
    return win::Environment::instance().programFolder();
}

QString GetWindowsDir()
{
    return win::Environment::instance().windowsFolder();
}

QString GetDocumentsFolder()
{
    win::RegistryValue value;
    // A missing registry value gives an empty text; callers have to allow for that.
    if (!win::Registry::readValue(win::RegistryHive::CurrentUser,
                                  QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
                                  QStringLiteral("Personal"), &value))
        return QString();
    return value.text;
}

// ---- Dialogs ----

QString BrowseForFolder(QWidget *form, const QString &title, const QString &startFolder, bool includeFiles,
                        bool /*newStyle*/)
{
    ui::DialogRequest r;
    r.kind = ui::DialogKind::Folder;
    r.title = title;
    r.folder = startFolder.isEmpty() ? QString() : win::findPathNoCase(startFolder);
    r.includeFiles = includeFiles;
    r.owner = form;
    const ui::DialogAnswer a = ui::DialogService::instance().run(r);
    // Cancelling returns the start folder, so the caller cannot tell it from choosing that same
    // folder.
    if (!a.accepted || a.fileNames.isEmpty())
        return startFolder;
    return a.fileNames.first();
}

QString ShowCommonDialog(const QString &folderKey, const vb::Variant &filter, qint32 flags, qint16 kind,
                         const QString &fileName, bool keyIsFolder, const QString &defaultFolder)
{
    static const QString DefaultDirectory = QStringLiteral("Default Directory");
    ui::CommonDialog &dlg = util::cmDialog();
    dlg.Owner = util::ShellServices::instance().mainWindow();
    dlg.FileName = fileName;

    // The remembered folders live in the INI file, or in the project
    // defaults' profile text while that variant is switched on.
    ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    const bool hasKey = !vb::Trim(folderKey).isEmpty();
    QString start;
    // With keyIsFolder the key itself is the start path; otherwise it names an entry under which a
    // folder was remembered.
    if (keyIsFolder) {
        start = folderKey;
    } else if (hasKey && defaults.APIsActiv) {
        start = GetProfileValue(defaults.DefaultPath, DefaultDirectory, folderKey);
        // The caller's default folder is used only with the profile text; the INI file falls back
        // to the documents folder.
        if (vb::Trim(start).isEmpty())
            start = defaultFolder;
    } else if (hasKey) {
        start = ReadIni(DefaultDirectory, folderKey, vb::Variant(GetDocumentsFolder())).toString();
    }
    // A remembered folder may have been deleted since, so it is checked before use.
    if (vb::Trim(start).isEmpty() || !FileExists(start))
        start = GetDocumentsFolder();
    dlg.InitDir = win::findPathNoCase(start);
    dlg.CancelError = true;
    dlg.DialogTitle = dialogTitle();

    if (filter.isNumberType()) {
        // A number selects a language text. A text with "|" is already a full filter; otherwise it
        // serves as description and pattern at once, so "*.txt" becomes the program title, a space
        // and "*.txt|*.txt". Other types and an empty text leave the dialog's filter unchanged.
        const QString text = LanguageBas::GetText(filter.toLong());
        dlg.Filter = text.contains(QLatin1Char('|'))
                         ? text
                         : LanguageBas::ProgramTitle() + QLatin1Char(' ') + text + QLatin1Char('|') + text;
    } else if (filter.isString() && !filter.text().isEmpty()) {
        dlg.Filter = filter.text();
    }
    dlg.Flags = flags | ui::OfnPathMustExist;

    // Errors other than cancelling are ignored: the file name stands as it is.
    switch (kind) {
    case 1: dlg.ShowOpen(); break;
    case 2: dlg.ShowSave(); break;
    case 3: dlg.ShowColor(); break;
    case 4: dlg.ShowFont(); break;
    case 5: dlg.ShowPrinter(); break;
    case 6: dlg.ShowHelp(); break;
    default: dlg.setAction(kind); break;
    }
    // Leaves before the folder is stored, so a cancelled dialog does not change what is
    // remembered.
    if (dlg.Cancelled())
        return QString();

    if (hasKey) {
        // The folder of the chosen file; dialogs without a file leave the current folder.
        const QString chosen = (kind == 1 || kind == 2) ? ExtractDirectory(dlg.FileName) : QString();
        const QString folder = win::withTrailingSeparator(chosen.isEmpty() ? QDir::currentPath() : chosen);
        if (defaults.APIsActiv) {
            // Works on a copy of the profile text and puts it back only if the entry could be set.
            QString profile = defaults.DefaultPath.toString();
            if (SetProfileValue(profile, DefaultDirectory, folderKey, vb::Variant(folder)))
                defaults.DefaultPath = vb::Variant(profile);
        } else {
            WriteIni(DefaultDirectory, folderKey, vb::Variant(folder));
        }
    }
    return dlg.FileName;
}

QString OpenFileDialog(QWidget *form, const QString &filter, const QString &startFolder)
{
    ui::DialogRequest r;
    r.kind = ui::DialogKind::Open;
    r.title = dialogTitle();
    r.folder = win::findPathNoCase(startFolder);
    r.filter = filter;
    r.filterIndex = 1;
    r.flags = 0x85614;
    r.owner = form;
    const ui::DialogAnswer a = ui::DialogService::instance().run(r);
    if (!a.accepted || a.fileNames.isEmpty())
        return QString();
    if (a.fileNames.size() == 1)
        return a.fileNames.first();
    // Several files: the folder, then each name, separated by NUL characters.
    QStringList parts{ExtractDirectory(a.fileNames.first())};
    for (const QString &f : a.fileNames)
        parts.append(ExtractFileName(f));
    return parts.join(QChar(0));
}

}  // namespace VBTools
