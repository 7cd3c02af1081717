/*
 * Checks the three plan trees: by group, by area and alphabetical. Each plan node carries a text
 * key of fields separated by ^, and the first tests work on such keys alone, finding the index at
 * which a new node belongs among sorted siblings. The Trees tests then fill real QTreeWidgets from
 * the database and compare the visible texts. InsertSaved and RemovePlan change trees that
 * FillTrees has built before.
 */
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "framework/OCXTools.h"
#include "planning/PlanTrees.h"
#include "tests/planning/PlanningFixture.h"

namespace {

using namespace PlanTreeKeys;

// A plan key starts with D and the plan number, which ends at the first ^. An optional sixth
// field, marked with X, names the area, so the same plan has a different key under each area.
TEST(PlanTreeKeysTest, PlanNumbersAndKinds)
{
    EXPECT_TRUE(IsPlanKey(QStringLiteral("D2^5^10^40^X")));
    EXPECT_FALSE(IsPlanKey(QStringLiteral("12^Gruppe")));
    EXPECT_FALSE(IsPlanKey(QStringLiteral("X2 Station")));
    EXPECT_EQ(PlanNumber(QStringLiteral("D2^5^10^40^X")), 2);
    EXPECT_EQ(PlanNumber(QStringLiteral("D12345^1^0^0^A^XStation")), 12345);
    EXPECT_EQ(PlanNodeKey(7, 3, QStringLiteral("10"), QStringLiteral("40"), QStringLiteral("WANNE")),
              QStringLiteral("D7^3^10^40^WANNE"));
    EXPECT_EQ(PlanNodeKey(7, 3, QStringLiteral(""), QStringLiteral("5"), QStringLiteral("W"), QStringLiteral("Küche")),
              QStringLiteral("D7^3^^5^W^XKüche"));
}

TEST(PlanTreeKeysTest, SortedPlaces)
{
    // Siblings are ordered by the fourth field, then by designation, then by plan number.
    // Positions compare as numbers: as text, 5 would sort behind 10 and the first case would not
    // give 0.
    const QStringList group{"D1^1^10^10^ABFLUSS", "D5^2^10^20^BODEN", "D3^3^10^20^WANNE", "D9^4^10^30^AAA"};
    struct Case {
        const char *name;
        qint32 l;
        const char *N;
        qint32 p;
        int expected;
    };
    const Case groupCases[] = {
        {"lowest position first", 5, "ZZZ", 1, 0},
        {"same position, by designation", 20, "CHLOR", 1, 2},
        {"same position and designation, by plan", 20, "BODEN", 4, 1},
        {"after equal plan number", 20, "BODEN", 6, 2},
        {"beyond every position", 99, "A", 1, 4},
    };
    for (const Case &c : groupCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GroupChildIndex(group, c.l, QString::fromUtf8(c.N), c.p), c.expected);
    }

    // Under an area the third field counts first, then the fourth, then the designation. For 10/7
    // the designation A goes before B to index 1 and C after it to index 2; 15/0 lands between the
    // 10s and the 20.
    const QStringList area{"D1^1^10^5^X^XStation", "D2^2^10^7^B^XStation", "D3^3^20^1^A^XStation"};
    EXPECT_EQ(AreaChildIndex(area, 10, 6, QStringLiteral("Z"), 9), 1);
    EXPECT_EQ(AreaChildIndex(area, 10, 7, QStringLiteral("A"), 9), 1);
    EXPECT_EQ(AreaChildIndex(area, 10, 7, QStringLiteral("C"), 9), 2);
    EXPECT_EQ(AreaChildIndex(area, 15, 0, QStringLiteral("A"), 9), 2);
    EXPECT_EQ(AreaChildIndex(area, 9999, 9999, QStringLiteral("A"), 9), 3);

    const QStringList alpha{"D4^1^0^1^ABFLUSS", "D2^2^0^1^WANNE", "D8^3^0^1^WANNE"};
    EXPECT_EQ(AlphaIndex(alpha, QStringLiteral("BODEN"), 1), 1);
    // Two nodes are called WANNE, with plans 2 and 8, so plan 5 goes between them.
    EXPECT_EQ(AlphaIndex(alpha, QStringLiteral("WANNE"), 5), 2);
    EXPECT_EQ(AlphaIndex(alpha, QStringLiteral("ZUBER"), 1), 3);
    // The sort text is in capitals without umlaut dots. Brackets turn into blanks and the ends are
    // trimmed, which leaves two blanks before the 2.
    EXPECT_EQ(AreaSortText(QStringLiteral(" Übergang [2] ")), QStringLiteral("UBERGANG  2"));
}

class Trees : public PlanningFixture {
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        group(1, 10, QStringLiteral("Böden"));
        group(2, 20, QStringLiteral("Geräte"));
        object(7, QStringLiteral("O7"), QStringLiteral("Waschbecken"), 1, 40);
        object(8, QStringLiteral("O8"), QStringLiteral("Abfluss"), 2, 10);
        // Group 0 does not exist, so this object serves the case of a line without a group.
        object(9, QStringLiteral("O9"), QStringLiteral("Zuber"), 0, 5);
        // The names sort differently from the numbers, so the expected order shows that area nodes
        // are sorted by name.
        area(12, QStringLiteral("A12"), QStringLiteral("Station B"));
        area(15, QStringLiteral("A15"), QStringLiteral("Station A"));
        area(20, QStringLiteral("A20"), QStringLiteral("Küche"));
        area(21, QStringLiteral("A21"), QStringLiteral("Archiv"), 1, 1);
    }

    // Flattens two levels into a list, with children indented by two blanks, so that one
    // comparison covers order and nesting.
    QStringList texts(QTreeWidget &tree)
    {
        QStringList out;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            QTreeWidgetItem *root = tree.topLevelItem(i);
            out << root->text(0);
            for (int c = 0; c < root->childCount(); ++c)
                out << QStringLiteral("  ") + root->child(c)->text(0);
        }
        return out;
    }

    // The widgets must be declared before trees: members are built in this order and destroyed in
    // reverse, so the widgets exist for as long as the object that was given their addresses.
    QTreeWidget group0, byArea, alpha;
    PlanTrees trees{&group0, &byArea, &alpha, PlanTrees::Options{}};
};

TEST_F(Trees, FillListsEveryLineOncePerTreeAndOncePerArea)
{
    line(1, 7, {12, 15, 20}, QStringLiteral("0008\\0009\\"));
    line(2, 8, {15});
    line(3, 9, {21});               // only an unprinted area
    line(4, 8, {12}, QString(), 1); // another kind
    trees.FillTrees();
    EXPECT_EQ(texts(alpha), (QStringList{"Abfluss", "Waschbecken (Abfluss, Zuber)"}));
    EXPECT_EQ(texts(byArea), (QStringList{"Küche", "  Waschbecken (Abfluss, Zuber)", "Station A", "  Waschbecken (Abfluss, Zuber)",
                                          "  Abfluss", "Station B", "  Waschbecken (Abfluss, Zuber)"}));
    EXPECT_EQ(texts(group0), (QStringList{"Böden", "  Waschbecken (Abfluss, Zuber)", "Geräte", "  Abfluss"}));
    const QString leaf = byArea.topLevelItem(0)->child(0)->data(0, OCXTools::TreeKeyRole).toString();
    EXPECT_EQ(leaf.split(QLatin1Char('^')).size(), 6);
    EXPECT_TRUE(leaf.endsWith(QStringLiteral("^XKüche")));
}

TEST_F(Trees, GroupPicturesCycle)
{
    // Replaces the fixture's groups before the fill, so that the pictures are numbered over
    // exactly these five.
    exec(QStringLiteral("DELETE FROM MV_GRUPPEN"));
    for (int i = 1; i <= 5; ++i)
        group(i, i * 10, QStringLiteral("G%1").arg(i));
    trees.FillTrees();
    // Four pictures take turns, starting with 7: the fourth group gets 6 and the fifth starts
    // again at 7.
    const int expected[] = {7, 8, 9, 6, 7};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(PlanTrees::PlanBase + trees.GroupImage(QString::number((i + 1) * 10)), expected[i]);
    EXPECT_EQ(trees.GroupImage(QString()), 0) << "no group at position 0";
}

TEST_F(Trees, AFilterThatMatchesNothingLeavesThemEmpty)
{
    line(1, 7, {12});
    trees.FillTrees(QStringLiteral("CHE_BEZEICH LIKE 'nothing%'"));
    EXPECT_EQ(alpha.topLevelItemCount(), 0);
    EXPECT_EQ(byArea.topLevelItemCount(), 0);
    EXPECT_EQ(group0.topLevelItemCount(), 0);
}

TEST_F(Trees, ASavedLineIsReinsertedAtItsPlace)
{
    line(1, 7, {12});
    line(2, 8, {15});
    trees.FillTrees();
    // Line 1 now has object "Abfluss" (group 2), further object Zuber, areas Küche and Station B.
    PlanTrees::SavedPlan saved;
    saved.plan = 1;
    saved.objectId = 8;
    saved.designation = QStringLiteral("Abfluss");
    saved.extraText = QStringLiteral(" (Zuber)");
    saved.areas = {{20, QStringLiteral("Küche")}, {12, QStringLiteral("Station B")}};
    trees.InsertSaved(saved);
    // The further objects in brackets do not count for the order: both lines sort as Abfluss, and
    // plan 1 comes before plan 2.
    EXPECT_EQ(texts(alpha), (QStringList{"Abfluss (Zuber)", "Abfluss"})) << "equal designations by plan number";
    // The old node of plan 1 is gone from Böden, but the emptied group node stays. In the area
    // tree Küche had no node yet and is created at its sorted place.
    EXPECT_EQ(texts(group0), (QStringList{"Böden", "Geräte", "  Abfluss (Zuber)", "  Abfluss"}));
    EXPECT_EQ(texts(byArea), (QStringList{"Küche", "  Abfluss (Zuber)", "Station A", "  Abfluss", "Station B",
                                          "  Abfluss (Zuber)"}));
    EXPECT_EQ(trees.ExtraText(1), QStringLiteral(" (Zuber)"));

    // An object without group goes under a group node 9999 at the end.
    saved.objectId = 9;
    saved.designation = QStringLiteral("Zuber");
    // The structure is reused, so the text from the first save has to be cleared or it would
    // appear behind Zuber.
    saved.extraText.clear();
    saved.areas = {{12, QStringLiteral("Station B")}};
    trees.InsertSaved(saved);
    const QTreeWidgetItem *last = group0.topLevelItem(group0.topLevelItemCount() - 1);
    EXPECT_EQ(last->data(0, OCXTools::TreeKeyRole).toString(), QStringLiteral("9999^"));
    EXPECT_EQ(last->child(0)->text(0), QStringLiteral("Zuber"));

    trees.RemovePlan(1);
    EXPECT_EQ(texts(alpha), QStringList{"Abfluss"});
}

}  // namespace
