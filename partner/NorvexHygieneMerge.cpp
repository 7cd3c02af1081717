// Patient merges of the hospital system, and the admission row that every
// patient's own admission must have.

#include <QCoreApplication>
#include <QSet>

#include "data/DBTOOLS.h"
#include "data/DBTOOLSCatalog.h"
#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSRegistry.h"
#include "partner/NorvexHygiene.h"
#include "partner/NorvexHygieneShared.h"
#include "platform/ui/EventPump.h"
#include "platform/vb/Strings.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"

namespace NorvexHygiene {

namespace {

using namespace detail;

constexpr qint16 Admissions = 66;
constexpr qint16 Patients = 50;
constexpr qint16 Inventory = 100;
// The device table is part of the partner schema from this version of the clinic record on.
constexpr qint32 DeviceSchemaVersion = 777;

RefreshGauge *g_gauge = nullptr;

QString numberList(const QList<qint32> &numbers)
{
    QStringList items;
    for (qint32 n : numbers)
        items.append(QString::number(n));
    return items.join(QLatin1Char(','));
}

// The case tables in the order a merge moves them (patients last).
QList<qint16> caseTables()
{
    QList<qint16> tables = {69, 60, 59, 57, 53, 58, 51, 52, 66, 72, 75, 313};
    if (vb::Val(util::ShellServices::instance().clinicField(QStringLiteral("DBVERSION"))) >= DeviceSchemaVersion)
        tables.append(101);
    if (DBTOOLS::TableExists(vb::Variant(Inventory), true))
        tables.append(Inventory);
    tables.append(Patients);
    return tables;
}

// An admission as the refresh compares it: the admission number without
// regard to case (as the database compares it) and the admission time.
QString admissionKey(const vb::Variant &number, const vb::Variant &date)
{
    const QString text = number.isNull() || number.isEmpty() ? QStringLiteral("\x01") : vb::UCase(number.toString());
    const QString when = date.isNull() || date.isEmpty() ? QStringLiteral("-")
                                                         : QString::number(qRound64(date.toDate() * 86400.0));
    return text + QLatin1Char('\x02') + when;
}

// The admission keys of every stay, read at once when all patients are
// refreshed.
bool readAdmissionKeys(QSet<QString> &keys)
{
    SQLDefinition q = serverBuilder();
    q.SQLSelect(QStringLiteral("AUFNAHME_HID.AUFNAHMENR, AUFNAHME_HID.AUFNAHME"));
    q.SQLFrom(Admissions);
    DBTOOLS::RecordsetPtr rs;
    if (!openSnapshot(rs, q))
        return false;
    for (; !rs->eof(); rs->moveNext())
        keys.insert(admissionKey(rs->value(0), rs->value(1)));
    rs->close();
    return true;
}

// Whether the patient's own admission has a row; false also when the
// look-up cannot be read.
bool hasAdmissionRow(const vb::Variant &number, const vb::Variant &date)
{
    SQLDefinition q = serverBuilder();
    q.SQLSelect(QStringLiteral("AUFNAHME_HID.RECID"));
    q.SQLFrom(Admissions);
    q.SQLWhere(QStringLiteral("AUFNAHME_HID.AUFNAHMENR") +
               (number.isNull() || number.isEmpty() ? QStringLiteral(" IS NULL")
                                                    : QStringLiteral(" = ") + literal(number.toString())));
    q.SQLWhere(QStringLiteral("AUFNAHME_HID.AUFNAHME") + equalsDate(date));
    DBTOOLS::RecordsetPtr rs;
    if (!openSnapshot(rs, q, true))
        return false;
    const bool found = !rs->eof();
    rs->close();
    return found;
}

// Patients per statement of a refresh of all patients.
constexpr qsizetype InsertBatch = 500;

// The own admission rows of these patients, each from its patient row.
bool insertOwnAdmissions(const QList<qint32> &patients)
{
    const QString a = DBTOOLS::GetTabPrefix(Admissions), p = DBTOOLS::GetTabPrefix(Patients);
    SQLDefinition q = serverBuilder();
    q.SQL(QStringLiteral("INSERT INTO %1 (%2FALL, %2KLINIK, %2NEW, %2AUFNAHMENR, %2AUFNAHME, %2ENTLASSUNG, %2STATION, "
                         "%2FB, %2AUFNAHDIAG, %2ENTLASSDIAG) SELECT %3RECID, %3KLINIK, 1, %3PATNR, %3DATUM, "
                         "%3ABSCHLUSS, 0, 0, NULL, NULL FROM %4 WHERE %3RECID IN (%5)")
              .arg(DBTOOLS::GetTabName(Admissions), a, p, DBTOOLS::GetTabName(Patients), numberList(patients)));
    const QString sql = q.SQLExt(Admissions, Patients);
    return !sql.isEmpty() && DBTOOLS::ExecSQL(sql, q.SQLRecordMode());
}

}  // namespace

void InstallRefreshGauge(RefreshGauge *gauge)
{
    g_gauge = gauge;
}

bool MergePatients(qint32 &targetCase, qint32 &client, const vb::Variant &sourceCases, qint16 silent, bool refresh,
                   bool keepClient)
{
    PartnerRegistry partner;
    // The target case is taken out of the list by number: cutting its text
    // out would also cut it out of a longer number.
    QList<qint32> sources;
    if (!wholeNumbers(sourceCases, sources))
        return false;
    sources.removeAll(targetCase);
    // Nothing but the target case: only its admissions are refreshed.
    if (sources.isEmpty()) {
        if (refresh && !RefreshAufnahmen(targetCase, client, vb::Variant(targetCase)))
            return false;
        return true;
    }
    const QString list = numberList(sources);
    const DBTOOLS::SilentFlag quiet{int(silent)};

    DBTOOLS::Transaction transaction;
    if (!transaction.started())
        return false;
    for (qint16 table : caseTables()) {
        const QString prefix = DBTOOLS::GetTabPrefix(table);
        SQLDefinition q = serverBuilder();
        if (table == Patients) {
            if (refresh && !RefreshAufnahmen(targetCase, client, vb::Variant(list)))
                return false;
            q.SQLDelete(vb::Variant(table));
            q.SQLWhereIn(prefix + QStringLiteral("RECID"), list);
            q.SQLWhere(QStringLiteral("%1RECID <> %2").arg(prefix).arg(targetCase));
            q.SQLWhere(QStringLiteral("(%1SMEDOUSER = 0 OR %1SMEDOUSER IS NULL)").arg(prefix));
        } else if (table == Inventory) {
            q.SQLUpdate(vb::Variant(table));
            q.SQLSet(QStringLiteral("CHARGECOUNT"), targetCase);
            q.SQLWhere(prefix + QStringLiteral("KLASSE = 9"));
            q.SQLWhereIn(prefix + QStringLiteral("CHARGECOUNT"), list);
        } else {
            q.SQLUpdate(vb::Variant(table));
            q.SQLSet(QStringLiteral("FALL"), targetCase);
            if (!keepClient)
                q.SQLSet(QStringLiteral("KLINIK"), client);
            q.SQLWhereIn(prefix + QStringLiteral("FALL"), list);
        }
        const QString sql = q.SQL();
        if (vb::Trim(sql).isEmpty() || !DBTOOLS::ExecSQL(sql, q.SQLRecordMode(), false, quiet))
            return false;
        ui::EventPump::run();
    }
    return transaction.commit();
}

bool RefreshAufnahmen(qint32 fall, qint32 client, const vb::Variant &patients, QWidget *gaugeOwner)
{
    if (GLOBAL::ProjektDefaults().MandantVersion)
        return true;
    PartnerRegistry partner;
    const bool allPatients = fall == 0 && client == 0 && (patients.isEmpty() || patients.isNull());
    QList<qint32> wanted;
    if (!allPatients && !wholeNumbers(patients, wanted))
        return false;

    RefreshGauge *gauge = allPatients ? g_gauge : nullptr;
    if (gauge)
        gauge->showText(gaugeOwner, QStringLiteral("\r\nBitte warten, SQL Server stellt die Daten zur Verarbeitung "
                                                   "bereit\r\n"));
    auto closeGauge = [&] {
        if (gauge)
            gauge->close(gaugeOwner);
    };
    SQLDefinition q = serverBuilder();
    q.SQLSelect(QStringLiteral("PATIENT_ID.RECID, PATIENT_ID.PATNR, PATIENT_ID.DATUM, PATIENT_ID.ABSCHLUSS, "
                               "PATIENT_ID.KLINIK"));
    q.SQLFrom(Patients);
    if (!allPatients)
        q.SQLWhereIn(QStringLiteral("PATIENT_ID.RECID"), numberList(wanted));
    DBTOOLS::RecordsetPtr rs;
    QSet<QString> known;
    if (!openSnapshot(rs, q) || (allPatients && !readAdmissionKeys(known))) {
        closeGauge();
        return false;
    }
    if (gauge && !rs->eof()) {
        gauge->close(gaugeOwner);
        rs->moveLast();
        const qint32 count = rs->recordCount();
        rs->moveFirst();
        gauge->start(gaugeOwner, QStringLiteral("Aktualisiere Aufnahmen für alle Patienten"), count);
    }

    // The rows written here stand or fall together, also inside a merge.
    DBTOOLS::Transaction transaction;
    bool ok = transaction.started();
    QList<qint32> missing;
    for (qint32 position = 1; ok && !rs->eof(); rs->moveNext(), ++position) {
        const vb::Variant number = rs->value(1);
        const vb::Variant date = rs->value(2);
        if (allPatients) {
            // Each patient's row comes from its own patient row; they are
            // written a batch at a time.
            if (!known.contains(admissionKey(number, date))) {
                known.insert(admissionKey(number, date));
                missing.append(rs->value(0).toLong());
                if (missing.size() == InsertBatch) {
                    ok = insertOwnAdmissions(missing);
                    missing.clear();
                }
            }
        } else if (!hasAdmissionRow(number, date)) {
            SQLDefinition insert = serverBuilder();
            insert.SQLInsert(vb::Variant(Admissions));
            insert.SQLSet(QStringLiteral("FALL"), fall);
            insert.SQLSet(QStringLiteral("KLINIK"), client);
            insert.SQLSet(QStringLiteral("NEW"), 1);
            insert.SQLSet(QStringLiteral("AUFNAHMENR"), number);
            insert.SQLSet(QStringLiteral("AUFNAHME"), date);
            insert.SQLSet(QStringLiteral("ENTLASSUNG"), rs->value(3));
            insert.SQLSet(QStringLiteral("STATION"), 0);
            insert.SQLSet(QStringLiteral("FB"), 0);
            insert.SQLSet(QStringLiteral("AUFNAHDIAG"), vb::Variant::null());
            insert.SQLSet(QStringLiteral("ENTLASSDIAG"), vb::Variant::null());
            ok = run(insert, false);
        }
        if (gauge)
            gauge->step(position);
    }
    if (ok && !missing.isEmpty())
        ok = insertOwnAdmissions(missing);
    rs->close();
    closeGauge();
    return ok && transaction.commit();
}

}  // namespace NorvexHygiene
