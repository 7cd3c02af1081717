// Job, print state, start-up and the error rule.

#include "printing/PRNTOOLSState.h"

#include "platform/report/Engine.h"
#include "printing/HygienePrinting.h"
#include "platform/win/Paths.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsIni.h"
#include "util/VBToolsProfile.h"
#include "util/VBToolsText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace PRNTOOLS {

namespace detail {

namespace {
// Holds the printing module's one shared state and its engine job, and starts both. InitPrinting
// reads the folders and imprint positions from the settings, prepares the layout files and then
// opens the job; EnsurePrinting does this once on demand and has the job closed when the
// application quits. A handle of 0 or more counts as an open job, and -1 marks it closed. The
// folders must be set before the job opens, because the engine is given the printer settings
// folder at that point. This pointer may be null, so code that calls the engine checks it first.
report::Library *g_library = &report::defaultEngine();
}

ModuleState &S()
{
    // Built on the first call, so it doesn't depend on the start order of other static objects.
    static ModuleState state;
    return state;
}

qint32 Job()
{
    return S().Job.JobHandle;
}

report::Library *Lib()
{
    return g_library;
}

void setLibrary(report::Library *library)
{
    // The caller keeps ownership; nothing here deletes the engine. Close an open job before
    // switching, as later close calls go to the new engine.
    g_library = library;
}

bool EndsWithNoCase(const QString &text, const char *suffix)
{
    return text.trimmed().endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// Reads one value from a layout file, ignoring case in section and key. The first match wins, and
// a missing file, section or key gives an empty string, just like an empty value.
QString LayoutValue(const QString &path, const QString &section, const QString &key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    bool in = false;
    for (QString l : lines) {
        // Trimming also removes the carriage return that Windows line ends leave after the split.
        l = l.trimmed();
        if (l.startsWith(QLatin1Char('[')) && l.endsWith(QLatin1Char(']'))) {
            in = l.mid(1, l.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!in)
            continue;
        const int eq = l.indexOf(QLatin1Char('='));
        // Splits at the first equals sign, so "Text = A=B" gives "A=B". A line that starts with
        // one has no key and is passed over.
        if (eq > 0 && l.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return l.mid(eq + 1).trimmed();
    }
    return QString();
}

// Returns the folder, not the path. A file in a lower-numbered folder hides one of the same name
// in a later folder.
QString FindInLayoutFolders(const QString &fileName)
{
    const QString name = fileName.trimmed();
    if (name.isEmpty())
        return QString();
    for (int i = 0; i < 4; ++i) {
        const QString folder = S().LayoutFolders[i];
        if (folder.isEmpty())
            continue;
        const QString path = win::findPathNoCase(win::joinPath(folder, name));
        if (QFileInfo(path).isFile())
            return folder;
    }
    return QString();
}

QString PrivateTempFolder()
{
    // Not the shared program folder: fixed file names there invite a link attack.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QLatin1String("/.cache");
    // The user id keeps the folders of several users apart: id 1000 gives "print-1000". The
    // closing slash is needed because callers append file names directly.
    const QString folder = base + QStringLiteral("/meravo/print-%1/").arg(getuid());
    QDir().mkpath(folder);
    // Set on every call, so a folder that already exists also gets owner-only rights.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

}  // namespace detail

using namespace detail;

namespace {
QString profileOr(const QString &profile, const QString &key, const QString &fallback)
{
    const QString v = VBTools::GetProfileValue(vb::Variant(profile), QStringLiteral("COPYRIGHT"), key);
    // An empty entry counts as missing and gives the fallback.
    return v.isEmpty() ? fallback : v;
}
}  // namespace

PrintJobState &JobState()
{
    return S().Job;
}

QString LayoutFolder(int index)
{
    return index >= 0 && index < 4 ? S().LayoutFolders[index] : QString();
}

void SetLayoutFolder(int index, const QString &folder)
{
    // Other indexes are ignored. An empty folder is stored without a separator, because the
    // searches recognise an unused slot by its being empty.
    if (index >= 0 && index < 4)
        S().LayoutFolders[index] = folder.isEmpty() ? QString() : win::withTrailingSeparator(win::nativePath(folder));
}

ImprintEntry &ImprintTable(int pageKind)
{
    // Clamped, since a reference has to point at an entry: page kind 9 gives entry 3.
    return S().Imprint[qBound(0, pageKind, 3)];
}

const ExportTargetState &ExportTarget()
{
    return S().Export;
}

qint32 LastResult()
{
    return S().LastResult;
}

QString GetStorageBaseName()
{
    return S().StorageBaseName;
}

QString GetPrinterDefaultsPath()
{
    return S().PrinterDefaultsFolder;
}

report::Library *Library()
{
    return Lib();
}

void SetLibrary(report::Library *library)
{
    detail::setLibrary(library);
}

void ResetState()
{
    // The engine keeps one job: a handle dropped here would leave it open,
    // and the next start would find no job to open.
    if (S().Job.JobHandle >= 0 && Lib())
        Lib()->jobClose(S().Job.JobHandle);
    // Assigned in place, so references from S() stay valid. Folders and EngineStarted are reset
    // too; call InitPrinting afterwards, as EnsurePrinting doesn't run it a second time.
    S() = ModuleState();
}

// Returns true once a job is open. The section is passed back: a blank one, or one without a
// FORMULAR folder, becomes "Directory".
bool InitPrinting(QString &section)
{
    ModuleState &s = S();
    if (section.trimmed().isEmpty() || VBTools::GetIniDirectory(section, QStringLiteral("FORMULAR"), QString(), QString(), true).isEmpty())
        section = QStringLiteral("Directory");
    // Temporary folder: a configured one wins; the default is private to the user.
    const QString configured = VBTools::ReadIni(section, QStringLiteral("Temp"), QString()).toString().trimmed();
    // Set before the configured folder is checked, so a bad setting leaves this default in place
    // and the message can name both.
    s.TempFolder = PrivateTempFolder();
    if (!configured.isEmpty()) {
        const QString folder = VBTools::GetIniDirectory(section, QStringLiteral("Temp"), QString(), QString(), true);
        if (QFileInfo(folder).isDir())
            s.TempFolder = win::withTrailingSeparator(folder);
        else
            LanguageBas::ShowMsgVar(26003, configured, s.TempFolder);
    }
    for (int i = 0; i < 4; ++i) {
        // The keys are FORMULAR, FORMULAR1, FORMULAR2 and FORMULAR3.
        const QString key = i == 0 ? QStringLiteral("FORMULAR") : QStringLiteral("FORMULAR%1").arg(i);
        const QString folder = VBTools::GetIniDirectory(section, key, QString(), QString(), true);
        s.LayoutFolders[i] = folder.isEmpty() ? QString() : win::withTrailingSeparator(folder);
    }
    QString printerDefaults =
        VBTools::GetIniDirectory(section, QStringLiteral("FORMULARDrucker"), s.LayoutFolders[0], QString(), true, false, true);
    // The first layout folder also serves when the lookup comes back empty despite its default.
    if (printerDefaults.isEmpty())
        printerDefaults = s.LayoutFolders[0];
    s.PrinterDefaultsFolder = printerDefaults.isEmpty() ? QString() : win::withTrailingSeparator(printerDefaults);

    ProjektDefaultsCLS &pd = GLOBAL::ProjektDefaults();
    for (int kind = 0; kind < 4; ++kind) {
        // Page kind 0 has no suffix, so kinds 0 and 2 read "PrintX" and "PrintX2".
        const QString suffix = kind == 0 ? QString() : QString::number(kind);
        QString x, y, font;
        if (!pd.PRNCopyrightSetting.trimmed().isEmpty()) {
            x = profileOr(pd.PRNCopyrightSetting, QStringLiteral("PrintX") + suffix, QStringLiteral("175"));
            y = profileOr(pd.PRNCopyrightSetting, QStringLiteral("PrintY") + suffix, QStringLiteral("175"));
            font = profileOr(pd.PRNCopyrightSetting, QStringLiteral("CopyrightFont") + suffix, QString());
        } else {
            x = VBTools::ReadIni(QStringLiteral("Environment"), QStringLiteral("PrintX") + suffix, QStringLiteral("175")).toString();
            y = VBTools::ReadIni(QStringLiteral("Environment"), QStringLiteral("PrintY") + suffix, QStringLiteral("175")).toString();
            font = VBTools::ReadIni(QStringLiteral("Environment"), QStringLiteral("CopyrightFont") + suffix, QString()).toString();
        }
        // The fraction is dropped before clamping: 20.7 becomes 20 and then 50, and 9000 becomes
        // 2500 here but 500 for Y.
        s.Imprint[kind].X = qBound(50, int(vb::Variant(x).toDouble()), 2500);
        s.Imprint[kind].Y = qBound(50, int(vb::Variant(y).toDouble()), 500);
        s.Imprint[kind].Font = font;
    }
    // A fresh installation gets the default layouts in its first layout folder.
    if (!s.LayoutFolders[0].isEmpty() && QDir(s.LayoutFolders[0]).entryList({QStringLiteral("*.lst"), QStringLiteral("*.crd"), QStringLiteral("*.lbl")}, QDir::Files).isEmpty())
        HygienePrinting::InstallDefaultLayouts(s.LayoutFolders[0]);
    // Needs the temporary folder and the layout folders, and runs after the default layouts so
    // that matching files among them are copied too.
    CopyLayoutAuxFiles();
    // Provisional: IsLLInstalled() needs it just below, and the job handle decides the final
    // value.
    s.EngineStarted = Lib() != nullptr;
    if (!IsLLInstalled())
        return false;
    JobOpen();
    // A job that can't be opened leaves no engine to print with: start-up then
    // offers the notice instead of a program whose every print fails.
    s.EngineStarted = s.Job.JobHandle >= 0;
    return s.EngineStarted;
}

void EnsurePrinting()
{
    // One attempt per process, so a failed start doesn't repeat its messages at every print. Set
    // before InitPrinting, it also makes a nested call return at once.
    static bool tried = false;
    if (tried || S().Job.JobHandle >= 0)
        return;
    tried = true;
    QString section;
    InitPrinting(section);
    // Without an application object there is no quit signal, and the caller has to close the job.
    if (QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { CloseJobIfInstalled(); });
}

// Opens the engine's job and sends it the project's options. The storage base name is set even
// when there is no engine.
void JobOpen()
{
    ModuleState &s = S();
    // A second start closes the job of the first.
    if (s.Job.JobHandle >= 0 && Lib())
        Lib()->jobClose(s.Job.JobHandle);
    SetStorageBaseName();
    report::Library *lib = Lib();
    if (!lib)
        return;
    s.Job.JobHandle = lib->jobOpen(0);
    if (s.Job.JobHandle < 0)
        LanguageBas::ShowMsgVar(26002, QStringLiteral(" %1").arg(s.Job.JobHandle));
    const ProjektDefaultsCLS &pd = GLOBAL::ProjektDefaults();
    lib->setDebug(pd.PRNDebugOn);
    const qint32 job = s.Job.JobHandle;
    static const int options[][2] = {{0, 1},  {1, 0}, {3, 1},  {8, 1},    {9, 0},  {2, 0},  {5, 0},
                                     {47, 0}, {44, 1025}, {51, 0}, {64, 1}, {9, 1}, {46, 0}, {7, 32}};
    // Keep the order of the table: option 9 appears twice, first with 0 and later with 1, and the
    // later value is sent last.
    for (const auto &o : options)
        s.LastResult = lib->setOption(job, o[0], o[1]);
    if (VBTools::ReadIni(QStringLiteral("Environment"), QStringLiteral("MultiPage"), QStringLiteral("0")).toString().trimmed() == QLatin1String("1"))
        s.LastResult = lib->setOption(job, 30, 0);
    if (pd.PRNConvertCRLF)
        s.LastResult = lib->setOption(job, 21, 1);
    if (pd.PRNMultiTabLine)
        s.LastResult = lib->setOption(job, 20, 1);
    if (pd.PRNSkipReturnatendofRTF)
        s.LastResult = lib->setOption(job, 77, 1);
    if (pd.PRNCompressStorageFile)
        s.LastResult = lib->setOption(job, 31, 1);
    s.LastResult = lib->setOptionString(job, 12, QStringLiteral("cmll11ex.llx"));
    s.LastResult = lib->setOptionString(job, 18, pd.PRNSetPrintFormats);
    s.LastResult = lib->setPrinterDefaultsDir(job, s.PrinterDefaultsFolder);
    // Each call above overwrites LastResult, so after a start it holds just the code of this one.
    s.LastResult = lib->setDialogBoxMode(16389);
}

// Leaves JobHandle unchanged; CloseJobIfInstalled sets it to -1 afterwards.
void JobClose()
{
    if (Lib())
        Lib()->jobClose(Job());
}

bool IsLLInstalled()
{
    // Both parts are needed, because the engine can be replaced by null after a successful start.
    return S().EngineStarted && Lib() != nullptr;
}

qint16 GetRequiredLLVersion()
{
    // 0 means that no version was set, and 11 is then used.
    return S().RequiredLLVersion == 0 ? 11 : S().RequiredLLVersion;
}

// Copies the files matching "bla-*.*" from the existing layout folders to the temporary folder.
// The result is 0 even if a copy fails.
qint32 CopyLayoutAuxFiles()
{
    for (int i = 0; i < 4; ++i) {
        const QString folder = S().LayoutFolders[i];
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        QList<VBTools::FileFindRecord> found;
        VBTools::FindFiles(folder, 0, QStringLiteral("bla-*.*"), found);
        for (const auto &f : found)
            VBTools::CopyFileFailed(win::joinPath(f.Folder, f.Name), win::joinPath(S().TempFolder, VBTools::ExtractFileName(f.Name)));
    }
    return 0;
}

// Shows the message for an engine code and hands the code back as a positive number, so callers
// that need the sign pass a copy.
void ReportLLError(qint32 &code, const QString &detail)
{
    const qint32 n = code < 0 ? -code : code;
    code = n;
    // Codes from 1000 up have their own message range: -5 shows 21005, and -1003 shows 25003.
    const int message = n >= 1000 ? 24000 + n : 21000 + n;
    if (detail.isEmpty())
        LanguageBas::ShowMsg(message, 0);
    else
        LanguageBas::ShowMsgDetail(message, detail);
}

void LoadPrintSettings(const QString &profile)
{
    PrintJobState &j = S().Job;
    const QString sec = QStringLiteral("PRNSETTING");
    j.DBID = qint16(VBTools::GetProfileLong(profile, sec, QStringLiteral("DBID")));
    // Flags are stored as -1 and 0. Here any number but 0 turns the flag on, while
    // ISARCHIVFORMULAR below accepts only 1.
    j.PREVIEW = VBTools::GetProfileLong(profile, sec, QStringLiteral("PREVIEW")) != 0 ? -1 : 0;
    j.SHOWMODE = qint16(VBTools::GetProfileLong(profile, sec, QStringLiteral("SHOWMODE")));
    j.PROJECTTYPE = VBTools::GetProfileLong(profile, sec, QStringLiteral("PROJECTTYPE"));
    j.ISARCHIVFORMULAR = VBTools::GetProfileLong(profile, sec, QStringLiteral("ISARCHIVFORMULAR")) == 1 ? -1 : 0;
    j.SORTORDER = qint16(VBTools::GetProfileLong(profile, sec, QStringLiteral("SORTORDER")));
    SetFormularName(VBTools::GetProfileValue(profile, sec, QStringLiteral("FORMULARNAME")));
    SetFormularPath(VBTools::GetProfileValue(profile, sec, QStringLiteral("FORMULARPATH")));
}

void SetFormularName(const QString &name) { S().Job.FORMULARNAME = name; }
QString GetFormularName() { return S().Job.FORMULARNAME; }
// Despite the parameter's name, DesignLayoutInPath expects a complete file path in this field.
void SetFormularPath(const QString &folder) { S().Job.FORMULARPATH = folder; }
void SetDBID(qint16 n) { S().Job.DBID = n; }
qint16 GetDBID() { return S().Job.DBID; }
void SetLastDBID(qint16 n) { S().LastDBID = n; }
qint16 GetLastDBID() { return S().LastDBID; }
void SetPreview(bool flag) { S().Job.PREVIEW = flag ? -1 : 0; }
bool GetPreview() { return S().Job.PREVIEW != 0; }
bool IsPrinting() { return S().Job.Printing != 0; }
qint16 GetProjectType() { return qint16(S().Job.PROJECTTYPE); }
void SetSortOrder(qint16 n) { S().Job.SORTORDER = n; }
qint16 GetSortOrder() { return S().Job.SORTORDER; }
qint16 GetJobHandle() { return qint16(S().Job.JobHandle); }
qint16 GetLastPrintResult() { return qint16(S().LastPrintResult); }
bool IsUserAbort() { return S().LastPrintResult == PrintResultUserAbort; }
bool GetDesignMode() { return S().DesignMode; }
QString GetTempPath() { return S().TempFolder; }
// Only stores the folder; JobOpen, PrintEnd and PrintDiscard pass it to the engine.
void SetPrinterDefaultsPath(const QString &folder) { S().PrinterDefaultsFolder = folder; }
void SetRequiredLLVersion(qint16 n) { S().RequiredLLVersion = n; }

void SetStorageBaseName()
{
    // The closing dot belongs to the name: PrintEnd adds "LL" to it, so a program named Demo gets
    // "DemoPRINTING.LL".
    S().StorageBaseName = GLOBAL::ProjektDefaults().ProgrammName + QLatin1String("PRINTING.");
}

void CloseJobIfInstalled()
{
    if (IsLLInstalled()) {
        JobClose();
        // Marks the job as closed, so a later JobOpen or ResetState doesn't close it a second
        // time.
        S().Job.JobHandle = -1;
    }
}

}  // namespace PRNTOOLS
