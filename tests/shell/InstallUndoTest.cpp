#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "shell/InstallUndo.h"
#include "tests/support/FolderContents.h"

namespace {

using testsupport::folderContents;

void write(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class InstallUndoTest : public ::testing::Test {
public:
    QString path(const QString &relative) const { return dir.path() + QLatin1Char('/') + relative; }
    QTemporaryDir dir;
};

// A failed run removes what it made and nothing that was there before its
// step: a step on an existing file is refused before it runs.
TEST_F(InstallUndoTest, AFailedRunRemovesOnlyWhatItMade)
{
    struct Case {
        const char *name;
        std::function<void(InstallUndoTest &)> before;  // what the folder holds
        std::function<bool(shell::InstallUndo &, QString *)> step;
        bool succeeds;
        const char *says;  // in the error; "" when the step succeeds
    };
    const auto makeWith = [](const QString &file, const QByteArray &bytes, bool ok) {
        return [file, bytes, ok] {
            QFile f(file);
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes);
            return ok;
        };
    };
    const Case cases[] = {
        {"a database file that exists", [](InstallUndoTest &t) { write(t.path("f/db/Meravo.mdb"), "clinic"); },
         [&](shell::InstallUndo &u, QString *e) {
             return u.makePath(path("f/db")) &&
                    u.makeDatabase(path("f/db/Meravo.mdb"), makeWith(path("f/db/Meravo.mdb"), "new", true), e);
         },
         false, "exists already"},
        {"a file that exists in a folder made before", [](InstallUndoTest &t) { write(t.path("f/a.txt"), "own"); },
         [&](shell::InstallUndo &u, QString *e) {
             return u.makeFile(path("f/a.txt"), makeWith(path("f/a.txt"), "new", true), e);
         },
         false, "exists already"},
        {"a dangling link of that name",
         [](InstallUndoTest &t) {
             QDir().mkpath(t.path("f"));
             ASSERT_TRUE(QFile::link(t.path("elsewhere"), t.path("f/a.txt")));
         },
         [&](shell::InstallUndo &u, QString *e) {
             return u.makeFile(path("f/a.txt"), makeWith(path("f/a.txt"), "new", true), e);
         },
         false, "exists already"},
        {"a step that fails after making its file", [](InstallUndoTest &t) { write(t.path("f/keep"), "own"); },
         [&](shell::InstallUndo &u, QString *e) {
             return u.makePath(path("f/new/deeper")) &&
                    u.makeDatabase(path("f/new/deeper/x.mdb"), makeWith(path("f/new/deeper/x.mdb"), "half", false), e);
         },
         false, ""},
        {"companions that were there stay, new ones go",
         [](InstallUndoTest &t) { write(t.path("f/db/x.mdb-wal"), "old wal"); },
         [&](shell::InstallUndo &u, QString *e) {
             return u.makeDatabase(
                        path("f/db/x.mdb"),
                        [&] {
                            write(path("f/db/x.mdb"), "db");
                            write(path("f/db/x.mdb-shm"), "shm");
                            return true;
                        },
                        e) &&
                    (write(path("f/db/x.mdb-journal"), "later"), false);
         },
         false, ""},
        {"a copy over an existing file", [](InstallUndoTest &t) {
             write(t.path("src/pic.jpg"), "demo");
             write(t.path("f/symbole/pic.jpg"), "the user's own");
         },
         [&](shell::InstallUndo &u, QString *e) {
             return u.copyFile(path("src/pic.jpg"), path("f/symbole/pic.jpg"), e);
         },
         false, "exists already"},
        {"a copy whose source is missing", [](InstallUndoTest &t) { QDir().mkpath(t.path("f/beispiele")); },
         [&](shell::InstallUndo &u, QString *e) {
             return u.copyFile(path("src/Desinfektionsmittel.txt"), path("f/beispiele/Desinfektionsmittel.txt"), e);
         },
         false, "src/Desinfektionsmittel.txt cannot be read"},
        {"copies and folders made, then a failure", [](InstallUndoTest &t) {
             write(t.path("src/a.jpg"), "a");
             write(t.path("f/own.txt"), "own");
         },
         [&](shell::InstallUndo &u, QString *e) {
             return u.makePath(path("f/symbole/sub")) && u.copyFile(path("src/a.jpg"), path("f/symbole/a.jpg"), e) &&
                    u.copyFile(path("src/missing.jpg"), path("f/symbole/sub/b.jpg"), e);
         },
         false, "missing.jpg cannot be read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("f")).removeRecursively();
        QDir(path("src")).removeRecursively();
        c.before(*this);
        const QMap<QString, QByteArray> before = folderContents(dir.path());
        QString error;
        {
            shell::InstallUndo undo;
            EXPECT_EQ(c.step(undo, &error), c.succeeds);
            EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        }
        EXPECT_EQ(folderContents(dir.path()), before);
    }
}

TEST_F(InstallUndoTest, AKeptRunKeepsWhatItMade)
{
    write(path("src/a.jpg"), "a");
    QString error;
    {
        shell::InstallUndo undo;
        ASSERT_TRUE(undo.makePath(path("f/db")));
        ASSERT_TRUE(undo.copyFile(path("src/a.jpg"), path("f/a.jpg"), &error)) << error.toStdString();
        ASSERT_TRUE(undo.makeDatabase(
            path("f/db/x.mdb"),
            [&] {
                write(path("f/db/x.mdb"), "db");
                return true;
            },
            &error));
        undo.keep();
    }
    const QMap<QString, QByteArray> kept = folderContents(path("f"));
    EXPECT_EQ(kept.value(QStringLiteral("/a.jpg")), QByteArray("a"));
    EXPECT_EQ(kept.value(QStringLiteral("/db/x.mdb")), QByteArray("db"));
}

// A copy that fails at the target names the target and the reason, and
// leaves nothing.
TEST_F(InstallUndoTest, ACopyThatCannotBeWrittenNamesItsTarget)
{
    write(path("src/a.jpg"), "a");
    write(path("f/symbole"), "a file where a folder belongs");
    const QMap<QString, QByteArray> before = folderContents(dir.path());
    QString error;
    {
        shell::InstallUndo undo;
        EXPECT_FALSE(undo.copyFile(path("src/a.jpg"), path("f/symbole/a.jpg"), &error));
    }
    EXPECT_TRUE(error.startsWith(path("f/symbole/a.jpg") + QStringLiteral(" cannot be written: "))) << error.toStdString();
    EXPECT_EQ(folderContents(dir.path()), before);
}

}  // namespace
