/*
 * Builds, fills and updates up to three tree widgets of plan lines, using "^"-separated node keys
 * both as identity and as sort data. FillTrees reads the rows through treeStatement, drops
 * adjacent repeats and hands finished node lists to each tree. InsertSaved reloads nothing: it
 * removes the plan's nodes, reads the current positions, compares them with the sibling keys and
 * inserts new nodes. Both share the group picture map and the extra text cache, so FillTrees
 * should run first to give saved nodes their group pictures. Slots are 0 group, 1 area, 2
 * alphabetical, and a null tree is skipped.
 */
#include "planning/PlanTrees.h"

#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QTreeWidget>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/MeravoBAS.h"
#include "framework/OCXTools.h"
#include "framework/PlanListFields.h"
#include "planning/PlanData.h"
#include "platform/vb/Strings.h"
#include "util/VBToolsForms.h"

namespace PlanTreeKeys {

namespace {

QStringList parts(const QString &key)
{
    // Empty parts are kept, so the indexes stay fixed even without a group position: 0 "D" and
    // plan, 1 counter, 2 group position, 3 position, 4 designation, 5 "X" and area.
    return key.split(QLatin1Char('^'));
}

qint64 number(const QString &text)
{
    // Val reads only the leading number, so an empty or missing part counts as 0 and sorts before
    // positive positions.
    return qint64(vb::Val(text));
}

int compareText(const QString &a, const QString &b)
{
    // Compares by character code, not by locale. Callers upper-case both sides first, which is
    // what makes the order ignore case.
    return a.compare(b, Qt::CaseSensitive);
}

}  // namespace

bool IsPlanKey(const QString &key)
{
    // Separates plan nodes from the parent nodes made here: area parents start with "X", group
    // parents with their group position.
    return key.startsWith(QLatin1Char('D'));
}

qint32 PlanNumber(const QString &key)
{
    // Drops the first character unchecked, so call IsPlanKey first where the key may belong to a
    // parent node. "D12^3^2^10^Pump" gives 12.
    return qint32(vb::Val(key.mid(1).section(QLatin1Char('^'), 0, 0)));
}

QString PlanNodeKey(qint32 plan, int counter, const QString &groupPosition, const QString &position,
                const QString &designation, const QString &area)
{
    // The counter keeps nodes of one plan apart within a fill. Plan 12, counter 3, group 2,
    // position 10 and "Pump" give "D12^3^2^10^Pump"; parts() relies on this order.
    QString key = QLatin1Char('D') + QString::number(plan) + QLatin1Char('^') + QString::number(counter) +
                  QLatin1Char('^') + groupPosition + QLatin1Char('^') + position + QLatin1Char('^') + designation;
    // Tests for null, not for empty: the default argument adds no area part, while an empty but
    // non-null text still adds "^X".
    if (!area.isNull())
        key += QStringLiteral("^X") + area;
    return key;
}

// Expects siblings already in this order and N already upper-cased. With l = 20, N = "PUMP" and p
// = 7, a sibling at position 10 is passed, and one at position 20 named "Pump" with plan 9 stops
// the search, because 9 > 7. An empty list gives 0.
int GroupChildIndex(const QStringList &siblingKeys, qint32 l, const QString &N, qint32 p)
{
    for (int i = 0; i < siblingKeys.size(); ++i) {
        const QStringList k = parts(siblingKeys.at(i));
        const qint64 position = number(k.value(3));
        const int text = compareText(vb::UCase(k.value(4)), N);
        if (position > l || (position == l && text > 0) || (position == l && text == 0 && PlanNumber(k.value(0)) > p))
            return i;
    }
    return int(siblingKeys.size());
}

// Compares level by level and moves to the next level only on a tie. With e = 2 and a = 5, a
// sibling in group 1 at position 9 is passed because its group is lower, while one in group 2 at
// position 6 is where the new node goes.
int AreaChildIndex(const QStringList &siblingKeys, qint32 e, qint32 a, const QString &N, qint32 p)
{
    for (int i = 0; i < siblingKeys.size(); ++i) {
        const QStringList k = parts(siblingKeys.at(i));
        const qint64 group = number(k.value(2));
        const qint64 position = number(k.value(3));
        const int text = compareText(vb::UCase(k.value(4)), N);
        if (group > e)
            return i;
        if (group < e)
            continue;
        if (position > a)
            return i;
        if (position < a)
            continue;
        // Reached only when group and position are both equal, so designation and then plan number
        // decide. A full tie goes behind the existing sibling.
        if (text > 0 || (text == 0 && PlanNumber(k.value(0)) > p))
            return i;
    }
    return int(siblingKeys.size());
}

// Ignores the group and position parts, so it does not matter that FillTrees writes group "0" into
// these keys while InsertSaved writes the real position.
int AlphaIndex(const QStringList &siblingKeys, const QString &N, qint32 p)
{
    for (int i = 0; i < siblingKeys.size(); ++i) {
        const QStringList k = parts(siblingKeys.at(i));
        const int text = compareText(vb::UCase(k.value(4)), N);
        if (text > 0 || (text == 0 && PlanNumber(k.value(0)) > p))
            return i;
    }
    return int(siblingKeys.size());
}

QString AreaSortText(const QString &text)
{
    // Both sides of an area comparison must pass through here. Otherwise a parent node just
    // created for an area might not compare equal to that same area.
    return vb::UCase(MeravoBAS::ReplaceUmlaute(text).trimmed());
}

}  // namespace PlanTreeKeys

namespace {

using OCXTools::TreeKeyRole;

QString text(const vb::Variant &v)
{
    // Returns a null string for a missing database value, which PlanNodeKey tells apart from an
    // empty one.
    return v.isNull() || v.isEmpty() ? QString() : v.toString();
}

QString keyOf(const QTreeWidgetItem *item)
{
    return item->data(0, TreeKeyRole).toString();
}

QTreeWidgetItem *node(const QString &key, const QString &caption, int image, int expandedImage = 0)
{
    // The item has no parent yet, so it belongs to the caller until it is added to a tree or to
    // another item.
    auto *item = new QTreeWidgetItem(QStringList{caption});
    item->setData(0, TreeKeyRole, key);
    PlanTrees::SetImage(item, image, expandedImage);
    return item;
}

// The statement of the trees: relation rows joined to their plan, area and
// object (and the object's group), restricted to the kind and printed areas.
SQLDefinition treeStatement(const QString &select, bool distinct, int ablauf, const QString &condition,
                            bool withGroup)
{
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    // One plan can have several relation rows. DISTINCT merges rows that agree in all selected
    // columns, which suits the lists that show no relation data.
    if (distinct)
        statement.SQLSelectDistinct(select);
    else
        statement.SQLSelect(select);
    statement.SQLJoin(vb::Variant(int(PlanData::RelationTable)), QStringLiteral("PLAN"),
                      vb::Variant(int(PlanData::PlanTable)), QStringLiteral("RECID"));
    statement.SQLJoin(vb::Variant(int(PlanData::RelationTable)), QStringLiteral("STATION"),
                      vb::Variant(int(PlanData::AreaTable)), QStringLiteral("RECID"));
    statement.SQLJoin(vb::Variant(int(PlanData::PlanTable)), QStringLiteral("OBJEKT"),
                      vb::Variant(int(PlanData::ObjectTable)), QStringLiteral("RECID"));
    if (withGroup)
        statement.SQLJoin(vb::Variant(int(PlanData::ObjectTable)), QStringLiteral("GRUPPE"),
                          vb::Variant(int(PlanData::GroupTable)), QStringLiteral("RECID"));
    statement.SQLWhere(QStringLiteral("PLAN_ID.ABLAUF = ") + QString::number(ablauf));
    statement.SQLWhere(QStringLiteral("BEREICH_ID.NOPRINT = 0"));
    // A condition of blanks only is dropped, since it would otherwise add an empty term to the
    // WHERE clause.
    if (!condition.trimmed().isEmpty())
        statement.SQLWhere(condition);
    return statement;
}

DBTOOLS::RecordsetPtr open(SQLDefinition &statement)
{
    DBTOOLS::RecordsetPtr rs;
    // Failure is reported as a null pointer. Callers test it and leave the tree empty instead of
    // stopping the fill.
    if (!DBTOOLS::OpenRS(rs, statement.SQL(), db::dbOpenForwardOnly, statement.SQLRecordMode()))
        rs.reset();
    return rs;
}

// Hidden and without redraws while it is filled.
class FillGuard {
public:
    // Remembers the visibility before changing it, so a tree that was not visible at the start is
    // not shown at the end. clear() deletes the items, so pointers to old nodes must not be used
    // afterwards.
    explicit FillGuard(QTreeWidget *tree) : m_tree(tree), m_visible(tree->isVisible())
    {
        m_tree->setUpdatesEnabled(false);
        if (m_visible)
            m_tree->setVisible(false);
        m_tree->clear();
    }
    ~FillGuard()
    {
        // Runs on every way out of the block. The tree is shown again while updates are still off,
        // so painting resumes only with the complete content.
        if (m_visible)
            m_tree->setVisible(true);
        m_tree->setUpdatesEnabled(true);
    }

private:
    QTreeWidget *m_tree;
    bool m_visible;
};

// Reads the first column of the first row. A failed query, no row and a null value all give the
// fallback; InsertSaved passes 9999 so that unknown positions sort late.
qint32 readNumber(const QString &sql, qint32 fallback)
{
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), true) || !rs || rs->eof())
        return fallback;
    const vb::Variant v = rs->value(0);
    return v.isNull() || v.isEmpty() ? fallback : v.toLong();
}

}  // namespace

// Does not take ownership of the trees. They must outlive this object or at least its calls.
PlanTrees::PlanTrees(QTreeWidget *byGroup, QTreeWidget *byArea, QTreeWidget *alphabetical, Options options)
    : m_trees{byGroup, byArea, alphabetical}, m_options(options)
{
}

QIcon PlanTrees::ImageList3(int image)
{
    // Shared by all instances and filled on first use without locking. Since it also draws
    // pixmaps, call it from the GUI thread only.
    static QHash<int, QIcon> pictures;
    if (pictures.contains(image))
        return pictures.value(image);
    static const QColor colours[] = {Qt::gray,        QColor(0xC0, 0x90, 0x30), QColor(0xE8, 0xB8, 0x40),
                                     Qt::gray,        QColor(0x60, 0x60, 0x60), QColor(0x40, 0x80, 0xC0),
                                     QColor(0x3C, 0xA0, 0x50), QColor(0xC0, 0x50, 0x50), QColor(0x90, 0x60, 0xB0),
                                     QColor(0x30, 0xA0, 0xA0)};
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Numbers outside 0 to 9 get a grey picture, so an unexpected image number never reads past
    // the table.
    const QColor colour = image >= 0 && image < 10 ? colours[image] : QColor(Qt::gray);
    painter.setBrush(colour);
    painter.setPen(colour.darker(140));
    if (image == Closed || image == Open)
        painter.drawRect(1, 3, 12, 9);  // folders
    else
        painter.drawEllipse(2, 2, 10, 10);
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    const QIcon icon(pixmap);
    pictures.insert(image, icon);
    return icon;
}

void PlanTrees::SetImage(QTreeWidgetItem *item, int image, int expandedImage)
{
    item->setData(0, ImageRole, image);
    item->setIcon(0, ImageList3(image));
    // The expanded number is only stored for whoever handles expansion; the icon set here stays
    // the normal one. With 0, a number stored earlier on the item remains.
    if (expandedImage > 0)
        item->setData(0, ExpandedImageRole, expandedImage);
}

void PlanTrees::ClearCache()
{
    // Both go together: with the flag reset, the next FillTrees that has an alphabetical tree
    // reads the extra texts again.
    m_extraTexts.clear();
    m_cacheBuilt = false;
}

int PlanTrees::GroupImage(const QString &groupPosition) const
{
    // A blank position is looked up as "0", and an unknown one falls back to the entry of "0".
    // Before the first FillTrees the map is empty and the result is 0.
    const QString key = groupPosition.trimmed().isEmpty() ? QStringLiteral("0") : groupPosition.trimmed();
    return m_groupImages.value(key, m_groupImages.value(QStringLiteral("0"), 0));
}

int PlanTrees::PlanImage(const QString &groupPosition) const
{
    const int image = GroupImage(groupPosition);
    // A group image map that starts above the plan pictures has no number
    // for a plan without group: it shows the plain plan picture.
    if (image == 0 && m_options.planImageOffset == 0)
        return PlanBase;
    // With the default offset of 4, a group whose picture is 3 gives its plans picture 7.
    return m_options.planImageOffset + image;
}

QHash<qint32, QString> PlanTrees::ExtraTexts(const QHash<qint32, QString> &furtherObjectsByPlan)
{
    // Collects the ids of all plans in a set first, so an object listed by many plans is read only
    // once.
    QSet<qint32> wanted;
    for (const QString &list : furtherObjectsByPlan)
        for (qint32 id : IdListField::Ids(list))
            wanted.insert(id);
    QHash<qint32, QString> designations;
    QList<qint32> ids(wanted.begin(), wanted.end());
    // Limits the length of each IN list: 1200 ids are read in three queries of 500, 500 and 200.
    constexpr int Chunk = 500;
    for (int start = 0; start < ids.size(); start += Chunk) {
        QStringList numbers;
        for (int i = start; i < std::min<qsizetype>(ids.size(), start + Chunk); ++i)
            numbers << QString::number(ids.at(i));
        const QString sql = QStringLiteral("SELECT CHE_RECID, CHE_BEZEICH FROM MV_CHECKPOINT WHERE CHE_RECID IN (") +
                            numbers.join(QLatin1Char(',')) + QLatin1Char(')');
        DBTOOLS::RecordsetPtr rs;
        // A failed block only leaves its designations out; the other blocks are still read.
        if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, DBTOOLS::PassThroughMode()) || !rs)
            continue;
        for (; !rs->eof(); rs->moveNext())
            designations.insert(rs->value(0).toLong(), text(rs->value(1)));
    }
    QHash<qint32, QString> texts;
    for (auto it = furtherObjectsByPlan.cbegin(); it != furtherObjectsByPlan.cend(); ++it) {
        QStringList names;
        // Goes through the plan's own list again, so names keep the order of that list and not
        // that of the query. Ids without a record are skipped: if only the first of two is found,
        // the text is " (A)".
        for (qint32 id : IdListField::Ids(it.value()))
            if (designations.contains(id))
                names << designations.value(id);
        // Each plan passed in gets an entry, with an empty text when no name was found.
        texts.insert(it.key(), names.isEmpty() ? QString() : QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                                                               QLatin1Char(')'));
    }
    return texts;
}

void PlanTrees::FillTrees(const QString &condition)
{
    if (m_options.waitCursor)
        VBTools::WaitCursorOn(m_trees[0] ? m_trees[0]->window() : nullptr);
    // Group pictures in position order.
    m_groupImages.clear();
    {
        DBTOOLS::RecordsetPtr rs;
        if (DBTOOLS::OpenRS(rs, QStringLiteral("SELECT GRP_POSITION FROM MV_GRUPPEN ORDER BY GRP_POSITION"),
                            db::dbOpenSnapshot, DBTOOLS::PassThroughMode()) &&
            rs) {
            int n = m_options.groupImageFirst;
            for (; !rs->eof(); rs->moveNext()) {
                // With the default limits 2 and 5, successive groups get 3, 4, 5, 2, 3 and so on:
                // the count is raised before use, and going past 5 sets it back to 2.
                if (++n > m_options.groupImageLast)
                    n = m_options.groupImageWrap >= 0 ? m_options.groupImageWrap : m_options.groupImageFirst;
                m_groupImages.insert(text(rs->value(0)), n);
            }
        }
    }
    // Runs on through all three trees and also counts skipped repeats, so the numbers in the keys
    // are unique within a fill but may have gaps.
    int counter = 0;

    // A-Z.
    if (QTreeWidget *tree = m_trees[2]) {
        // This tree is filled first because it loads m_extraTexts, which the captions of the area
        // and group trees below only look up.
        FillGuard guard(tree);
        SQLDefinition statement = treeStatement(QStringLiteral("PLA_RECID, CHE_BEZEICH, CHE_POSITION, PLA_OBJEKTEXT"),
                                                true, m_options.ablauf, condition, false);
        statement.SQLOrder(QStringLiteral("CHE_BEZEICH, PLA_RECID"));
        struct Row {
            qint32 plan;
            QString designation, position;
            int counter;
        };
        // Rows are held back because the captions need the extra texts, which ExtraTexts reads in
        // blocks once all plans are known.
        QList<Row> rows;
        QHash<qint32, QString> further;
        if (DBTOOLS::RecordsetPtr rs = open(statement)) {
            qint32 previous = -1;
            for (; !rs->eof(); rs->moveNext()) {
                ++counter;
                const qint32 plan = rs->value(0).toLong();
                // Comparing with the previous row is enough here, because the sort by designation
                // and plan number puts rows of the same plan next to each other.
                if (plan == previous)
                    continue;
                previous = plan;
                rows.append({plan, text(rs->value(1)), text(rs->value(2)), counter});
                const QString ext = text(rs->value(3));
                if (!m_cacheBuilt && !ext.trimmed().isEmpty())
                    further.insert(plan, ext);
            }
        }
        // Once the cache is built and caching is on, no further objects are read. With caching
        // off, the flag set below stays false and each fill reads them again.
        if (!m_cacheBuilt || !m_options.cacheExtraTexts) {
            const QHash<qint32, QString> texts = ExtraTexts(further);
            for (auto it = texts.cbegin(); it != texts.cend(); ++it)
                m_extraTexts.insert(it.key(), it.value());
        }
        QList<QTreeWidgetItem *> items;
        items.reserve(rows.size());
        for (const Row &r : rows)
            items << node(PlanTreeKeys::PlanNodeKey(r.plan, r.counter, QStringLiteral("0"), r.position, r.designation),
                          r.designation + m_extraTexts.value(r.plan), m_options.alphaImage);
        tree->addTopLevelItems(items);
        m_cacheBuilt = m_options.cacheExtraTexts;
    }

    // By area.
    if (QTreeWidget *tree = m_trees[1]) {
        FillGuard guard(tree);
        SQLDefinition statement = treeStatement(QStringLiteral("PLA_RECID, CHE_BEZEICH, BA_BEZEICH, GRP_POSITION, "
                                                               "CHE_POSITION, PLA_OBJEKTEXT, PR_GRUPPE, PR_POSITION"),
                                                false, m_options.ablauf, condition, true);
        statement.SQLOrder(QStringLiteral("BA_BEZEICH, GRP_POSITION, PR_POSITION"));
        QList<QTreeWidgetItem *> roots;
        QTreeWidgetItem *area = nullptr;
        QString areaKey;
        QList<QTreeWidgetItem *> children;
        // Adds the collected children to their parent in one call. On the first change of area
        // there is no parent yet and the list is empty.
        auto flush = [&]() {
            if (area)
                area->addChildren(children);
            children.clear();
        };
        if (DBTOOLS::RecordsetPtr rs = open(statement)) {
            qint32 previous = -1;
            for (; !rs->eof(); rs->moveNext()) {
                const QString areaName = text(rs->value(2));
                if (areaName.isEmpty() && m_options.skipBlankAreas)
                    continue;
                ++counter;
                const qint32 plan = rs->value(0).toLong();
                // The leading "X" means even a blank area differs from the initially empty
                // areaKey, so the first row always opens a parent node.
                const QString key = QLatin1Char('X') + areaName;
                // The area is part of the test because a plan may belong to several areas and
                // needs a node under each of them.
                if (plan == previous && key == areaKey)
                    continue;
                previous = plan;
                if (key != areaKey) {
                    flush();
                    area = node(key, areaName, Closed, Open);
                    roots << area;
                    areaKey = key;
                }
                const QString designation = text(rs->value(1));
                const QString group = text(rs->value(3));
                // Position here is the plan's place within the area (PR_POSITION), not the
                // object's position as in the other trees. AreaChildIndex compares against the
                // same value.
                children << node(PlanTreeKeys::PlanNodeKey(plan, counter, group, text(rs->value(7)), designation, areaName),
                                 designation + m_extraTexts.value(plan),
                                 PlanImage(group));
            }
        }
        // The last area has no following one to trigger the flush, so its children are added here.
        flush();
        tree->addTopLevelItems(roots);
    }

    // By group.
    if (QTreeWidget *tree = m_trees[0]) {
        FillGuard guard(tree);
        SQLDefinition statement = treeStatement(
            QStringLiteral("PLA_RECID, CHE_BEZEICH, GRP_BEZEICH, GRP_POSITION, CHE_POSITION, PLA_OBJEKTEXT"), true,
            m_options.ablauf, condition, true);
        // Matches the comparison of GroupChildIndex, position, then designation, then plan, so
        // that a later InsertSaved finds the siblings in the order it expects.
        statement.SQLOrder(QStringLiteral("GRP_POSITION, GRP_BEZEICH, CHE_POSITION, CHE_BEZEICH, PLA_RECID"));
        QList<QTreeWidgetItem *> roots;
        QTreeWidgetItem *group = nullptr;
        QString groupKey;
        QList<QTreeWidgetItem *> children;
        auto flush = [&]() {
            if (group)
                group->addChildren(children);
            children.clear();
        };
        if (DBTOOLS::RecordsetPtr rs = open(statement)) {
            qint32 previous = -1;
            for (; !rs->eof(); rs->moveNext()) {
                const QString position = text(rs->value(3));
                if (position.isEmpty() && m_options.skipBlankGroups)
                    continue;
                ++counter;
                const qint32 plan = rs->value(0).toLong();
                const QString groupName = text(rs->value(2));
                // Holds at least the "^", so the first row always opens a group. InsertSaved reads
                // the number before the "^" to find its place among the groups.
                const QString key = position + QLatin1Char('^') + groupName;
                if (plan == previous && key == groupKey)
                    continue;
                previous = plan;
                if (key != groupKey) {
                    flush();
                    group = node(key, groupName, Closed, Open);
                    roots << group;
                    groupKey = key;
                }
                const QString designation = text(rs->value(1));
                children << node(PlanTreeKeys::PlanNodeKey(plan, counter, position, text(rs->value(4)), designation),
                                 designation + m_extraTexts.value(plan),
                                 PlanImage(position));
            }
        }
        flush();
        tree->addTopLevelItems(roots);
    }
    if (m_options.waitCursor)
        VBTools::WaitCursorOff(m_trees[0] ? m_trees[0]->window() : nullptr);
}

void PlanTrees::RemovePlan(qint32 plan)
{
    // The closing "^" is needed: without it, removing plan 12 would also remove plan 123.
    const QString prefix = QLatin1Char('D') + QString::number(plan) + QLatin1Char('^');
    for (QTreeWidget *tree : m_trees) {
        if (!tree)
            continue;
        // Runs backwards, because taking an item out shifts the indexes of those behind it.
        for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) {
            QTreeWidgetItem *root = tree->topLevelItem(i);
            if (keyOf(root).startsWith(prefix)) {
                delete tree->takeTopLevelItem(i);
                // The root has just been deleted, so its children must not be touched. Parents
                // that lose their last child are kept.
                continue;
            }
            for (int c = root->childCount() - 1; c >= 0; --c)
                if (keyOf(root->child(c)).startsWith(prefix))
                    delete root->takeChild(c);
        }
    }
}

void PlanTrees::InsertSaved(const SavedPlan &s)
{
    // The area under which a line was shown keeps showing it.
    QString shownArea;
    // Must be read before RemovePlan, which may delete the current item. If a parent node itself
    // is current, its own text is the area.
    if (m_trees[1] && m_trees[1]->currentItem()) {
        const QTreeWidgetItem *item = m_trees[1]->currentItem();
        shownArea = (item->parent() ? item->parent() : item)->text(0);
    }
    RemovePlan(s.plan);
    const qint32 groupRecid = readNumber(
        QStringLiteral("SELECT CHE_GRUPPE FROM MV_CHECKPOINT WHERE CHE_RECID = ") + QString::number(s.objectId), 9999);
    // Stays 9999 when the object has no group, the group is not found or its position is null,
    // which places the plan under a group at the end.
    qint32 e = 9999;
    QString groupName;
    {
        DBTOOLS::RecordsetPtr rs;
        if (DBTOOLS::OpenRS(rs,
                            QStringLiteral("SELECT GRP_POSITION, GRP_BEZEICH FROM MV_GRUPPEN WHERE GRP_RECID = ") +
                                QString::number(groupRecid),
                            db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), true) &&
            rs && !rs->eof()) {
            e = rs->value(0).isNull() ? 9999 : rs->value(0).toLong();
            groupName = text(rs->value(1));
        }
    }
    const qint32 l = readNumber(
        QStringLiteral("SELECT CHE_POSITION FROM MV_CHECKPOINT WHERE CHE_RECID = ") + QString::number(s.objectId), 9999);
    // Upper-cased for the key and the comparisons only; the caption keeps the original spelling.
    const QString N = vb::UCase(s.designation);
    const QString caption = s.designation + s.extraText;
    // Stored so that a later FillTrees working from the built cache shows the saved text and not
    // the earlier one.
    m_extraTexts.insert(s.plan, s.extraText);
    const QString ePart = QString::number(e);
    const int planImage = PlanImage(ePart);

    auto childKeys = [](QTreeWidgetItem *parent) {
        QStringList keys;
        for (int i = 0; i < parent->childCount(); ++i)
            keys << keyOf(parent->child(i));
        return keys;
    };

    // By group.
    if (QTreeWidget *tree = m_trees[0]) {
        const QString key = PlanTreeKeys::PlanNodeKey(s.plan, 9999, ePart, QString::number(l), N);
        const QString groupKey = ePart + QLatin1Char('^') + groupName;
        // One pass either places the node or creates the missing group, which the next pass then
        // finds. With groups 1 and 3 and e = 2, the first pass inserts group 2 before group 3 and
        // the second adds the plan to it. The loop ends because the new key starts with e.
        for (bool placed = false; !placed;) {
            int i = 0;
            for (; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem *root = tree->topLevelItem(i);
                const qint64 g = qint64(vb::Val(keyOf(root).section(QLatin1Char('^'), 0, 0)));
                if (g > e) {
                    tree->insertTopLevelItem(i, node(groupKey, groupName, Closed, Open));
                    break;
                }
                if (g == e) {
                    root->insertChild(PlanTreeKeys::GroupChildIndex(childKeys(root), l, N, s.plan),
                                      node(key, caption, planImage));
                    placed = true;
                    break;
                }
            }
            // True only when the search ran to the end. After an insertion in the middle the count
            // has grown beyond i, so the group is not added twice.
            if (!placed && i == tree->topLevelItemCount())
                tree->addTopLevelItem(node(groupKey, groupName, Closed, Open));
        }
    }

    // By area, once per listed area.
    if (QTreeWidget *tree = m_trees[1]) {
        for (const auto &[areaId, areaName] : s.areas) {
            if (areaName.isEmpty())
                continue;
            // Read anew for each area, since the plan can have a different position in each one.
            const qint32 a = readNumber(QStringLiteral("SELECT PR_POSITION FROM MV_PLANRELA WHERE PR_STATION = ") +
                                            QString::number(areaId) + QStringLiteral(" AND PR_PLAN = ") +
                                            QString::number(s.plan),
                                        9999);
            const QString key = PlanTreeKeys::PlanNodeKey(s.plan, 9999, ePart, QString::number(a), N, areaName);
            const QString wanted = PlanTreeKeys::AreaSortText(areaName);
            // Same two-step search as for groups, but ordered by the folded area text. The new
            // parent's caption is areaName, so it compares equal in the next pass.
            for (bool placed = false; !placed;) {
                int i = 0;
                for (; i < tree->topLevelItemCount(); ++i) {
                    QTreeWidgetItem *root = tree->topLevelItem(i);
                    const int order = PlanTreeKeys::AreaSortText(root->text(0)).compare(wanted);
                    if (order > 0) {
                        tree->insertTopLevelItem(i, node(QLatin1Char('X') + areaName, areaName, Closed, Open));
                        break;
                    }
                    if (order == 0) {
                        root->insertChild(PlanTreeKeys::AreaChildIndex(childKeys(root), e, a, N, s.plan),
                                          node(key, caption, planImage));
                        placed = true;
                        break;
                    }
                }
                if (!placed && i == tree->topLevelItemCount())
                    tree->addTopLevelItem(node(QLatin1Char('X') + areaName, areaName, Closed, Open));
            }
        }
    }

    // A-Z.
    if (QTreeWidget *tree = m_trees[2]) {
        // The plan nodes are the top-level items here, so no parent has to be found or created.
        QStringList keys;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            keys << keyOf(tree->topLevelItem(i));
        tree->insertTopLevelItem(PlanTreeKeys::AlphaIndex(keys, N, s.plan),
                                 node(PlanTreeKeys::PlanNodeKey(s.plan, 9999, ePart, QString::number(l), N), caption,
                                      m_options.alphaImage));
    }

    // Done after all insertions, because setting the current item can trigger connected handlers,
    // which then find the three trees complete.
    for (QTreeWidget *tree : m_trees)
        SelectPlan(tree, s.plan, shownArea);
}

bool PlanTrees::SelectPlan(QTreeWidget *tree, qint32 plan, const QString &area)
{
    if (!tree)
        return false;
    auto isPlan = [plan](const QTreeWidgetItem *item) {
        const QString key = keyOf(item);
        // The prefix test comes first because PlanNumber would also return a number for a group
        // parent's key.
        return PlanTreeKeys::IsPlanKey(key) && PlanTreeKeys::PlanNumber(key) == plan;
    };
    auto show = [tree](QTreeWidgetItem *item) {
        tree->setCurrentItem(item);
        tree->scrollToItem(item);
        return true;
    };
    QTreeWidgetItem *first = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *root = tree->topLevelItem(i);
        // Covers the alphabetical tree, whose plan nodes have no parent.
        if (!first && isPlan(root))
            first = root;
        for (int c = 0; c < root->childCount(); ++c) {
            QTreeWidgetItem *child = root->child(c);
            if (!isPlan(child))
                continue;
            // Ends the search at once, even if an earlier node of the plan was noted. The caption
            // must match the area exactly, including case; without a match the first node found is
            // used.
            if (!area.isEmpty() && root->text(0) == area)
                return show(child);
            if (!first)
                first = child;
        }
    }
    return first && show(first);
}
