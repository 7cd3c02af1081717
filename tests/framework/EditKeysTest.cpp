/*
 * Tests how the rich-text editor inserts stored texts by key and from its search grid, how it
 * searches and replaces, and how hyperlink markup is written and read. The editor tests share five
 * stored texts and typically act on an open form inside a callback, then compare the text of its
 * box. There, choice decides which row is taken from a list and lists records the lookups, so both
 * are set or cleared before the step they belong to. The search and markup tests need neither form
 * nor database.
 */
#include <QAction>
#include <QTest>

#include "platform/grid/SpreadGrid.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "tests/framework/EditorFixture.h"
#include "util/VBToolsDates.h"

namespace {

class EditKeysTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        addStdText(1, QStringLiteral("ABC"), QStringLiteral("Wash hands"), rtfOf(QStringLiteral("Wash hands")));
        // The three tildes keep an apostrophe in the stored text; on insertion they come out as
        // Don't.
        addStdText(2, QStringLiteral("DES"), QStringLiteral("Disinfect"), rtfOf(QStringLiteral("Don~~~t touch")));
        addStdText(3, QStringLiteral("TWIN"), QStringLiteral("First"), rtfOf(QStringLiteral("First twin")));
        addStdText(4, QStringLiteral("TWIN"), QStringLiteral("Second"), rtfOf(QStringLiteral("Second twin")));
        // The word marker occurs in the RTF column alone, so a search that finds this record must
        // cover that column.
        addStdText(5, QStringLiteral("ZZZ"), QStringLiteral("Only inside"), rtfOf(QStringLiteral("hidden marker")));
    }

    // Runs F3 or F4 on the editor's box holding `text`, with the cursor (and
    // selection) given; returns the box's text afterwards.
    QString pressOn(const QString &text, int key, int position, int length = 0, bool rtf = true)
    {
        QString after;
        edit(
            text,
            [&](EditRTF &form) {
                putCursor(form, position, length);
                QTest::keyClick(form.Text, key == Edit::KeyF3 ? Qt::Key_F3 : Qt::Key_F4);
                after = form.Text->text();
                form.closeAccepting();
            },
            rtf);
        return after;
    }

    // Builds the expected stamp from the fixture's clock and the configured formats. A wrong time
    // format would appear on both sides of a comparison, so the F4 test also checks for the
    // literal ending 10:30.
    QString stamp() const
    {
        const vb::Variant now = vb::Variant::date(vb::fromDateTime(clock.current));
        return QStringLiteral("AB ") + vb::Format(now, VBTools::DateFormat()) + QLatin1Char(' ') +
               vb::Format(now, VBTools::TimeFormat());
    }
};

TEST_F(EditKeysTest, F3ReplacesTheCodeInFrontOfTheCursor)
{
    struct Case {
        const char *name;
        QString text;
        int position;
        int length;
        QString expected;
    };
    // Positions count CR and LF separately: x, CR, LF and abc give 6. In the selected case the
    // five characters from 2 are abc and two blanks; the lookup ignores the blanks, but they are
    // replaced too, which puts the y directly after hands.
    const QList<Case> cases{
        {"code at the start", QStringLiteral("abc"), 3, 0, QStringLiteral("Wash hands")},
        {"code after a word", QStringLiteral("see abc"), 7, 0, QStringLiteral("see Wash hands")},
        {"code within the last ten", QStringLiteral("0123456789 abc"), 14, 0, QStringLiteral("0123456789 Wash hands")},
        {"code behind a line break", QStringLiteral("x\r\nabc"), 6, 0, QStringLiteral("x\r\nWash hands")},
        {"selected code with blanks", QStringLiteral("x abc  y"), 2, 5, QStringLiteral("x Wash handsy")},
        {"apostrophe marker", QStringLiteral("des"), 3, 0, QStringLiteral("Don't touch")},
    };
    for (const Case &c : cases) {
        testsupport::resetServices();
        EXPECT_EQ(pressOn(c.text, Edit::KeyF3, c.position, c.length), c.expected) << c.name;
        EXPECT_TRUE(boxes().isEmpty()) << c.name;
    }
}

TEST_F(EditKeysTest, F3WithoutAMatchingCodeChangesNothing)
{
    struct Case {
        const char *name;
        QString text;
        int position;
        int lists;
    };
    // Behind a blank there is no word in front of the cursor, so no lookup is made; the other
    // three are looked up and find nothing. The star is taken literally, otherwise a* would match
    // ABC.
    const QList<Case> cases{
        {"unknown code", QStringLiteral("see xyz"), 7, 1},
        {"behind a blank", QStringLiteral("abc "), 4, 0},
        {"apostrophe in the code", QStringLiteral("a'bc"), 4, 1},
        {"wildcard in the code", QStringLiteral("a*"), 2, 1},
    };
    for (const Case &c : cases) {
        lists.clear();
        testsupport::resetServices();
        EXPECT_EQ(pressOn(c.text, Edit::KeyF3, c.position), c.text) << c.name;
        EXPECT_EQ(lists.size(), c.lists) << c.name;
        EXPECT_TRUE(boxes().isEmpty()) << c.name;  // no database error either
    }
}

TEST_F(EditKeysTest, F3QuotesTheCodeIntoTheStatement)
{
    // The cursor is at the end, 8, and the code reaches back to the blank, so only DROP gets into
    // the statement.
    pressOn(QStringLiteral("x'; DROP"), Edit::KeyF3, 8);
    ASSERT_EQ(lists.size(), 1);
    EXPECT_TRUE(lists.first().sql.contains(QStringLiteral("STD_CODE = 'DROP'"))) << lists.first().sql.toStdString();
    lists.clear();
    pressOn(QStringLiteral("o'x"), Edit::KeyF3, 3);
    ASSERT_EQ(lists.size(), 1);
    // The code is put in upper case and its apostrophe doubled, which keeps it inside the SQL
    // string: o'x becomes 'O''X'.
    EXPECT_TRUE(lists.first().sql.contains(QStringLiteral("'O''X'"))) << lists.first().sql.toStdString();
    EXPECT_TRUE(lists.first().rows.isEmpty());
}

TEST_F(EditKeysTest, F3WithSeveralMatchesShowsTheListAndTakesTheChoice)
{
    choice = 4;
    EXPECT_EQ(pressOn(QStringLiteral("twin"), Edit::KeyF3, 4), QStringLiteral("Second twin"));
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first().rows, (QList<qint32>{3, 4}));
    // A choice of 0 means that nothing was picked, and the typed code stays.
    choice = 0;
    EXPECT_EQ(pressOn(QStringLiteral("twin"), Edit::KeyF3, 4), QStringLiteral("twin"));
}

TEST_F(EditKeysTest, F3ThroughTheSearchListTakesASingleRowAtOnceAndReportsNone)
{
    // Removes the installed picker so that the search list itself decides. One row is returned
    // without asking, and no row gives message 540 because SCDisplayNotFound is on.
    Edit::SetStdTextPicker({});
    GLOBAL::ProjektDefaults().SCDisplayNotFound = true;
    EXPECT_EQ(pressOn(QStringLiteral("abc"), Edit::KeyF3, 3), QStringLiteral("Wash hands"));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(pressOn(QStringLiteral("xyz"), Edit::KeyF3, 3), QStringLiteral("xyz"));
    expectOneMessage(540, ui::Information);
}

TEST_F(EditKeysTest, F3InPlainTextModeInsertsThePlainText)
{
    EXPECT_EQ(pressOn(QStringLiteral("abc"), Edit::KeyF3, 3, 0, false), QStringLiteral("Wash hands"));
}

TEST_F(EditKeysTest, F3KeepsTheRowHeightSetting)
{
    GLOBAL::ProjektDefaults().SCAutoRowHeight = false;
    bool during = false;
    // The picker runs in the middle of the key handling, so it sees the setting switched on for
    // the list; afterwards the earlier value must be back.
    Edit::SetStdTextPicker([&during](SQLDefinition &, const Edit::StdTextPick &) {
        during = GLOBAL::ProjektDefaults().SCAutoRowHeight;
        return 0;
    });
    pressOn(QStringLiteral("abc"), Edit::KeyF3, 3);
    EXPECT_TRUE(during);
    EXPECT_FALSE(GLOBAL::ProjektDefaults().SCAutoRowHeight);
}

TEST_F(EditKeysTest, F4StampsInitialsDateAndTimeInBothModes)
{
    for (bool rtf : {true, false}) {
        // With the cursor at 1 the stamp lands between a and b; with two characters of abcd
        // selected it replaces bc.
        EXPECT_EQ(pressOn(QStringLiteral("ab"), Edit::KeyF4, 1, 0, rtf), QStringLiteral("a") + stamp() + "b")
            << rtf;
        EXPECT_EQ(pressOn(QStringLiteral("abcd"), Edit::KeyF4, 1, 2, rtf), QStringLiteral("a") + stamp() + "d")
            << rtf;
    }
    EXPECT_TRUE(stamp().endsWith(QStringLiteral(" 10:30")));
}

TEST_F(EditKeysTest, KeysAreSwitchedOffWithoutTheSearchGrid)
{
    Edit::SetNoSearchTab(true);
    EXPECT_EQ(pressOn(QStringLiteral("abc"), Edit::KeyF4, 3), QStringLiteral("abc"));
    // The switch is static and would carry over to later tests. The check above is an EXPECT, so
    // this line runs even when it fails.
    Edit::SetNoSearchTab(false);
}

TEST_F(EditKeysTest, OtherKeysDoNothing)
{
    richtext::RichTextBox box;
    box.setText(QStringLiteral("abc"));
    // An unhandled key and a missing box both give false, and the text is left alone.
    EXPECT_FALSE(Edit::RTFKeyDown(&box, 116, 0));
    EXPECT_FALSE(Edit::RTFKeyDown(nullptr, Edit::KeyF4, 0));
    EXPECT_EQ(box.text(), QStringLiteral("abc"));
}

TEST_F(EditKeysTest, LookupReadsTheTextColumnWhenAskedForPlainText)
{
    // The flag chooses the column: false gives the plain text, true the stored RTF. An unknown
    // code gives an empty string.
    EXPECT_EQ(Edit::LookupStdText(QStringLiteral("abc"), false), QStringLiteral("Wash hands"));
    EXPECT_EQ(Edit::LookupStdText(QStringLiteral("abc"), true), rtfOf(QStringLiteral("Wash hands")));
    EXPECT_EQ(Edit::LookupStdText(QStringLiteral("nope"), true), QString());
}

// ---- The search grid ----

TEST_F(EditKeysTest, SearchGridListsMatchesAlwaysAndInsertsTheChoice)
{
    choice = 5;
    edit(QStringLiteral("ab"), [this](EditRTF &form) {
        putCursor(form, 1);
        form.searchStdTexts(QStringLiteral("marker"));
        ASSERT_EQ(lists.size(), 1);
        // Unlike F3, this search shows the list even when a single row matches.
        EXPECT_FALSE(lists.first().fastReturn);
        EXPECT_EQ(lists.first().rows, (QList<qint32>{5}));
        EXPECT_EQ(form.Text->text(), QStringLiteral("ahidden markerb"));
        EXPECT_TRUE(form.changed());
        EXPECT_TRUE(form.Suchtab->cellText(3, 1).isEmpty());
        form.closeAccepting();
    });
}

TEST_F(EditKeysTest, DoubleClickOnTheEmptySearchCellListsEveryText)
{
    // An empty search cell sets no filter, so all five texts are listed. Picking none must not
    // mark the text as changed.
    choice = 0;
    edit(QStringLiteral("ab"), [this](EditRTF &form) {
        emit form.Suchtab->cellDoubleClicked(3, 1);
        ASSERT_EQ(lists.size(), 1);
        EXPECT_EQ(lists.first().rows.size(), 5);
        EXPECT_EQ(form.Text->text(), QStringLiteral("ab"));
        EXPECT_FALSE(form.changed());
        form.closeAccepting();
    });
}

TEST_F(EditKeysTest, SearchGridInPlainTextModeInsertsPlainText)
{
    choice = 1;
    QString after;
    edit(
        QStringLiteral("ab"),
        [&after](EditRTF &form) {
            putCursor(form, 2);
            form.searchStdTexts(QStringLiteral("ABC"));
            after = form.Text->text();
            form.closeAccepting();
        },
        false);
    EXPECT_EQ(after, QStringLiteral("abWash hands"));
}

// ---- Search and replace ----

class TextSearchTest : public ::testing::Test {
protected:
    // Declared before search, which takes its address; members are built in this order and
    // destroyed in reverse.
    richtext::RichTextBox box;
    Edit::TextSearch search{&box};
};

TEST_F(TextSearchTest, FindNextSelectsMatchesAndWrapsToTheStart)
{
    box.setText(QStringLiteral("Hand hand HAND"));
    Edit::SearchOptions options;
    options.find = QStringLiteral("hand");
    QList<int> starts;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(search.findNext(options));
        starts.append(box.selStart());
        EXPECT_EQ(box.selLength(), 4);
    }
    // The fourth call finds nothing behind 10 and starts again at 0.
    EXPECT_EQ(starts, (QList<int>{0, 5, 10, 0}));
    options.matchCase = true;
    search.reset();
    box.setSelStart(0);
    ASSERT_TRUE(search.findNext(options));
    EXPECT_EQ(box.selStart(), 5);
    options.find = QStringLiteral("none");
    EXPECT_FALSE(search.findNext(options));
    EXPECT_EQ(box.selStart(), 0);
    EXPECT_EQ(box.selLength(), 0);
}

TEST_F(TextSearchTest, WholeWordsOnlyBetweenBlanks)
{
    box.setText(QStringLiteral("art part art x"));
    Edit::SearchOptions options;
    options.find = QStringLiteral("art");
    options.wholeWord = true;
    ASSERT_TRUE(search.findNext(options));
    // A whole word needs a blank on both sides. The art at 0 has none before it and the one in
    // part follows a p, so the word at 9 is found, and the selection starts with its blank at 8.
    EXPECT_EQ(box.selStart(), 8);
    EXPECT_EQ(box.selText(), QStringLiteral(" art "));
}

TEST_F(TextSearchTest, ReplaceAllEndsWhenTheReplacementHoldsTheSearchedText)
{
    struct Case {
        QString text, find, replacement, expected;
        int count;
    };
    // Inserted text isn't searched again: xx becomes yxy twice with a count of 2, although each
    // yxy holds an x.
    const QList<Case> cases{
        {QStringLiteral("a b a"), QStringLiteral("a"), QStringLiteral("aa"), QStringLiteral("aa b aa"), 2},
        {QStringLiteral("xx"), QStringLiteral("x"), QStringLiteral("yxy"), QStringLiteral("yxyyxy"), 2},
        {QStringLiteral("aaa"), QStringLiteral("a"), QString(), QString(), 3},
        {QStringLiteral("Abc abc"), QStringLiteral("ABC"), QStringLiteral("d"), QStringLiteral("d d"), 2},
        {QStringLiteral("abc"), QStringLiteral("z"), QStringLiteral("d"), QStringLiteral("abc"), 0},
    };
    for (const Case &c : cases) {
        box.setText(c.text);
        // Starting with the cursor at the end shows that replaceAll covers the whole text, not
        // just the part behind the cursor.
        box.setSelStart(int(c.text.size()));
        Edit::SearchOptions options;
        options.find = c.find;
        options.replacement = c.replacement;
        EXPECT_EQ(search.replaceAll(options), c.count) << c.text.toStdString();
        EXPECT_EQ(box.text(), c.expected) << c.text.toStdString();
    }
}

TEST_F(TextSearchTest, ReplaceGoesOnBehindTheInsertion)
{
    box.setText(QStringLiteral("a b a"));
    Edit::SearchOptions options;
    options.find = QStringLiteral("a");
    options.replacement = QStringLiteral("aa");
    ASSERT_TRUE(search.replace(options));  // finds the first match first
    EXPECT_EQ(box.text(), QStringLiteral("aa b a"));
    // The next match is already selected at 5, behind the inserted aa, and the second call
    // replaces it.
    EXPECT_EQ(box.selStart(), 5);
    ASSERT_TRUE(search.replace(options));
    EXPECT_EQ(box.text(), QStringLiteral("aa b aa"));
}

// ---- Hyperlink markup ----

TEST(HyperlinkMarkupTest, CountsBlanksOfTheLinkedText)
{
    struct Case {
        QString linked;
        QString markup;
    };
    // The count is the number of blanks plus one, not the number of words: two blanks in a row
    // give 3, and a trailing one gives 2. Blanks alone get no markup.
    const QList<Case> cases{
        {QStringLiteral("two words"), QStringLiteral("[HYPERLINK http://a,2]")},
        {QStringLiteral("two  words"), QStringLiteral("[HYPERLINK http://a,3]")},
        {QStringLiteral("word "), QStringLiteral("[HYPERLINK http://a,2]")},
        {QStringLiteral("word"), QStringLiteral("[HYPERLINK http://a,1]")},
        {QStringLiteral("   "), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Edit::HyperlinkMarkup(QStringLiteral("http://a"), c.linked), c.markup) << c.linked.toStdString();
}

TEST(HyperlinkMarkupTest, ReadingRuleFindsTargetCountAndLinkedText)
{
    const QString text = QStringLiteral("see [HYPERLINK ../B0012.htm,2]the plan now");
    const Edit::HyperlinkRef ref = Edit::FindHyperlink(text);
    EXPECT_TRUE(ref.valid);
    EXPECT_EQ(ref.target, QStringLiteral("../B0012.htm"));
    EXPECT_EQ(ref.count, 2);
    // A count of 2 links the text up to the second blank after the marker, so "now" is left out.
    EXPECT_EQ(text.mid(ref.markerEnd, ref.linkedEnd - ref.markerEnd), QStringLiteral("the plan"));
    EXPECT_EQ(Edit::RemoveHyperlinkMarkers(text), QStringLiteral("see the plan now"));

    // The count is split off at the last comma, which leaves a,b as the target, but the reference
    // is reported as invalid. A marker without a closing bracket isn't found at all.
    const Edit::HyperlinkRef bad = Edit::FindHyperlink(QStringLiteral("[HYPERLINK a,b,1]x"));
    EXPECT_EQ(bad.target, QStringLiteral("a,b"));
    EXPECT_FALSE(bad.valid);
    EXPECT_EQ(Edit::FindHyperlink(QStringLiteral("[HYPERLINK open")).markerStart, -1);
    EXPECT_EQ(Edit::RemoveHyperlinkMarkers(QStringLiteral("[HYPERLINK a,1]x [HYPERLINK b,1]y")),
              QStringLiteral("x y"));
}

}  // namespace
