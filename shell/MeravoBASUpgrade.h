#pragma once

// The schema upgrade of the current data database: one step per stored
// version (KL_DBVERSION of the clinic record) up to the current version.
//
// Inside the upgrade's transaction, before the first step, a database file
// gets a consistent copy
// "<file>.v<version>.<time>.bak" beside it, which the database names (clinic
// settings, section AKTUALISIERUNG) until the upgrade completes: a start that
// resumes a failed upgrade keeps that copy and makes no other. No copy is
// ever overwritten. Each step runs together with the storing of its new
// version in one transaction, so a failed or interrupted step leaves nothing
// of itself and the next start resumes at that step.

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace MeravoBAS {

// The version the upgrade brings a database to.
inline constexpr qint32 SchemaTargetVersion = 44;

// Upgrades the current database. False when a step, its version or the
// backup failed: the message has been shown and the program's end requested;
// also when the user gave up waiting for another workstation's write.
// Another workstation's write under way (its upgrade) is waited for. True
// when nothing was to be done or every step succeeded.
bool UpdateDBVersion();
// The same for a database switch that leaves `goingBackTo`: the wait's
// question past its limit offers going back there instead of the end, and
// `wentBack` tells that the user chose it (nothing has been changed then).
bool UpdateDBVersionOfSwitch(const QString &goingBackTo, bool *wentBack);

// Tests hold the upgrade's transaction: `hold` runs inside it after the
// steps, before the commit.
void SetUpgradeHoldForTests(std::function<void()> hold);

// The backup file of a database file before the upgrade from `version`
// that starts at `when`: each upgrade has its own, none is overwritten.
QString UpgradeBackupName(const QString &databaseFile, qint32 version, const QDateTime &when);

// The stored schema version of the current database; -1 when it cannot be
// read (no clinic table, no row).
qint32 ReadDBVersion();

}  // namespace MeravoBAS
