/*
 * Runs statements against a real SQLite file and checks row counts, new keys, error numbers and
 * the values read back. Each ExecuteTest begins with a fresh three-row table; statements go
 * through execute(), results come from recordsets, and failures are read from the engine's error
 * list right after the call that caused them. Some tests open a second, raw SQLite connection to
 * the same file to hold a lock, and one overwrites part of the file itself. The mapping of SQLite
 * codes to error numbers is also tested alone, without a database.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sqlite3.h>

#include "platform/vb/Dates.h"
#include "tests/platform/db/DbTestSupport.h"

namespace {

class ExecuteTest : public SqliteFixture {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use d without
    // checking it. Two of the three rows have AD_AKTIV set, which the counts below rely on.
    void SetUp() override
    {
        SqliteFixture::SetUp();
        d = createWithTable();
        ASSERT_TRUE(d);
        exec(*d, QStringLiteral("INSERT INTO ADR (AD_CODE, AD_NAME, AD_AKTIV) VALUES ('A', 'Anton', -1)"));
        exec(*d, QStringLiteral("INSERT INTO ADR (AD_CODE, AD_NAME, AD_AKTIV) VALUES ('B', 'Berta', 0)"));
        exec(*d, QStringLiteral("INSERT INTO ADR (AD_CODE, AD_NAME, AD_AKTIV) VALUES ('C', 'Cäsar', -1)"));
    }
    // Gives -1 if the recordset cannot be opened, so a refused read differs from an empty table;
    // the errors of that attempt can still be read afterwards.
    qint64 count()
    {
        auto rs = d->openRecordset(QStringLiteral("SELECT COUNT(*) FROM ADR"), db::dbOpenSnapshot);
        return rs ? rs->value(0).toLong() : -1;
    }

    std::unique_ptr<db::Database> d;
};

TEST_F(ExecuteTest, RecordsAffectedCountsTheRowsOfTheStatement)
{
    // Starts at a value no statement reports, so a call that leaves n alone is noticed.
    qint64 n = -1;
    EXPECT_TRUE(d->execute(QStringLiteral("UPDATE ADR SET AD_ANZ = 5 WHERE AD_AKTIV <> 0"), 0, &n));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(d->recordsAffected(), 2);
    EXPECT_TRUE(d->execute(QStringLiteral("DELETE FROM ADR WHERE AD_CODE = 'nobody'"), 0, &n));
    EXPECT_EQ(n, 0);
    // A statement that changes no rows does not report the count of the one before.
    exec(*d, QStringLiteral("UPDATE ADR SET AD_ANZ = 1"));
    // SQLite's own change counter is not reset by CREATE INDEX and would still give the 3 rows of
    // the update before it.
    EXPECT_TRUE(d->execute(QStringLiteral("CREATE INDEX IX_NAME ON ADR (AD_NAME)"), 0, &n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(d->recordsAffected(), 0);
}

TEST_F(ExecuteTest, NewRowKeyComesFromTheInsert)
{
    exec(*d, QStringLiteral("INSERT INTO ADR (AD_CODE) VALUES ('D')"));
    const qint64 id = d->lastInsertId();
    EXPECT_EQ(id, 4);
    exec(*d, QStringLiteral("DELETE FROM ADR WHERE AD_RECID = 4"));
    exec(*d, QStringLiteral("INSERT INTO ADR (AD_CODE) VALUES ('E')"));
    // Whether the freed key 4 is given out again is left open; only the stored key and the
    // reported one must agree.
    auto rs = d->openRecordset(QStringLiteral("SELECT AD_RECID FROM ADR WHERE AD_CODE = 'E'"), db::dbOpenSnapshot);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(0).toLong(), d->lastInsertId());
}

TEST_F(ExecuteTest, BlankStatementIsAnErrorNeverASuccess)
{
    // SQLite compiles blank text and bare comments without an error and returns no statement, so
    // the engine has to detect this case itself. The count must come back as 0 even though the
    // call fails.
    for (const QString &sql : {QString(), QStringLiteral("   "), QStringLiteral("\t\r\n"),
                               QStringLiteral("-- nothing but a comment"), QStringLiteral(" ; ")}) {
        SCOPED_TRACE(sql.toStdString());
        qint64 n = -1;
        EXPECT_FALSE(d->execute(sql, 0, &n));
        EXPECT_EQ(engine->errors().number(), db::err::InvalidStatement);
        EXPECT_EQ(n, 0);
        EXPECT_FALSE(d->openRecordset(sql, db::dbOpenSnapshot));
        EXPECT_EQ(engine->errors().number(), db::err::InvalidStatement);
    }
}

TEST_F(ExecuteTest, OnlyOneStatementRunsPerCall)
{
    // SQLite compiles only the first statement and hands back the rest of the text. That rest must
    // be examined before anything runs: the count of 3 shows that even the DELETE in front was not
    // carried out. A closing semicolon with blanks after it is accepted.
    EXPECT_FALSE(d->execute(QStringLiteral("DELETE FROM ADR WHERE AD_CODE = 'A'; DROP TABLE ADR")));
    EXPECT_EQ(engine->errors().number(), db::err::TextAfterStatement);
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(d->execute(QStringLiteral("DELETE FROM ADR WHERE AD_CODE = 'A';  ")));
    EXPECT_EQ(count(), 2);
}

// SQLite's failures arrive with the numbers the program tests; a failed
// statement changes nothing, with or without dbFailOnError.
TEST_F(ExecuteTest, FailuresCarryTheEngineNumbers)
{
    struct Case {
        const char *sql;
        int number;
    };
    // Two cases fail part of the way through. Setting every AD_CODE to 'A' collides once a second
    // row gets it, and the INSERT from a SELECT offers AX, BX and CX before the existing A. The
    // rows already changed must be undone, so the table is compared only after all the cases have
    // run.
    const Case cases[] = {
        {"INSERT INTO ADR (AD_CODE) VALUES ('a')", db::err::DuplicateKey},  // the key ignores case
        {"INSERT INTO ADR (AD_RECID, AD_CODE) VALUES (1, 'Z')", db::err::DuplicateKey},
        {"UPDATE ADR SET AD_CODE = 'A'", db::err::DuplicateKey},
        {"INSERT INTO ADR (AD_CODE, AD_AKTIV) VALUES ('N', NULL)", db::err::FieldRequired},
        {"INSERT INTO ADR (AD_CODE) SELECT AD_CODE || 'X' FROM ADR UNION ALL SELECT 'A'", db::err::DuplicateKey},
        {"DELETE FROM NOTHERE", db::err::TableNotFound},
        {"SELECT NOCOLUMN FROM ADR", db::err::TooFewParameters},
        {"UPDATE ADR SET AD_NAME = NOSUCHFUNC(AD_NAME)", db::err::UndefinedFunction},
        {"UPDATE ADR SET AD_ANZ = CLNG('many')", db::err::TypeMismatch},
        {"CREATE TABLE ADR (X INTEGER)", db::err::TableExists},
        {"UPDATE ADR SET WHERE", db::err::SyntaxError},
    };
    for (const Case &c : cases) {
        for (int options : {0, int(db::dbFailOnError)}) {
            SCOPED_TRACE(std::string(c.sql) + " options " + std::to_string(options));
            EXPECT_FALSE(d->execute(QString::fromUtf8(c.sql), options));
            // Exactly one entry means that the errors of the previous call were cleared; it also
            // has to hold before first() is used below.
            ASSERT_EQ(engine->errors().count(), 1);
            EXPECT_EQ(engine->errors().number(), c.number) << lastError();
            EXPECT_EQ(engine->errors().items().first().source, QStringLiteral("SQLite"));
            EXPECT_EQ(d->recordsAffected(), 0);
        }
    }
    auto rs = d->openRecordset(QStringLiteral("SELECT AD_CODE FROM ADR ORDER BY AD_CODE"), db::dbOpenSnapshot);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("A"));
    EXPECT_TRUE(rs->moveLast());
    EXPECT_EQ(rs->recordCount(), 3);
    EXPECT_EQ(engine->errors().number(), 0);  // a call that succeeds leaves no errors behind
}

TEST(SqliteErrorTest, ResultCodesMapToEngineNumbers)
{
    struct Case {
        int code;
        const char *message;
        bool opening;
        int number;
    };
    // The constraint codes are extended ones whose low byte is the same: SQLITE_CONSTRAINT_UNIQUE
    // is 2067, and 2067 & 255 is 19, plain SQLITE_CONSTRAINT. Cutting them to that byte would lose
    // the difference between a duplicate key and a missing value. SQLITE_ERROR says nothing by
    // itself, so there the message decides, and for SQLITE_BUSY it matters whether the file was
    // being opened.
    const Case cases[] = {
        {SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: T.X", false, db::err::DuplicateKey},
        {SQLITE_CONSTRAINT_PRIMARYKEY, "", false, db::err::DuplicateKey},
        {SQLITE_CONSTRAINT_NOTNULL, "", false, db::err::FieldRequired},
        {SQLITE_CONSTRAINT_FOREIGNKEY, "", false, db::err::RelatedRecordRequired},
        {SQLITE_CONSTRAINT_CHECK, "", false, db::err::ValidationRule},
        {SQLITE_BUSY, "database is locked", true, db::err::FileInUse},
        {SQLITE_BUSY, "database is locked", false, db::err::RecordLocked},
        {SQLITE_LOCKED, "", false, db::err::RecordLocked},
        {SQLITE_NOTADB, "", true, db::err::UnrecognizedFormat},
        {SQLITE_CORRUPT, "", true, db::err::CorruptDatabase},
        {SQLITE_CANTOPEN, "", true, db::err::CannotOpenFile},
        {SQLITE_READONLY, "", false, db::err::ReadOnly},
        {SQLITE_FULL, "", false, db::err::DiskFull},
        {SQLITE_IOERR_READ, "", false, db::err::DiskError},
        {SQLITE_ERROR, "no such table: X", false, db::err::TableNotFound},
        {SQLITE_ERROR, "no such column: X", false, db::err::TooFewParameters},
        {SQLITE_ERROR, "near \"X\": syntax error", false, db::err::SyntaxError},
        {SQLITE_ERROR, "something else", false, db::err::ReservedError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.message);
        const db::DbError e = db::sqliteError(c.code, QString::fromUtf8(c.message), c.opening);
        EXPECT_EQ(e.number, c.number);
        EXPECT_FALSE(e.description.isEmpty());
    }
    // A lock that refuses a read is told as a refused read.
    for (int code : {SQLITE_BUSY, SQLITE_LOCKED}) {
        // The last argument marks the failed call as a read; the same codes without it give
        // RecordLocked above.
        const db::DbError read = db::sqliteError(code, QStringLiteral("database is locked"), false, true);
        EXPECT_EQ(read.number, db::err::ReadLocked) << code;
        EXPECT_TRUE(read.description.startsWith(QLatin1String("Could not read"))) << read.description.toStdString();
    }
    EXPECT_TRUE(db::sqliteError(SQLITE_ERROR, QStringLiteral("no such table: ADRESSE"))
                    .description.contains(QStringLiteral("ADRESSE")));
}

TEST_F(ExecuteTest, WriteWhileAnotherProgramWritesFailsAsLocked)
{
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(db::registerJetExtensions(raw), SQLITE_OK);  // the key's collation
    // BEGIN IMMEDIATE takes the write lock at once. The new row stays uncommitted, so the count
    // below is still 3, not 4.
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE; INSERT INTO ADR (AD_CODE) VALUES ('R')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    EXPECT_FALSE(d->execute(QStringLiteral("INSERT INTO ADR (AD_CODE) VALUES ('Q')")));
    EXPECT_EQ(engine->errors().number(), db::err::RecordLocked);
    // Reading goes on meanwhile (WAL).
    EXPECT_EQ(count(), 3);
    // Ends the other program's transaction and with it the lock, so the same insert that was
    // refused can now succeed.
    sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    EXPECT_TRUE(d->execute(QStringLiteral("INSERT INTO ADR (AD_CODE) VALUES ('Q')")));
}

// Another program in the middle of its save to a file in rollback mode
// refuses a read past the busy timeout: it is told as a read, not as a save.
TEST_F(ExecuteTest, ReadWhileAnotherProgramWritesARollbackFileFailsAsARead)
{
    // SQLite can leave WAL mode only while no other connection has the file open, so d is closed
    // before the journal mode is changed.
    d->close();
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(db::registerJetExtensions(raw), SQLITE_OK);  // the key's collation
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
    d = ws()->openDatabase(path());
    ASSERT_TRUE(d) << lastError();
    // In rollback mode an exclusive transaction shuts out readers as well. It starts only after d
    // has been reopened, so that the read is what fails and not the opening.
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN EXCLUSIVE; INSERT INTO ADR (AD_CODE) VALUES ('R')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(count(), -1);
    EXPECT_EQ(engine->errors().number(), db::err::ReadLocked);
    EXPECT_TRUE(engine->errors().description().startsWith(QStringLiteral("Could not read")))
        << engine->errors().description().toStdString();
    sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    EXPECT_EQ(count(), 3);
}

// Damage the open's check cannot see (the file keeps its identity, size and
// modification time) shows when the rows are read.
TEST_F(ExecuteTest, DamageBeyondTheSchemaShowsWhenRowsAreRead)
{
    exec(*d, QStringLiteral("CREATE TABLE BIG (T MEMO)"));
    // Twenty rows of 500 characters come to some 10,000 bytes, well over the 4096 that are
    // overwritten below.
    for (int i = 0; i < 20; ++i)
        exec(*d, QStringLiteral("INSERT INTO BIG VALUES ('%1')").arg(QString(500, QLatin1Char('x'))));
    d->close();
    ASSERT_TRUE(ws()->openDatabase(path()));  // checked as the file is now
    // The times are taken after the last regular open and before the damage, and are put back at
    // the end. Writing in place keeps the file's identity, and replacing exactly the last 4096
    // bytes keeps its size.
    struct stat before = {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &before), 0);
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(f.size() - 4096);
    f.write(QByteArray(4096, char(0xA5)));
    f.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    // Sets the times to the nanosecond, and only after the file is closed, since a later write
    // would change them again.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path()).constData(), times, 0), 0);
    d = ws()->openDatabase(path());
    ASSERT_TRUE(d) << lastError();
    auto rs = d->openRecordset(QStringLiteral("SELECT * FROM BIG"), db::dbOpenForwardOnly);
    // The damage may show when the recordset is opened or only at a later row; both count, and the
    // error number is checked after either.
    bool failed = !rs;
    while (rs && !failed && !rs->eof())
        failed = !rs->moveNext();
    EXPECT_TRUE(failed);
    EXPECT_EQ(engine->errors().number(), db::err::CorruptDatabase);
}

// Statements of one shape share a prepared statement; each run must still see
// its own values, and a shape that needs the dialect rewritten is rewritten
// every time.
TEST_F(ExecuteTest, RepeatedShapesKeepTheirOwnValues)
{
    struct Case {
        const char *sql;
        const char *code;
        const char *name;
        double wert;
        int aktiv;
    };
    // K1 to K3 differ only in their literals, so a value left over from the run before would show
    // up in the next row. K4 to K6 alternate True and False, which are stored as -1 and 0; a
    // translation kept from K4 would give K5 the wrong one. K7 writes its text in double quotes,
    // which must arrive as a text and not be taken for a column name.
    const Case cases[] = {
        {"INSERT INTO ADR (AD_CODE, AD_NAME, AD_WERT) VALUES ('K1', 'Erste', 1.5)", "K1", "Erste", 1.5, 0},
        {"INSERT INTO ADR (AD_CODE, AD_NAME, AD_WERT) VALUES ('K2', 'O''Neil', 2.5e1)", "K2", "O'Neil", 25, 0},
        {"INSERT INTO ADR (AD_CODE, AD_NAME, AD_WERT) VALUES ('K3', 'Zürich ✓', .25)", "K3", "Zürich ✓", 0.25, 0},
        {"insert into ADR (AD_CODE, AD_NAME, AD_WERT, AD_AKTIV) values ('K4', 'wahr', 4, True)", "K4", "wahr", 4, -1},
        {"insert into ADR (AD_CODE, AD_NAME, AD_WERT, AD_AKTIV) values ('K5', 'falsch', 5, False)", "K5", "falsch", 5, 0},
        {"insert into ADR (AD_CODE, AD_NAME, AD_WERT, AD_AKTIV) values ('K6', 'wieder', 6, True)", "K6", "wieder", 6, -1},
        {"INSERT INTO ADR (AD_CODE, AD_NAME, AD_WERT) VALUES ('K7', \"doppelt\", 7)", "K7", "doppelt", 7, 0},
    };
    for (const Case &c : cases)
        exec(*d, QString::fromUtf8(c.sql));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        auto rs = d->openRecordset(
            QStringLiteral("SELECT AD_NAME, AD_WERT, AD_AKTIV FROM ADR WHERE AD_CODE = '%1'").arg(QLatin1String(c.code)),
            db::dbOpenSnapshot);
        ASSERT_TRUE(rs) << lastError();
        ASSERT_FALSE(rs->eof());
        EXPECT_EQ(rs->value(0).toString(), QString::fromUtf8(c.name));
        EXPECT_DOUBLE_EQ(rs->value(1).toDouble(), c.wert);
        EXPECT_EQ(rs->value(2).toLong(), c.aktiv);
    }
    // A date literal in a repeated shape becomes the day of each statement.
    exec(*d, QStringLiteral("UPDATE ADR SET AD_DATUM = #01/02/2020# WHERE AD_CODE = 'K1'"));
    // The month comes first in a date literal, so this is 4 March.
    exec(*d, QStringLiteral("UPDATE ADR SET AD_DATUM = #03/04/2021# WHERE AD_CODE = 'K2'"));
    auto rs = d->openRecordset(QStringLiteral("SELECT AD_DATUM FROM ADR WHERE AD_CODE IN ('K1', 'K2') ORDER BY AD_CODE"),
                               db::dbOpenSnapshot);
    ASSERT_TRUE(rs) << lastError();
    EXPECT_EQ(rs->value(0).toDate(), vb::fromQDate(QDate(2020, 1, 2)));
    ASSERT_TRUE(rs->moveNext());
    EXPECT_EQ(rs->value(0).toDate(), vb::fromQDate(QDate(2021, 3, 4)));
}

// The rewriter is set for the whole process, so it has to be removed even when an ASSERT leaves
// the test early; otherwise it would alter the statements of later tests. The destructor sets none
// at all and does not bring back an earlier one, so guards cannot be nested.
class RewriterGuard {
public:
    explicit RewriterGuard(db::StatementRewriter r) { db::setStatementRewriter(std::move(r)); }
    ~RewriterGuard() { db::setStatementRewriter(nullptr); }
};

TEST_F(ExecuteTest, RewriterSeesEveryStatementButPassThroughText)
{
    // Declared before the guard, so that it outlives the rewriter that holds a reference to it.
    QStringList seen;
    RewriterGuard guard([&seen](const QString &sql) {
        seen.append(sql);
        QString out = sql;
        return out.replace(QStringLiteral("ADRESSEN"), QStringLiteral("ADR"));
    });
    EXPECT_TRUE(d->execute(QStringLiteral("UPDATE ADRESSEN SET AD_ANZ = 1")));
    auto rs = d->openRecordset(QStringLiteral("SELECT AD_ANZ FROM ADRESSEN"), db::dbOpenSnapshot);
    ASSERT_TRUE(rs) << lastError();
    EXPECT_EQ(rs->value(0).toLong(), 1);
    EXPECT_EQ(seen.size(), 2);
    // Pass-through text reaches SQLite as written, where no table ADRESSEN exists. The error and
    // the unchanged count of 2 together show that the rewriter was not asked.
    EXPECT_FALSE(d->execute(QStringLiteral("UPDATE ADRESSEN SET AD_ANZ = 2"), db::dbSQLPassThrough));
    EXPECT_EQ(engine->errors().number(), db::err::TableNotFound);
    EXPECT_EQ(seen.size(), 2);
}

}  // namespace
