#include "shell/DataInitializeStart.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/GAUGE.h"
#include "framework/HandlerWait.h"
#include "framework/MainWindowService.h"
#include "platform/db/Compact.h"
#include "platform/db/FileSystemKind.h"
#include "platform/db/ReasonKinds.h"
#include "platform/db/SqliteBackend.h"
#include "platform/ui/ExitService.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "platform/win/WholeFile.h"
#include "shell/ArbeitsPlatzCls.h"
#include "shell/Login.h"
#include "shell/MeravoBASStart.h"
#include "shell/Passwords.h"
#include "shell/ShellState.h"
#include "shell/User.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/SystemReason.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsIni.h"
#include "util/VBToolsProtocol.h"

namespace DataInitialize {

namespace {

const qint16 ClinicTable = 1;
const qint16 UserTable = 54;
// The databases of folder 1 that an older installation's copy left as they were.
constexpr int MsgMigrationKept = 9425;
const QString StartDBName = QStringLiteral("Meravo.mdb");
constexpr int MsgPasswordsNotHashed = 6032;
// The data database named in the INI file exists but does not open.
constexpr int MsgDataFileNotOpened = 9429;
// A reopen of the data database whose path cannot be looked up.
constexpr int MsgDataFileUnreachable = 9430;
// The gauge's text while start-up waits for another workstation's write,
// and the reason 9429 gives when that has not ended within the wait.
constexpr int MsgWaitingForOther = 9431;
constexpr int MsgOtherStillWriting = 9432;
// How long one try waits for another connection's lock while a wait shows.
constexpr int ShortTryMs = 250;
// A form's wait: "Abbrechen" keeps the session on the database it has.
constexpr int MsgFormWaitQuestion = 9451;
// A form could not open the start database or reopen the data database.
constexpr int MsgStartNotOpened = 9452;
constexpr int MsgDataFileNotReopened = 9453;
// Why a database file cannot be worked in.
constexpr int MsgFileUnreadable = 9522;
constexpr int MsgFileReadOnly = 9523;
constexpr int MsgFolderReadOnly = 9524;
// A folder of the INI file that cannot be looked up now.
constexpr int MsgFolderUnreachable = 9525;
constexpr int MsgStartUnusable = 9526;

std::function<void()> &dataFileOpenedHook()
{
    static std::function<void()> hook;
    return hook;
}

int &waitLimit()
{
    static int milliseconds = 60000;
    return milliseconds;
}

// Lets the window events run for a moment before the next attempt.
void pauseBriefly()
{
    framework::RunEventsFor(200);
}

void endProgram(int code = 1)
{
    ui::ExitService::instance().exitProgram(code);
}

int box(const QString &text, int style)
{
    return ui::MessageService::instance().show(text, LanguageBas::ProgramTitle(), style);
}

QString iniText(const QString &section, const QString &key, const QString &defaultValue = QString())
{
    return VBTools::ReadIni(section, key, vb::Variant(defaultValue)).toString();
}

void writeIni(const QString &section, const QString &key, const QString &value)
{
    VBTools::WriteIni(section, key, vb::Variant(value));
}

bool folderExists(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    return QFileInfo(win::findPathNoCase(folder)).isDir();
}

QString nativeFile(const QString &path)
{
    return win::findPathNoCase(path);
}

QString systemReason(int code)
{
    return util::SystemReason(code);
}

std::function<int(const QString &, int)> &fileAccessHook()
{
    static std::function<int(const QString &, int)> hook;
    return hook;
}

// errno of this user's `mode` access to `path` (0 when granted).
int accessError(const QString &path, int mode)
{
    if (fileAccessHook())
        if (const int refused = fileAccessHook()(path, mode))
            return refused;
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

using PathNow = db::DatabasePath;

// The folder where a share that `missing` lies on is mounted, when that
// share is not connected now; "" otherwise. The rule: the deepest folder
// of the path that is there is empty and nothing is mounted on it (it lies
// on its parent's file system). A path goes on below a folder only when
// something is in it; a mount folder is empty when its share is not
// mounted, and so the rest of the path is missing because the share is not
// connected, not because the entry is wrong. A folder of the path that is
// there and not empty (a misspelt name beside the real one), or a file in
// the path's way, is a wrong entry as before.
QString unmountedShareOf(const QString &missing)
{
    QString at = QDir::cleanPath(QDir(QDir::rootPath()).absoluteFilePath(missing));
    for (;;) {
        const QString up = QFileInfo(at).path();
        if (up == at)
            return QString();
        struct stat st = {};
        if (::lstat(QFile::encodeName(up).constData(), &st) == 0) {
            struct stat parent = {};
            const QString upper = QFileInfo(up).path();
            if (!S_ISDIR(st.st_mode) || upper == up ||
                ::stat(QFile::encodeName(upper).constData(), &parent) != 0 || parent.st_dev != st.st_dev)
                return QString();
            return QDir(up).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) ? up
                                                                                                        : QString();
        }
        if (errno != ENOENT)
            return QString();
        at = up;
    }
}

PathNow lookUp(const QString &path)
{
    return db::lookUpDatabasePath(path);
}

bool isSqliteFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Whether the open for writing leaves the file as it is: a database already
// in WAL mode (header bytes 18 and 19) with no log beside it that a close
// would write back, on a local file system (on a share the open switches it
// to the rollback journal).
bool opensUnchanged(const QString &path)
{
    if (QFile::exists(path + QStringLiteral("-wal")) || db::onNetworkFileSystem(path))
        return false;
    // Magic and mode from one unbuffered read of the header's start.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray head = f.read(20);
    return head.size() == 20 && head.startsWith(QByteArray("SQLite format 3\0", 16)) && head.endsWith("\2\2");
}

// Takes the older version's database `file` of `oldDir` over into `newDir`
// under the same name, never over a file there. The file there gets the
// journal mode of folder 1's file system (rollback on a share), however the
// older one was kept: a database whose log holds committed rows, or one in
// WAL mode bound for a share, is copied with its log (never its
// shared-memory file) into a folder of the program's own and compacted from
// there into folder 1, so that the engine takes the log in without writing
// beside the older file. Any other file is copied byte for byte. The result
// is written under a name of its own and moved into place. False with the
// reason; `taken` tells that a file of that name came first.
bool takeOverDatabase(const QDir &oldDir, const QDir &newDir, const QString &file, bool &taken, QString &reason)
{
    taken = false;
    const QString source = oldDir.filePath(file);
    const QString target = newDir.filePath(file);
    const QString making = target + QStringLiteral(".unfinished");
    const bool withLog = QFileInfo::exists(source + QStringLiteral("-wal"));
    if (withLog || (db::headerInWalMode(source) && db::onNetworkFileSystem(making))) {
        QTemporaryDir work;
        if (!work.isValid()) {
            reason = work.errorString();
            return false;
        }
        const QString copy = work.filePath(QStringLiteral("copy.mdb"));
        db::ErrorList errors;
        if (!win::copyWholeFile(source, copy, &reason) ||
            (withLog && !win::copyWholeFile(source + QStringLiteral("-wal"), copy + QStringLiteral("-wal"), &reason)))
            return false;
        if (!db::compactDatabaseFile(copy, making, errors)) {
            reason = errors.description();
            return false;
        }
    } else if (!win::copyWholeFile(source, making, &reason)) {
        return false;
    }
    db::shareWithFolderGroup(making);
    const int code = win::moveWithoutReplacing(making, target);
    if (code == 0)
        return true;
    QFile::remove(making);
    taken = code == EEXIST;
    reason = systemReason(code);
    return false;
}

void fillClinic(const db::Recordset &rs)
{
    auto text = [&rs](const char *column) { return DBTOOLS::NoNull(rs.value(QString::fromLatin1(column))).toString(); };
    shell::KlinikDatenRec &k = shell::KlinikDaten();
    k.CODEAsStored = text("KL_CODE");
    k.CODE = k.CODEAsStored.trimmed();
    k.RECID = qint16(rs.value(u"KL_RECID").toLong());
    k.BEZEICH = text("KL_BEZEICH");
    k.NAME2 = text("KL_NAME2");
    k.STRASSE = text("KL_STRASSE");
    k.PLZ = text("KL_PLZ");
    k.ORT = text("KL_ORT");
    k.TEL = text("KL_TEL");
    k.FAX = text("KL_FAX");
    k.ARZTLEIT = text("KL_ARZTLEIT");
    k.LEITOARZT = text("KL_LEITOARZT");
    k.HYGBEAUFTR = text("KL_HYGBEAUFTR");
    k.HFK = text("KL_HFK");
    k.DBVERSION = qint32(vb::Val(text("KL_DBVERSION")));
    k.SETTING = text("KL_SETTING");
    k.INFO = text("KL_INFO");
    shell::PublishKlinikDaten();
}

// The start database is of the wrong kind: one message and the end.
bool refuseStartDatabase()
{
    box(QStringLiteral("Die aktuelle Startdatenbank ist nicht korrekt. Ersetzen Sie diese durch die original "
                       "Datenbank!"),
        ui::Critical | ui::OkOnly);
    endProgram();
    return false;
}

// Whether all rows of a registered table can be read (silently).
bool tableReadable(qint16 table, const QString &logicalName)
{
    SQLDefinition q;
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    q.SQL(QStringLiteral("SELECT * FROM ") + logicalName);
    DBTOOLS::RecordsetPtr rs;
    const bool readable = DBTOOLS::OpenRS(rs, q.SQLExt(table), db::dbOpenSnapshot, q.SQLRecordMode(), true) && rs;
    if (rs)
        rs->close();
    return readable;
}

// The clinic record; false when it cannot be read.
bool openClinicRecord(DBTOOLS::RecordsetPtr &rs, bool silent)
{
    SQLDefinition q;
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    q.SQL(QStringLiteral("SELECT * FROM KLINIK_HID"));
    return DBTOOLS::OpenRS(rs, q.SQLExt(ClinicTable), db::dbOpenSnapshot, q.SQLRecordMode(), silent) && rs;
}

// Step 1: the clinic record read. False when the start database is of the
// wrong kind and the program has been ended.
bool takeClinicRecord(const db::Recordset &rs)
{
    if (rs.eof())
        return true;
    if (rs.value(u"KL_TYP").toLong() != 1)
        return refuseStartDatabase();
    fillClinic(rs);
    shell::KlinikTyp() = qint16(rs.value(u"KL_TYP").toLong());
    return true;
}

// The re-read of the address form passes a clinic table that cannot be
// read over (the runtime has said why).
bool rereadClinicRecord()
{
    DBTOOLS::RecordsetPtr rs;
    return !openClinicRecord(rs, false) || takeClinicRecord(*rs);
}

// A read of start-up that waits for another workstation's write. False when
// the program has been ended: the user gave up waiting, or the read failed
// otherwise and the start database is of the wrong kind.
bool readAtStart(const std::function<bool()> &read)
{
    switch (ReadWaitingForOthers(read)) {
    case WaitedRead::Read:
        return true;
    case WaitedRead::Cancelled:
        endProgram();
        return false;
    case WaitedRead::Failed:
        break;
    }
    return refuseStartDatabase();
}

void acceptUser()
{
    const QString name = User::UserDaten().Name;
    if (framework::MainWindowService *w = framework::MainWindowService::instance())
        w->setStatusPanel(3, name);
    User::SetUserRechte();
    writeIni(QStringLiteral("Environment"), QStringLiteral("LastUser"), name);
    ArbeitsPlatzCls::instance().LastUser(name);
}

// The login dialog: start-up waits, with the event loop running, until a
// login or the window's unloading clears cell 38.
bool loginDialog()
{
    ArbeitsPlatzCls::instance().LastUser(iniText(QStringLiteral("Environment"), QStringLiteral("LastUser")));
    Login *login = Login::current();
    if (!login) {
        endProgram();
        return false;
    }
    login->FormMode->setValue(1);
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(true));
    framework::WaitUntil([] { return !VBTools::GetGlobalValue(VBTools::GVFormModus).toBool(); }, login);
    VBTools::WaitCursorOn();
    if (!User::LoggedIn()) {
        // The window was closed without a login: the program ends as
        // Schließen ends it.
        endProgram(0);
        return false;
    }
    return true;
}

// Step 2: the login. False when the program has been ended.
bool loginDispatch()
{
    if (!shell::Entwicklermodus() && !VBTools::IsCtrlPressed()) {
        qint32 standard = 0;
        switch (ReadWaitingForOthers([&standard] {
            const DBTOOLS::RowCount users =
                DBTOOLS::CountRecords(UserTable, vb::Variant(QStringLiteral("USR_MENU = '1'")), true);
            if (!users.known())
                return false;
            standard = users.value();
            return true;
        })) {
        case WaitedRead::Read:
            break;
        case WaitedRead::Cancelled:
            endProgram();
            return false;
        case WaitedRead::Failed:
            DBTOOLS::ShowDBErrors();
            break;
        }
        if (standard > 0) {
            switch (User::LadeStandardbenutzer()) {
            case User::LoginCheck::Verified:
                acceptUser();
                return true;
            case User::LoginCheck::GaveUp:
                endProgram();
                return false;
            default:
                break;
            }
            box(QStringLiteral("Fehler beim Login mit Standarduser"), ui::OkOnly);
        }
    }
    return loginDialog();
}

// Why an open was refused, in the program's words: the report's German
// text of the engine's number, with the reason where there is one (never
// the engine's English words, "Unrecognized database format" for a file
// that is no database; a file in WAL mode on a share is told with how it is
// mended).
QString openRefusal(const db::ErrorList &errors)
{
    return DBTOOLS::EngineErrorsText(errors);
}

// Opens folder 1 + name shared as the current database; the caller tells
// the engine's errors.
bool openDataFile(const QString &path)
{
    auto database = db::engine().workspace(0)->openDatabase(path, 0, false);
    if (!database)
        return false;
    DBTOOLS::SetCurrentDB(std::move(database));
    return true;
}

void fallback()
{
    shell::AktuelleDatenbank() = StartDBName;
    DBTOOLS::CloseDB();
    if (!DBTOOLS::OpenDB(GetDBUser(), GetDBPasswort(), 0, true, true)) {
        endProgram();
        return;
    }
    writeIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"), StartDBName);
}

void acceptData(const QString &name)
{
    shell::AktuelleDatenbank() = name;
    writeIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"), name);
    if (framework::MainWindowService *w = framework::MainWindowService::instance())
        w->setStatusPanel(4, name);
}

// Step 5: the current data database.
void openCurrentData()
{
    const QString crit = QStringLiteral("\r\nEs wird auf die Startdatenbank gewechselt");
    const auto notOurs = [&crit] {
        box(QStringLiteral("Die von Ihnen in die INI-Datei eingetragene Datenbank ist keine Meravo 5.0 Datenbank") +
                crit,
            ui::Critical | ui::OkOnly);
        fallback();
    };
    if (DBTOOLS::IsServer()) {
        // On a server the start and data database are one database.
        if (!DBTOOLS::OpenDB(GetDBUser(), GetDBPasswort(), 0, true, true)) {
            endProgram();
            return;
        }
        acceptData(DBTOOLS::GetDataBaseName());
        return;
    }
    const QString name = iniText(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"), StartDBName).trimmed();
    // Only a plain file name inside folder 1 is taken; anything else falls back.
    if (!IsPlainFileName(name))
        return fallback();
    const QString path = nativeFile(GetPfad(1) + name);
    // Only a file that is not there gives way to the start database. One
    // that is there and does not open now (held by another workstation, a
    // share that does not answer, a damaged or empty file, one that this
    // user may read but not write) stays the workstation's data: the user
    // tries again or the program ends, and the INI file keeps its name.
    bool ours = false;
    for (;;) {
        const PathNow now = lookUp(path);
        if (now.missing())
            return fallback();
        // Anything but a file at the path (a folder) is no missing file.
        QString reason = now.error != 0 ? systemReason(now.error)
                         : !now.file    ? systemReason(EISDIR)
                                        : WhyNotUsable(path);
        if (reason.isEmpty()) {
            // The open and the read of its tables wait for another
            // workstation's write; a read refused is never taken for a
            // database without the clinic table.
            bool cancelled = false;
            const bool read = WaitForOtherWorkstation(
                path,
                [&] {
                    if (!openDataFile(path)) {
                        reason = openRefusal(db::engine().errors());
                        const int number = db::engine().errors().number();
                        return number != 0 ? number : -1;
                    }
                    if (dataFileOpenedHook())
                        dataFileOpenedHook()();
                    db::Database *d = DBTOOLS::CurrentDB();
                    ours = d->tableNames().contains(QStringLiteral("MV_KLINIKDATEN"));
                    const int number = d->errors().number();
                    if (number != 0) {
                        reason = DBTOOLS::EngineErrorsText(d->errors());
                        DBTOOLS::CloseDB();
                    }
                    return number;
                },
                &cancelled);
            if (read)
                break;
            if (cancelled) {
                endProgram();
                return;
            }
        }
        if (LanguageBas::ShowMsgVar(MsgDataFileNotOpened, path, reason, QString(), ui::RetryCancel) !=
            ui::AnswerRetry) {
            endProgram();
            return;
        }
    }
    if (!ours)
        return notOurs();
    SQLDefinition q;
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    q.SQLSelect(QStringLiteral("KL_CODE, KL_DBVERSION, KL_TYP"));
    q.SQLFrom(vb::Variant(ClinicTable));
    DBTOOLS::RecordsetPtr rs;
    // The version is checked once the read is let through, never skipped
    // for a read that another workstation's write refused.
    switch (ReadWaitingForOthers([&] { return DBTOOLS::OpenRS(rs, q.SQL(), db::dbOpenSnapshot, q.SQLRecordMode(), true); })) {
    case WaitedRead::Read:
        break;
    case WaitedRead::Cancelled:
        endProgram();
        return;
    case WaitedRead::Failed:
        DBTOOLS::ShowDBErrors();
        break;
    }
    if (rs && !rs->eof()) {
        if (vb::Val(DBTOOLS::NoNull(rs->value(1)).toString()) < 40) {
            rs.reset();
            box(QStringLiteral("Die von Ihnen in die INI-Datei eingetragene Datenbank hat die falsch Version") + crit,
                ui::Critical | ui::OkOnly);
            return fallback();
        }
        shell::KlinikTyp() = qint16(vb::Val(DBTOOLS::NoNull(rs->value(2)).toString()));
    }
    acceptData(name);
}

}  // namespace

QString WhyNotUsable(const QString &path)
{
    if (const int error = accessError(path, R_OK))
        return LanguageBas::GetMsgTextVar(MsgFileUnreadable, systemReason(error));
    if (const int error = accessError(path, W_OK))
        return LanguageBas::GetMsgTextVar(MsgFileReadOnly, systemReason(error));
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString folder = QFileInfo(real.isEmpty() ? path : real).absolutePath();
    if (const int error = accessError(folder, W_OK | X_OK))
        return LanguageBas::GetMsgTextVar(MsgFolderReadOnly, folder, systemReason(error));
    return QString();
}

void SetFileAccessHookForTests(std::function<int(const QString &path, int mode)> hook)
{
    fileAccessHook() = std::move(hook);
}

// ---- Waiting for another workstation ----

void SetOtherWorkstationWaitLimit(int milliseconds)
{
    waitLimit() = milliseconds;
}

int OtherWorkstationWaitLimit()
{
    return waitLimit();
}

void SetDataFileOpenedHookForTests(std::function<void()> hook)
{
    dataFileOpenedHook() = std::move(hook);
}

bool WaitForOtherWorkstation(const QString &file, const std::function<int()> &attempt, bool *cancelled,
                             int question, const QString &third)
{
    *cancelled = false;
    // Each try gives up on a held file soon, so that the waiting sign comes
    // as the wait begins, not after the engine's own wait; the connections
    // wait as long as before once this wait is over.
    struct ShortTries {
        int before = db::sqliteBusyTimeout();
        ShortTries() { db::setSqliteBusyTimeout(qMin(before, ShortTryMs)); }
        ~ShortTries() { db::setSqliteBusyTimeout(before); }
        ShortTries(const ShortTries &) = delete;
        ShortTries &operator=(const ShortTries &) = delete;
    } shortTries;
    // No window goes while this handler waits; a close of the handler's own
    // window answered "Nein" ends the wait.
    const framework::HandlerWait hold;
    QWidget *owner = util::ShellServices::instance().mainWindow();
    // A gauge already shown (the upgrade's) shows the wait and stays shown.
    const bool gaugeBefore = GAUGE::GaugeState().active;
    bool waiting = false;
    const auto stopWaiting = [&] {
        if (!waiting)
            return;
        waiting = false;
        if (!gaugeBefore)
            GAUGE::GaugeClose(owner);
        VBTools::WaitCursorOff();
    };
    QElapsedTimer waited;
    waited.start();
    for (bool paused = false;; paused = true) {
        // A close answered "Nein" during the pause: the wait gives up
        // before anything more is tried.
        if (paused && hold.discarded()) {
            stopWaiting();
            *cancelled = true;
            return false;
        }
        // Tried again after every pause, however long a question asked
        // during it took: a write over meanwhile lets the work go on at
        // once, never a question about a wait that has ended.
        const int number = attempt();
        if (!db::err::isBusyRefusal(number)) {
            stopWaiting();
            return number == 0;
        }
        if (!waiting) {
            waiting = true;
            VBTools::WaitCursorOn();
            if (gaugeBefore)
                GAUGE::SetGaugeText(vb::Variant(LanguageBas::GetMsgTextVar(MsgWaitingForOther, file)));
            else
                GAUGE::GaugeShowText(owner, vb::Variant(MsgWaitingForOther), LanguageBas::ProgramTitle(), file);
        }
        if (waited.elapsed() < waitLimit()) {
            // The wait shows (and window events run) before the next
            // attempt.
            pauseBriefly();
            continue;
        }
        stopWaiting();
        const QString seconds = QString::number((waited.elapsed() + 500) / 1000);
        if (LanguageBas::ShowMsgVar(question, file, LanguageBas::GetMsgTextVar(MsgOtherStillWriting, seconds), third,
                                    ui::RetryCancel) != ui::AnswerRetry) {
            *cancelled = true;
            return false;
        }
        waited.restart();
    }
}

WaitedRead ReadWaitingForOthers(const std::function<bool()> &read)
{
    db::Database *current = DBTOOLS::CurrentDB();
    const QString file = DBTOOLS::IsServer() || !current ? DBTOOLS::GetDataBaseName() : current->name();
    bool cancelled = false;
    if (WaitForOtherWorkstation(
            file,
            [&read] {
                if (read())
                    return 0;
                const int number = DBTOOLS::GetLastDBError();
                return number != 0 ? number : -1;
            },
            &cancelled))
        return WaitedRead::Read;
    return cancelled ? WaitedRead::Cancelled : WaitedRead::Failed;
}

bool OpenStartDatabaseAtStart()
{
    const QString file = DBTOOLS::IsServer() ? DBTOOLS::GetDataBaseName() : nativeFile(GetPfad(1) + StartDBName);
    bool cancelled = false;
    if (WaitForOtherWorkstation(
            file,
            [] {
                if (DBTOOLS::OpenDB(GetDBUser(), GetDBPasswort(), -1, true, false))
                    return 0;
                const int number = db::engine().errors().number();
                return number != 0 ? number : -1;
            },
            &cancelled))
        return true;
    // A declined question of the profile has ended the program already.
    if (!cancelled && DBTOOLS::ProfileRead())
        DBTOOLS::ShowOpenDBError();
    return false;
}

// ---- INI file and folders ----

void SetIniDatei(const QString &name)
{
    util::ShellServices::instance().iniFile = name;
}

QString GetIniDatei()
{
    util::ShellServices &s = util::ShellServices::instance();
    if (!s.iniFile.isEmpty())
        return s.iniFile;
    const win::Environment &env = win::Environment::instance();
    for (const QString &name : {QStringLiteral("Meravo.INI"), QStringLiteral("Meravo6.INI")}) {
        if (QFileInfo::exists(nativeFile(env.windowsFolder() + name))) {
            s.iniFile = name;
            return s.iniFile;
        }
        const QString inProgram = nativeFile(env.programFolder() + name);
        if (QFileInfo::exists(inProgram)) {
            s.iniFile = inProgram;
            return s.iniFile;
        }
    }
    s.iniFile = QStringLiteral("Meravo6.INI");
    return s.iniFile;
}

QString GetPfad(qint16 folder)
{
    return util::ShellServices::instance().folder(folder);
}

void SetPfad(qint16 folder, const QString &path)
{
    util::ShellServices::instance().setFolder(folder, path);
}

QString GetStartDBName()
{
    return StartDBName;
}

QString GetProgrammKennung()
{
    return QStringLiteral("Meravo6");
}

QString GetDBUser()
{
    return DBTOOLS::GetDBUser();
}

QString GetDBPasswort()
{
    return DBTOOLS::GetDBPassword();
}

QString GetServerPasswort()
{
    return DBTOOLS::GetServerPassword();
}

QString GetDruckDBPasswort()
{
    return QString();
}

void InitArbeitsplatzDaten()
{
}

void ExitArbeitsplatzDaten()
{
}

bool IsPlainFileName(const QString &name)
{
    return !name.isEmpty() && !win::hasSeparator(name) && !win::hasDriveLetter(name) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// ---- Start-up steps ----

bool ReadFolders()
{
    struct Folder {
        qint16 number;
        const char *section;
        const char *key;
        const char *shown;
        const char *hint;
    };
    static const Folder folders[] = {
        {9, "Directory", "HTMLSymbole", "HTMLSYMBOLE", "Der Pfad muß auf das Verzeichnis für HTML-Symbole verweisen."},
        {1, "Directory", "Database", "Database", "Der Pfad muß auf das Verzeichnis für Meravo Datenbanken verweisen."},
        {13, "Directory", "Formular", "Formular", "Der Pfad muß auf das Verzeichnis für Formular-Vorlagen verweisen."},
        {17, "Directory", "SYMBOLE", "SYMBOLE", "Der Pfad muß auf das Verzeichnis für Symbole verweisen."},
        {10, "Directory", "HTMLini", "HTMLini", "Der Pfad muß auf das Verzeichnis für HTML-Vorlagen verweisen."},
        {16, "Directory", "system", "system",
         "Der Pfad muß auf das Verzeichnis für die Meravo Programmdatei verweisen."},
        {11, "Default Directory", "HTML-PLAN", nullptr, nullptr},
        {15, "Directory", "Produkte", "Produkte", "Der Pfad muß auf das Verzeichnis für Produktbeschreibungen verweisen."},
    };
    for (const Folder &f : folders) {
        SetPfad(f.number, iniText(QLatin1String(f.section), QLatin1String(f.key)));
        const QString value = GetPfad(f.number);
        if (!f.shown)
            continue;
        if (!folderExists(value)) {
            // A folder that cannot be looked up now (a share whose service
            // ended, no permission on the way) is no wrong entry.
            struct stat st = {};
            const int error = value.trimmed().isEmpty() ||
                                      ::stat(QFile::encodeName(win::findPathNoCase(value)).constData(), &st) == 0
                                  ? 0
                                  : errno;
            // A folder on a share that is not connected is no wrong entry
            // either: the entry stays for when it is connected again.
            const QString mountFolder =
                error == ENOENT ? unmountedShareOf(win::findPathNoCase(value)) : QString();
            if ((error != 0 && error != ENOENT && error != ENOTDIR) || !mountFolder.isEmpty()) {
                if (!LanguageBas::IsLanguageDBOpen())
                    LanguageBas::InitLanguage(3000);
                const QString reason = mountFolder.isEmpty()
                                           ? systemReason(error)
                                           : QStringLiteral("%1 (%2)").arg(systemReason(db::reason::ShareNotConnected),
                                                                           win::nativePath(mountFolder));
                LanguageBas::ShowMsgVar(MsgFolderUnreachable, value, reason,
                                        QStringLiteral("[%1] %2").arg(QLatin1String(f.section), QLatin1String(f.shown)),
                                        ui::OkOnly);
                endProgram();
                return false;
            }
            MeravoBAS::ZeigePfadFehler(QLatin1String(f.section), QLatin1String(f.shown), QString::fromUtf8(f.hint),
                                       f.number);
            return false;
        }
    }
    return true;
}

bool EnsureStartDatabase()
{
    // On a server the start database is the server database.
    DBTOOLS::ReadServerDefinition();
    if (DBTOOLS::IsServer())
        return true;
    const QString folder1 = GetPfad(1);
    const QString start = folder1 + StartDBName;
    // Only a start database that is not there is looked for elsewhere; one
    // that cannot be looked up, or a folder at its name, is told as such.
    if (const PathNow now = lookUp(nativeFile(start)); !now.missing()) {
        if (now.error == 0 && now.file)
            return true;
        if (!LanguageBas::IsLanguageDBOpen())
            LanguageBas::InitLanguage(3000);
        LanguageBas::ShowMsgVar(MsgStartUnusable, win::nativePath(nativeFile(start)),
                                systemReason(now.error != 0 ? now.error : EISDIR), QString(), ui::OkOnly);
        endProgram();
        return false;
    }

    const QString pfad = iniText(QStringLiteral("Options"), QStringLiteral("PFAD"), QStringLiteral("C:\\"));
    const QString old16 = nativeFile(pfad + QStringLiteral("meravo16.mdb"));
    const win::Environment &env = win::Environment::instance();
    const QString meravo40ini = nativeFile(env.windowsFolder() + QStringLiteral("Meravo40.ini"));
    if (QFileInfo::exists(old16)) {
        // Only a database file of this program's engine is taken over.
        if (!isSqliteFile(old16)) {
            box(QStringLiteral("Die Datenbank der älteren Installation\r\n\r\n") + old16 +
                    QStringLiteral("\r\n\r\nhat ein Format, das dieses Programm nicht lesen kann, und wurde nicht "
                                   "übernommen."),
                ui::Critical | ui::OkOnly);
        } else {
            db::ErrorList errors;
            if (!db::compactDatabaseFile(old16, win::nativePath(start), errors))
                box(errors.description(), ui::Critical | ui::OkOnly);
        }
    } else if (QFileInfo::exists(nativeFile(env.windowsFolder() + QStringLiteral("Meravo50.ini"))) &&
               QFileInfo::exists(meravo40ini)) {
        const QString oldFolder = VBTools::ReadIni(QStringLiteral("Directory"), QStringLiteral("DataBase"),
                                                   vb::Variant(QString()), meravo40ini)
                                      .toString();
        const QString oldNative = nativeFile(oldFolder);
        if (QFileInfo::exists(nativeFile(win::withTrailingSeparator(oldFolder) + QStringLiteral("meravo40.mdb")))) {
            const QDir oldDir(oldNative);
            const QDir newDir(win::nativePath(folder1));
            if (oldDir.canonicalPath() != newDir.canonicalPath()) {
                const QStringList files =
                    oldDir.entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::NoSort | QDir::IgnoreCase);
                // A database already in folder 1 (found without regard to
                // case) is never overwritten: it may be newer than the old one.
                QStringList kept;
                for (qsizetype i = 0; i < files.size() && i < 51; ++i) {
                    if (QFileInfo::exists(nativeFile(folder1 + files.at(i)))) {
                        kept << files.at(i);
                        continue;
                    }
                    // A failed copy leaves nothing in folder 1, so that a later
                    // start takes the file over again.
                    QString reason;
                    bool taken = false;
                    if (takeOverDatabase(oldDir, newDir, files.at(i), taken, reason))
                        continue;
                    if (taken)
                        kept << files.at(i);
                    else
                        box(QStringLiteral("Fehler beim kopieren der Datei : ") + files.at(i) +
                                QStringLiteral("\r\n\r\n") + reason,
                            ui::Information | ui::OkOnly);
                }
                if (!kept.isEmpty()) {
                    // Start-up has not loaded the texts yet.
                    if (!LanguageBas::IsLanguageDBOpen())
                        LanguageBas::InitLanguage(3000);
                    LanguageBas::ShowMsgVar(MsgMigrationKept, kept.join(QLatin1Char('\n')), QString(), QString(),
                                            ui::OkOnly);
                }
            }
            VBTools::RenameFile(folder1 + QStringLiteral("Meravo40.mdb"), start);
        }
    } else {
        // Folder 1 is where the start database is looked for, so that is what
        // the message names.
        box(QStringLiteral("Es konnte keine Startdatenbank \r\n\r\n") + win::nativePath(start) +
                QStringLiteral("\r\n gefunden werden !\r\n\r\nMeravo wird beendet"),
            ui::Critical | ui::OkOnly);
        endProgram();
        return false;
    }
    return true;
}

bool StartDatabaseFit(const QString &file)
{
    // Only a file that the open for writing switches to WAL needs the look
    // before it: one already in WAL is refused by its tables after the open
    // (CheckStartDB), still as it was.
    if (opensUnchanged(file))
        return true;
    // A read that another workstation's write refuses says nothing about
    // the file: the look waits for it.
    bool fit = true;
    bool cancelled = false;
    WaitForOtherWorkstation(
        file,
        [&] {
            fit = true;
            std::unique_ptr<db::Database> start = db::engine().openDatabase(file, 0, true);
            if (!start)
                return db::engine().errors().number();  // the open itself reports anything else
            int refused = 0;
            for (const char *table : {"MV_KLINIKDATEN", "MV_USER"}) {
                std::unique_ptr<db::Recordset> rs = start->openRecordset(
                    QStringLiteral("SELECT * FROM ") + QLatin1String(table), db::dbOpenSnapshot, db::dbSQLPassThrough);
                if (!rs && db::err::isBusyRefusal(start->errors().number()))
                    refused = start->errors().number();
                fit = fit && rs;
            }
            start->close();
            return refused;
        },
        &cancelled);
    if (cancelled) {
        endProgram();
        return false;
    }
    return fit ? true : refuseStartDatabase();
}

bool CheckStartDB(bool reloadOnly)
{
    if (reloadOnly)
        return rereadClinicRecord();
    // At start-up a read of the start database that another workstation's
    // write refuses is waited for, never taken for a database of the wrong
    // kind; a foreign database has no users' table, and nothing of it is
    // changed.
    DBTOOLS::RecordsetPtr clinic;
    if (!readAtStart([&clinic] {
            clinic.reset();
            return openClinicRecord(clinic, true) && tableReadable(UserTable, QStringLiteral("USER_ID"));
        }))
        return false;
    if (!takeClinicRecord(*clinic))
        return false;
    clinic.reset();
    // No user keeps a clear password: hashed while the start database is
    // open exclusively. A failure is said with its cause; the login goes on,
    // and a clear password still opens nothing.
    QString cause;
    if (!Passwords::HashClearPasswords(true, &cause)) {
        VBTools::WriteSystemProtocol(QStringLiteral("Passwörter verschlüsseln"), cause, false);
        LanguageBas::ShowMsgVar(MsgPasswordsNotHashed, cause);
    }
    if (!loginDispatch() || !MeravoBAS::LoadProjektSettingsAtStart())
        return false;
    DBTOOLS::CloseDB();
    openCurrentData();
    return DBTOOLS::IsConnected();
}

void AddLaborFilter(qint16 dbid, SQLDefinition &definition, QString &whereText)
{
    if (shell::KlinikDaten().Labor == 0 || !DBTOOLS::TabHasFlagOrDefault(DBTOOLS::MakeFlagString({98}), dbid))
        return;
    definition.SQLWhereIn(DBTOOLS::GetTabIDName(dbid) + QStringLiteral(".LABOR"),
                          vb::Variant(UserCls::instance().Laborset));
    whereText = definition.SQLWhere();
}

// ---- Reopening ----

namespace {

// The data database's file as the routines that close it to come back to it
// last saw it open.
struct KeptFile {
    QString path;
    db::DatabaseFileId id;
};

KeptFile &keptDataFile()
{
    static KeptFile kept;
    return kept;
}

QString dataFilePath()
{
    return nativeFile(GetPfad(1) + shell::AktuelleDatenbank());
}

bool samePath(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// Ends the program when the database just opened at `path` (none when
// `opened` is false) is at the kept data file's path but is not that file, or
// when the path names no file any more: the session's saved rows are in the
// kept file, wherever it is now, and none of its work may go into the one at
// the path. A path that cannot be looked up is no file gone. True when it
// has ended the program, as a refused save into the kept file does.
bool endedForAnotherFile(const QString &path, bool opened)
{
    const KeptFile &kept = keptDataFile();
    if (!kept.id.known || !samePath(path, kept.path))
        return false;
    if (opened) {
        if (db::databaseFileId(*DBTOOLS::CurrentDB()) == kept.id)
            return false;
    } else if (const PathNow now = lookUp(path); !now.missing() && (now.error != 0 || now.id == kept.id)) {
        return false;
    }
    DBTOOLS::CloseDB();
    DBTOOLS::EndAfterDatabaseFileGone(QFileInfo(kept.path).absoluteFilePath());
    return true;
}

// Whether the last open of the start database was refused, leaving the data
// database current: the reopen that follows has nothing to do.
bool &startRefused()
{
    static bool refused = false;
    return refused;
}

// The data database's connection, set aside still open while the start
// database is current: the session's file stays open and signed, so that no
// other workstation's copy replaces it meanwhile, and the way back needs no
// new open that another workstation's write could refuse. Never destroyed:
// the engine closes it when the program ends.
std::unique_ptr<db::Database> &setAside()
{
    static auto *kept = new std::unique_ptr<db::Database>;
    return *kept;
}

// Leaves the current database for another one: the data database's file is
// set aside open, anything else is closed. One connection is set aside at a
// time; a start database open at the data file's place is closed.
void leaveCurrentDatabase()
{
    db::Database *current = DBTOOLS::CurrentDB();
    if (current && !setAside() && !DBTOOLS::IsServer() && samePath(current->name(), dataFilePath()) &&
        !db::databaseFileMoved(*current)) {
        setAside() = DBTOOLS::TakeCurrentDB();
        // Its file stays signed, but no transaction of the database worked
        // in now locks it.
        db::setAsideFromTransactions(*setAside(), true);
        return;
    }
    DBTOOLS::CloseDB();
}

// Makes the connection set aside current again, closing the current one,
// when it is the data file's at `path`; one of another file is closed. True
// when it came back.
bool takeBackSetAside(const QString &path)
{
    std::unique_ptr<db::Database> kept = std::move(setAside());
    if (!kept)
        return false;
    if (!samePath(kept->name(), path)) {
        db::closeDatabase(*kept, nullptr, nullptr);
        return false;
    }
    DBTOOLS::CloseDB();
    db::setAsideFromTransactions(*kept, false);
    DBTOOLS::SetCurrentDB(std::move(kept));
    return true;
}

// The start database as the current one; on a file system, when it is the
// data database's file too, only that file. Another workstation's write is
// waited for as at start-up, on a connection of its own, so that a refusal
// leaves the session on the database it has. False after saying why.
bool openStartDatabase(qint16 options)
{
    if (!DBTOOLS::IsServer()) {
        const QString file = nativeFile(GetPfad(1) + StartDBName);
        bool cancelled = false;
        const bool free = !QFileInfo(file).isFile() || WaitForOtherWorkstation(
                                                            file,
                                                            [&] {
                                                                auto probe = db::engine().workspace(0)->openDatabase(
                                                                    file, options, false);
                                                                if (probe) {
                                                                    probe->close();
                                                                    return 0;
                                                                }
                                                                const int number = db::engine().errors().number();
                                                                return number != 0 ? number : -1;
                                                            },
                                                            &cancelled, MsgFormWaitQuestion);
        if (!free && (cancelled || db::err::isBusyRefusal(db::engine().errors().number()))) {
            // A window closed with its work thrown away needs no word.
            if (!framework::CloseDiscardsPendingWork())
                LanguageBas::ShowMsgVar(MsgStartNotOpened, file);
            startRefused() = true;
            return false;
        }
    }
    leaveCurrentDatabase();
    if (!DBTOOLS::OpenDB(GetDBUser(), GetDBPasswort(), options, true, true))
        return false;
    // The form's close answered "Nein" while the open let events run: its
    // work is thrown away, and nothing is stored in the start database.
    if (framework::CloseDiscardsPendingWork()) {
        startRefused() = true;
        return false;
    }
    return !endedForAnotherFile(DBTOOLS::CurrentDB()->name(), true);
}

// Whether the current database is the kept data file at `path`.
bool onKeptDataFile(const QString &path)
{
    db::Database *current = DBTOOLS::CurrentDB();
    const KeptFile &kept = keptDataFile();
    return current && kept.id.known && samePath(current->name(), path) && samePath(kept.path, path) &&
           db::databaseFileId(*current) == kept.id;
}

}  // namespace

void KeepCurrentDataFile()
{
    db::Database *current = DBTOOLS::CurrentDB();
    if (!current || DBTOOLS::IsServer() || !samePath(current->name(), dataFilePath()))
        return;
    keptDataFile() = {current->name(), db::databaseFileId(*current)};
}

void SetDataDatabaseAside()
{
    KeepCurrentDataFile();
    leaveCurrentDatabase();
}

void CloseSetAsideDataDatabase()
{
    if (std::unique_ptr<db::Database> kept = std::move(setAside()))
        db::closeDatabase(*kept, nullptr, nullptr);
}

bool OpenStartDatabaseExclusive()
{
    KeepCurrentDataFile();
    return openStartDatabase(-1);
}

bool ReopenCurrentDataDatabase()
{
    KeepCurrentDataFile();
    if (DBTOOLS::IsServer()) {
        DBTOOLS::CloseDB();
        return DBTOOLS::OpenDB(GetDBUser(), GetDBPasswort(), 0, true, true);
    }
    const QString path = dataFilePath();
    // The data database set aside comes back as it was; so does one that
    // stayed current because the start database did not open. Its file gone
    // from the path is handled below, as for any other.
    const bool back = takeBackSetAside(path);
    if ((std::exchange(startRefused(), false) || back) && onKeptDataFile(path) &&
        !db::databaseFileMoved(*DBTOOLS::CurrentDB()))
        return true;
    // A current file gone from its path is left first, as a close does, so
    // that its log goes into it or aside before the file now at the path is
    // opened; that open would take the log as its own.
    if (db::Database *current = DBTOOLS::CurrentDB(); current && db::databaseFileMoved(*current))
        DBTOOLS::CloseDB();
    // The new connection opens (waiting for another workstation's write as
    // start-up does) before the current one closes.
    std::unique_ptr<db::Database> fresh;
    bool cancelled = false;
    const bool opened = WaitForOtherWorkstation(
        path,
        [&] {
            fresh = db::engine().workspace(0)->openDatabase(path, 0, false);
            if (fresh)
                return 0;
            const int number = db::engine().errors().number();
            return number != 0 ? number : -1;
        },
        &cancelled, MsgFormWaitQuestion);
    if (opened) {
        DBTOOLS::CloseDB();
        DBTOOLS::SetCurrentDB(std::move(fresh));
        return !endedForAnotherFile(path, true);
    }
    const int number = db::engine().errors().number();
    if (endedForAnotherFile(path, false))
        return false;
    // The start database open at the data file's place is that file: the
    // session goes on with it. Any other file is closed, so that nothing
    // goes where the INI file does not point.
    const bool stays = onKeptDataFile(path);
    if (const PathNow now = lookUp(path); now.error != 0)
        LanguageBas::ShowMsgVar(MsgDataFileUnreachable, path, systemReason(now.error));
    else if (!cancelled && !db::err::isBusyRefusal(number))
        DBTOOLS::ShowDBErrors(QString(), false);
    else if (!stays)
        LanguageBas::ShowMsgVar(MsgDataFileNotReopened, path);
    if (!stays)
        DBTOOLS::CloseDB();
    return stays;
}

bool InStartDatabase(const std::function<bool()> &read)
{
    // On a server the start and data database are one database.
    if (DBTOOLS::IsServer())
        return read();
    KeepCurrentDataFile();
    const bool done = openStartDatabase(0) && read();
    return ReopenCurrentDataDatabase() && done;
}

bool ReadClinicRecord()
{
    return InStartDatabase(rereadClinicRecord);
}

}  // namespace DataInitialize
