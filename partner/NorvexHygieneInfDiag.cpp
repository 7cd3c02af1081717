// The infection-diagnosis row of an admission: the no-infection entry until
// a hygiene specialist records a real infection.

#include "data/DBTOOLS.h"
#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSRegistry.h"
#include "data/DBTOOLSTrans.h"
#include "partner/NorvexHygiene.h"
#include "partner/NorvexHygieneShared.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "util/VBToolsDates.h"

namespace NorvexHygiene {

namespace {

using namespace detail;

constexpr qint16 InfDiag = 58;

// The rows of one admission; the admission number matches as itself.
QString admissionRows(qint32 fall, qint32 client, const QString &aufnahmeNr, bool like)
{
    qint32 owner = client;
    return QStringLiteral("INFDIAG_HID.FALL = %1 AND INFDIAG_HID.KLINIK = %2 AND INFDIAG_HID.AUFNAHMENR %3 %4")
        .arg(fall)
        .arg(GetKlinikNummer(owner))
        .arg(like ? QStringLiteral("LIKE") : QStringLiteral("="), literal(aufnahmeNr));
}

}  // namespace

bool SaveInfDiag(qint32 fall, const QString &aufnahmeNr, double aufnahmeDatum, const QString &stationCode,
                 const QString &stationBezeich, double datum, qint32 client, qint32 codeKind)
{
    PartnerRegistry partner;
    if (datum == 0)
        datum = vb::Now();
    const qint32 noInfection = GetNoInfectionId();
    if (noInfection == 0)
        return false;
    // A failed insert takes back the station the look-up may have created.
    // Two workstations may still both find no row and insert one each: the
    // transaction does not stop that.
    DBTOOLS::Transaction transaction;
    if (!transaction.started())
        return false;
    const CatalogEntry station = FindCatalogEntry(2, stationCode, stationBezeich, codeKind, client, 0);
    if (station.refused())
        return false;
    SQLDefinition q = plainBuilder();
    q.SQLSelect(QStringLiteral("*"));
    q.SQLFrom(InfDiag);
    q.SQLWhere(admissionRows(fall, client, aufnahmeNr, true));
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, q.SQL(), db::dbOpenDynaset, 0) || !rs)
        return false;
    const bool inserting = rs->eof();
    bool saved = false;
    if (inserting && DBTOOLS::RSAddNew(rs.get(), 2)) {
        qint32 owner = client;
        rs->setValue(u"ID_KLINIK", vb::Variant(GetKlinikNummer(owner)));
        rs->setValue(u"ID_FALL", vb::Variant(fall));
        // The day of the diagnosis without its time.
        const QString day = vb::Format(vb::Variant::date(datum), VBTools::DateFormat());
        rs->setValue(u"ID_DATUM", VBTools::DateOrNull(vb::Variant(day)));
        rs->setValue(u"ID_AUFNAHMEDATUM", vb::Variant::date(aufnahmeDatum));
        rs->setValue(u"ID_AUFNAHMENR", vb::Variant(aufnahmeNr));
        rs->setValue(u"ID_INF", vb::Variant(noInfection));
        rs->setValue(u"ID_STATION", vb::Variant(station.recid()));
        qint32 recid = 0;
        saved = DBTOOLS::UpdateWithRecid(rs.get(), recid, 2, InfDiag) != 0;
    }
    rs->close();
    if (inserting && !saved)
        return false;
    return transaction.commit() && saved;
}

qint16 CountInfDiag(qint32 &fall, QString &aufnahmeNr, const vb::Variant &, qint32 client)
{
    PartnerRegistry partner;
    const QString rows = admissionRows(fall, client, aufnahmeNr, true);
    const DBTOOLS::RowCount counted = DBTOOLS::CountRecords(InfDiag, vb::Variant(rows));
    // A refused count was told (CountRecords is not silent here); it is no
    // count, and nothing is taken from it.
    if (!counted.known())
        return -2;
    const qint32 count = counted.value();
    if (count == 1) {
        // A refused read of the no-infection number was told; without it
        // the count cannot say which row it is.
        const std::optional<qint32> read = ReadNoInfectionId();
        if (!read)
            return -2;
        const qint32 noInfection = *read;
        if (noInfection != 0) {
            // Whether the one row is the no-infection row, counted so that a
            // refused read is told apart from "another row".
            const DBTOOLS::RowCount none = DBTOOLS::CountRecords(
                InfDiag, vb::Variant(rows + QStringLiteral(" AND INFDIAG_HID.INF = %1").arg(noInfection)));
            if (!none.known())
                return -2;
            if (none.value() == 1)
                return -1;
        }
    }
    return qint16(count);
}

bool DeleteNoInfection(qint32 &fall, QString &aufnahmeNr, const vb::Variant &, qint32 client)
{
    PartnerRegistry partner;
    const qint32 noInfection = GetNoInfectionId();
    if (noInfection == 0)
        return false;
    SQLDefinition q = serverBuilder();
    q.SQLDelete(vb::Variant(InfDiag));
    q.SQLWhere(admissionRows(fall, client, aufnahmeNr, false));
    q.SQLWhere(QStringLiteral("INFDIAG_HID.INF = %1").arg(noInfection));
    return run(q, false);
}

}  // namespace NorvexHygiene
