// While the program waits for a person, it holds nothing of a database file:
// no SHARED lock (which keeps every other workstation on a share from
// saving), no read transaction and no snapshot of the write-ahead log (which
// keeps the log from being checkpointed whole). Whatever recordsets are open
// keep what they show, where they are and an edit under way, and read on
// from where they were.

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <numeric>

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

#include "platform/db/RowRecordset.h"
#include "tests/platform/db/DbTestSupport.h"
#include "tests/support/BuilderForms.h"
#include "tests/support/FileSystemKindSeam.h"

namespace bf = builderforms;

namespace {

using testsupport::FileSystemIs;

constexpr int kManyRows = int(db::RowRecordset::kKeptRows) + 300;

class IdleStatements : public SqliteFixture {
protected:
    // The program's event loop waits for a moment, as it does between a
    // person's keys and clicks.
    static void waitAsTheProgramDoes()
    {
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Another connection, as another workstation's program or `sqlite3`.
    struct Other {
        explicit Other(const QString &file)
        {
            EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
                      SQLITE_OK);
        }
        ~Other() { sqlite3_close_v2(raw); }
        // A save of one row with no waiting for a lock.
        bool saves(int n)
        {
            return runs(QStringLiteral("INSERT INTO T (N) VALUES (%1)").arg(n));
        }
        bool runs(const QString &sql)
        {
            return sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        // A checkpoint that moves the whole log into the file and empties it
        // (the log is opened by a read first).
        bool checkpointsWhole()
        {
            int log = -1;
            int done = -1;
            return sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK &&
                   sqlite3_wal_checkpoint_v2(raw, "main", SQLITE_CHECKPOINT_TRUNCATE, &log, &done) == SQLITE_OK &&
                   log == 0 && done == 0;
        }
        sqlite3 *raw = nullptr;
    };

    // A file with table T of `rows` rows: ID 1.., N 0.., DONE 0.
    std::unique_ptr<db::Database> fileWithRows(const QString &file, int rows)
    {
        auto d = ws()->createDatabase(file);
        if (!d)
            return d;
        exec(*d, QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, N INTEGER, DONE INTEGER)"));
        EXPECT_TRUE(d->workspace()->beginTrans());
        for (int n = 0; n < rows; ++n)
            exec(*d, QStringLiteral("INSERT INTO T (N, DONE) VALUES (%1, 0)").arg(n));
        EXPECT_TRUE(d->workspace()->commitTrans());
        return d;
    }

    // A list of T's `rows` rows by N, of this type, moved to row `at`.
    struct ListAtRow {
        QTemporaryDir folder;
        QString file;
        std::unique_ptr<db::Database> d;
        std::unique_ptr<db::Recordset> rs;
    };
    void openListAt(ListAtRow &list, int rows, const char *sql, int type, int at)
    {
        ASSERT_TRUE(list.folder.isValid());
        list.file = list.folder.filePath(QStringLiteral("Meravo50.mdb"));
        list.d = fileWithRows(list.file, rows);
        ASSERT_TRUE(list.d) << lastError();
        list.rs = list.d->openRecordset(QString::fromLatin1(sql), type);
        ASSERT_TRUE(list.rs) << lastError();
        ASSERT_TRUE(list.rs->move(at)) << lastError();
        ASSERT_EQ(list.rs->value(0).toLong(), at);
    }
};

// Rows of one table, found again by their row ids, and rows with a value
// computed, which are not.
constexpr char kRowsOfATable[] = "SELECT N FROM T ORDER BY N";
constexpr char kComputedRows[] = "SELECT N, N * 2 AS M FROM T ORDER BY N";

struct RecordsetKind {
    const char *name;
    int type;
};
const RecordsetKind kRecordsetKinds[] = {
    {"forward-only", db::dbOpenForwardOnly},
    {"dynaset", db::dbOpenDynaset},
    {"snapshot", db::dbOpenSnapshot},
};

// A walk that takes each row out of its query as it goes (marks it done) and
// asks a person something every 1,000 rows gets every row of its query once,
// in order, and then its end.
TEST_F(IdleStatements, AWalkThatTakesItsRowsOutOfItsQueryGetsEachRowOnce)
{
    constexpr int kRows = 5000;
    // Rows of one table, and rows with a value computed.
    for (const char *sql : {"SELECT ID, DONE FROM T WHERE DONE = 0 ORDER BY ID",
                            "SELECT ID, DONE, ID * 2 AS TWICE FROM T WHERE DONE = 0 ORDER BY ID"}) {
        for (const RecordsetKind &kind : kRecordsetKinds) {
            SCOPED_TRACE(std::string(sql) + ", " + kind.name);
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            auto d = fileWithRows(folder.filePath(QStringLiteral("Meravo50.mdb")), kRows);
            ASSERT_TRUE(d) << lastError();
            auto rs = d->openRecordset(QString::fromLatin1(sql), kind.type);
            ASSERT_TRUE(rs) << lastError();
            // The marks are saved a thousand at a time, before each question.
            db::Workspace *w = d->workspace();
            ASSERT_TRUE(w->beginTrans());
            std::vector<qint64> walked;
            bool moved = true;
            for (; !rs->eof() && moved && walked.size() <= size_t(kRows); moved = rs->moveNext()) {
                const qint64 id = rs->value(0).toLong();
                walked.push_back(id);
                ASSERT_EQ(rs->value(1).toLong(), 0) << "row " << id;
                exec(*d, QStringLiteral("UPDATE T SET DONE = 1 WHERE ID = %1").arg(id));
                if (walked.size() % 1000 == 0) {
                    ASSERT_TRUE(w->commitTrans()) << lastError();
                    waitAsTheProgramDoes();
                    ASSERT_TRUE(w->beginTrans());
                }
            }
            EXPECT_TRUE(w->commitTrans()) << lastError();
            EXPECT_TRUE(moved && rs->eof()) << lastError();
            std::vector<qint64> expected(kRows);
            std::iota(expected.begin(), expected.end(), 1);
            EXPECT_EQ(walked, expected);
        }
    }
}

// A list at a row past what a recordset keeps in memory: while the program
// waits another workstation adds a row that sorts first or removes one
// before it; the list goes on with the rows that came next before the wait.
TEST_F(IdleStatements, AListPastItsKeptRowsGoesOnAsBeforeAWaitWhileRowsBeforeItChange)
{
    constexpr int kRows = int(db::RowRecordset::kKeptRows) + 1000;
    constexpr int kAt = int(db::RowRecordset::kKeptRows) + 200;
    struct Change {
        const char *name;
        const char *sql;
    };
    const Change changes[] = {
        {"a row added that sorts first", "INSERT INTO T (N, DONE) VALUES (-1, 0)"},
        {"a row before it removed", "DELETE FROM T WHERE N = 100"},
        {"both", "INSERT INTO T (N, DONE) VALUES (-1, 0); DELETE FROM T WHERE N = 100"},
    };
    FileSystemIs share("network");
    for (const char *sql : {kRowsOfATable, kComputedRows}) {
        for (const RecordsetKind &kind : kRecordsetKinds) {
            for (const Change &change : changes) {
                SCOPED_TRACE(std::string(sql) + ", " + kind.name + ", " + change.name);
                ListAtRow list;
                ASSERT_NO_FATAL_FAILURE(openListAt(list, kRows, sql, kind.type, kAt));
                db::Recordset *rs = list.rs.get();

                waitAsTheProgramDoes();
                Other other(list.file);
                ASSERT_TRUE(other.runs(QString::fromLatin1(change.sql))) << sqlite3_errmsg(other.raw);

                EXPECT_EQ(rs->value(0).toLong(), kAt);
                int next = kAt + 1;
                bool moved = true;
                for (; (moved = rs->moveNext()) && !rs->eof() && next <= kRows; ++next)
                    ASSERT_EQ(rs->value(0).toLong(), next);
                EXPECT_TRUE(moved) << lastError();
                EXPECT_EQ(next, kRows);
                if (kind.type != db::dbOpenForwardOnly) {
                    // The rows it keeps are as they were too.
                    ASSERT_TRUE(rs->moveFirst()) << lastError();
                    EXPECT_EQ(rs->value(0).toLong(), 0);
                }
            }
        }
    }
}

// A move on after a wait that cannot read the recordset's rows ends the
// walk with the error, never as if the rows were done: the table dropped
// meanwhile, another program's lock held past the wait for it, or rows past
// what the recordset holds in memory while the temporary folder is gone.
TEST_F(IdleStatements, AMoveOnThatCannotReadItsRowsEndsTheWalkWithTheError)
{
    constexpr int kRows = int(db::RowRecordset::kKeptRows) + 1000;
    constexpr int kAt = int(db::RowRecordset::kKeptRows) + 200;
    struct Case {
        const char *name;
        int type;
        const char *sql;
        const char *otherRuns;     // while the walk goes on
        qint64 heldBytes;          // 0: as the engine holds them
    };
    const char *dropped = "DROP TABLE T";
    const char *locked = "BEGIN EXCLUSIVE; UPDATE T SET DONE = 2 WHERE N = 0";
    const Case cases[] = {
        {"a dynaset, its table dropped", db::dbOpenDynaset, kRowsOfATable, dropped, 0},
        {"a snapshot, its table dropped", db::dbOpenSnapshot, kRowsOfATable, dropped, 0},
        {"a forward-only recordset, its table dropped", db::dbOpenForwardOnly, kRowsOfATable, dropped, 0},
        {"a dynaset, another program's lock held", db::dbOpenDynaset, kRowsOfATable, locked, 0},
        {"a snapshot, another program's lock held", db::dbOpenSnapshot, kRowsOfATable, locked, 0},
        {"a dynaset of more computed rows than it holds, no temporary folder", db::dbOpenDynaset, kComputedRows, "",
         100},
        {"a snapshot of more computed rows than it holds, no temporary folder", db::dbOpenSnapshot, kComputedRows,
         "", 100},
        {"a forward-only recordset of more computed rows than it holds, no temporary folder",
         db::dbOpenForwardOnly, kComputedRows, "", 100},
    };
    FileSystemIs share("network");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ListAtRow list;
        ASSERT_NO_FATAL_FAILURE(openListAt(list, kRows, c.sql, c.type, kAt));
        db::Recordset *rs = list.rs.get();
        const QByteArray tempBefore = qgetenv("TMPDIR");
        const auto restoreTemp = qScopeGuard([&] { qputenv("TMPDIR", tempBefore); });
        if (c.heldBytes > 0) {
            auto *rows = dynamic_cast<db::RowRecordset *>(rs);
            ASSERT_TRUE(rows);
            rows->setHeldByteLimit(c.heldBytes);
            // The temporary folder's path names a file: no file can be made in it.
            QFile blocker(list.folder.filePath(QStringLiteral("no-folder")));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            qputenv("TMPDIR", QFile::encodeName(blocker.fileName()));
        }

        waitAsTheProgramDoes();
        Other other(list.file);
        ASSERT_TRUE(other.runs(QString::fromLatin1(c.otherRuns))) << sqlite3_errmsg(other.raw);

        int walked = 0;
        bool moved = true;
        for (; !rs->eof() && walked <= kRows; moved = rs->moveNext())
            ++walked;
        EXPECT_TRUE(rs->eof());
        EXPECT_FALSE(moved);
        EXPECT_LE(walked, kRows - kAt);
        EXPECT_NE(engine->errors().number(), 0);
        EXPECT_FALSE(engine->errors().description().isEmpty());
        if (c.heldBytes > 0)
            EXPECT_EQ(engine->errors().number(), db::err::InvalidOperation);
    }
}

// Each kind of recordset a form, a list or a loop holds, on a file in each
// journal: opened after a save, while the program waits, another connection saves
// at once (rollback journal) or checkpoints the log whole (write-ahead
// log); the recordset still shows its row and moves on to the right ones.
TEST_F(IdleStatements, AWaitingProgramHoldsNoReadOfItsFile)
{
    struct Kind {
        const char *name;
        int type;
        int rows;
        int at;  // the row shown while the program waits
    };
    const Kind kinds[] = {
        {"a dynaset at its first row", db::dbOpenDynaset, 40, 0},
        {"a dynaset of more rows than it keeps, at its first row", db::dbOpenDynaset, kManyRows, 0},
        {"a dynaset of more rows than it keeps, at a row it does not keep", db::dbOpenDynaset, kManyRows,
         kManyRows - 100},
        {"a snapshot", db::dbOpenSnapshot, 40, 3},
        {"a forward-only recordset", db::dbOpenForwardOnly, kManyRows, 5},
    };
    for (const char *fileSystem : {"local", "network"}) {
        for (const Kind &kind : kinds) {
            SCOPED_TRACE(std::string(fileSystem) + ", " + kind.name);
            FileSystemIs seam(fileSystem);
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            const QString file = folder.filePath(QStringLiteral("Meravo50.mdb"));
            auto d = ws()->createDatabase(file);
            ASSERT_TRUE(d) << lastError();
            exec(*d, QStringLiteral("CREATE TABLE T (N INTEGER)"));
            db::Workspace *w = d->workspace();
            ASSERT_TRUE(w->beginTrans());
            for (int n = 0; n < kind.rows; ++n)
                exec(*d, QStringLiteral("INSERT INTO T (N) VALUES (%1)").arg(n));
            ASSERT_TRUE(w->commitTrans());

            // A save, then the list opened at its row, as a form shows it.
            exec(*d, QStringLiteral("INSERT INTO T (N) VALUES (100000)"));
            auto rs = d->openRecordset(QStringLiteral("SELECT N FROM T WHERE N < 100000 ORDER BY N"), kind.type);
            ASSERT_TRUE(rs) << lastError();
            ASSERT_TRUE(rs->move(kind.at) || kind.at == 0) << lastError();
            ASSERT_EQ(rs->value(0).toLong(), kind.at);

            waitAsTheProgramDoes();
            Other other(file);
            if (QByteArray(fileSystem) == "network")
                EXPECT_TRUE(other.saves(200000)) << sqlite3_errmsg(other.raw);
            else
                EXPECT_TRUE(other.checkpointsWhole()) << sqlite3_errmsg(other.raw);

            EXPECT_EQ(rs->value(0).toLong(), kind.at);
            for (int n = kind.at + 1; n < kind.at + 4; ++n) {
                ASSERT_TRUE(rs->moveNext()) << lastError();
                EXPECT_EQ(rs->value(0).toLong(), n);
            }
            // A wait in the middle of the rows, then on to the last one.
            waitAsTheProgramDoes();
            if (QByteArray(fileSystem) == "network")
                EXPECT_TRUE(other.saves(200001)) << sqlite3_errmsg(other.raw);
            int last = -1;
            for (; !rs->eof(); rs->moveNext())
                last = int(rs->value(0).toLong());
            EXPECT_EQ(last, kind.rows - 1) << lastError();
        }
    }
}

// What a form shows stays as it was across a wait: its bookmarks, its
// position and the edit typed into it, which is then saved.
TEST_F(IdleStatements, AFormKeepsItsBookmarkPositionAndEditAcrossAWait)
{
    for (const int rows : {40, kManyRows}) {
        SCOPED_TRACE(rows);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("Meravo50.mdb"));
        auto d = ws()->createDatabase(file);
        ASSERT_TRUE(d) << lastError();
        exec(*d, QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, N INTEGER)"));
        ASSERT_TRUE(d->workspace()->beginTrans());
        for (int n = 0; n < rows; ++n)
            exec(*d, QStringLiteral("INSERT INTO T (N) VALUES (%1)").arg(n));
        ASSERT_TRUE(d->workspace()->commitTrans());

        auto rs = d->openRecordset(QStringLiteral("SELECT * FROM T ORDER BY N"), db::dbOpenDynaset);
        ASSERT_TRUE(rs) << lastError();
        ASSERT_TRUE(rs->move(7));
        const db::Bookmark mark = rs->bookmark();
        ASSERT_TRUE(rs->moveNext());
        ASSERT_TRUE(rs->edit()) << lastError();
        ASSERT_TRUE(rs->setValue(1, vb::Variant(qint32(-8))));

        waitAsTheProgramDoes();
        Other other(file);
        EXPECT_TRUE(other.checkpointsWhole()) << sqlite3_errmsg(other.raw);

        EXPECT_EQ(rs->editMode(), db::dbEditInProgress);
        EXPECT_EQ(rs->absolutePosition(), 8);
        EXPECT_EQ(rs->value(1).toLong(), -8);
        ASSERT_TRUE(rs->update()) << lastError();
        EXPECT_EQ(rs->value(1).toLong(), -8);
        ASSERT_TRUE(rs->moveNext());
        EXPECT_EQ(rs->value(1).toLong(), 9);
        ASSERT_TRUE(rs->setBookmark(mark));
        EXPECT_EQ(rs->value(1).toLong(), 7);
        auto check = d->openRecordset(QStringLiteral("SELECT N FROM T WHERE ID = 9"), db::dbOpenSnapshot);
        ASSERT_TRUE(check && !check->eof()) << lastError();
        EXPECT_EQ(check->value(0).toLong(), -8);
    }
}

// Rows of a query as raw sqlite3 reads them: each row's first two values.
using Rows = std::vector<std::pair<qint64, QString>>;

Rows rawRows(sqlite3 *raw, const QByteArray &sql)
{
    Rows rows;
    sqlite3_stmt *stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(raw, sql.constData(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        rows.emplace_back(sqlite3_column_int64(stmt, 0),
                          QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))));
    sqlite3_finalize(stmt);
    return rows;
}

std::pair<qint64, QString> shownRow(const db::Recordset &rs)
{
    return {rs.value(0).toLong(), rs.value(1).toString()};
}

// A walk after a wait over a table or a query whose rows a row id does not
// find again for good: a row id another row can take (INTEGER PRIMARY KEY
// without AUTOINCREMENT, a text key), one that a VACUUM renumbers (no integer
// key), rows of more than one table (a comma join, a view over a join), a
// table WITHOUT ROWID. While the program waits another connection changes the
// file. The walk gives only rows of its open, each once and in order (those
// removed meanwhile may be missing; where a key finds rows again, as they now
// are), or ends with its error; moving back
// over the rows passed lands only on rows of the open, or fails and says
// why; an Edit after the wait writes the row shown or is refused.
TEST_F(IdleStatements, AWalkAfterAWaitGivesOnlyTheRowsOfItsOpenWhateverTheTableAndQuery)
{
    constexpr int kRows = int(db::RowRecordset::kKeptRows) + 300;
    constexpr int kAt = int(db::RowRecordset::kKeptRows) + 100;
    struct Case {
        const char *name;
        const char *schema;  // made by sqlite3, with the rows
        const char *sql;
        const char *change;  // by another connection while the program waits
        const char *table;   // of the rows an Edit writes; none when they cannot be
        // The rows are found again by their key as they now are: a record that
        // took a key meanwhile is given in its place (it cannot be told apart
        // from the row of the open changed by another user).
        bool asNow = false;
    };
    const Case cases[] = {
        {"INTEGER PRIMARY KEY without AUTOINCREMENT, its last row replaced",
         "CREATE TABLE P (K INTEGER PRIMARY KEY, V TEXT);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2300) "
         "INSERT INTO P SELECT i, 'v' || i FROM n;",
         "SELECT K, V FROM P WHERE K < 100000 ORDER BY K",
         "DELETE FROM P WHERE K = (SELECT max(K) FROM P); INSERT INTO P (V) VALUES ('new')", "P", true},
        {"a text key, the row added last replaced",
         "CREATE TABLE S (K TEXT PRIMARY KEY, V TEXT);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2300) "
         "INSERT INTO S SELECT printf('%05d', i), 'v' || i FROM n;",
         "SELECT K, V FROM S",
         "DELETE FROM S WHERE _rowid_ = (SELECT max(_rowid_) FROM S); INSERT INTO S VALUES ('99999', 'new')", "S"},
        {"no integer key, a VACUUM",
         "CREATE TABLE U (K INTEGER, V TEXT);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2900) "
         "INSERT INTO U SELECT i, 'v' || i FROM n; DELETE FROM U WHERE K % 5 = 0;",
         "SELECT K, V FROM U", "VACUUM", "U"},
        {"a comma join",
         "CREATE TABLE A (ID INTEGER PRIMARY KEY AUTOINCREMENT, K INTEGER, V TEXT);"
         "CREATE TABLE B (ID INTEGER PRIMARY KEY AUTOINCREMENT, X INTEGER);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1150) "
         "INSERT INTO A (K, V) SELECT i, 'v' || i FROM n; INSERT INTO B (X) VALUES (1), (2);",
         "SELECT A.K, A.V FROM A, B WHERE B.X > 0 ORDER BY A.K, B.X", "INSERT INTO A (K, V) VALUES (0, 'new')",
         nullptr},
        {"a view over a join",
         "CREATE TABLE A (ID INTEGER PRIMARY KEY AUTOINCREMENT, K INTEGER, V TEXT);"
         "CREATE TABLE B (ID INTEGER PRIMARY KEY AUTOINCREMENT, X INTEGER);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1150) "
         "INSERT INTO A (K, V) SELECT i, 'v' || i FROM n; INSERT INTO B (X) VALUES (1), (2);"
         "CREATE VIEW W AS SELECT A.K, A.V, B.X FROM A, B;",
         "SELECT K, V FROM W ORDER BY K, X", "INSERT INTO A (K, V) VALUES (0, 'new')", nullptr},
        {"GROUP BY",
         "CREATE TABLE G (ID INTEGER PRIMARY KEY AUTOINCREMENT, K INTEGER, V TEXT);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4600) "
         "INSERT INTO G (K, V) SELECT (i + 1) / 2, 'v' || i FROM n;",
         "SELECT K, max(V) FROM G GROUP BY K ORDER BY K", "INSERT INTO G (K, V) VALUES (5, 'new')", nullptr},
        {"a table WITHOUT ROWID",
         "CREATE TABLE R (K INTEGER PRIMARY KEY, V TEXT) WITHOUT ROWID;"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2300) "
         "INSERT INTO R SELECT i, 'v' || i FROM n;",
         "SELECT K, V FROM R ORDER BY K", "DELETE FROM R WHERE K = 2250", nullptr},
    };
    FileSystemIs share("network");
    for (const Case &c : cases) {
        for (const RecordsetKind &kind : kRecordsetKinds) {
            SCOPED_TRACE(std::string(c.name) + ", " + kind.name);
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            const QString file = folder.filePath(QStringLiteral("Meravo50.mdb"));
            Rows open;
            {
                sqlite3 *raw = nullptr;
                ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &raw), SQLITE_OK);
                ASSERT_EQ(sqlite3_exec(raw, c.schema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
                open = rawRows(raw, c.sql);
                sqlite3_close(raw);
            }
            ASSERT_GT(open.size(), size_t(kAt + 50));
            auto d = ws()->openDatabase(file, 0, false, QString());
            ASSERT_TRUE(d) << lastError();
            auto rs = d->openRecordset(QString::fromLatin1(c.sql), kind.type);
            ASSERT_TRUE(rs) << lastError();
            ASSERT_TRUE(rs->move(kAt)) << lastError();
            ASSERT_EQ(shownRow(*rs), open[size_t(kAt)]);

            waitAsTheProgramDoes();
            Rows now;
            {
                Other other(file);
                ASSERT_TRUE(other.runs(QString::fromLatin1(c.change))) << sqlite3_errmsg(other.raw);
                now = rawRows(other.raw, c.sql);
            }
            if (c.asNow)
                for (auto &row : open) {
                    const auto taken = std::find_if(now.begin(), now.end(),
                                                    [&](const auto &other) { return other.first == row.first; });
                    if (taken != now.end())
                        row = *taken;
                }
            // Removed meanwhile: rows of the open that are no longer there.
            std::vector<std::pair<qint64, QString>> gone;
            for (const auto &row : open)
                if (std::find(now.begin(), now.end(), row) == now.end())
                    gone.push_back(row);

            if (c.table && kind.type == db::dbOpenDynaset) {
                const QString shown = rs->value(0).toString();
                const bool edited = rs->edit() && rs->setValue(1, vb::Variant(QStringLiteral("edited"))) &&
                                    rs->update();
                if (!edited)
                    EXPECT_NE(engine->errors().number(), 0);
                Other other(file);
                const Rows written = rawRows(
                    other.raw, QStringLiteral("SELECT 0, K FROM %1 WHERE V = 'edited'").arg(c.table).toUtf8());
                if (edited) {
                    ASSERT_EQ(written.size(), size_t(1));
                    EXPECT_EQ(written.front().second, shown);
                } else {
                    EXPECT_TRUE(written.empty());
                }
            }

            // On to the end: the rows of the open after the one shown.
            Rows walked;
            bool moved = true;
            while ((moved = rs->moveNext()) && !rs->eof() && walked.size() <= open.size())
                walked.push_back(shownRow(*rs));
            const bool failed = rs->walkFailed();
            EXPECT_EQ(!moved, failed);
            if (failed)
                EXPECT_FALSE(engine->errors().description().isEmpty());
            Rows expected;
            for (size_t i = size_t(kAt) + 1; i < open.size(); ++i) {
                if (std::find(walked.begin(), walked.end(), open[i]) != walked.end() ||
                    std::find(gone.begin(), gone.end(), open[i]) == gone.end() || failed)
                    expected.push_back(open[i]);
            }
            // Each walked row is the next of the open (one gone meanwhile may be missing).
            size_t at = 0;
            for (const auto &row : walked) {
                while (at < expected.size() && expected[at] != row)
                    ++at;
                ASSERT_LT(at, expected.size()) << "a row not of the open, or out of order: " << row.first << " "
                                               << row.second.toStdString();
                ++at;
            }
            if (!failed) {
                EXPECT_GE(walked.size() + gone.size(), open.size() - size_t(kAt) - 1);
                for (const auto &row : expected)
                    EXPECT_TRUE(std::find(walked.begin(), walked.end(), row) != walked.end() ||
                                std::find(gone.begin(), gone.end(), row) != gone.end())
                        << "row " << row.first << " missing";
            }

            if (kind.type == db::dbOpenForwardOnly || failed)
                continue;
            // Back from the last row over the rows passed, to the kept ones.
            ASSERT_TRUE(rs->moveLast()) << lastError();
            std::vector<size_t> back;  // places in the open of the rows moved back to
            size_t place = open.size();
            while (rs->movePrevious() && !rs->bof()) {
                const auto row = shownRow(*rs);
                // (The row edited above shows what was written.)
                while (place > 0 && open[place - 1] != row &&
                       !(open[place - 1].first == row.first && row.second == QLatin1String("edited")))
                    --place;
                ASSERT_GT(place, size_t(0)) << "moved back onto a row not of the open: " << row.first;
                --place;
                if (place < size_t(db::RowRecordset::kKeptRows) - 10)
                    break;
            }
            if (place >= size_t(db::RowRecordset::kKeptRows) - 10) {
                // It could not go back: it says why.
                EXPECT_NE(engine->errors().number(), 0);
                EXPECT_FALSE(engine->errors().description().isEmpty());
            }
        }
    }
}

// After a wait, moves onto rows that another connection removed meanwhile
// land on the nearest row that is still there (MoveLast, MovePrevious), or
// refuse (a bookmark), and never leave the recordset on no row.
TEST_F(IdleStatements, MovesAfterAWaitLandOnlyOnRowsStillThere)
{
    constexpr int kRows = int(db::RowRecordset::kKeptRows) + 300;
    constexpr int kAt = int(db::RowRecordset::kKeptRows) + 100;
    for (const RecordsetKind &kind : kRecordsetKinds) {
        if (kind.type == db::dbOpenForwardOnly)
            continue;
        SCOPED_TRACE(kind.name);
        ListAtRow list;
        ASSERT_NO_FATAL_FAILURE(openListAt(list, kRows, "SELECT N FROM T ORDER BY N", kind.type, kAt));
        db::Recordset *rs = list.rs.get();
        ASSERT_TRUE(rs->moveNext());
        const db::Bookmark mark = rs->bookmark();
        ASSERT_TRUE(rs->move(5));
        ASSERT_EQ(rs->value(0).toLong(), kAt + 6);

        waitAsTheProgramDoes();
        Other other(list.file);
        ASSERT_TRUE(other.runs(QStringLiteral("DELETE FROM T WHERE N IN (%1, %2, %3)")
                                   .arg(kAt + 1)
                                   .arg(kAt + 5)
                                   .arg(kRows - 1)))
            << sqlite3_errmsg(other.raw);

        ASSERT_TRUE(rs->movePrevious()) << lastError();
        EXPECT_EQ(rs->value(0).toLong(), kAt + 4) << lastError();
        EXPECT_FALSE(rs->setBookmark(mark));
        EXPECT_EQ(engine->errors().number(), db::err::RecordDeleted);
        EXPECT_EQ(rs->value(0).toLong(), kAt + 4) << lastError();
        waitAsTheProgramDoes();
        ASSERT_TRUE(rs->moveLast()) << lastError();
        EXPECT_EQ(rs->value(0).toLong(), kRows - 2) << lastError();
        waitAsTheProgramDoes();
        ASSERT_TRUE(rs->move(-100)) << lastError();
        EXPECT_EQ(rs->value(0).toLong(), kRows - 102) << lastError();
    }
}

// Two workstations' programs on one file in a shared folder, each with a
// form open (of more rows than a recordset keeps) after a save: they save in
// turn, ten rows each, and none is refused for the other's lock.
TEST_F(IdleStatements, TwoWorkstationsOnAShareWithFormsOpenSaveInTurn)
{
    FileSystemIs share("network");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("Meravo50.mdb"));
    {
        auto d = ws()->createDatabase(file);
        ASSERT_TRUE(d) << lastError();
        exec(*d, QStringLiteral("CREATE TABLE T (W VARCHAR(10), N INTEGER)"));
        ASSERT_TRUE(d->workspace()->beginTrans());
        for (int n = 0; n < kManyRows; ++n)
            exec(*d, QStringLiteral("INSERT INTO T (W, N) VALUES ('start', %1)").arg(n));
        ASSERT_TRUE(d->workspace()->commitTrans());
    }
    QProcess programs[2];
    for (int i = 0; i < 2; ++i) {
        programs[i].start(QStringLiteral(FORM_SESSION_CHILD), {file, QStringLiteral("p%1").arg(i)});
        ASSERT_TRUE(programs[i].waitForStarted(30000));
        ASSERT_EQ(nextLineOf(programs[i]), QByteArray("ready"));
    }
    for (int n = 1; n <= 10; ++n) {
        for (QProcess &p : programs) {
            p.write(QByteArray("save ") + QByteArray::number(n) + '\n');
            ASSERT_EQ(nextLineOf(p), QByteArray("saved")) << "row " << n;
        }
    }
    for (QProcess &p : programs) {
        p.write("quit\n");
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    auto d = ws()->openDatabase(file, 0, true, QString());
    ASSERT_TRUE(d) << lastError();
    auto rs = d->openRecordset(QStringLiteral("SELECT count(*) FROM T WHERE W <> 'start'"), db::dbOpenSnapshot);
    ASSERT_TRUE(rs) << lastError();
    EXPECT_EQ(rs->value(0).toLong(), 20);
}

}  // namespace

namespace {

// A file made by another tool (`sqlite3`) with `schema`, opened by the engine.
struct ForeignFile {
    QTemporaryDir folder;
    QString file;
    std::unique_ptr<db::Database> d;
};
void makeForeignFile(ForeignFile &f, db::Workspace *ws, const char *schema)
{
    ASSERT_TRUE(f.folder.isValid());
    f.file = f.folder.filePath(QStringLiteral("Fremd.mdb"));
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(f.file).constData(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, schema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
    f.d = ws->openDatabase(f.file, 0, false, QString());
    ASSERT_TRUE(f.d);
}

// The same, and the rows `sql` gives there, read by sqlite3.
void makeForeignFile(ForeignFile &f, db::Workspace *ws, const char *schema, const char *sql, Rows &rows)
{
    ASSERT_NO_FATAL_FAILURE(makeForeignFile(f, ws, schema));
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(f.file).constData(), &raw), SQLITE_OK);
    rows = rawRows(raw, sql);
    sqlite3_close(raw);
}

const RecordsetKind kKeepingKinds[] = {
    {"dynaset", db::dbOpenDynaset},
    {"snapshot", db::dbOpenSnapshot},
};

qint64 rawCount(sqlite3 *raw, const QByteArray &sql)
{
    const Rows rows = rawRows(raw, sql);
    return rows.empty() ? -1 : rows.front().first;
}

}  // namespace

// An Edit or a Delete after a wait, where another connection removed the
// row shown meanwhile and a new row took its row id, while the table's key
// is not among the fields shown (or the table has none): it is refused as a
// deleted record and the new row is left as it is.
TEST_F(IdleStatements, AWriteAfterAWaitGoesOnlyIntoTheRowShown)
{
    struct Case {
        const char *name;
        const char *schema;
        const char *sql;     // its last row has the table's highest row id
        const char *change;  // the new row takes that row id
        const char *newRow;  // finds the new row
    };
    const Case cases[] = {
        {"a composite key not shown",
         "CREATE TABLE C (A TEXT, B INTEGER, V TEXT, PRIMARY KEY (A, B));"
         "INSERT INTO C VALUES ('x', 1, 'v1'), ('x', 2, 'v2'), ('x', 3, 'v3');",
         "SELECT A, V FROM C ORDER BY B",
         "DELETE FROM C WHERE B = 3; INSERT INTO C VALUES ('x', 5000, 'v3')", "SELECT B, V FROM C WHERE B = 5000"},
        {"a text key not shown",
         "CREATE TABLE S (K TEXT PRIMARY KEY, V TEXT, N INTEGER);"
         "INSERT INTO S VALUES ('k1', 'v1', 1), ('k2', 'v2', 2), ('k3', 'v3', 3);",
         "SELECT N, V FROM S ORDER BY K",
         "DELETE FROM S WHERE K = 'k3'; INSERT INTO S VALUES ('k9', 'v3', 3)", "SELECT N, V FROM S WHERE K = 'k9'"},
        {"no key",
         "CREATE TABLE U (K INTEGER, V TEXT);"
         "INSERT INTO U VALUES (1, 'v1'), (2, 'v2'), (3, 'v3');",
         "SELECT V AS W, V FROM U ORDER BY K",
         "DELETE FROM U WHERE K = 3; INSERT INTO U VALUES (7777, 'v3')", "SELECT K, V FROM U WHERE K = 7777"},
    };
    for (const Case &c : cases) {
        for (const bool deleting : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (deleting ? ", Delete" : ", Edit"));
            ForeignFile foreign;
            ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), c.schema)) << lastError();
            const QString &file = foreign.file;
            auto &d = foreign.d;
            auto rs = d->openRecordset(QString::fromLatin1(c.sql), db::dbOpenDynaset);
            ASSERT_TRUE(rs) << lastError();
            ASSERT_TRUE(rs->moveLast()) << lastError();
            ASSERT_EQ(rs->value(1).toString(), QStringLiteral("v3"));

            waitAsTheProgramDoes();
            Rows before;
            {
                Other other(file);
                ASSERT_TRUE(other.runs(QString::fromLatin1(c.change))) << sqlite3_errmsg(other.raw);
                before = rawRows(other.raw, c.newRow);
            }
            ASSERT_EQ(before.size(), size_t(1));

            if (deleting) {
                EXPECT_FALSE(rs->deleteRecord());
            } else {
                const bool written = rs->edit() && rs->setValue(1, vb::Variant(QStringLiteral("edited"))) && rs->update();
                EXPECT_FALSE(written);
            }
            EXPECT_EQ(engine->errors().number(), db::err::RecordDeleted) << lastError();
            Other other(file);
            EXPECT_EQ(rawRows(other.raw, c.newRow), before);
        }
    }
}

// On a table whose row id is not its key, a row that nobody else changed is
// updated and deleted, whatever the stored form of the values that tell it
// is the row read (its key's, or all its columns when it has none).
TEST_F(IdleStatements, AnUnchangedRowIsWrittenWhateverItsValuesAreStoredAs)
{
    struct Case {
        const char *name;
        const char *type;
        const char *stored;
    };
    const Case cases[] = {
        {"a text date", "DATETIME", "'2024-03-05 10:30:00'"},
        {"a BIT of 1", "BIT", "1"},
        {"a BLOB", "BLOB", "X'00FF10E4'"},
        {"a currency of 1.234567", "CURRENCY", "1.234567"},
        {"a text with trailing blanks", "VARCHAR(20)", "'abc   '"},
        {"a Latin-1 text another tool wrote", "TEXT", "CAST(X'4DFC6C6C6572' AS TEXT)"},
    };
    struct Shape {
        const char *name;
        const char *table;  // %1 the column type
    };
    const Shape shapes[] = {
        {"no key", "CREATE TABLE Y (V %1, N INTEGER)"},
        {"the value as key", "CREATE TABLE Y (V %1 PRIMARY KEY, N INTEGER)"},
    };
    for (const Shape &shape : shapes) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(shape.name) + ", " + c.name);
            const QByteArray oneRow = QStringLiteral("%1; INSERT INTO Y VALUES (%2, 1);")
                                          .arg(QString::fromLatin1(shape.table).arg(QString::fromLatin1(c.type)),
                                               QString::fromLatin1(c.stored))
                                          .toUtf8();
            ForeignFile foreign;
            ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), oneRow.constData())) << lastError();
            const QString &file = foreign.file;
            auto &d = foreign.d;
            auto rs = d->openRecordset(QStringLiteral("SELECT V, N FROM Y"), db::dbOpenDynaset);
            ASSERT_TRUE(rs) << lastError();
            ASSERT_TRUE(rs->updatable());
            ASSERT_TRUE(rs->edit()) << lastError();
            ASSERT_TRUE(rs->setValue(1, vb::Variant(qint64(2))));
            EXPECT_TRUE(rs->update()) << lastError();
            {
                Other other(file);
                EXPECT_EQ(rawCount(other.raw, "SELECT N, '' FROM Y"), 2);
            }
            EXPECT_TRUE(rs->deleteRecord()) << lastError();
            Other other(file);
            EXPECT_EQ(rawCount(other.raw, "SELECT count(*), '' FROM Y"), 0);
        }
    }
}

// MoveLast, MoveFirst (as the print jobs do), then a walk with a wait at row
// 500 while another connection adds two rows among them and removes one: the
// walk gives only rows of the open, each once and in order, or ends with its
// error; so does a walk back from the last row after another wait.
TEST_F(IdleStatements, AWalkAfterMoveLastAndAWaitGoesOnlyOverTheRowsOfItsOpen)
{
    constexpr int kAt = 500;
    struct Case {
        const char *name;
        const char *schema;
        const char *sql;
        const char *change;
        const char *changeAgain;
    };
    const Case cases[] = {
        {"a comma join",
         "CREATE TABLE A (ID INTEGER PRIMARY KEY AUTOINCREMENT, K INTEGER, V TEXT);"
         "CREATE TABLE B (ID INTEGER PRIMARY KEY AUTOINCREMENT, X INTEGER);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) "
         "INSERT INTO A (K, V) SELECT i, 'v' || i FROM n; INSERT INTO B (X) VALUES (1), (2);",
         "SELECT A.K, A.V || '/' || B.X FROM A, B WHERE B.X > 0 ORDER BY A.K, B.X",
         "INSERT INTO A (K, V) VALUES (0, 'new'), (1500, 'new'); DELETE FROM A WHERE K = 2200",
         "DELETE FROM A WHERE K = 2400"},
        {"a text-keyed table",
         "CREATE TABLE S (K TEXT PRIMARY KEY, V TEXT, N INTEGER);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2600) "
         "INSERT INTO S SELECT printf('%05d', i * 2), 'v' || i, i FROM n;",
         "SELECT N, V FROM S ORDER BY K",
         "INSERT INTO S VALUES ('00001', 'new', 0), ('03001', 'new', 0); DELETE FROM S WHERE N = 2200",
         "DELETE FROM S WHERE N = 2400"},
    };
    // Rows walked are those of the open in order, each once; without an
    // error, all of them but those removed meanwhile.
    auto checkWalk = [this](const Rows &walked, const Rows &open, const Rows &now, db::Recordset &rs) {
        size_t at = 0;
        for (const auto &row : walked) {
            while (at < open.size() && open[at] != row)
                ++at;
            ASSERT_LT(at, open.size()) << "a row not of the open, twice or out of order: " << row.first << " "
                                       << row.second.toStdString();
            ++at;
        }
        if (rs.walkFailed()) {
            EXPECT_NE(engine->errors().number(), 0);
            return;
        }
        for (const auto &row : open)
            if (std::find(now.begin(), now.end(), row) != now.end())
                EXPECT_TRUE(std::find(walked.begin(), walked.end(), row) != walked.end())
                    << "row " << row.first << " missing";
    };
    for (const Case &c : cases) {
        for (const RecordsetKind &kind : kKeepingKinds) {
            SCOPED_TRACE(std::string(c.name) + ", " + kind.name);
            const int type = kind.type;
            ForeignFile foreign;
            ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), c.schema)) << lastError();
            const QString &file = foreign.file;
            auto &d = foreign.d;
            Rows open;
            {
                Other other(file);
                open = rawRows(other.raw, c.sql);
            }
            ASSERT_GT(open.size(), size_t(db::RowRecordset::kKeptRows) + 500);
            auto rs = d->openRecordset(QString::fromLatin1(c.sql), type);
            ASSERT_TRUE(rs) << lastError();
            ASSERT_TRUE(rs->moveLast()) << lastError();
            ASSERT_TRUE(rs->moveFirst()) << lastError();
            Rows walked{shownRow(*rs)};
            while (walked.size() <= size_t(kAt) && rs->moveNext() && !rs->eof())
                walked.push_back(shownRow(*rs));

            waitAsTheProgramDoes();
            Rows now;
            {
                Other other(file);
                ASSERT_TRUE(other.runs(QString::fromLatin1(c.change))) << sqlite3_errmsg(other.raw);
                now = rawRows(other.raw, c.sql);
            }
            while (walked.size() <= open.size() && rs->moveNext() && !rs->eof())
                walked.push_back(shownRow(*rs));
            checkWalk(walked, open, now, *rs);

            waitAsTheProgramDoes();
            {
                Other other(file);
                ASSERT_TRUE(other.runs(QString::fromLatin1(c.changeAgain))) << sqlite3_errmsg(other.raw);
                now = rawRows(other.raw, c.sql);
            }
            Rows back;
            if (rs->moveLast()) {
                back.push_back(shownRow(*rs));
                while (back.size() <= open.size() && rs->movePrevious() && !rs->bof())
                    back.push_back(shownRow(*rs));
            }
            std::reverse(back.begin(), back.end());
            if (back.empty() || back.size() + 10 < now.size())
                EXPECT_NE(engine->errors().number(), 0) << "moving back stopped without a word";
            checkWalk(back, open, Rows(), *rs);
        }
    }
}

// After a wait, MoveFirst and MoveLast onto a row another connection removed
// meanwhile (a row kept, read ahead or read by key) land on the nearest row
// still there.
TEST_F(IdleStatements, MoveFirstAndMoveLastAfterAWaitPassOverRowsRemovedMeanwhile)
{
    constexpr int kRows = int(db::RowRecordset::kKeptRows) + 300;
    struct Case {
        const char *name;
        const char *schema;
        const char *sql;
        const char *remove;  // %1 the first N, %2 the last N removed
    };
    const QByteArray rows = QByteArray::number(kRows);
    const std::string counted = "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, N INTEGER, V TEXT);"
                                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                rows.toStdString() + " - 1) INSERT INTO T (N, V) SELECT i, 'v' || i FROM n;";
    const std::string texts = "CREATE TABLE T (K TEXT PRIMARY KEY, N INTEGER, V TEXT);"
                              "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                              rows.toStdString() + " - 1) INSERT INTO T SELECT printf('%05d', i), i, 'v' || i FROM n;";
    const Case cases[] = {
        {"rows counted up", counted.c_str(), "SELECT N, V FROM T ORDER BY N", "DELETE FROM T WHERE N IN (0, %1)"},
        {"a text key", texts.c_str(), "SELECT N, V FROM T ORDER BY K", "DELETE FROM T WHERE N IN (0, %1)"},
    };
    for (const Case &c : cases) {
        for (const RecordsetKind &kind : kKeepingKinds) {
            SCOPED_TRACE(std::string(c.name) + ", " + kind.name);
            ForeignFile foreign;
            ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), c.schema)) << lastError();
            auto rs = foreign.d->openRecordset(QString::fromLatin1(c.sql), kind.type);
            ASSERT_TRUE(rs) << lastError();
            ASSERT_TRUE(rs->move(kRows - 200)) << lastError();
            waitAsTheProgramDoes();
            {
                Other other(foreign.file);
                ASSERT_TRUE(other.runs(QString::fromLatin1(c.remove).arg(kRows - 1))) << sqlite3_errmsg(other.raw);
            }
            ASSERT_TRUE(rs->moveLast()) << lastError();
            EXPECT_EQ(rs->value(0).toLong(), kRows - 2);
            ASSERT_TRUE(rs->moveFirst()) << lastError();
            EXPECT_EQ(rs->value(0).toLong(), 1);
            if (kind.type == db::dbOpenDynaset) {
                EXPECT_TRUE(rs->edit()) << lastError();
                EXPECT_TRUE(rs->setValue(1, vb::Variant(QStringLiteral("edited"))));
                EXPECT_TRUE(rs->update()) << lastError();
            }
        }
    }
}

// The plan print's query (a join of plan, areas and lines with long texts)
// over more lines than a recordset holds in memory: MoveLast, the count,
// MoveFirst, a question (a wait) or none, then the walk while another
// workstation adds a line that sorts first and removes lines before and
// after the row reached, and the program waits again. The walk gives every
// row of the open once, in order, but those removed before the wait that
// comes before them, and ends without an error.
TEST_F(IdleStatements, APlanPrintPastTheHeldBytesGivesEveryRowOfItsOpenOnce)
{
    constexpr int kLines = 3000;
    constexpr int kAt = 1500;
    const std::string schema =
        "CREATE TABLE PLAN (ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT);"
        "CREATE TABLE AREA (ID INTEGER PRIMARY KEY AUTOINCREMENT, PLAN INTEGER, SORT INTEGER, NAME TEXT);"
        "CREATE TABLE LINE (ID INTEGER PRIMARY KEY AUTOINCREMENT, AREA INTEGER, POS INTEGER, WHAT MEMO, HOW MEMO);"
        "INSERT INTO PLAN (NAME) VALUES ('Station 1');"
        "INSERT INTO AREA (PLAN, SORT, NAME) VALUES (1, 10, 'Hände'), (1, 20, 'Flächen'), (1, 30, 'Geräte');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kLines) +
        ") INSERT INTO LINE (AREA, POS, WHAT, HOW) SELECT 1 + i % 3, i, "
        "'{\\rtf1 ' || i || ' ' || hex(randomblob(150)) || '}', '{\\rtf1 ' || hex(randomblob(100)) || '}' FROM n;";
    const char *sql = "SELECT LINE.ID, AREA.NAME || ': ' || LINE.WHAT, LINE.HOW, PLAN.NAME FROM PLAN, AREA, LINE "
                      "WHERE AREA.PLAN = PLAN.ID AND LINE.AREA = AREA.ID ORDER BY AREA.SORT, LINE.POS";
    const QString change = QStringLiteral(
                               "INSERT INTO AREA (PLAN, SORT, NAME) VALUES (1, 1, 'Zuerst');"
                               "INSERT INTO LINE (AREA, POS, WHAT, HOW) VALUES (last_insert_rowid(), 0, 'neu', 'neu');"
                               "DELETE FROM LINE WHERE ID IN (10, %1, %2)")
                               .arg(kLines - 10)
                               .arg(kLines / 2 + 7);
    for (const QString &form : {QString::fromLatin1(sql), bf::ofPlain(QString::fromLatin1(sql))})
    for (const bool question : {true, false}) {
        for (const RecordsetKind &kind : kKeepingKinds) {
            SCOPED_TRACE(form.toStdString() + ", " + kind.name +
                         (question ? ", a question before the walk" : ", no question"));
            ForeignFile foreign;
            ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), schema.c_str())) << lastError();
            Rows open;
            {
                Other other(foreign.file);
                open = rawRows(other.raw, sql);
            }
            ASSERT_EQ(open.size(), size_t(kLines));
            auto rs = foreign.d->openRecordset(form, kind.type);
            ASSERT_TRUE(rs) << lastError();
            auto *rows = dynamic_cast<db::RowRecordset *>(rs.get());
            ASSERT_TRUE(rows);
            rows->setHeldByteLimit(64 * 1024);
            ASSERT_TRUE(rs->moveLast()) << lastError();
            EXPECT_EQ(rs->recordCount(), kLines);
            ASSERT_TRUE(rs->moveFirst()) << lastError();
            if (question)
                waitAsTheProgramDoes();
            Rows walked{shownRow(*rs)};
            Rows now;
            while (walked.size() <= open.size() + 1 && rs->moveNext() && !rs->eof()) {
                walked.push_back(shownRow(*rs));
                if (walked.size() == size_t(kAt) && now.empty()) {
                    Other other(foreign.file);
                    ASSERT_TRUE(other.runs(change)) << sqlite3_errmsg(other.raw);
                    now = rawRows(other.raw, sql);
                    if (question)
                        waitAsTheProgramDoes();
                }
            }
            EXPECT_FALSE(rs->walkFailed()) << lastError();
            EXPECT_TRUE(rs->eof());
            Rows expected(open.begin(), open.begin() + kAt);
            for (size_t i = size_t(kAt); i < open.size(); ++i)
                if (!question || std::find(now.begin(), now.end(), open[i]) != now.end())
                    expected.push_back(open[i]);
            ASSERT_EQ(walked.size(), expected.size());
            EXPECT_TRUE(walked == expected) << "a row twice, missing or out of order";
        }
    }
}

// A join (its tables named by aliases, one keyed by its INTEGER PRIMARY
// KEY) of more rows than a recordset keeps, its rows past them held in the
// recordset's file: while the program waits another connection removes rows
// of its tables, the row current at the wait among them. Afterwards that
// row's bookmark tells it is deleted, and walks on and from the first row
// give the rows of the open that are still there, each once and in order.
TEST_F(IdleStatements, RowsOfAJoinRemovedDuringAWaitAreNotShownAfterIt)
{
    const char *schema = "CREATE TABLE A (ID INTEGER PRIMARY KEY AUTOINCREMENT, K INTEGER, V TEXT);"
                         "CREATE TABLE B (X INTEGER PRIMARY KEY, NAME TEXT);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                         "INSERT INTO A (K, V) SELECT i, 'v' || i FROM n;"
                         "INSERT INTO B VALUES (1, 'eins'), (2, 'zwei'), (3, 'drei');";
    const char *plain = "SELECT a.K, a.V || '/' || b.NAME FROM A a, B AS b WHERE b.X < 3 ORDER BY a.K, b.X";
    const QString forms[] = {
        QString::fromLatin1(plain),
        bf::selectAll("a.K, a.V || '/' || b.NAME", "A a, B AS b", "b.X < 3", "a.K, b.X"),
        // The builder's join of the same rows.
        bf::selectAll("a.K, a.V || '/' || b.NAME", bf::leftJoin(bf::tableAlias("A", "a"), "B", "b", "b.X<3"),
                      "b.X IS NOT NULL", "a.K, b.X"),
    };
    for (const QString &form : forms)
    for (const RecordsetKind &kind : kKeepingKinds) {
        SCOPED_TRACE(form.toStdString() + ", " + kind.name);
        const QByteArray sql = form.toUtf8();
        ForeignFile foreign;
        Rows open;
        ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), schema, plain, open)) << lastError();
        auto rs = foreign.d->openRecordset(form, kind.type);
        ASSERT_TRUE(rs) << lastError();
        dynamic_cast<db::RowRecordset &>(*rs).setHeldByteLimit(4 * 1024);
        ASSERT_TRUE(rs->move(2500)) << lastError();
        const std::pair<qint64, QString> current = shownRow(*rs);
        const db::Bookmark mark = rs->bookmark();
        waitAsTheProgramDoes();
        Rows now;
        {
            Other other(foreign.file);
            ASSERT_TRUE(other.runs(QStringLiteral("DELETE FROM A WHERE K IN (7, 1100, %1, %2);"
                                                  "DELETE FROM B WHERE X = 2")
                                       .arg(current.first)
                                       .arg(current.first + 10)))
                << sqlite3_errmsg(other.raw);
            now = rawRows(other.raw, sql);
        }
        ASSERT_LT(now.size(), open.size() / 2 + 10);
        EXPECT_FALSE(rs->setBookmark(mark));
        EXPECT_EQ(engine->errors().number(), db::err::RecordDeleted);

        const auto at = std::find(open.begin(), open.end(), current);
        ASSERT_NE(at, open.end());
        Rows after;
        std::copy_if(at + 1, open.end(), std::back_inserter(after),
                     [&](const auto &row) { return std::find(now.begin(), now.end(), row) != now.end(); });
        Rows walked;
        while (walked.size() <= open.size() && rs->moveNext() && !rs->eof())
            walked.push_back(shownRow(*rs));
        EXPECT_FALSE(rs->walkFailed()) << lastError();
        EXPECT_TRUE(walked == after) << "walked on: " << walked.size() << " rows, " << after.size() << " still there";

        walked.clear();
        for (bool more = rs->moveFirst(); more && !rs->eof() && walked.size() <= open.size(); more = rs->moveNext())
            walked.push_back(shownRow(*rs));
        EXPECT_FALSE(rs->walkFailed()) << lastError();
        EXPECT_TRUE(walked == now) << "from the first: " << walked.size() << " rows, " << now.size()
                                   << " still there";
    }
}

// Rows of long texts in a table without a key, fewer than a recordset keeps
// but more than the bytes it holds in memory: the rows past those bytes are
// not kept as values (they go to the recordset's file), and MoveLast, a
// wait, a walk back to the first row and an Edit of a row past them give
// and write the rows of the open.
TEST_F(IdleStatements, RowsOfLongTextsAreKeptOnlyWithinTheBytesHeldInMemory)
{
    constexpr int kRows = 60;
    const char *schema = "CREATE TABLE BILD (N INTEGER, DATEN TEXT);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
                         "INSERT INTO BILD SELECT i, hex(randomblob(10000)) FROM n;";
    const char *sql = "SELECT N, DATEN FROM BILD";
    for (const QString &form : {QString::fromLatin1(sql), bf::ofPlain(QString::fromLatin1(sql))})
    for (const RecordsetKind &kind : kKeepingKinds) {
        SCOPED_TRACE(form.toStdString() + ", " + kind.name);
        ForeignFile foreign;
        Rows open;
        ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), schema, sql, open)) << lastError();
        ASSERT_EQ(open.size(), size_t(kRows));
        auto rs = foreign.d->openRecordset(form, kind.type);
        ASSERT_TRUE(rs) << lastError();
        auto &rows = dynamic_cast<db::RowRecordset &>(*rs);
        rows.setHeldByteLimit(400 * 1024);  // about ten rows
        ASSERT_TRUE(rs->moveLast()) << lastError();
        EXPECT_LT(rows.keptRowLimit(), 15);
        waitAsTheProgramDoes();
        Rows back{shownRow(*rs)};
        while (back.size() <= open.size() && rs->movePrevious() && !rs->bof())
            back.push_back(shownRow(*rs));
        std::reverse(back.begin(), back.end());
        EXPECT_TRUE(back == open) << back.size() << " rows walked back";
        if (kind.type != db::dbOpenDynaset)
            continue;
        ASSERT_TRUE(rs->moveFirst()) << lastError();
        ASSERT_TRUE(rs->move(50)) << lastError();
        ASSERT_EQ(rs->value(0).toLong(), 51);
        ASSERT_TRUE(rs->edit()) << lastError();
        ASSERT_TRUE(rs->setValue(1, vb::Variant(QStringLiteral("neu"))));
        ASSERT_TRUE(rs->update()) << lastError();
        Other other(foreign.file);
        const Rows now = rawRows(other.raw, "SELECT N, DATEN FROM BILD WHERE DATEN = 'neu'");
        ASSERT_EQ(now.size(), size_t(1));
        EXPECT_EQ(now.front().first, 51);
    }
}

// On a table whose row id another row can take (INTEGER PRIMARY KEY without
// AUTOINCREMENT; INTEGER PRIMARY KEY DESC, which is not the row id; an
// AUTOINCREMENT key another tool gives again), another connection removes
// the row shown and a new row takes its row id: a Delete after the wait, an
// Edit after it, and an Edit before it whose Update comes after it are
// refused and leave the new row as it is. With nothing changed meanwhile
// each of them writes the row shown.
TEST_F(IdleStatements, AWriteAfterAWaitNeverReachesARecordThatTookTheRowId)
{
    struct Shape {
        const char *name;
        const char *schema;
        const char *change;  // the new row takes the last row's row id
    };
    const Shape shapes[] = {
        {"INTEGER PRIMARY KEY", "CREATE TABLE R (K INTEGER PRIMARY KEY, V TEXT)",
         "DELETE FROM R WHERE K = 3; INSERT INTO R (V) VALUES ('other')"},
        {"INTEGER PRIMARY KEY DESC", "CREATE TABLE R (K INTEGER PRIMARY KEY DESC, V TEXT)",
         "DELETE FROM R WHERE K = 3; INSERT INTO R (K, V) VALUES (5000, 'other')"},
        {"AUTOINCREMENT, the id given again", "CREATE TABLE R (K INTEGER PRIMARY KEY AUTOINCREMENT, V TEXT)",
         "DELETE FROM R WHERE K = 3; INSERT INTO R (K, V) VALUES (3, 'other')"},
        {"INTEGER PRIMARY KEY, a record with the same values shown",
         "CREATE TABLE R (K INTEGER PRIMARY KEY, V TEXT, W TEXT)",
         "DELETE FROM R WHERE K = 3; INSERT INTO R (K, V, W) VALUES (3, 'v3', 'other')"},
    };
    enum Write { Delete, EditAfter, UpdateAfter };
    const std::pair<Write, const char *> writes[] = {
        {Delete, "Delete after the wait"},
        {EditAfter, "Edit and Update after the wait"},
        {UpdateAfter, "Edit before the wait, Update after it"},
    };
    const char *plain = "SELECT K, V FROM R ORDER BY K";
    for (const QString &sql : {QString::fromLatin1(plain), bf::ofPlain(QString::fromLatin1(plain))}) {
    for (const Shape &shape : shapes) {
        for (const auto &[write, writeName] : writes) {
            for (const bool taken : {true, false}) {
                SCOPED_TRACE(sql.toStdString() + ", " + shape.name + ", " + writeName +
                             (taken ? ", row id taken" : ", unchanged"));
                const std::string schema = std::string(shape.schema) +
                                           "; INSERT INTO R (K, V) VALUES (1, 'v1'), (2, 'v2'), (3, 'v3');";
                ForeignFile foreign;
                ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), schema.c_str())) << lastError();
                auto rs = foreign.d->openRecordset(sql, db::dbOpenDynaset);
                ASSERT_TRUE(rs) << lastError();
                ASSERT_TRUE(rs->updatable());
                ASSERT_TRUE(rs->moveLast()) << lastError();
                ASSERT_EQ(rs->value(1).toString(), QStringLiteral("v3"));
                if (write == UpdateAfter)
                    ASSERT_TRUE(rs->edit()) << lastError();

                waitAsTheProgramDoes();
                Rows before;
                {
                    Other other(foreign.file);
                    if (taken)
                        ASSERT_TRUE(other.runs(QString::fromLatin1(shape.change))) << sqlite3_errmsg(other.raw);
                    before = rawRows(other.raw, "SELECT rowid, K || '/' || V FROM R ORDER BY rowid");
                }

                bool written = false;
                if (write == Delete) {
                    written = rs->deleteRecord();
                } else {
                    written = (write == UpdateAfter || rs->edit()) &&
                              rs->setValue(1, vb::Variant(QStringLiteral("edited"))) && rs->update();
                }
                Other other(foreign.file);
                const Rows after = rawRows(other.raw, "SELECT rowid, K || '/' || V FROM R ORDER BY rowid");
                if (taken) {
                    EXPECT_FALSE(written);
                    const int number = engine->errors().number();
                    EXPECT_TRUE(number == db::err::RecordDeleted || number == db::err::DataChanged) << lastError();
                    EXPECT_EQ(after, before);
                } else {
                    EXPECT_TRUE(written) << lastError();
                    EXPECT_EQ(rawCount(other.raw, write == Delete ? "SELECT count(*), '' FROM R"
                                                                  : "SELECT count(*), '' FROM R WHERE V = 'edited'"),
                              write == Delete ? 2 : 1);
                }
            }
        }
    }
    }
}

// A walk done to its end by MoveNext, MoveFirst and a wait: the walk again
// gives every row, past the kept ones too, whether their keys find them
// again or they are held.
TEST_F(IdleStatements, AWalkAgainAfterTheEndAndAWaitGivesEveryRow)
{
    constexpr int kRows = 5000;
    for (const char *sql : {kRowsOfATable, kComputedRows}) {
        for (const RecordsetKind &kind : kKeepingKinds) {
            SCOPED_TRACE(std::string(sql) + ", " + kind.name);
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            auto d = fileWithRows(folder.filePath(QStringLiteral("Meravo50.mdb")), kRows);
            ASSERT_TRUE(d) << lastError();
            auto rs = d->openRecordset(QString::fromLatin1(sql), kind.type);
            ASSERT_TRUE(rs) << lastError();
            while (!rs->eof())
                ASSERT_TRUE(rs->moveNext()) << lastError();
            ASSERT_TRUE(rs->moveFirst()) << lastError();
            waitAsTheProgramDoes();
            int next = 0;
            for (; !rs->eof() && next <= kRows; rs->moveNext(), ++next)
                ASSERT_EQ(rs->value(0).toLong(), next);
            EXPECT_FALSE(rs->walkFailed()) << lastError();
            EXPECT_EQ(next, kRows);
        }
    }
}

// The row current at a wait, past the kept ones, removed meanwhile: a move
// onto it lands on the nearest row still there, and its bookmark tells it
// is deleted.
TEST_F(IdleStatements, AMoveOntoTheRowCurrentAtAWaitPassesOverItWhenItWasRemoved)
{
    constexpr int kRows = int(db::RowRecordset::kKeptRows) + 300;
    for (const RecordsetKind &kind : kKeepingKinds) {
        SCOPED_TRACE(kind.name);
        ListAtRow list;
        ASSERT_NO_FATAL_FAILURE(openListAt(list, kRows, kRowsOfATable, kind.type, 0));
        db::Recordset *rs = list.rs.get();
        ASSERT_TRUE(rs->moveLast()) << lastError();
        ASSERT_EQ(rs->value(0).toLong(), kRows - 1);
        const db::Bookmark last = rs->bookmark();
        waitAsTheProgramDoes();
        {
            Other other(list.file);
            ASSERT_TRUE(other.runs(QStringLiteral("DELETE FROM T WHERE N = %1").arg(kRows - 1)));
        }
        EXPECT_FALSE(rs->setBookmark(last));
        EXPECT_EQ(engine->errors().number(), db::err::RecordDeleted);
        ASSERT_TRUE(rs->moveLast()) << lastError();
        EXPECT_EQ(rs->value(0).toLong(), kRows - 2);
    }
}

// A typed query's ORDER BY a column number sorts by its own columns, also
// where the recordset reads a row id (and an identity) with each row.
TEST_F(IdleStatements, OrderByAColumnNumberSortsByTheQuerysOwnColumns)
{
    struct Case {
        const char *name;
        const char *schema;
    };
    const Case cases[] = {
        {"rows counted up", "CREATE TABLE R (K INTEGER PRIMARY KEY AUTOINCREMENT, V TEXT, W INTEGER)"},
        {"no key", "CREATE TABLE R (K INTEGER, V TEXT, W INTEGER)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string schema =
            std::string(c.schema) + "; INSERT INTO R VALUES (1, 'b', 2), (2, 'c', 1), (3, 'a', 1), (4, 'd', 2);";
        ForeignFile foreign;
        ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), schema.c_str())) << lastError();
        auto rs = foreign.d->openRecordset(QStringLiteral("SELECT V, W FROM R ORDER BY 2 DESC, 1"), db::dbOpenDynaset);
        ASSERT_TRUE(rs) << lastError();
        QString order;
        for (; !rs->eof(); rs->moveNext())
            order += rs->value(0).toString();
        EXPECT_EQ(order, QStringLiteral("bdac"));
    }
}

namespace {

// A file for the statement builder's forms: a table whose rows are counted
// up (A), one joined to it (B), a bracketed name, an INTEGER PRIMARY KEY
// table (P) and one without a key (U), 30 rows each.
const char kBuilderSchema[] =
    "CREATE TABLE A (ID INTEGER PRIMARY KEY AUTOINCREMENT, K INTEGER, V TEXT);"
    "CREATE TABLE B (ID INTEGER PRIMARY KEY AUTOINCREMENT, A_ID INTEGER, X TEXT);"
    "CREATE TABLE [Geräte Liste] (ID INTEGER PRIMARY KEY AUTOINCREMENT, K INTEGER, NAME TEXT);"
    "CREATE TABLE P (K INTEGER PRIMARY KEY, V TEXT, W TEXT);"
    "CREATE TABLE U (K INTEGER, V TEXT);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
    "INSERT INTO A (K, V) SELECT i, 'v' || i FROM n;"
    "INSERT INTO B (A_ID, X) SELECT ID, 'x' || K FROM A;"
    "INSERT INTO [Geräte Liste] (K, NAME) SELECT K, 'g' || K FROM A;"
    "INSERT INTO P SELECT K, 'v' || K, 'w' FROM A;"
    "INSERT INTO U SELECT K, 'v' || K FROM A;";

}  // namespace

// Every form of statement the program's builder writes (SELECT  ALL with its
// two blanks, TOP n, aliases, bracketed names, comma lists and bracketed
// joins) takes the recordset's checked path: while the program waits another
// connection removes the row with K 20 (or the joined row of it), and the
// walk after the wait does not give it (but gives the row that lost only its
// partner of a LEFT JOIN, which the statement still gives). A DISTINCT form, whose rows are made
// of others, says that it is not checked.
TEST_F(IdleStatements, EveryFormOfTheStatementBuilderIsCheckedAfterAWait)
{
    struct Case {
        const char *name;
        QString sql;  // its first column is K
        const char *remove;
        bool checked;
        // The row of K 20 lost only its partner of a LEFT JOIN: the statement
        // still gives it, and so does the walk.
        bool stays = false;
    };
    const QString joins = bf::leftJoin(bf::leftJoin("A", "B", "", "A.ID=B.A_ID"), "[Geräte Liste]", "g", "A.K=g.K");
    const Case cases[] = {
        {"the key not shown", bf::selectAll("K, V", "A", "K > 0", "V"), "DELETE FROM A WHERE K = 20", true},
        {"all columns", bf::selectAll("*", "A", QString(), "K"), "DELETE FROM A WHERE K = 20", true},
        {"TOP n", bf::selectAll(bf::top(25, "K, V"), "A", QString(), "K"), "DELETE FROM A WHERE K = 20", true},
        {"aliases and a bracketed name",
         bf::selectAll(bf::fieldAlias("g.K", "NR") + ", g.NAME", bf::tableAlias("[Geräte Liste]", "g"), QString(),
                       "NR"),
         "DELETE FROM [Geräte Liste] WHERE K = 20", true},
        {"an INTEGER PRIMARY KEY", bf::selectAll("K, V", "P", QString(), "K"), "DELETE FROM P WHERE K = 20", true},
        {"no key", bf::selectAll("K, V", "U", QString(), "K"), "DELETE FROM U WHERE K = 20", true},
        {"a comma list", bf::selectAll("A.K, B.X", "A, B", "B.A_ID = A.ID", "A.K"), "DELETE FROM B WHERE X = 'x20'",
         true},
        {"joins", bf::selectAll("A.K, B.X, g.NAME", joins, QString(), "A.K"), "DELETE FROM B WHERE X = 'x20'", true,
         true},
        {"joins, a row of the last table removed", bf::selectAll("A.K, g.NAME", joins, "A.K < 100", "A.K"),
         "DELETE FROM [Geräte Liste] WHERE K = 20", true, true},
        {"joins, a row of the first table removed", bf::selectAll("A.K, g.NAME", joins, "A.K < 100", "A.K"),
         "DELETE FROM A WHERE K = 20", true},
        {"DISTINCT", bf::select("DISTINCT", "K", "A", QString(), "K"), "DELETE FROM A WHERE K = 20", false},
        {"DISTINCTROW", bf::select("DISTINCTROW", "K, V", "A", QString(), "K"), "DELETE FROM A WHERE K = 20", false},
    };
    for (const Case &c : cases) {
        for (const RecordsetKind &kind : kKeepingKinds) {
            SCOPED_TRACE(std::string(c.name) + ", " + kind.name + ": " + c.sql.toStdString());
            ForeignFile foreign;
            ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), kBuilderSchema)) << lastError();
            auto rs = foreign.d->openRecordset(c.sql, kind.type);
            ASSERT_TRUE(rs) << lastError();
            auto &rows = dynamic_cast<db::RowRecordset &>(*rs);
            if (!c.checked) {
                EXPECT_FALSE(rows.uncheckedAfterWait().isEmpty());
                continue;
            }
            EXPECT_EQ(rows.uncheckedAfterWait(), QString());
            ASSERT_TRUE(rs->move(3)) << lastError();
            waitAsTheProgramDoes();
            {
                Other other(foreign.file);
                ASSERT_TRUE(other.runs(QString::fromUtf8(c.remove))) << sqlite3_errmsg(other.raw);
            }
            std::vector<qint64> walked;
            while (walked.size() < 40 && rs->moveNext() && !rs->eof())
                walked.push_back(rs->value(0).toLong());
            EXPECT_FALSE(rs->walkFailed()) << lastError();
            EXPECT_EQ(std::count(walked.begin(), walked.end(), 20), c.stays ? 1 : 0)
                << (c.stays ? "the row the statement still gives was passed over" : "the row removed was given");
            EXPECT_EQ(std::count(walked.begin(), walked.end(), 21), 1);
        }
    }
}

// A walk whose rows are made of others (DISTINCT, GROUP BY, a derived table)
// cannot be checked after a wait: while the program waits another workstation
// holds a write that removes a row, and the walk on ends with the reason
// (told in German by the program's callers), never with a partial or doubled
// list taken as whole. Without a wait the same walk gives all its rows.
TEST_F(IdleStatements, AWalkThatCannotBeCheckedAfterAWaitEndsWithTheReason)
{
    const QString forms[] = {
        bf::select("DISTINCT", "K", "A", QString(), "K"),
        QStringLiteral("SELECT K, COUNT(*) AS C FROM A GROUP BY K ORDER BY K"),
        QStringLiteral("SELECT K FROM (SELECT K FROM A WHERE K > 0) ORDER BY K"),
    };
    for (const QString &sql : forms) {
        for (const RecordsetKind &kind : kRecordsetKinds) {
            SCOPED_TRACE(std::string(kind.name) + ": " + sql.toStdString());
            ForeignFile foreign;
            ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), kBuilderSchema)) << lastError();
            {
                auto rs = foreign.d->openRecordset(sql, kind.type);
                ASSERT_TRUE(rs) << lastError();
                int rows = 0;
                for (; !rs->eof(); rs->moveNext())
                    ++rows;
                EXPECT_EQ(rows, 30);
                EXPECT_FALSE(rs->walkFailed()) << lastError();
            }
            auto rs = foreign.d->openRecordset(sql, kind.type);
            ASSERT_TRUE(rs) << lastError();
            ASSERT_FALSE(dynamic_cast<db::RowRecordset &>(*rs).uncheckedAfterWait().isEmpty());
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(rs->moveNext()) << lastError();
            Other other(foreign.file);
            ASSERT_TRUE(other.runs(QStringLiteral("BEGIN IMMEDIATE; DELETE FROM A WHERE K = 20")))
                << sqlite3_errmsg(other.raw);
            waitAsTheProgramDoes();
            std::vector<qint64> walked;
            while (walked.size() < 40 && rs->moveNext() && !rs->eof())
                walked.push_back(rs->value(0).toLong());
            EXPECT_TRUE(walked.empty()) << "the walk went on with rows that may be wrong";
            EXPECT_TRUE(rs->eof());
            EXPECT_TRUE(rs->walkFailed());
            EXPECT_EQ(engine->errors().number(), db::err::RowsUncheckedAfterWait);
            EXPECT_FALSE(engine->errors().description().isEmpty());
            // Moving back does not give the rows either: the walk is over.
            EXPECT_FALSE(rs->moveFirst());
            EXPECT_TRUE(rs->walkFailed());
            ASSERT_TRUE(other.runs(QStringLiteral("ROLLBACK"))) << sqlite3_errmsg(other.raw);
        }
    }
}

// Computed columns over one table: while the program waits another
// workstation removes the row with K 20 and edits the row with K 21. Where
// the table's row ids stay with their rows (counted up, or its INTEGER
// PRIMARY KEY) each row held is checked by its row id, read with it: the
// walk on gives every other row once, in order, as it was read (as a join's
// rows are), and passes over the row removed. Where they do not (a table
// without a key, whose row ids a VACUUM renumbers) the walk ends at its next
// move with the reason, never going on with rows that may be wrong. Both
// with the rows kept in memory and past what a recordset keeps and holds.
TEST_F(IdleStatements, AWalkOfComputedColumnsOfOneTableIsCheckedOrEndsAfterAWait)
{
    struct Case {
        const char *name;
        const char *table;
        bool checked;
    };
    const Case cases[] = {
        {"rows counted up", "A", true},
        {"an INTEGER PRIMARY KEY", "P", true},
        {"no key", "U", false},
    };
    struct Limit {
        const char *name;
        qint64 keptRows;
        qint64 heldBytes;
    };
    const Limit limits[] = {{"rows kept", -1, -1}, {"rows past those kept and held in memory", 4, 512}};
    const auto restore = qScopeGuard([] { db::limitNewRecordsets(-1, -1); });
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.table);
        const QString forms[] = {
            QStringLiteral("SELECT K, V, K * 2 AS TWICE FROM %1 ORDER BY K").arg(table),
            bf::selectAll("K, V, K * 2 AS TWICE", table, "K > 0", "K"),
        };
        for (const QString &sql : forms) {
            for (const Limit &limit : limits) {
                for (const RecordsetKind &kind : kRecordsetKinds) {
                    SCOPED_TRACE(std::string(c.name) + ", " + limit.name + ", " + kind.name + ": " +
                                 sql.toStdString());
                    db::limitNewRecordsets(limit.keptRows, limit.heldBytes);
                    ForeignFile foreign;
                    ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), kBuilderSchema)) << lastError();
                    auto rs = foreign.d->openRecordset(sql, kind.type);
                    ASSERT_TRUE(rs) << lastError();
                    EXPECT_EQ(dynamic_cast<db::RowRecordset &>(*rs).uncheckedAfterWait().isEmpty(), c.checked)
                        << dynamic_cast<db::RowRecordset &>(*rs).uncheckedAfterWait().toStdString();
                    ASSERT_TRUE(rs->move(3)) << lastError();
                    ASSERT_EQ(rs->value(0).toLong(), 4);
                    waitAsTheProgramDoes();
                    {
                        Other other(foreign.file);
                        ASSERT_TRUE(other.runs(QStringLiteral("DELETE FROM %1 WHERE K = 20; "
                                                              "UPDATE %1 SET V = 'edited' WHERE K = 21")
                                                   .arg(table)))
                            << sqlite3_errmsg(other.raw);
                    }
                    std::vector<qint64> walked;
                    bool moved = true;
                    while (walked.size() < 40 && (moved = rs->moveNext()) && !rs->eof()) {
                        const qint64 k = rs->value(0).toLong();
                        walked.push_back(k);
                        EXPECT_EQ(rs->value(1).toString(), QStringLiteral("v%1").arg(k)) << "row " << k;
                        EXPECT_EQ(rs->value(2).toLong(), 2 * k) << "row " << k;
                    }
                    if (!c.checked) {
                        EXPECT_TRUE(walked.empty()) << "the walk went on with rows that may be wrong";
                        EXPECT_FALSE(moved);
                        EXPECT_TRUE(rs->eof());
                        EXPECT_TRUE(rs->walkFailed());
                        EXPECT_EQ(engine->errors().number(), db::err::RowsUncheckedAfterWait);
                        EXPECT_TRUE(engine->errors().description().contains(QStringLiteral("row id")))
                            << engine->errors().description().toStdString();
                        continue;
                    }
                    EXPECT_TRUE(moved) << lastError();
                    EXPECT_FALSE(rs->walkFailed()) << lastError();
                    std::vector<qint64> expected;
                    for (qint64 k = 5; k <= 30; ++k)
                        if (k != 20)
                            expected.push_back(k);
                    EXPECT_EQ(walked, expected);
                }
            }
        }
    }
}

// The plan print's join as the builder writes it (its tables as a comma list,
// the relations in its conditions): while the options dialog waits another
// workstation removes a line's relation to the area; the line is not given
// as current, the others are, each once and in order.
TEST_F(IdleStatements, APlanPrintInTheBuildersFormDoesNotGiveALineWhoseRelationWasRemoved)
{
    const char *schema =
        "CREATE TABLE MV_BEREICH (BA_RECID INTEGER PRIMARY KEY AUTOINCREMENT, BA_BEZEICH TEXT, BA_NOPRINT INTEGER);"
        "CREATE TABLE MV_GRUPPEN (GRP_RECID INTEGER PRIMARY KEY AUTOINCREMENT, GRP_BEZEICH TEXT, GRP_GRUPPE INTEGER, "
        "GRP_POSITION INTEGER);"
        "CREATE TABLE MV_PLAN (PLA_RECID INTEGER PRIMARY KEY AUTOINCREMENT, PLA_WIE MEMO, PLA_OBJEKT INTEGER);"
        "CREATE TABLE MV_PLANRELA (PR_RECID INTEGER PRIMARY KEY AUTOINCREMENT, PR_STATION INTEGER, PR_GRUPPE INTEGER, "
        "PR_PLAN INTEGER, PR_POSITION INTEGER);"
        "CREATE TABLE MV_OBJEKT (CHE_RECID INTEGER PRIMARY KEY AUTOINCREMENT, CHE_BEZEICH TEXT);"
        "INSERT INTO MV_BEREICH (BA_BEZEICH, BA_NOPRINT) VALUES ('Station 1', 0);"
        "INSERT INTO MV_GRUPPEN (GRP_BEZEICH, GRP_GRUPPE, GRP_POSITION) VALUES ('Hände', 201, 1);"
        "INSERT INTO MV_OBJEKT (CHE_BEZEICH) VALUES ('Waschbecken');"
        "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 139) "
        "INSERT INTO MV_PLAN (PLA_RECID, PLA_WIE, PLA_OBJEKT) SELECT i, 'Zeile ' || i || ' ' || hex(randomblob(200)), "
        "1 FROM n;"
        "INSERT INTO MV_PLANRELA (PR_RECID, PR_STATION, PR_GRUPPE, PR_PLAN, PR_POSITION) "
        "SELECT PLA_RECID, 1, 1, PLA_RECID, PLA_RECID FROM MV_PLAN;";
    const QString sql = bf::selectAll(
        "BA_RECID, GRP_BEZEICH, PR_POSITION, PLA_RECID, PLA_WIE, CHE_BEZEICH",
        "MV_PLANRELA, MV_PLAN, MV_GRUPPEN, MV_OBJEKT, MV_BEREICH",
        "PR_STATION IN (1) AND PR_GRUPPE IN (1) AND PLA_RECID = PR_PLAN AND PLA_OBJEKT = CHE_RECID AND "
        "PR_GRUPPE = GRP_RECID AND GRP_GRUPPE = 201 AND PR_STATION = BA_RECID AND BA_NOPRINT =0",
        "BA_BEZEICH, GRP_POSITION, PR_POSITION");
    // Few rows kept and held in memory, as on a long plan.
    db::limitNewRecordsets(4, 512);
    const auto restore = qScopeGuard([] { db::limitNewRecordsets(-1, -1); });
    for (const bool moveLastFirst : {false, true}) {
        SCOPED_TRACE(moveLastFirst ? "MoveLast and MoveFirst before the dialog" : "the first row read");
        ForeignFile foreign;
        ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), schema)) << lastError();
        auto rs = foreign.d->openRecordset(sql, db::dbOpenSnapshot);
        ASSERT_TRUE(rs) << lastError();
        EXPECT_EQ(dynamic_cast<db::RowRecordset &>(*rs).uncheckedAfterWait(), QString());
        if (moveLastFirst) {
            ASSERT_TRUE(rs->moveLast()) << lastError();
            ASSERT_EQ(rs->recordCount(), 40);
            ASSERT_TRUE(rs->moveFirst()) << lastError();
        }
        waitAsTheProgramDoes();
        {
            Other other(foreign.file);
            ASSERT_TRUE(other.runs(QStringLiteral("DELETE FROM MV_PLANRELA WHERE PR_RECID = 120")))
                << sqlite3_errmsg(other.raw);
        }
        std::vector<qint64> lines;
        for (; !rs->eof() && lines.size() <= 40; rs->moveNext())
            lines.push_back(rs->value(3).toLong());
        EXPECT_FALSE(rs->walkFailed()) << lastError();
        std::vector<qint64> expected;
        for (qint64 line = 100; line < 140; ++line)
            if (line != 120)
                expected.push_back(line);
        EXPECT_EQ(lines, expected);
    }
}

// The catalogue list print's walk over entries with long memos, more bytes
// than a recordset keeps (so it keeps fewer rows than its row bound): MoveLast,
// the count, MoveFirst and the walk, while another workstation saves an
// entry that sorts first, with no wait in between; every entry of the open
// comes once, in order.
TEST_F(IdleStatements, ACatalogueListWalkedWhileAnotherSavesGivesEveryEntryOnce)
{
    constexpr int kEntries = 1500;
    const std::string schema =
        "CREATE TABLE MV_DESINFEKT (DES_RECID INTEGER PRIMARY KEY AUTOINCREMENT, DES_BEZEICH TEXT, DES_MEMO1 MEMO, "
        "DES_MEMO2 MEMO);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kEntries) +
        ") INSERT INTO MV_DESINFEKT (DES_BEZEICH, DES_MEMO1, DES_MEMO2) SELECT printf('Mittel %05d', i), "
        "hex(randomblob(400)), hex(randomblob(400)) FROM n;";
    const char *plain = "SELECT * FROM MV_DESINFEKT ORDER BY DES_BEZEICH";
    // The memos take more than the recordset holds in memory.
    db::limitNewRecordsets(-1, 256 * 1024);
    const auto restore = qScopeGuard([] { db::limitNewRecordsets(-1, -1); });
    for (const QString &sql : {QString::fromLatin1(plain), bf::ofPlain(QString::fromLatin1(plain))}) {
        for (const RecordsetKind &kind : kKeepingKinds) {
            SCOPED_TRACE(sql.toStdString() + ", " + kind.name);
            ForeignFile foreign;
            ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), schema.c_str())) << lastError();
            auto rs = foreign.d->openRecordset(sql, kind.type);
            ASSERT_TRUE(rs) << lastError();
            ASSERT_TRUE(rs->moveLast()) << lastError();
            ASSERT_EQ(rs->recordCount(), kEntries);
            EXPECT_LT(dynamic_cast<db::RowRecordset &>(*rs).keptRowLimit(), kEntries / 2);
            ASSERT_TRUE(rs->moveFirst()) << lastError();
            std::vector<qint64> walked;
            for (; !rs->eof() && walked.size() <= size_t(kEntries); rs->moveNext()) {
                walked.push_back(rs->value(0).toLong());
                if (walked.size() == 10) {
                    Other other(foreign.file);
                    ASSERT_TRUE(other.runs(QStringLiteral(
                        "INSERT INTO MV_DESINFEKT (DES_BEZEICH, DES_MEMO1) VALUES ('Aaa zuerst', 'neu')")))
                        << sqlite3_errmsg(other.raw);
                }
            }
            EXPECT_FALSE(rs->walkFailed()) << lastError();
            std::vector<qint64> expected(kEntries);
            std::iota(expected.begin(), expected.end(), 1);
            EXPECT_TRUE(walked == expected) << walked.size() << " entries walked";
        }
    }
}

// In a table without a key, a row another user changed during a wait is
// still a row of the open: the walk after the wait gives it, as it was.
TEST_F(IdleStatements, ARowAnotherUserChangedInATableWithoutAKeyStaysInTheWalk)
{
    const char *schema = "CREATE TABLE U (K INTEGER, V TEXT);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                         "INSERT INTO U SELECT i, 'v' || i FROM n;";
    const char *plain = "SELECT K, V FROM U";
    db::limitNewRecordsets(50, 4096);
    const auto restore = qScopeGuard([] { db::limitNewRecordsets(-1, -1); });
    for (const QString &sql : {QString::fromLatin1(plain), bf::ofPlain(QString::fromLatin1(plain))}) {
        for (const RecordsetKind &kind : kKeepingKinds) {
            SCOPED_TRACE(sql.toStdString() + ", " + kind.name);
            ForeignFile foreign;
            Rows open;
            ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), schema, plain, open)) << lastError();
            auto rs = foreign.d->openRecordset(sql, kind.type);
            ASSERT_TRUE(rs) << lastError();
            ASSERT_TRUE(rs->moveLast()) << lastError();
            ASSERT_TRUE(rs->moveFirst()) << lastError();
            waitAsTheProgramDoes();
            {
                Other other(foreign.file);
                ASSERT_TRUE(other.runs("UPDATE U SET V = 'geändert' WHERE K IN (20, 200)")) << sqlite3_errmsg(other.raw);
            }
            Rows walked;
            for (; !rs->eof() && walked.size() <= open.size(); rs->moveNext())
                walked.push_back(shownRow(*rs));
            EXPECT_FALSE(rs->walkFailed()) << lastError();
            EXPECT_TRUE(walked == open) << walked.size() << " rows walked";
        }
    }
}

// A table WITHOUT ROWID: its rows cannot be found again to be written back,
// and a write says so, with its own error.
TEST_F(IdleStatements, AWriteIntoATableWithoutRowIdsSaysWhyItIsRefused)
{
    ForeignFile foreign;
    ASSERT_NO_FATAL_FAILURE(makeForeignFile(
        foreign, ws(), "CREATE TABLE R (K INTEGER PRIMARY KEY, V TEXT) WITHOUT ROWID; INSERT INTO R VALUES (1, 'v1');"))
        << lastError();
    for (const QString &sql : {QStringLiteral("R"), QStringLiteral("SELECT K, V FROM R"),
                               bf::selectAll(QStringLiteral("*"), QStringLiteral("R"))}) {
        SCOPED_TRACE(sql.toStdString());
        auto rs = foreign.d->openRecordset(sql, sql == QLatin1String("R") ? db::dbOpenTable : db::dbOpenDynaset);
        ASSERT_TRUE(rs) << lastError();
        EXPECT_FALSE(rs->updatable());
        const std::pair<const char *, std::function<bool()>> writes[] = {
            {"Edit", [&] { return rs->edit(); }},
            {"AddNew", [&] { return rs->addNew(); }},
            {"Delete", [&] { return rs->deleteRecord(); }},
        };
        for (const auto &[name, write] : writes) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(write());
            EXPECT_EQ(engine->errors().number(), db::err::NoRowIds);
            EXPECT_FALSE(engine->errors().description().isEmpty());
        }
    }
}

namespace {

// Every row the statement still returns after the wait, once: the keys of
// `walked` are those of `now`, in order. A row's values are as it was read or
// as it now is.
void expectEveryRowOnce(const Rows &walked, const Rows &open, const Rows &now)
{
    std::vector<qint64> walkedKeys, nowKeys;
    for (const auto &row : walked)
        walkedKeys.push_back(row.first);
    for (const auto &row : now)
        nowKeys.push_back(row.first);
    EXPECT_EQ(walkedKeys, nowKeys) << walked.size() << " rows walked, " << now.size() << " returned";
    for (const auto &row : walked)
        EXPECT_TRUE(std::find(open.begin(), open.end(), row) != open.end() ||
                    std::find(now.begin(), now.end(), row) != now.end())
            << "row " << row.first << " " << row.second.toStdString();
}


// After the wait, the walk on to its end and (but forward-only) the walk again
// from the first row: each gives every row the statement still returns, once.
void expectWalksGiveEveryRowOnce(db::Recordset &rs, int type, Rows walked, const Rows &open, const Rows &now,
                                 const std::function<std::string()> &error)
{
    for (; !rs.eof() && walked.size() <= open.size(); rs.moveNext())
        walked.push_back(shownRow(rs));
    EXPECT_FALSE(rs.walkFailed()) << error();
    expectEveryRowOnce(walked, open, now);
    if (type == db::dbOpenForwardOnly)
        return;
    walked.clear();
    for (bool more = rs.moveFirst(); more && !rs.eof() && walked.size() <= open.size(); more = rs.moveNext())
        walked.push_back(shownRow(rs));
    EXPECT_FALSE(rs.walkFailed()) << error();
    expectEveryRowOnce(walked, open, now);
}

}  // namespace

// A table keyed by its INTEGER PRIMARY KEY without AUTOINCREMENT whose rows
// another connection edits while the program waits (the same without a wait:
// LongRecordsetTest): a row edited is the row of the open as another user
// changed it, never a row removed. The walk gives every row once, the edited
// ones as read or as they now are.
TEST_F(IdleStatements, RowsAnotherConnectionEditsInATableKeyedByItsIntegerPrimaryKeyStayInTheWalk)
{
    const char *schema = "CREATE TABLE P (K INTEGER PRIMARY KEY, V TEXT);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                         "INSERT INTO P SELECT i, 'v' || i FROM n;";
    const char *plain = "SELECT K, V FROM P ORDER BY K";
    {
        for (const RecordsetKind &kind : kRecordsetKinds) {
            SCOPED_TRACE(kind.name);
            ForeignFile foreign;
            Rows open;
            ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), schema, plain, open)) << lastError();
            auto rs = foreign.d->openRecordset(QString::fromLatin1(plain), kind.type);
            ASSERT_TRUE(rs) << lastError();
            Rows walked;
            for (; !rs->eof() && walked.size() < 10; rs->moveNext())
                walked.push_back(shownRow(*rs));
            waitAsTheProgramDoes();
            Rows now;
            {
                Other other(foreign.file);
                ASSERT_TRUE(other.runs("UPDATE P SET V = V || ' geändert' WHERE K % 7 = 0")) << sqlite3_errmsg(other.raw);
                now = rawRows(other.raw, plain);
            }
            expectWalksGiveEveryRowOnce(*rs, kind.type, walked, open, now, [this] { return lastError(); });
        }
    }
}

// A LEFT JOIN whose optional partner another connection removes while the
// program waits: the statement still returns the row (without the partner),
// and so does the walk.
TEST_F(IdleStatements, ALeftJoinRowStaysWhenItsOptionalPartnerIsRemovedDuringAWait)
{
    const char *schema = "CREATE TABLE A (ID INTEGER PRIMARY KEY AUTOINCREMENT, K INTEGER, BX INTEGER);"
                         "CREATE TABLE B (X INTEGER PRIMARY KEY, NAME TEXT);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                         "INSERT INTO A (K, BX) SELECT i, i % 3 FROM n;"
                         "INSERT INTO B VALUES (1, 'eins'), (2, 'zwei');";
    const char *plain = "SELECT a.K, b.NAME FROM A a LEFT JOIN B b ON b.X = a.BX ORDER BY a.K";
    const QString forms[] = {
        QString::fromLatin1(plain),
        bf::selectAll("a.K, b.NAME", bf::leftJoin(bf::tableAlias("A", "a"), "B", "b", "b.X = a.BX"), QString(), "a.K"),
    };
    for (const QString &form : forms) {
        for (const RecordsetKind &kind : kRecordsetKinds) {
            SCOPED_TRACE(form.toStdString() + ", " + kind.name);
            ForeignFile foreign;
            Rows open;
            ASSERT_NO_FATAL_FAILURE(makeForeignFile(foreign, ws(), schema, plain, open)) << lastError();
            auto rs = foreign.d->openRecordset(form, kind.type);
            ASSERT_TRUE(rs) << lastError();
            if (auto *rows = dynamic_cast<db::RowRecordset *>(rs.get()))
                rows->setHeldByteLimit(4 * 1024);
            Rows walked;
            for (; !rs->eof() && walked.size() < 10; rs->moveNext())
                walked.push_back(shownRow(*rs));
            waitAsTheProgramDoes();
            Rows now;
            {
                Other other(foreign.file);
                ASSERT_TRUE(other.runs("DELETE FROM B WHERE X = 2")) << sqlite3_errmsg(other.raw);
                now = rawRows(other.raw, plain);
            }
            ASSERT_EQ(now.size(), open.size());
            expectWalksGiveEveryRowOnce(*rs, kind.type, walked, open, now, [this] { return lastError(); });
        }
    }
}
