#include "platform/db/FileSystemKind.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace db {

namespace {

// File system magic numbers (statfs f_type) of shared and cluster file
// systems, as the kernel numbers them.
constexpr unsigned long kNetworkFileSystems[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x65735546,  // FUSE (sshfs, GlusterFS and other shares)
    0x01021997,  // 9P
    0x00C36400,  // Ceph
    0x5346414F,  // AFS
    0x6B414653,  // kAFS
    0x73757245,  // Coda
    0x564C,      // NCP
    0x0BD00BD0,  // Lustre
    0x01161970,  // GFS2
    0x7461636F,  // OCFS2
    0x47504653,  // GPFS
    0x19830326,  // BeeGFS
    0x20030528,  // OrangeFS
};

// The mode `made` needs in `folder`: the group's read and write, for a
// folder also its search and the set-group-ID bit, so that it passes the
// group on to what is made in it. 0 when the folder is no group's shared
// folder, `made` is neither file nor folder, or it has the mode already.
mode_t groupShareMode(const struct stat &folder, const struct stat &made)
{
    if ((folder.st_mode & (S_ISGID | S_IWGRP)) != (S_ISGID | S_IWGRP) ||
        !(S_ISREG(made.st_mode) || S_ISDIR(made.st_mode)))
        return 0;
    const mode_t wanted =
        S_ISDIR(made.st_mode) ? mode_t(S_IRGRP | S_IWGRP | S_IXGRP | S_ISGID) : mode_t(S_IRGRP | S_IWGRP);
    return (made.st_mode & wanted) == wanted ? 0 : (made.st_mode & 07777) | wanted;
}

}  // namespace

// A share whose modes are fixed by its mount refuses the change; the file
// then has what the mount gives every file. So does a file of another user.
void shareWithFolderGroup(const QString &file)
{
    struct stat folder = {}, made = {};
    const QByteArray name = QFile::encodeName(file);
    if (::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &folder) != 0 ||
        ::lstat(name.constData(), &made) != 0)
        return;
    // Another user of the group may put a link at the name meanwhile: the
    // change is never made through it.
    if (const mode_t mode = groupShareMode(folder, made))
        ::fchmodat(AT_FDCWD, name.constData(), mode, AT_SYMLINK_NOFOLLOW);
}

void shareWithFolderGroup(int folderFd, int madeFd)
{
    struct stat folder = {}, made = {};
    if (::fstat(folderFd, &folder) != 0 || ::fstat(madeFd, &made) != 0)
        return;
    if (const mode_t mode = groupShareMode(folder, made))
        ::fchmod(madeFd, mode);
}

bool onNetworkFileSystem(const QString &path)
{
    const QByteArray forced = qgetenv(kFileSystemKindVariable);
    if (forced == "network")
        return true;
    if (forced == "local")
        return false;
    const QFileInfo info(path);
    const QString at = info.exists() ? info.absoluteFilePath() : info.absolutePath();
    if (forced.startsWith("network:")) {
        const QString share = QFileInfo(QFile::decodeName(forced.mid(8))).absoluteFilePath();
        return at == share || at.startsWith(share + QLatin1Char('/'));
    }
    struct statfs fs = {};
    if (::statfs(QFile::encodeName(at).constData(), &fs) != 0)
        return false;
    const auto type = static_cast<unsigned long>(static_cast<unsigned int>(fs.f_type));
    for (unsigned long kind : kNetworkFileSystems)
        if (type == kind)
            return true;
    return false;
}

bool headerInWalMode(const QString &path)
{
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    if (!vfs)
        return false;
    const QByteArray db = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // The name in the form the file layer takes from SQLite itself.
    const char *name = sqlite3_create_filename(db.constData(), (db + "-journal").constData(),
                                               (db + "-wal").constData(), 0, nullptr);
    if (!name)
        return false;
    QByteArray space(vfs->szOsFile, '\0');
    auto *file = reinterpret_cast<sqlite3_file *>(space.data());
    int flags = 0;
    char header[20] = {};
    bool read = false;
    if (vfs->xOpen(vfs, name, file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags) == SQLITE_OK) {
        read = file->pMethods && file->pMethods->xRead(file, header, sizeof header, 0) == SQLITE_OK;
        if (file->pMethods)
            file->pMethods->xClose(file);
    }
    sqlite3_free_filename(name);
    // Bytes 18 and 19: the write and read version, 2 for the write-ahead log.
    return read && QByteArray(header, 16) == QByteArray("SQLite format 3\0", 16) && header[18] == 2 &&
           header[19] == 2;
}

QString walOnShareRefusal(const QString &path)
{
    return QStringLiteral("The database '%1' cannot be opened: it uses a write-ahead log, which does not work on a "
                          "network file system, and another connection has it open. It is switched to the rollback "
                          "journal at the first open while no other connection has it open.")
        .arg(path);
}

int useRollbackJournal(sqlite3 *handle, const char *schema)
{
    // Unread, a file's mode is not known yet and the switch would do nothing.
    const QByteArray quoted = QByteArray("\"") + schema + "\"";
    const QByteArray sql =
        "SELECT count(*) FROM " + quoted + ".sqlite_master; PRAGMA " + quoted + ".journal_mode=DELETE";
    return sqlite3_exec(handle, sql.constData(), nullptr, nullptr, nullptr);
}

}  // namespace db
