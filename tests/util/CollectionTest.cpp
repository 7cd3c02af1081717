/*
 * Checks the two keyed lists, CollectionCLS with Variant items and CollectionObjCLS with shared
 * objects. Keys ignore case, positions count from 1, and adding under a key already there replaces
 * the item and moves the entry to the end unless a place is given. Lookups that find nothing give
 * an empty text or a null pointer, and removals that find nothing change nothing. Each test fills
 * collections of its own, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <QObject>

#include "util/CollectionCLS.h"

namespace {

// Returns the texts of the items, not the keys. AddBeforeAndAfter stores each key as its own item
// so that the result reads as the order of keys; RemoveAndClear gets the stored numbers.
QStringList keysInOrder(const CollectionCLS &c)
{
    QStringList r;
    for (qint32 i = 1; i <= c.count(); ++i)
        r << c.ItemIndex(i).toString();
    return r;
}

TEST(CollectionCLS, KeysIgnoreCaseAndWritingMovesToTheEnd)
{
    CollectionCLS c;
    c.Add("k", 1);
    c.Add("x", 2);
    c.Add("K", 3);
    EXPECT_EQ(c.count(), 2);
    EXPECT_EQ(c.ItemIndex(1).toLong(), 2);
    EXPECT_EQ(c.Item("k").toLong(), 3);
    EXPECT_TRUE(c.Exist("K"));
}

TEST(CollectionCLS, NumberKeysUseTheLocaleNumberText)
{
    CollectionCLS c;
    c.Add(12, "twelve");
    // The decimal comma comes from the locale in force, so 1.5 gets the key 1,5 and this test
    // needs a locale that writes numbers so.
    c.Add(1.5, "one and a half");
    EXPECT_TRUE(c.Exist("12"));
    EXPECT_TRUE(c.Exist(QStringLiteral("1,5")));
    EXPECT_FALSE(c.Exist("1.5"));
    EXPECT_EQ(c.Item(qint16(12)).toString(), "twelve");
}

TEST(CollectionCLS, MissingEntriesGiveTheEmptyText)
{
    CollectionCLS c;
    c.Add("a", 1);
    for (const vb::Variant &v : {c.Item("missing"), c.ItemIndex(0), c.ItemIndex(2), c.ItemIndex(-5)}) {
        EXPECT_TRUE(v.isString());
        EXPECT_EQ(v.toString(), "");
    }
    EXPECT_FALSE(c.Exist("missing"));
}

TEST(CollectionCLS, AddBeforeAndAfter)
{
    struct Case {
        const char *name;
        // A number is a position and a text is a key; an empty Variant means that no place is
        // given.
        vb::Variant before;
        vb::Variant after;
        QStringList order;
    };
    const Case cases[] = {
        {"AtTheEnd", {}, {}, {"a", "b", "c", "n"}},
        {"BeforePosition", 2, {}, {"a", "n", "b", "c"}},
        {"BeforeKey", "C", {}, {"a", "b", "n", "c"}},
        {"AfterPosition", {}, 1, {"a", "n", "b", "c"}},
        {"AfterKey", {}, "c", {"a", "b", "c", "n"}},
        {"MissingKeyGoesToTheEnd", "zz", {}, {"a", "b", "c", "n"}},
        {"PositionOutsideGoesToTheEnd", 9, {}, {"a", "b", "c", "n"}},
    };
    for (const Case &k : cases) {
        CollectionCLS c;
        c.Add("a", "a");
        c.Add("b", "b");
        c.Add("c", "c");
        c.Add("n", "n", k.before, k.after);
        EXPECT_EQ(keysInOrder(c), k.order) << k.name;
    }
}

TEST(CollectionCLS, AddingAnExistingKeyBeforeAnotherMovesIt)
{
    CollectionCLS c;
    c.Add("a", "a");
    c.Add("b", "b");
    c.Add("c", "c");
    c.Add("c", "c2", "a");
    EXPECT_EQ(keysInOrder(c), QStringList({"c2", "a", "b"}));
}

TEST(CollectionCLS, ListItems)
{
    CollectionCLS c;
    c.AddListItem("k", "a");
    c.AddListItem("K", "b");
    EXPECT_EQ(c.Item("k").toString(), "a|b");
    EXPECT_EQ(c.GetListItemCount("k"), 2);
    EXPECT_EQ(c.GetListItem("k", 2), "b");
    EXPECT_EQ(c.GetListItem("k", 3), "");
    EXPECT_EQ(c.GetListItem("k", 0), "");
    EXPECT_EQ(c.GetListItem("missing", 1), "");
    EXPECT_EQ(c.GetListItemCount("missing"), 0);

    c.Add("empty", "");
    EXPECT_EQ(c.GetListItemCount("empty"), 0);
    // The bars cut this into an empty piece, x and two more empty pieces; the last one is not
    // counted, which gives 3.
    c.Add("gaps", "|x||");
    EXPECT_EQ(c.GetListItemCount("gaps"), 3);
    EXPECT_EQ(c.GetListItem("gaps", 2), "x");
}

TEST(CollectionCLS, AddtoValue)
{
    struct Case {
        const char *name;
        vb::Variant start;  // Empty: key missing
        qint32 add;
        qint32 result;
    };
    // The start value is rounded to a whole number before the addition: 2.5 becomes 2 and gives 3,
    // 3.5 becomes 4 and gives 5. Rounding the sum 3.5 instead would give 4.
    const Case cases[] = {
        {"MissingKeyTakesTheItem", {}, 5, 5},
        {"AddsToANumber", 5, 5, 10},
        {"HalfGoesToEvenBelow", "2.5", 1, 3},
        {"HalfGoesToEvenAbove", "3.5", 1, 5},
        {"NumberAtTheStart", "7 apples", 1, 8},
        {"NoNumberIsZero", "x", 4, 4},
        {"StopsAtTheLongLimit", 2147483647, 10, 2147483647},
    };
    for (const Case &k : cases) {
        CollectionCLS c;
        if (!k.start.isEmpty())
            c.Add("n", k.start);
        // Stands behind n, so position 2 holds n below only if AddtoValue moved or added it there.
        c.Add("other", 0);
        c.AddtoValue("N", k.add);
        EXPECT_EQ(c.Item("n").toLong(), k.result) << k.name;
        EXPECT_EQ(c.ItemIndex(2).toLong(), k.result) << k.name << ": moved to the end";
    }
}

TEST(CollectionCLS, BatchAdd)
{
    CollectionCLS c;
    c.BatchAdd("0012|0013", "|", true, "x");
    EXPECT_TRUE(c.Exist(12));
    EXPECT_TRUE(c.Exist(13));
    EXPECT_EQ(c.Item(12).toString(), "x");

    CollectionCLS texts;
    // Of the five pieces the empty and the blank one are skipped and the second a meets the first,
    // which leaves a and the key b with its blank in front.
    texts.BatchAdd("a| b||  |a", "|", false, "y");
    EXPECT_EQ(texts.count(), 2);
    EXPECT_TRUE(texts.Exist("A"));
    EXPECT_TRUE(texts.Exist(" B"));
    EXPECT_FALSE(texts.Exist("B"));

    CollectionCLS numbers;
    numbers.BatchAdd("1.5;x", ";", true, "z");
    EXPECT_TRUE(numbers.Exist(QStringLiteral("1,5")));
    EXPECT_TRUE(numbers.Exist(0));
}

TEST(CollectionCLS, BatchAddIgnoresBlankSettingAndCaseOfTheSeparator)
{
    CollectionCLS c;
    c.BatchAdd("   ", "|", false, "x");
    c.BatchAdd("axb", "", false, "x");
    EXPECT_EQ(c.count(), 0);
    c.BatchAdd("aXb", "x", false, "x");  // the separator matches exactly
    EXPECT_EQ(c.count(), 1);
    EXPECT_TRUE(c.Exist("AXB"));
}

TEST(CollectionCLS, RemoveAndClear)
{
    CollectionCLS c;
    c.Add("a", 1);
    c.Add("b", 2);
    c.Add("c", 3);
    c.Remove("B");
    c.Remove("missing");
    EXPECT_EQ(keysInOrder(c), QStringList({"1", "3"}));
    // Positions 0 and 3 lie outside the two entries left, so neither call removes anything.
    c.RemoveIndex(0);
    c.RemoveIndex(3);
    EXPECT_EQ(c.count(), 2);
    c.RemoveIndex(1);
    EXPECT_EQ(keysInOrder(c), QStringList({"3"}));
    c.Clear();
    EXPECT_EQ(c.count(), 0);
}

TEST(CollectionCLS, EmptyKeyIsAnOrdinaryKey)
{
    CollectionCLS c;
    c.Add("", "first");
    // A null key ends up as the same key as the empty text, so this replaces the first item.
    c.Add(vb::Variant::null(), "second");
    EXPECT_EQ(c.count(), 1);
    EXPECT_EQ(c.Item("").toString(), "second");
}

TEST(CollectionCLS, NonLatinKeys)
{
    CollectionCLS c;
    c.Add(QStringLiteral("stra\u00dfe"), 1);
    c.Add(QStringLiteral("\u00e4"), 2);
    EXPECT_TRUE(c.Exist(QStringLiteral("STRA\u00dfE")));
    EXPECT_FALSE(c.Exist("STRASSE"));
    EXPECT_TRUE(c.Exist(QStringLiteral("\u00c4")));
}

TEST(CollectionObjCLS, StoresObjects)
{
    CollectionObjCLS c;
    auto a = std::make_shared<QObject>();
    auto b = std::make_shared<QObject>();
    c.Add("a", a);
    c.Add("b", b);
    // Replaces the object under key a and moves the entry behind b, so both entries now hold
    // object b.
    c.Add("A", b);
    EXPECT_EQ(c.count(), 2);
    EXPECT_EQ(c.Item("a"), b);
    EXPECT_EQ(c.ItemIndex(1), b);
    EXPECT_EQ(c.Item("missing"), nullptr);
    EXPECT_EQ(c.ItemIndex(0), nullptr);
    EXPECT_EQ(c.ItemIndex(3), nullptr);
    EXPECT_TRUE(c.Exist("B"));

    c.Remove("a");
    c.RemoveIndex(5);
    EXPECT_EQ(c.count(), 1);
    c.RemoveIndex(1);
    EXPECT_EQ(c.count(), 0);
    c.Add("x", a);
    c.Clear();
    EXPECT_FALSE(c.Exist("x"));
}

TEST(CollectionObjCLS, KeepsItsObjectsAlive)
{
    CollectionObjCLS c;
    std::weak_ptr<QObject> watch;
    {
        // The block ends the test's own share of the object; from then on the collection alone
        // keeps it alive, and Remove frees it.
        auto object = std::make_shared<QObject>();
        watch = object;
        c.Add("o", object);
    }
    EXPECT_FALSE(watch.expired());
    c.Remove("o");
    EXPECT_TRUE(watch.expired());
}

}  // namespace
