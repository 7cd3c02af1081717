#include "shell/MeravoBASUpgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <utility>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/GAUGE.h"
#include "platform/db/Compact.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "shell/DataInitializeStart.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBTools.h"

namespace MeravoBAS {

namespace {

constexpr int MsgUpgradeFailed = 10000;
// The same with the reason of the step that failed.
constexpr int MsgUpgradeFailedWhy = 9528;
constexpr int UpgradeFailedStatus = 1;
constexpr int MsgUpgradeRunning = 9050;
constexpr int TextUpgradeCaption = 390;
constexpr int MsgBackupFailed = 9401;

// The database names the copy of its running upgrade in the clinic
// record's settings, so the name goes with this database and no other file.
const QString BackupSection = QStringLiteral("AKTUALISIERUNG");
const QString BackupKey = QStringLiteral("Sicherung");

std::function<void()> &holdForTests()
{
    static std::function<void()> hold;
    return hold;
}

bool execPassThrough(const QString &sql, bool silent = false)
{
    return DBTOOLS::ExecSQL(sql, DBTOOLS::PassThroughMode(), false, silent);
}

// A column of the clinic record (table 1); false when it cannot be read.
bool readClinicValue(const QString &column, vb::Variant &value, bool silent = false)
{
    SQLDefinition def;
    def.SQLRecordMode(DBTOOLS::PassThroughMode());
    def.SQLSelect(column);
    def.SQLFrom(qint16(1));
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, def.SQL(), db::dbOpenSnapshot, def.SQLRecordMode(), silent) || !rs || rs->eof())
        return false;
    value = rs->value(0);
    rs->close();
    return true;
}

bool storeClinicValue(const QString &field, const vb::Variant &value)
{
    SQLDefinition def;
    def.SQLRecordMode(DBTOOLS::PassThroughMode());
    def.SQLUpdate(qint16(1));
    def.SQLSet(field, value);
    def.SQLWhere(QStringLiteral("KL_RECID > 0"));
    return execPassThrough(def.SQL());
}

// The clinic record's settings text; false when it cannot be read.
bool readSetting(QString &setting)
{
    vb::Variant value;
    if (!readClinicValue(QStringLiteral("KL_SETTING"), value))
        return false;
    setting = value.isNull() || value.isEmpty() ? QString() : value.toString();
    return true;
}

// Names the copy in the database; an empty name forgets it.
bool recordBackup(const QString &name)
{
    QString setting;
    if (!readSetting(setting))
        return false;
    const QString before = setting;
    if (name.isEmpty())
        VBTools::DeleteProfileEntry(setting, BackupSection, QString());
    else
        VBTools::SetProfileValue(setting, BackupSection, BackupKey, vb::Variant(name));
    return setting == before || storeClinicValue(QStringLiteral("SETTING"), vb::Variant(setting));
}

// The copy an earlier start of this upgrade made of `file`: named in the
// database, a backup name of this file and beside it. Empty when there is none.
QString earlierBackup(const QString &file)
{
    QString setting;
    if (!readSetting(setting))
        return QString();
    const QString name = VBTools::GetProfileValue(vb::Variant(setting), BackupSection, BackupKey);
    // A name read from the database stays a plain name in the file's folder.
    if (win::hasSeparator(name) || !name.startsWith(QFileInfo(file).fileName() + QStringLiteral(".v")) ||
        !name.endsWith(QLatin1String(".bak")))
        return QString();
    const QString backup = QFileInfo(file).dir().filePath(name);
    return QFileInfo(backup).isFile() ? backup : QString();
}

// The clinic record of `database`, a text a field; empty when it cannot be read.
QStringList clinicRecordOf(db::Database &database)
{
    QStringList fields;
    auto rs = database.openRecordset(QStringLiteral("SELECT * FROM ") + DBTOOLS::GetTabName(1), db::dbOpenSnapshot,
                                     db::dbSQLPassThrough);
    if (!rs || rs->eof())
        return fields;
    for (int i = 0; i < rs->fieldCount(); ++i)
        fields << (rs->value(i).isNull() ? QStringLiteral("<null>") : rs->value(i).toString());
    rs->close();
    return fields;
}

// The copy of `file` that an upgrade from `version` made and could not name
// in the database, as when it was killed before its end (its steps, and the
// name, are then undone). It lies beside the file under this file's backup
// name of that version, is a whole database at that version and holds this
// database's clinic record as it is: a copy of another database, or one
// made before the record last changed, is not this upgrade's. The newest
// such copy; empty when there is none.
QString leftBackup(const QString &file, qint32 version)
{
    db::Database *current = DBTOOLS::CurrentDB();
    if (!current)
        return QString();
    const QFileInfo info(file);
    const QString prefix = info.fileName() + QStringLiteral(".v%1.").arg(version);
    const QStringList names = info.dir().entryList({prefix + QStringLiteral("*.bak")}, QDir::Files | QDir::Hidden,
                                             QDir::Name | QDir::Reversed);
    QStringList clinic;
    for (const QString &name : names) {
        const QString copy = info.dir().filePath(name);
        // Made by a rename of a whole copy: never a link.
        if (QFileInfo(copy).isSymLink())
            continue;
        if (clinic.isEmpty())
            clinic = clinicRecordOf(*current);
        std::unique_ptr<db::Database> other = db::engine().openDatabase(copy, 0, true);
        const QStringList found = other ? clinicRecordOf(*other) : QStringList();
        if (other)
            other->close();
        if (!clinic.isEmpty() && found == clinic)
            return copy;
    }
    return QString();
}

// 40: disinfectants with both description texts and no link get "INFO".
bool stepDisinfectantLinks()
{
    SQLDefinition def;
    def.SQLRecordMode(DBTOOLS::PassThroughMode());
    def.SQLUpdate(qint16(202));
    def.SQLSet(QStringLiteral("LINK"), vb::Variant(QStringLiteral("INFO")));
    def.SQLWhere(QStringLiteral("DES_LINK IS NULL"));
    def.SQLWhere(QStringLiteral("NOT DES_TEXT1 IS NULL"));
    def.SQLWhere(QStringLiteral("NOT DES_TEXT2 IS NULL"));
    return execPassThrough(def.SQL());
}

// 41: the areas of a plan line become a memo.
bool stepPlanAreasMemo()
{
    qint16 size = 0;
    return DBTOOLS::AlterColumnType(vb::Variant(qint16(203)), QStringLiteral("PLA_STATION"), DBTOOLS::ColumnType::Memo,
                                    size);
}

// 42: objects and checkpoints are told apart; every existing entry is an object.
bool stepObjectMarks()
{
    QList<vb::Variant> defaults{vb::Variant(0), vb::Variant(0)};
    const QList<qint16> sizes{0, 0};
    if (!DBTOOLS::AddColumns(vb::Variant(qint16(201)), {QStringLiteral("OBJEKT"), QStringLiteral("CHECKPOINT")},
                             {DBTOOLS::ColumnType::Long, DBTOOLS::ColumnType::Long}, &sizes, &defaults))
        return false;
    return execPassThrough(QStringLiteral("UPDATE MV_CHECKPOINT SET CHE_OBJEKT = 1 WHERE CHE_RECID > 0"));
}

// 43: areas that are not printed.
bool stepNoPrintAreas()
{
    QList<vb::Variant> defaults{vb::Variant(0)};
    const QList<qint16> sizes{0};
    return DBTOOLS::AddColumns(vb::Variant(qint16(15)), {QStringLiteral("NOPRINT")}, {DBTOOLS::ColumnType::Long},
                               &sizes, &defaults);
}

bool runStep(qint32 version)
{
    switch (version) {
    case 40:
        return stepDisinfectantLinks();
    case 41:
        return stepPlanAreasMemo();
    case 42:
        return stepObjectMarks();
    case 43:
        return stepNoPrintAreas();
    default:
        return true;  // below 40 the version is only counted up
    }
}

bool storeVersion(qint32 version)
{
    return storeClinicValue(QStringLiteral("DBVERSION"), vb::Variant(version));
}

// Why the upgrade failed, kept where it failed: what runs after it (a
// roll-back, the commit of the steps before) may report its own.
QString &keptFailure()
{
    static QString reason;
    return reason;
}

QString currentFailure()
{
    QString reason = DBTOOLS::LastTransactionError().trimmed();
    if (reason.isEmpty())
        reason = DBTOOLS::GetLastErrorReason().trimmed();
    if (reason.isEmpty())
        reason = DBTOOLS::EngineErrorsText(db::engine().errors()).trimmed();
    return reason;
}

void keepFailure(const QString &reason = QString())
{
    if (keptFailure().isEmpty())
        keptFailure() = reason.isEmpty() ? currentFailure() : reason;
}

// One step and its version, nested in the upgrade's transaction: all of it
// or nothing. The last step also forgets the copy, so a later upgrade makes
// its own.
bool runStepAndStore(qint32 version, qint32 &failedVersion)
{
    DBTOOLS::Transaction transaction(DBTOOLS::PassThroughMode(), false);
    if (!transaction.started() || !runStep(version)) {
        keepFailure();
        failedVersion = version;
        return false;
    }
    const bool last = version + 1 >= SchemaTargetVersion;
    if (!storeVersion(version + 1) || (last && !recordBackup(QString())) || !transaction.commit()) {
        keepFailure();
        failedVersion = version + 1;
        return false;
    }
    return true;
}

// Makes the upgrade's transaction the only one that writes the database
// until it ends: the file engine's transaction holds the file for writing
// from its start; on a server this write holds the clinic record, which
// every upgrade writes first. Another workstation's upgrade waits here.
bool holdClinicRecord()
{
    return execPassThrough(QStringLiteral("UPDATE ") + DBTOOLS::GetTabName(1) + QStringLiteral(" SET ") +
                               DBTOOLS::GetTabPrefix(1) + QStringLiteral("DBVERSION = ") + DBTOOLS::GetTabPrefix(1) +
                               QStringLiteral("DBVERSION WHERE ") + DBTOOLS::GetTabPrefix(1) +
                               QStringLiteral("RECID > 0"),
                           true);
}

// The stored version, read silently: -1 with the engine's error when it
// cannot be read.
qint32 readVersion()
{
    vb::Variant value;
    if (!readClinicValue(QStringLiteral("KL_DBVERSION"), value, true))
        return -1;
    return value.isNull() || value.isEmpty() ? 0 : value.toLong();
}

// The file of the current database; empty on a server (its transactions
// protect it, there is no file to copy).
QString currentDatabaseFile()
{
    db::Database *database = DBTOOLS::CurrentDB();
    if (!database || DBTOOLS::IsServer() || !database->connect().isEmpty())
        return QString();
    return database->name();
}

// The copy before the first step, made inside the upgrade's transaction
// (which holds the file for writing, so the copy is the file as the steps
// find it, and its name is stored with them). A start that resumes a failed
// upgrade keeps the copy its first attempt made; otherwise a new one is made
// under a name of its own, so that a backup left by another upgrade (of this
// file or of another one of the same name) is never taken for this one's,
// nor overwritten.
bool makeBackup(qint32 version, QString *made)
{
    const QString file = currentDatabaseFile();
    if (file.isEmpty() || !earlierBackup(file).isEmpty())
        return true;
    // A killed upgrade's copy is this one's: named now, never made twice.
    if (const QString left = leftBackup(file, version); !left.isEmpty()) {
        if (recordBackup(QFileInfo(left).fileName()))
            return true;
        LanguageBas::ShowMsgVar(MsgBackupFailed, left, DBTOOLS::EngineErrorsText(db::engine().errors()));
        return false;
    }
    const QString first = UpgradeBackupName(file, version, win::Clock::instance().now());
    QString backup = first;
    for (int n = 2; QFileInfo(backup).isFile(); ++n)
        backup = first.chopped(4) + QStringLiteral("-%1.bak").arg(n);
    db::ErrorList errors;
    if (!db::compactDatabaseFile(file, backup, errors)) {
        keepFailure(DBTOOLS::EngineErrorsText(errors));
        LanguageBas::ShowMsgVar(MsgBackupFailed, backup, DBTOOLS::EngineErrorsText(errors));
        return false;
    }
    if (recordBackup(QFileInfo(backup).fileName())) {
        *made = backup;
        return true;
    }
    // A copy the database does not name would never be found again.
    QFile::remove(backup);
    LanguageBas::ShowMsgVar(MsgBackupFailed, backup, DBTOOLS::EngineErrorsText(db::engine().errors()));
    return false;
}

// The pages the steps left unused (a rebuilt table's old ones) go back to
// the file system once the upgrade is stored, so the file is about as large
// as before it. VACUUM rewrites the file in a transaction of its own:
// another workstation reads the old file or the new one, whole, and keeps
// its rows, which the engine finds again by their keys. While another one
// saves or reads, the file stays as it is, and the README says how to give
// the pages back by hand.
void givePagesBack()
{
    db::Database *database = DBTOOLS::CurrentDB();
    if (!database || currentDatabaseFile().isEmpty())
        return;
    if (database->execute(QStringLiteral("VACUUM"), db::dbSQLPassThrough))
        database->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), db::dbSQLPassThrough);
}

void fail(qint32 version)
{
    GAUGE::GaugeClose(util::ShellServices::instance().mainWindow());
    QString reason = std::exchange(keptFailure(), QString());
    if (reason.isEmpty())
        reason = currentFailure();
    const QString target = QStringLiteral(" %1").arg(version);
    const int message = reason.isEmpty() ? MsgUpgradeFailed : MsgUpgradeFailedWhy;
    VBTools::WriteSystemProtocol(LanguageBas::GetMsgTextVar(message, target, reason), reason, false);
    LanguageBas::ShowMsgVar(message, target, reason);
    // A session script sees that the program did not start.
    VBTools::EndProgram(QString(), ui::ExitService::Question::Ask, UpgradeFailedStatus);
}

}  // namespace

QString UpgradeBackupName(const QString &databaseFile, qint32 version, const QDateTime &when)
{
    return databaseFile + QStringLiteral(".v%1.%2.bak").arg(version).arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

qint32 ReadDBVersion()
{
    vb::Variant value;
    if (!readClinicValue(QStringLiteral("KL_DBVERSION"), value))
        return -1;
    return value.isNull() || value.isEmpty() ? 0 : value.toLong();
}

namespace {

// 9429 ends the program; a switch's question says that Abbrechen goes back
// to the database it left.
int waitQuestion(const QString &goingBackTo)
{
    constexpr int MsgDataFileNotOpened = 9429;
    constexpr int MsgSwitchNotOpened = 9446;
    return goingBackTo.isEmpty() ? MsgDataFileNotOpened : MsgSwitchNotOpened;
}

// The upgrade; with `goingBackTo` (a switch) the wait's question offers
// going back to that database, and `gaveUp` tells that the user chose it.
bool upgradeCurrent(const QString &goingBackTo, bool *gaveUp)
{
    const QString file = currentDatabaseFile().isEmpty() ? DBTOOLS::GetDataBaseName() : currentDatabaseFile();
    QWidget *mainWindow = util::ShellServices::instance().mainWindow();
    bool cancelled = false;
    // A read that another workstation's write refuses (its upgrade, say) is
    // waited for, never taken for a database that needs no upgrade.
    qint32 version = -1;
    DataInitialize::WaitForOtherWorkstation(
        file,
        [&] {
            version = readVersion();
            return version < 0 ? db::engine().errors().number() : 0;
        },
        &cancelled, waitQuestion(goingBackTo), goingBackTo);
    if (cancelled) {
        *gaveUp = true;
        return false;
    }
    if (version < 0 || version >= SchemaTargetVersion)
        return true;
    GAUGE::GaugeShowText(mainWindow, vb::Variant(MsgUpgradeRunning), LanguageBas::GetText(TextUpgradeCaption));
    // The whole upgrade is one transaction that reads the version again
    // inside it: of workstations starting at once, the first upgrades; the
    // others wait for its transaction to end, then find the database
    // upgraded and run no step. Each step is nested, so a step that fails
    // leaves the steps before it stored.
    std::optional<DBTOOLS::Transaction> whole;
    const qint32 found = version;
    const bool held = DataInitialize::WaitForOtherWorkstation(
        file,
        [&] {
            whole.emplace(DBTOOLS::PassThroughMode(), true);
            if (whole->started() && holdClinicRecord()) {
                version = readVersion();
                if (version >= 0)
                    return 0;
            }
            const int number = db::engine().errors().number();
            whole.reset();
            return number != 0 ? number : -1;
        },
        &cancelled, waitQuestion(goingBackTo), goingBackTo);
    if (!held) {
        GAUGE::GaugeClose(mainWindow);
        if (cancelled)
            *gaveUp = true;
        else
            fail(found);
        return false;
    }
    if (version >= SchemaTargetVersion) {
        // Another workstation upgraded it meanwhile.
        if (!whole->commit()) {
            fail(version);
            return false;
        }
        GAUGE::GaugeClose(mainWindow);
        return true;
    }
    QString made;
    if (!makeBackup(version, &made)) {
        whole.reset();
        fail(version);
        return false;
    }
    while (version < SchemaTargetVersion) {
        GAUGE::GaugeShowText(mainWindow, vb::Variant(MsgUpgradeRunning), LanguageBas::GetText(TextUpgradeCaption));
        qint32 failedVersion = version;
        if (!runStepAndStore(version, failedVersion)) {
            whole->commit();
            fail(failedVersion);
            return false;
        }
        ++version;
    }
    if (holdForTests())
        holdForTests()();
    if (!whole->commit()) {
        fail(version);
        return false;
    }
    whole.reset();
    givePagesBack();
    GAUGE::GaugeClose(mainWindow);
    return true;
}

}  // namespace

bool UpdateDBVersion()
{
    bool gaveUp = false;
    return upgradeCurrent(QString(), &gaveUp);
}

bool UpdateDBVersionOfSwitch(const QString &goingBackTo, bool *wentBack)
{
    *wentBack = false;
    return upgradeCurrent(goingBackTo, wentBack);
}

void SetUpgradeHoldForTests(std::function<void()> hold)
{
    holdForTests() = std::move(hold);
}

}  // namespace MeravoBAS
