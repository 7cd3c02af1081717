#include "tests/platform/db/DbTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <unistd.h>

#include "platform/db/Compact.h"
#include "tests/support/FileSystemKindSeam.h"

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
    for (const char *name : {"target.db", "new.db"}) {
        QFile f(path(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name);
    }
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
