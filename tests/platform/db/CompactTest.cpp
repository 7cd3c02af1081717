#include "tests/platform/db/DbTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include "platform/db/Compact.h"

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

}  // namespace
