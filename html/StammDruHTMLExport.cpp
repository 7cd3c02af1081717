// The run of the site export: options, target folder, fixed files, the plan
// kinds one after the other and their PDF copies.

#include "html/StammDruHTML.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/GAUGE.h"
#include "framework/HtmlPlanSite.h"
#include "framework/MeravoBAS.h"
#include "framework/PlanPrinter.h"
#include "framework/ShowDocument.h"
#include "platform/db/FileSystemKind.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/MessageService.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/SystemReason.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsIni.h"

namespace StammDruHTML {

// The position of a row matters: PrintHTML counts n from 1 and asks the dialog for template and
// layout n - 1, kinds from n = 3 on break by area, and printPdfCopy() sends n = 5 to the printer's
// routine for the Hautschutzplan. Moving a row would change those branches without an error.
const PlanKind PlanKinds[7] = {
    {"Hygieneplan", 224, 3, "BereichList"},   {"Desinfektionsplan", 225, 3, "BereichList"},
    {"Pflegestandard", 232, 3, "PflegestdLst"}, {"Merkblaetter", 222, 3, "HTMLAnwTab"},
    {"Hautschutzplan", 223, 5, "BereichList"}, {"Aushängeplan", 227, 3, "BereichList"},
    {"Aufbereitung", 233, 3, "AufbereitungLst"},
};

namespace {

// Tables of the queries.
constexpr int MsgFileNotWritten = 27340;
constexpr int MsgNotPublished = 27341;

// Numbers of tables, turned into names by DBTOOLS::GetTabName(). They are unrelated to the export
// kinds above, although the ranges overlap.
const qint16 GroupTable = 10, AreaTable = 15, ObjectTable = 201, PlanTable = 203, RelationTable = 210;

// "D:\Web" becomes "D:/Web/". An empty text stays empty, since a slash added to it would turn a
// folder that is not set into the root of the file system.
QString withSlash(const QString &folder)
{
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return f.isEmpty() || f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
}

// Null means the built-in gauge; ExportProgress::instance() looks here on each call, so an
// installed object must stay alive until it is replaced.
ExportProgress *g_progress = nullptr;

}  // namespace

// ---- Page files ----

PageFile::~PageFile()
{
    discard();
}

bool PageFile::open(const QString &path)
{
    // The page's folder as given; the page's name in it is never followed.
    const QFileInfo info(path);
    const int folder = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Kept at once, because discard() and the assignments below may change errno before it is
    // turned into text.
    const int folderError = errno;
    if (folder < 0) {
        discard();
        m_path = path;
        m_error = util::SystemReason(folderError);
        return false;
    }
    // The other open() keeps a duplicate of the folder descriptor, so this one can be closed
    // afterwards whatever the result.
    const bool opened = open(folder, info.fileName(), path);
    ::close(folder);
    return opened;
}

bool PageFile::open(int folderFd, const QString &name, const QString &path)
{
    // A page still open in this object is dropped first; otherwise its descriptors would leak and
    // its lines would be lost without the file being tidied up.
    discard();
    m_path = path;
    m_buffer.clear();
    // The page is gathered in memory and written over the old one on close.
    // Overwriting in place (rather than a new file renamed over it) keeps the
    // file system from creating, flushing and freeing a file per page.
    m_error.clear();
    if (folderFd < 0) {
        m_error = util::SystemReason(ENOENT);
        return false;
    }
    // An existing page is opened as it is; only a missing one is created
    // (and removed again when it is not written). Anyone may put a link into a
    // shared site folder: a link at a page's name is never followed but
    // replaced by the page.
    m_created = false;
    m_name = QFile::encodeName(name);
    const char *file = m_name.constData();
    int fd = ::openat(folderFd, file, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || (errno == ELOOP && ::unlinkat(folderFd, file, 0) == 0))) {
        // O_EXCL makes the call fail when something appeared at the name since the first attempt.
        // m_created is therefore true just for a file made here, which matters because discard()
        // deletes such a file.
        fd = ::openat(folderFd, file, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        m_created = fd >= 0;
    }
    // A page that is there but can't be opened keeps that reason.
    if (fd < 0) {
        m_error = util::SystemReason(errno);
        return false;
    }
    // Only a regular file is written over (read-write, so a pipe at the name
    // does not wait for a reader); anything else at the name is left alone.
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        // When fstat() worked but the entry is a folder, a pipe or the like, errno holds no
        // reason, so EINVAL is reported in its place.
        m_error = util::SystemReason(stated ? EINVAL : errno);
        ::close(fd);
        if (m_created)
            ::unlinkat(folderFd, file, 0);
        return false;
    }
    // In a group's shared folder every page is the group's to read and write.
    db::shareWithFolderGroup(folderFd, fd);
    // The page needs the folder later to remove itself by name, possibly after the caller has
    // closed its own descriptor.
    m_folder = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    // close() compares this size with the new one to decide whether the file has to be shortened.
    m_oldSize = m_created ? 0 : qint64(st.st_size);
    m_fd = fd;
    return true;
}

void PageFile::writeLine(const QString &line)
{
    // Lines for a page that is not open are dropped silently, so the page writers need no check of
    // their own.
    if (m_fd >= 0) {
        m_buffer += line.toUtf8();
        m_buffer += "\r\n";
    }
}

bool PageFile::close()
{
    if (m_fd < 0)
        return false;
    // Written first and cut to length after, so a page that shrinks never
    // passes through an empty file.
    const char *data = m_buffer.constData();
    // write() may take less than it is given. With 10000 bytes to go and 4096 taken, the loop goes
    // on with the remaining 5904 from where it stopped.
    qint64 left = m_buffer.size();
    int error = 0;
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A call that takes nothing makes no progress. It is treated as a full disk, since
            // trying again could loop forever.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        data += n;
        left -= n;
    }
    // An old page of 900 bytes overwritten with 700 would keep 200 bytes of old text at its end,
    // so it is cut. A page that grew from 500 to 700 needs no cut.
    if (!error && m_oldSize > m_buffer.size() && ::ftruncate(m_fd, m_buffer.size()) != 0)
        error = errno;
    // Some file systems report a failed write as late as on close, so this result counts too,
    // unless an earlier error is already held. An interrupted close is not taken for a failed
    // write.
    if (::close(m_fd) != 0 && !error && errno != EINTR)
        error = errno;
    m_fd = -1;
    // A page that could not be written whole is not left half written.
    if (error) {
        m_error = util::SystemReason(error);
        ::unlinkat(m_folder, m_name.constData(), 0);
    }
    // Comes after the unlink above, which still needs the folder descriptor and the name.
    release();
    return !error;
}

void PageFile::discard()
{
    // After a close() the descriptor is -1, so the destructor's call leaves the finished page
    // alone. A page that was opened but not closed is dropped here.
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    // An old page has not been touched before close(), so it can stay. A file that open() made
    // would be left behind empty.
    if (m_created)
        ::unlinkat(m_folder, m_name.constData(), 0);
    release();
}

void PageFile::release()
{
    // Frees the text and the folder descriptor but not m_fd, which close() and discard() have
    // closed before they call this.
    m_buffer.clear();
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
}

// ---- Progress ----

void ExportProgress::start(QWidget *owner, const QString &caption, qint32 rows)
{
    GAUGE::GaugeStart(owner, caption, 1, rows, true);
}

bool ExportProgress::step(qint32 row)
{
    return GAUGE::GaugeStep(row);
}

void ExportProgress::close(QWidget *owner)
{
    GAUGE::GaugeClose(owner);
}

ExportProgress &ExportProgress::instance()
{
    static ExportProgress gauge;
    return g_progress ? *g_progress : gauge;
}

void ExportProgress::install(ExportProgress *progress)
{
    g_progress = progress;
}

// ---- The export ----

HtmlSiteExport::HtmlSiteExport() = default;

HtmlSiteExport::~HtmlSiteExport()
{
    closeSite();
}

bool HtmlSiteExport::option(const QString &name) const
{
    // Without a dialog, as before the first run, each option reads as off.
    return m_dialog && m_dialog->option(name);
}

void HtmlSiteExport::setOption(const QString &name, bool on)
{
    if (m_dialog)
        m_dialog->setOption(name, on);
}

QString HtmlSiteExport::folder(int n) const
{
    return withSlash(util::ShellServices::instance().folder(n));
}

QString HtmlSiteExport::siteRoot() const
{
    return m_dialog ? withSlash(m_dialog->targetFolder()) + HtmlPlanSite::Root + QLatin1Char('/') : QString();
}

void HtmlSiteExport::message(const QString &text, int style)
{
    ui::MessageService::instance().show(text, LanguageBas::ProgramTitle(), style);
}

void HtmlSiteExport::reportWriteFailure(const QString &path, const QString &error)
{
    // The first failure of a run is shown; later ones would mostly be its consequences and just
    // set the flags again. m_pageFailed blocks further pages and copies, m_goOn ends the row and
    // group loops, and m_failed tells callers about it afterwards.
    if (!m_pageFailed)
        LanguageBas::ShowMsgVar(MsgFileNotWritten, QDir::toNativeSeparators(path), error);
    m_pageFailed = true;
    m_failed = true;
    m_goOn = false;
}

void HtmlSiteExport::reportReadFailure()
{
    // The same rule as for a failed write: one message per run, with the database errors as its
    // text.
    if (!m_pageFailed)
        DBTOOLS::ShowDBErrors();
    m_pageFailed = true;
    m_failed = true;
    m_goOn = false;
}

bool HtmlSiteExport::openPage(PageFile &page, const QString &sitePath)
{
    if (m_pageFailed)
        return false;
    // "Plan/a.htm" splits into folder "Plan" and page "a.htm". Without a slash the position is -1,
    // which gives the empty folder, meaning the root, and mid(0), the whole name.
    const int slash = sitePath.lastIndexOf(QLatin1Char('/'));
    const int folder = MakeSiteFolder(slash < 0 ? QString() : sitePath.left(slash));
    if (folder < 0) {
        reportWriteFailure(m_rootPath + sitePath, util::SystemReason(m_folderError));
        return false;
    }
    // The staging folder may hold the old site's files under second names:
    // a page is always a new file there, never written into an old one.
    if (m_stageParent >= 0) {
        struct stat st {};
        const QByteArray name = QFile::encodeName(sitePath.mid(slash + 1));
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(folder, name.constData(), 0);
    }
    if (page.open(folder, sitePath.mid(slash + 1), m_rootPath + sitePath))
        return true;
    reportWriteFailure(page.path(), page.errorString());
    return false;
}

bool HtmlSiteExport::closePage(PageFile &page)
{
    // A count refused while the page's texts were composed (told where it
    // was read) leaves the page unfinished.
    // The same for a look-up of the printer's texts (a standard text, an
    // area's name, a symbol), told where it failed.
    const quint64 failedLookups = framework::PlanPrinter::instance().FailedLookups();
    // The counters are compared with the values PrintHTML took at the start of the run, so
    // failures from before it do not count. Because the failed query has already been reported,
    // just the flags are set here and no second message appears.
    if (DBTOOLS::RefusedCounts() != m_refusedCounts || failedLookups != m_failedLookups) {
        m_refusedCounts = DBTOOLS::RefusedCounts();
        m_failedLookups = failedLookups;
        m_pageFailed = m_failed = true;
        m_goOn = false;
    }
    // A page written while a copy it shows failed is not written.
    if (m_pageFailed) {
        // Discarding here lets callers close a page without asking first whether the run is still
        // whole.
        page.discard();
        return false;
    }
    if (page.close())
        return true;
    reportWriteFailure(page.path(), page.errorString());
    return false;
}

QString HtmlSiteExport::GetHTMLOptions() const
{
    auto check = [this](const char *name) { return option(QLatin1String(name)) ? QStringLiteral("1") : QStringLiteral("0"); };
    auto word = [this](const char *name) { return option(QLatin1String(name)) ? QStringLiteral("Wahr") : QStringLiteral("Falsch"); };
    // The position is the meaning: LoadHTMLOptions() reads the fields by number, counted from 1.
    // Field 15 is the first page number, and 14 and 16 stay empty as placeholders. Check boxes are
    // stored as 1 or 0, the three option buttons as "Wahr" or "Falsch", so a new option has to go
    // at the end and not in between.
    const QStringList fields = {
        check("LinkChk"),      check("ClkNurText"),     check("RTFchk"),          check("DELVChk"),
        check("PlanAnzeigecHK"), word("NoSW"),          word("StationSW"),        check("StationNewSZ"),
        check("StationNewDatei"), word("GruppenSW"),    check("GruppeNewSZ"),     check("GruppeNewDatei"),
        check("NoZTCHK"),      QString(),               QString::number(m_dialog ? m_dialog->firstPage() : 1),
        QString(),             check("AnwOnlyGenChk"),  check("GrpHygOnlyChk"),   check("PDFChk"),
        check("LongName"),
    };
    return fields.join(QLatin1Char('|'));
}

void HtmlSiteExport::LoadHTMLOptions()
{
    if (!m_dialog)
        return;
    const QString stored = VBTools::ReadIni(QStringLiteral("HTML-Opt"), QStringLiteral("OPTIONS"), QString()).toString();
    QStringList f = stored.split(QLatin1Char('|'));
    const bool useDefaults = stored.trimmed().isEmpty();
    while (f.size() < 20)
        f.append(QString());
    auto number = [&](int i, bool fallback) { return useDefaults ? fallback : f[i - 1].trimmed().toInt() != 0; };
    auto word = [&](int i, bool fallback) {
        if (useDefaults)
            return fallback;
        bool ok = false;
        const bool on = ReadFlagField(f[i - 1], &ok);
        return ok && on;
    };
    const struct {
        const char *name;
        int field;
        bool isWord;
        bool fallback;
    } controls[] = {
        {"LinkChk", 1, false, true},          {"ClkNurText", 2, false, true},       {"RTFchk", 3, false, true},
        {"DELVChk", 4, false, true},          {"PlanAnzeigecHK", 5, false, true},   {"NoSW", 6, true, false},
        {"StationSW", 7, true, true},         {"StationNewSZ", 8, false, false},    {"StationNewDatei", 9, false, true},
        {"GruppenSW", 10, true, false},       {"GruppeNewSZ", 11, false, false},    {"GruppeNewDatei", 12, false, true},
        {"NoZTCHK", 13, false, false},        {"AnwOnlyGenChk", 17, false, false},  {"GrpHygOnlyChk", 18, false, true},
        {"PDFChk", 19, false, false},         {"LongName", 20, false, false},
    };
    for (const auto &c : controls) {
        const bool on = c.isWord ? word(c.field, c.fallback) : number(c.field, c.fallback);
        // Option buttons are only ever switched on; the group switches the rest off.
        if (!c.isWord || on)
            setOption(QLatin1String(c.name), on);
    }
}

void PlanRowTables(SQLDefinition &statement, const QString &areas, const QString &groups)
{
    QStringList tables;
    for (qint16 t : {GroupTable, PlanTable, RelationTable, ObjectTable, AreaTable})
        tables << DBTOOLS::GetTabName(t);
    statement.SQLFrom(vb::Variant(tables.join(QStringLiteral(", "))));
    // An empty list adds no condition and so stands for all areas; the same holds for the groups
    // below.
    if (!areas.isEmpty())
        statement.SQLWhereIn(QStringLiteral("PR_STATION "), vb::Variant(areas));
    if (!groups.isEmpty())
        statement.SQLWhereIn(QStringLiteral("PR_GRUPPE"), vb::Variant(groups));
    // The relation row ties everything together: it names an area, a group and a plan, and the
    // plan names its object. If one of these conditions were dropped, each row would be paired
    // with every row of the table left unlinked.
    statement.SQLWhere(QStringLiteral("PLA_RECID = PR_PLAN"));
    statement.SQLWhere(QStringLiteral("PLA_OBJEKT = CHE_RECID"));
    statement.SQLWhere(QStringLiteral("PR_GRUPPE = GRP_RECID AND GRP_GRUPPE = 201"));
    statement.SQLWhere(QStringLiteral("PR_STATION = BA_RECID"));
}

QString HtmlSiteExport::SQLHTMLStatement(SQLDefinition &statement, const QString &areas, const QString &groups) const
{
    statement.SQLSelect(QStringLiteral("GRP_BEZEICH, GRP_TYP, PR_GRUPPE, PLA_Zeilentyp, PR_STATION, PLA_RECID, PLA_WARUM, "
                                       "PLA_WIE, PLA_OBJEKTEXT, PLA_HAEUFIGKEIT, PLA_DESINFEKTION, PLA_PERSONAL, "
                                       "CHE_BEZEICH,CHE_SYMBOL, BA_Bezeich, BA_Personal"));
    PlanRowTables(statement, areas, groups);
    // The kinds 224, 225 and 227 each need their own validity flag and leave out the plans with
    // PLA_ABLAUF 2, which belong to 223. The kinds 232 and 233 select by PLA_ABLAUF alone. Kind
    // 222 has no case, so its rows are not narrowed by kind.
    switch (m_exportKind) {
    case 223:
        statement.SQLWhere(QStringLiteral("PLA_ABLAUF = 2"));
        break;
    case 224:
        statement.SQLWhere(QStringLiteral("PLA_HYGGUELTIGKEIT = 1"));
        statement.SQLWhere(QStringLiteral("NOT PLA_ABLAUF = 2"));
        break;
    case 225:
        statement.SQLWhere(QStringLiteral("PLA_DESGUELTIGKEIT = 1"));
        statement.SQLWhere(QStringLiteral("NOT PLA_ABLAUF = 2"));
        break;
    case 227:
        statement.SQLWhere(QStringLiteral("PLA_AUSGUELTIGKEIT = 1"));
        statement.SQLWhere(QStringLiteral("NOT PLA_ABLAUF = 2"));
        break;
    case 232:
        statement.SQLWhere(QStringLiteral("PLA_ABLAUF = 3"));
        break;
    case 233:
        statement.SQLWhere(QStringLiteral("PLA_ABLAUF = 4"));
        break;
    default:
        break;
    }
    // Applies to all kinds, so areas marked this way are missing from the count even when the user
    // picked them.
    statement.SQLWhere(QStringLiteral("BA_NOPRINT = 0"));
    statement.SQLOrder(QStringLiteral("BA_BEZEICH"));
    statement.SQLOrder(QStringLiteral("GRP_POSITION"));
    statement.SQLOrder(QStringLiteral("PR_POSITION"));
    return statement.SQL();
}

int HtmlSiteExport::MakeSiteFolder(const QString &folder)
{
    // "menu/mac/" and "menu/mac" must find the same entry, or the folder would be opened twice
    // under two keys.
    const QString wanted = folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
    if (const auto it = m_folders.constFind(wanted); it != m_folders.constEnd())
        return *it;
    // The root is stored under the empty key. When no site is open, the walk has nowhere to start
    // and the reason becomes ENOENT.
    int parent = m_folders.value(QString(), -1);
    m_folderError = parent < 0 ? ENOENT : 0;
    QString reached;
    for (const QString &part : wanted.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (parent < 0)
            break;
        // The folder is reached one step at a time. For "menu/mac" the keys are "menu" and then
        // "menu/mac", so a later "menu/win" finds "menu" already open and makes just the last
        // step.
        reached = reached.isEmpty() ? part : reached + QLatin1Char('/') + part;
        if (const auto it = m_folders.constFind(reached); it != m_folders.constEnd()) {
            parent = *it;
            continue;
        }
        parent = MeravoBAS::MakeFolderAt(parent, QFile::encodeName(part));
        // A failure is not remembered in m_folders, so the next call tries again. The errno is
        // saved before other calls can change it.
        if (parent < 0) {
            m_folderError = errno;
        } else {
            m_folders.insert(reached, parent);
            MeravoBAS::ProbeFolder(MeravoBAS::FolderUse::Made, m_rootPath + reached);
        }
    }
    // The descriptor belongs to m_folders and is closed by closeSite(); callers must not close it.
    return parent;
}

bool HtmlSiteExport::openSite(const QString &target)
{
    // Folders cached for an earlier target would otherwise receive the pages of the new one.
    closeSite();
    // The target folder as the user configured it: it, and the path to it,
    // may rightly be a link. Below it, nothing is followed.
    m_target = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_target < 0)
        return false;
    m_rootPath = withSlash(target) + HtmlPlanSite::Root + QLatin1Char('/');
    const int root = MeravoBAS::MakeFolderAt(m_target, QFile::encodeName(HtmlPlanSite::Root));
    if (root < 0)
        return false;
    // The empty key is where MakeSiteFolder() starts each walk, so this entry must exist before a
    // page or copy is made.
    m_folders.insert(QString(), root);
    MeravoBAS::ProbeFolder(MeravoBAS::FolderUse::Made, m_rootPath);
    return true;
}

void HtmlSiteExport::closeSite()
{
    // Comes before the descriptors are closed, because they are the way to the staging folder.
    dropStaged();
    if (m_stageParent >= 0)
        ::close(m_stageParent);
    // The descriptors are reset and the table emptied so that a second call, such as the
    // destructor's after a run, closes nothing. The system may have given the old numbers to other
    // files by then.
    m_stageParent = -1;
    for (const int fd : std::as_const(m_folders))
        ::close(fd);
    m_folders.clear();
    if (m_target >= 0)
        ::close(m_target);
    m_target = -1;
}

void HtmlSiteExport::removePage(const QString &sitePath)
{
    const int slash = sitePath.lastIndexOf(QLatin1Char('/'));
    const int folder = MakeSiteFolder(slash < 0 ? QString() : sitePath.left(slash));
    if (folder >= 0)
        ::unlinkat(folder, QFile::encodeName(sitePath.mid(slash + 1)).constData(), 0);
    // Noted even when there was nothing to unlink: pages of the old site may be carried over when
    // the new one is published, and this entry keeps the page from coming back that way.
    m_removedPages.insert(sitePath);
}

bool HtmlSiteExport::copyIntoSite(const QString &source, const QString &folder, MeravoBAS::CopyFailure *failure)
{
    if (m_pageFailed)
        return false;
    const int fd = MakeSiteFolder(folder);
    if (fd >= 0)
        MeravoBAS::ProbeFolder(MeravoBAS::FolderUse::CopiedInto, m_rootPath + folder);
    MeravoBAS::CopyFailure why;
    if (MeravoBAS::KopiereDatei(source, fd, &why))
        return true;
    // A source that is there but cannot be read is no missing one: the new
    // site would lack what the old one holds.
    if (!why.atTarget && why.error != ENOENT) {
        // The text is kept and not shown now; PrintHTML shows it in its closing message in place
        // of the general sentence.
        if (!m_pageFailed)
            m_unreadSource = QStringLiteral("Die Datei \"%1\" konnte nicht gelesen werden: %2")
                                 .arg(QDir::toNativeSeparators(source), util::SystemReason(why.error));
        m_pageFailed = m_failed = true;
        m_goOn = false;
    }
    // Without a folder descriptor the copy could not start, so the reason that counts is the one
    // MakeSiteFolder() left behind.
    if (fd < 0 && why.atTarget)
        why.error = m_folderError;
    // The copy carries the lower-cased name, so the message names the file as it would be found in
    // the site.
    if (why.atTarget)
        reportWriteFailure(withSlash(m_rootPath + folder) + QFileInfo(source).fileName().toLower(),
                           util::SystemReason(why.error));
    if (failure)
        *failure = why;
    return false;
}

void HtmlSiteExport::CopyDir(const QString &source, const QString &destination)
{
    // Makes the folder even when the source is empty or missing, so links into it have a place to
    // lead to.
    MakeSiteFolder(destination);
    // Subfolders are not entered, which is why PrintHTML names each menu folder in a call of its
    // own.
    const QFileInfoList files = QDir(source).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    int copied = 0;
    for (const QFileInfo &file : files) {
        // Files 1 to 201 in name order are copied, and the 202nd ends the loop.
        if (++copied > 201)
            break;
        // Copies keep their names (lower-cased); a file gone meanwhile is
        // skipped, a copy that can't be written ends the run.
        if (!copyIntoSite(file.absoluteFilePath(), destination) && m_pageFailed)
            break;
    }
}

void HtmlSiteExport::PrintHTML(framework::PrintDialogChoices &dialog)
{
    m_dialog = &dialog;
    // The same object may run several exports, so what the last one left in the flags has to go
    // before the first page is opened.
    m_failed = false;
    m_goOn = true;
    m_pageFailed = false;
    m_unreadSource.clear();
    // The starting values for closePage(), which treats a higher count as a failure of this run.
    m_refusedCounts = DBTOOLS::RefusedCounts();
    m_failedLookups = framework::PlanPrinter::instance().FailedLookups();
    framework::PlanPrinter::instance().ClearReportedLinks(dialog);
    VBTools::WaitCursorOn();
    // Stored before the loop over the kinds starts switching the page-break options, so the
    // settings keep the user's own choice.
    VBTools::WriteIni(QStringLiteral("HTML-Opt"), QStringLiteral("OPTIONS"), vb::Variant(GetHTMLOptions()));
    setOption(option(QStringLiteral("ClkNurText")) ? QStringLiteral("nurText") : QStringLiteral("AllesText"), true);

    // Picking everything counts as no restriction. With "1|2|3" as the full list, "1|2" is
    // restricted, while "1|2|3" and an empty selection are not.
    auto restricted = [&](const QString &list) {
        const QString chosen = dialog.selectedItems(list);
        return !chosen.isEmpty() && chosen != dialog.allItems(list);
    };
    m_areasRestricted = restricted(QStringLiteral("BereichList"));
    m_groupsRestricted = restricted(QStringLiteral("Gruplist"));

    const QString target = withSlash(dialog.targetFolder());
    const QString makeFailed =
        QStringLiteral("Fehler beim Anlegen des Verzeichnis für den HTML-Plan.\r\nBitte stellen Sie sicher, dass der "
                       "zuvor erstellte HTML-Plan nicht mehr in Ihrem Browser sowie Windows-Explorer geöffnet ist.\r\n"
                       "Führen Sie die Erstellung des HTML-Plan anschließend bitte erneut aus.");
    // Step 5 first, then the room, then the new site beside the old one.
    if (target.isEmpty() || !openTarget(target)) {
        message(QStringLiteral("Der von Ihnen angegebene Zielpfad ist nicht vorhanden! Bitte setzen Sie den Pfad "
                               "auf einen gültigen Wert"),
                ui::Critical);
        ExportProgress::instance().close(dialog.gaugeOwner());
        closeSite();
        VBTools::WaitCursorOff();
        return;
    }
    if (!MeravoBAS::PruefeFreienPlatz(5242880, target)) {
        m_failed = true;
        closeSite();
        VBTools::WaitCursorOff();
        return;
    }
    // With "Inhalt des HTML Ordners löschen" the new site replaces the old
    // one whole; without, it is the old one with this run's files written
    // over it. Either way the old site stays until the new one is whole.
    if (!stageSite(!option(QStringLiteral("DELVChk")))) {
        // The staging folder could not be made, or the old site's files not
        // kept in it.
        if (m_stageError.isEmpty())
            message(makeFailed, ui::Critical);
        else
            LanguageBas::ShowMsgVar(MsgNotPublished, QDir::toNativeSeparators(m_rootPath.chopped(1)), m_stageError);
        m_failed = true;
        dropStaged();
        closeSite();
        VBTools::WaitCursorOff();
        return;
    }

    const QString templates = folder(10);
    const QString images = HtmlPlanSite::ImageFolder + QLatin1Char('/');
    MakeSiteFolder(images);
    for (const char *sub : {"menu/", "menu/mac/", "menu/os2/", "menu/win/"})
        CopyDir(templates + QLatin1String(sub), images + QLatin1String(sub));
    // The copy arrives in the root under its lower-cased source name and is then renamed to the
    // page's name. When the site already has that page, the rename is skipped and the page stays.
    // The last step removes the copy in that case; after a successful rename there is nothing left
    // under the old name.
    auto copyFixed = [&](const QString &bin, const QString &page) {
        const int root = MakeSiteFolder(QString());
        const QByteArray copy = QFile::encodeName(bin.toLower());
        const QByteArray name = QFile::encodeName(page);
        if (copyIntoSite(templates + bin, QString()) && !hasPage(page) &&
            ::renameat(root, copy.constData(), root, name.constData()) != 0)
            reportWriteFailure(m_rootPath + page, util::SystemReason(errno));
        ::unlinkat(root, copy.constData(), 0);
    };
    copyFixed(QStringLiteral("menu.bin"), HtmlPlanSite::MenuPage);
    // A start page chosen by the user keeps its own name in the site. The supplied home page
    // stands in when none is set or the file does not exist.
    const QString start = dialog.startPage();
    if (!start.isEmpty() && QFileInfo(start).isFile())
        copyIntoSite(start, QString());
    else
        copyFixed(QStringLiteral("home.bin"), HtmlPlanSite::HomePage);

    const bool onePageOnly = option(QStringLiteral("NoSW"));
    PageFile index;
    // The result needs no check: a failure sets m_pageFailed, which keeps the loop below from
    // starting and leads to the discard after it. The index stays open during all kinds because
    // each adds its entries or rows to it.
    openPage(index, HtmlPlanSite::IndexPage);
    if (!onePageOnly)
        Setindexpagehead(index);
    if (option(QStringLiteral("PDFChk")))
        MakeSiteFolder(HtmlPlanSite::PdfFolder);

    // Taken before the loop, which overwrites the switches and the mode for each kind; both are
    // put back at the end.
    const bool wasGroup = option(QStringLiteral("GruppenSW"));
    const qint16 formModus = qint16(VBTools::GetGlobalValue(VBTools::GVFormModus).toLong());
    QString firstKind;
    QString groupList;
    for (int n = 1; n <= 7 && !m_pageFailed; ++n) {
        const PlanKind &kind = PlanKinds[n - 1];
        m_templateName = dialog.templateName(n - 1);
        // A blank template name means that the kind is not part of this export.
        if (m_templateName.trimmed().isEmpty())
            continue;
        VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(qint32(kind.mode)));
        m_kindName = QString::fromUtf8(kind.name);
        m_exportKind = kind.exportKind;
        m_pageBase = HtmlPlanSite::PageBase(m_kindName);
        m_pdfLayout = dialog.pdfLayout(n - 1);
        // The variables are cached for one kind, so values of the previous kind would otherwise
        // appear in this one's pages.
        m_htmlVars.clear();
        if (firstKind.isEmpty())
            firstKind = m_kindName;
        // Page breaks of the kind.
        if (!onePageOnly) {
            // Starts again from the user's choice, since the previous kind may have changed it.
            // With breaks by group chosen, kind 1 keeps them, kind 2 keeps them unless
            // GrpHygOnlyChk is on, and kinds 3 to 7 go to breaks by area.
            setOption(wasGroup ? QStringLiteral("GruppenSW") : QStringLiteral("StationSW"), true);
            if (n >= 3 || (n == 2 && option(QStringLiteral("GrpHygOnlyChk"))))
                setOption(QStringLiteral("StationSW"), true);
        }
        MakeSiteFolder(HtmlPlanSite::KindFolder(m_kindName));

        // Each kind reads its own list, also when an earlier kind was not chosen.
        QString areas = dialog.selectedItems(QLatin1String(kind.areaList));
        const QString chosenGroups = dialog.selectedItems(QStringLiteral("Gruplist"));

        SQLDefinition count;
        count.SQLRecordMode(DBTOOLS::PassThroughMode());
        // The selections go in as they are, because an empty list already means all in the
        // statement.
        SQLHTMLStatement(count, areas, chosenGroups);
        // Counted by the database: the rows themselves are read page by page.
        // A count refused is no "no rows": the run ends on it.
        const DBTOOLS::RowCount counted = DBTOOLS::CountDefinition(count, QString(), true);
        if (!counted.known()) {
            reportReadFailure();
            break;
        }
        const qint32 rows = counted.value();
        if (rows <= 0) {
            message(QStringLiteral("Für die Auswahl für den Planungstyp ") + m_kindName +
                        QStringLiteral(" existieren keine Planungssätze"),
                    ui::Information);
            continue;
        }
        ExportProgress::instance().start(dialog.gaugeOwner(), QStringLiteral(" - ") + m_kindName +
                                                                   QStringLiteral(" wird erstellt -"),
                                         rows);
        m_rowCounter = 0;
        // The page writers walk this list area by area, so an empty selection has to become the
        // full list here.
        if (areas.isEmpty())
            areas = dialog.allItems(QLatin1String(kind.areaList));
        if (areas.isEmpty()) {
            message(QStringLiteral("Es existieren keine Einträge, die zu Ihren Einschränkungen zur Ausgabe des ") +
                        m_kindName + QStringLiteral(" passen."),
                    ui::Information);
            ExportProgress::instance().close(dialog.gaugeOwner());
        } else {
            // The groups chosen in the dialog come first. If none are chosen, the list from an
            // earlier kind is used again, and the full list is fetched when there is none yet.
            groupList = chosenGroups.isEmpty() ? (groupList.isEmpty() ? dialog.allItems(QStringLiteral("Gruplist"))
                                                                      : groupList)
                                               : chosenGroups;
            LoadHTML(m_templateName);
            m_menu = MenuState();
            // One of the two pointers is null: either the index collects links to separate pages,
            // or it is itself the page that takes the rows of all kinds.
            writeKindPages(n, areas, groupList, onePageOnly ? nullptr : &index, onePageOnly ? &index : nullptr);
            ExportProgress::instance().close(dialog.gaugeOwner());
        }
        if (option(QStringLiteral("PDFChk")) && !m_pdfLayout.isEmpty() && !m_pageFailed)
            printPdfCopy(n, areas, groupList);
    }
    // Stands after the loop and not in it, so the mode is also restored when a failed count breaks
    // out early.
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(qint32(formModus)));

    if (m_pageFailed) {
        index.discard();
    } else {
        // "Aushängeplan" is passed on as "Aushaengeplan"; the other six names contain no such
        // letter and stay as they are.
        if (!onePageOnly)
            Setindexpageend(index, QString(firstKind).replace(QStringLiteral("ä"), QStringLiteral("ae")));
        // Closing can fail as well, which is why m_pageFailed is tested again below and not
        // combined with the test above.
        closePage(index);
    }
    // Only a whole site replaces the old one; a failed run leaves it as it was.
    if (m_pageFailed) {
        dropStaged();
        LanguageBas::ShowMsgVar(MsgNotPublished, QDir::toNativeSeparators(m_rootPath.chopped(1)),
                                m_unreadSource.isEmpty()
                                    ? QStringLiteral("Der neue HTML-Plan konnte nicht vollständig erstellt werden.")
                                    : m_unreadSource);
    } else if (!publishStaged()) {
        // Read before dropStaged(), whose own file calls would replace the errno of the failed
        // publishing.
        const QString why = util::SystemReason(errno);
        dropStaged();
        // Both flags are set so that the plan is not opened below and the caller sees the failure.
        m_failed = m_pageFailed = true;
        LanguageBas::ShowMsgVar(MsgNotPublished, QDir::toNativeSeparators(m_rootPath.chopped(1)), why);
    }

    // A launcher that cannot start says so at once, one that fails says so when it ends.
    closeSite();
    if (!m_pageFailed && option(QStringLiteral("PlanAnzeigecHK")))
        framework::ShowDocument(siteRoot() + HtmlPlanSite::IndexPage, ui::Information);

    // Option buttons are switched by turning one on, so setting the user's original choice is
    // enough to undo what the loop did.
    setOption(onePageOnly ? QStringLiteral("NoSW") : wasGroup ? QStringLiteral("GruppenSW") : QStringLiteral("StationSW"),
              true);
    VBTools::WaitCursorOff();
}

void HtmlSiteExport::writeKindPages(int n, const QString &areas, const QString &groups, PageFile *index,
                                    PageFile *onePage)
{
    const QString kindFolder = HtmlPlanSite::KindFolder(m_kindName);
    // The page belongs to PrintHTML and takes the kinds one after another, so it is neither opened
    // nor closed here. An empty page base and no index go along, as there are no separate pages to
    // link.
    if (onePage) {
        writeOnePage(*onePage, areas, groups, QString(), nullptr, HtmlPlanSite::IndexPage);
        return;
    }
    const bool station = option(QStringLiteral("StationSW"));
    const bool group = option(QStringLiteral("GruppenSW"));
    // A file per area needs both the break by area and the separate-file option. With the break
    // alone, the areas follow each other on the one page written in the last branch.
    const bool perArea = station && option(QStringLiteral("StationNewDatei"));
    const bool perGroup = group && option(QStringLiteral("GruppeNewDatei"));
    if (perArea) {
        JedeStationneueHTMLDatei(areas, groups, index);
    } else if (perGroup) {
        writeGroupPages(areas, groups, index);
    } else {
        // The extension comes off because the base without it is handed on as well; it is put back
        // for the page itself.
        const QString base = kindFolder + QLatin1Char('/') + HtmlPlanSite::KindPage(n).chopped(4);
        PageFile page;
        if (!openPage(page, base + QStringLiteral(".htm")))
            return;
        writeOnePage(page, areas, groups, base, index, base + QStringLiteral(".htm"));
        // closePage() discards the page itself when the run has failed, so the result of writing
        // it is not looked at here.
        closePage(page);
    }
}

bool HtmlSiteExport::writeOnePage(PageFile &page, const QString &areas, const QString &groups, const QString &pageBase,
                                  PageFile *index, const QString &pageFileName)
{
    SetHTMLHead(page);
    SetHTMLBody1(page);
    SetHTMLBody3(page, areas, groups, siteRoot() + HtmlPlanSite::ImageFolder + QLatin1Char('/'), pageBase, index,
                 pageFileName);
    // SetHTMLBody3() clears m_goOn when the rows end early, and then the closing table and the
    // footer are not added here.
    if (!m_goOn)
        return false;
    SetHTMLBody4(page);
    SetHTMLFooter(page);
    return true;
}

void HtmlSiteExport::writeGroupPages(const QString &areas, const QString &groups, PageFile *index)
{
    const bool longNames = option(QStringLiteral("LongName"));
    const QString kindFolder = HtmlPlanSite::KindFolder(m_kindName);
    for (const QString &token : areas.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (!m_goOn)
            break;
        const qint32 area = token.trimmed().toInt();
        SQLDefinition q;
        q.SQLRecordMode(DBTOOLS::PassThroughMode());
        // An area has a relation row for each plan, so without DISTINCT a group would get its page
        // several times. GRP_POSITION is selected too because a DISTINCT query can sort just by
        // columns it returns.
        q.SQLSelectDistinct(QStringLiteral("PR_GRUPPE,GRP_POSITION"));
        // The left join keeps a group number whose group record is missing; the inner look-up
        // below then falls back to the number itself.
        q.SQLFrom(vb::Variant(DBTOOLS::GetTabName(RelationTable) + QStringLiteral(" LEFT JOIN ") +
                              DBTOOLS::GetTabName(GroupTable) + QStringLiteral(" ON PR_GRUPPE = GRP_RECID")));
        q.SQLWhere(QStringLiteral("PR_STATION = ") + QString::number(area));
        if (!groups.isEmpty())
            q.SQLWhereIn(QStringLiteral("PR_GRUPPE"), vb::Variant(groups));
        q.SQLOrder(QStringLiteral("GRP_POSITION"));
        DBTOOLS::RecordsetPtr rs;
        if (!DBTOOLS::OpenRS(rs, q.SQL(), db::dbOpenSnapshot, q.SQLRecordMode(), true)) {
            reportReadFailure();
            return;
        }
        for (; !rs->eof() && m_goOn; rs->moveNext()) {
            const qint32 group = rs->value(u"PR_GRUPPE").toLong();
            SQLDefinition g;
            g.SQLRecordMode(DBTOOLS::PassThroughMode());
            g.SQLSelect(QStringLiteral("GRP_TYP"));
            g.SQLFrom(vb::Variant(GroupTable));
            g.SQLWhere(QStringLiteral("GRP_RECID = ") + QString::number(group));
            g.SQLWhere(QStringLiteral("GRP_GRUPPE = 201"));
            DBTOOLS::RecordsetPtr grs;
            // The short page name is built from the group's type. Group 7 with GRP_TYP 3 gives a
            // page for 3, and without a matching record it stays 7.
            qint32 groupTyp = group;
            if (!DBTOOLS::OpenRS(grs, g.SQL(), db::dbOpenSnapshot, g.SQLRecordMode(), true)) {
                reportReadFailure();
                return;
            }
            if (!grs->eof())
                groupTyp = grs->value(u"GRP_TYP").toLong();
            QString name = HtmlPlanSite::AreaGroupPage(m_kindName, area, groupTyp);
            if (longNames) {
                const QString areaName = DBTOOLS::GetBezeich(AreaTable, area, vb::Variant(QString()), true).toString();
                // Saved in between, because the second look-up sets the last error anew and would
                // hide a failure of the first.
                const bool areaRead = DBTOOLS::GetLastDBError() == 0;
                const QString groupName = DBTOOLS::GetBezeich(GroupTable, group, vb::Variant(QString()), true).toString();
                // A designation that could not be read names no page.
                if (!areaRead || DBTOOLS::GetLastDBError() != 0) {
                    reportReadFailure();
                    return;
                }
                name = HtmlPlanSite::AreaGroupPageLong(areaName, groupName);
            }
            const QString base = kindFolder + QLatin1Char('/') + name.chopped(4);
            PageFile page;
            if (!openPage(page, base + QStringLiteral(".htm")))
                return;
            // A single number with a "|" after it is a list of one, the form the row statement
            // expects for areas and groups.
            writeOnePage(page, QString::number(area) + QLatin1Char('|'), QString::number(group) + QLatin1Char('|'),
                         base, index, base + QStringLiteral(".htm"));
            // The outer query finds the groups of an area without regard to the plan kind, so a
            // group may have no rows for this one. Its page is then dropped, and removePage() also
            // takes away a page of that name from the old site.
            if (m_rowsWritten) {
                closePage(page);
            } else {
                page.discard();
                removePage(base + QStringLiteral(".htm"));
            }
        }
        // The loop ends in the same way at the last row and on a read error, so this is where the
        // two are told apart.
        if (rs->walkFailed())
            reportReadFailure();
    }
}

void HtmlSiteExport::printPdfCopy(int n, const QString &areas, const QString &groups)
{
    // The printer writes by path: into a folder of this run only, from which
    // the copies go into the site's held folder.
    QTemporaryDir spool;
    // The folder and its content are deleted when this method returns, so the copies must be made
    // before that.
    if (!spool.isValid()) {
        reportWriteFailure(QDir::tempPath(), spool.errorString());
        return;
    }
    framework::PlanPrinter &printer = framework::PlanPrinter::instance();
    // Mode 0 holds while the printer works; the mode of the kind is put back before the copying,
    // whose loop may end early.
    const vb::Variant mode = VBTools::GetGlobalValue(VBTools::GVFormModus);
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(0));
    printer.DefineVariableStart();
    printer.DefineCommonVariables(false, 0);
    printer.DefineCommonVariables(true, 1);
    printer.SetFormularName(m_pdfLayout);
    QString path = spool.path();
    QString kind = QStringLiteral("PDF");
    QWidget *owner = m_dialog->gaugeOwner();
    // Kind 5 is the Hautschutzplan, whose print routine takes the areas but no groups or page
    // breaks.
    if (n == 5) {
        printer.PrintHautschutz(owner, m_pdfLayout, 1, areas, true, path, kind);
    } else {
        qint32 page = 1;
        const bool station = option(QStringLiteral("StationSW"));
        const bool group = option(QStringLiteral("GruppenSW"));
        QString forced = m_pdfLayout.left(4).toUpper();
        bool contents = option(QStringLiteral("MakeContentDirChk"));
        bool contentsPass = contents;
        printer.PrintPlan(owner, m_pdfLayout, page, areas, groups, station, group, true, station, group,
                          m_exportKind == 232, path, kind, m_exportKind == 224, forced, contentsPass, contents);
    }
    VBTools::SetGlobalValue(VBTools::GVFormModus, mode);
    // A copy the site links to: one that fails at either end ends the run.
    for (const QFileInfo &file : QDir(spool.path()).entryInfoList(QDir::Files, QDir::Name)) {
        MeravoBAS::CopyFailure why;
        if (!copyIntoSite(file.absoluteFilePath(), HtmlPlanSite::PdfFolder, &why)) {
            // copyIntoSite() has already reported a failure at the target. A missing source it
            // skips quietly, but here the file was just listed, so its absence has to end the run.
            // If the source was unreadable, the run is already marked as failed and this call
            // shows no box.
            if (!why.atTarget)
                reportWriteFailure(file.absoluteFilePath(), util::SystemReason(why.error));
            break;
        }
    }
}

}  // namespace StammDruHTML
