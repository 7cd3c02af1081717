// The search-and-replace run over the plan lines.

#include <QSet>

#include "data/DBTOOLS.h"
#include "framework/PlanListFields.h"
#include "planning/PlanBulk.h"
#include "planning/PlanData.h"
#include "planning/SuchErsetz.h"

using PlanBulk::eq;

namespace {

const QString SaveError = QStringLiteral("Fehler beim Speichern der Plandaten");

// The asterisks on both sides find the item anywhere in the list column. This only narrows the
// read; matches() decides afterwards on the parsed list.
QString containing(const QString &column, const QString &item)
{
    return column + QStringLiteral(" LIKE ") +
           DBTOOLS::SQLString(QStringLiteral("*") + item + QStringLiteral("*"), false);
}

// Whether the line truly holds what the LIKE pre-selected.
bool matches(const SuchErsetz::Criteria &c, const PlanBulk::Row &line)
{
    // A criterion of 0 is not set and lets the line through. The object has no test here because
    // the query compares it for equality, not by LIKE.
    if (c.per1 && !IdListField::Contains(line.text(QStringLiteral("PLA_PERSONAL")), c.per1))
        return false;
    if (c.haeuf1 && !IdListField::Contains(line.text(QStringLiteral("PLA_HAEUFIGKEIT")), c.haeuf1))
        return false;
    const QList<ProductListField::Item> products = ProductListField::Items(line.text(QStringLiteral("PLA_DESINFEKTION")));
    // des1 and konz1 must agree as a pair, and each pair searched for must be present: with 7 and
    // 2 searched, a line holding 7 and 3 fails.
    for (int i = 0; i < 3; ++i)
        if (c.des1[i] && !products.contains(ProductListField::Item{c.des1[i], c.konz1[i]}))
            return false;
    return true;
}

// Rebuilds the list in its order, exchanging each item that equals a searched pair for the new
// pair in the same slot. With des1 7, konz1 2, des2 9 and konz2 3, the items (7,2), (8,1) become
// (9,3), (8,1). When des2 is 0 in that slot, the item drops out.
QString replacedProducts(const SuchErsetz::Criteria &c, const QString &list)
{
    QList<ProductListField::Item> out;
    for (const ProductListField::Item &item : ProductListField::Items(list)) {
        int hit = -1;
        for (int i = 0; i < 3 && hit < 0; ++i)
            if (c.des1[i] && item == ProductListField::Item{c.des1[i], c.konz1[i]})
                hit = i;
        if (hit < 0)
            out << item;
        else if (c.des2[hit])
            out << ProductListField::Item{c.des2[hit], c.konz2[hit]};
    }
    return ProductListField::Join(out);
}

// The decision for one line, made by decide() and carried out in the transaction. When inPlace is
// false both lists hold at least one area; when it is true rest is empty.
struct Change {
    PlanBulk::Row line;
    bool inPlace = true;
    QList<qint32> rest, split;  // areas kept by the line and taken by the copy
};

}  // namespace

bool SuchErsetz::Criteria::anyProductReplacement() const
{
    // A konz2 alone counts too. Run() asks no questions as soon as this is true.
    for (int i = 0; i < 3; ++i)
        if (des2[i] || konz2[i])
            return true;
    return false;
}

bool SuchErsetz::RunAllowed(const Criteria &c)
{
    // A replacement must be given and a pair must differ: per1 4 with per2 4 and nothing else set
    // does not pass, per2 7 does.
    if ((c.per2 || c.obj2 || c.haeuf2) && (c.per1 != c.per2 || c.obj1 != c.obj2 || c.haeuf1 != c.haeuf2))
        return true;
    if (c.anyProductReplacement())
        for (int i = 0; i < 3; ++i)
            if (c.des1[i] != c.des2[i])
                return true;
    return false;
}

// Reads the lines the criteria pre-select, decides for each whether it changes whole, is split or
// stays as it is, and writes all changes in one transaction. With questions the lines are read
// twice: first outside the transaction to ask, then inside it to write. When the transaction
// fails, result.changed goes back to 0.
SuchErsetz::Result SuchErsetz::Run(const Criteria &c, const QList<qint32> &areas, const QList<qint32> &leaflets,
                                   const std::function<bool()> &confirm,
                                   const std::function<void(qint32, qint32)> &progress)
{
    Result result;
    SQLDefinition select = PlanBulk::statement();
    select.SQLSelect(QStringLiteral("*"));
    select.SQLFrom(vb::Variant(int(PlanData::PlanTable)));
    QStringList conditions;
    if (c.per1)
        conditions << containing(QStringLiteral("PLA_PERSONAL"), IdListField::Item(c.per1));
    if (c.obj1)
        conditions << eq(QStringLiteral("PLA_OBJEKT"), c.obj1);
    if (c.haeuf1)
        conditions << containing(QStringLiteral("PLA_HAEUFIGKEIT"), IdListField::Item(c.haeuf1));
    QStringList products;
    for (int i = 0; i < 3; ++i)
        if (c.des1[i])
            products << containing(QStringLiteral("PLA_DESINFEKTION"),
                                   ProductListField::Format({c.des1[i], c.konz1[i]}));
    if (!products.isEmpty()) {
        conditions << QLatin1Char('(') + products.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        // A search by product leaves out lines of kind 2. The condition stands here and not in
        // decide(), so without a product criterion such lines can still be changed.
        conditions << QStringLiteral("NOT PLA_ABLAUF = 2");
    }
    // Without this stop the select would have no condition and the run would take the whole plan
    // table.
    if (conditions.isEmpty()) {
        result.outcome = Outcome::NoCriterion;
        return result;
    }
    select.SQLWhere(conditions.join(QStringLiteral(" AND ")));
    select.SQLOrder(QStringLiteral("PLA_RECID"));
    QList<PlanBulk::Row> found;
    // What each line becomes.
    auto decide = [&](const QList<PlanBulk::Row> &lines) {
        QList<Change> out;
        for (const PlanBulk::Row &line : lines) {
            if (!matches(c, line))
                continue;
            const int kind = line.number(QStringLiteral("PLA_ABLAUF"));
            if (kind == 3 || kind == 4)
                continue;  // care standards and reprocessing are in neither list
            // Kind 0 is held against areas, every other kind that gets here against leaflets. With
            // areas 1 and 2, a line of kind 0 for areas 1 and 3 gets split {1} and rest {3}.
            const QList<qint32> &scope = kind == 0 ? areas : leaflets;
            Change change;
            change.line = line;
            for (qint32 area : IdListField::Ids(line.text(QStringLiteral("PLA_STATION"))))
                (scope.contains(area) ? change.split : change.rest) << area;
            // A line that names no area has both lists empty and is changed in place. One whose
            // areas all lie outside the scope is left alone by the next test.
            change.inPlace = change.rest.isEmpty();
            if (!change.inPlace && change.split.isEmpty())
                continue;
            out << change;
        }
        return out;
    };
    QList<Change> changes;
    bool readFailed = false;
    auto readLines = [&] {
        // This runs for the questions and again inside the transaction, so the lines of an earlier
        // read must go first.
        found.clear();
        if (!PlanBulk::read(select, PlanData::PlanTable, found)) {
            // Nothing was saved: the database's own error says why.
            readFailed = true;
            result.failure = DBTOOLS::GetLastErrorReason().trimmed();
            result.locked = PlanBulk::ReadRefusedByLock();
            return false;
        }
        changes = decide(found);
        return true;
    };
    // The questions come before anything is written.
    const bool asks = !c.anyProductReplacement() && confirm;
    QSet<qint32> confirmed;
    if (asks) {
        if (!readLines()) {
            result.outcome = Outcome::ReadFailed;
            return result;
        }
        if (found.isEmpty()) {
            result.outcome = Outcome::NothingFound;
            return result;
        }
        // One question for each change. A single refusal ends the whole run, and since nothing is
        // written yet there is nothing to take back.
        for (qsizetype i = 0; i < changes.size(); ++i)
            if (!confirm()) {
                result.outcome = Outcome::Cancelled;
                return result;
            }
        for (const Change &change : std::as_const(changes))
            confirmed.insert(change.line.number(QStringLiteral("PLA_RECID")));
    }

    // The columns each change is computed from: a line whose values another
    // workstation saved after the read is not written but read again.
    const QStringList decisive = {QStringLiteral("PLA_PERSONAL"),     QStringLiteral("PLA_OBJEKT"),
                                  QStringLiteral("PLA_HAEUFIGKEIT"),  QStringLiteral("PLA_DESINFEKTION"),
                                  QStringLiteral("PLA_ABLAUF"),       QStringLiteral("PLA_STATION")};
    bool changedElsewhere = false;
    const bool ok = PlanBulk::InTransactionReadingAgain([&](bool &lineChanged) {
        // The body can run more than once, so the step and the count start afresh each time.
        qint32 step = 0;
        result.changed = 0;
        // The lines are read in the transaction that writes them: a line
        // another workstation changed while the questions were open is
        // replaced in what is stored now, or left when it no longer matches.
        if (!readLines())
            return false;
        // A line that came to match only after the questions was never confirmed and is dropped. A
        // confirmed line that no longer matches needs no test, since decide() has already left it
        // out.
        if (asks)
            changes.removeIf([&](const Change &change) {
                return !confirmed.contains(change.line.number(QStringLiteral("PLA_RECID")));
            });
        else if (found.isEmpty())
            return true;
        for (const Change &change : std::as_const(changes)) {
            if (progress)
                progress(++step, qint32(changes.size()));
            const PlanBulk::Row &s = change.line;
            const qint32 recid = s.number(QStringLiteral("PLA_RECID"));
            // The first write of the line holds to the values read, and
            // from then on the line is this run's until the commit.
            SQLDefinition claim = PlanBulk::statement();
            claim.SQLUpdate(vb::Variant(int(PlanData::PlanTable)));
            // Either write is already part of the change: in place, the line gives up its link to
            // the line it was copied from; in a split, it keeps only the areas in rest.
            if (change.inPlace)
                claim.SQLSet(QStringLiteral("PLA_ALTERPLAN"), vb::Variant(0));
            else
                claim.SQLSet(QStringLiteral("PLA_STATION"), vb::Variant(IdListField::Join(change.rest)));
            claim.SQLWhere(eq(QStringLiteral("PLA_RECID"), recid));
            claim.SQLWhere(PlanBulk::storedAsRead(s, decisive));
            const PlanBulk::Guarded claimed = PlanBulk::runGuarded(claim, PlanData::PlanTable);
            if (claimed != PlanBulk::Guarded::Written) {
                lineChanged = claimed == PlanBulk::Guarded::ChangedElsewhere;
                return false;
            }
            qint32 target = recid;
            if (change.inPlace) {
                // Copies split off earlier carry this line's RECID in PLA_ALTERPLAN. They lose
                // that link once the line itself is changed.
                SQLDefinition unlink = PlanBulk::statement();
                unlink.SQLUpdate(vb::Variant(int(PlanData::PlanTable)));
                unlink.SQLSet(QStringLiteral("PLA_ALTERPLAN"), vb::Variant(0));
                unlink.SQLWhere(eq(QStringLiteral("PLA_ALTERPLAN"), recid));
                if (!PlanBulk::run(unlink, PlanData::PlanTable))
                    return false;
            } else {
                // The copy takes the line as stored now, also a column
                // saved elsewhere after the read that no change depends on.
                SQLDefinition again = PlanBulk::statement();
                // Read after the claim, so PLA_STATION here already holds rest, and CopyLine is
                // given split in its place.
                again.SQLSelect(QStringLiteral("*"));
                again.SQLFrom(vb::Variant(int(PlanData::PlanTable)));
                again.SQLWhere(eq(QStringLiteral("PLA_RECID"), recid));
                QList<PlanBulk::Row> stored;
                if (!PlanBulk::read(again, PlanData::PlanTable, stored) || stored.isEmpty())
                    return false;
                const PlanBulk::Row &now = stored.first();
                // For RECID 12 with the remark abc this gives "Erzeugt aus Satz 12  abc"; with an
                // empty remark trimmed() takes off the two spaces left at the end.
                const QString remark = (QStringLiteral("Erzeugt aus Satz ") + QString::number(recid) +
                                        QStringLiteral("  ") + now.text(QStringLiteral("PLA_BEMERKUNG")))
                                           .trimmed();
                target = PlanBulk::CopyLine(now, {{QStringLiteral("PLA_STATION"), vb::Variant(IdListField::Join(change.split))},
                                                  {QStringLiteral("PLA_BEMERKUNG"), vb::Variant(remark)},
                                                  {QStringLiteral("PLA_ALTERPLAN"), vb::Variant(recid)}});
                // Going on without a copy would hand the relation rows to plan 0.
                if (target == 0)
                    return false;
                for (qint32 area : change.split) {
                    SQLDefinition relation = PlanBulk::statement();
                    relation.SQLUpdate(vb::Variant(int(PlanData::RelationTable)));
                    relation.SQLSet(QStringLiteral("PR_PLAN"), vb::Variant(target));
                    relation.SQLWhere(eq(QStringLiteral("PR_PLAN"), recid) + QStringLiteral(" AND ") +
                                      eq(QStringLiteral("PR_STATION"), area));
                    if (!PlanBulk::run(relation, PlanData::RelationTable))
                        return false;
                }
            }
            // Field names without prefix: the builder adds PLA_.
            SQLDefinition update = PlanBulk::statement();
            update.SQLUpdate(vb::Variant(int(PlanData::PlanTable)));
            // The new lists are computed from the values first read. That holds for the copy too,
            // because the claim went through only while the decisive columns still had those
            // values.
            if (c.per2 && c.per1)
                update.SQLSet(QStringLiteral("PERSONAL"),
                              vb::Variant(IdListField::Replace(s.text(QStringLiteral("PLA_PERSONAL")), c.per1, c.per2)));
            if (c.obj2)
                update.SQLSet(QStringLiteral("OBJEKT"), vb::Variant(c.obj2));
            if (c.haeuf2 && c.haeuf1)
                update.SQLSet(QStringLiteral("HAEUFIGKEIT"),
                              vb::Variant(IdListField::Replace(s.text(QStringLiteral("PLA_HAEUFIGKEIT")), c.haeuf1, c.haeuf2)));
            // Written in every case: without a product criterion the items pass through unchanged.
            // An empty list is stored as null.
            const QString products = replacedProducts(c, s.text(QStringLiteral("PLA_DESINFEKTION")));
            update.SQLSet(QStringLiteral("DESINFEKTION"),
                          products.isEmpty() ? vb::Variant::null() : vb::Variant(products));
            // In a split this is the copy, so the original keeps its old values and loses only
            // areas.
            update.SQLWhere(eq(QStringLiteral("PLA_RECID"), target));
            if (!PlanBulk::run(update, PlanData::PlanTable))
                return false;
            // The relation rows follow the new object's group, as every save does.
            if (c.obj2) {
                const PlanData::ObjectPlace place = PlanData::PlaceOfObject(c.obj2);
                SQLDefinition group = PlanBulk::statement();
                group.SQLUpdate(vb::Variant(int(PlanData::RelationTable)));
                group.SQLSet(QStringLiteral("PR_GRUPPE"), vb::Variant(place.group));
                group.SQLWhere(eq(QStringLiteral("PR_PLAN"), target));
                if (!PlanBulk::run(group, PlanData::RelationTable))
                    return false;
            }
            ++result.changed;
        }
        return true;
    }, changedElsewhere);
    // This comes before the general failure because readLines() has already put the database's
    // reason into result.failure, which the last branch would overwrite.
    if (readFailed) {
        result.outcome = Outcome::ReadFailed;
        result.changed = 0;
        return result;
    }
    if (!asks && found.isEmpty()) {
        result.outcome = Outcome::NothingFound;
        return result;
    }
    if (!ok && changedElsewhere) {
        result.outcome = Outcome::ChangedElsewhere;
        result.changed = 0;
        return result;
    }
    if (!ok) {
        const QString reason = PlanBulk::LastTransactionError();
        result.locked = PlanBulk::ReadRefusedByLock();
        result.outcome = Outcome::Failed;
        result.failure = SaveError + (reason.isEmpty() ? QString() : QStringLiteral("\r\r") + reason);
        result.changed = 0;
    }
    return result;
}
