// The interactive SQL window: statement kinds, results, history, the full
// value of a cell, the structure and its dump.

#include <QFile>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include "platform/grid/SpreadGrid.h"
#include "platform/ui/KeyState.h"
#include "shell/ISQL.h"
#include "tests/shell/MainShellFixture.h"

namespace {

// Drives the SQL window without showing it to a user: each fixture test gets a fresh database and
// a form of its own, puts statements into it and compares what comes back. A statement goes
// through run() into the text field and on to Execute(). The effects are then read from the return
// value, the history, the grids and tabs, the recorded message boxes, or the database itself
// through the fixture's text(). SetUp raises the supervisor flag, which execution depends on, so a
// test about refusal has to lower it again. The check for several statements in one text needs
// neither form nor database and stands outside the fixture.
class ISQLTest : public MainShellFixture {
protected:
    void SetUp() override
    {
        MainShellFixture::SetUp();
        // The database and the supervisor flag are in place before the form is created, so its
        // constructor already finds both.
        makeVersion40Database(dbFile());
        VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(true));
        form = new ISQL;
    }
    void TearDown() override
    {
        // The form goes first, while the database and services of the base fixture still exist.
        delete form;
        MainShellFixture::TearDown();
    }
    bool run(const QString &statement)
    {
        // setPlainText replaces the whole text, so nothing of an earlier statement is left over
        // when a test calls run() several times.
        form->txtSQL->setPlainText(statement);
        return form->Execute();
    }
    ISQL *form = nullptr;
};

TEST_F(ISQLTest, StatementKinds)
{
    struct Case {
        const char *statement;
        bool ran;
        const char *history;  // the newest status entry; nullptr: the history stays empty
        const char *check;    // a query whose first value ...
        const char *value;    // ... must read this afterwards
    };
    // The rows share one database and build on each other, so their order matters. The table
    // starts with one row, the insert makes it two, and the later checks for "2" show that neither
    // the refused DROP nor the double DELETE removed anything. A new row that changes the row
    // count shifts those expected values.
    const Case cases[] = {
        {"SELECT BA_CODE FROM MV_BEREICH", true, "Execute Time=", nullptr, nullptr},
        {"UPDATE MV_BEREICH SET BA_CODE = 'X' WHERE BA_RECID = 1", true, "Execute Time=",
         "SELECT BA_CODE FROM MV_BEREICH", "X"},
        {"insert into MV_BEREICH (BA_CODE, BA_BEZEICH) values ('N', 'Neu')", true, "Execute Time=",
         "SELECT COUNT(*) FROM MV_BEREICH", "2"},
        {"UPDATE MV_BEREICH SET BA_NIX = 1 WHERE BA_RECID = 1", false, "Error on Statement", nullptr, nullptr},
        {"GRANT SELECT ON MV_BEREICH TO x", false, nullptr, nullptr, nullptr},
        {"DROP TABLE MV_BEREICH", false, nullptr, "SELECT COUNT(*) FROM MV_BEREICH", "2"},
        {"DELETE FROM MV_BEREICH WHERE BA_CODE = 'N'; DELETE FROM MV_BEREICH", false, "Error on Statement",
         "SELECT COUNT(*) FROM MV_BEREICH", "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        testsupport::resetServices();
        testsupport::messages().answerNext(ui::AnswerOk);  // a database error report, where one comes
        // A statement refused before it reaches the database must leave no trace in the history,
        // which is compared with this copy when the case names no entry.
        const QString before = form->History();
        EXPECT_EQ(run(QLatin1String(c.statement)), c.ran);
        // The newest entry stands at the top, so only the first 200 characters are searched. In
        // the whole history, the "Execute Time=" of an earlier case could satisfy a later one.
        if (c.history)
            EXPECT_TRUE(form->History().left(200).contains(QLatin1String(c.history))) << form->History().toStdString();
        else
            EXPECT_EQ(form->History(), before);
        // The check reads through the fixture and not through the form, so it neither adds to the
        // history nor depends on the code under test.
        if (c.check)
            EXPECT_EQ(text(QLatin1String(c.check)), QLatin1String(c.value));
        // The button must be usable again after every outcome, including a refusal and a database
        // error.
        EXPECT_TRUE(form->BMExecute->isEnabled());
    }
}

// The function under test is static and works on the text alone. It reports whether anything but
// blanks, semicolons and comments follows the end of the first statement, so "A = 1 ; ;" gives
// false and "A = 1; DROP TABLE T" gives true.
TEST(ISQLStatementEnd, OnlyOneStatementIsRun)
{
    struct Case {
        const char *text;
        bool more;
    };
    // Where a server setting decides how a plain string is read, true is expected as soon as one
    // reading leaves a second statement. In 'a\' -- '; DROP TABLE T the string ends after the
    // backslash and the rest is a comment, or the backslash escapes the quote and the string ends
    // before the semicolon; the second reading exposes the DROP. 'C:\' is false because neither
    // reading finds anything behind it.
    const Case cases[] = {
        {"UPDATE T SET A = 1", false},
        {"UPDATE T SET A = 1;", false},
        {"UPDATE T SET A = 1 ; ;\n\t", false},
        {"UPDATE T SET A = 1; DROP TABLE T", true},
        {"UPDATE T SET A = 1;DROP TABLE T;", true},
        {"UPDATE T SET S = 'a;b'", false},
        {"UPDATE T SET S = 'it''s;' ; x", true},
        {"UPDATE T SET S = 'it''s;'", false},
        {"UPDATE \"a;b\" SET \"c\"\"d;\" = 1", false},
        {"UPDATE T SET A = 1 -- ;", false},
        {"UPDATE T SET A = 1 -- ;\n; DROP TABLE T", true},
        {"UPDATE T SET A = 1 /* ; */", false},
        {"UPDATE T SET A = 1 /* /* ; */ ; */", false},
        {"UPDATE T SET S = $$c;d$$", false},
        {"UPDATE T SET S = $tag$ $$; $tag$", false},
        {"UPDATE T SET S = $tag$ ; $tag$; DROP TABLE T", true},
        {"UPDATE T SET S = E'x\\';y'", false},
        {"UPDATE T SET S = E'x\\';y'; DROP TABLE T", true},
        {"SELECT * FROM T WHERE A = $1; SELECT 1", true},
        // Comments may follow the last statement, as on the server.
        {"UPDATE T SET A = 1; -- a comment", false},
        {"SELECT * FROM MV_BEREICH;\n-- Ende", false},
        {"UPDATE T SET A = 1; /* Ende */ ;", false},
        {"UPDATE T SET A = 1; -- a comment\nDROP TABLE T", true},
        {"UPDATE T SET A = 1; /* Ende */ DROP TABLE T", true},
        // A "$" inside a name belongs to the name and opens no dollar quote.
        {"SELECT 1 AS x$$; DROP TABLE MV_PLANUNG", true},
        {"SELECT a$b$ FROM T; DROP TABLE T; SELECT $b$", true},
        {"SELECT \xc3\xbc$$ FROM T; DROP TABLE T --$$", true},
        {"SELECT 1 AS x$$ FROM T", false},
        {"SELECT \"x$$\", $$;$$ FROM T", false},
        // After a number or a parameter a dollar quote may begin.
        {"SELECT 1$$; DROP TABLE T$$", false},
        {"SELECT $1$$; DROP TABLE T$$", false},
        {"SELECT $_1$ ; $_1$", false},
        {"SELECT $1a$; DROP TABLE T", true},
        {"UPDATE T SET S = $a$ $b$; $a$; DROP TABLE T", true},
        // E'...' begins where a name could; inside a name "e" is a letter.
        {"UPDATE T SET S = e'\\\\'; DROP TABLE T", true},
        {"UPDATE T SET S = ne'x\\'; DROP TABLE T", true},
        {"SELECT 1E'x\\';y'", false},
        // A line comment ends at a carriage return too.
        {"UPDATE T SET A = 1 -- ;\r; DROP TABLE T", true},
        {"UPDATE T SET A = 1 /* /* */ ; */; DROP TABLE T", true},
        {"UPDATE T SET A = 1 /*/ ; */", false},
        // A server may read a backslash in '...' as an escape.
        {"SELECT 'a\\' -- '; DROP TABLE T", true},
        {"SELECT 'a\\'; DROP TABLE T; --'", true},
        {"UPDATE T SET P = 'C:\\'", false},
        // A string, blanks holding a line break and a following '...' are one
        // string, read as the string they continue: E'...' with escapes.
        {"UPDATE mv_x SET a = E'a'\n'\\'' WHERE a = '\\' ; DROP TABLE mv_planung ; --'", true},
        {"UPDATE mv_x SET a = E'a'\r'\\'' WHERE a = '\\' ; DROP TABLE mv_planung ; --'", true},
        {"UPDATE mv_x SET a = E'a' -- c\n  \n'\\'' WHERE a = '\\' ; DROP TABLE T ; --'", true},
        {"SELECT E'x'\n'\\';y'", false},
        {"SELECT E'x' \t-- c\n'\\';y'", false},
        // Newer servers count a vertical tab as a blank on either side of
        // the line break.
        {"UPDATE mv_x SET a = E'a'\v\n'\\'' WHERE a = '\\' ; DROP TABLE mv_planung ; --'", true},
        {"UPDATE mv_x SET a = E'a'\n\v'\\'' WHERE a = '\\' ; DROP TABLE mv_planung ; --'", true},
        {"UPDATE mv_x SET a = E'a' \v-- c\n\v \v'\\'' WHERE a = '\\' ; DROP TABLE T ; --'", true},
        {"SELECT E'x'\v\n'\\';y'", false},
        {"SELECT E'x'\v'\\';y'", true},
        // A block comment or a line without a break continues nothing.
        {"SELECT E'x' /* c */\n'\\';y'", true},
        {"SELECT E'x' '\\';y'", true},
        // B'...', X'...' and U&'...' and their continuations take no escapes;
        // B'...' and X'...' end at every quote.
        {"SELECT B'1'\n'\\'; DROP TABLE T; --'", true},
        {"SELECT X'4'\n'\\'; DROP TABLE T; --'", true},
        {"SELECT U&'\\0041'\n'\\'; DROP TABLE T; --'", true},
        {"SELECT B'1''; x'", false},
        {"SELECT X'1'''; DROP TABLE T", true},
        {"SELECT U&'a''; x'", false},
        // Plain strings and their continuations follow the server's setting.
        {"SELECT 'a'\n'\\'; DROP TABLE T; --'", true},
    };
    // The texts are decoded as UTF-8 because one row spells a letter with two bytes, and that
    // letter has to arrive as one character for the "$$" behind it to belong to a name.
    for (const Case &c : cases)
        EXPECT_EQ(ISQL::TextAfterFirstStatement(QString::fromUtf8(c.text)), c.more) << c.text;
}

// Three attempts at the same statement: without Ctrl it ends in a critical box, with Ctrl and
// Cancel the table stays, and only with Ctrl and OK is it gone.
TEST_F(ISQLTest, DropNeedsCtrlAndConfirmation)
{
    run(QStringLiteral("DROP TABLE MV_GRUPPEN"));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().title, QStringLiteral("ISQL"));
    EXPECT_EQ(boxes().first().style, ui::Critical);
    // The key state lives on this function's stack while a pointer to it is installed globally, so
    // it has to be taken back before the function ends. The checks in between are EXPECT for that
    // reason: a failing ASSERT would return early and leave the pointer dangling.
    ui::FakeKeyState keys;
    keys.held.insert(Qt::Key_Control);
    ui::KeyState::install(&keys);
    testsupport::resetServices();
    testsupport::messages().answerNext(ui::AnswerCancel);
    EXPECT_FALSE(run(QStringLiteral("DROP TABLE MV_GRUPPEN")));
    EXPECT_TRUE(DBTOOLS::CurrentDB()->tableExists(QStringLiteral("MV_GRUPPEN")));
    testsupport::resetServices();
    testsupport::messages().answerNext(ui::AnswerOk);
    EXPECT_TRUE(run(QStringLiteral("DROP TABLE MV_GRUPPEN")));
    EXPECT_FALSE(DBTOOLS::CurrentDB()->tableExists(QStringLiteral("MV_GRUPPEN")));
    ui::KeyState::install(nullptr);
}

TEST_F(ISQLTest, QueryShowsAtMostTheRowLimit)
{
    // With the row already there this makes 20 rows, well above the limit of 5. The new rows have
    // NULL as their designation, so at least four of the five rows shown contain a NULL cell.
    for (int i = 0; i < 19; ++i)
        ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH) VALUES ('C%1', NULL)").arg(i)));
    form->txtMax->setText(QStringLiteral("5"));
    ASSERT_TRUE(run(QStringLiteral("select * from MV_BEREICH")));
    EXPECT_EQ(form->tblSQL->MaxRows(), 5);
    // The corner cell above the row numbers shows how many rows were fetched.
    EXPECT_EQ(form->tblSQL->cellText(0, 0), QStringLiteral("5"));
    EXPECT_EQ(form->MainTab->currentIndex(), 0);
    // The field corrects itself as soon as its text changes, before any statement runs: the
    // smallest limit is 1.
    form->txtMax->setText(QStringLiteral("0"));
    EXPECT_EQ(form->txtMax->text(), QStringLiteral("1"));
    // No rows: the history tab.
    ASSERT_TRUE(run(QStringLiteral("SELECT * FROM MV_BEREICH WHERE BA_RECID = -1")));
    EXPECT_EQ(form->MainTab->currentIndex(), 1);
    EXPECT_TRUE(form->History().contains(QStringLiteral("Executing Statement: No Records found..")));
    // The newest entry stands on top.
    EXPECT_TRUE(form->History().indexOf(QStringLiteral("No Records found")) < form->History().indexOf(QStringLiteral("OK")));
}

// The grid holds only what the query returned, so the full value is looked up again by record
// number. With BA_RECID in the result the value appears on the memo tab; without it, message 1508
// comes instead.
TEST_F(ISQLTest, FullValueNeedsARecordNumber)
{
    ASSERT_TRUE(run(QStringLiteral("SELECT BA_RECID, BA_BEZEICH FROM MV_BEREICH")));
    // The arguments are column, then row: column 2 is BA_BEZEICH, since BA_RECID takes column 1.
    form->ShowCellValue(2, 1);
    EXPECT_EQ(form->txtMemo->toPlainText(), QStringLiteral("Station 1"));
    EXPECT_EQ(form->MainTab->currentIndex(), 3);
    ASSERT_TRUE(run(QStringLiteral("SELECT BA_BEZEICH FROM MV_BEREICH")));
    form->ShowCellValue(1, 1);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, msg(1508));
}

// Without a join the text between FROM and WHERE comes back with its blanks, which is why the last
// case lacks the trailing one. With a join only the table names remain, separated by a comma, and
// the ON condition is dropped; the keyword may be in either case.
TEST_F(ISQLTest, TablePartOfAStatement)
{
    struct Case {
        const char *statement;
        const char *part;
    };
    const Case cases[] = {
        {"select * from MV_BEREICH where BA_RECID = 1", " MV_BEREICH "},
        {"select * from A left join B on A.x = B.y", "A,B"},
        {"select * from A inner JOIN B on A.x = B.y", "A,B"},
        {"select * from MV_BEREICH", " MV_BEREICH"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ISQL::TablePart(QLatin1String(c.statement)), QLatin1String(c.part)) << c.statement;
}

TEST_F(ISQLTest, StructureTreeColumnsAndDump)
{
    // Nothing but the change of tab is needed before the tree is read.
    form->MainTab->setCurrentIndex(2);
    QTreeWidgetItem *root = form->DBTree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("Database"));
    QTreeWidgetItem *tables = root->child(0);
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->text(0), QStringLiteral("Tables"));
    QStringList names;
    for (int i = 0; i < tables->childCount(); ++i)
        names << tables->child(i)->text(0);
    EXPECT_TRUE(names.contains(QStringLiteral("MV_BEREICH"), Qt::CaseInsensitive));
    // The second branch holds the views; with none in the database it gets one placeholder entry
    // instead of staying empty.
    EXPECT_EQ(root->child(1)->child(0)->text(0), QStringLiteral("No Views Found"));
    EXPECT_EQ(form->txtDBType->text(), QStringLiteral("Microsoft Access"));

    form->ShowTable(QStringLiteral("MV_BEREICH"));
    // Names are compared without regard to case, as the tree entry above, because the spelling the
    // database reports is not what is tested. Row 0 is the heading, so the first column of the
    // table stands in row 1.
    EXPECT_EQ(form->tblCol->cellText(1, 1).toUpper(), QStringLiteral("BA_RECID"));
    EXPECT_GT(form->tblCol->MaxRows(), 5);

    // DumpStructure asks a question first. No still writes the dump and returns true, while Cancel
    // further down makes it return false.
    testsupport::messages().answerNext(ui::AnswerNo);
    EXPECT_TRUE(form->DumpStructure());
    // A dump file that cannot be opened yields an empty text, so the two checks below fail with a
    // plain message.
    const QString dump = QString::fromUtf8([&] {
        QFile f(ISQL::DumpFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    EXPECT_TRUE(dump.contains(QStringLiteral("Table  : MV_BEREICH"), Qt::CaseInsensitive));
    EXPECT_TRUE(dump.contains(QStringLiteral("Columns: ")));
    // Cancel writes nothing new.
    testsupport::messages().answerNext(ui::AnswerCancel);
    EXPECT_FALSE(form->DumpStructure());
}

TEST_F(ISQLTest, OnlyASupervisorRunsStatements)
{
    // The flag is lowered after the form was created, so the test also shows that it is looked at
    // when a statement is executed and not just once at construction.
    VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(false));
    // The condition matches the existing row, so the count of 1 below proves that the statement
    // did not reach the table.
    EXPECT_FALSE(run(QStringLiteral("DELETE FROM MV_BEREICH WHERE BA_RECID > 0")));
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_BEREICH"), QStringLiteral("1"));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, msg(9403));
}

}  // namespace
