// A database file removed, renamed or replaced by another file while a
// connection has it open: every save is refused and told as the file gone,
// nothing reaches the file now at the path, every row saved before is in the
// file the connection had open (the renamed one), and the old file's logs are
// not left for the next file of that name. A log that another connection
// still uses stays, and is told as left. A path that can't be looked up is no
// file gone.

#include "tests/platform/db/DbTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/db/LinkedTables.h"
#include "platform/db/RowRecordset.h"

namespace {

struct GoneCall {
    QString database;
    QString file;
    QString logLeft;
};

class FileGone : public SqliteFixture {
protected:
    void SetUp() override
    {
        SqliteFixture::SetUp();
        db::setDatabaseGoneHandler([this](const QString &database, const QString &file, const QString &logLeft) {
            calls.push_back({database, file, logLeft});
        });
    }
    void TearDown() override
    {
        db::setPathLookupHook(nullptr);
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
    bool renamed = false;  // the file is at the path + ".alt" afterwards
};

const Way kWays[] = {
    {"removed", [](const QString &path, const QString &) { ::unlink(QFile::encodeName(path).constData()); }, false},
    {"renamed",
     [](const QString &path, const QString &) {
         ::rename(QFile::encodeName(path).constData(), QFile::encodeName(path + QStringLiteral(".alt")).constData());
     },
     false, true},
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

TEST_F(FileGone, SavesAreRefusedTheRowsSavedBeforeStayWithTheFileAndNoLogIsLeftAtThePath)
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
            if (way.renamed) {
                const QString renamed = file + QStringLiteral(".alt");
                EXPECT_FALSE(logsAt(renamed));
                EXPECT_EQ(rowsOf(renamed), (QList<int>{1, 2}));
            }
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
// the central file removed or renamed, a save into the project's file is
// refused too; the rows saved into the central file before are in the
// renamed file, after a save, after the end with no save and after a
// DETACH, and its log does not outlive the connection.
TEST_F(FileGone, TheAttachedCentralDatabaseGone)
{
    enum End { Save, NoSave, Detach };
    for (const bool renamed : {false, true}) {
        for (const End end : {Save, NoSave, Detach}) {
            SCOPED_TRACE(std::string(renamed ? "renamed" : "removed") +
                         (end == Save ? ", then a save" : end == NoSave ? ", then the end with no save" : ", then a DETACH"));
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
            ASSERT_TRUE(
                db::linkTables(*d, central, QStringLiteral("zentral"), {{QStringLiteral("T2"), QStringLiteral("T")}}))
                << lastError();
            ASSERT_TRUE(d->execute(QStringLiteral("INSERT INTO zentral.T (A) VALUES (41)"), db::dbSQLPassThrough))
                << lastError();
            ASSERT_TRUE(logsAt(central));
            const QString renamedTo = central + QStringLiteral(".alt");
            if (renamed)
                ASSERT_EQ(::rename(QFile::encodeName(central).constData(), QFile::encodeName(renamedTo).constData()),
                          0);
            else
                ASSERT_EQ(::unlink(QFile::encodeName(central).constData()), 0);

            if (end == Save) {
                EXPECT_FALSE(d->execute(QStringLiteral("INSERT INTO T (A) VALUES (2)")));
                EXPECT_EQ(engine->errors().number(), db::err::FileNotFound) << lastError();
                ASSERT_EQ(calls.size(), 1u);
                EXPECT_EQ(calls.front().database, d->name());
                EXPECT_EQ(calls.front().file, QFileInfo(central).absoluteFilePath());
                EXPECT_EQ(calls.front().logLeft, QString());
            }
            if (end == Detach) {
                EXPECT_TRUE(db::unlinkTables(*d, QStringLiteral("zentral"), {QStringLiteral("T2")})) << lastError();
                EXPECT_FALSE(logsAt(central));
                // Without the central file the project's goes on.
                exec(*d, QStringLiteral("INSERT INTO T (A) VALUES (3)"));
            }
            d->close();
            EXPECT_FALSE(logsAt(central));
            EXPECT_EQ(rowsOf(project), end == Detach ? (QList<int>{1, 3}) : QList<int>{1});
            if (renamed)
                EXPECT_EQ(rowsOf(renamedTo), (QList<int>{40, 41}));
            ASSERT_TRUE(QFile::copy(backup, central));
            EXPECT_EQ(rowsOf(central), QList<int>{100});
        }
    }
}

// The log of a renamed file that another connection still uses can't be
// moved into the file whole: one of this program in a read transaction on the
// renamed file, or another workstation's program that opened the new file
// put at the path before the move was noticed. It is moved away from the path
// under a name of its own before anything is told, so that nothing opening
// the path later reads it; the refusal names that name, nothing is moved into
// the renamed file from the other file, and the connection lets go of the
// file. The renamed file with the log kept beside it holds every row.
TEST_F(FileGone, ALogStillInUseIsKeptAsideUnderANameOfItsOwnAndNamed)
{
    for (const bool otherProcess : {false, true}) {
        SCOPED_TRACE(otherProcess ? "another process on the new file at the path"
                                  : "a second connection in a read transaction");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("Meravo50.mdb"));
        const QString renamed = file + QStringLiteral(".alt");
        const QString wal = QFileInfo(file).absoluteFilePath() + QStringLiteral("-wal");
        const QString backup = folder.filePath(QStringLiteral("backup.mdb"));
        makeBackup(backup, {100, 101});
        calls.clear();

        auto d = ws()->createDatabase(file);
        ASSERT_TRUE(d) << lastError();
        exec(*d, QStringLiteral("CREATE TABLE T (A INTEGER)"));
        exec(*d, QStringLiteral("INSERT INTO T (A) VALUES (1)"));
        sqlite3 *reader = nullptr;
        QProcess other;
        if (!otherProcess) {
            // Opened by the name the file had, as the program's own was.
            ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &reader, SQLITE_OPEN_READWRITE, nullptr),
                      SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM T", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        ASSERT_EQ(::rename(QFile::encodeName(file).constData(), QFile::encodeName(renamed).constData()), 0);
        if (otherProcess) {
            ASSERT_TRUE(QFile::copy(backup, file));
            other.start(QStringLiteral(LOG_HOLDER_CHILD), {file});
            ASSERT_TRUE(other.waitForStarted());
            ASSERT_TRUE(other.waitForReadyRead(10000)) << other.readAllStandardError().toStdString();
            ASSERT_EQ(other.readLine().trimmed(), QByteArray("ready"));
        }
        const QByteArray renamedBytes = bytesOf(renamed);
        const ino_t walInode = inodeOf(file + QStringLiteral("-wal"));
        const ino_t shmInode = inodeOf(file + QStringLiteral("-shm"));
        ASSERT_NE(walInode, 0u);
        ASSERT_NE(shmInode, 0u);

        EXPECT_FALSE(d->execute(QStringLiteral("INSERT INTO T (A) VALUES (2)")));
        EXPECT_EQ(engine->errors().number(), db::err::FileNotFound) << lastError();
        ASSERT_EQ(calls.size(), 1u);
        const QString kept = calls.front().logLeft;
        EXPECT_TRUE(kept.startsWith(wal + QStringLiteral(".kept-"))) << kept.toStdString();
        EXPECT_TRUE(engine->errors().description().contains(kept)) << lastError();
        EXPECT_EQ(inodeOf(kept), walInode);
        // Before anything is told, nothing of the old file is at the path,
        // and the connection has let go of the file.
        EXPECT_NE(inodeOf(file + QStringLiteral("-wal")), walInode);
        EXPECT_NE(inodeOf(file + QStringLiteral("-shm")), shmInode);
        EXPECT_FALSE(d->isOpen());
        QString why;
        EXPECT_TRUE(db::closeDatabase(*d, &why)) << why.toStdString();

        if (otherProcess) {
            EXPECT_EQ(bytesOf(renamed), renamedBytes);
            other.closeWriteChannel();
            EXPECT_TRUE(other.waitForFinished(10000));
            EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
        }
        sqlite3_close_v2(reader);
        // What an administrator does with it: the old file back under a
        // name, the kept log beside it.
        const QString restored = folder.filePath(QStringLiteral("restored.mdb"));
        ASSERT_TRUE(QFile::copy(renamed, restored));
        ASSERT_TRUE(QFile::copy(kept, restored + QStringLiteral("-wal")));
        EXPECT_EQ(rowsOf(restored), QList<int>{1});
    }
}

// A log is told as left only when it is the one the connection opened:
// another workstation's log of the new file at the path is never named,
// moved or removed. Whether another process uses the old file's log is read
// by device and inode: a lock on a file of another device with the same inode
// number keeps nothing at the path.
TEST_F(FileGone, OnlyTheConnectionsOwnLogIsToldKeptOrRemoved)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("Meravo50.mdb"));
    const QString renamed = file + QStringLiteral(".alt");
    const QString backup = folder.filePath(QStringLiteral("backup.mdb"));
    makeBackup(backup, {100});

    auto d = ws()->createDatabase(file);
    ASSERT_TRUE(d) << lastError();
    exec(*d, QStringLiteral("CREATE TABLE T (A INTEGER)"));
    exec(*d, QStringLiteral("INSERT INTO T (A) VALUES (1)"));
    ASSERT_EQ(::rename(QFile::encodeName(file).constData(), QFile::encodeName(renamed).constData()), 0);
    ASSERT_TRUE(QFile::copy(backup, file));
    // The watch's look: the log goes into the renamed file whole.
    EXPECT_EQ(db::leaveMovedDatabaseFiles(*d), QStringList());
    EXPECT_FALSE(logsAt(file));

    // Another workstation opens the backup now at the path.
    QProcess other;
    other.start(QStringLiteral(LOG_HOLDER_CHILD), {file});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(other.waitForReadyRead(10000)) << other.readAllStandardError().toStdString();
    ASSERT_EQ(other.readLine().trimmed(), QByteArray("ready"));
    const ino_t wal = inodeOf(file + QStringLiteral("-wal"));
    ASSERT_NE(wal, 0u);

    QString why;
    EXPECT_TRUE(db::closeDatabase(*d, &why)) << why.toStdString();
    EXPECT_EQ(inodeOf(file + QStringLiteral("-wal")), wal);
    other.closeWriteChannel();
    EXPECT_TRUE(other.waitForFinished(10000));
    EXPECT_EQ(rowsOf(renamed), QList<int>{1});
    EXPECT_EQ(rowsOf(file), QList<int>{100});
}

// A link that a user put beside the file under a kept log's name, pointing
// at the connection's own log, is never taken for that log: the log itself is
// removed after its whole checkpoint, the link stays.
TEST_F(FileGone, ALinkUnderAKeptLogsNameIsNoLogOfTheConnection)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("Meravo50.mdb"));
    auto d = ws()->createDatabase(file);
    ASSERT_TRUE(d) << lastError();
    exec(*d, QStringLiteral("CREATE TABLE T (A INTEGER)"));
    exec(*d, QStringLiteral("INSERT INTO T (A) VALUES (1)"));
    const QString link = file + QStringLiteral("-wal.kept-von-Hand");
    ASSERT_TRUE(QFile::link(file + QStringLiteral("-wal"), link));
    const QString renamed = file + QStringLiteral(".alt");
    ASSERT_EQ(::rename(QFile::encodeName(file).constData(), QFile::encodeName(renamed).constData()), 0);

    EXPECT_EQ(db::leaveMovedDatabaseFiles(*d), QStringList());
    d->close();
    EXPECT_FALSE(logsAt(file));
    struct stat st = {};
    EXPECT_EQ(::lstat(QFile::encodeName(link).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(rowsOf(renamed), QList<int>{1});
}

// Whether another process uses the old file's log is read from the kernel's
// lock table, where a file is named by the device the kernel gives it: on
// btrfs that of the file system (00:29), not the subvolume's that stat gives.
// Another process's lock counts when it names the index as this process's
// own lock does; with no lock of this process there, its inode alone counts.
TEST_F(FileGone, AnotherProcessUsesTheLogWhenItLocksTheIndexTheKernelNamesForOurs)
{
    enum class Dev { None, Stat, StatNext, Kernel };  // no line, stat's device, another one, the kernel's own
    struct Case {
        const char *name;
        Dev own;    // where the table has this process's lock on the index
        Dev other;  // where it has another process's lock
        bool keptAside;
    };
    const Case cases[] = {
        {"the same inode number on another device", Dev::Stat, Dev::StatNext, false},
        {"the log's own index", Dev::Stat, Dev::Stat, true},
        {"named by the file system's device, as btrfs does", Dev::Kernel, Dev::Kernel, true},
        {"named by the file system's device, another lock at stat's device", Dev::Kernel, Dev::Stat, false},
        {"no lock of this process in the table: the inode alone", Dev::None, Dev::StatNext, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("Meravo50.mdb"));
        const QString renamed = file + QStringLiteral(".alt");
        calls.clear();
        auto d = ws()->createDatabase(file);
        ASSERT_TRUE(d) << lastError();
        exec(*d, QStringLiteral("CREATE TABLE T (A INTEGER)"));
        exec(*d, QStringLiteral("INSERT INTO T (A) VALUES (1)"));

        // The kernel's table as it would read with the locks on the
        // dead-man switch of such an index.
        struct stat shm = {};
        ASSERT_EQ(::stat(QFile::encodeName(file + QStringLiteral("-shm")).constData(), &shm), 0);
        const auto named = [&shm](Dev at) {
            const unsigned maj = at == Dev::StatNext ? major(shm.st_dev) + 1 : at == Dev::Kernel ? 0 : major(shm.st_dev);
            const unsigned min = at == Dev::Kernel ? minor(shm.st_dev) + 0x29 : minor(shm.st_dev);
            return QStringLiteral("%1:%2:%3")
                .arg(maj, 2, 16, QLatin1Char('0'))
                .arg(min, 2, 16, QLatin1Char('0'))
                .arg(quint64(shm.st_ino));
        };
        ASSERT_NE(named(Dev::Kernel), named(Dev::Stat));
        const QString table = folder.filePath(QStringLiteral("locks"));
        QFile locks(table);
        ASSERT_TRUE(locks.open(QIODevice::WriteOnly));
        if (c.own != Dev::None)
            locks.write(QStringLiteral("1: POSIX  ADVISORY  READ %1 %2 128 128\n")
                            .arg(qint64(::getpid()))
                            .arg(named(c.own))
                            .toLatin1());
        locks.write(QStringLiteral("2: POSIX  ADVISORY  READ %1 %2 128 128\n")
                        .arg(qint64(::getpid()) + 1)
                        .arg(named(c.other))
                        .toLatin1());
        locks.close();
        db::setLockTablePath(table);

        ASSERT_EQ(::rename(QFile::encodeName(file).constData(), QFile::encodeName(renamed).constData()), 0);
        EXPECT_FALSE(d->execute(QStringLiteral("INSERT INTO T (A) VALUES (2)")));
        db::setLockTablePath(QString());
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(!calls.front().logLeft.isEmpty(), c.keptAside) << calls.front().logLeft.toStdString();
        EXPECT_FALSE(logsAt(file));
        d->close();
        if (!c.keptAside)
            EXPECT_EQ(rowsOf(renamed), QList<int>{1});
    }
}

// A session with a form's dynaset open (of more rows than a recordset keeps)
// saves a row; the file is renamed and a backup put at its path. Whether the
// next save or the watch's look notices it, by the time the message is
// shown another connection reading the path sees the backup's rows only,
// and the renamed file holds the saved row.
TEST_F(FileGone, TheBackupAtThePathHasItsOwnRowsOnlyWhileTheMessageShows)
{
    constexpr int kRows = int(db::RowRecordset::kKeptRows) + 100;
    for (const bool bySave : {true, false}) {
        SCOPED_TRACE(bySave ? "noticed by the next save" : "noticed by the watch");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("Meravo50.mdb"));
        const QString renamed = file + QStringLiteral(".alt");
        const QString backup = folder.filePath(QStringLiteral("backup.mdb"));
        makeBackup(backup, {100, 101});

        auto d = ws()->createDatabase(file);
        ASSERT_TRUE(d) << lastError();
        exec(*d, QStringLiteral("CREATE TABLE T (A INTEGER)"));
        ASSERT_TRUE(d->workspace()->beginTrans());
        for (int n = 0; n < kRows; ++n)
            exec(*d, QStringLiteral("INSERT INTO T (A) VALUES (%1)").arg(n));
        ASSERT_TRUE(d->workspace()->commitTrans());
        auto form = d->openRecordset(QStringLiteral("SELECT A FROM T"), db::dbOpenDynaset);
        ASSERT_TRUE(form) << lastError();
        exec(*d, QStringLiteral("INSERT INTO T (A) VALUES (-1)"));

        ASSERT_EQ(::rename(QFile::encodeName(file).constData(), QFile::encodeName(renamed).constData()), 0);
        ASSERT_TRUE(QFile::copy(backup, file));
        QList<int> whileShown;
        db::setDatabaseGoneHandler([&](const QString &, const QString &, const QString &) {
            whileShown = rowsOf(file);
        });
        if (bySave) {
            EXPECT_FALSE(d->execute(QStringLiteral("INSERT INTO T (A) VALUES (-2)")));
        } else {
            EXPECT_EQ(db::movedDatabaseFile(*d), QFileInfo(file).absoluteFilePath());
            EXPECT_EQ(db::leaveMovedDatabaseFiles(*d), QStringList());
            whileShown = rowsOf(file);
        }
        EXPECT_EQ(whileShown, (QList<int>{100, 101}));
        form.reset();
        d->close();
        EXPECT_EQ(rowsOf(file), (QList<int>{100, 101}));
        const QList<int> old = rowsOf(renamed);
        EXPECT_EQ(old.size(), kRows + 1);
        EXPECT_TRUE(old.contains(-1));
    }
}

// Two workstations' programs on one file, each with a form open after a
// save; the file is moved and a backup put at its path while both wait.
// Once both have noticed it, with their messages still showing, a
// connection reading the path sees the backup's rows only; after both have
// ended, the old file (with a log kept aside and named, if any) holds every
// row saved before the move.
TEST_F(FileGone, TwoProgramsOnAMovedFileLeaveItsRowsWithItAndNothingAtThePath)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("Meravo50.mdb"));
    const QString renamed = file + QStringLiteral(".alt");
    const QString backup = folder.filePath(QStringLiteral("backup.mdb"));
    makeBackup(backup, {100, 101});
    {
        auto d = ws()->createDatabase(file);
        ASSERT_TRUE(d) << lastError();
        exec(*d, QStringLiteral("CREATE TABLE T (W VARCHAR(10), N INTEGER)"));
        exec(*d, QStringLiteral("INSERT INTO T (W, N) VALUES ('start', 1)"));
    }

    QProcess programs[2];
    for (int i = 0; i < 2; ++i) {
        programs[i].start(QStringLiteral(FORM_SESSION_CHILD), {file, QStringLiteral("p%1").arg(i)});
        ASSERT_TRUE(programs[i].waitForStarted(30000));
    }
    for (QProcess &p : programs)
        ASSERT_EQ(nextLineOf(p), QByteArray("ready"));
    for (QProcess &p : programs) {
        p.write("save 7\n");
        ASSERT_EQ(nextLineOf(p), QByteArray("saved"));
    }
    ASSERT_TRUE(logsAt(file));

    ASSERT_EQ(::rename(QFile::encodeName(file).constData(), QFile::encodeName(renamed).constData()), 0);
    ASSERT_TRUE(QFile::copy(backup, file));
    QStringList kept;
    for (QProcess &p : programs) {
        const QByteArray line = nextLineOf(p);
        ASSERT_TRUE(line.startsWith("noticed ")) << line.toStdString();
        if (line != "noticed -")
            kept << QString::fromLocal8Bit(line.mid(8));
    }
    // Both messages show.
    EXPECT_EQ(rowsOf(file), (QList<int>{100, 101}));

    for (QProcess &p : programs) {
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    EXPECT_EQ(rowsOf(file), (QList<int>{100, 101}));
    // A log kept aside and still there goes beside the old file (when both
    // noticed at once, both name the one log).
    const QString restored = folder.filePath(QStringLiteral("restored.mdb"));
    ASSERT_TRUE(QFile::copy(renamed, restored));
    for (const QString &log : kept) {
        if (QFileInfo::exists(log)) {
            ASSERT_TRUE(QFile::copy(log, restored + QStringLiteral("-wal")));
            break;
        }
    }
    auto d = ws()->openDatabase(restored, 0, true, QString());
    ASSERT_TRUE(d) << lastError();
    auto rs = d->openRecordset(QStringLiteral("SELECT W FROM T WHERE N = 7 ORDER BY W"), db::dbOpenSnapshot);
    QStringList saved;
    for (; rs && !rs->eof(); rs->moveNext())
        saved << rs->value(0).toString();
    EXPECT_EQ(saved, (QStringList{QStringLiteral("p0"), QStringLiteral("p1")}));
}

// A path that can't be looked up (a folder that can't be searched for a
// moment, a share that doesn't answer) is no file gone: the save is refused
// with that reason and nothing else happens, the next save is stored; at a
// close the log still goes into the file, also while another connection
// keeps SQLite's own close from moving it.
TEST_F(FileGone, APathThatCannotBeLookedUpIsNoFileGone)
{
    for (const int error : {EACCES, EIO}) {
        SCOPED_TRACE(std::strerror(error));
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("Meravo50.mdb"));
        calls.clear();
        auto d = ws()->createDatabase(file);
        ASSERT_TRUE(d) << lastError();
        exec(*d, QStringLiteral("CREATE TABLE T (A INTEGER)"));
        exec(*d, QStringLiteral("INSERT INTO T (A) VALUES (1)"));

        // At a save.
        db::setPathLookupHook([error](const QString &) { return error; });
        EXPECT_FALSE(d->execute(QStringLiteral("INSERT INTO T (A) VALUES (2)")));
        EXPECT_EQ(engine->errors().number(), db::err::DiskError) << lastError();
        EXPECT_TRUE(engine->errors().description().contains(QString::fromLocal8Bit(std::strerror(error))))
            << lastError();
        EXPECT_FALSE(db::databaseFileMoved(*d));
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(logsAt(file));
        db::setPathLookupHook(nullptr);
        exec(*d, QStringLiteral("INSERT INTO T (A) VALUES (3)"));

        // At a close, with another connection on the file.
        sqlite3 *another = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &another, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(another, "SELECT count(*) FROM T", nullptr, nullptr, nullptr), SQLITE_OK);
        db::setPathLookupHook([error](const QString &) { return error; });
        QString why;
        EXPECT_TRUE(db::closeDatabase(*d, &why)) << why.toStdString();
        db::setPathLookupHook(nullptr);
        EXPECT_TRUE(calls.empty());
        // The file alone, without its log, holds every row saved.
        const QString alone = folder.filePath(QStringLiteral("alone.mdb"));
        ASSERT_TRUE(QFile::copy(file, alone));
        EXPECT_EQ(rowsOf(alone), (QList<int>{1, 3}));
        sqlite3_close_v2(another);
        EXPECT_EQ(rowsOf(file), (QList<int>{1, 3}));
    }
}

}  // namespace
