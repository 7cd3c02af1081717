// Operations of the hospital system: the operation row with its looked-up
// catalogue entries and id lists, the OP indicator chosen among its
// procedures (directly or through the OP list rules), and deletion by
// booking number.

#include <cmath>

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
#include "util/VBToolsDates.h"
#include "util/VBToolsProfile.h"
#include "util/VBToolsText.h"

namespace NorvexHygiene {

namespace {

using namespace detail;

constexpr qint16 Operations = 57;
constexpr qint16 Patients = 50;
constexpr qint16 Diagnoses = 6;
constexpr qint16 OpsCatalogue = 12;
constexpr qint16 Rules = 307;

// The character of KLASSE that each of the eight flags sets.
constexpr std::array<int, 8> FlagPositions = {2, 1, 3, 6, 16, 9, 8, 4};

// Ids 12 and 345 give "000012|000345|": a bar closes every item, none leads, and an empty list
// gives an empty text.
QString idList(const QList<qint32> &ids)
{
    QString text;
    for (qint32 id : ids)
        text += idItem(id);
    return text;
}

// The items of a list field of the record (at most `count`).
QStringList items(const QString &list, const QString &separator, int count)
{
    // An empty separator means the field holds one single entry; splitting by an empty text would
    // cut the field into its characters.
    QStringList parts = separator.isEmpty() ? QStringList{list} : list.split(separator);
    return parts.mid(0, count);
}

QString item(const QStringList &list, int i)
{
    // A position past the end reads as empty, so a name list shorter than its code list makes the
    // callers skip the entry instead of failing.
    return vb::Trim(list.value(i));
}

double timeOfDay(double day)
{
    // The fraction of a date number counts away from zero, also before day 0: -1.25 is day -1 at
    // 06:00. Hence trunc and fabs, not floor, which would give 0.75.
    return std::fabs(day - std::trunc(day));
}

// Keeps the first occurrence of every item.
QList<qint32> once(const QList<qint32> &ids)
{
    // The order is kept on purpose: SaveOperation takes the first id left here for the OP column.
    QList<qint32> out;
    for (qint32 id : ids)
        if (!out.contains(id))
            out.append(id);
    return out;
}

// The step number marks the place in CheckOPRules or its evaluator that wrote the entry, so a log
// can be read back in order.
void logRules(int step, const QString &name, const QString &value)
{
    DBTOOLS::LogSQL(vb::Variant(QStringLiteral("%1 CheckOPRules %2=%3").arg(step).arg(name, value)));
}

// One rule's condition text: its groups and, across groups and rules, the
// sense of the last YESNO entry.
class RuleEvaluator {
public:
    // The codes stay fixed for the whole evaluation; only the sense changes from entry to entry.
    RuleEvaluator(const QString &opsCodes, const QString &diagnosisCodes)
        : m_opsCodes(opsCodes), m_diagnosisCodes(diagnosisCodes)
    {
    }

    // Groups are joined by AND: the unnumbered group and groups 1 to 10 must all hold. A group
    // without entries holds, so a condition text without any entry is always met.
    bool allGroupsHold(const vb::Variant &condition)
    {
        // groupHolds stands left of the && so that it still runs once the result is false;
        // swapped, it would be skipped and its YESNO entries could no longer set the sense for
        // what follows.
        bool all = true;
        // Every group is looked at, also after one failed: the sense carries over.
        for (int g = 0; g <= 10; ++g)
            all = groupHolds(condition, g) && all;
        return all;
    }

private:
    // Entries within a group are joined by OR: the first one that is met decides. They are
    // numbered from 1 and read up to the first gap, so with entries 1 and 3 the third is never
    // seen.
    bool groupHolds(const vb::Variant &condition, int g)
    {
        const QString suffix = g == 0 ? QString() : QString::number(g);
        const QString icd = QStringLiteral("ICD") + suffix, icpm = QStringLiteral("ICPM") + suffix;
        for (int j = 1; j <= 100; ++j) {
            const QString n = QString::number(j);
            // The diagnosis entry of a number goes first; the procedure entry of the same number
            // is read only when there is no diagnosis entry.
            QString pattern = VBTools::GetProfileValue(condition, icd, QStringLiteral("ICD") + n);
            QString section = icd;
            bool procedures = false;
            if (pattern.isEmpty()) {
                pattern = VBTools::GetProfileValue(condition, icpm, QStringLiteral("ICPM") + n);
                section = icpm;
                procedures = true;
                // A gap at number 1 means the group is empty and demands nothing, so it holds. A
                // later gap means that entries were there and none was met.
                if (pattern.isEmpty())
                    return j == 1;
            }
            if (procedures)
                logRules(5, QStringLiteral("OPSKeyExt"), m_opsCodes);
            const QString codes = procedures ? m_opsCodes : m_diagnosisCodes;
            // A missing YESNO counts as YES. A value that is neither YES nor NO changes nothing,
            // so the entry is judged by the sense of the one before it, possibly from an earlier
            // group or rule.
            const QString sense = vb::UCase(VBTools::GetProfileValue(condition, section, QStringLiteral("YESNO") + n));
            if (sense.isEmpty() || sense == QLatin1String("YES"))
                m_positive = true;
            else if (sense == QLatin1String("NO"))
                m_positive = false;
            // The bars around both sides make the pattern meet whole codes: "B" is found in "A|B",
            // since "*|A|B|*" contains "|B|", but not in "A|BC". Wildcards within the pattern
            // still work.
            const bool match = vb::Like(QStringLiteral("*|") + codes + QStringLiteral("|*"),
                                        QStringLiteral("*|") + pattern + QStringLiteral("|*"));
            // With YES the entry is met when the code is present, with NO when it is absent.
            if (match == m_positive)
                return true;
        }
        return false;
    }

    QString m_opsCodes;
    QString m_diagnosisCodes;
    // Kept as a member because it must outlive a single group and a single condition text.
    bool m_positive = false;
};

}  // namespace

// Finds the OP indicator for a procedure whose IMPORTLINK is negative: that number names a rule
// list, whose rules are tried by RULEINDEX until one holds. The result is 0 when the link is not
// negative, the rules cannot be opened or none holds. The procedure itself is taken out of the
// list first, so that the rules see only the procedures beside it.
qint32 CheckOPRules(qint32 opsKey, const QString &opsKeyExt, qint32 diagnosis, const QString &diagnosisList,
                    qint16 silent)
{
    PartnerRegistry partner;
    logRules(1, QStringLiteral("OPSKey"), QString::number(opsKey));
    logRules(2, QStringLiteral("OPSKeyExt"), opsKeyExt);
    const qint32 link =
        DBTOOLS::GetFieldValue(vb::Variant(OpsCatalogue), QStringLiteral("IMPORTLINK"), opsKey, vb::Variant(0)).toLong();
    QString reduced = opsKeyExt;
    // The list holds six-digit ids, so the key must be padded before it is compared: 123 is looked
    // for as "000123".
    const QString own = QStringLiteral("%1").arg(opsKey, 6, 10, QLatin1Char('0'));
    if (VBTools::IsInDelimitedList(opsKeyExt, vb::Variant(own), QStringLiteral("|"), false)) {
        logRules(3, QStringLiteral("OPSKeyExt"), opsKeyExt);
        QStringList kept;
        for (const QString &part : opsKeyExt.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            if (part != own)
                kept.append(part);
        // Without 123, the list "000123|000456|" becomes "|000456|", now with a leading bar; if
        // nothing remains it becomes empty. A list that never held the key is passed on unchanged.
        reduced = kept.isEmpty() ? QString() : QLatin1Char('|') + kept.join(QLatin1Char('|')) + QLatin1Char('|');
        logRules(4, QStringLiteral("OPSKeyExt"), reduced);
    }
    // A positive link is itself the indicator, which SaveOperation uses without calling here, and
    // 0 is no link at all.
    if (link >= 0)
        return 0;

    SQLDefinition q = serverBuilder();
    q.SQLSelect(QStringLiteral("*"));
    q.SQLFrom(Rules);
    q.SQLWhere(QStringLiteral("OPLISTRULES_HID.RULESLINK = %1").arg(link));
    q.SQLOrder(QStringLiteral("OPLISTRULES_HID.RULEINDEX"));
    DBTOOLS::RecordsetPtr rs;
    if (!openSnapshot(rs, q, silent == -1))
        return 0;
    const QString opsCodes =
        DBTOOLS::GetFieldValueList(vb::Variant(OpsCatalogue), QStringLiteral("CODE"), reduced, vb::Variant(QString()),
                                   QStringLiteral("|"))
            .toString();
    // The single diagnosis goes in front of the list without padding: 12 and "000034|" give
    // "12|000034|".
    const QString diagnosisCodes =
        DBTOOLS::GetFieldValueList(vb::Variant(Diagnoses), QStringLiteral("CODE"),
                                   QString::number(diagnosis) + QLatin1Char('|') + diagnosisList,
                                   vb::Variant(QString()), QStringLiteral("|"))
            .toString();
    // One evaluator serves all rules, since the sense carries over from rule to rule; a new one
    // for each rule would start again with the sense off.
    RuleEvaluator rules(opsCodes, diagnosisCodes);
    qint32 indicator = 0;
    for (; !rs->eof(); rs->moveNext()) {
        // The first rule that holds ends the search, even if its indicator is 0, so RULEINDEX is
        // the priority.
        if (rules.allGroupsHold(rs->value(u"OPL_BEDIENGUNG"))) {
            indicator = rs->value(u"OPL_INDIKATOR").toLong();
            break;
        }
    }
    rs->close();
    return indicator;
}

// Writes one operation and marks its patient row in a single transaction. The row is found by
// booking number and case, then the codes are looked up and gathered in one statement that runs
// only after the last look-up. Each failure returns before the commit. With the export switched
// off or no booking number nothing is written, and that counts as success.
bool SaveOperation(qint32 fall, OperationRecord &operation, qint32 codeKind, qint32 client, bool showMessages)
{
    PartnerRegistry partner;
    OPEXPORTAUS();
    if (OperationExportSwitch() != 1 || !GLOBAL::ProjektDefaults().DBKandorHygiene)
        return true;
    if (operation.BuchNr.isEmpty())
        return true;
    const OperationRecord &op = operation;
    auto message = [showMessages](int number) {
        if (showMessages)
            LanguageBas::ShowMsg(number);
    };

    DBTOOLS::Transaction transaction;
    if (!transaction.started())
        return false;
    // The row of this booking number and case; the same booking number
    // under another case is another operation.
    SQLDefinition q = plainBuilder();
    q.SQLSelect(QStringLiteral("OP_RECID, OP_BUCHNR, OP_KLINIK, OP_FALL"));
    q.SQLFrom(Operations);
    q.SQLWhere(QStringLiteral("OP_HID.BUCHNR = ") + literal(op.BuchNr));
    DBTOOLS::RecordsetPtr rs;
    qint32 existing = 0;
    // A row that could not be looked for is told, never taken for a new
    // operation: that would write the booking a second time.
    if (!DBTOOLS::OpenRS(rs, q.SQL(), db::dbOpenDynaset, 0) || !rs)
        return false;
    // The case is compared here and not in the query; the first row of this case is the one
    // updated.
    for (; existing == 0 && !rs->eof(); rs->moveNext())
        if (rs->value(u"OP_FALL").toLong() == fall)
            existing = rs->value(u"OP_RECID").toLong();
    // A walk that broke off and one that found nothing both leave the id at 0, so the difference
    // must be asked for before the insert or update is chosen.
    const bool lookedUp = !rs->walkFailed();
    rs->close();
    if (!lookedUp) {
        DBTOOLS::ShowDBErrors();
        return false;
    }

    SQLDefinition w = serverBuilder();
    // An update leaves KLINIK and FALL as stored. Only a new row demands a procedure code, a room
    // code and a date.
    if (existing != 0) {
        w.SQLUpdate(vb::Variant(Operations));
        w.SQLWhere(QStringLiteral("OP_HID.RECID = %1").arg(existing));
    } else {
        if (op.OPSCode.isEmpty() || op.SaalCode.isEmpty() || VBTools::IsZeroDate(op.Datum)) {
            message(2359);
            return false;
        }
        w.SQLInsert(vb::Variant(Operations));
        w.SQLSet(QStringLiteral("KLINIK"), GetKlinikNummer(client));
        w.SQLSet(QStringLiteral("FALL"), fall);
    }

    // A refused look-up was told; it ends the operation, and no further
    // look-up runs after it.
    bool refused = false;
    // Once a look-up is refused, this and all later calls give 0, which looks like a missing
    // entry. The flag must therefore be tested before the statement is run.
    auto find = [&](qint32 table, const QString &code, const QString &name, qint32 owner, qint16 version) -> qint32 {
        if (refused)
            return 0;
        const CatalogEntry entry = FindCatalogEntry(table, code, name, codeKind, owner, version);
        refused = entry.refused();
        return refused ? 0 : entry.recid();
    };
    w.SQLSet(QStringLiteral("SAAL"), find(16, op.SaalCode, op.SaalBezeich, client, 0));
    QList<qint32> ops, links;
    const qint32 mainOps = find(OpsCatalogue, op.OPSCode, op.OPSBezeich, client, op.OPSVersion);
    if (refused)
        return false;
    // The sign of the link steers the choice of the indicator below: positive is the indicator,
    // negative leads to the rules, 0 is neither.
    const qint32 mainLink =
        DBTOOLS::GetFieldValue(vb::Variant(OpsCatalogue), QStringLiteral("IMPORTLINK"), mainOps, vb::Variant(0)).toLong();
    // The two lists run in parallel: an id and its link share the same index, so whatever is added
    // to one must be added to the other.
    ops.append(mainOps);
    links.append(mainLink);

    w.SQLSet(QStringLiteral("BUCHNR"), op.BuchNr);
    // The day comes from Datum and the time from StartZeit, whose own day part is dropped: 45000
    // and 0.5 give 45000.5, noon of that day.
    w.SQLSet(QStringLiteral("DATUM"), vb::Variant::date(std::trunc(op.Datum) + timeOfDay(op.StartZeit)));
    w.SQLSet(QStringLiteral("ENDZEIT"), VBTools::DateOrNull(vb::Variant::date(op.EndZeit)));

    qint32 station = 0;
    // Only code and name together start a look-up. Otherwise the column is not set, so an update
    // keeps its stored value; diagnosis and department work the same way.
    if (!op.StationCode.isEmpty() && !op.StationBezeich.isEmpty()) {
        station = find(2, op.StationCode, op.StationBezeich, client, 0);
        w.SQLSet(QStringLiteral("STATION"), station);
    }
    QString localisations;
    qint32 diagnosis = 0;
    if (!op.DiagCode.isEmpty() && !op.DiagBezeich.isEmpty()) {
        diagnosis = find(Diagnoses, op.DiagCode, op.DiagBezeich, 0, op.DiagVersion);
        if (diagnosis > 0 && !op.Lokalisation.isEmpty())
            localisations = idItem(diagnosis) + op.Lokalisation;
        w.SQLSet(QStringLiteral("DIAGNOSE"), diagnosis);
    }
    qint32 department = 0;
    if (!op.FBCode.isEmpty() && !op.FBBezeich.isEmpty()) {
        department = find(15, op.FBCode, op.FBBezeich, client, 0);
        w.SQLSet(QStringLiteral("FACHBEREICH"), department);
    }
    if (op.Dauer > 0)
        w.SQLSet(QStringLiteral("DAUER"), VBTools::Clamp(vb::Variant(op.Dauer), 0, 900));
    // A missing time is stored here as date 0, not as Null.
    for (const auto &[column, time] : {std::pair{"SCHNITT", op.SchnittZeit}, std::pair{"NAHT", op.NahtZeit}}) {
        const vb::Variant t = VBTools::TimeOrNull(vb::Variant::date(time));
        w.SQLSet(QString::fromLatin1(column), t.isNull() ? vb::Variant::date(0) : vb::Variant::date(t.toDate()));
    }
    w.SQLSet(QStringLiteral("RISIKO"), VBTools::Clamp(vb::Variant(op.Risiko), 0, 9));
    w.SQLSet(QStringLiteral("ASA"), VBTools::Clamp(vb::Variant(op.ASA), 0, 5));
    w.SQLSet(QStringLiteral("WUNDKLASS"), VBTools::Clamp(vb::Variant(op.WundKlasse), 0, 4));
    w.SQLSet(QStringLiteral("INFO"), VBTools::TrimOrNull(op.Info));
    // Sixteen characters, all "0" at first. The positions count from 1, hence the minus one: the
    // first flag alone gives "0100000000000000", and the fifth sets the last character.
    QString klasse(16, QLatin1Char('0'));
    for (size_t i = 0; i < FlagPositions.size(); ++i)
        if (op.Flags[i] != 0)
            klasse[FlagPositions[i] - 1] = QLatin1Char('1');
    w.SQLSet(QStringLiteral("KLASSE"), klasse);

    // Staff and implants: entries with code and name.
    auto lookUpAll = [&](const QString &codes, const QString &names, qint16 table, qint32 owner) {
        // Codes and names are paired by position, five at most. An empty entry keeps its place in
        // the split, so the pairs after it do not shift.
        const QStringList c = items(codes, op.Separator, 5), n = items(names, op.Separator, 5);
        QList<qint32> found;
        for (int i = 0; i < 5; ++i) {
            if (item(c, i).isEmpty() || item(n, i).isEmpty())
                continue;
            const qint32 id = find(table, item(c, i), item(n, i), owner, 0);
            if (id > 0)
                found.append(id);
        }
        return idList(found);
    };
    const QString staff = lookUpAll(op.PersonalCodes, op.PersonalNamen, 13, client);
    const QString implants = lookUpAll(op.ImplantatCodes, op.ImplantatNamen, 7, 0);
    w.SQLSet(QStringLiteral("AUFNAHMENR"), VBTools::TrimOrNull(op.AufnahmeNr));

    // Further diagnoses; the last one looked up takes part in the rules.
    QList<qint32> diagnoses;
    qint32 ruleDiagnosis = diagnosis;
    {
        const QStringList c = items(op.DiagCodes, op.Separator, 9), n = items(op.DiagBezeichs, op.Separator, 9),
                          l = items(op.DiagLokalisationen, op.Separator, 9);
        for (int i = 0; i < 9; ++i) {
            if (item(c, i).isEmpty() || item(n, i).isEmpty())
                continue;
            const qint32 id = find(Diagnoses, item(c, i), item(n, i), 0, op.DiagVersion);
            // Set before the check below, so the rules get the result of the last look-up even
            // when it found no entry.
            ruleDiagnosis = id;
            if (id <= 0)
                continue;
            diagnoses.append(id);
            // Ids and texts alternate: 12 with "L" and 34 with "R" give "000012|L|000034|R".
            if (!item(l, i).isEmpty())
                localisations += (localisations.isEmpty() ? QString() : QStringLiteral("|")) + idItem(id) + item(l, i);
        }
    }
    // Further procedures carry the main procedure's link.
    {
        const QStringList c = items(op.OPSCodes, op.Separator, 9), n = items(op.OPSBezeichs, op.Separator, 9);
        for (int i = 0; i < 9; ++i) {
            if (item(c, i).isEmpty() || item(n, i).isEmpty())
                continue;
            const qint32 id = find(OpsCatalogue, item(c, i), item(n, i), 0, op.OPSVersion);
            if (id <= 0)
                continue;
            // A repeated procedure leaves 0 in both lists, which keeps them equally long; the
            // choice below passes over it.
            const bool known = ops.contains(id);
            ops.append(known ? 0 : id);
            links.append(known ? 0 : mainLink);
        }
    }

    // The first procedure that yields an indicator wins and is remembered; those after it become
    // extra ones. For ids 12 and 34 with link 900, the indicator is 900, 12 is remembered and 34
    // is extra.
    qint32 indicator = 0, remembered = 0;
    QList<qint32> extra;
    const QString opsList = idList(ops), diagnosisList = idList(diagnoses);
    for (qsizetype i = 0; i < ops.size(); ++i) {
        const qint32 id = ops.at(i), link = links.at(i);
        if (id == 0)
            continue;
        if (indicator != 0) {
            extra.append(id);
        } else if (link == 0) {
            extra.append(id);
        } else if (link > 0) {
            indicator = link;
            remembered = id;
        } else if ((indicator = CheckOPRules(id, opsList, ruleDiagnosis, diagnosisList, -1)) > 0) {
            remembered = id;
        } else {
            // A negative result is set back to 0 as well, so that the next procedure can still
            // supply the indicator.
            indicator = 0;
        }
    }
    // Without an indicator the first procedure itself goes into OP and leaves the extra list: 12
    // and 34 give OP 12 and OPEXT "000034|".
    if (indicator == 0) {
        extra = once(extra);
        w.SQLSet(QStringLiteral("OP"), extra.isEmpty() ? 0 : extra.takeFirst());
    } else {
        // With an indicator in OP, the procedure that led to it would be lost; it goes to the
        // front of OPEXT instead: 900 in OP, "000012|000034|" beside it.
        extra.prepend(remembered);
        extra = once(extra);
        w.SQLSet(QStringLiteral("OP"), indicator);
    }
    w.SQLSet(QStringLiteral("DIAGNOSEEXT"), VBTools::TrimOrNull(diagnosisList));
    w.SQLSet(QStringLiteral("LOKALISATION"), VBTools::TrimOrNull(localisations));
    w.SQLSet(QStringLiteral("PERSONAL"), VBTools::TrimOrNull(staff));
    w.SQLSet(QStringLiteral("IMPLANTATE"), VBTools::TrimOrNull(implants));
    w.SQLSet(QStringLiteral("OPEXT"), VBTools::TrimOrNull(idList(extra)));
    w.SQLSet(QStringLiteral("OPERATEUR"),
             find(13, op.OperateurCode, op.OperateurName, client, 0));
    w.SQLSet(QStringLiteral("ASSISTENT"),
             find(13, op.AssistentCode, op.AssistentName, client, 0));
    // Covers every look-up since the main procedure; up to here no row has been changed.
    if (refused)
        return false;
    if (!run(w, !showMessages)) {
        message(2361);
        return false;
    }

    SQLDefinition patient = serverBuilder();
    patient.SQLUpdate(vb::Variant(Patients));
    patient.SQLSet(QStringLiteral("OP"), 1);
    // Station and department of the patient follow the operation only when their look-up found an
    // entry; otherwise the current ones stay.
    if (station > 0)
        patient.SQLSet(QStringLiteral("CURRSTATION"), station);
    if (department > 0)
        patient.SQLSet(QStringLiteral("CURRFB"), department);
    patient.SQLWhere(QStringLiteral("PATIENT_ID.RECID = %1").arg(fall));
    if (!run(patient, !showMessages)) {
        message(2360);
        return false;
    }
    return transaction.commit();
}

// Deletes by booking number and case together, since the number may also exist under another case.
// A client above 0 narrows it further. Unlike saving, it does not ask the export switch; an empty
// booking number deletes nothing and counts as success.
bool DeleteOperation(qint32 fall, const QString &buchNr, qint32 client, bool showMessages)
{
    if (!GLOBAL::ProjektDefaults().DBKandorHygiene || buchNr.isEmpty())
        return true;
    PartnerRegistry partner;
    SQLDefinition q = serverBuilder();
    q.SQLDelete(vb::Variant(Operations));
    q.SQLWhere(QStringLiteral("OP_HID.BUCHNR = ") + literal(buchNr));
    q.SQLWhere(QStringLiteral("OP_HID.FALL = %1").arg(fall));
    if (client > 0)
        q.SQLWhere(QStringLiteral("OP_HID.KLINIK = %1").arg(client));
    return run(q, !showMessages);
}

}  // namespace NorvexHygiene
