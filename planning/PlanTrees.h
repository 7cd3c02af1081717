#pragma once

// The three trees of plan lines that the plan editors show: by catalogue
// group, by area and alphabetically. Every plan node's key begins with "D",
// the line's record number and "^"; the further "^"-separated parts carry
// what the sorted insertion after a save compares (group position, position
// inside the parent, upper-cased designation, and in the area tree "X" and
// the area designation). Keys sit in OCXTools::TreeKeyRole.

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QTreeWidget;
class QTreeWidgetItem;

namespace PlanTreeKeys {

bool IsPlanKey(const QString &key);
// The numeric value of the key from its second character on (up to the
// first character that is no digit).
qint32 PlanNumber(const QString &key);
QString PlanNodeKey(qint32 plan, int counter, const QString &groupPosition, const QString &position,
                const QString &designation, const QString &area = QString());

// Where a saved plan's node goes among existing sibling keys (the index of
// the first sibling it goes before; the count when it goes last).
// Group tree children: by position l, then designation N, then plan number.
int GroupChildIndex(const QStringList &siblingKeys, qint32 l, const QString &N, qint32 p);
// Area tree children: by group position e, relation position a, N, plan.
int AreaChildIndex(const QStringList &siblingKeys, qint32 e, qint32 a, const QString &N, qint32 p);
// A-Z tree roots: by N, then plan number.
int AlphaIndex(const QStringList &siblingKeys, const QString &N, qint32 p);
// The area text as the area tree compares it: folded, trimmed, upper-cased.
QString AreaSortText(const QString &text);

}  // namespace PlanTreeKeys

class PlanTrees {
public:
    struct Options {
        int ablauf = 0;            // plan kind listed
        int groupImageFirst = 2;   // group image numbers run from first+1 .. last, then first
        int groupImageLast = 5;
        int groupImageWrap = -1;   // number after last (-1: first)
        bool cacheExtraTexts = true;
        int planImageOffset = 4;   // added to the group image of plan nodes
        int alphaImage = 5;        // picture of the A-Z tree's plan nodes
        bool skipBlankAreas = true;   // rows without area designation
        bool skipBlankGroups = true;  // rows without group position
        bool waitCursor = true;
    };

    // Image numbers of the trees' pictures.
    enum Image { Closed = 1, Open = 2, PlainPlan = 5, PlanBase = 4 };
    static inline constexpr int ImageRole = Qt::UserRole + 1;
    static inline constexpr int ExpandedImageRole = Qt::UserRole + 2;

    PlanTrees(QTreeWidget *byGroup, QTreeWidget *byArea, QTreeWidget *alphabetical, Options options);

    // Fills all three trees; the condition (may be empty) restricts the lines.
    void FillTrees(const QString &condition = QString());

    // Removes every plan node of the plan from the three trees.
    void RemovePlan(qint32 plan);

    struct SavedPlan {
        qint32 plan = 0;
        qint32 objectId = 0;
        QString designation;  // the first object's designation
        QString extraText;    // " (A, B)" or ""
        QList<QPair<qint32, QString>> areas;  // record number and designation of the listed areas
    };
    // Removes the plan's nodes and inserts them again at their sorted places,
    // where they become the current nodes (SelectPlan with the area that the
    // area tree showed as current).
    void InsertSaved(const SavedPlan &saved);
    // Makes the plan's node current and shows it; of several, the one below
    // `area`, else the first. False when the tree has none.
    static bool SelectPlan(QTreeWidget *tree, qint32 plan, const QString &area = QString());

    // " (" + the designations of the further objects + ")", or "" when none
    // of them exists. One batched read of the designations.
    static QHash<qint32, QString> ExtraTexts(const QHash<qint32, QString> &furtherObjectsByPlan);

    QString ExtraText(qint32 plan) const { return m_extraTexts.value(plan); }
    void SetExtraText(qint32 plan, const QString &text) { m_extraTexts.insert(plan, text); }
    void ClearCache();
    bool CacheBuilt() const { return m_cacheBuilt; }

    // Picture number of a group position ("" or unknown: the number of position 0, else 0).
    int GroupImage(const QString &groupPosition) const;
    // Picture of a plan node in the group and area trees.
    int PlanImage(const QString &groupPosition) const;
    // The pictures of the trees by image number.
    static QIcon ImageList3(int image);
    static void SetImage(QTreeWidgetItem *item, int image, int expandedImage = 0);

private:
    QTreeWidget *m_trees[3];
    Options m_options;
    QHash<QString, int> m_groupImages;
    QHash<qint32, QString> m_extraTexts;
    bool m_cacheBuilt = false;
};
