// The site is replaced whole or not at all. A run writes the new site into a
// staging folder of its own on the same file system as the site root and
// puts it in place only when every page and copy was written; until then the
// published site stays as it was.
//
// Where the staging folder lives:
// - beside the site root, in the target folder, when the root can be renamed
//   there: the root is then exchanged with the new site in one step (or,
//   where the file system cannot exchange, renamed aside and the new site
//   renamed in), so the root's name always holds a whole site;
// - inside the site root when the root cannot be renamed (it is a mount
//   point, the target folder is not ours to change, or it keeps others'
//   entries with its sticky bit): its entries are then swapped by renames
//   inside it.
// Every leftover of a killed run is named ".html-plan.<state>-<host>-<pid>-
// <random>" and is finished or removed by the next run: "neu" a staging
// folder still being written (removed), "fertig" a whole new site (put in
// place when the swap was cut short), "alt" the old entries being moved
// aside, "weg" old entries all moved aside (removed).

#include "html/StammDruHTML.h"

#include <QFile>
#include <QRandomGenerator>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/HtmlPlanSite.h"
#include "framework/MeravoBAS.h"
#include "platform/db/FileSystemKind.h"
#include "util/SystemReason.h"

namespace StammDruHTML {

namespace {

constexpr char LeftoverPrefix[] = ".html-plan.";

QByteArray hostTag()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    QByteArray host(name);
    for (char &c : host)
        if (!(std::isalnum(uchar(c)) || c == '.'))
            c = '_';
    return host.isEmpty() ? QByteArray("host") : host;
}

QByteArray leftoverName(const char *state)
{
    return QByteArray(LeftoverPrefix) + state + '-' + hostTag() + '-' + QByteArray::number(::getpid()) + '-' +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// The state of a leftover of a run ("neu", "fertig", "alt", "weg"); empty
// for an entry that is none.
QByteArray leftoverState(const QByteArray &name)
{
    if (!name.startsWith(LeftoverPrefix))
        return {};
    const QByteArray rest = name.mid(int(sizeof LeftoverPrefix) - 1);
    const int dash = rest.indexOf('-');
    const QByteArray state = rest.left(dash);
    return dash > 0 && (state == "neu" || state == "fertig" || state == "alt" || state == "weg") ? state : QByteArray();
}

// A leftover of a run that still runs on this workstation is not touched.
bool ofARunningExport(const QByteArray &name)
{
    const QList<QByteArray> parts = name.split('-');
    if (parts.size() < 4)
        return false;
    const QByteArray pid = parts[parts.size() - 2];
    const QByteArray host = parts.mid(1, parts.size() - 3).join('-');
    if (host != hostTag())
        return false;
    const qint64 id = pid.toLongLong();
    return id > 0 && id != ::getpid() && (::kill(pid_t(id), 0) == 0 || errno == EPERM);
}

bool namesIn(int folderFd, QList<QByteArray> &names)
{
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    names.clear();
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return error == 0;
}

int openFolder(int parentFd, const QByteArray &name)
{
    return ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The bytes of a regular file into a new file of the same name and mode bits.
bool copyBytes(int from, int to, const QByteArray &name, mode_t mode)
{
    const int in = ::openat(from, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::openat(to, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    db::shareWithFolderGroup(to, out);
    char buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        for (ssize_t done = 0; done < n && !error;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                error = w < 0 ? errno : ENOSPC;
            else
                done += w;
        }
        if (error)
            break;
    }
    ::close(in);
    if (::close(out) != 0 && !error && errno != EINTR)
        error = errno;
    if (error) {
        ::unlinkat(to, name.constData(), 0);
        errno = error;
    }
    return !error;
}

}  // namespace

bool HtmlSiteExport::copyTree(int from, int to, const QString &shown, Pages pages, QString &failedAt)
{
    QList<QByteArray> names;
    if (!namesIn(from, names)) {
        failedAt = shown;
        return false;
    }
    for (const QByteArray &name : names) {
        if (!leftoverState(name).isEmpty())
            continue;
        struct stat st {};
        if (::fstatat(from, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            failedAt = shown + QFile::decodeName(name);
            return false;
        }
        const QString entry = shown + QFile::decodeName(name);
        const bool page = !S_ISDIR(st.st_mode) && name.size() > 4 && name.right(4).compare(".htm", Qt::CaseInsensitive) == 0;
        // The leaflet folder of an emptied site keeps everything but its pages.
        if (page && (pages == Pages::NotInTop || pages == Pages::None))
            continue;
        if (pages == Pages::Missing && !S_ISDIR(st.st_mode)) {
            struct stat there {};
            if (!page || m_removedPages.contains(entry.mid(m_rootPath.size())) ||
                ::fstatat(to, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            if (errno != ENOENT) {
                failedAt = entry;
                return false;
            }
        }
        bool ok = false;
        if (S_ISDIR(st.st_mode)) {
            const int source = openFolder(from, name);
            const int copy = source < 0 ? -1 : MeravoBAS::MakeFolderAt(to, name);
            ok = copy >= 0 && copyTree(source, copy, entry + QLatin1Char('/'),
                                       pages == Pages::NotInTop ? Pages::All : pages, failedAt);
            const int error = errno;
            if (source >= 0)
                ::close(source);
            if (copy >= 0)
                ::close(copy);
            errno = error;
            if (!ok && failedAt.isEmpty())
                failedAt = entry;
            if (!ok)
                return false;
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            // A link is kept as a link; what it points to is never read.
            QByteArray target(int(st.st_size) + 256, '\0');
            const ssize_t n = ::readlinkat(from, name.constData(), target.data(), size_t(target.size()));
            ok = n >= 0 && n < target.size() && ::symlinkat(target.left(int(n)).constData(), to, name.constData()) == 0;
        } else if (S_ISREG(st.st_mode)) {
            // The old file itself where the file system allows a second name
            // (the run never writes into a file it did not make), else its bytes.
            ok = ::linkat(from, name.constData(), to, name.constData(), 0) == 0 ||
                 copyBytes(from, to, name, st.st_mode);
        } else {
            errno = EINVAL;  // a pipe, socket or device is no part of a site
        }
        if (!ok) {
            failedAt = entry;
            return false;
        }
    }
    return true;
}

bool HtmlSiteExport::removeTree(int parentFd, const QByteArray &name, const QString &shown)
{
    const int fd = openFolder(parentFd, name);
    if (fd < 0)
        return errno == ENOENT || ::unlinkat(parentFd, name.constData(), 0) == 0 || errno == ENOENT;
    MeravoBAS::ProbeFolder(MeravoBAS::FolderUse::Emptied, shown);
    QList<QByteArray> names;
    bool ok = namesIn(fd, names);
    for (const QByteArray &inner : names) {
        if (!ok)
            break;
        // Files and links go as entries of their folder; a link's target is never touched.
        if (::unlinkat(fd, inner.constData(), 0) == 0 || errno == ENOENT)
            continue;
        ok = (errno == EISDIR || errno == EPERM) && removeTree(fd, inner, shown + QLatin1Char('/') + QFile::decodeName(inner));
    }
    ::close(fd);
    // A folder swapped for a link meanwhile leaves the link, which goes as well.
    return ok && (::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) == 0 ||
                  (errno == ENOTDIR && ::unlinkat(parentFd, name.constData(), 0) == 0) || errno == ENOENT);
}

bool HtmlSiteExport::swapInside(int rootFd, const QByteArray &finished, QByteArray aside, bool *oldGone)
{
    if (oldGone)
        *oldGone = false;
    const int fresh = openFolder(rootFd, finished);
    if (fresh < 0)
        return false;
    QList<QByteArray> names;
    bool ok = true;
    if (aside.isEmpty() || leftoverState(aside) == "alt") {
        // First every old entry aside, then the name that says so.
        if (aside.isEmpty()) {
            aside = leftoverName("alt");
            ok = ::mkdirat(rootFd, aside.constData(), 0700) == 0;
        }
        const int old = ok ? openFolder(rootFd, aside) : -1;
        ok = old >= 0 && namesIn(rootFd, names);
        for (const QByteArray &name : std::as_const(names))
            if (ok && leftoverState(name).isEmpty())
                ok = ::renameat(rootFd, name.constData(), old, name.constData()) == 0 || errno == ENOENT;
        QByteArray gone = aside;
        gone.replace(sizeof LeftoverPrefix - 1, 3, "weg");
        ok = ok && ::renameat(rootFd, aside.constData(), rootFd, gone.constData()) == 0;
        if (!ok && old >= 0) {
            // Put back what went aside; the old site stays as it was.
            const int error = errno;
            QList<QByteArray> moved;
            if (namesIn(old, moved))
                for (const QByteArray &name : std::as_const(moved))
                    ::renameat(old, name.constData(), rootFd, name.constData());
            ::close(old);
            ::unlinkat(rootFd, aside.constData(), AT_REMOVEDIR);
            ::close(fresh);
            errno = error;
            return false;
        }
        if (old >= 0)
            ::close(old);
        aside = gone;
    }
    // From here on the old entries are gone: a cut is mended forward by the next run.
    if (oldGone)
        *oldGone = ok;
    // Then every entry of the new site in.
    ok = ok && namesIn(fresh, names);
    for (const QByteArray &name : std::as_const(names))
        if (ok)
            ok = ::renameat(fresh, name.constData(), rootFd, name.constData()) == 0;
    const int error = errno;
    ::close(fresh);
    if (ok) {
        removeTree(rootFd, aside, m_rootPath + QFile::decodeName(aside));
        ::unlinkat(rootFd, finished.constData(), AT_REMOVEDIR);
    }
    errno = error;
    return ok;
}

void HtmlSiteExport::recoverLeftovers()
{
    const QByteArray root = QFile::encodeName(HtmlPlanSite::Root);
    QList<QByteArray> names;
    // Beside the root: a whole new site whose swap was cut short goes in;
    // else an old site renamed aside comes back. The rest goes.
    if (namesIn(m_target, names)) {
        struct stat st {};
        const bool rootMissing = ::fstatat(m_target, root.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
        QList<QByteArray> ours;
        for (const QByteArray &name : std::as_const(names))
            if (!leftoverState(name).isEmpty() && !ofARunningExport(name))
                ours.append(name);
        if (rootMissing) {
            for (const char *state : {"fertig", "alt"}) {
                for (const QByteArray &name : std::as_const(ours))
                    if (leftoverState(name) == state &&
                        ::renameat(m_target, name.constData(), m_target, root.constData()) == 0) {
                        ours.removeOne(name);
                        break;
                    }
                if (::fstatat(m_target, root.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                    break;
            }
        }
        for (const QByteArray &name : std::as_const(ours))
            removeTree(m_target, name, m_targetPath + QFile::decodeName(name));
    }
    // Inside the root: a swap of its entries cut short is finished.
    const int rootFd = openFolder(m_target, root);
    if (rootFd < 0 || !namesIn(rootFd, names)) {
        if (rootFd >= 0)
            ::close(rootFd);
        return;
    }
    QByteArray finished, aside;
    QList<QByteArray> rest;
    for (const QByteArray &name : std::as_const(names)) {
        const QByteArray state = leftoverState(name);
        if (state.isEmpty() || ofARunningExport(name))
            continue;
        if (state == "fertig" && finished.isEmpty())
            finished = name;
        else if ((state == "alt" || state == "weg") && aside.isEmpty())
            aside = name;
        else
            rest.append(name);
    }
    bool oldGone = false;
    if (!finished.isEmpty() && !swapInside(rootFd, finished, aside, &oldGone) && !oldGone)
        rest << finished;
    else if (finished.isEmpty() && !aside.isEmpty())
        rest << aside;
    for (const QByteArray &name : std::as_const(rest))
        removeTree(rootFd, name, m_rootPath + QFile::decodeName(name));
    ::close(rootFd);
}

bool HtmlSiteExport::openTarget(const QString &target)
{
    closeSite();
    // The target folder as the user configured it: it, and the path to it,
    // may rightly be a link. Below it, nothing is followed.
    m_target = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QString folder = target;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    m_targetPath = folder;
    m_rootPath = folder + HtmlPlanSite::Root + QLatin1Char('/');
    return m_target >= 0;
}

bool HtmlSiteExport::stageSite(bool keepOld)
{
    m_stageError.clear();
    m_removedPages.clear();
    recoverLeftovers();
    const QByteArray root = QFile::encodeName(HtmlPlanSite::Root);
    struct stat targetStat {}, rootStat {};
    const bool rootThere = ::fstat(m_target, &targetStat) == 0 &&
                           ::fstatat(m_target, root.constData(), &rootStat, AT_SYMLINK_NOFOLLOW) == 0;
    const bool rootIsFolder = rootThere && S_ISDIR(rootStat.st_mode);
    // A root that is a mount point, or that the target folder does not let us
    // rename, is changed by renames inside it.
    const bool renamable = ::faccessat(m_target, ".", W_OK | X_OK, AT_EACCESS) == 0 &&
                           (!(targetStat.st_mode & S_ISVTX) || !rootThere || rootStat.st_uid == ::geteuid() ||
                            targetStat.st_uid == ::geteuid());
    m_stageInside = rootIsFolder && (rootStat.st_dev != targetStat.st_dev || !renamable);
    const int oldRoot = rootIsFolder ? openFolder(m_target, root) : -1;
    if (rootIsFolder && oldRoot < 0)
        return false;
    m_stageParent = m_stageInside ? ::fcntl(oldRoot, F_DUPFD_CLOEXEC, 0) : ::fcntl(m_target, F_DUPFD_CLOEXEC, 0);
    m_stageName = leftoverName("neu");
    const int stage = m_stageParent < 0 ? -1 : MeravoBAS::MakeFolderAt(m_stageParent, m_stageName);
    if (stage < 0) {
        if (oldRoot >= 0)
            ::close(oldRoot);
        return false;
    }
    m_folders.insert(QString(), stage);
    MeravoBAS::ProbeFolder(MeravoBAS::FolderUse::Made, m_rootPath);
    // What the new site keeps of the old one: all of it when written over,
    // the documents of the leaflet folder when emptied.
    bool ok = true;
    QString failedAt;
    if (oldRoot >= 0) {
        if (keepOld) {
            // Its pages only when the new site is whole: most are written
            // again, and a page linked in now would be unlinked then.
            ok = copyTree(oldRoot, stage, m_rootPath, Pages::None, failedAt);
            m_oldRoot = ok ? ::fcntl(oldRoot, F_DUPFD_CLOEXEC, 0) : -1;
            ok = ok && m_oldRoot >= 0;
        } else {
            const QByteArray leaflets = QFile::encodeName(HtmlPlanSite::KindFolder(QString::fromUtf8(PlanKinds[3].name)));
            const int from = openFolder(oldRoot, leaflets);
            if (from >= 0) {
                const int to = MakeSiteFolder(HtmlPlanSite::KindFolder(QString::fromUtf8(PlanKinds[3].name)));
                ok = to >= 0 && copyTree(from, to, m_rootPath + QFile::decodeName(leaflets) + QLatin1Char('/'),
                                         Pages::NotInTop, failedAt);
                ::close(from);
            }
        }
        if (!ok)
            m_stageError = (failedAt.isEmpty() ? QString() : failedAt + QStringLiteral(": ")) + util::SystemReason(errno);
        ::close(oldRoot);
    }
    return ok;
}

bool HtmlSiteExport::publishStaged()
{
    const QByteArray root = QFile::encodeName(HtmlPlanSite::Root);
    // The old site's pages that the new one keeps.
    if (m_oldRoot >= 0) {
        QString failedAt;
        const bool kept = copyTree(m_oldRoot, m_folders.value(QString(), -1), m_rootPath, Pages::Missing, failedAt);
        ::close(m_oldRoot);
        m_oldRoot = -1;
        if (!kept)
            return false;
    }
    // The staging folder is whole from here on: its name says so.
    QByteArray finished = m_stageName;
    finished.replace(sizeof LeftoverPrefix - 1, 3, "fertig");
    if (::renameat(m_stageParent, m_stageName.constData(), m_stageParent, finished.constData()) != 0)
        return false;
    m_stageName = finished;
    if (m_stageInside) {
        const int rootFd = ::fcntl(m_stageParent, F_DUPFD_CLOEXEC, 0);
        bool oldGone = false;
        const bool ok = swapInside(rootFd, finished, QByteArray(), &oldGone);
        const int error = errno;
        ::close(rootFd);
        errno = error;
        // A whole new site whose entries did not all go in stays for the
        // next run to finish; it is never removed with the old one gone.
        if (ok || oldGone)
            m_stageName.clear();
        return ok;
    }
    struct stat st {};
    if (::fstatat(m_target, root.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || ::renameat(m_target, finished.constData(), m_target, root.constData()) != 0)
            return false;
        m_stageName.clear();
        return true;
    }
    // One step where the file system exchanges two names; else the old site
    // aside and the new one in, a cut between them mended by the next run.
    QByteArray old = finished;
    if (::renameat2(m_target, finished.constData(), m_target, root.constData(), RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        old = leftoverName("alt");
        if (::renameat(m_target, root.constData(), m_target, old.constData()) != 0)
            return false;
        if (::renameat(m_target, finished.constData(), m_target, root.constData()) != 0) {
            const int error = errno;
            ::renameat(m_target, old.constData(), m_target, root.constData());
            errno = error;
            return false;
        }
    }
    m_stageName.clear();
    removeTree(m_target, old, m_targetPath + QFile::decodeName(old));
    return true;
}

bool HtmlSiteExport::hasPage(const QString &sitePath)
{
    const int slash = sitePath.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : sitePath.left(slash);
    const QByteArray name = QFile::encodeName(sitePath.mid(slash + 1));
    struct stat st {};
    const int written = MakeSiteFolder(folder);
    if (written >= 0 && ::fstatat(written, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    if (m_oldRoot < 0 || m_removedPages.contains(sitePath))
        return false;
    // In the old site, by its folders as they are: none is followed.
    int at = ::fcntl(m_oldRoot, F_DUPFD_CLOEXEC, 0);
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const int inner = at < 0 ? -1 : openFolder(at, QFile::encodeName(part));
        if (at >= 0)
            ::close(at);
        at = inner;
    }
    const bool kept = at >= 0 && ::fstatat(at, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode);
    if (at >= 0)
        ::close(at);
    return kept;
}

void HtmlSiteExport::dropStaged()
{
    if (m_oldRoot >= 0)
        ::close(m_oldRoot);
    m_oldRoot = -1;
    if (m_stageParent >= 0 && !m_stageName.isEmpty())
        removeTree(m_stageParent, m_stageName,
                   (m_stageInside ? m_rootPath : m_targetPath) + QFile::decodeName(m_stageName));
    m_stageName.clear();
}

}  // namespace StammDruHTML
