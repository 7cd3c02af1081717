// Moving an area's plan lines to another plan kind, and its relation rows
// along with them.

#include "planning/StatWechsel.h"

#include "data/DBTOOLS.h"
#include "framework/PlanListFields.h"
#include "planning/PlanBulk.h"
#include "planning/PlanData.h"
#include "planning/PlanForms.h"
#include "planning/StatWechselRun.h"
#include "platform/ui/MessageService.h"

namespace StatWechselRun {

namespace {

// MoveLines hands these texts back as its result, where an empty string means success, so neither
// may be empty.
const QString PlanDataError = QStringLiteral("Fehler beim Speichern der PlanDaten");
const QString PlanRelaError = QStringLiteral("Fehler beim Speichern der PlanRelaDaten");

// A coarse condition on the station list: it can also match a longer number, so asking for 12 may
// bring a line that lists only 112. Users of the rows test them again with IdListField::Contains.
QString likeArea(qint32 area)
{
    return PlanBulk::mayList(QStringLiteral("PLA_STATION"), area);
}

}  // namespace

// Both the area and the old plan are in the condition, because a plan line can serve several areas
// and the others must keep their relation rows. Only the statement's success is reported, not how
// many rows it touched, so an area without such rows counts as done.
bool RelinkRelation(qint32 newPlan, qint32 oldPlan, qint32 area)
{
    SQLDefinition update = PlanBulk::statement();
    update.SQLUpdate(vb::Variant(int(PlanData::RelationTable)));
    update.SQLSet(QStringLiteral("PR_PLAN"), vb::Variant(newPlan));
    update.SQLWhere(PlanBulk::eq(QStringLiteral("PR_STATION"), area) + QStringLiteral(" AND ") +
                    PlanBulk::eq(QStringLiteral("PR_PLAN"), oldPlan));
    return PlanBulk::run(update, PlanData::RelationTable);
}

// Three answers: yes, no, and nullopt when the read failed. A caller must keep nullopt apart from
// false, since it says nothing about the area.
std::optional<bool> HasSkinProtection(qint32 area)
{
    SQLDefinition select = PlanBulk::statement();
    select.SQLSelect(QStringLiteral("PLA_STATION"));
    select.SQLFrom(vb::Variant(int(PlanData::PlanTable)));
    select.SQLWhere(QStringLiteral("PLA_ABLAUF = 2 and ") + likeArea(area));
    QList<PlanBulk::Row> rows;
    if (!PlanBulk::read(select, PlanData::PlanTable, rows))
        return std::nullopt;
    for (const PlanBulk::Row &row : rows)
        if (IdListField::Contains(row.text(QStringLiteral("PLA_STATION")), area))
            return true;
    return false;
}

// An area row that no longer exists gives false, the same as a row with another type; nullopt is
// left for a failed read.
std::optional<bool> HasTypeAsRead(qint32 area, int asRead)
{
    SQLDefinition select = PlanBulk::statement();
    select.SQLSelect(QStringLiteral("BA_TYP"));
    select.SQLFrom(vb::Variant(int(PlanData::AreaTable)));
    select.SQLWhere(PlanBulk::eq(QStringLiteral("BA_RECID"), area));
    QList<PlanBulk::Row> rows;
    if (!PlanBulk::read(select, PlanData::AreaTable, rows))
        return std::nullopt;
    return !rows.isEmpty() && rows.first().number(QStringLiteral("BA_TYP")) == asRead;
}

// Writes the type only while the row still holds the one the caller read. With asRead 1 and
// another workstation having stored 2 meanwhile, no row matches and the answer is
// ChangedElsewhere.
AreaWrite SetAreaType(qint32 area, int type, int asRead)
{
    SQLDefinition update = PlanBulk::statement();
    update.SQLUpdate(vb::Variant(int(PlanData::AreaTable)));
    update.SQLSet(QStringLiteral("BA_TYP"), vb::Variant(type));
    update.SQLWhere(PlanBulk::eq(QStringLiteral("BA_RECID"), area) + QStringLiteral(" AND ") +
                    DBTOOLS::StoredAsRead(QStringLiteral("BA_TYP"), vb::Variant(asRead)));
    if (!PlanBulk::run(update, PlanData::AreaTable))
        return AreaWrite::Failed;
    // The count is taken before another statement runs. Zero means that the stored type differs or
    // the area row is gone; the two are not told apart.
    return PlanBulk::affected() > 0 ? AreaWrite::Written : AreaWrite::ChangedElsewhere;
}

// Returns an empty string on success and otherwise the text to show. A failure can come after
// earlier lines were already written, and nothing here commits or rolls back.
QString MoveLines(qint32 area, int newKind, bool &changedElsewhere)
{
    // Reset first, so that a failure which is no conflict, such as a refused read, leaves it
    // false.
    changedElsewhere = false;
    SQLDefinition select = PlanBulk::statement();
    select.SQLSelect(QStringLiteral("*"));
    select.SQLFrom(vb::Variant(int(PlanData::PlanTable)));
    select.SQLWhere(likeArea(area));
    select.SQLOrder(QStringLiteral("PLA_RECID"));
    QList<PlanBulk::Row> lines;
    if (!PlanBulk::read(select, PlanData::PlanTable, lines))
        return PlanBulk::LastReadError(PlanDataError);

    // What decides a move: a line saved elsewhere after the read in one of
    // these is not written over.
    const QStringList decisive = {QStringLiteral("PLA_STATION"), QStringLiteral("PLA_ABLAUF"),
                                  QStringLiteral("PLA_ALTERPLAN")};
    // A guarded write's outcome as the failure to return; `changedElsewhere`
    // tells the line that had changed.
    auto told = [&changedElsewhere](PlanBulk::Guarded written) {
        changedElsewhere = written == PlanBulk::Guarded::ChangedElsewhere;
        return PlanDataError;
    };
    // The area in the form a station list holds it: it can be appended to a partner's list or be
    // the whole list of a copy.
    const QString entry = IdListField::Item(area);
    for (const PlanBulk::Row &s : lines) {
        const QString station = s.text(QStringLiteral("PLA_STATION"));
        if (!IdListField::Contains(station, area))
            continue;  // the number only inside a longer one
        const int kind = s.number(QStringLiteral("PLA_ABLAUF"));
        // Only area and leaflet lines move (skin protection, care standards and
        // reprocessing stay what they are); a line of the kind has nothing to move.
        if ((kind != 0 && kind != 1) || kind == newKind)
            continue;
        const qint32 oldNumber = s.number(QStringLiteral("PLA_RECID"));
        const qint32 alterPlan = s.number(QStringLiteral("PLA_ALTERPLAN"));
        // Together with the partner found below this gives four cases. Alone without partner: the
        // kind changes in place. Alone with partner: the line is deleted and the partner takes the
        // area. Shared with partner: the area moves from one list to the other. Shared without
        // partner: the area goes into a new copy.
        const bool shared = IdListField::Ids(station).size() > 1;
        const QString oldAsRead = PlanBulk::eq(QStringLiteral("PLA_RECID"), oldNumber) + QStringLiteral(" AND ") +
                                  PlanBulk::storedAsRead(s, decisive);

        // The partner: the line this one was split from, or a copy split from
        // it; joined only when it already has the new kind.
        SQLDefinition partners = PlanBulk::statement();
        partners.SQLSelect(QStringLiteral("PLA_RECID, PLA_STATION, PLA_ABLAUF, PLA_ALTERPLAN"));
        partners.SQLFrom(vb::Variant(int(PlanData::PlanTable)));
        partners.SQLWhere(alterPlan != 0 ? PlanBulk::eq(QStringLiteral("PLA_RECID"), alterPlan)
                                         : PlanBulk::eq(QStringLiteral("PLA_ALTERPLAN"), oldNumber));
        partners.SQLOrder(QStringLiteral("PLA_RECID"));
        // Read anew for each line, so a partner that an earlier pass of this loop extended shows
        // its present station list.
        QList<PlanBulk::Row> found;
        // A partner not read is no reason to split the line: the switch stops.
        if (!PlanBulk::read(partners, PlanData::PlanTable, found))
            return PlanBulk::LastReadError(PlanDataError);
        // Points into `found`, so that list must stay unchanged while the partner is in use. The
        // lowest record number of the new kind wins.
        const PlanBulk::Row *partner = nullptr;
        for (const PlanBulk::Row &p : found)
            if (p.number(QStringLiteral("PLA_ABLAUF")) == newKind) {
                partner = &p;
                break;
            }

        // The old line is written first, holding to what it was read as; from
        // then on it is this switch's until the commit.
        SQLDefinition old = PlanBulk::statement();
        if (!partner && !shared) {
            old.SQLUpdate(vb::Variant(int(PlanData::PlanTable)));
            old.SQLSet(QStringLiteral("PLA_ABLAUF"), vb::Variant(newKind));
        } else if (shared) {
            // The area leaves the old line.
            old.SQLUpdate(vb::Variant(int(PlanData::PlanTable)));
            old.SQLSet(QStringLiteral("PLA_STATION"), vb::Variant(IdListField::Remove(station, area)));
        } else {
            // A line of this area alone goes into its partner.
            old.SQLDelete(vb::Variant(int(PlanData::PlanTable)));
        }
        old.SQLWhere(oldAsRead);
        const PlanBulk::Guarded written = PlanBulk::runGuarded(old, PlanData::PlanTable);
        if (written != PlanBulk::Guarded::Written)
            return told(written);
        // The line kept its record number, so its relation rows still point to the right plan.
        if (!partner && !shared)
            continue;

        qint32 newNumber = 0;
        if (partner) {
            newNumber = partner->number(QStringLiteral("PLA_RECID"));
            SQLDefinition join = PlanBulk::statement();
            join.SQLUpdate(vb::Variant(int(PlanData::PlanTable)));
            const QString partnerAreas = partner->text(QStringLiteral("PLA_STATION"));
            bool change = false;
            // A partner that already lists the area is not given it a second time.
            if (!IdListField::Contains(partnerAreas, area)) {
                join.SQLSet(QStringLiteral("PLA_STATION"), vb::Variant(partnerAreas + entry));
                change = true;
            }
            if (!shared) {
                // The old line has just been deleted, so a partner that was split from it would
                // otherwise point to a missing record.
                join.SQLSet(QStringLiteral("PLA_ALTERPLAN"), vb::Variant(0));
                change = true;
            }
            join.SQLWhere(PlanBulk::eq(QStringLiteral("PLA_RECID"), newNumber));
            join.SQLWhere(PlanBulk::storedAsRead(*partner, decisive));
            // A shared line whose partner already lists the area leaves nothing to set, and no
            // update is sent.
            if (change) {
                const PlanBulk::Guarded joined = PlanBulk::runGuarded(join, PlanData::PlanTable);
                if (joined != PlanBulk::Guarded::Written)
                    return told(joined);
            }
        } else {
            // The copy takes the line as stored now.
            newNumber = PlanBulk::CopyLine(oldNumber, {{QStringLiteral("PLA_ABLAUF"), vb::Variant(newKind)},
                                                       {QStringLiteral("PLA_STATION"), vb::Variant(entry)},
                                                       {QStringLiteral("PLA_ALTERPLAN"), vb::Variant(oldNumber)}});
            if (newNumber == 0)
                return PlanDataError;
        }
        // Comes last because the target number is known only after the join or the copy.
        if (!RelinkRelation(newNumber, oldNumber, area))
            return PlanRelaError;
    }
    return QString();
}

}  // namespace StatWechselRun

bool StatWechsel::AktPlanRela(qint32 newPlanSatz, qint32 oldPlanSatz, qint32 stationId)
{
    if (StatWechselRun::RelinkRelation(newPlanSatz, oldPlanSatz, stationId))
        return true;
    PlanForms::message(QStringLiteral("Fehler beim Speichern der PlanRelaDaten"), ui::OkOnly);
    return false;
}

// A conflict with another workstation and a plain write failure show the same text here;
// `changedElsewhere` is not passed on.
bool StatWechsel::AendernPlanArt(qint32 area, qint32 neuerTyp)
{
    bool changedElsewhere = false;
    const QString failure = StatWechselRun::MoveLines(area, neuerTyp, changedElsewhere);
    if (failure.isEmpty())
        return true;
    PlanForms::message(failure, ui::OkOnly);
    return false;
}

// False also covers a count that could not be taken, so it does not prove that the area has
// another type. HasTypeAsRead keeps those two apart.
bool StatWechsel::CheckBereichsTyp(qint32 area, qint32 typ)
{
    const DBTOOLS::RowCount rows =
        DBTOOLS::CountRecords(PlanData::AreaTable,
                              vb::Variant(PlanBulk::eq(QStringLiteral("BA_RECID"), area) + QStringLiteral(" AND ") +
                                          PlanBulk::eq(QStringLiteral("BA_TYP"), typ)),
                              true);
    return rows.known() && rows.value() > 0;
}
