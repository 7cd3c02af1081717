/*
 * Pins the sorts and binary searches of VBTools, whose index rules differ from those of the
 * standard algorithms. The heap and bubble sorts and the searches work from element 1 and leave
 * element 0 out, so a search can return 0 for "not found", while QuickSortValues includes element
 * 0. Inputs are small lists written out by hand or random lists with fixed seeds, and results are
 * compared with a literal list or checked for order. SortPipeList also fills the shared
 * VBTools::Tokens, so its test reads that array right after the call.
 */
#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>

#include "util/VBTools.h"

using vb::Variant;

namespace {

constexpr double kUntouched = -999;  // element 0, which the sorts leave alone

// Returns n + 1 elements. The same seed gives the same list, so a failure can be repeated.
QList<double> randomDoubles(int n, quint32 seed)
{
    QRandomGenerator rng(seed);
    QList<double> a{kUntouched};
    for (int i = 0; i < n; ++i)
        a << double(rng.bounded(50));  // repeated values on purpose
    return a;
}

// Looks for a neighbouring pair in the wrong order, so equal neighbours pass in both directions,
// and so do lists with fewer than two elements after element 0. It does not notice lost or changed
// values.
template <typename T>
bool sortedFrom1(const QList<T> &a, bool descending)
{
    for (int i = 1; i + 1 < a.size(); ++i) {
        if (descending ? a.at(i) < a.at(i + 1) : a.at(i + 1) < a.at(i))
            return false;
    }
    return true;
}

}  // namespace

TEST(VBToolsSortTests, HeapSortIntegers)
{
    for (bool descending : {false, true}) {
        // 77 is larger than the rest, so an ascending sort that took in element 0 would move it.
        QList<qint16> a{77, 5, -3, 9, 5, 0, 12, -3};
        VBTools::HeapSortIntegers(a, descending);
        EXPECT_EQ(a.first(), 77);
        EXPECT_TRUE(sortedFrom1(a, descending)) << "descending " << descending;
    }
    // One element after element 0 is already sorted, and an empty list must be accepted without
    // reading element 0.
    QList<qint16> single{1, 4};
    VBTools::HeapSortIntegers(single, false);
    EXPECT_EQ(single, (QList<qint16>{1, 4}));
    QList<qint16> none;
    VBTools::HeapSortIntegers(none, false);
    EXPECT_TRUE(none.isEmpty());
}

TEST(VBToolsSortTests, HeapSortDoublesCarriesTheMirror)
{
    for (bool descending : {false, true}) {
        QList<double> a = randomDoubles(200, descending ? 7 : 8);
        // The mirror holds each element's original value, so pairs must stay together.
        QList<double> mirror = a;
        VBTools::HeapSortDoubles(a, mirror, descending);
        // The marker lies below the random values 0 to 49, so it is the descending run that would
        // move it if element 0 were sorted too.
        EXPECT_EQ(a.first(), kUntouched);
        EXPECT_TRUE(sortedFrom1(a, descending));
        EXPECT_EQ(a, mirror);
    }
}

// A mirror whose size differs from that of the list is not rearranged, yet the list itself is
// still sorted. The mirror may also hold another element type.
TEST(VBToolsSortTests, HeapSortDoublesLeavesAMirrorOfOtherSize)
{
    QList<double> a{0, 3, 1, 2};
    QList<qint32> mirror{10, 20, 30};
    VBTools::HeapSortDoubles(a, mirror, false);
    EXPECT_EQ(a, (QList<double>{0, 1, 2, 3}));
    EXPECT_EQ(mirror, (QList<qint32>{10, 20, 30}));
}

TEST(VBToolsSortTests, BubbleSortsOfNumbers)
{
    for (bool descending : {false, true}) {
        QList<qint16> i{-1, 3, 1, 2, 3};
        // 100000 does not fit in 16 bits, so this list would show a sort that narrows its values.
        QList<qint32> l{-1, 100000, -5, 7};
        QList<double> d = randomDoubles(60, 3);
        VBTools::BubbleSortIntegers(i, descending);
        VBTools::BubbleSortLongs(l, descending);
        VBTools::BubbleSortDoubles(d, descending);
        EXPECT_EQ(i.first(), -1);
        EXPECT_EQ(l.first(), -1);
        EXPECT_TRUE(sortedFrom1(i, descending));
        EXPECT_TRUE(sortedFrom1(l, descending));
        EXPECT_TRUE(sortedFrom1(d, descending));
    }
}

TEST(VBToolsSortTests, BubbleSortTexts)
{
    struct Case {
        bool descending;
        bool caseSensitive;
        QStringList expected;
    };
    // With case, the order follows character codes, where "C" (67) comes before "a" (97). Without
    // case, "b" and "B" are equal and "b" stays first, as in the input.
    const Case cases[] = {
        {false, true, {"z", "B", "C", "a", "b"}},
        {true, true, {"z", "b", "a", "C", "B"}},
        {false, false, {"z", "a", "b", "B", "C"}},  // equal texts keep their order
    };
    for (const Case &c : cases) {
        QStringList a{"z", "b", "C", "a", "B"};
        VBTools::BubbleSortTexts(a, c.descending, c.caseSensitive);
        EXPECT_EQ(a, c.expected) << "descending " << c.descending << " case " << c.caseSensitive;
    }
    // Descending exchanges equal neighbours too: the two "x" change places.
    QStringList equal{"", "x", "X"};
    VBTools::BubbleSortTexts(equal, true, false);
    EXPECT_EQ(equal, (QStringList{"", "X", "x"}));
}

TEST(VBToolsSortTests, QuickSortValues)
{
    // Numbers come before texts whatever their type, and texts are ordered by character code: "B"
    // before "a".
    QList<Variant> a{Variant(5), Variant("b"), Variant(1.5), Variant("a"), Variant(-2), Variant("B")};
    VBTools::QuickSortValues(a);
    const QList<Variant> expected{Variant(-2), Variant(1.5), Variant(5), Variant("B"), Variant("a"), Variant("b")};
    EXPECT_TRUE(a == expected);

    QList<Variant> part{Variant(9), Variant(3), Variant(2), Variant(1), Variant(0)};
    // Both bounds are inclusive and count from 0: elements 1 to 3 are sorted, while 9 and 0 at the
    // ends stay.
    VBTools::QuickSortValues(part, Variant(), 1, 3);
    EXPECT_TRUE(part == (QList<Variant>{Variant(9), Variant(1), Variant(2), Variant(3), Variant(0)}));

    // Bounds beyond the array are kept inside it.
    QList<Variant> small{Variant(2), Variant(1)};
    VBTools::QuickSortValues(small, Variant(), -5, 40);
    EXPECT_TRUE(small == (QList<Variant>{Variant(1), Variant(2)}));

    QList<Variant> many;
    QRandomGenerator rng(11);
    // 5000 values out of 100 force long runs of equal elements through the sort.
    for (int i = 0; i < 5000; ++i)
        many << Variant(int(rng.bounded(100)));
    VBTools::QuickSortValues(many);
    EXPECT_TRUE(std::is_sorted(many.begin(), many.end(),
                               [](const Variant &x, const Variant &y) { return vb::compare(x, y) < 0; }));
}

TEST(VBToolsSortTests, SortPipeList)
{
    // The order is by character code, and the result gets a closing "|" even where the input had
    // none.
    EXPECT_EQ(VBTools::SortPipeList("b|a|C"), "C|a|b|");
    EXPECT_EQ(VBTools::SortPipeList("b||a|"), "a|b|");
    EXPECT_EQ(VBTools::SortPipeList("b|||a"), "|a|b|");  // "|||" becomes "||": one empty item stays
    EXPECT_EQ(VBTools::SortPipeList(""), "");
    // The array keeps element 0 and 1000 places even for an empty list. Sorting replaces the
    // tokens of an earlier split, so a caller must read those first.
    EXPECT_EQ(VBTools::Tokens.size(), 1001);
    EXPECT_EQ(VBTools::SortPipeList("x"), "x|");
    EXPECT_EQ(VBTools::Tokens.at(1), "x");
}

TEST(VBToolsSearchTests, BinarySearchNumbers)
{
    const QList<qint16> ints{0, 2, 4, 6, 8, 10};
    struct Case {
        qint16 value;
        int low;
        int high;
        qint32 index;
    };
    // Bounds of 0 and 0 mean the whole list from element 1, and a high bound past the end is cut
    // to it. With 3 to 5 the value 4 is not found, since it is at index 2.
    const Case cases[] = {
        {2, 0, 0, 1},  {10, 0, 0, 5}, {6, 0, 0, 3},  {5, 0, 0, 0},  {11, 0, 0, 0},
        {0, 0, 0, 0},  // element 0 is not searched
        {4, 3, 5, 0},  // outside the given range
        {8, 3, 4, 4},  {8, 4, 4, 4}, {2, 0, 99, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VBTools::BinarySearchInteger(c.value, ints, c.low, c.high), c.index) << c.value;

    const QList<qint32> longs{0, -100000, 3, 70000};
    EXPECT_EQ(VBTools::BinarySearchLong(70000, longs), 3);
    EXPECT_EQ(VBTools::BinarySearchLong(-100000, longs), 1);
    EXPECT_EQ(VBTools::BinarySearchLong(4, longs), 0);
    EXPECT_EQ(VBTools::BinarySearchLong(1, QList<qint32>{}), 0);
    EXPECT_EQ(VBTools::BinarySearchLong(1, QList<qint32>{1}), 0);
}

TEST(VBToolsSearchTests, BinarySearchText)
{
    // The list must be sorted by the rule the search uses. This one is in character code order, so
    // "apfel" comes last.
    const QStringList exact{"", "Apfel", "Birne", "Kiwi", "apfel"};
    EXPECT_EQ(VBTools::BinarySearchText("Kiwi", exact, 0, 0, 0), 3);
    EXPECT_EQ(VBTools::BinarySearchText("apfel", exact, 0, 0, 0), 4);
    EXPECT_EQ(VBTools::BinarySearchText("kiwi", exact, 0, 0, 0), 0);
    // In this order "apfel" precedes "Birne", which is right only when case is ignored, as the
    // last argument 1 asks.
    const QStringList folded{"", "apfel", "Birne", "kiwi"};
    EXPECT_EQ(VBTools::BinarySearchText("KIWI", folded, 1, 3, 1), 3);
    EXPECT_EQ(VBTools::BinarySearchText("birne", folded, 1, 3, 1), 2);
    EXPECT_EQ(VBTools::BinarySearchText("Birne", folded, 1, 3, 0), 2);
}
