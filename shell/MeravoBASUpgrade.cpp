#include "shell/MeravoBASUpgrade.h"

#include <QFileInfo>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/GAUGE.h"
#include "platform/db/Compact.h"
#include "platform/win/Environment.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBTools.h"

namespace MeravoBAS {

namespace {

constexpr int MsgUpgradeFailed = 10000;
constexpr int MsgUpgradeRunning = 9050;
constexpr int TextUpgradeCaption = 390;
constexpr int MsgBackupFailed = 9401;

bool execPassThrough(const QString &sql)
{
    return DBTOOLS::ExecSQL(sql, DBTOOLS::PassThroughMode());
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
    SQLDefinition def;
    def.SQLRecordMode(DBTOOLS::PassThroughMode());
    def.SQLUpdate(qint16(1));
    def.SQLSet(QStringLiteral("DBVERSION"), vb::Variant(version));
    def.SQLWhere(QStringLiteral("KL_RECID > 0"));
    return execPassThrough(def.SQL());
}

// One step and its version in one transaction: all of it or nothing.
bool runStepAndStore(qint32 version, qint32 &failedVersion)
{
    DBTOOLS::Transaction transaction(DBTOOLS::PassThroughMode(), false);
    if (!transaction.started() || !runStep(version)) {
        failedVersion = version;
        return false;
    }
    if (!storeVersion(version + 1) || !transaction.commit()) {
        failedVersion = version + 1;
        return false;
    }
    return true;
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

// The copy before the first step, under a name of its own: a backup left by
// an earlier upgrade (of this file or of another one of the same name) is
// never taken for this one's, nor overwritten.
bool makeBackup(qint32 version)
{
    const QString file = currentDatabaseFile();
    if (file.isEmpty())
        return true;
    const QString first = UpgradeBackupName(file, version, win::Clock::instance().now());
    QString backup = first;
    for (int n = 2; QFileInfo(backup).isFile(); ++n)
        backup = first.chopped(4) + QStringLiteral("-%1.bak").arg(n);
    db::ErrorList errors;
    if (db::compactDatabaseFile(file, backup, errors))
        return true;
    LanguageBas::ShowMsgVar(MsgBackupFailed, backup, errors.description());
    return false;
}

void fail(qint32 version)
{
    GAUGE::GaugeClose(util::ShellServices::instance().mainWindow());
    LanguageBas::ShowMsgVar(MsgUpgradeFailed, QStringLiteral(" %1").arg(version));
    VBTools::EndProgram();
}

}  // namespace

QString UpgradeBackupName(const QString &databaseFile, qint32 version, const QDateTime &when)
{
    return databaseFile + QStringLiteral(".v%1.%2.bak").arg(version).arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

qint32 ReadDBVersion()
{
    SQLDefinition def;
    def.SQLRecordMode(DBTOOLS::PassThroughMode());
    def.SQLSelect(QStringLiteral("KL_DBVERSION"));
    def.SQLFrom(qint16(1));
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, def.SQL(), db::dbOpenSnapshot, def.SQLRecordMode()) || !rs || rs->eof())
        return -1;
    const vb::Variant value = rs->value(0);
    rs->close();
    return value.isNull() || value.isEmpty() ? 0 : value.toLong();
}

bool UpdateDBVersion()
{
    qint32 version = ReadDBVersion();
    if (version < 0 || version >= SchemaTargetVersion)
        return true;
    QWidget *mainWindow = util::ShellServices::instance().mainWindow();
    GAUGE::GaugeShowText(mainWindow, vb::Variant(MsgUpgradeRunning), LanguageBas::GetText(TextUpgradeCaption));
    if (!makeBackup(version)) {
        fail(version);
        return false;
    }
    while (version < SchemaTargetVersion) {
        GAUGE::GaugeShowText(mainWindow, vb::Variant(MsgUpgradeRunning), LanguageBas::GetText(TextUpgradeCaption));
        qint32 failedVersion = version;
        if (!runStepAndStore(version, failedVersion)) {
            fail(failedVersion);
            return false;
        }
        ++version;
    }
    GAUGE::GaugeClose(mainWindow);
    return true;
}

}  // namespace MeravoBAS
