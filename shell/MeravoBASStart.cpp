/*
 * Takes the program from its command line to the shown main window, and reads the project settings
 * it needs on the way. Main is one fixed sequence in which later steps build on earlier ones: the
 * instance lock before the INI file, the folders before the start database, the login before the
 * rights. Much of the data passes through the settings cells: applyProjektSettings fills them from
 * the clinic record, Main adjusts the rights, then setProjectDefaultsSecond and applyRights carry
 * them into the project defaults, the print service and the menus. A step that fails leaves
 * through giveUp or end, which both close the databases.
 */
#include "shell/MeravoBASStart.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <memory>

#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "data/SQLDefinition.h"
#include "framework/EditDialogs.h"
#include "framework/EditEditor.h"
#include "framework/HandlerWait.h"
#include "framework/MainWindowService.h"
#include "framework/OCXTools.h"
#include "framework/PrintStartService.h"
#include "platform/ui/ExitService.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "shell/ArbeitsPlatzCls.h"
#include "shell/DataInitializeStart.h"
#include "shell/Login.h"
#include "shell/ShellStartDatabase.h"
#include "shell/ShellState.h"
#include "shell/StartupShellServices.h"
#include "shell/User.h"
#include "util/CmdLineParameterCls.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsIni.h"
#include "util/VBToolsProfile.h"

namespace MeravoBAS {

namespace {

using framework::MenuArray;

// What outlives Main: the help file's path and the instance lock, which must be held as long as
// the program runs.
struct State {
    QString helpFile;
    std::unique_ptr<QLockFile> lock;
};
State &state()
{
    // Built at the first call and destroyed at program exit; the lock's destructor then releases a
    // lock still held.
    static State s;
    return s;
}

// Start-up gives up: the language database is closed before the program ends
// (or, where a called step has ended it already, before Main returns).
bool giveUp()
{
    // Main also comes here before either database was opened, so both close calls have to cope
    // with nothing being open.
    LanguageBas::CloseLanguageDB();
    // The start database too: its log goes with it.
    DBTOOLS::CloseDB();
    return false;
}

// For failures no called step has dealt with: closes the databases first, then asks the exit
// service to end the program. The result is always false, so Main can write "return end();" and
// stop there should the exit call return.
bool end(int code = 1)
{
    giveUp();
    ui::ExitService::instance().exitProgram(code);
    return false;
}

// What the missing-INI message adds: where the search looked (when the name
// was searched, not given) and how an installation is made.
QString iniSearchHint(const QString &iniName)
{
    const win::Environment &env = win::Environment::instance();
    QString hint;
    QStringList looked;
    // A name with a folder part is the only file looked at. A bare name means the search went
    // through two file names in two folders, so four paths are checked for broken links below.
    if (!win::hasSeparator(iniName)) {
        hint += QStringLiteral("\r\n\r\nGesucht wurden Meravo.INI und Meravo6.INI in:\r\n%1\r\n%2")
                    .arg(env.windowsFolder(), env.programFolder());
        for (const QString &folder : {env.windowsFolder(), env.programFolder()})
            for (const char *name : {"Meravo.INI", "Meravo6.INI"})
                looked.append(win::findPathNoCase(folder + QLatin1String(name)));
    } else {
        looked.append(iniName);
    }
    // A link whose installation is gone (deleted, renamed, on a disk that is
    // not mounted) looks like no file at all: it is named with its target.
    for (const QString &file : looked) {
        const QFileInfo link(file);
        if (link.isSymLink() && !link.exists())
            hint += QStringLiteral("\r\n\r\n%1 verweist auf %2; diese Datei gibt es nicht (gelöscht, verschoben "
                                   "oder auf einem Laufwerk, das nicht eingebunden ist).")
                        .arg(file, link.symLinkTarget());
    }
    return hint + QStringLiteral("\r\n\r\nEine Installation legt \"meravo-install <Ordner>\" an und verknüpft "
                                 "sie als Meravo.INI im ersten dieser Ordner; eine andere startet "
                                 "\"meravo .INI=<Ordner>/Meravo.INI\".");
}

// Main shows messages before InitLanguage has run (second instance, missing INI file), so the
// title must be obtainable without the language database.
int box(const QString &text, int style)
{
    return ui::MessageService::instance().show(text, LanguageBas::ProgramTitle(), style);
}

vb::Variant cell(qint16 index)
{
    return VBTools::GetGlobalValue(index);
}

void setCell(qint16 index, const vb::Variant &value)
{
    VBTools::SetGlobalValue(index, value);
}

// The previous-instance test: a lock file in the user's own runtime folder,
// so another user's program never counts; a dead holder's lock is stale.
// Who holds the lock that keeps a second instance from starting.
enum class InstanceLock { Ours, Another, NotMade };

// Tries once, without waiting. lockPath is filled only when a lock is really attempted; the
// NotMade message needs it.
InstanceLock takeInstanceLock(QString *lockPath)
{
    // A repeated call in the same process keeps its lock. A second QLockFile on the same path
    // would find the first one's and report another instance.
    if (state().lock && state().lock->isLocked())
        return InstanceLock::Ours;
    const QString folder = win::runtimeFolder();
    // Without a runtime folder there is no place for the lock: start-up goes on, and nothing is
    // held.
    if (folder.isEmpty())
        return InstanceLock::Ours;
    *lockPath = QDir(folder).filePath(QStringLiteral("meravo.lock"));
    auto lock = std::make_unique<QLockFile>(*lockPath);
    // With 0 a lock never goes stale by age. Under Qt's default of 30 seconds, a program running
    // longer than that could lose its lock to a second start; a lock whose process has died is
    // still recognised.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        // Only a lock held by a running program means another instance; a
        // lock that cannot be written (a full disk) is not one.
        return lock->error() == QLockFile::LockFailedError ? InstanceLock::Another : InstanceLock::NotMade;
    // Handing the lock over keeps it: a QLockFile unlocks when destroyed, so as a local object it
    // would be gone on return.
    state().lock = std::move(lock);
    return InstanceLock::Ours;
}

void findHelpFile()
{
    const QString folder = win::Environment::instance().programFolder();
    // Cleared first, so that a repeated start does not keep a path that no longer exists. Of the
    // two names, the first one found wins.
    state().helpFile.clear();
    for (const char *name : {"Meravo.chm", "Meravo6.chm"}) {
        const QString path = folder + QLatin1String(name);
        if (QFileInfo::exists(path)) {
            state().helpFile = path;
            return;
        }
    }
}

// The values that need no database. They are set early because reading the settings later
// overwrites some of them, SeekTabColorStyle for one.
void setProjectDefaultsFirst()
{
    ProjektDefaultsCLS &d = GLOBAL::ProjektDefaults();
    d.PRNConvertCRLF = true;
    d.PRNMultiTabLine = true;
    d.PRNShowCopies = true;
    d.UseNewCopyright = true;
    d.NewStyle = true;
    d.PRNDebugOn = false;
    d.SQLDebug = false;
    d.StdTextDBID = 19;
    d.SeekTabColorStyle = 1;
}

// The values that come from the settings cells. It must run after applyProjektSettings has filled
// them, or the imprint positions and the search tab flag would be taken from unfilled cells.
void setProjectDefaultsSecond()
{
    ProjektDefaultsCLS &d = GLOBAL::ProjektDefaults();
    d.PRNAttribute = DBTOOLS::MakeFlagString({30});
    d.SCHideSeektab = cell(VBTools::GVSuchtabUnsichtbar).toBool();
    d.CopyrightX = cell(VBTools::GVCopyrightX).toLong();
    d.CopyrightY = cell(VBTools::GVCopyrightY).toLong();
    framework::PrintStartService &print = framework::PrintStartService::instance();
    for (int i = 0; i < framework::ImprintKinds; ++i) {
        framework::ImprintEntry e;
        e.x = cell(qint16(VBTools::GVCopyrightX + i)).toLong();
        e.y = cell(qint16(VBTools::GVCopyrightY + i)).toLong();
        e.font = cell(qint16(VBTools::GVCopyrightFont + i)).toString();
        print.SetImprint(i, e);
    }
}

// Menus and toolbar by the user's rights.
void applyRights(framework::MainWindowService &w)
{
    // Main may already have raised both cells for a maintenance supervisor, so this has to run
    // after that. One right governs the edit and extras items, the other the file items and
    // toolbar buttons 8 to 12.
    const bool edit = cell(VBTools::GVBearbeiten).toBool();
    const bool layout = cell(VBTools::GVLayout).toBool();
    for (int item : {35, 40, 45, 47, 48, 50, 60})
        w.setMenuItemVisible(MenuArray::Bearbeiten, item, edit);
    for (int item : {5, 20, 25, 30})
        w.setMenuItemVisible(MenuArray::Extras, item, edit);
    for (int item : {79, 80, 84})
        w.setMenuItemVisible(MenuArray::Datei, item, layout);
    for (int button = 8; button <= 12; ++button)
        w.setToolbarButtonVisible(button, layout);
}

}  // namespace

QString HelpFile()
{
    return state().helpFile;
}

void ReleaseInstanceLock()
{
    // Destroying the lock object unlocks it and removes its file; the next Main can then take the
    // lock anew.
    state().lock.reset();
}

bool Main(const QString &commandLine)
{
    // Static because its address is installed below and is used long after this function has
    // returned. The two clears drop what an earlier call in the same process left behind.
    static shell::StartupShellServices services;
    services.iniFile.clear();
    services.folders.clear();
    util::ShellServices::install(&services);
    shell::InstallStartDatabase();
    Edit::InstallEditorDialogs();
    OCXTools::InstallFormStyler();

    // 1. Command line.
    CmdLineParameterCls &cmd = GLOBAL::CmdLineParameter();
    cmd.setCommandLine(commandLine);
    cmd.SetCmdLineParameter({QStringLiteral("INI"), QStringLiteral("VB")});
    const QString ini = cmd.Item(QStringLiteral("INI"));
    // Has to precede GetIniDatei further down. Without the parameter nothing is set, and the INI
    // file is searched for.
    if (!ini.isEmpty())
        DataInitialize::SetIniDatei(ini);
    // Only the exact text "1" turns it on; a missing parameter or "01" leaves it off.
    shell::Entwicklermodus() = cmd.Item(QStringLiteral("VB")) == QLatin1String("1");

    // 2.-5. Help file, editor look-ups, settings table, project defaults.
    findHelpFile();
    Edit::SetUseRTFText(true);
    VBTools::InitGlobalValues(400);
    setCell(VBTools::GVEdition, vb::Variant(qint32(30)));
    setCell(VBTools::GVProduktID, vb::Variant(qint32(30)));
    setProjectDefaultsFirst();

    // 6.-7. The main window, hidden; a second instance ends here.
    framework::MainWindowService *w = framework::MainWindowService::instance();
    // Null when the caller has installed no main window; none of the later steps could do without
    // it.
    if (!w)
        return end();
    // The window is loaded here but shown only by showWindow in step 28, once rights, menus and
    // caption are settled.
    w->load();
    QString lockPath;
    switch (takeInstanceLock(&lockPath)) {
    case InstanceLock::Ours:
        break;
    case InstanceLock::Another:
        box(QStringLiteral("Programm wurde bereits gestartet ! "), ui::Critical | ui::OkOnly);
        return end();
    case InstanceLock::NotMade:
        box(QStringLiteral("Die Sperrdatei %1, die einen zweiten Start des Programms verhindert, kann nicht "
                           "angelegt werden. Bitte prüfen Sie, ob ihr Ordner beschreibbar ist und Platz bietet.")
                .arg(QDir::toNativeSeparators(lockPath)),
            ui::Critical | ui::OkOnly);
        return end();
    }

    // 8.-11. INI file, folders, start database.
    win::Environment::instance().windowsFolder();
    const QString iniName = DataInitialize::GetIniDatei();
    if (!VBTools::IniFileExists()) {
        box(iniName + QStringLiteral(" nicht gefunden") + iniSearchHint(iniName), ui::Critical | ui::OkOnly);
        return end();
    }
    // The second step runs only if the first succeeded. giveUp rather than end: it closes the
    // databases without asking for the program's end a second time.
    if (!DataInitialize::ReadFolders() || !DataInitialize::EnsureStartDatabase())
        return giveUp();

    // 12. The start database, exclusively (each write holds the file alone
    // for its moment; waiting at the log-in holds nothing); a foreign file is
    // refused before the open for writing could change it. Another
    // workstation's write under way is waited for.
    DBTOOLS::ReadServerDefinition();
    // Depends on the server definition read just before: on a server there is no file to test, so
    // the check is skipped. The path is looked up without regard to case.
    if (!DBTOOLS::IsServer() && !DataInitialize::StartDatabaseFit(win::findPathNoCase(
                                    DataInitialize::GetPfad(1) + DataInitialize::GetStartDBName())))
        return giveUp();
    if (!DataInitialize::OpenStartDatabaseAtStart())
        return end();

    // 13.-15. Last user, texts, table registry.
    ArbeitsPlatzCls::instance().LastUser(
        VBTools::ReadIni(QStringLiteral("Environment"), QStringLiteral("LastUser"), vb::Variant(QString())).toString());
    LanguageBas::InitLanguage(6000);
    // InitLanguage returns no result here, so its success is read from whether the language
    // database is open.
    if (!LanguageBas::IsLanguageDBOpen())
        return giveUp();
    DBTOOLS::InitTabRegistry(400);
    DataInitialize::InitTabellen();

    // 16. The login window as splash screen.
    auto *login = new Login(nullptr);
    // The window may delete itself when it closes, so from here on the code asks Login::current()
    // and never uses this pointer again.
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->show();
    login->repaint();
    // Lets the pending window events through, so that the login window is drawn before the longer
    // database work starts.
    framework::RunEvents();

    // 17. Clinic record, login, project settings, current data database.
    if (!DataInitialize::CheckStartDB(false)) {
        if (Login::current())
            delete Login::current();
        return giveUp();
    }

    // 18.-20. Last user, cells, rights.
    VBTools::WriteIni(QStringLiteral("Environment"), QStringLiteral("LastUser"),
                      vb::Variant(ArbeitsPlatzCls::instance().LastUser()));
    setCell(VBTools::GVImportExportCodes, vb::Variant(qint32(0)));
    setCell(VBTools::GVLoeschAbfrage, vb::Variant(qint32(1)));
    User::SetUserRechte();
    // Must follow SetUserRechte, so that the user's own rights cannot replace these. A maintenance
    // supervisor gets editing, layout and supervisor rights whatever the user record grants.
    if (cell(VBTools::GVWartungSupervisor).toBool()) {
        setCell(VBTools::GVBearbeiten, vb::Variant(true));
        setCell(VBTools::GVLayout, vb::Variant(true));
        setCell(VBTools::GVSupervisor, vb::Variant(true));
    }

    // 21. The report layer; without it, the notice.
    if (!framework::PrintStartService::instance().InitPrinting(QString())) {
        VBTools::WaitCursorOff();
        if (framework::PrintStartService::instance().ShowLLMessageFrm(w->widget())) {
            if (Login::current())
                delete Login::current();
            return giveUp();
        }
    }

    // 22. Status bar and the items start-up shows or hides.
    w->setStatusPanel(4, VBTools::ReadIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"),
                                          vb::Variant(QStringLiteral("Meravo50.mdb")))
                             .toString());
    // These extras items do not overlap with those applyRights switches, so the order of the two
    // does not matter.
    for (int item : {60, 50, 45})
        w->setMenuItemVisible(MenuArray::Extras, item, true);
    for (int item : {65, 70})
        w->setMenuItemVisible(MenuArray::Extras, item, false);
    // Follows the layout right, like the file items 79, 80 and 84 in applyRights.
    w->setMenuItemVisible(MenuArray::Datei, 85, cell(VBTools::GVLayout).toBool());

    // 23. The login window goes.
    if (Login::current())
        delete Login::current();
    VBTools::WaitCursorOff();

    // 24.-27. Project defaults, imprint table, rights, caption.
    setProjectDefaultsSecond();
    applyRights(*w);
    // Copied after the supervisor's override, so the copy holds the right actually in force.
    setCell(VBTools::GVBearbeitenKopie, cell(VBTools::GVBearbeiten));
    w->setTopMenuVisible(600, cell(VBTools::GVWartungSupervisor).toBool());
    w->setCaption(QString(QChar(174)) + QStringLiteral("  ") + shell::AppTitle() + QStringLiteral("   ( ") +
                  shell::KlinikDaten().BEZEICH.trimmed() + QStringLiteral(" )"));

    // 28.-30. Show, upgrade, rights of the project defaults.
    w->showWindow();
    // Comes after showWindow because the upgrade shows its progress and messages over the main
    // window. True also means that no upgrade was needed; false follows a failed upgrade or a wait
    // the user cancelled.
    if (!UpdateDBVersion())
        return end();
    ProjektDefaultsCLS &d = GLOBAL::ProjektDefaults();
    d.UserCanDel = true;
    d.UserCanNew = true;
    d.UserCanModify = true;
    VBTools::WaitCursorOff();
    return true;
}

// Shows the entry as it would stand in the INI file, "[section]" with "key=folder" below it, the
// folder being the one GetPfad returns for this number. It gives no result, so a caller has to
// stop by itself afterwards.
void ZeigePfadFehler(const QString &section, const QString &keyShown, const QString &hint, qint16 folder)
{
    const QString text = DataInitialize::GetIniDatei() + QStringLiteral(" enthält folgenden fehlerhaften Dateipfad:") +
                         QStringLiteral("\r\n\r\n[") + section + QStringLiteral("]\r\n") + keyShown +
                         QStringLiteral("=") + DataInitialize::GetPfad(folder) + QStringLiteral("\r\n\r\n") + hint +
                         QStringLiteral("\r\n\r\nBitte korrigieren Sie den Eintrag.\r\n\r\nMeravo wird beendet !");
    box(text, ui::Exclamation | ui::OkOnly);
    end();
}

namespace {

QString applyProjektSettings(const db::Recordset &rs);

// True only with a usable record set in rs. With silent the error is not shown but stays with the
// database layer, where LoadProjektSettingsAtStart fetches it.
bool openProjektSettings(DBTOOLS::RecordsetPtr &rs, bool silent)
{
    SQLDefinition q;
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    q.SQLSelect(QStringLiteral("KL_SETTING"));
    q.SQLFrom(vb::Variant(qint16(1)));
    return DBTOOLS::OpenRS(rs, q.SQL(), db::dbOpenSnapshot, q.SQLRecordMode(), silent) && rs;
}

}  // namespace

// Cannot tell a failed read from an empty setting, as both give ""; a caller that must know uses
// the overload with the bool result.
QString LoadProjektSettings()
{
    QString setting;
    LoadProjektSettings(setting);
    return setting;
}

bool LoadProjektSettings(QString &setting)
{
    DBTOOLS::RecordsetPtr rs;
    if (!openProjektSettings(rs, false))
        return false;
    // Assigned only after a successful read. A clinic table without a row counts as success and
    // gives "".
    setting = applyProjektSettings(*rs);
    return true;
}

bool LoadProjektSettingsAtStart()
{
    DBTOOLS::RecordsetPtr rs;
    // The read may be tried several times, hence silently: an error box for each refused attempt
    // would get in the way. The lambda fills the outer rs, so the record set of the successful
    // attempt is still there for the Read case.
    switch (DataInitialize::ReadWaitingForOthers([&rs] { return openProjektSettings(rs, true); })) {
    case DataInitialize::WaitedRead::Read:
        applyProjektSettings(*rs);
        return true;
    case DataInitialize::WaitedRead::Cancelled:
        ui::ExitService::instance().exitProgram(1);
        return false;
    case DataInitialize::WaitedRead::Failed:
        break;
    }
    // Shows the error that the silent read held back.
    DBTOOLS::ShowDBErrors();
    // True although nothing was read: false is kept for the user's cancelling. Start-up goes on
    // with the cells as they were.
    return true;
}

namespace {

// KL_SETTING is a ProfileText: INI-style sections in one text.
QString applyProjektSettings(const db::Recordset &rs)
{
    // Without a clinic row no cell is touched. A row with an empty text differs: it runs through
    // all assignments below and overwrites the cells.
    if (rs.eof())
        return QString();
    // A Null setting becomes an empty text, so the look-ups below need no case for it.
    const vb::Variant setting(DBTOOLS::NoNull(rs.value(0)).toString());
    const QString E = QStringLiteral("EINSTELLUNGEN");
    auto text = [&](const QString &key) { return VBTools::GetProfileValue(setting, E, key); };
    // Val takes the leading number of a text: "12 mm" gives 12, and a text that starts with no
    // number gives 0.
    auto number = [&](const QString &key) { return vb::Variant(vb::Val(text(key))); };
    auto whole = [&](const QString &key) { return VBTools::GetProfileLong(setting, E, key); };
    auto flag01 = [&](const QString &key) {
        return VBTools::GetProfileLong(setting, E, key, vb::Variant(qint32(0)), vb::Variant(qint32(1))) == 1;
    };

    setCell(VBTools::GVHygieneplan, number(QStringLiteral("Hygieneplan")));
    setCell(VBTools::GVDesinfektionsplan, number(QStringLiteral("Desinfektionsplan")));
    setCell(VBTools::GVProtokolliste, number(QStringLiteral("Protokolliste")));
    setCell(VBTools::GVAushang, number(QStringLiteral("AUSHANG")));
    setCell(VBTools::GVCopyrightX, number(QStringLiteral("CopyrightX")));
    setCell(VBTools::GVCopyrightY, number(QStringLiteral("CopyrightY")));
    setCell(VBTools::GVCopyrightFont, vb::Variant(text(QStringLiteral("CopyrightFont"))));
    setCell(VBTools::GVLeerZeilenWeg, vb::Variant(text(QStringLiteral("LeerZeilenWeg"))));
    const QString sizeText = text(QStringLiteral("EDITFONTSIZE"));
    // A blank entry is settled here as size 8; other text goes to GetProfileLong together with the
    // values 8 and 20.
    const qint32 size = sizeText.trimmed().isEmpty()
                            ? 8
                            : VBTools::GetProfileLong(setting, E, QStringLiteral("EDITFONTSIZE"), vb::Variant(qint32(8)),
                                                      vb::Variant(qint32(20)));
    GLOBAL::ProjektDefaults().SetEditorDefaultFont(text(QStringLiteral("EDITFONT")), size);
    for (int n = 1; n <= 3; ++n) {
        const QString digit = QString::number(n);
        setCell(qint16(VBTools::GVCopyrightX + n), number(QStringLiteral("CopyrightX") + digit));
        setCell(qint16(VBTools::GVCopyrightY + n), number(QStringLiteral("CopyrightY") + digit));
        setCell(qint16(VBTools::GVCopyrightFont + n), vb::Variant(text(QStringLiteral("CopyrightFont") + digit)));
    }
    setCell(VBTools::GVAlteVariablen, number(QStringLiteral("AlteVariablen")));
    // Stands in section "FUNCTION", so the helpers bound to "EINSTELLUNGEN" cannot read it.
    setCell(VBTools::GVMultiClient,
            vb::Variant(VBTools::GetProfileValue(setting, QStringLiteral("FUNCTION"), QStringLiteral("Multiclient"))));
    setCell(VBTools::GVDoppelt, number(QStringLiteral("Doppelt")));
    // Compared as text, while the next cell is compared as a number: "01" is false here but true
    // for BereichFilter.
    setCell(VBTools::GVSuchtabUnsichtbar, vb::Variant(text(QStringLiteral("SuchtabUnsichtbar")) == QLatin1String("1")));
    setCell(VBTools::GVBereichFilter, vb::Variant(vb::Val(text(QStringLiteral("BereichFilter"))) == 1.0));
    setCell(VBTools::GVDruckbest, vb::Variant(whole(QStringLiteral("Druckbest"))));
    GLOBAL::ProjektDefaults().SCDisplayNotFound = whole(QStringLiteral("GefundenMelden")) == 1;
    setCell(VBTools::GVAutoCodeVerg, vb::Variant(whole(QStringLiteral("AutoCodeVerg"))));
    setCell(VBTools::GVNoLCase, vb::Variant(flag01(QStringLiteral("NoLCase"))));
    setCell(VBTools::GVSetHTMLAnkermarke, vb::Variant(flag01(QStringLiteral("SetHTMLAnkermarke"))));

    const QString T = QStringLiteral("TRENNER");
    // Both arrays are read with the same index, so a new separator needs its cell and its key at
    // the same position and a higher loop bound.
    const qint16 separators[] = {VBTools::GVTrennerDesinfektKonzentration, VBTools::GVTrennerDesinfektDesinfekt,
                                 VBTools::GVTrennerObjekte, VBTools::GVTrennerWann, VBTools::GVTrennerPersonal};
    const char *keys[] = {"DesinfektKonzentration", "DesinfektDesinfekt", "Objekte", "Wann", "Personal"};
    // Taken from the INI file and not from the clinic record's text, so the separators are not
    // part of the text returned at the end.
    for (int i = 0; i < 5; ++i)
        setCell(separators[i], VBTools::ReadIni(T, QLatin1String(keys[i]), vb::Variant(QString())));

    // A style that is not a number keeps the default 1.
    const QString style = text(QStringLiteral("SeekTabColorStyle")).trimmed();
    bool ok = false;
    const int value = style.toInt(&ok);
    // "3" gives 3 and "0" gives 0, while an empty text or "blau" gives 1, the value
    // setProjectDefaultsFirst also sets.
    GLOBAL::ProjektDefaults().SeekTabColorStyle = style.isEmpty() || !ok ? 1 : value;
    // The text goes back whole, including sections not evaluated here, such as "AKTUALISIERUNG",
    // in which the schema upgrade names its backup.
    return setting.toString();
}

}  // namespace

}  // namespace MeravoBAS
