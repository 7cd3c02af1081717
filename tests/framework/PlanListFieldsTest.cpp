/*
 * Checks the text codecs for lists of record numbers, for product and concentration pairs, and for
 * apostrophes. Stored lists end each item with a backslash and in-memory lists with a bar; one
 * reader takes both, while writing picks the separator. Most tests run a local table of cases and
 * name the current row through SCOPED_TRACE, so a failure in the loop tells which input caused it.
 * The calls work on plain values, so the tests need no fixture and share no state.
 */
#include <gtest/gtest.h>

#include "framework/PlanListFields.h"
#include "tests/framework/FrameworkFixture.h"

namespace {

using Ids = QList<qint32>;

TEST(IdListFieldCodec, ItemsAreSplitOnTheirSeparator)
{
    struct Case {
        const char *name;
        const char *text;
        Ids ids;
    };
    // The reader goes by separators and not by width, so four, five and six digits mix freely. A
    // blank item is dropped, but an unreadable one becomes 0 so that later items keep their
    // positions. "0000\" is one item with the value 0, not an empty list.
    const Case cases[] = {
        {"stored", "0012\\0105\\", {12, 105}},
        {"in memory", "0012|0105|", {12, 105}},
        {"five digits", "12345\\0007\\", {12345, 7}},
        {"six-digit form of other lists", "000012|000305|", {12, 305}},
        {"no final separator", "0012\\0013", {12, 13}},
        {"blank items skipped", "\\0012\\\\ \\0013\\", {12, 13}},
        {"not a number keeps its place as 0", "0012\\abc\\0013\\", {12, 0, 13}},
        {"empty", "", {}},
        {"stored empty marker", "0000\\", {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IdListField::Ids(QString::fromUtf8(c.text)), c.ids);
    }
    EXPECT_EQ(IdListField::Ids(vb::Variant::null()), Ids());
}

TEST(IdListFieldCodec, FormattingRoundTrips)
{
    // Four digits are a minimum width: 7 is padded to 0007, while 10000 and 123456 are written
    // whole.
    const Ids ids{12, 105, 7, 10000, 123456};
    const QString stored = IdListField::Join(ids);
    EXPECT_EQ(stored, QStringLiteral("0012\\0105\\0007\\10000\\123456\\"));
    EXPECT_EQ(IdListField::Ids(stored), ids);
    EXPECT_EQ(IdListField::Join({12, 105}, IdListField::InMemory), QStringLiteral("0012|0105|"));
    EXPECT_EQ(IdListField::ToStored(QStringLiteral("0012|10105|")), QStringLiteral("0012\\10105\\"));
    // A list without items is stored as Null, even when its text still holds a lone separator.
    EXPECT_TRUE(IdListField::StoredOrNull(QString()).isNull());
    EXPECT_TRUE(IdListField::StoredOrNull(QStringLiteral("|")).isNull());
    EXPECT_EQ(IdListField::StoredOrNull(QStringLiteral("0012|")).toString(), QStringLiteral("0012\\"));
}

TEST(IdListFieldCodec, WholeItemsAreFoundAndChanged)
{
    // 12 occurs twice and its padded form 0012 also sits inside 10012, so a plain text search
    // would hit the wrong item.
    const QString list = QStringLiteral("0012\\10012\\0120\\0012\\");
    EXPECT_TRUE(IdListField::Contains(list, 10012));
    EXPECT_FALSE(IdListField::Contains(list, 1001)) << "no match inside a longer number";
    EXPECT_FALSE(IdListField::Contains(list, 2));
    // Positions count from 0, so 120 as the third item is at 2.
    EXPECT_EQ(IdListField::IndexOf(list, 120), 2);
    EXPECT_EQ(IdListField::Remove(list, 12), QStringLiteral("10012\\0120\\"));
    EXPECT_EQ(IdListField::Replace(list, 12, 15), QStringLiteral("0015\\10012\\0120\\0015\\"));
    // The final true keeps each number once: the replacement first gives 120, 10012, 120, 120, and
    // only the first 120 stays.
    EXPECT_EQ(IdListField::Replace(list, 12, 120, true), QStringLiteral("0120\\10012\\"));
}

TEST(IdListFieldCodec, ObjectsSplitIntoFirstAndFurther)
{
    struct Case {
        const char *name;
        const char *list;
        qint32 first;
        const char *further;  // nullptr: Null
    };
    const Case cases[] = {
        {"three objects", "0012|0105|0007|", 12, "0105\\0007\\"},
        {"one object", "0012|", 12, nullptr},
        {"large first object", "12345|0007|", 12345, "0007\\"},
        {"large further object", "0012|10007|", 12, "10007\\"},
        {"nothing", "", 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const IdListField::ObjectColumns columns = IdListField::SplitObjects(QString::fromUtf8(c.list));
        EXPECT_EQ(columns.first, c.first);
        if (c.further)
            EXPECT_EQ(columns.further.toString(), QString::fromUtf8(c.further));
        else
            EXPECT_TRUE(columns.further.isNull());
        // Joining writes the stored separator, so the expected text is converted as well. The
        // empty list has no first object to join.
        if (c.first > 0)
            EXPECT_EQ(IdListField::JoinObjects(columns.first, columns.further),
                      IdListField::ToStored(QString::fromUtf8(c.list)));
    }
}

TEST(ProductListFieldCodec, ItemsRoundTrip)
{
    using Items = QList<ProductListField::Item>;
    struct Case {
        const char *name;
        Items items;
        const char *text;
    };
    // The number before the tilde is the product, the one after it the concentration; 0 means none
    // and is still written, as 0000.
    const Case cases[] = {
        {"with and without concentration", {{12, 3}, {40, 0}}, "0012~0003\\0040~0000\\"},
        {"large record numbers", {{10012, 12345}}, "10012~12345\\"},
        {"empty", {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProductListField::Join(c.items), QString::fromUtf8(c.text));
        EXPECT_EQ(ProductListField::Items(QString::fromUtf8(c.text)), c.items);
    }
    EXPECT_EQ(ProductListField::Items(QStringLiteral("0012\\")), (Items{{12, 0}})) << "no tilde: no concentration";
    EXPECT_TRUE(ProductListField::ContainsProduct(QStringLiteral("0040~0012\\"), 40));
    EXPECT_FALSE(ProductListField::ContainsProduct(QStringLiteral("0040~0012\\"), 12)) << "a concentration is no product";
}

TEST(ApostropheEscapeCodec, ApostrophesAndBullets)
{
    // The bullet code \'b7 itself contains an apostrophe, so no apostrophe is left only if Encode
    // drops the bullet along with escaping the one in "It's".
    const QString rtf = QStringLiteral("{\\rtf1 {\\pntext\\f1\\'b7\\tab}It's}");
    const QString stored = ApostropheEscape::Encode(rtf);
    EXPECT_FALSE(stored.contains(QLatin1Char('\'')));
    EXPECT_TRUE(stored.contains(QStringLiteral("It~~~s")));
    EXPECT_TRUE(stored.contains(QStringLiteral("{\\pntext\\f1}"))) << "bullet character removed";
    EXPECT_EQ(ApostropheEscape::Decode(QStringLiteral("It~~~s ~~~x~~~")), QStringLiteral("It's 'x'"));
    EXPECT_EQ(ApostropheEscape::Decode(ApostropheEscape::Encode(QStringLiteral("{\\rtf1 a'b}"))),
              QStringLiteral("{\\rtf1 a'b}"));
}

}  // namespace
