/*
 * Checks a list that is filled by splitting a text at a separator and can be joined, searched,
 * changed, sorted and freed of duplicates. Items are numbered from 1 to LastItem, and each read
 * replaces the items and the separator of the one before. Joining uses what the last read left
 * behind, including whether its text ended with a separator. The tests compare through itemsOf,
 * which goes through the public numbering and so also checks LastItem.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QStringList>

#include "tests/util/CaseName.h"
#include "util/ReadStream.h"

namespace {

QStringList itemsOf(const ReadStream &rs)
{
    QStringList r;
    // The counter is an int because LastItem can be 32767, and a 16-bit counter could not step
    // past that to end the loop.
    for (int i = 1; i <= rs.LastItem; ++i)
        r << rs.GetItem(i).toString();
    return r;
}

ReadStream streamOf(const QStringList &items)
{
    ReadStream rs;
    // Joins with character 1, which the test items do not contain, so that items such as "2,5"
    // stay whole. An empty item at the end of the list is lost, because the text then ends with a
    // separator.
    rs.read(items.join(QLatin1Char('\x01')), QStringLiteral("\x01"));
    return rs;
}

struct SplitCase {
    const char *name;
    QString text;
    QString separator;
    bool trim;
    QStringList items;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const SplitCase &c, std::ostream *os) { *os << c.name; }

class ReadStreamSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ReadStreamSplit, GivesTheItems)
{
    const SplitCase &c = GetParam();
    ReadStream rs;
    rs.read(c.text, c.separator, c.trim);
    EXPECT_EQ(itemsOf(rs), c.items);
    EXPECT_EQ(rs.LastItem, c.items.size());
}

// A string holding one NUL character, made from a QChar because a plain C string would end at it.
const QString nul(QChar(0));

// A separator at the end closes the last item instead of opening an empty one: "a;b;" gives two
// items and ";" gives one empty item. Blanks behind that separator change nothing. Leading and
// doubled separators do give empty items. A blank text or an empty separator gives no items. The
// separator matches in any letter case, umlauts included.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadStreamSplit,
    ::testing::Values(
        SplitCase{"EmptyItemKept", "a;;b", ";", false, {"a", "", "b"}},
        SplitCase{"LeadingSeparatorGivesEmptyItem", ";a", ";", false, {"", "a"}},
        SplitCase{"BlankText", "  ", ";", false, {}},
        SplitCase{"EmptyText", "", ";", false, {}},
        SplitCase{"SeparatorIgnoresCase", "A and B", " AND ", false, {"A", "B"}},
        SplitCase{"TrimFlag", "x, y ,z", ",", true, {"x", "y", "z"}},
        SplitCase{"NoTrimKeepsBlanks", "x, y ,z", ",", false, {"x", " y ", "z"}},
        SplitCase{"ClosingSeparatorGivesNoEmptyItem", "a;b;", ";", false, {"a", "b"}},
        SplitCase{"BlanksBehindClosingSeparator", "a;b;  ", ";", false, {"a", "b"}},
        SplitCase{"OnlySeparator", ";", ";", false, {""}},
        SplitCase{"TwoCharacterSeparator", "a--b", "--", false, {"a", "b"}},
        SplitCase{"LetterSeparatorAnyCase", "1x2X3", "x", false, {"1", "2", "3"}},
        SplitCase{"EmptySeparator", "abc", "", false, {}},
        SplitCase{"NulAndNonLatin", QStringLiteral("\u00e4\u00df|") + nul + QStringLiteral("|\u65e5\u672c"), "|",
                  false, {QStringLiteral("\u00e4\u00df"), nul, QStringLiteral("\u65e5\u672c")}},
        SplitCase{"UmlautSeparatorAnyCase", QStringLiteral("a\u00c4b\u00e4c"), QStringLiteral("\u00e4"), false,
                  {"a", "b", "c"}}),
    CaseName());

TEST(ReadStream, NewObjectIsEmpty)
{
    ReadStream rs;
    EXPECT_EQ(rs.LastItem, 0);
    EXPECT_TRUE(rs.GetItem(0).isEmpty());
    EXPECT_TRUE(rs.GetItem(1).isEmpty());
    EXPECT_EQ(rs.GetListe(), "");
}

TEST(ReadStream, GetItemOutsideTheItemsIsEmptyValue)
{
    ReadStream rs;
    rs.read("a;b", ";");
    EXPECT_TRUE(rs.GetItem(0).isEmpty());
    EXPECT_TRUE(rs.GetItem(3).isEmpty());
    EXPECT_TRUE(rs.GetItem(-1).isEmpty());
    // 40000 does not fit in a signed 16-bit number, and it must count as outside the items rather
    // than wrap around.
    EXPECT_TRUE(rs.GetItem(40000).isEmpty());
    EXPECT_TRUE(rs.GetItem(1).isString());
    // itemText gives "" outside the items, so it cannot tell a missing item from an empty one.
    // GetItem can, because it returns an empty Variant for a missing item.
    EXPECT_EQ(rs.itemText(2), "b");
    EXPECT_EQ(rs.itemText(3), "");
}

TEST(ReadStream, BlankReadHidesOldItemsAndTakesTheSeparator)
{
    ReadStream rs;
    rs.read("a;b", ";");
    // A blank text leaves no items but still sets the separator, and the two older items must not
    // show through.
    rs.read(" ", "|");
    EXPECT_EQ(rs.LastItem, 0);
    EXPECT_EQ(rs.separator(), "|");
    EXPECT_TRUE(rs.GetItem(1).isEmpty());
    EXPECT_EQ(rs.GetListe(), "");
}

struct JoinCase {
    const char *name;
    QStringList reads;  // texts read one after another into the same object
    QString separator;
    QString joined;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const JoinCase &c, std::ostream *os) { *os << c.name; }

class ReadStreamJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(ReadStreamJoin, GivesTheListBack)
{
    const JoinCase &c = GetParam();
    ReadStream rs;
    for (const QString &text : c.reads)
        rs.read(text, c.separator);
    EXPECT_EQ(rs.GetListe(), c.joined);
}

// The object remembers whether the last text read ended with a separator and puts it back when
// joining. After reading "a;b" and then "a;b;" the result is "a;b;", and in the opposite order it
// is "a;b".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadStreamJoin,
    ::testing::Values(JoinCase{"WithoutClosingSeparator", {"a;b"}, ";", "a;b"},
                      JoinCase{"WithClosingSeparator", {"a;b;"}, ";", "a;b;"},
                      JoinCase{"SecondReadDecides", {"a;b", "a;b;"}, ";", "a;b;"},
                      JoinCase{"SecondReadWithout", {"a;b;", "a;b"}, ";", "a;b"},
                      JoinCase{"TwoCharacterSeparator", {"a--b"}, "--", "a--b"},
                      JoinCase{"EmptyItemsKept", {";a;;b"}, ";", ";a;;b"}),
    CaseName());

TEST(ReadStream, GetListeFrom)
{
    ReadStream rs;
    rs.read("a;b;c;", ";");
    // Has to be a variable, because the call writes the corrected start back into it.
    qint16 start = 0;
    EXPECT_EQ(rs.GetListeFrom(start), "a;b;c;");
    EXPECT_EQ(start, 1);  // 0 is handed back as 1
    EXPECT_EQ(rs.GetListeFrom(2), "b;c;");
    // Position 4 is behind the last of three items, so the closing separator is not returned
    // either.
    EXPECT_EQ(rs.GetListeFrom(4), "");

    rs.read("a;b", ";");
    EXPECT_EQ(rs.GetListeFrom(2), "b");
    EXPECT_EQ(rs.GetListeFrom(3), "");
}

TEST(ReadStream, CheckItemExistIsExact)
{
    ReadStream rs;
    rs.read("Abc;12; x", ";");
    EXPECT_TRUE(rs.CheckItemExist("Abc"));
    EXPECT_FALSE(rs.CheckItemExist("ABC"));
    // The item is " x" with its blank, and the comparison does not trim it.
    EXPECT_FALSE(rs.CheckItemExist("x"));
    // The number 12 matches the item text "12".
    EXPECT_TRUE(rs.CheckItemExist(12));
    EXPECT_FALSE(rs.CheckItemExist(vb::Variant::null()));
}

TEST(ReadStream, ChangeItemOnlyInsideTheItems)
{
    ReadStream rs;
    rs.read("a;b", ";");
    rs.ChangeItem(2, 7);
    // Positions 0 and 3 are outside the two items, so these calls neither change an item nor make
    // the list longer.
    rs.ChangeItem(0, "zero");
    rs.ChangeItem(3, "three");
    EXPECT_EQ(itemsOf(rs), QStringList({"a", "7"}));
    EXPECT_EQ(rs.LastItem, 2);
}

struct SortCase {
    const char *name;
    QStringList items;
    bool numbers;
    bool descending;
    QStringList sorted;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const SortCase &c, std::ostream *os) { *os << c.name; }

class ReadStreamSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(ReadStreamSort, Sorts)
{
    const SortCase &c = GetParam();
    ReadStream rs = streamOf(c.items);
    rs.sort(c.numbers, c.descending);
    EXPECT_EQ(itemsOf(rs), c.sorted);
}

// A number sort covers the items before the first one that is not a number: in 10, 9, x, 1 the
// first two change places, while x and 1 stay. Text is ordered by character code, so "B" (66)
// comes before "a" (97).
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadStreamSort,
    ::testing::Values(SortCase{"NumbersStopAtFirstNonNumber", {"10", "9", "x", "1"}, true, false, {"9", "10", "x", "1"}},
                      SortCase{"Numbers", {"10", "9", "1", "2,5"}, true, false, {"1", "2,5", "9", "10"}},
                      SortCase{"NumbersDescending", {"1", "10", "9"}, true, true, {"10", "9", "1"}},
                      SortCase{"TextsByCharacterCode", {"b", "B", "a"}, false, false, {"B", "a", "b"}},
                      SortCase{"TextsDescending", {"b", "B", "a"}, false, true, {"b", "a", "B"}},
                      SortCase{"OneItem", {"z"}, false, false, {"z"}}),
    CaseName());

TEST(ReadStream, NumberSortReadsTheNumberAtTheStartWithDecimalPoint)
{
    // "1,5" is numeric in the locale's format but compares as 1.
    ReadStream rs = streamOf({"1,5", "1,2", "1"});
    rs.sort(true, false);
    // The three items compare as equal, so the expected order is the one they came in.
    EXPECT_EQ(itemsOf(rs), QStringList({"1,5", "1,2", "1"}));
}

TEST(ReadStream, UniqueListKeepsFirstOccurrence)
{
    // The text built from this list ends with a separator, so five items arrive, not six. "A"
    // counts as a repeat of "a", which leaves "a", "b" and one empty item.
    ReadStream rs = streamOf({"a", "A", "b", "a", "", ""});
    rs.UniqueList();
    EXPECT_EQ(itemsOf(rs), QStringList({"a", "b", ""}));
    EXPECT_EQ(rs.LastItem, 3);
    // The list has become shorter, and a former item must not be reachable behind its new end.
    EXPECT_TRUE(rs.GetItem(4).isEmpty());

    ReadStream empty;
    empty.UniqueList();
    EXPECT_EQ(empty.LastItem, 0);
}

TEST(ReadStream, SortMirrorMovesTheSecondStreamAlong)
{
    struct Case {
        qint16 type;
        QStringList keys;
        QStringList sortedKeys;
        QStringList sortedMirror;
    };
    // The results show that type 4 orders the keys by number, type 10 as text and type 8 by date,
    // written as day, month, year. In the first row 2 moves from third place to first and takes
    // "c" with it, so the mirror becomes c, b, a.
    const Case cases[] = {
        {4, {"10", "9", "2"}, {"2", "9", "10"}, {"c", "b", "a"}},
        {10, {"10", "9", "2"}, {"10", "2", "9"}, {"a", "c", "b"}},
        {8, {"01.02.2020", "31.12.2019", "15.01.2020"}, {"31.12.2019", "15.01.2020", "01.02.2020"}, {"b", "c", "a"}},
    };
    for (const Case &c : cases) {
        ReadStream keys = streamOf(c.keys);
        ReadStream mirror = streamOf({"a", "b", "c"});
        keys.SortMirror(mirror, c.type, false);
        EXPECT_EQ(itemsOf(keys), c.sortedKeys) << c.type;
        EXPECT_EQ(itemsOf(mirror), c.sortedMirror) << c.type;
    }
}

TEST(ReadStream, SortMirrorWithDifferentCountsDoesNothing)
{
    // With two keys and one mirror item the second key has no partner, so neither list is touched.
    ReadStream keys = streamOf({"b", "a"});
    ReadStream mirror = streamOf({"x"});
    keys.SortMirror(mirror, 10, false);
    EXPECT_EQ(itemsOf(keys), QStringList({"b", "a"}));
    EXPECT_EQ(itemsOf(mirror), QStringList({"x"}));
}

TEST(ReadStream, CountLimitIsTheSixteenBitItemCount)
{
    ReadStream rs;
    // The last separator closes the last item, so 32767 separators give exactly 32767 items, the
    // highest signed 16-bit number.
    rs.read(QString(32767, QLatin1Char(';')), ";");  // 32767 empty items
    EXPECT_EQ(rs.LastItem, 32767);
    EXPECT_EQ(rs.GetItem(32767).toString(), "");

    // Here y follows the last separator, which makes 32768 items. That is one too many, and the
    // whole list is left empty rather than cut off.
    rs.read(QString("x") + QString(32767, QLatin1Char(';')) + "y", ";");
    EXPECT_EQ(rs.LastItem, 0);
    EXPECT_EQ(rs.GetListe(), "");
}

TEST(ReadStream, LongTextSplitsCompletely)
{
    QStringList parts;
    for (int i = 0; i < 20000; ++i)
        parts << QString::number(i);
    ReadStream rs;
    rs.read(parts.join(QLatin1Char('|')), "|");
    ASSERT_EQ(rs.LastItem, 20000);
    EXPECT_EQ(rs.GetItem(20000).toString(), "19999");
    // Joining again compares the full text, so an item lost or altered in the middle would show as
    // well.
    EXPECT_EQ(rs.GetListe(), parts.join(QLatin1Char('|')));
}

}  // namespace
