// Rows a recordset holds past its memory go to a file in the temporary
// folder: a folder that refuses them ends every walk with the reason, and a
// TMPDIR naming no folder leaves them in the system's temporary folder.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include "platform/db/RowRecordset.h"
#include "tests/platform/db/DbTestSupport.h"

namespace {

constexpr int kRows = 200;

class HeldRows : public SqliteFixture {
protected:
    void SetUp() override
    {
        SqliteFixture::SetUp();
        d = create();
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->execute(QStringLiteral("CREATE TABLE T (N INTEGER)"))) << lastError();
        ASSERT_TRUE(d->execute(QStringLiteral("WITH RECURSIVE R(N) AS (SELECT 0 UNION ALL SELECT N + 1 FROM R "
                                              "WHERE N < %1) INSERT INTO T SELECT N FROM R")
                                   .arg(kRows - 1)))
            << lastError();
        // Four rows kept, a few hundred bytes in memory: the rest go to the file.
        db::limitNewRecordsets(4, 512);
    }
    void TearDown() override
    {
        db::limitNewRecordsets(-1, -1);
        qputenv("TMPDIR", m_tempBefore);
        SqliteFixture::TearDown();
    }
    // Rows without lasting keys, which a keeping recordset holds whole.
    std::unique_ptr<db::Recordset> open(int type)
    {
        auto rs = d->openRecordset(QStringLiteral("SELECT N, N * 2 AS M FROM T ORDER BY N"), type);
        EXPECT_TRUE(rs) << lastError();
        return rs;
    }
    void setTemp(const QString &folder) { qputenv("TMPDIR", QFile::encodeName(folder)); }

    std::unique_ptr<db::Database> d;

private:
    QByteArray m_tempBefore = qgetenv("TMPDIR");
};

// TMPDIR names a file, so no file can be made in it: a walk, and a moveLast
// as a print counts its rows, end with 3219 naming the folder; every move
// after it is refused too, so no walk from the first row ends short as if done.
TEST_F(HeldRows, ARefusedHoldEndsEveryWalkWithTheFolderAndTheReason)
{
    const QString notAFolder = path(QStringLiteral("not-a-folder"));
    QFile blocker(notAFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        const char *name;
        int type;
        bool lastFirst;  // moveLast before the walk, as a print does
    };
    const Case cases[] = {
        {"snapshot, walked", db::dbOpenSnapshot, false},
        {"dynaset, walked", db::dbOpenDynaset, false},
        {"snapshot, moveLast first", db::dbOpenSnapshot, true},
        {"dynaset, moveLast first", db::dbOpenDynaset, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setTemp(notAFolder);
        auto rs = open(c.type);
        ASSERT_TRUE(rs);
        auto expectRefused = [&](const char *what) {
            SCOPED_TRACE(what);
            ASSERT_FALSE(engine->errors().isEmpty());
            EXPECT_EQ(engine->errors().number(), db::err::InvalidOperation) << lastError();
            QString folder, reason;
            EXPECT_TRUE(db::heldRowsRefused(engine->errors().items().last(), &folder, &reason)) << lastError();
            EXPECT_EQ(folder, notAFolder);
            EXPECT_FALSE(reason.isEmpty());
        };
        if (c.lastFirst) {
            EXPECT_FALSE(rs->moveLast());
            expectRefused("moveLast");
        } else {
            int walked = 0;
            for (; !rs->eof() && walked <= kRows; rs->moveNext())
                ++walked;
            EXPECT_LT(walked, kRows);
        }
        EXPECT_TRUE(rs->walkFailed());
        expectRefused("walkFailed");
        // Later moves do not start a shorter walk.
        EXPECT_FALSE(rs->moveFirst());
        expectRefused("moveFirst");
        EXPECT_TRUE(rs->eof());
        EXPECT_FALSE(rs->moveNext());
        expectRefused("moveNext");
        EXPECT_FALSE(rs->moveLast());
        EXPECT_TRUE(rs->walkFailed());
        // A fresh recordset with the folder back holds every row.
        qputenv("TMPDIR", QFile::encodeName(dir.path()));
        auto again = open(c.type);
        ASSERT_TRUE(again);
        ASSERT_TRUE(again->moveLast()) << lastError();
        EXPECT_EQ(again->recordCount(), kRows);
        ASSERT_TRUE(again->moveFirst()) << lastError();
        int walked = 0;
        for (; !again->eof(); again->moveNext())
            EXPECT_EQ(again->value(0).toLong(), walked++);
        EXPECT_EQ(walked, kRows);
        EXPECT_FALSE(again->walkFailed()) << lastError();
    }
}

// The files the program has open (a file made without a name included).
QStringList openFiles()
{
    QStringList files;
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files);
    for (const QFileInfo &fd : fds)
        files << QFile::symLinkTarget(fd.filePath());
    return files;
}

// TMPDIR naming a folder that is not there: the rows are held in the
// system's temporary folder, never in the root folder.
TEST_F(HeldRows, ATmpdirNamingNoFolderHoldsTheRowsInTheSystemsTemporaryFolder)
{
    setTemp(path(QStringLiteral("gone/away")));
    auto rs = open(db::dbOpenSnapshot);
    ASSERT_TRUE(rs);
    const QStringList before = openFiles();
    ASSERT_TRUE(rs->moveLast()) << lastError();
    EXPECT_EQ(rs->recordCount(), kRows);
    QStringList held;
    for (const QString &file : openFiles())
        if (!before.contains(file) && !file.startsWith(dir.path()))
            held << file;
    ASSERT_EQ(held.size(), 1) << held.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QFileInfo(held.first()).path(), QStringLiteral("/tmp")) << held.first().toStdString();
    EXPECT_FALSE(rs->walkFailed());
}

}  // namespace
