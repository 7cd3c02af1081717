// Admission events of the hospital system as stays in the admissions table:
// one admission (case and admission number) is a row per stay, ordered by
// the admission date; a stay ends where the next one begins.

#include <QHash>

#include "data/DBTOOLS.h"
#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSRegistry.h"
#include "partner/NorvexHygiene.h"
#include "partner/NorvexHygieneShared.h"
#include "platform/vb/Strings.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsText.h"

namespace NorvexHygiene {

namespace {

using namespace detail;

// Turns one admission event into changes of rows: modes 0 to 3 go to a write path, 4 to 6 to a
// path that deletes a stay or clears its discharge date. SaveAufnahme opens a transaction,
// resolves station and department to record ids, then runs one of the two paths on an
// AdmissionWriter made for that call. The look-up has to come first, because the paths filter and
// write with the ids it stores. One event can create catalogue rows and touch two stays, so the
// commit comes last and a failed step leaves the whole event uncommitted.
constexpr qint16 Admissions = 66;
constexpr qint16 Patients = 50;
// Used in two ways: as the catalogue number for FindCatalogEntry, which matches this table by code
// and version, and as the table where the access types are looked up by code.
constexpr qint16 Diagnoses = 6;

// The messages of a failed write, by mode.
int writeMessage(qint32 mode)
{
    // Of the modes that reach writeStay, 3 is the one that takes the default. The delete path
    // chooses its message numbers itself.
    switch (mode) {
    case 0: return 2367;
    case 1: return 2365;
    case 2: return 2366;
    default: return 2368;
    }
}

// Keeps the event's parameters together with the ids found for them, so that the queries of both
// paths share one set of conditions. Until lookUp has succeeded, m_station and m_department are 0.
class AdmissionWriter {
public:
    AdmissionWriter(qint32 fall, AufnahmeRecord &record, qint32 mode, qint32 codeKind, qint32 client,
                    bool checkFollowing, bool showMessages)
        : m_fall(fall), m_record(record), m_mode(mode), m_codeKind(codeKind), m_checkFollowing(checkFollowing),
          m_show(showMessages), m_clinic(GetKlinikNummer(client))
    {
    }

    bool lookUp(qint32 client)
    {
        // A refused look-up was told; it is no unknown station.
        const CatalogEntry station =
            FindCatalogEntry(2, m_record.StationCode, m_record.StationBezeich, m_codeKind, client, 0);
        if (station.refused())
            return false;
        const CatalogEntry department =
            FindCatalogEntry(15, m_record.FBCode, m_record.FBBezeich, m_codeKind, client, 0);
        if (department.refused())
            return false;
        m_station = station.recid();
        m_department = department.recid();
        // A department of 0 is accepted and later written to FB as 0. A station of 0 ends the
        // event, since stays are matched and stored by their station.
        if (m_station != 0)
            return true;
        message(2362, m_record.StationCode, m_record.StationBezeich);
        return false;
    }

    bool writeStay();
    bool deleteOrReopen();

private:
    void message(int number, const QString &var = QString(), const QString &var1 = QString()) const
    {
        if (!m_show)
            return;
        // With both texts empty the plain message is shown, so databaseMessage still says
        // something when the database left no error text.
        if (var.isEmpty() && var1.isEmpty())
            LanguageBas::ShowMsg(number);
        else
            LanguageBas::ShowMsgVar(number, var, var1);
    }
    void databaseMessage(int number) const { message(number, DBTOOLS::GetLastErrorText()); }

    // The stays of this admission: client, case and admission number.
    void admission(SQLDefinition &q) const
    {
        q.SQLWhere(QStringLiteral("AUFNAHME_HID.KLINIK = %1").arg(m_clinic));
        q.SQLWhere(QStringLiteral("AUFNAHME_HID.FALL = %1").arg(m_fall));
        q.SQLWhere(QStringLiteral("AUFNAHME_HID.AUFNAHMENR = ") + literal(m_record.AufnahmeNr));
    }
    QString admissionDate() const { return dateLiteral(m_record.AufnahmeDatum); }
    // The admission date of the first later stay; Null when there is none.
    bool nextStay(double after, vb::Variant &next) const;
    // The extra condition is appended directly to the WHERE text, so it must be empty or begin
    // with " AND ". A Null date reopens the stay.
    bool updateDischarge(qint32 recid, const QString &extra, const vb::Variant &date) const
    {
        return DBTOOLS::UpdateRecord(Admissions,
                                     QStringLiteral("AUFNAHME_HID.RECID = %1").arg(recid) + extra,
                                     {vb::Variant(QStringLiteral("ENTLASSUNG")), date})
            .toBool();
    }

    qint32 m_fall;
    // A reference to the caller's record, which must outlive the writer. deleteOrReopen puts the
    // InfDiag of the deleted stay here, so a later write with the same record carries that link
    // into the new row.
    AufnahmeRecord &m_record;
    qint32 m_mode;
    qint32 m_codeKind;
    bool m_checkFollowing;
    bool m_show;
    qint32 m_clinic;
    qint32 m_station = 0;
    qint32 m_department = 0;
};

// Strictly later than the given date, so a stay never finds itself as its own successor. On a
// refused read the result is false and next stays as it was, which keeps "could not read" apart
// from "no later stay".
bool AdmissionWriter::nextStay(double after, vb::Variant &next) const
{
    SQLDefinition q = serverBuilder();
    q.SQLSelect(QStringLiteral("*"));
    q.SQLFrom(Admissions);
    q.SQLWhere(QStringLiteral("AUFNAHME_HID.FALL = %1").arg(m_fall));
    q.SQLWhere(QStringLiteral("AUFNAHME_HID.KLINIK = %1").arg(m_clinic));
    q.SQLWhere(QStringLiteral("AUFNAHME_HID.AUFNAHMENR = ") + literal(m_record.AufnahmeNr));
    q.SQLWhere(QStringLiteral("AUFNAHME_HID.AUFNAHME > ") + dateLiteral(after));
    q.SQLOrder(QStringLiteral("AUFNAHME_HID.AUFNAHME"));
    DBTOOLS::RecordsetPtr rs;
    if (!openSnapshot(rs, q))
        return false;
    next = rs->eof() ? vb::Variant::null() : rs->value(u"AFN_AUFNAHME");
    rs->close();
    return true;
}

// First looks for the stay the event refers to, then either finishes with a small update of its
// discharge date or goes on to insert or update a full row. The modes differ in which stay they
// look for and in what a hit means.
bool AdmissionWriter::writeStay()
{
    const bool ambulant = m_record.Ambulant != 0;
    const bool multiClient = GLOBAL::ProjektDefaults().MandantVersion;
    SQLDefinition q1 = serverBuilder();
    q1.SQLSelect(QStringLiteral("*"));
    q1.SQLFrom(Admissions);
    // Modes 0 to 2 are bound to clinic and case. Mode 3 goes by the admission number, plus the
    // clinic when there is a single client; its hit merely decides which AMBULANT value the second
    // look-up asks for.
    if (m_mode != 3 || !multiClient)
        q1.SQLWhere(QStringLiteral("AUFNAHME_HID.KLINIK = %1").arg(m_clinic));
    if (m_mode != 3)
        q1.SQLWhere(QStringLiteral("AUFNAHME_HID.FALL = %1").arg(m_fall));
    q1.SQLWhere(QStringLiteral("AUFNAHME_HID.AUFNAHMENR = ") + literal(m_record.AufnahmeNr));
    // Mode 0 asks for the same station and date as well, so an admission sent twice finds its own
    // row and updates it instead of adding a second one.
    if (m_mode == 0) {
        q1.SQLWhere(QStringLiteral("AUFNAHME_HID.STATION = %1").arg(m_station));
        q1.SQLWhere(QStringLiteral("AUFNAHME_HID.AUFNAHME = ") + admissionDate());
    }
    // Looks for a stay of the opposite kind: an ambulant event searches AMBULANT = 0, any other
    // event AMBULANT = 1.
    if (m_mode == 3)
        q1.SQLWhere(QStringLiteral("AUFNAHME_HID.AMBULANT = %1").arg(ambulant ? 0 : 1));
    // Modes 1 and 3 look back from the admission date, mode 2 looks forward; the descending order
    // makes the first row the latest in that range. With stays from 1, 3 and 7 May, mode 1 on 5
    // May gets the one of 3 May, and mode 2 with admission date 1 May gets the one of 7 May.
    if (m_mode == 1 || m_mode == 3)
        q1.SQLWhere(QStringLiteral("AUFNAHME_HID.AUFNAHME <= ") + admissionDate());
    else if (m_mode == 2)
        q1.SQLWhere(QStringLiteral("AUFNAHME_HID.AUFNAHME >= ") + admissionDate());
    if (m_mode >= 1)
        q1.SQLOrder(QStringLiteral("AUFNAHME_HID.AUFNAHME DESC"));
    DBTOOLS::RecordsetPtr rs;
    if (!openSnapshot(rs, q1)) {
        message(2369, q1.SQL());
        return false;
    }
    // The values are taken out before the close, because rs is opened again for later queries.
    const bool found = !rs->eof();
    const qint32 firstRecid = found ? rs->value(u"AFN_RECID").toLong() : 0;
    const qint32 firstStation = found ? rs->value(u"AFN_STATION").toLong() : 0;
    rs->close();

    qint32 updateRecid = 0;
    bool lookForMatchingStay = true;
    if (m_mode == 1 && found) {
        // The latest stay is already on this station, so there is no move to record and neither
        // row nor discharge date changes.
        if (firstStation == m_station)
            return true;
        // The previous stay ends when the new one begins. The IS NULL condition keeps a discharge
        // date that is already stored.
        if (!updateDischarge(firstRecid, QStringLiteral(" AND AUFNAHME_HID.ENTLASSUNG IS NULL"),
                             vb::Variant::date(m_record.AufnahmeDatum))) {
            databaseMessage(2365);
            return false;
        }
    } else if (m_mode == 2 && found) {
        // A discharge without a date leaves the stay open rather than ending it in 1899.
        const vb::Variant discharge =
            m_record.EntlassDatum > 0 ? vb::Variant::date(m_record.EntlassDatum) : vb::Variant::null();
        if (!updateDischarge(firstRecid, QString(), discharge)) {
            databaseMessage(2366);
            return false;
        }
        return true;
    } else if (m_mode == 0 && found) {
        updateRecid = firstRecid;
        lookForMatchingStay = false;
    }

    SQLDefinition w = serverBuilder();
    // A move or change of kind may already have a row for exactly this date. That row is reused,
    // so that one date does not get two stays.
    if (lookForMatchingStay && (m_mode == 1 || m_mode == 3) && m_station >= 1) {
        SQLDefinition q2 = serverBuilder();
        q2.SQLSelect(QStringLiteral("*"));
        q2.SQLFrom(Admissions);
        admission(q2);
        // A row with station 0 counts as a match too; it receives the real station in the update
        // below.
        q2.SQLWhere(QStringLiteral("(AUFNAHME_HID.STATION = %1 OR AUFNAHME_HID.STATION = 0)").arg(m_station));
        q2.SQLWhere(QStringLiteral("AUFNAHME_HID.AUFNAHME = ") + admissionDate());
        // With a hit in the first query the row of the opposite kind is wanted, which the update
        // then converts; without one, a row of the same kind. Example: ambulant and found are both
        // true, so the comparison is false and AMBULANT = 0 is searched.
        if (m_mode == 3)
            q2.SQLWhere(QStringLiteral("AUFNAHME_HID.AMBULANT = %1").arg(ambulant == !found ? 1 : 0));
        if (!openSnapshot(rs, q2)) {
            databaseMessage(m_mode == 1 ? 2365 : 2368);
            return false;
        }
        if (!rs->eof())
            updateRecid = rs->value(u"AFN_RECID").toLong();
        rs->close();
    }
    if (updateRecid != 0) {
        w.SQLUpdate(vb::Variant(Admissions));
        w.SQLWhere(QStringLiteral("AUFNAHME_HID.RECID = %1").arg(updateRecid));
    } else {
        w.SQLInsert(vb::Variant(Admissions));
        // NEW is set on insert alone, so updating a stay leaves the flag as it is.
        w.SQLSet(QStringLiteral("NEW"), (m_mode == 0 || (m_mode == 3 && ambulant)) ? 1 : 0);
    }

    w.SQLSet(QStringLiteral("KLINIK"), m_clinic);
    w.SQLSet(QStringLiteral("FALL"), m_fall);
    w.SQLSet(QStringLiteral("AUFNAHMENR"), m_record.AufnahmeNr);
    if (m_station > 0)
        w.SQLSet(QStringLiteral("STATION"), m_station);
    w.SQLSet(QStringLiteral("AMBULANT"), ambulant ? 1 : 0);
    w.SQLSet(QStringLiteral("FB"), m_department);
    w.SQLSet(QStringLiteral("AUFNAHME"), vb::Variant::date(m_record.AufnahmeDatum));
    // Without an infection diagnosis in the record the column is left out, so an update does not
    // erase a link that is already stored.
    if (m_record.InfDiag > 0)
        w.SQLSet(QStringLiteral("INFDIAG"), m_record.InfDiag);
    w.SQLSet(QStringLiteral("ZIMMER"), VBTools::TrimOrNull(m_record.Zimmer.left(20)));
    w.SQLSet(QStringLiteral("BETT"), VBTools::TrimOrNull(m_record.Bett.left(20)));

    // Set once: a discharge date of the record wins over the next stay's begin.
    vb::Variant discharge;
    // An empty value means not checked or not readable, Null means no later stay; both leave
    // ENTLASSUNG out of the statement. If this stay begins on 3 May and the next on 7 May, it ends
    // on 7 May, unless mode 0 or 1 brings its own discharge date.
    if (m_checkFollowing && !nextStay(m_record.AufnahmeDatum, discharge))
        discharge = vb::Variant();
    if ((m_mode == 0 || m_mode == 1) && m_record.EntlassDatum > 0)
        discharge = vb::Variant::date(m_record.EntlassDatum);
    if (!discharge.isEmpty() && !discharge.isNull())
        w.SQLSet(QStringLiteral("ENTLASSUNG"), discharge);

    // The client can be 0 here because versioned tables are searched without a clinic. A missing
    // code yields 0, which is stored as no diagnosis, whereas a refused look-up stops before the
    // row is written.
    const CatalogEntry admitted =
        FindCatalogEntry(Diagnoses, m_record.AufnahmeDiagCode, QString(), m_codeKind, 0, m_record.AufnahmeDiagVersion);
    if (admitted.refused())
        return false;
    const CatalogEntry discharged =
        FindCatalogEntry(Diagnoses, m_record.EntlassDiagCode, QString(), m_codeKind, 0, m_record.EntlassDiagVersion);
    if (discharged.refused())
        return false;
    w.SQLSet(QStringLiteral("AUFNAHDIAG"), admitted.recid());
    w.SQLSet(QStringLiteral("ENTLASSDIAG"), discharged.recid());
    if (!m_record.Zugangsart.isEmpty()) {
        // The keys are case-sensitive. "V" becomes VORSTAT and is stored as the id of that entry;
        // a letter not in the list gives an empty text and so 0. An empty Zugangsart leaves the
        // column untouched.
        static const QHash<QString, QString> accessCodes = {{QStringLiteral("S"), QStringLiteral("STAT")},
                                                            {QStringLiteral("V"), QStringLiteral("VORSTAT")},
                                                            {QStringLiteral("T"), QStringLiteral("TEILSTAT")},
                                                            {QStringLiteral("A"), QStringLiteral("AMBU")}};
        const QString accessCode = accessCodes.value(m_record.Zugangsart);
        w.SQLSet(QStringLiteral("ZUGANGSART"),
                 accessCode.isEmpty() ? 0 : DBTOOLS::GetRecidByCode(Diagnoses, vb::Variant(accessCode)));
    }
    if (!run(w, !m_show)) {
        databaseMessage(writeMessage(m_mode));
        return false;
    }
    // What follows concerns new admissions: the date kept with the patient moves forward to the
    // latest one.
    if (m_mode != 0)
        return true;

    SQLDefinition p = serverBuilder();
    p.SQLSelect(QStringLiteral("PATIENT_ID.DATUM"));
    p.SQLFrom(Patients);
    p.SQLWhere(QStringLiteral("PATIENT_ID.RECID = %1").arg(m_fall));
    if (!openSnapshot(rs, p)) {
        message(2371);
        return false;
    }
    // A patient without a stored date is left alone. With 1 March stored, an admission on 5 March
    // replaces it and one on 20 February does not.
    const vb::Variant known = rs->eof() ? vb::Variant::null() : rs->value(0);
    const bool later = !known.isNull() && !known.isEmpty() && m_record.AufnahmeDatum > known.toDate();
    rs->close();
    if (later && !DBTOOLS::UpdateRecord(Patients, QStringLiteral("PATIENT_ID.RECID = %1").arg(m_fall),
                                        {vb::Variant(QStringLiteral("DATUM")), vb::Variant::date(m_record.AufnahmeDatum)})
                      .toBool()) {
        message(2370);
        return false;
    }
    return true;
}

// Mode 4 deletes a stay, mode 5 also joins its neighbours again, and mode 6 clears a discharge
// date without deleting.
bool AdmissionWriter::deleteOrReopen()
{
    SQLDefinition s = serverBuilder();
    DBTOOLS::RecordsetPtr rs;
    if (m_mode == 6) {
        SQLDefinition q = serverBuilder();
        q.SQLSelect(QStringLiteral("AUFNAHME_HID.RECID"));
        q.SQLFrom(Admissions);
        admission(q);
        // The latest stay from the admission date on is the one that gets reopened; this is the
        // same choice mode 2 makes when it sets the discharge.
        q.SQLWhere(QStringLiteral("AUFNAHME_HID.AUFNAHME >= ") + admissionDate());
        q.SQLOrder(QStringLiteral("AUFNAHME_HID.AUFNAHME DESC"));
        if (!openSnapshot(rs, q))
            return false;
        const bool found = !rs->eof();
        const qint32 recid = found ? rs->value(0).toLong() : 0;
        rs->close();
        if (!found)
            return false;
        s.SQLUpdate(vb::Variant(Admissions));
        s.SQLSet(QStringLiteral("ENTLASSUNG"), vb::Variant::null());
        s.SQLWhere(QStringLiteral("AUFNAHME_HID.RECID = %1").arg(recid));
    } else {
        // The infection link has to be read before the delete, as it is gone with the row. A
        // failed read does not stop the delete; the record then keeps the InfDiag it came with.
        SQLDefinition q = serverBuilder();
        q.SQLSelect(QStringLiteral("AUFNAHME_HID.INFDIAG"));
        q.SQLFrom(Admissions);
        admission(q);
        q.SQLWhere(QStringLiteral("AUFNAHME_HID.STATION = %1").arg(m_station));
        q.SQLWhere(QStringLiteral("AUFNAHME_HID.AUFNAHME = ") + admissionDate());
        if (openSnapshot(rs, q, true)) {
            if (!rs->eof())
                m_record.InfDiag = rs->value(0).toLong();
            rs->close();
        }
        s.SQLDelete(vb::Variant(Admissions));
        admission(s);
        s.SQLWhere(QStringLiteral("AUFNAHME_HID.STATION = %1").arg(m_station));
        s.SQLWhere(QStringLiteral("AUFNAHME_HID.AUFNAHME = ") + admissionDate());
    }
    if (!run(s, !m_show)) {
        message(2364);
        return false;
    }
    // Mode 5 closes the gap left by the deleted stay. With stays from 1, 3 and 7 May and the
    // middle one deleted, the stay of 1 May now ends on 7 May; without the one of 7 May, next is
    // Null and the stay is open again.
    if (m_mode != 5)
        return true;

    SQLDefinition p = serverBuilder();
    p.SQLSelect(QStringLiteral("AUFNAHME_HID.RECID, AUFNAHME_HID.STATION, AUFNAHME_HID.AUFNAHME"));
    p.SQLFrom(Admissions);
    admission(p);
    p.SQLWhere(QStringLiteral("AUFNAHME_HID.AUFNAHME <= ") + admissionDate());
    p.SQLOrder(QStringLiteral("AUFNAHME_HID.AUFNAHME DESC"));
    if (!openSnapshot(rs, p)) {
        message(2363);
        return false;
    }
    const bool before = !rs->eof();
    const qint32 recid = before ? rs->value(u"AFN_RECID").toLong() : 0;
    const double begin = before ? rs->value(u"AFN_AUFNAHME").toDate() : 0;
    rs->close();
    vb::Variant next;
    if (before && nextStay(begin, next) && !updateDischarge(recid, QString(), next)) {
        message(2364);
        return false;
    }
    return true;
}

}  // namespace

bool SaveAufnahme(qint32 fall, AufnahmeRecord &aufnahme, qint32 mode, qint32 codeKind, qint32 client,
                  bool checkFollowing, bool showMessages)
{
    ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    // With the partner database switched off there is nothing to save, and that counts as success.
    if (!defaults.DBKandorHygiene)
        return true;
    // Declared before the transaction and so destroyed after it, which keeps it in place until the
    // transaction has ended.
    PartnerRegistry partner;
    if (defaults.KundenNummer == 0)
        LoadClientSettings();
    if (mode < 0 || mode > 6)
        return false;
    // Opened before the look-up, so that a station or department created there is dropped together
    // with a failed write. The same holds for the previous stay's discharge date when the new row
    // cannot be inserted.
    DBTOOLS::Transaction transaction;
    if (!transaction.started())
        return false;
    AdmissionWriter writer(fall, aufnahme, mode, codeKind, client, checkFollowing, showMessages);
    if (!writer.lookUp(client))
        return false;
    const bool done = mode >= 4 && mode <= 6 ? writer.deleteOrReopen() : writer.writeStay();
    return done && transaction.commit();
}

}  // namespace NorvexHygiene
