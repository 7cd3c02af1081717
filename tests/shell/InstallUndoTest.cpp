/*
 * Checks shell::InstallUndo, which makes folders, files, copies and databases for an install and
 * takes them away again when it is destroyed without keep(), and shell::readRecord, which does the
 * same later from the record a stopped run left on disk. The tests share one pattern: build a
 * folder, take a snapshot with folderContents, let a run or the way out act, and compare the
 * snapshots, so a lost, changed or left-over entry shows up. The tests of the way out need
 * stoppedRun first, since it leaves both the files and the record that readRecord works from. The
 * fixture's temporary directory holds sources, targets and even a mounted image.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

#include "shell/InstallUndo.h"
#include "tests/support/FolderContents.h"

namespace {

using testsupport::folderContents;

// Makes the parent folders too, and replaces the content of a file that is there. A failed ASSERT
// leaves this function but not the test that called it; the test is still marked as failed.
void write(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The members are public because the tables pass lambdas an InstallUndoTest &. A test body is a
// member of a derived class, and from there protected members could not be reached through a
// reference to the base.
class InstallUndoTest : public ::testing::Test {
public:
    QString path(const QString &relative) const { return dir.path() + QLatin1Char('/') + relative; }

    // A run in `folder` (made before it) stopped after it made the folder
    // "db", the copy "a.jpg" and the database "db/x.mdb": nothing is
    // removed, and its record stays, as a killed run leaves them. The
    // record's path.
    QString stoppedRun(const QString &folder)
    {
        // The copy's source lies outside the run's folder, so snapshots of the folder do not show
        // it. The text is 19 bytes long.
        write(path("src/a.jpg"), "picture of the demo");
        QDir().mkpath(folder);
        const QString record = folder + QStringLiteral("/Meravo.INI.unfinished");
        QString error;
        shell::InstallUndo undo;
        // The chain stops at the first step that fails, and `error` then holds that step's
        // message. EXPECT is used because ASSERT returns without a value, which a function
        // returning QString does not allow.
        EXPECT_TRUE(undo.openRecord(record, folder, QStringLiteral("[Directory]\n"), false, &error) &&
                    undo.makePath(folder + QStringLiteral("/db"), &error) &&
                    undo.copyFile(path("src/a.jpg"), folder + QStringLiteral("/a.jpg"), &error) &&
                    undo.makeDatabase(
                        folder + QStringLiteral("/db/x.mdb"),
                        [](const QString &at) {
                            // `at` is not the final path: a database is filled under its name with
                            // ".unfinished" added and gets its own name afterwards.
                            write(at, "the run's database");
                            return true;
                        },
                        &error))
            << error.toStdString();
        // Without this the destructor of `undo` would remove at the return everything the later
        // steps of the tests depend on.
        undo.keep();
        return record;
    }

    // Each test gets a fixture object of its own, and so an empty directory; it is deleted with
    // all its content when the fixture goes.
    QTemporaryDir dir;
};

// Unlike write, this makes no parent folders and leaves the bytes that are there, so it can add
// lines to a record or let a copy grow.
void append(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(bytes);
}

// Writes `bytes` into the existing `file`, as cp does: the same file, the
// same inode and birth time.
void writeInPlace(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    // Opening for writing would create a missing file, and the case would then test a new file
    // instead of an overwritten one.
    ASSERT_TRUE(f.exists());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A failed run removes what it made and nothing that was there before its
// step: a step on an existing file is refused before it runs.
TEST_F(InstallUndoTest, AFailedRunRemovesOnlyWhatItMade)
{
    struct Case {
        const char *name;
        std::function<void(InstallUndoTest &)> before;  // what the folder holds
        // Gets the undo that is to clean up, and the error to fill. What the step returns is
        // compared with `succeeds`, and what it leaves on disk is compared once the undo is gone.
        std::function<bool(shell::InstallUndo &, QString *)> step;
        bool succeeds;
        const char *says;  // in the error; "" when the step succeeds
    };
    // Makes a callback for makeFile, which writes straight to the final name. Values are captured
    // by copy because the callback runs after makeWith's arguments are gone. Were it run on an
    // existing file, it would truncate it, and the snapshots would differ.
    const auto makeWith = [](const QString &file, const QByteArray &bytes, bool ok) {
        return [file, bytes, ok] {
            QFile f(file);
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes);
            // The result is the one asked for, whether or not the file could be opened.
            return ok;
        };
    };
    // Fills a database where it is made.
    const auto fillWith = [](const QByteArray &bytes, bool ok) {
        // With `ok` false the bytes are on disk before the failure is reported, which leaves a
        // half-made database for the undo to remove.
        return [bytes, ok](const QString &at) {
            write(at, bytes);
            return ok;
        };
    };
    const Case cases[] = {
        {"a database file that exists", [](InstallUndoTest &t) { write(t.path("f/db/Meravo.mdb"), "clinic"); },
         [&](shell::InstallUndo &u, QString *e) {
             // makePath gets no error pointer here, so the expected "exists already" can come from
             // makeDatabase alone.
             return u.makePath(path("f/db")) && u.makeDatabase(path("f/db/Meravo.mdb"), fillWith("new", true), e);
         },
         false, "exists already"},
        {"a file of the name the database is made under",
         [](InstallUndoTest &t) { write(t.path("f/db/Meravo.mdb.unfinished"), "the user's own"); },
         [&](shell::InstallUndo &u, QString *e) {
             // The final name is free in this case. The step has to refuse because of
             // Meravo.mdb.unfinished, which filling would otherwise overwrite.
             return u.makeDatabase(path("f/db/Meravo.mdb"), fillWith("new", true), e);
         },
         false, "exists already"},
        {"a database not closed whole", [](InstallUndoTest &t) { QDir().mkpath(t.path("f/db")); },
         [&](shell::InstallUndo &u, QString *e) {
             return u.makeDatabase(
                 path("f/db/x.mdb"),
                 [](const QString &at) {
                     // The callback reports success, yet a "-wal" file beside the database means
                     // that part of its content may still be outside it. The step must fail all
                     // the same, and both files must go.
                     write(at, "db");
                     write(at + QStringLiteral("-wal"), "log");
                     return true;
                 },
                 e);
         },
         false, "was not closed whole"},
        {"a file that exists in a folder made before", [](InstallUndoTest &t) { write(t.path("f/a.txt"), "own"); },
         [&](shell::InstallUndo &u, QString *e) {
             return u.makeFile(path("f/a.txt"), makeWith(path("f/a.txt"), "new", true), e);
         },
         false, "exists already"},
        {"a dangling link of that name",
         [](InstallUndoTest &t) {
             QDir().mkpath(t.path("f"));
             // QFile::exists follows links and answers false for one whose target is missing, so a
             // check by it alone would miss this link. Writing through the link would create
             // "elsewhere", outside the run's folder.
             ASSERT_TRUE(QFile::link(t.path("elsewhere"), t.path("f/a.txt")));
         },
         [&](shell::InstallUndo &u, QString *e) {
             return u.makeFile(path("f/a.txt"), makeWith(path("f/a.txt"), "new", true), e);
         },
         false, "exists already"},
        {"a step that fails after making its file", [](InstallUndoTest &t) { write(t.path("f/keep"), "own"); },
         [&](shell::InstallUndo &u, QString *e) {
             // One call makes two folders, "new" and "deeper". Both have to go again, after the
             // half-filled database inside them.
             return u.makePath(path("f/new/deeper")) &&
                    u.makeDatabase(path("f/new/deeper/x.mdb"), fillWith("half", false), e);
         },
         false, ""},
        {"companions that were there stay, new ones go",
         [](InstallUndoTest &t) { write(t.path("f/db/x.mdb-wal"), "old wal"); },
         [&](shell::InstallUndo &u, QString *e) {
             // Its companions come when it is opened again in place.
             return u.makeDatabase(path("f/db/x.mdb"), fillWith("db", true), e) &&
                    (write(path("f/db/x.mdb-shm"), "shm"), write(path("f/db/x.mdb-journal"), "later"), false);
         },
         false, ""},
        {"a copy over an existing file", [](InstallUndoTest &t) {
             write(t.path("src/pic.jpg"), "demo");
             // The two files differ in content, so an overwritten target could not pass for an
             // untouched one.
             write(t.path("f/symbole/pic.jpg"), "the user's own");
         },
         [&](shell::InstallUndo &u, QString *e) {
             return u.copyFile(path("src/pic.jpg"), path("f/symbole/pic.jpg"), e);
         },
         false, "exists already"},
        {"a copy whose source is missing", [](InstallUndoTest &t) { QDir().mkpath(t.path("f/beispiele")); },
         [&](shell::InstallUndo &u, QString *e) {
             // The target folder is made beforehand, which leaves the missing source as the reason
             // for the failure.
             return u.copyFile(path("src/Desinfektionsmittel.txt"), path("f/beispiele/Desinfektionsmittel.txt"), e);
         },
         false, "src/Desinfektionsmittel.txt cannot be read"},
        {"copies and folders made, then a failure", [](InstallUndoTest &t) {
             write(t.path("src/a.jpg"), "a");
             write(t.path("f/own.txt"), "own");
         },
         [&](shell::InstallUndo &u, QString *e) {
             // The third step fails after two have succeeded: a.jpg, "sub" and "symbole" must all
             // go, while f/own.txt in the folder above stays.
             return u.makePath(path("f/symbole/sub")) && u.copyFile(path("src/a.jpg"), path("f/symbole/a.jpg"), e) &&
                    u.copyFile(path("src/missing.jpg"), path("f/symbole/sub/b.jpg"), e);
         },
         false, "missing.jpg cannot be read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory, so what an earlier one left is cleared before `before`
        // builds the next.
        QDir(path("f")).removeRecursively();
        QDir(path("src")).removeRecursively();
        c.before(*this);
        // Taken after the case's own files are in place and before the step, so it is exactly the
        // state the undo has to restore. It covers the whole temporary directory, sources
        // included.
        const QMap<QString, QByteArray> before = folderContents(dir.path());
        QString error;
        {
            // The inner block ends the undo's life before the comparison, because the removal
            // happens in its destructor.
            shell::InstallUndo undo;
            EXPECT_EQ(c.step(undo, &error), c.succeeds);
            EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        }
        EXPECT_EQ(folderContents(dir.path()), before);
    }
}

// The counterpart of the failed run: the same kinds of steps, but with keep() called before the
// destructor runs, so nothing is taken back.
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
            [&](const QString &at) {
                write(at, "db");
                return true;
            },
            &error));
        undo.keep();
    }
    // Keys are paths relative to the folder asked for, with a leading slash: f/db/x.mdb is
    // "/db/x.mdb" here.
    const QMap<QString, QByteArray> kept = folderContents(path("f"));
    EXPECT_EQ(kept.value(QStringLiteral("/a.jpg")), QByteArray("a"));
    EXPECT_EQ(kept.value(QStringLiteral("/db/x.mdb")), QByteArray("db"));
    // Shows that the database was moved to its final name, not copied there with the working file
    // left behind.
    EXPECT_FALSE(kept.contains(QStringLiteral("/db/x.mdb.unfinished")));
}

// A copy that fails at the target names the target and the reason, and
// leaves nothing.
TEST_F(InstallUndoTest, ACopyThatCannotBeWrittenNamesItsTarget)
{
    write(path("src/a.jpg"), "a");
    // With a file at f/symbole, no path below it can be created. The source stays readable, so the
    // error has to blame the target.
    write(path("f/symbole"), "a file where a folder belongs");
    const QMap<QString, QByteArray> before = folderContents(dir.path());
    QString error;
    {
        shell::InstallUndo undo;
        EXPECT_FALSE(undo.copyFile(path("src/a.jpg"), path("f/symbole/a.jpg"), &error));
    }
    // Only the start is compared, since the reason after the colon may differ from system to
    // system.
    EXPECT_TRUE(error.startsWith(path("f/symbole/a.jpg") + QStringLiteral(" cannot be written: "))) << error.toStdString();
    EXPECT_EQ(folderContents(dir.path()), before);
}

// The name a database is filled under is never renamed over a file put at
// the database's own name meanwhile: the step fails, that file stays, and
// the run's goes.
TEST_F(InstallUndoTest, ADatabaseIsNeverRenamedOverAFilePutAtItsName)
{
    // The test makes this folder itself and not through the undo, so it must still be there at the
    // end.
    QDir().mkpath(path("f/db"));
    QString error;
    {
        shell::InstallUndo undo;
        EXPECT_FALSE(undo.makeDatabase(
            path("f/db/x.mdb"),
            [&](const QString &at) {
                write(at, "the run's database");
                // The callback runs after the check for an existing file and before the renaming,
                // which is the gap to be tested. A plain POSIX rename would replace this file
                // without an error.
                write(path("f/db/x.mdb"), "a backup put there meanwhile");
                return true;
            },
            &error));
    }
    EXPECT_TRUE(error.contains(QStringLiteral("exists already"))) << error.toStdString();
    const QMap<QString, QByteArray> left = folderContents(path("f"));
    EXPECT_EQ(left, (QMap<QString, QByteArray>{{QStringLiteral("/db"), "<dir>"},
                                               {QStringLiteral("/db/x.mdb"), "a backup put there meanwhile"}}));
}

// A file counts as the run's only while its content is the run's: the way
// out keeps, and names, what was written into the run's own file since, and
// what is in the run's folders or at a path the run was making as it
// stopped, unless that is still empty.
TEST_F(InstallUndoTest, TheWayOutRemovesAFileOnlyWhileItsContentIsTheRuns)
{
    using Step = std::function<void(InstallUndoTest &, const QString &record)>;
    // An empty Step means that nothing is done at that point; the loop tests each one before
    // calling it, because calling an empty std::function throws.
    struct Case {
        const char *name;
        Step stop;   // what the run did last, without its line
        Step after;  // what the user did since
        const char *kept;  // in what the way out keeps ("" = all is removed)
    };
    // As a record of an earlier version has them: size and modification time.
    const Step earlierFilledLines = [](InstallUndoTest &, const QString &record) {
        QFile f(record);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        f.close();
        // Counted before the replacement, so that the check after it notices if the pattern missed
        // any line.
        const qsizetype lines = text.count(QStringLiteral("=filled "));
        // Drops the second number and the 64 hex digits: "Made3=filled 19 5.1 4.2 <64 hex digits>
        // a.jpg" becomes "Made3=filled 19 5.1 a.jpg". Without MultilineOption, ^ would match at
        // the start of the text alone.
        text.replace(QRegularExpression(QStringLiteral("^(Made[0-9]+=filled [0-9]+ [0-9.]+) [0-9.]+ [0-9a-f]{64} "),
                                        QRegularExpression::MultilineOption),
                     QStringLiteral("\\1 "));
        ASSERT_EQ(text.count(QRegularExpression(QStringLiteral("=filled [0-9]+ [0-9.]+ [^ ]+\n"))), lines);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    };
    // Leaves the state between two moments of a run: the line that announces the path is written
    // and the empty file or folder exists, but no line follows to say it was finished.
    const auto making = [](const char *relative, bool folder) {
        return [relative, folder](InstallUndoTest &t, const QString &record) {
            append(record, QByteArray("Made90=making ") + relative + "\n");
            if (folder)
                ASSERT_TRUE(QDir().mkpath(t.path("f/") + QLatin1String(relative)));
            else
                write(t.path("f/") + QLatin1String(relative), QByteArray());
        };
    };
    const Case cases[] = {
        {"nothing changed since", {}, {}, ""},
        {"another database copied over the run's own",
         {},
         [](InstallUndoTest &t, const QString &) { writeInPlace(t.path("f/db/x.mdb"), "backup of the clinic"); },
         "db/x.mdb: it was changed since the run wrote it"},
        {"a copy overwritten in place with the same size and its times set back",
         {},
         [](InstallUndoTest &t, const QString &) {
             const QByteArray file = QFile::encodeName(t.path("f/a.jpg"));
             struct stat before {};
             ASSERT_EQ(::stat(file.constData(), &before), 0);
             QFile f(t.path("f/a.jpg"));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // ReadWrite does not truncate, so 19 bytes of 'x' replace the 19 bytes of the copy in
             // the same inode. Size and modification time then match the record, and the content
             // is left to tell them apart.
             f.write(QByteArray(int(before.st_size), 'x'));
             f.close();
             // utimensat takes the access time first and the modification time second.
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), times, 0), 0);
         },
         "a.jpg: it was changed since the run wrote it"},
        {"a record of an earlier version, its copy as the run made it", earlierFilledLines, {}, ""},
        {"a record of an earlier version, its copy grown", earlierFilledLines,
         [](InstallUndoTest &t, const QString &) { append(t.path("f/a.jpg"), " and more"); },
         "a.jpg: it was changed since the run wrote it"},
        {"a folder of the run's that holds the user's files",
         {},
         [](InstallUndoTest &t, const QString &) {
             // The run's own x.mdb in this folder is still removed; the folder stays because of
             // these two entries, which the message lists with a slash after the subfolder.
             write(t.path("f/db/own.txt"), "own");
             QDir().mkpath(t.path("f/db/older"));
         },
         "db/: it holds files that its record does not prove the run's: older/, own.txt"},
        {"a file the run was making as it stopped, still empty", making("b.jpg", false), {}, ""},
        {"a folder the run was making as it stopped, still empty", making("sub", true), {}, ""},
        {"a file the run was making as it stopped, written since", making("b.jpg", false),
         [](InstallUndoTest &t, const QString &) { write(t.path("f/b.jpg"), "the user's picture"); },
         "b.jpg: the run stopped while making it"},
        {"a folder the run was making as it stopped, filled since", making("sub", true),
         [](InstallUndoTest &t, const QString &) { write(t.path("f/sub/own.txt"), "own"); },
         "sub: the run stopped while making it, before the record could prove it the run's, and it holds own.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("f")).removeRecursively();
        QDir().mkpath(path("f"));
        // The state before the run, and so what must be left when the user has changed nothing.
        const QMap<QString, QByteArray> first = folderContents(path("f"));
        const QString record = stoppedRun(path("f"));
        if (c.stop)
            c.stop(*this, record);
        // Taken between the stop and the user's changes; comparing it with `touched` shows which
        // entries are the user's.
        const QMap<QString, QByteArray> left = folderContents(path("f"));
        if (c.after)
            c.after(*this, record);
        const QMap<QString, QByteArray> touched = folderContents(path("f"));
        // What the user wrote, with the folders that hold it, stays.
        QMap<QString, QByteArray> expected = first;
        for (auto it = touched.begin(); it != touched.end(); ++it)
            if (it.key() != QLatin1String("/Meravo.INI.unfinished") && left.value(it.key()) != it.value())
                for (QString at = it.key(); !at.isEmpty(); at = at.left(at.lastIndexOf(QLatin1Char('/'))))
                    expected.insert(at, touched.value(at));

        shell::RecordReading reading;
        QString error;
        // The call succeeds even when files are kept; those are reported in `reading` and are no
        // error.
        ASSERT_TRUE(shell::readRecord(path("f"), record, true, reading, &error)) << error.toStdString();
        const QString kept = reading.kept.join(QLatin1Char(' ')) + reading.refused.join(QLatin1Char(' '));
        // `expected` never contains the record, so this also checks that the record is gone, even
        // where some files were kept.
        EXPECT_EQ(folderContents(path("f")), expected) << "kept: " << kept.toStdString();
        if (*c.kept)
            EXPECT_TRUE(kept.contains(path("f/") + QLatin1String(c.kept))) << kept.toStdString();
        else
            EXPECT_TRUE(kept.isEmpty()) << kept.toStdString();
    }
}

// A record that holds nothing but what a run writes before its first entry
// (stopped between making it and writing its lines) is removed by the way
// out, which says so; a file with no section of a record is none.
TEST_F(InstallUndoTest, ARecordOfARunStoppedBeforeItsFirstEntryIsRemovedSayingSo)
{
    struct Case {
        const char *name;
        QByteArray record;
        // Both the result expected of readRecord and whether the record is gone afterwards.
        bool removed;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"the INI text and the section", "[Directory]\nDatabase=/x/db/\n[Unfinished install]\n; the run's own\n", true},
        {"its comment cut short", "[Directory]\nDatabase=/x/db/\n[Unfinished install]\n; the run", true},
        {"no section", "[Directory]\nDatabase=/x/db/\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("f")).removeRecursively();
        write(path("f/notizen.txt"), "own");
        // Two snapshots, without and with the record: the first is expected if it is removed, the
        // second if it is refused. notizen.txt is in both and must survive either way.
        const QMap<QString, QByteArray> before = folderContents(path("f"));
        write(path("f/Meravo.INI.unfinished"), c.record);
        const QMap<QString, QByteArray> withRecord = folderContents(path("f"));
        shell::RecordReading reading;
        QString error;
        EXPECT_EQ(shell::readRecord(path("f"), path("f/Meravo.INI.unfinished"), true, reading, &error), c.removed);
        EXPECT_EQ(folderContents(path("f")), c.removed ? before : withRecord);
        if (c.removed) {
            // An ASSERT, because first() on the next line must not be called on an empty list.
            ASSERT_EQ(reading.removed.size(), 1);
            EXPECT_TRUE(reading.removed.first().startsWith(path("f/Meravo.INI.unfinished") +
                                                           QStringLiteral(" (it held nothing but what a run writes")))
                << reading.removed.first().toStdString();
        } else {
            EXPECT_TRUE(error.contains(QStringLiteral("holds no section"))) << error.toStdString();
        }
    }
}

// A record far larger than any run writes (a million lines take the way
// out long) is refused, naming its size, and nothing is removed.
TEST_F(InstallUndoTest, ARecordFarLargerThanAnyRunWritesIsRefusedAndNothingRemoved)
{
    const QString record = stoppedRun(path("f"));
    QByteArray lines;
    // The numbers run from 1000 to 100999 and from 200000 to 299999, so no key occurs twice. The
    // 200000 lines come to about 5.8 million bytes.
    for (int i = 0; i < 100000; ++i)
        lines += "Made" + QByteArray::number(1000 + i) + "=copy 1 2 - a.jpg\nMade" + QByteArray::number(200000 + i) +
                 "=filled 19 1.2 a.jpg\n";
    append(record, lines);
    const qint64 size = QFileInfo(record).size();
    const QMap<QString, QByteArray> before = folderContents(path("f"));
    // One stopped run serves both passes, as neither may change anything. The size limit has to
    // hold when the record is merely read, too.
    for (const bool remove : {false, true}) {
        shell::RecordReading reading;
        QString error;
        EXPECT_FALSE(shell::readRecord(path("f"), record, remove, reading, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("holds %1 bytes").arg(size))) << error.toStdString();
        EXPECT_TRUE(reading.removed.isEmpty());
        EXPECT_EQ(folderContents(path("f")), before);
    }
}

// On a file system that keeps no birth time, the run's database removed and
// a backup copied to its path may get the same inode: its content tells it
// apart.
TEST_F(InstallUndoTest, AFileThatGotTheRunsInodeBackIsKept)
{
    const QString image = path("ext4.img");
    const QString mount = path("mnt");
    QDir().mkpath(mount);
    // Returns an empty string on success, otherwise the command with its error and output for the
    // skip message. waitForFinished also gives false when the program is not installed, so that
    // case ends in a skip and not in a failure.
    const auto run = [](const QString &program, const QStringList &args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QStringLiteral("%1 %2: %3%4")
                .arg(program, args.join(QLatin1Char(' ')), p.errorString(), QString::fromLocal8Bit(p.readAll()));
        return QString();
    };
    {
        QFile img(image);
        ASSERT_TRUE(img.open(QIODevice::WriteOnly));
        // 8 << 20 is 8388608 bytes, 8 MiB. The block closes the file before mkfs.ext4 works on it.
        ASSERT_TRUE(img.resize(8 << 20));
    }
    // 128-byte inodes leave no room for a birth time.
    for (const QString &failed : {run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"),
                                                                     QStringLiteral("-I"), QStringLiteral("128"), image}),
                                  run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, mount})})
        if (!failed.isEmpty())
            GTEST_SKIP() << "no file system without birth times can be mounted here: " << failed.toStdString();
    // Unmounts however the test ends, as a failed ASSERT and GTEST_SKIP both return from it. It is
    // created once the mount has succeeded, and runs before the fixture deletes the directory that
    // holds the mount point.
    struct Unmount {
        std::function<void()> go;
        ~Unmount() { go(); }
    } unmount{[&] { run(QStringLiteral("umount"), {mount}); }};

    const QString folder = mount + QStringLiteral("/f");
    const QString record = stoppedRun(folder);
    struct statx was {};
    ASSERT_EQ(::statx(AT_FDCWD, QFile::encodeName(folder + "/db/x.mdb").constData(), 0, STATX_INO | STATX_BTIME, &was), 0);
    // statx sets this bit in the returned mask only if the file system supplied the value, so
    // asking for it is not enough.
    if (was.stx_mask & STATX_BTIME)
        GTEST_SKIP() << "the file system mounted keeps birth times";
    // Removing the file frees its inode, which the next new file may get. Overwriting in place
    // would keep the inode for certain but would be a different case.
    ASSERT_TRUE(QFile::remove(folder + "/db/x.mdb"));
    write(folder + "/db/x.mdb", "backup of the clinic");
    struct statx now {};
    ASSERT_EQ(::statx(AT_FDCWD, QFile::encodeName(folder + "/db/x.mdb").constData(), 0, STATX_INO, &now), 0);
    // Reuse of the inode is up to the file system. Without it the test would pass without having
    // tried what it is for, so it is skipped.
    if (now.stx_ino != was.stx_ino)
        GTEST_SKIP() << "the file system gave the backup another inode";

    shell::RecordReading reading;
    QString error;
    ASSERT_TRUE(shell::readRecord(folder, record, true, reading, &error)) << error.toStdString();
    EXPECT_TRUE(reading.kept.join(QLatin1Char(' ')).contains(folder + "/db/x.mdb: it was changed"))
        << reading.kept.join(QLatin1Char(' ')).toStdString();
    // The copy a.jpg and the record are gone; "/db" stays because the backup is in it.
    EXPECT_EQ(folderContents(folder), (QMap<QString, QByteArray>{{QStringLiteral("/db"), "<dir>"},
                                                                 {QStringLiteral("/db/x.mdb"), "backup of the clinic"}}));
}

}  // namespace
