#include "shell/MeravoBASDatenbank.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QWidget>
#include <cerrno>
#include <optional>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/MainWindowService.h"
#include "framework/PlanListFields.h"
#include "framework/Targets.h"
#include "framework/UnsavedWork.h"
#include "platform/db/Compact.h"
#include "platform/db/FileSystemKind.h"
#include "platform/db/SqliteBackend.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "shell/DataInitializeStart.h"
#include "shell/ShellState.h"
#include "util/LanguageBas.h"
#include "util/SystemReason.h"
#include "util/VBTools.h"

namespace MeravoBAS {

namespace {

constexpr int MsgOpenHere = 9405;
constexpr int MsgPrintCopyFailed = 9407;
constexpr int MsgNotOurs = 9408;
constexpr int MsgReopenFailed = 9409;
constexpr int MsgNotLockable = 9426;
constexpr int MsgNotReplaced = 9413;
constexpr int MsgOwnDatabase = 9414;
constexpr int MsgNotOfItsKind = 9415;
// Another workstation's write refused reading the chosen file.
constexpr int MsgHeldByOther = 9454;
constexpr int MsgStartDatabase = 9491;
constexpr int MsgUnfinishedSave = 9492;
constexpr int MsgDamagedCopy = 9493;
constexpr int MsgCannotOpen = 9494;
// A target whose kind cannot be read is not replaced.
constexpr int MsgTargetUnreadable = 9520;
constexpr int MsgNotAPrintDatabase = 9521;

int showBox(const QString &text, int style)
{
    return ui::MessageService::instance().show(text, LanguageBas::ProgramTitle(), style);
}

QWidget *mainWidget()
{
    framework::MainWindowService *w = framework::MainWindowService::instance();
    return w ? w->widget() : nullptr;
}

void setStatusPanel(const QString &text)
{
    if (framework::MainWindowService *w = framework::MainWindowService::instance())
        w->setStatusPanel(4, text);
}

// Copies a manufacturer's file into place; the existing file stays unless
// the whole copy succeeds. `refusal` is the message when the target could not
// be replaced, with the reason in `why`, or -1 when the source could not be
// read and that has been told.
bool placeManufacturerFile(const QString &source, const QString &target, int &refusal, QString &why)
{
    int error = 0;
    if (!IsMeravoDatabase(source, &error)) {
        const bool held = db::err::isBusyRefusal(error);
        if (IsOpenFailure(error))
            LanguageBas::ShowMsgVar(MsgCannotOpen, source, LanguageBas::GetMsgText(error + 10000));
        else
            LanguageBas::ShowMsgVar(held ? MsgHeldByOther : MsgNotOurs, source);
        if (held || IsOpenFailure(error))
            refusal = -1;
        return false;
    }
    db::ErrorList errors;
    if (db::compactDatabaseFile(source, target, errors))
        return true;
    refusal = ReplaceRefusal(errors);
    if (refusal == MsgUnfinishedSave || refusal == MsgDamagedCopy)
        why = DBTOOLS::EngineErrorsText(errors);
    if (!refusal && errors.number() != db::err::FileNotFound) {
        refusal = MsgNotReplaced;
        why = DBTOOLS::EngineErrorsText(errors);
    }
    return false;
}

}  // namespace

QString DatenbankPfad(const QString &name)
{
    return DataInitialize::GetPfad(1) + name;
}

QString FindInFolder(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).exists())
        return dir.filePath(name);
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(name);
}

bool IsDatabaseHeld(const QString &file)
{
    return db::isDatabaseFileHeld(file);
}

int ReplaceRefusal(int number)
{
    if (number == db::err::FileInUse)
        return MsgOpenHere;
    return number == db::err::CannotLockFile ? MsgNotLockable : 0;
}

int ReplaceRefusal(const db::ErrorList &errors)
{
    if (const int refusal = ReplaceRefusal(errors.number()))
        return refusal;
    if (db::isUnfinishedSaveRefusal(errors))
        return MsgUnfinishedSave;
    return errors.number() == db::err::CorruptDatabase ? MsgDamagedCopy : 0;
}

bool ShowReplaceRefusal(const db::ErrorList &errors, const QString &target)
{
    const int refusal = ReplaceRefusal(errors);
    if (refusal == MsgUnfinishedSave || refusal == MsgDamagedCopy)
        LanguageBas::ShowMsgVar(refusal, target, DBTOOLS::EngineErrorsText(errors));
    else if (refusal)
        LanguageBas::ShowMsgVar(refusal, target);
    return refusal != 0;
}

namespace {

db::DatabaseFileId identityOf(const QString &path)
{
    const db::DatabasePath now = db::lookUpDatabasePath(path);
    return now.error == 0 ? now.id : db::DatabaseFileId{};
}

// What an existing target holds, read from the file itself (opened
// read-only, never changed). `error` is the open's or a read's refusal: then
// nothing else is known.
struct TargetLook {
    int error = 0;
    QString reason;
    bool ours = false;      // the clinic table
    bool users = false;     // users in it: what a start-up needs
    bool exported = false;  // the clinic record marks an exported copy
    bool printMark = false;
};

TargetLook lookAt(const QString &file)
{
    TargetLook look;
    const db::DatabasePath now = db::lookUpDatabasePath(file);
    if (now.error != 0 || !now.file) {
        look.error = db::err::CannotOpenFile;
        look.reason = util::SystemReason(now.error != 0 ? now.error : EISDIR);
        return look;
    }
    std::unique_ptr<db::Database> other = db::engine().openDatabase(file, 0, true);
    if (!other) {
        look.error = db::engine().errors().number();
        look.reason = DBTOOLS::EngineErrorsText(db::engine().errors());
        return look;
    }
    // Each read that is refused leaves the answer open.
    const auto value = [&](const QString &sql) -> vb::Variant {
        std::unique_ptr<db::Recordset> rs = other->openRecordset(sql, db::dbOpenSnapshot, db::dbSQLPassThrough);
        if (!rs) {
            if (look.error == 0) {
                look.error = other->errors().number() != 0 ? other->errors().number() : db::err::CannotOpenFile;
                look.reason = DBTOOLS::EngineErrorsText(other->errors());
            }
            return vb::Variant();
        }
        return rs->eof() ? vb::Variant() : rs->value(0);
    };
    const QStringList tables = other->tableNames();
    if (other->errors().number() != 0) {
        look.error = other->errors().number();
        look.reason = DBTOOLS::EngineErrorsText(other->errors());
    }
    look.printMark = value(QStringLiteral("PRAGMA application_id")).toLong() == qint32(PrintDatabaseMark);
    look.ours = tables.contains(QStringLiteral("MV_KLINIKDATEN"));
    if (look.ours && tables.contains(QStringLiteral("MV_USER")))
        look.users = value(QStringLiteral("SELECT count(*) FROM MV_USER")).toLong() > 0;
    if (look.ours)
        look.exported = value(QStringLiteral("SELECT count(*) FROM MV_KLINIKDATEN WHERE KL_TYP = 2")).toLong() > 0;
    other->close();
    if (look.reason.isEmpty() && look.error != 0)
        look.reason = LanguageBas::GetMsgText(look.error + 10000);
    return look;
}

}  // namespace

int CopyTargetRefusal(const QString &target, bool inFolder, CopyKind kind, QString *why)
{
    if (why)
        why->clear();
    const db::DatabasePath at = db::lookUpDatabasePath(target);
    if (at.missing())
        return 0;
    // A path that cannot be looked up hides which file it is.
    if (at.error != 0) {
        if (why)
            *why = util::SystemReason(at.error);
        return MsgTargetUnreadable;
    }
    const db::DatabaseFileId id = at.id;
    const QString folder = DataInitialize::GetPfad(1);
    const QString iniData =
        VBTools::ReadIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"), vb::Variant(DataInitialize::GetStartDBName()))
            .toString()
            .trimmed();
    QStringList own{DataInitialize::GetStartDBName(), shell::AktuelleDatenbank()};
    if (DataInitialize::IsPlainFileName(iniData))
        own << iniData;
    if (inFolder)
        own = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &name : std::as_const(own)) {
        if (identityOf(FindInFolder(folder, name)) == id)
            return MsgOwnDatabase;
    }
    const db::DatabaseFileId folderId = identityOf(folder);
    if (inFolder && folderId.known && identityOf(QFileInfo(target).absolutePath()) == folderId)
        return MsgOwnDatabase;
    if (kind == CopyKind::Any)
        return 0;
    // Another mount of the database folder shows no identity of ours: the
    // file itself says what it is. A file that cannot be read says nothing,
    // and is not replaced; a save a dead writer left in it stays for the
    // program that owns it to roll back.
    const TargetLook look = lookAt(target);
    if (db::err::isBusyRefusal(look.error))
        return MsgHeldByOther;
    // Read, and no database at all.
    if (look.error == db::err::UnrecognizedFormat)
        return MsgNotOfItsKind;
    if (look.error != 0) {
        if (why)
            *why = look.reason;
        return MsgTargetUnreadable;
    }
    if (!look.ours)
        return MsgNotOfItsKind;
    // The print database replaces only one it made; an export only a data
    // file that no start-up needs (no users, or an exported copy, which no
    // start-up takes).
    if (kind == CopyKind::PrintDatabase && look.printMark)
        return 0;
    if (look.users && !look.exported)
        return MsgStartDatabase;
    return kind == CopyKind::PrintDatabase ? MsgNotAPrintDatabase : 0;
}

bool ShowCopyTargetRefusal(const QString &target, bool inFolder, CopyKind kind)
{
    QString why;
    const int refusal = CopyTargetRefusal(target, inFolder, kind, &why);
    if (refusal)
        LanguageBas::ShowMsgVar(refusal, target, why);
    return refusal != 0;
}

bool IsMeravoDatabase(const QString &file, int *error)
{
    if (error)
        *error = 0;
    if (!QFileInfo(file).isFile())
        return false;
    std::unique_ptr<db::Database> other = db::engine().openDatabase(file, 0, true);
    if (!other) {
        if (error)
            *error = db::engine().errors().number();
        return false;
    }
    const bool ours = other->tableExists(QStringLiteral("MV_KLINIKDATEN"));
    if (!ours && error)
        *error = other->errors().number();
    other->close();
    return ours;
}

bool OpenAsCurrent(const QString &file)
{
    std::unique_ptr<db::Database> opened = db::engine().openDatabase(file, 0, false);
    if (!opened)
        return false;
    DBTOOLS::SetCurrentDB(std::move(opened));
    return true;
}

bool OpenMeravoAsCurrent(const QString &file, int *error)
{
    *error = 0;
    if (!OpenAsCurrent(file)) {
        *error = db::engine().errors().number();
        return false;
    }
    if (DBTOOLS::CurrentDB()->tableExists(QStringLiteral("MV_KLINIKDATEN")))
        return true;
    *error = DBTOOLS::CurrentDB()->errors().number();
    DBTOOLS::CloseDB();
    return false;
}

QString NotOursText(const QString &file, int error, const QString &notOurs)
{
    if (db::err::isBusyRefusal(error))
        return LanguageBas::GetMsgTextVar(MsgHeldByOther, file);
    // A file that does not open says nothing of its kind.
    if (IsOpenFailure(error))
        return LanguageBas::GetMsgTextVar(MsgCannotOpen, file, LanguageBas::GetMsgText(error + 10000));
    return notOurs;
}

bool IsOpenFailure(int error)
{
    return error == db::err::NoPermission || error == db::err::CannotOpenFile || error == db::err::DiskError ||
           error == db::err::FileNotFound;
}

bool ReopenCurrent()
{
    if (DataInitialize::ReopenCurrentDataDatabase())
        return true;
    LanguageBas::ShowMsgVar(MsgReopenFailed, DatenbankPfad(shell::AktuelleDatenbank()));
    return false;
}

void SetAktuelleDatenbank(const QString &name)
{
    VBTools::WriteIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"), vb::Variant(name));
    shell::AktuelleDatenbank() = name;
    setStatusPanel(name);
}

QObject *ShowDBExport()
{
    return framework::Targets::instance().open(QStringLiteral("DBExport"), mainWidget(), framework::ShowAs::Modeless);
}

void ErstelleDruckDiskette()
{
    ui::DialogRequest request;
    request.kind = ui::DialogKind::Folder;
    request.title = QStringLiteral("Ordner der Druck-Datenbank");
    request.owner = mainWidget();
    const ui::DialogAnswer answer = ui::DialogService::instance().run(request);
    if (!answer.accepted || answer.fileNames.isEmpty())
        return;
    const QString folder = FindInFolder(answer.fileNames.first(), QStringLiteral("DATEN"));
    const bool making = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder)) {
        showBox(QStringLiteral("Fehler beim Speichern der Daten aufgetreten.\r\n\r\n"
                               "Möglicherweise ist der gewählte Ordner schreibgeschützt."),
                ui::Critical);
        return;
    }
    // A folder made in a group's shared folder is the group's.
    if (making)
        db::shareWithFolderGroup(folder);
    const QString target = FindInFolder(folder, QStringLiteral("MERAVO.mdb"));
    if (IsDatabaseHeld(target)) {
        LanguageBas::ShowMsgVar(MsgOpenHere, target);
        return;
    }
    // Only an earlier print database is replaced, never one of the
    // installation's own, however the folder is named or reached.
    if (ShowCopyTargetRefusal(target, true, CopyKind::PrintDatabase))
        return;
    VBTools::WaitCursorOn();
    db::ErrorList errors;
    // A consistent copy while the database stays open; the old print
    // database is replaced only by a whole new one.
    const bool done =
        db::compactDatabaseFile(DatenbankPfad(shell::AktuelleDatenbank()), target, errors, PrintDatabaseMark);
    VBTools::WaitCursorOff();
    if (!done && ShowReplaceRefusal(errors, target))
        return;
    if (!done) {
        LanguageBas::ShowMsgVar(MsgPrintCopyFailed, DBTOOLS::EngineErrorsText(errors));
        return;
    }
    showBox(QStringLiteral("Druck-Datenbank erfolgreich erstellt."), ui::OkOnly);
}

void ImportHerstellerDB(const QString &drive)
{
    const QString name = QLatin1String(HerstellerDB);
    const QString target = FindInFolder(DataInitialize::GetPfad(1), name);
    if (IsDatabaseHeld(target)) {
        LanguageBas::ShowMsgVar(MsgOpenHere, target);
        return;
    }
    if (ShowCopyTargetRefusal(target, false, CopyKind::Any))
        return;
    const bool existed = QFileInfo(target).isFile();
    if (existed &&
        showBox(QStringLiteral("Es existiert bereits eine Datenbank von Tremmel & Sauer.\r\n"
                               "Soll diese Datenbank überschrieben werden ?"),
                ui::Information + ui::YesNo) != ui::AnswerYes)
        return;

    const QString source = FindInFolder(FindInFolder(drive, QStringLiteral("daten")), name);
    int refusal = 0;
    QString why;
    bool copied = QFileInfo(source).isFile() && placeManufacturerFile(source, target, refusal, why);
    if (refusal) {
        if (refusal > 0)
            LanguageBas::ShowMsgVar(refusal, target, why);
        return;
    }
    if (!copied) {
        showBox(QStringLiteral("Die Datenbank konnte auf dem von Ihnen angegeben Laufwerk nicht gefunden werden.\r\n"
                               "Sie haben nun die Möglichkeit, die Datei direkt anzugeben."),
                ui::Exclamation);
        ui::CommonDialog dialog;
        dialog.Owner = mainWidget();
        dialog.Filter = QStringLiteral("Tremmel & Sauer Datenbank | MERAVO_TREMMEL_Sauer.MDB");
        dialog.Flags = ui::OfnHideReadOnly;
        dialog.ShowOpen();
        const QString chosen = dialog.Cancelled() ? QString() : dialog.FileName;
        if (chosen.toUpper().endsWith(name.toUpper()))
            copied = placeManufacturerFile(chosen, target, refusal, why);
        if (refusal) {
            if (refusal > 0)
                LanguageBas::ShowMsgVar(refusal, target, why);
            return;
        }
    }
    if (!copied) {
        // The existing file was never touched.
        showBox(existed ? QStringLiteral("Import fehlgeschlagen.\r\nAlte Tremmel & Sauer Datenbank wird wieder hergestellt.")
                        : QStringLiteral("Import fehlgeschlagen."),
                ui::Information);
        return;
    }
    showBox(QStringLiteral("Die Datenbank wurde erfolgreich importiert."), ui::Information);
}

namespace {

// The rework stopped on a read or write that was refused.
constexpr int MsgReworkLocked = 9480;
constexpr int MsgReworkRefused = 9481;

qint64 relationKey(qint32 plan, qint32 area)
{
    return (qint64(plan) << 32) | quint32(area);
}

// The number of relation rows of every line and area; false when they
// cannot be read (the error is kept, not shown).
bool relationCounts(int mode, QHash<qint64, qint32> &counts)
{
    SQLDefinition q;
    q.SQLRecordMode(qint16(mode));
    q.SQLSelect(QStringLiteral("PR_PLAN, PR_STATION, COUNT(*)"));
    q.SQLFrom(qint16(210));
    q.SQLGroup(QStringLiteral("PR_PLAN, PR_STATION"));
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, q.SQL(), db::dbOpenSnapshot, mode, true) || !rs)
        return false;
    for (; !rs->eof(); rs->moveNext())
        counts.insert(relationKey(rs->value(0).toLong(), rs->value(1).toLong()), rs->value(2).toLong());
    if (rs->walkFailed()) {
        DBTOOLS::ShowDBErrors(QString(), true);
        return false;
    }
    rs->close();
    return true;
}

// Why the rework did not end: what the database refused, kept when it
// happened (a roll-back after it may report its own).
struct ReworkStop {
    int number = 0;
    QString reason;
    bool insert = false;  // an insert the database refused for a reason of its own

    bool stopped() const { return number != 0 || !reason.isEmpty(); }
    void keep(bool byInsert = false)
    {
        number = DBTOOLS::GetLastDBError();
        reason = DBTOOLS::GetLastErrorReason().trimmed();
        if (number == 0 && reason.isEmpty())
            number = -1;
        insert = byInsert;
    }
    // A transaction that did not begin or commit.
    void keepTransaction()
    {
        keep();
        if (reason.isEmpty())
            reason = DBTOOLS::LastTransactionError();
    }
};

// Tells why the rework is not complete; never as if it were done.
void tellReworkStop(const ReworkStop &stop)
{
    if (db::err::isBusyRefusal(stop.number)) {
        LanguageBas::ShowMsg(MsgReworkLocked);
        return;
    }
    if (stop.insert) {
        showBox(QStringLiteral("Fehler beim Speichern von PlanRela-Daten"), ui::Critical);
        return;
    }
    LanguageBas::ShowMsgVar(MsgReworkRefused,
                            stop.reason.isEmpty() ? QString::number(stop.number) : stop.reason);
}

}  // namespace

void UeberarbeiteDatenbank()
{
    if (showBox(QStringLiteral("Ihre Datenbank wird jetzt überarbeitet, mögliche Fehler werden behoben !\r\n\r\n"
                               "Soll die Überarbeitung jetzt gestartet werden ?"),
                ui::Information + ui::OkCancel) != ui::AnswerOk)
        return;
    VBTools::WaitCursorOn();
    const int mode = DBTOOLS::PassThroughMode();
    SQLDefinition read;
    read.SQLRecordMode(qint16(mode));
    read.SQLSelect(QStringLiteral("PLA_RECID, PLA_STATION, PLA_OBJEKT"));
    read.SQLFrom(qint16(203));
    DBTOOLS::RecordsetPtr rs;
    // Every statement runs silently: a refused one stops the rework, which
    // then says in one box what was not done.
    ReworkStop stop;
    if (!DBTOOLS::OpenRS(rs, read.SQL(), db::dbOpenSnapshot, mode, true) || !rs) {
        stop.keep();
    } else if (!rs->eof()) {
        // The whole rework is one transaction; an entry that replaces rows is
        // a savepoint of its own, so a failed entry leaves nothing of itself.
        DBTOOLS::Transaction rework(mode, true);
        // The rows of every line and area are counted in one read, and each
        // object's group is looked up once: a count and a look-up per listed
        // area cost more than the inserts themselves.
        QHash<qint64, qint32> counts;
        if (!rework.started())
            stop.keepTransaction();
        else if (!relationCounts(mode, counts))
            stop.keep();
        QHash<qint32, vb::Variant> groups;
        for (; !stop.stopped() && !rs->eof(); rs->moveNext()) {
            const qint32 plan = rs->value(0).toLong();
            const qint32 object = rs->value(2).isNull() ? 0 : rs->value(2).toLong();
            const QString list = rs->value(1).isNull() ? QString() : rs->value(1).toString();
            for (const QString &item : list.split(IdListField::Stored, Qt::SkipEmptyParts)) {
                // Whole numbers only; anything else in the list is passed over.
                bool whole = false;
                const qint32 area = item.trimmed().toInt(&whole);
                if (!whole || area <= 0)
                    continue;
                qint32 &count = counts[relationKey(plan, area)];
                if (count == 1)
                    continue;
                std::optional<DBTOOLS::Transaction> entry;
                if (count > 1) {
                    entry.emplace(mode, true);
                    SQLDefinition del;
                    del.SQLRecordMode(qint16(mode));
                    del.SQLDelete(qint16(210));
                    del.SQLWhere(QStringLiteral("PR_PLAN =%1 AND PR_STATION = %2").arg(plan).arg(area));
                    if (!entry->started()) {
                        stop.keepTransaction();
                        break;
                    }
                    if (!DBTOOLS::ExecSQL(del.SQL(), mode, false, true)) {
                        stop.keep();
                        break;
                    }
                }
                auto group = groups.find(object);
                if (group == groups.end()) {
                    const vb::Variant found = DBTOOLS::GetFieldValue(vb::Variant(qint16(201)), QStringLiteral("GRUPPE"),
                                                                     object, vb::Variant(), QString(), true);
                    // A look-up that cannot read is no object without a group.
                    if (object > 0 && DBTOOLS::GetLastDBError() != 0) {
                        stop.keep();
                        break;
                    }
                    group = groups.insert(object, found);
                }
                SQLDefinition ins;
                ins.SQLRecordMode(qint16(mode));
                ins.SQLInsert(qint16(210));
                ins.SQLSet(QStringLiteral("POSITION"), vb::Variant(999999));
                ins.SQLSet(QStringLiteral("PLAN"), vb::Variant(plan));
                ins.SQLSet(QStringLiteral("STATION"), vb::Variant(area));
                ins.SQLSet(QStringLiteral("GRUPPE"), *group);
                if (!DBTOOLS::ExecSQL(ins.SQL(), mode, false, true)) {
                    stop.keep(true);
                    if (!db::err::isBusyRefusal(stop.number))
                        DBTOOLS::ShowDBErrors();
                    break;
                }
                if (entry && !entry->commit()) {
                    stop.keepTransaction();
                    break;
                }
                count = 1;
            }
        }
        if (!stop.stopped() && rs->walkFailed()) {
            DBTOOLS::ShowDBErrors(QString(), true);
            stop.keep();
        }
        // The entries before a failed insert or read stay, as they always did.
        rs->close();
        if (rework.started() && !rework.commit() && !stop.stopped())
            stop.keepTransaction();
    } else if (rs->walkFailed()) {
        DBTOOLS::ShowDBErrors(QString(), true);
        stop.keep();
    }
    VBTools::WaitCursorOff();
    if (stop.stopped()) {
        tellReworkStop(stop);
        return;
    }
    showBox(QStringLiteral("Überarbeitung beendet"), ui::Information);
}

void WechselHerstellerDB()
{
    const QString current =
        VBTools::ReadIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"), vb::Variant(QStringLiteral("Meravo.mdb")))
            .toString();
    const QString name = vb::UCase(current) == QLatin1String("MERAVO.MDB") ? QStringLiteral("Meravo_TS.mdb")
                                                                           : QStringLiteral("Meravo.mdb");
    const QString file = FindInFolder(DataInitialize::GetPfad(1), name);
    // The open forms hold rows of the database that goes: they close first,
    // as at the program's end.
    if (!framework::CloseOtherWindows(nullptr))
        return;
    // The old data database stays open aside until the switch has succeeded.
    DataInitialize::SetDataDatabaseAside();
    auto refuse = [](const QString &text) {
        showBox(text, ui::Critical);
        ReopenCurrent();
    };
    if (!QFileInfo(file).isFile()) {
        refuse(QStringLiteral("Die Datenbank ") + vb::UCase(DataInitialize::GetPfad(1)) + name +
               QStringLiteral(" existiert nicht"));
        return;
    }
    if (int error = 0; !OpenMeravoAsCurrent(file, &error)) {
        DBTOOLS::CloseDB();
        refuse(NotOursText(file, error, QStringLiteral("Die Datenbank ") + name + QStringLiteral(" ist keine Meravo 4.0 Datenbank")));
        return;
    }
    DBTOOLS::RecordsetPtr rs;
    if (DBTOOLS::OpenRS(rs, QStringLiteral("SELECT KL_DBVERSION, KL_TYP FROM MV_KLINIKDATEN"), db::dbOpenSnapshot, 0) &&
        rs && !rs->eof()) {
        const qint32 version = rs->value(0).isNull() ? 0 : rs->value(0).toLong();
        const qint16 kind = rs->value(1).isNull() ? qint16(0) : rs->value(1).toInt();
        rs->close();
        if (version < 40) {
            DBTOOLS::CloseDB();
            refuse(QStringLiteral("Die Datenbank hat die falsch Version. Setzen Sie sich mit dem Lieferanten dieser "
                                  "Datenbank in Verbindung."));
            return;
        }
        shell::KlinikTyp() = kind;
    }
    SetAktuelleDatenbank(name);
    DataInitialize::CloseSetAsideDataDatabase();
    if (framework::MainWindowService *w = framework::MainWindowService::instance())
        w->setMenuItemCaption(framework::MenuArray::Extras, 70,
                              name == QLatin1String("Meravo_TS.mdb") ? QStringLiteral("Wechseln nach Meravo 5.0 Datenbank")
                                                                     : QStringLiteral("Wechseln nach T&&S Datenbank"));
    showBox(QStringLiteral("Datenbank wurde gewechselt. Sie können nun mit der neuen Datenbank arbeiten."),
            ui::Information);
}

}  // namespace MeravoBAS
