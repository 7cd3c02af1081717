#include "tests/platform/db/DbTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/db/Compact.h"
#include "platform/db/LinkedTables.h"
#include "tests/support/FileSystemKindSeam.h"
#include "tests/support/KilledWriter.h"

namespace {

class CompactTest : public SqliteFixture {
protected:
    // A source with rows, then most of them deleted, so there is free space.
    void makeSource()
    {
        auto d = createWithTable(QStringLiteral("source.db"));
        ASSERT_TRUE(d);
        for (int i = 0; i < 300; ++i)
            exec(*d, QStringLiteral("INSERT INTO ADR (AD_CODE, AD_NAME) VALUES ('%1', '%2')")
                         .arg(i)
                         .arg(QString(200, QLatin1Char('x'))));
        exec(*d, QStringLiteral("DELETE FROM ADR WHERE AD_RECID > 5"));
    }
    // Rows of T.
    int rowsOf(const QString &file)
    {
        auto d = ws()->openDatabase(file, 0, true);
        auto rs = d ? d->openRecordset(QStringLiteral("SELECT count(*) FROM T"), db::dbOpenSnapshot) : nullptr;
        return rs ? rs->value(0).toLong() : -1;
    }
    int rowsIn(const QString &file)
    {
        auto d = ws()->openDatabase(file);
        if (!d) {
            ADD_FAILURE() << lastError();
            return -1;
        }
        auto rs = d->openRecordset(QStringLiteral("SELECT count(*) FROM ADR"), db::dbOpenSnapshot);
        return rs ? rs->value(0).toLong() : -1;
    }
};

TEST_F(CompactTest, CopiesEveryRowAndReplacesAnOldTarget)
{
    makeSource();
    QFile old(path(QStringLiteral("target.db")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not a database");
    old.close();
    db::ErrorList errors;
    ASSERT_TRUE(db::compactDatabaseFile(path(QStringLiteral("source.db")), path(QStringLiteral("target.db")), errors))
        << errors.description().toStdString();
    EXPECT_EQ(rowsIn(path(QStringLiteral("target.db"))), 5);
    EXPECT_EQ(rowsIn(path(QStringLiteral("source.db"))), 5);
    // Nothing is left under a temporary name.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(CompactTest, RefusesWhatItMustNotTouch)
{
    makeSource();
    auto target = create(QStringLiteral("open.db"));
    ASSERT_TRUE(target);
    struct Case {
        const char *name;
        QString source;
        QString target;
        int error;
    };
    const Case cases[] = {
        {"target open here", path(QStringLiteral("source.db")), path(QStringLiteral("open.db")), db::err::FileInUse},
        {"missing source", path(QStringLiteral("none.db")), path(QStringLiteral("x.db")), db::err::FileNotFound},
        {"same file", path(QStringLiteral("source.db")), path(QStringLiteral("source.db")),
         db::err::InvalidArgument},
        {"no folder", path(QStringLiteral("source.db")), path(QStringLiteral("nofolder/x.db")),
         db::err::InvalidPath},
    };
    for (const Case &c : cases) {
        db::ErrorList errors;
        EXPECT_FALSE(db::compactDatabaseFile(c.source, c.target, errors)) << c.name;
        EXPECT_EQ(errors.number(), c.error) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x.db"))));
}

TEST_F(CompactTest, AFileThatIsNoDatabaseLeavesNoTarget)
{
    QFile junk(path(QStringLiteral("junk.db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'j'));
    junk.close();
    db::ErrorList errors;
    EXPECT_FALSE(db::compactDatabaseFile(path(QStringLiteral("junk.db")), path(QStringLiteral("t.db")), errors));
    EXPECT_NE(errors.number(), 0);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("t.db"))));
}

// A target this user may not write cannot be held until the rename: another
// workstation could open it in between. It is refused as not lockable, not
// as in use, and left as it was.
TEST_F(CompactTest, ATargetThatCannotBeLockedForWritingIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    makeSource();
    {
        QFile f(path(QStringLiteral("target.db")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("target.db");
    }
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("source.db")), path(QStringLiteral("new.db"))));
    // Anyone may rename in the folder; the target allows only reading.
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                     QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                     QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), all));
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("target.db")),
                                      QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_EXIT(
        {
            // Administrator rights would open the file for writing all the same.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                std::fprintf(stderr, "cannot give up administrator rights\n");
                ::_exit(2);
            }
            db::ErrorList errors;
            const bool replaced = db::replaceDatabaseFile(path(QStringLiteral("new.db")),
                                                          path(QStringLiteral("target.db")), errors);
            const int replaceError = errors.number();
            const bool compacted =
                db::compactDatabaseFile(path(QStringLiteral("source.db")), path(QStringLiteral("target.db")), errors);
            QFile target(path(QStringLiteral("target.db")));
            const QByteArray content = target.open(QIODevice::ReadOnly) ? target.readAll() : QByteArray();
            std::fprintf(stderr, "replaced %d (%d), compacted %d (%d), held %d, target '%s', new.db there %d\n",
                         int(replaced), replaceError, int(compacted), errors.number(),
                         int(db::isDatabaseFileHeld(path(QStringLiteral("target.db")))), content.constData(),
                         int(QFileInfo::exists(path(QStringLiteral("new.db")))));
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0),
        "replaced 0 \\(3050\\), compacted 0 \\(3050\\), held 0, target 'target.db', new.db there 1");
    QFile::setPermissions(path(QStringLiteral("target.db")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A program that waits for its person holds none of SQLite's locks (on a
// share the file is in rollback mode), only the open sign: the file is
// never replaced under it, and the sign stands in nobody's way.
TEST_F(CompactTest, AFileAnotherProgramHasOpenAndIdleIsNeverReplacedYetNobodyIsBlocked)
{
    testsupport::FileSystemIs share("network");
    makeSource();
    const QString file = path(QStringLiteral("Meravo50.mdb"));
    {
        auto d = ws()->createDatabase(file);
        ASSERT_TRUE(d) << lastError();
        exec(*d, QStringLiteral("CREATE TABLE T (W VARCHAR(10), N INTEGER)"));
        exec(*d, QStringLiteral("INSERT INTO T (W, N) VALUES ('start', 1)"));
    }
    auto bytes = [](const QString &name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QProcess program;
    program.start(QStringLiteral(FORM_SESSION_CHILD), {file, QStringLiteral("other")});
    ASSERT_TRUE(program.waitForStarted(30000));
    ASSERT_EQ(nextLineOf(program), QByteArray("ready"));
    program.write("save 2\n");
    ASSERT_EQ(nextLineOf(program), QByteArray("saved"));

    // Refused by every way of replacing, and the file stays as it was.
    const QByteArray before = bytes(file);
    EXPECT_TRUE(db::isDatabaseFileHeld(file));
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("source.db")), path(QStringLiteral("new.db"))));
    db::ErrorList errors;
    EXPECT_FALSE(db::replaceDatabaseFile(path(QStringLiteral("new.db")), file, errors));
    EXPECT_EQ(errors.number(), db::err::FileInUse);
    EXPECT_FALSE(db::compactDatabaseFile(path(QStringLiteral("source.db")), file, errors));
    EXPECT_EQ(errors.number(), db::err::FileInUse);
    EXPECT_TRUE(bytes(file) == before);

    // Another program reads, writes and backs the file up beside it; the
    // idle program then saves again.
    {
        auto d = ws()->openDatabase(file);
        ASSERT_TRUE(d) << lastError();
        exec(*d, QStringLiteral("INSERT INTO T (W, N) VALUES ('here', 3)"));
        auto rs = d->openRecordset(QStringLiteral("SELECT count(*) FROM T"), db::dbOpenSnapshot);
        ASSERT_TRUE(rs) << lastError();
        EXPECT_EQ(rs->value(0).toLong(), 3);
    }
    QProcess backup;
    backup.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), file,
                                             QStringLiteral(".backup '%1'").arg(path(QStringLiteral("copy.db")))});
    ASSERT_TRUE(backup.waitForFinished(30000));
    EXPECT_EQ(backup.exitCode(), 0) << backup.readAllStandardError().toStdString();
    EXPECT_EQ(rowsOf(path(QStringLiteral("copy.db"))), 3);
    program.write("save 4\n");
    ASSERT_EQ(nextLineOf(program), QByteArray("saved"));

    // A program that dies leaves no sign behind: the file is replaced.
    program.kill();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_FALSE(db::isDatabaseFileHeld(file));
    EXPECT_TRUE(db::replaceDatabaseFile(path(QStringLiteral("new.db")), file, errors))
        << errors.description().toStdString();
    EXPECT_EQ(rowsIn(file), 5);
}

// The connections of one file here share the sign: the file counts as held
// until the last of them closes, and closing one leaves the other's locks.
TEST_F(CompactTest, TheSignLastsUntilTheLastConnectionHereCloses)
{
    testsupport::FileSystemIs share("network");
    const QString file = path(QStringLiteral("Meravo50.mdb"));
    auto first = createWithTable(QStringLiteral("Meravo50.mdb"));
    ASSERT_TRUE(first);
    // Another workspace, so that its transaction covers this connection alone.
    db::Workspace *other = engine->createWorkspace(QStringLiteral("other"), QStringLiteral("admin"), QString());
    ASSERT_TRUE(other) << lastError();
    auto second = other->openDatabase(file);
    ASSERT_TRUE(second) << lastError();
    ASSERT_TRUE(second->workspace()->beginTrans()) << lastError();
    exec(*second, QStringLiteral("INSERT INTO ADR (AD_CODE, AD_NAME) VALUES ('a', 'b')"));
    first->close();
    EXPECT_TRUE(db::isDatabaseFileHeld(file));
    // The transaction still holds the file: another program cannot write.
    QProcess writer;
    writer.start(QStringLiteral("sqlite3"), {file, QStringLiteral("INSERT INTO ADR (AD_CODE) VALUES ('c')")});
    ASSERT_TRUE(writer.waitForFinished(30000));
    EXPECT_NE(writer.exitCode(), 0);
    ASSERT_TRUE(second->workspace()->commitTrans()) << lastError();
    second->close();
    EXPECT_FALSE(db::isDatabaseFileHeld(file));
}

}  // namespace

namespace {

// A program that opens a file while another replaces it either opens the
// new file or keeps the old one at the path: a row it reports saved is in
// the file at the path, and that file opens whole, round after round.
// MERAVO_REPLACE_ROUNDS and MERAVO_REPLACE_FOLDER (a folder on another file
// system, such as a FUSE share) make the run longer or move it.
TEST_F(CompactTest, OpeningWhileAnotherProgramReplacesNeverSavesIntoTheOldFile)
{
    QTemporaryDir elsewhere(qEnvironmentVariable("MERAVO_REPLACE_FOLDER", dir.path()) +
                            QStringLiteral("/replace-XXXXXX"));
    ASSERT_TRUE(elsewhere.isValid());
    const int rounds = qEnvironmentVariableIntValue("MERAVO_REPLACE_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("MERAVO_REPLACE_ROUNDS")
                           : 150;
    auto raw = [](const QString &file, const char *sql) {
        sqlite3 *h = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
        sqlite3_close_v2(h);
        return rc;
    };
    // Two layouts: T on the first page after the schema, or behind a table
    // of many pages.
    const QString sources[] = {elsewhere.filePath(QStringLiteral("small.db")),
                               elsewhere.filePath(QStringLiteral("large.db"))};
    ASSERT_EQ(raw(sources[0], "CREATE TABLE T (N INTEGER); INSERT INTO T VALUES (-1)"), SQLITE_OK);
    ASSERT_EQ(raw(sources[1], "CREATE TABLE P (X TEXT);"
                              "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 300) "
                              "INSERT INTO P SELECT printf('%.500c', 'x') FROM c;"
                              "CREATE TABLE T (N INTEGER, W TEXT); INSERT INTO T VALUES (-2, 'large')"),
              SQLITE_OK);
    const QString file = elsewhere.filePath(QStringLiteral("Meravo50.mdb"));
    ASSERT_TRUE(QFile::copy(sources[0], file));

    QProcess program;
    program.start(QStringLiteral(OPEN_INSERT_CHILD), {file});
    ASSERT_TRUE(program.waitForStarted(30000));
    auto now = [] {
        timespec t = {};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
    };
    auto rowsOfRound = [](const QString &path, int round, QByteArray &check) {
        sqlite3 *h = nullptr;
        int found = -1;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(h, 10000);
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(h, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW)
                check = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            sqlite3_finalize(stmt);
            const QByteArray sql = "SELECT count(*) FROM T WHERE N = " + QByteArray::number(round);
            if (sqlite3_prepare_v2(h, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW)
                found = sqlite3_column_int(stmt, 0);
            sqlite3_finalize(stmt);
        }
        sqlite3_close_v2(h);
        return found;
    };
    int checked = 0, replaced = 0, refused = 0;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        const QString copy = elsewhere.filePath(QStringLiteral("copy.db"));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(sources[round % 2], copy));
        program.write(QByteArray::number(round) + '\n');
        ASSERT_TRUE(program.waitForBytesWritten(30000));
        // The replacement starts at a varying point of the other's open,
        // save and close.
        ::usleep(useconds_t(round * 7919 % 40000));
        const qint64 start = now();
        db::ErrorList errors;
        const bool done = db::replaceDatabaseFile(copy, file, errors);
        const qint64 end = now();
        if (done)
            ++replaced;
        else {
            ASSERT_EQ(errors.number(), db::err::FileInUse) << errors.description().toStdString();
            ++refused;
        }
        const QList<QByteArray> answer = nextLineOf(program).split(' ');
        ASSERT_GE(answer.size(), 2) << answer.join(' ').constData();
        ASSERT_EQ(answer[1].toInt(), round);
        QByteArray check;
        const int rows = rowsOfRound(file, round, check);
        ASSERT_EQ(check, QByteArray("ok")) << "the file at the path opens whole";
        // A row saved after the replacement ended, or while it was refused,
        // went into the file at the path; one saved before it began went
        // with the old file (the file was signed until its close).
        if (answer[0] == "done" && (!done || answer[2].toLongLong() > end)) {
            EXPECT_EQ(rows, 1) << "the saved row is in the file at the path";
            ++checked;
        } else if (answer[0] == "done" && answer[2].toLongLong() < start) {
            EXPECT_EQ(rows, done ? 0 : 1);
        }
    }
    program.closeWriteChannel();
    ASSERT_TRUE(program.waitForFinished(30000));
    std::printf("%d rounds: %d replaced, %d refused, %d saved rows checked\n", rounds, replaced, refused, checked);
    EXPECT_GT(checked, 0);
    EXPECT_GT(replaced, 0);
}

}  // namespace

namespace {

// A file whose writer died mid-save has its hot journal beside it. The
// unfinished save is rolled back before the file is replaced, and the old
// journal never meets the new file: the file at the path is either the old
// one with its committed rows or the new one with only its own. A copy
// that is damaged never replaces anything.
TEST_F(CompactTest, AJournalLeftByAKilledWriterNeverMeetsTheNewFile)
{
    makeSource();
    struct Case {
        const char *name;
        bool damagedCopy;
    };
    const Case cases[] = {{"whole copy", false}, {"damaged copy", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("Meravo50.mdb"));
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(file + QLatin1String(suffix));
        {
            sqlite3 *h = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &h), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE T (N INTEGER); INSERT INTO T VALUES (1), (2), (3)", nullptr,
                                   nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(h);
        }
        ASSERT_TRUE(testsupport::killWriterMidSave(file, QStringLiteral("T")));
        const QString copy = path(QStringLiteral("copy.db"));
        QFile::remove(copy);
        if (c.damagedCopy) {
            ASSERT_TRUE(QFile::copy(path(QStringLiteral("source.db")), copy));
            QFile f(copy);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(f.size() / 2);
            f.write(QByteArray(4096, '\x5a'));
            f.seek(100);
            f.write(QByteArray(200, '\x5a'));
        } else {
            db::ErrorList made;
            ASSERT_TRUE(db::compactDatabaseFile(path(QStringLiteral("source.db")), copy, made))
                << made.description().toStdString();
        }

        db::ErrorList errors;
        const bool replaced = db::replaceDatabaseFile(copy, file, errors);
        EXPECT_EQ(replaced, !c.damagedCopy) << errors.description().toStdString();
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-journal")));
        auto d = ws()->openDatabase(file, 0, true);
        ASSERT_TRUE(d) << lastError();
        auto rs = d->openRecordset(QStringLiteral("PRAGMA integrity_check"), db::dbOpenSnapshot);
        ASSERT_TRUE(rs) << lastError();
        EXPECT_EQ(rs->value(0).toString(), QStringLiteral("ok"));
        rs.reset();
        if (replaced) {
            EXPECT_EQ(rowsIn(file), 5) << "only the new file's rows";
            EXPECT_FALSE(d->tableExists(QStringLiteral("T")));
        } else {
            EXPECT_EQ(rowsOf(file), 3) << "the old file with its committed rows";
            EXPECT_FALSE(d->tableExists(QStringLiteral("unfinished")));
        }
    }
}

}  // namespace

namespace {

// A file whose open sign cannot be taken (a replacement keeps its byte for
// longer than the open waits) does not open and is not attached: the
// refusal says why, and nothing goes on without the sign.
TEST_F(CompactTest, AFileWhoseSignCannotBeTakenIsNeitherOpenedNorAttached)
{
    auto central = createWithTable(QStringLiteral("Meravo40.mdb"));
    ASSERT_TRUE(central);
    central->close();
    auto main = createWithTable(QStringLiteral("Meravo50.mdb"));
    ASSERT_TRUE(main);
    main->close();
    struct Case {
        const char *name;
        const char *file;
        std::function<bool()> use;
    };
    std::unique_ptr<db::Database> d;
    const Case cases[] = {
        {"open", "Meravo50.mdb",
         [&] {
             d = ws()->openDatabase(path(QStringLiteral("Meravo50.mdb")));
             return d != nullptr;
         }},
        {"attach", "Meravo40.mdb",
         [&] {
             d = ws()->openDatabase(path(QStringLiteral("Meravo50.mdb")));
             return d && db::linkTables(*d, path(QStringLiteral("Meravo40.mdb")), QStringLiteral("central"),
                                        {{QStringLiteral("ZADR"), QStringLiteral("ADR")}});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = QFile::encodeName(path(QLatin1String(c.file)));
        const int replacing = ::open(file.constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(replacing, 0);
        struct flock range = {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = 0x7FFFFF00;
        range.l_len = 1;
        ASSERT_EQ(::fcntl(replacing, F_OFD_SETLK, &range), 0);
        EXPECT_FALSE(c.use());
        EXPECT_EQ(engine->errors().number(), db::err::FileInUse) << lastError();
        EXPECT_TRUE(engine->errors().description().contains(QLatin1String(c.file))) << lastError();
        if (d) {
            EXPECT_FALSE(db::isLinkedTable(*d, QStringLiteral("ZADR")));
            d->close();
        }
        ::close(replacing);
        EXPECT_TRUE(c.use()) << "once the byte is free: " << lastError();
        if (d)
            d->close();
        d.reset();
    }
}

// A file that cannot be opened at all is told with the system's reason and
// never as in use: no caller waits for a workstation that is not there.
// Only a replacement keeping the sign's byte is in use.
TEST_F(CompactTest, AFileThatCannotBeOpenedIsToldWithItsReasonNeverAsInUse)
{
    auto made = createWithTable(QStringLiteral("Meravo50.mdb"));
    ASSERT_TRUE(made);
    made->close();
    const QString file = path(QStringLiteral("Meravo50.mdb"));
    struct Case {
        int error;
        int number;
    };
    const Case cases[] = {
        {EACCES, db::err::NoPermission},
        {EPERM, db::err::NoPermission},
        {EIO, db::err::DiskError},
        {ENOENT, db::err::FileNotFound},
        {ELOOP, db::err::CannotOpenFile},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        db::setSignOpenHook([&](const QString &) { return c.error; });
        auto d = ws()->openDatabase(file);
        db::setSignOpenHook(nullptr);
        EXPECT_FALSE(d);
        EXPECT_EQ(engine->errors().number(), c.number) << lastError();
        EXPECT_FALSE(db::err::isBusyRefusal(engine->errors().number())) << lastError();
        EXPECT_TRUE(engine->errors().description().contains(file)) << lastError();
        if (c.error != ENOENT)
            EXPECT_TRUE(engine->errors().description().contains(QString::fromLocal8Bit(std::strerror(c.error))))
                << lastError();
    }
    EXPECT_TRUE(ws()->openDatabase(file)) << "with the hook gone: " << lastError();
}

// The same for real: a file of another owner with mode 0600.
TEST_F(CompactTest, AFileOfAnotherOwnerThatTheUserMayNotReadIsNoFileInUse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file of another owner needs administrator rights to make; not tested here";
    auto made = createWithTable(QStringLiteral("Meravo50.mdb"));
    ASSERT_TRUE(made);
    made->close();
    const QString file = path(QStringLiteral("Meravo50.mdb"));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                std::fprintf(stderr, "cannot give up administrator rights\n");
                ::_exit(2);
            }
            auto d = engine->workspace(0)->openDatabase(file);
            std::fprintf(stderr, "opened %d, error %d, busy %d\n", int(d != nullptr), engine->errors().number(),
                         int(db::err::isBusyRefusal(engine->errors().number())));
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "opened 0, error 3033, busy 0");
}

// A writer in the middle of a save beside the target, alive (another
// program): refused at once as in use, and its journal is no broken-off
// save to roll back.
TEST_F(CompactTest, ASaveUnderWayAtTheTargetIsRefusedAtOnceAsInUse)
{
    makeSource();
    const QString target = path(QStringLiteral("target.db"));
    const QByteArray name = QFile::encodeName(target);
    {
        sqlite3 *h = nullptr;
        ASSERT_EQ(sqlite3_open_v2(name.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h, "PRAGMA journal_mode=DELETE; CREATE TABLE T (N INTEGER); INSERT INTO T VALUES (1)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close_v2(h);
    }
    int began[2], go[2];
    ASSERT_EQ(::pipe(began), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        sqlite3 *h = nullptr;
        // Without syncs the journal's header is written with the first change.
        int rc = sqlite3_open_v2(name.constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(h, "PRAGMA synchronous=OFF; BEGIN; INSERT INTO T VALUES (2);", nullptr, nullptr, nullptr);
        char c = rc == SQLITE_OK ? 'y' : 'n';
        if (::write(began[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1)
            ::_exit(3);
        rc = sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(h);
        ::_exit(rc == SQLITE_OK ? 0 : 1);
    }
    ASSERT_GT(writer, 0);
    char c = 0;
    ASSERT_EQ(::read(began[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    ASSERT_TRUE(QFileInfo::exists(target + QStringLiteral("-journal")));
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("source.db")), path(QStringLiteral("new.db"))));
    // A wait for the writer would end in the busy timeout's refusal.
    db::setSqliteBusyTimeout(30000);
    db::ErrorList errors;
    EXPECT_FALSE(db::replaceDatabaseFile(path(QStringLiteral("new.db")), target, errors));
    EXPECT_EQ(errors.number(), db::err::FileInUse) << errors.description().toStdString();
    EXPECT_FALSE(db::isUnfinishedSaveRefusal(errors));
    db::ErrorList rolledBack;
    EXPECT_TRUE(db::rollBackUnfinishedSave(target, rolledBack)) << rolledBack.description().toStdString();
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("-journal"))) << "the live writer's journal was touched";
    // The writer's save goes on.
    c = 'c';
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const int fd : {began[0], began[1], go[0], go[1]})
        ::close(fd);
    EXPECT_EQ(rowsOf(target), 2);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("new.db"))));
}

// A second replacement that opened the old file just before the first one's
// rename holds a file that is no longer at the path: it is refused, and the
// file at the path stays.
TEST_F(CompactTest, AReplacementWhoseHeldFileLeftThePathIsRefused)
{
    makeSource();
    const QString target = path(QStringLiteral("target.db"));
    {
        auto d = ws()->createDatabase(target);
        ASSERT_TRUE(d) << lastError();
        exec(*d, QStringLiteral("CREATE TABLE T (N INTEGER)"));
        exec(*d, QStringLiteral("INSERT INTO T (N) VALUES (1)"));
    }
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("source.db")), path(QStringLiteral("new.db"))));
    {
        auto d = ws()->createDatabase(path(QStringLiteral("other.db")));
        ASSERT_TRUE(d) << lastError();
        exec(*d, QStringLiteral("CREATE TABLE T (N INTEGER)"));
        exec(*d, QStringLiteral("INSERT INTO T (N) VALUES (7)"));
        exec(*d, QStringLiteral("INSERT INTO T (N) VALUES (8)"));
    }
    bool ran = false;
    // The file put there has a log of its own beside it, which a workstation
    // may be reading: it never leaves the path, not even for a moment (a
    // rename would change its inode's change time).
    const QByteArray log = QFile::encodeName(target + QStringLiteral("-wal"));
    struct stat logBefore = {};
    db::setReplaceHeldHook([&](const QString &) {
        // The first replacement's rename, while this one holds the old file.
        ran = ::rename(QFile::encodeName(path(QStringLiteral("other.db"))).constData(),
                       QFile::encodeName(target).constData()) == 0;
        QFile wal(QString::fromUtf8(log));
        ran = ran && wal.open(QIODevice::WriteOnly) && wal.write("log") == 3;
        wal.close();
        ran = ran && ::stat(log.constData(), &logBefore) == 0;
    });
    db::ErrorList errors;
    const bool replaced = db::replaceDatabaseFile(path(QStringLiteral("new.db")), target, errors);
    db::setReplaceHeldHook(nullptr);
    ASSERT_TRUE(ran);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(errors.number(), db::err::FileInUse) << errors.description().toStdString();
    struct stat logAfter = {};
    ASSERT_EQ(::stat(log.constData(), &logAfter), 0);
    EXPECT_EQ(logAfter.st_ino, logBefore.st_ino);
    EXPECT_TRUE(logAfter.st_ctim.tv_sec == logBefore.st_ctim.tv_sec &&
                logAfter.st_ctim.tv_nsec == logBefore.st_ctim.tv_nsec)
        << "the log of the file at the path was moved";
    QFile::remove(QString::fromUtf8(log));
    EXPECT_EQ(rowsOf(target), 2) << "the file at the path is the one put there meanwhile";
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("new.db"))));
}

// An open that a replacement meets between SQLite's open of the file and its
// first read: the replacement is refused, and what the open saves is in the
// file at the path. Fails wherever the file is signed only after SQLite
// opened it.
TEST_F(CompactTest, AReplacementBetweenTheOpenAndItsFirstReadIsRefused)
{
    const QString file = path(QStringLiteral("Meravo50.mdb"));
    {
        auto d = ws()->createDatabase(file);
        ASSERT_TRUE(d) << lastError();
        exec(*d, QStringLiteral("CREATE TABLE T (N INTEGER)"));
        exec(*d, QStringLiteral("INSERT INTO T (N) VALUES (1)"));
    }
    for (const bool share : {false, true}) {
        SCOPED_TRACE(share ? "rollback journal on a share" : "local file");
        std::optional<testsupport::FileSystemIs> network;
        if (share)
            network.emplace("network");
        const QString copy = path(QStringLiteral("copy.db"));
        QFile::remove(copy);
        {
            auto d = ws()->createDatabase(copy);
            ASSERT_TRUE(d) << lastError();
            exec(*d, QStringLiteral("CREATE TABLE T (N INTEGER)"));
        }
        const int before = rowsOf(file);
        bool replaced = false;
        int refusal = 0;
        db::setOpenedHook([&](const QString &opened) {
            if (opened != file)
                return;
            db::ErrorList errors;
            replaced = db::replaceDatabaseFile(copy, file, errors);
            refusal = errors.number();
        });
        auto d = ws()->openDatabase(file);
        db::setOpenedHook(nullptr);
        ASSERT_TRUE(d) << lastError();
        EXPECT_FALSE(replaced) << "replaced between the open and its first read";
        EXPECT_EQ(refusal, db::err::FileInUse);
        const bool saved = d->execute(QStringLiteral("INSERT INTO T (N) VALUES (2)"));
        d->close();
        d.reset();
        EXPECT_TRUE(saved) << lastError();
        EXPECT_EQ(rowsOf(file), before + 1) << "the save is not in the file at the path";
    }
}

}  // namespace
