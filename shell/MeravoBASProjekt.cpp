/*
 * Opens, links and closes the project databases, one folder per project, and keeps track of which
 * project is current. Opening points folder 1 at the project, opens its database, links the shared
 * tables of the central database in folder 14, enters the workstation in a shared lock file and
 * fills the shell's clinic record. The project number goes to the INI file, where the next start
 * picks it up. Closing runs the other way: links off, database closed, lock entry emptied. The
 * lock entry only supplies the name for the message; whether a project is free is decided by the
 * database open itself.
 */
#include "shell/MeravoBASProjekt.h"

#include <QDir>
#include <QThread>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/MainWindowService.h"
#include "framework/MeravoBAS.h"
#include "platform/db/LinkedTables.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "shell/DataInitializeStart.h"
#include "shell/MeravoBASUpgrade.h"
#include "shell/Passwords.h"
#include "shell/ShellState.h"
#include "util/LanguageBas.h"
#include "util/VBTools.h"

namespace MeravoBAS {

namespace {

// Linking and unlinking must pass the same schema name, or the links made by one are not found by
// the other.
const QString kCentralSchema = QStringLiteral("zentral");
const QString kLockSection = QStringLiteral("Database");

// Both are set near the end of a successful OeffneProjekt. A failed open or SchliesseProjekt does
// not reset them, so they then still name the project opened before.
QString g_projectName;
qint32 g_projectNr = 0;

int showBox(const QString &text, int style)
{
    return ui::MessageService::instance().show(text, LanguageBas::ProgramTitle(), style);
}

QString text(const vb::Variant &v)
{
    return v.isNull() || v.isEmpty() ? QString() : v.toString();
}

// The project folder is the key and the workstation the value; an empty workstation marks the
// project as free.
void writeLock(const QString &projectFolder, const QString &workstation)
{
    VBTools::WriteIni(kLockSection, projectFolder, vb::Variant(workstation), ProjektLockDatei());
}

bool linkOnce()
{
    db::Database *database = DBTOOLS::CurrentDB();
    if (!database)
        return false;
    // The first name of each pair is the one used in the project database, the second the table in
    // the central file. A table added here must also go into ZentralTabellen under its first name,
    // or it is never unlinked.
    return db::linkTables(*database, ZentralDatenbank(), kCentralSchema,
                          {{QStringLiteral("MV_STDTEXT2"), QStringLiteral("MV_STDTEXT")},
                           {QStringLiteral("MV_KLINIKEN"), QStringLiteral("MV_KLINIKEN")},
                           {QStringLiteral("MV_PROJEKT"), QStringLiteral("MV_PROJEKT")},
                           {QStringLiteral("MV_SYMBOLE2"), QStringLiteral("MV_SYMBOLE")}});
}

}  // namespace

QString ProjektLockDatei()
{
    return DataInitialize::GetPfad(14) + QStringLiteral("_Meravo.lck");
}

QString ZentralDatenbank()
{
    return DataInitialize::GetPfad(14) + QStringLiteral("Meravo40.mdb");
}

QStringList ZentralTabellen()
{
    return {QStringLiteral("MV_STDTEXT2"), QStringLiteral("MV_KLINIKEN"), QStringLiteral("MV_PROJEKT"),
            QStringLiteral("MV_SYMBOLE2")};
}

// Empty when the folder has no entry or its project was closed properly.
QString ProjektBearbeiter(const QString &projectFolder)
{
    return VBTools::ReadIni(kLockSection, projectFolder, vb::Variant(QString()), ProjektLockDatei()).toString();
}

QString AktuellesProjektName()
{
    return g_projectName;
}

qint32 AktuellesProjektNr()
{
    return g_projectNr;
}

void TrenneZentralTabellen()
{
    // With both folders equal, the current database lies in the central folder itself, and nothing
    // is unlinked.
    if (DataInitialize::GetPfad(1) == DataInitialize::GetPfad(14))
        return;
    if (db::Database *database = DBTOOLS::CurrentDB())
        db::unlinkTables(*database, kCentralSchema, ZentralTabellen());
}

bool VerbindeZentralTabellen()
{
    for (int attempt = 1; attempt <= 10; ++attempt) {
        if (linkOnce())
            return true;
        // A failed attempt may have linked some of the tables; they are removed so that the next
        // attempt starts from none.
        TrenneZentralTabellen();
        // Ten attempts make nine pauses, so about nine seconds pass in waiting before the program
        // gives up.
        if (attempt < 10)
            QThread::msleep(1000);
    }
    showBox(QStringLiteral("Es ist ein interner Datenbankfehler aufgetreten.\r\n"
                           "Bitte starten Sie Meravo neu um diesen fehler zu beheben."),
            ui::Critical);
    // The project's database is left without its central tables: no window's
    // work could be saved into it.
    VBTools::EndProgram(QString(), ui::ExitService::Question::Skip, VBTools::DatabaseGoneStatus);
    return false;
}

bool LadeProjektKlinik(qint32 projectNr)
{
    DBTOOLS::RecordsetPtr rs;
    const QString sql = DBTOOLS::ReplaceTabPlaceholders(
        QStringLiteral("SELECT * FROM KLINIKEN_ID Where KL_RECID = %1").arg(projectNr));
    // Returns before any field is assigned, so a failed read leaves the previous clinic record
    // whole.
    if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, 0, true) || !rs || rs->eof())
        return false;
    shell::KlinikDatenRec &k = shell::KlinikDaten();
    k.CODE = text(rs->value(u"KL_CODE"));
    k.RECID = qint16(projectNr);
    k.BEZEICH = text(rs->value(u"KL_BEZEICH"));
    k.NAME2 = text(rs->value(u"KL_NAME2"));
    k.STRASSE = text(rs->value(u"KL_STRASSE"));
    k.PLZ = text(rs->value(u"KL_PLZ"));
    k.ORT = text(rs->value(u"KL_ORT"));
    k.TEL = text(rs->value(u"KL_TEL"));
    k.FAX = text(rs->value(u"KL_FAX"));
    k.ARZTLEIT = text(rs->value(u"KL_ARZTLEIT"));
    k.LEITOARZT = text(rs->value(u"KL_LEITOARZT"));
    k.HYGBEAUFTR = text(rs->value(u"KL_HYGBEAUFTR"));
    k.HFK = text(rs->value(u"KL_HFK"));
    k.DBVERSION = rs->value(u"KL_DBVERSION").toLong();
    k.INFO = text(rs->value(u"KL_INFO"));
    rs->close();
    // Published last, when all fields belong to the same project.
    shell::PublishKlinikDaten();
    return true;
}

// The staff row 10000 whose PE_CODE is '10000' gets PE_CODE '8888'.
void KorrigierePersonalCode()
{
    SQLDefinition def;
    def.SQLRecordMode(DBTOOLS::PassThroughMode());
    def.SQLUpdate(qint16(379));
    def.SQLSet(QStringLiteral("CODE"), vb::Variant(QStringLiteral("8888")));
    def.SQLWhere(QStringLiteral("pe_RECID = 10000"));
    // Asking for the old code as well makes repeated runs harmless: this is called at each
    // opening, and a code changed since then stays.
    def.SQLWhere(QStringLiteral("Pe_CODE = '10000'"));
    DBTOOLS::ExecSQL(def.SQL(), def.SQLRecordMode(), true, true);
}

bool OeffneProjekt(qint32 projectNr, bool showMessage)
{
    const QString folder = MeravoBAS::GetProjektPfad(projectNr);
    // Set before the open; TrenneZentralTabellen and SchliesseProjekt also take the project's
    // folder from here.
    DataInitialize::SetPfad(1, folder);
    if (!DBTOOLS::OpenDB(DataInitialize::GetDBUser(), DataInitialize::GetDBPasswort(), 0, false, false, true)) {
        if (showMessage) {
            QString holder = vb::UCase(ProjektBearbeiter(folder));
            if (holder.isEmpty())
                holder = QStringLiteral("---");
            showBox(QStringLiteral("Das Projekt ") + folder + QStringLiteral(" wird zur Zeit von \r\n") + holder +
                        QStringLiteral(" bearbeitet oder ist nicht vorhanden."),
                    ui::Critical);
        }
        return false;
    }
    // Links left in the file by a session that did not close properly go first, so that linking
    // starts clean.
    TrenneZentralTabellen();
    VerbindeZentralTabellen();
    const QString name = text(DBTOOLS::GetFieldValue(vb::Variant(qint16(3)), QStringLiteral("BEZEICH"), projectNr));
    const QString place = text(DBTOOLS::GetFieldValue(vb::Variant(qint16(3)), QStringLiteral("ORT"), projectNr));
    if (framework::MainWindowService *window = framework::MainWindowService::instance())
        window->setCaption(QStringLiteral("®  ") + shell::AppTitle() + QStringLiteral("   ") + name +
                           QStringLiteral(", ") + place);
    // Written only after the open succeeded, so a refused attempt does not overwrite the name of
    // the workstation that holds the project.
    writeLock(folder, VBTools::GetGlobalValue(VBTools::GVClientName).toString());
    KorrigierePersonalCode();
    UpdateDBVersion();
    g_projectName = name;
    g_projectNr = projectNr;
    VBTools::WriteIni(QStringLiteral("Projekt"), QStringLiteral("ID"), vb::Variant(projectNr));
    VBTools::WriteIni(QStringLiteral("Projekt"), QStringLiteral("Name"), vb::Variant(name));
    LadeProjektKlinik(projectNr);
    return true;
}

// Tries the remembered project with a message, then numbers 1 to 100 silently. With 7 stored and
// not available, one box tells of 7, then 1, 2, 3 and so on are tried; the first that opens
// becomes the remembered one. A stored 0 goes straight to the search.
bool OeffneLetztesProjekt()
{
    const qint32 last = VBTools::ReadIni(QStringLiteral("Projekt"), QStringLiteral("ID"), vb::Variant(0)).toLong();
    if (last > 0 && OeffneProjekt(last, true))
        return true;
    for (qint32 n = 1; n <= 100; ++n) {
        if (OeffneProjekt(n, false))
            return true;
    }
    showBox(QStringLiteral("Es konnte kein Projekt geöffnet werden."), ui::Critical);
    return false;
}

void SchliesseProjekt()
{
    // Needs the connection, so it comes before CloseDB; the lock entry is emptied last, when the
    // database is already released.
    TrenneZentralTabellen();
    DBTOOLS::CloseDB();
    writeLock(DataInitialize::GetPfad(1), QString());
}

bool AnlegenWartungsbenutzer()
{
    const QString condition = QStringLiteral("USR_NAME = ") + DBTOOLS::SQLString(QStringLiteral("HYGIENEWARTUNG"));
    const DBTOOLS::RowCount users = DBTOOLS::CountRecords(54, vb::Variant(condition), true);
    // An unreadable count is not taken as zero, which could insert the account a second time.
    if (!users.known())
        return false;
    if (users.value() > 0)
        return true;
    SQLDefinition def;
    def.SQLRecordMode(DBTOOLS::PassThroughMode());
    def.SQLInsert(qint16(54));
    def.SQLSet(QStringLiteral("NAME"), vb::Variant(QStringLiteral("HYGIENEWARTUNG")));
    def.SQLSet(QStringLiteral("MENU"), vb::Variant(QStringLiteral("1111111100")));
    // No password is built in: the account stays locked until a supervisor
    // gives it one.
    def.SQLSet(QStringLiteral("PASSWORD"), vb::Variant(Passwords::LockValue()));
    return DBTOOLS::ExecSQL(def.SQL(), def.SQLRecordMode());
}

// False also when the query fails, so it does not prove that the area has no plans.
bool BereichHatPlaene(qint32 area, qint32 planKind)
{
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA INNER JOIN MV_PLANUNG ON "
                                       "MV_PLANRELA.PR_PLAN = MV_PLANUNG.PLA_RECID WHERE MV_PLANRELA.PR_STATION = %1 "
                                       "AND MV_PLANUNG.PLA_ABLAUF = %2")
                            .arg(area)
                            .arg(planKind);
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, 0, true) || !rs || rs->eof())
        return false;
    return rs->value(0).toLong() > 0;
}

}  // namespace MeravoBAS
