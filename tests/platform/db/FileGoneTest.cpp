// A database file removed, renamed or replaced by another file while a
// connection has it open: every save is refused and told as the file gone,
// nothing reaches the file now at the path, and the close leaves neither a
// checkpoint nor the old file's logs for the next file of that name. A log
// that another workstation made meanwhile for a new file there stays.

#include "tests/platform/db/DbTestSupport.h"

#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/db/LinkedTables.h"

namespace {

struct GoneCall {
    QString database;
    QString file;
};

class FileGone : public SqliteFixture {
protected:
    void SetUp() override
    {
        SqliteFixture::SetUp();
        db::setDatabaseGoneHandler([this](const QString &database, const QString &file) {
            calls.push_back({database, file});
        });
    }
    void TearDown() override
    {
        db::setDatabaseGoneHandler(nullptr);
        SqliteFixture::TearDown();
    }

    // A database file of the program's kind (write-ahead log) with table T
    // and the rows given, written whole, without logs beside it: a backup.
    void makeBackup(const QString &file, std::initializer_list<int> rows)
    {
        auto d = ws()->createDatabase(file);
        ASSERT_TRUE(d) << lastError();
        exec(*d, QStringLiteral("CREATE TABLE T (A INTEGER)"));
        for (int row : rows)
            exec(*d, QStringLiteral("INSERT INTO T (A) VALUES (%1)").arg(row));
        d->close();
        ASSERT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
    }

    // The rows of T in `file`, read by a connection of its own.
    QList<int> rowsOf(const QString &file)
    {
        QList<int> rows;
        auto d = ws()->openDatabase(file, 0, true, QString());
        if (!d) {
            ADD_FAILURE() << file.toStdString() << ": " << lastError();
            return rows;
        }
        auto rs = d->openRecordset(QStringLiteral("SELECT A FROM T ORDER BY A"), db::dbOpenSnapshot);
        for (; rs && !rs->eof(); rs->moveNext())
            rows << int(rs->value(0).toLong());
        return rows;
    }

    static bool exists(const QString &file) { return QFileInfo::exists(file); }
    static bool logsAt(const QString &file)
    {
        return exists(file + QStringLiteral("-wal")) || exists(file + QStringLiteral("-shm"));
    }
    static ino_t inodeOf(const QString &file)
    {
        struct stat st = {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : 0;
    }

    std::vector<GoneCall> calls;
};

// How the file leaves its path; `backup` is a database of the same name's
// kind that an administrator has at hand.
struct Way {
    const char *name;
    std::function<void(const QString &path, const QString &backup)> apply;
    bool replaced;  // another file is at the path afterwards
};

const Way kWays[] = {
    {"removed", [](const QString &path, const QString &) { ::unlink(QFile::encodeName(path).constData()); }, false},
    {"renamed",
     [](const QString &path, const QString &) {
         ::rename(QFile::encodeName(path).constData(), QFile::encodeName(path + QStringLiteral(".alt")).constData());
     },
     false},
    {"replaced by a copy moved into place",
     [](const QString &path, const QString &backup) {
         QFile::copy(backup, path + QStringLiteral(".neu"));
         ::rename(QFile::encodeName(path + QStringLiteral(".neu")).constData(), QFile::encodeName(path).constData());
     },
     true},
    {"removed, then a copy put in its place",
     [](const QString &path, const QString &backup) {
         ::unlink(QFile::encodeName(path).constData());
         QFile::copy(backup, path);
     },
     true},
};

// Each save of the program refused, each told as the file gone. A save
// gives the error it ended with; number 0 when it was saved.
struct Save {
    const char *name;
    std::function<bool(db::Database &)> run;
    // Ends what the refused save left open (after its error is read).
    std::function<void(db::Database &)> cleanUp = [](db::Database &) {};
};

const Save kSaves[] = {
    {"a statement", [](db::Database &d) { return d.execute(QStringLiteral("INSERT INTO T (A) VALUES (3)")); }},
    {"a transaction",
     [](db::Database &d) {
         db::Workspace *ws = d.workspace();
         return ws->beginTrans() && d.execute(QStringLiteral("INSERT INTO T (A) VALUES (4)")) && ws->commitTrans();
     },
     [](db::Database &d) {
         if (d.workspace()->transactionLevel() > 0)
             d.workspace()->rollback();
     }},
    {"a recordset",
     [](db::Database &d) {
         auto rs = d.openRecordset(QStringLiteral("T"), db::dbOpenDynaset);
         return rs && rs->addNew() && rs->setValue(0, vb::Variant(qint32(5))) && rs->update();
     }},
    {"a table definition",
     [](db::Database &d) {
         db::ColumnDef column;
         column.name = QStringLiteral("B");
         return d.createTable(QStringLiteral("U"), {column});
     }},
};

TEST_F(FileGone, SavesAreRefusedAndTheCloseLeavesNoLogForTheNextFileOfThatName)
{
    for (const Way &way : kWays) {
        for (const bool save : {true, false}) {
            SCOPED_TRACE(std::string(way.name) + (save ? ", then a save" : ", then the end with no save"));
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            const QString file = folder.filePath(QStringLiteral("Meravo50.mdb"));
            const QString backup = folder.filePath(QStringLiteral("backup.mdb"));
            makeBackup(backup, {100, 101});
            calls.clear();

            auto d = ws()->createDatabase(file);
            ASSERT_TRUE(d) << lastError();
            exec(*d, QStringLiteral("CREATE TABLE T (A INTEGER)"));
            // Saved before the file went: in its log, not yet moved into it.
            exec(*d, QStringLiteral("INSERT INTO T (A) VALUES (1)"));
            exec(*d, QStringLiteral("INSERT INTO T (A) VALUES (2)"));
            ASSERT_TRUE(logsAt(file));

            way.apply(file, backup);
            const QByteArray atPath = bytesOf(file);
            if (save) {
                for (const Save &s : kSaves) {
                    SCOPED_TRACE(s.name);
                    EXPECT_FALSE(s.run(*d));
                    EXPECT_EQ(engine->errors().number(), db::err::FileNotFound) << lastError();
                    EXPECT_TRUE(engine->errors().description().contains(QFileInfo(file).absoluteFilePath()))
                        << lastError();
                    s.cleanUp(*d);
                }
                EXPECT_EQ(calls.size(), std::size(kSaves));
                for (const GoneCall &call : calls) {
                    EXPECT_EQ(call.database, d->name());
                    EXPECT_EQ(call.file, QFileInfo(file).absoluteFilePath());
                }
                // Read, the connection still shows what it saved before.
                auto rs = d->openRecordset(QStringLiteral("SELECT COUNT(*) FROM T"), db::dbOpenSnapshot);
                ASSERT_TRUE(rs) << lastError();
                EXPECT_EQ(rs->value(0).toLong(), 2);
            }
            d->close();
            EXPECT_TRUE(calls.empty() == !save);

            // Nothing reached the file at the path, and no log is left there.
            EXPECT_EQ(bytesOf(file), atPath);
            EXPECT_FALSE(logsAt(file));
            if (!way.replaced) {
                EXPECT_FALSE(exists(file));
                ASSERT_TRUE(QFile::copy(backup, file));
            }
            EXPECT_EQ(rowsOf(file), (QList<int>{100, 101}));
        }
    }
}

// The logs at the path are removed only when they are the ones the
// connection opened: a new file's log that another workstation made there
// meanwhile stays, with its rows.
TEST_F(FileGone, ALogMadeMeanwhileForANewFileAtThePathStays)
{
    const QString file = path(QStringLiteral("Meravo50.mdb"));
    auto d = create(QStringLiteral("Meravo50.mdb"));
    ASSERT_TRUE(d);
    exec(*d, QStringLiteral("CREATE TABLE T (A INTEGER)"));
    exec(*d, QStringLiteral("INSERT INTO T (A) VALUES (1)"));
    for (const char *name : {"", "-wal", "-shm"})
        ASSERT_EQ(::unlink(QFile::encodeName(file + QLatin1String(name)).constData()), 0) << name;

    // Another workstation: a new file at the path, open, with its log.
    makeBackup(path(QStringLiteral("backup.mdb")), {100});
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("backup.mdb")), file));
    auto other = ws()->openDatabase(file, 0, false, QString());
    ASSERT_TRUE(other) << lastError();
    exec(*other, QStringLiteral("INSERT INTO T (A) VALUES (200)"));
    const ino_t wal = inodeOf(file + QStringLiteral("-wal"));
    const ino_t shm = inodeOf(file + QStringLiteral("-shm"));
    ASSERT_NE(wal, 0u);
    ASSERT_NE(shm, 0u);

    EXPECT_FALSE(d->execute(QStringLiteral("INSERT INTO T (A) VALUES (2)")));
    EXPECT_EQ(engine->errors().number(), db::err::FileNotFound) << lastError();
    d->close();
    EXPECT_EQ(inodeOf(file + QStringLiteral("-wal")), wal);
    EXPECT_EQ(inodeOf(file + QStringLiteral("-shm")), shm);
    EXPECT_TRUE(other->execute(QStringLiteral("INSERT INTO T (A) VALUES (201)"))) << lastError();
    other->close();
    EXPECT_EQ(rowsOf(file), (QList<int>{100, 200, 201}));
}

// In project mode the central database is attached to the project's: with
// the central file removed, a save into the project's file is refused too,
// and the central file's log does not outlive the connection.
TEST_F(FileGone, TheAttachedCentralDatabaseRemoved)
{
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "then a save" : "then the end with no save");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString project = folder.filePath(QStringLiteral("Meravo50.mdb"));
        const QString central = folder.filePath(QStringLiteral("Meravo40.mdb"));
        const QString backup = folder.filePath(QStringLiteral("backup.mdb"));
        makeBackup(backup, {100});
        makeBackup(central, {40});
        makeBackup(project, {1});
        calls.clear();

        auto d = ws()->openDatabase(project, 0, false, QString());
        ASSERT_TRUE(d) << lastError();
        ASSERT_TRUE(db::linkTables(*d, central, QStringLiteral("zentral"), {{QStringLiteral("T2"), QStringLiteral("T")}}))
            << lastError();
        ASSERT_TRUE(logsAt(central));
        ASSERT_EQ(::unlink(QFile::encodeName(central).constData()), 0);

        if (save) {
            EXPECT_FALSE(d->execute(QStringLiteral("INSERT INTO T (A) VALUES (2)")));
            EXPECT_EQ(engine->errors().number(), db::err::FileNotFound) << lastError();
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls.front().database, d->name());
            EXPECT_EQ(calls.front().file, QFileInfo(central).absoluteFilePath());
        }
        d->close();
        EXPECT_FALSE(logsAt(central));
        EXPECT_EQ(rowsOf(project), QList<int>{1});
        ASSERT_TRUE(QFile::copy(backup, central));
        EXPECT_EQ(rowsOf(central), QList<int>{100});
    }
}

}  // namespace
