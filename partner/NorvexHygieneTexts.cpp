// Plain texts about a case: its infection diagnoses, its microbiology
// findings and its MRSA status.

#include "data/DBTOOLS.h"
#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSRegistry.h"
#include "partner/NorvexHygiene.h"
#include "partner/NorvexHygieneShared.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "util/VBToolsDates.h"

namespace NorvexHygiene {

namespace {

using namespace detail;

// An extra open option for the builder; the texts walk their rows once from front to back.
constexpr int ForwardOnly = 256;
const QString CrLf = QStringLiteral("\r\n");
// Counts lines of text, not rows read.
constexpr int MaxLysotypeLines = 21;

// A date window: from..to when they lie more than `days` apart (or always
// when asked), else the `days` before to.
void dateWindow(SQLDefinition &q, const QString &field, double von, double bis, double days, bool whole)
{
    // With 90 days and an end at 45000, a start at 44950 is only 50 days back and is moved to
    // 44910, while a start at 44800 stays. The window is thus never shorter than the days asked
    // for, unless the whole period is wanted.
    const double start = whole || bis - von > days ? von : bis - days;
    q.SQLBetween(field, vb::Variant::date(start), vb::Variant::date(bis));
}

// The texts give only a String: rows not all read are told here, and the
// part that was read is never given as if it were the case's whole text.
bool walkedWhole(db::Recordset &rs)
{
    // Must be asked before the caller closes the recordset. On failure it closes the recordset
    // itself, so the caller only has to return.
    if (!rs.walkFailed())
        return true;
    DBTOOLS::ShowDBErrors();
    rs.close();
    return false;
}

}  // namespace

// One line for each infection diagnosis of the case, newest first: date, tab, name. The window
// reaches back at least 90 days. An empty text means either no rows or a failed read.
QString GetInfDiagText(qint32 &fall, double &von, double &bis, const vb::Variant &, qint32 client)
{
    PartnerRegistry partner;
    SQLDefinition q = serverBuilder(ForwardOnly);
    q.SQLSelect(QStringLiteral("INFDIAG_HID.DATUM, DIAGNOSE_HID.BEZEICH"));
    q.SQLJoin(vb::Variant(qint16(58)), QStringLiteral("INF"), vb::Variant(qint16(6)), QStringLiteral("RECID"));
    q.SQLWhere(QStringLiteral("INFDIAG_HID.KLINIK = %1").arg(GetKlinikNummer(client)));
    q.SQLWhere(QStringLiteral("INFDIAG_HID.FALL = %1").arg(fall));
    dateWindow(q, QStringLiteral("INFDIAG_HID.DATUM"), von, bis, 90, false);
    q.SQLOrder(QStringLiteral("INFDIAG_HID.DATUM DESC"));
    DBTOOLS::RecordsetPtr rs;
    if (!openSnapshot(rs, q))
        return QString();
    QStringList lines;
    for (; !rs->eof(); rs->moveNext())
        lines.append(rs->value(u"ID_DATUM").toString() + QLatin1Char('\t') + rs->value(u"DIA_BEZEICH").toString());
    if (!walkedWhole(*rs))
        return QString();
    rs->close();
    return lines.isEmpty() ? QString() : lines.join(CrLf) + CrLf;
}

// One line for each lab number, with date, material and the names of its findings. The join
// repeats the sample on every finding, so the loop writes the head only when the lab number
// changes and then appends names.
QString GetMicrobiologyText(qint32 &fall, bool &ganzerZeitraum, double &von, double &bis, qint16 &tage,
                            qint32 client)
{
    PartnerRegistry partner;
    SQLDefinition q = serverBuilder(ForwardOnly);
    q.SQLSelect(QStringLiteral("MICRO_HID.DATUM, MATERIAL_HID.BEZEICH, ERREGER_ID.BEZEICH, EG_KLASSE, EG_ERREGER, "
                               "EG_RECID, MICRO_HID.LABORNR"));
    q.SQLJoin(vb::Variant(qint16(51)), QStringLiteral("RECID"), vb::Variant(qint16(52)), QStringLiteral("MICRO"));
    q.SQLJoin(vb::Variant(qint16(52)), QStringLiteral("ERREGER"), vb::Variant(qint16(5)), QStringLiteral("RECID"));
    q.SQLJoin(vb::Variant(qint16(51)), QStringLiteral("MATERIAL"), vb::Variant(qint16(7)), QStringLiteral("RECID"));
    q.SQLWhere(QStringLiteral("MICRO_HID.KLINIK = %1").arg(GetKlinikNummer(client)));
    q.SQLWhere(QStringLiteral("MICRO_HID.FALL = %1").arg(fall));
    q.SQLWhere(QStringLiteral("MICRO_HID.AUSSCHLUSS <= 1"));
    dateWindow(q, QStringLiteral("MICRO_HID.DATUM"), von, bis, tage, ganzerZeitraum);
    // The grouping below compares only neighbouring rows, so the rows of one lab number must come
    // together within a date; EG_RECID then fixes the order of the names.
    q.SQLOrder(QStringLiteral("MICRO_HID.DATUM DESC"));
    q.SQLOrder(QStringLiteral("MB_LABORNR"));
    q.SQLOrder(QStringLiteral("EG_RECID"));
    DBTOOLS::RecordsetPtr rs;
    if (!openSnapshot(rs, q))
        return QString();
    QString text;
    bool first = true;
    vb::Variant labNumber;
    for (; !rs->eof(); rs->moveNext()) {
        const vb::Variant number = rs->value(u"MB_LABORNR");
        // Null and an empty lab number may read as the same text, so being Null is compared as
        // well. The first row always opens a line, whatever its number.
        if (first || number.toString() != labNumber.toString() || number.isNull() != labNumber.isNull()) {
            if (!first)
                text += CrLf;
            // The line break is written before each head but the first, which is why the last line
            // gets its own at the end.
            text += vb::Format(rs->value(u"MB_DATUM"), VBTools::DateFormat()) + QLatin1Char('\t') +
                    rs->value(u"MAT_BEZEICH").toString() + QLatin1Char('\t');
            labNumber = number;
            first = false;
        }
        // Classes 1 and 2 take the name from the joined table, class 3 looks it up by number in
        // table 24. Other classes add no name, but the head of their line stays. Two names read "A
        // - B - ", with the dash also after the last.
        switch (rs->value(u"EG_KLASSE").toLong()) {
        case 1:
        case 2:
            text += rs->value(u"ER_BEZEICH").toString() + QStringLiteral(" - ");
            break;
        case 3:
            text += DBTOOLS::GetBezeich(24, rs->value(u"EG_ERREGER").toLong()).toString() + QStringLiteral(" - ");
            break;
        default:
            break;
        }
    }
    if (!walkedWhole(*rs))
        return QString();
    rs->close();
    return first ? QString() : text + CrLf;
}

// Lists the lysotypes of the case's results from the given status upwards and from the key date
// on, newest first, and closes with the key date. Without a single lysotype the text is empty, key
// date line included.
QString GetMRSAText(qint32 &fall, qint32 &mrStatus, double &stichtag, qint32 &client)
{
    PartnerRegistry partner;
    // The parameter is a reference: a caller that passes 0 gets the current time back in its own
    // variable.
    if (stichtag == 0)
        stichtag = vb::Now();
    SQLDefinition q = serverBuilder(ForwardOnly);
    q.SQLSelect(QStringLiteral("ERGEBNIS_HID.DATUM, ERGEBNIS_HID.LYSOTYPIE"));
    q.SQLFrom(qint16(52));
    // A client of 0 or less sets no limit here, so the results of the case count under every
    // client.
    if (client > 0)
        q.SQLWhere(QStringLiteral("ERGEBNIS_HID.KLINIK = %1").arg(client));
    q.SQLWhere(QStringLiteral("ERGEBNIS_HID.FALL = %1").arg(fall));
    q.SQLWhere(QStringLiteral("ERGEBNIS_HID.MRSTATUS >= %1").arg(mrStatus));
    q.SQLWhere(QStringLiteral("ERGEBNIS_HID.MRDATUM >= ") + dateLiteral(stichtag));
    q.SQLWhere(QStringLiteral("ERGEBNIS_HID.STATUS = 1"));
    q.SQLOrder(QStringLiteral("ERGEBNIS_HID.DATUM DESC"));
    DBTOOLS::RecordsetPtr rs;
    if (!openSnapshot(rs, q))
        return QString();
    QStringList lines;
    // Rows without a lysotype add no line, so more than 21 rows may be read before the limit ends
    // the walk.
    for (; !rs->eof() && lines.size() < MaxLysotypeLines; rs->moveNext()) {
        const QString lysotype = rs->value(u"EG_LYSOTYPIE").toString();
        if (!lysotype.isEmpty())
            lines.append(vb::Format(rs->value(u"EG_DATUM"), QStringLiteral("DD.MM\\ ")) + QLatin1Char(' ') + lysotype);
    }
    if (!walkedWhole(*rs))
        return QString();
    rs->close();
    if (lines.isEmpty())
        return QString();
    // The closing line has no line break after it, unlike the lines above.
    return lines.join(CrLf) + CrLf + QStringLiteral("Stichtag : ") + vb::Variant::date(stichtag).toString();
}

}  // namespace NorvexHygiene
