/*
 * Checks that a workspace's transactions cover the databases opened in it: commit and rollback act
 * on both files, nested levels undo separately, misuse sets an error number, and a second
 * workspace stays out of it. The tests insert one-letter codes and read them back as one sorted
 * string. The workspace holds the transaction level, so each test pairs its begins with commits or
 * rollbacks and ends at level 0.
 */
#include "tests/platform/db/DbTestSupport.h"

namespace {

class TransactionTest : public SqliteFixture {
protected:
    void SetUp() override
    {
        SqliteFixture::SetUp();
        a = createWithTable(QStringLiteral("a.db"));
        b = createWithTable(QStringLiteral("b.db"));
        // A fatal failure in SetUp keeps the test body from running, so the tests dereference a
        // and b without checking them.
        ASSERT_TRUE(a && b);
    }
    // Joins the sorted codes without a separator, so rows A and C read as "AC". An empty table
    // gives an empty string, and so does a recordset that doesn't open.
    QString codes(db::Database &d)
    {
        QString out;
        auto rs = d.openRecordset(QStringLiteral("SELECT AD_CODE FROM ADR ORDER BY AD_CODE"), db::dbOpenForwardOnly);
        for (; rs && !rs->eof(); rs->moveNext())
            out += rs->value(0).toString();
        return out;
    }
    // The code goes between the quotes unescaped, so it must not contain an apostrophe.
    void insert(db::Database &d, const char *code)
    {
        exec(d, QStringLiteral("INSERT INTO ADR (AD_CODE) VALUES ('%1')").arg(QLatin1String(code)));
    }

    std::unique_ptr<db::Database> a;
    std::unique_ptr<db::Database> b;
};

TEST_F(TransactionTest, CommitKeepsAndRollbackUndoesEveryDatabaseOfTheWorkspace)
{
    ASSERT_TRUE(ws()->beginTrans());
    EXPECT_EQ(ws()->transactionLevel(), 1);
    insert(*a, "A");
    insert(*b, "B");
    ASSERT_TRUE(ws()->rollback());
    EXPECT_EQ(codes(*a), QString());
    EXPECT_EQ(codes(*b), QString());

    ASSERT_TRUE(ws()->beginTrans());
    insert(*a, "A");
    insert(*b, "B");
    ASSERT_TRUE(ws()->commitTrans());
    EXPECT_EQ(ws()->transactionLevel(), 0);
    // Reading through a new connection shows that the commit reached the file.
    a->close();
    a = ws()->openDatabase(path(QStringLiteral("a.db")));
    ASSERT_TRUE(a);
    EXPECT_EQ(codes(*a), QStringLiteral("A"));
    EXPECT_EQ(codes(*b), QStringLiteral("B"));
}

TEST_F(TransactionTest, NestedTransactionsUndoOnlyTheirOwnWork)
{
    ASSERT_TRUE(ws()->beginTrans());
    insert(*a, "A");
    ASSERT_TRUE(ws()->beginTrans());
    insert(*a, "B");
    ASSERT_TRUE(ws()->rollback());
    EXPECT_EQ(codes(*a), QStringLiteral("A"));
    // This inner commit only hands C to the outer transaction; the last commit keeps A and C
    // together.
    ASSERT_TRUE(ws()->beginTrans());
    insert(*a, "C");
    ASSERT_TRUE(ws()->commitTrans());
    ASSERT_TRUE(ws()->commitTrans());
    EXPECT_EQ(codes(*a), QStringLiteral("AC"));
}

TEST_F(TransactionTest, MisuseIsReported)
{
    EXPECT_FALSE(ws()->commitTrans());
    EXPECT_EQ(engine->errors().number(), db::err::NoTransaction);
    EXPECT_FALSE(ws()->rollback());
    EXPECT_EQ(engine->errors().number(), db::err::NoTransaction);
    // Five levels are the limit: the sixth begin fails and leaves the level at 5, so five
    // rollbacks unwind it.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(ws()->beginTrans());
    EXPECT_FALSE(ws()->beginTrans());
    EXPECT_EQ(engine->errors().number(), db::err::TooManyTransactions);
    EXPECT_EQ(ws()->transactionLevel(), 5);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(ws()->rollback());
}

TEST_F(TransactionTest, AnotherWorkspaceHasItsOwnTransactions)
{
    db::Workspace *other = engine->createWorkspace(QStringLiteral("Other"), QStringLiteral("admin"), QString());
    ASSERT_TRUE(other);
    EXPECT_EQ(engine->workspaceCount(), 2);
    EXPECT_EQ(engine->workspace(1), other);
    // Lets go of workspace 0's connection, so that b.db is written through the other workspace
    // alone.
    b.reset();
    auto c = other->openDatabase(path(QStringLiteral("b.db")));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->workspace(), other);
    ASSERT_TRUE(ws()->beginTrans());
    insert(*a, "A");
    insert(*c, "C");  // not covered by workspace 0
    ASSERT_TRUE(ws()->rollback());
    EXPECT_EQ(codes(*a), QString());
    EXPECT_EQ(codes(*c), QStringLiteral("C"));
}

TEST_F(TransactionTest, DatabaseOpenedDuringATransactionJoinsIt)
{
    ASSERT_TRUE(ws()->beginTrans());
    insert(*a, "A");
    b.reset();
    auto late = ws()->openDatabase(path(QStringLiteral("b.db")));
    ASSERT_TRUE(late);
    // L is written through a connection younger than the transaction, yet the rollback must undo
    // it.
    insert(*late, "L");
    ASSERT_TRUE(ws()->rollback());
    EXPECT_EQ(codes(*late), QString());
    // A database closed within a transaction leaves it; the rest goes on.
    ASSERT_TRUE(ws()->beginTrans());
    insert(*late, "M");
    late->close();
    insert(*a, "A");
    // What becomes of M is not checked, only that the commit succeeds without the closed database
    // and keeps A.
    EXPECT_TRUE(ws()->commitTrans()) << lastError();
    EXPECT_EQ(codes(*a), QStringLiteral("A"));
}

}  // namespace
