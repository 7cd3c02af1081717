/*
 * Holds the file writers to one promise: a file gets all of its new bytes or keeps all of its old
 * ones. Three writers (one call, 1000-byte parts, a copy) go through the same checks for writes
 * cut by a size limit, replacement through a symbolic link, and a failing sync. The checks compare
 * the folder's whole contents afterwards, so a temporary file left behind fails them too. Size
 * limits are set in child processes, while a failing sync or a refused rename is injected through
 * hooks that the tests reset afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win/WholeFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FolderContents.h"

namespace {

// The bytes repeat every 61 positions, a length that divides neither 1000 nor a power of two. A
// lost or doubled part therefore shifts what follows: after a missing 1000-byte part the pattern
// is off by 1000 % 61 = 24.
QByteArray pattern(qsizetype size, char seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char(seed + i % 61);
    return b;
}

bool put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Each writer is given new bytes for a file that holds older ones; `prepare`
// runs before any limit holds.
struct Writer {
    const char *name;
    std::function<bool(const QString &path, const QByteArray &bytes, QString *reason)> write;
    // Empty for writers that need no preparation; callers test it first, because calling an empty
    // std::function throws.
    std::function<bool(const QString &path, const QByteArray &bytes)> prepare = nullptr;
};

// For tmp/folder/file.bin this is tmp/source.bin: outside the folder whose contents are compared,
// so the source never counts as a left-over.
QString sourceBeside(const QString &path)
{
    return QFileInfo(path).absolutePath() + "/../source.bin";
}

const Writer writers[] = {
    {"whole", [](const QString &path, const QByteArray &bytes, QString *reason) {
         return win::writeWholeFile(path, bytes, reason);
     }},
    {"in small parts", [](const QString &path, const QByteArray &bytes, QString *reason) {
         win::WholeFileWriter out(path);
         bool ok = out.open();
         // Stops at the first short write, as a caller would.
         for (qsizetype at = 0; ok && at < bytes.size(); at += 1000)
             ok = out.write(bytes.mid(at, 1000)) == bytes.mid(at, 1000).size();
         // commit stands first so that it runs even after a failed write; it must then refuse by
         // itself and not put a cut file in place. The reason is read only afterwards, since the
         // failure may first appear in the commit.
         ok = out.commit() && ok;
         *reason = out.reason();
         return ok;
     }},
    {"copied", [](const QString &path, const QByteArray &, QString *reason) {
         // The bytes argument is ignored: prepare has already put them into the source file.
         return win::copyWholeFile(sourceBeside(path), path, reason);
     },
     [](const QString &path, const QByteArray &bytes) { return put(sourceBeside(path), bytes); }},
};

struct Cut {
    const char *name;
    qsizetype size;   // new content
    rlim_t limit;     // the file may not grow past it
};

// Cuts within the last 16 KB, where a buffered commit would call a cut file
// saved, and cuts earlier, past a write buffer's size and at the start.
const Cut cuts[] = {
    {"3000 bytes, nothing fits", 3000, 0},
    {"3000 bytes, all but 1 fit", 3000, 2999},
    {"40 KB, cut in the last 16 KB", 40 * 1024, 40 * 1024 - 5000},
    {"600 KB, cut past the first buffer", 600 * 1024, 300 * 1024 + 17},
};

TEST(WholeFileTest, ACutWriteFailsWithItsReasonAndLeavesTheOlderFileWhole)
{
    for (const Writer &writer : writers) {
        for (const Cut &cut : cuts) {
            SCOPED_TRACE(std::string(writer.name) + ", " + cut.name);
            QTemporaryDir tmp;
            ASSERT_TRUE(tmp.isValid());
            ASSERT_TRUE(QDir(tmp.path()).mkdir("folder"));
            const QString folder = tmp.path() + "/folder";
            const QByteArray older = pattern(500, 'a');
            ASSERT_TRUE(put(folder + "/file.bin", older));
            // Another seed than the older content's, so a mix of old and new bytes cannot pass as
            // either.
            const QByteArray newer = pattern(cut.size, 'A');
            const QString path = folder + "/file.bin";
            if (writer.prepare)
                ASSERT_TRUE(writer.prepare(path, newer));
            // The child takes the limit, so the test process can go on writing. For the 40 KB case
            // it is 40960 - 5000 = 35960 bytes, inside the last 16 KB, which begin at 24576.
            const testsupport::ChildRun run = testsupport::runWithFileSizeLimit(cut.limit, [&] {
                QString reason;
                const bool ok = writer.write(path, newer, &reason);
                // The outcome and the reason travel back as one text, for example "failed:"
                // followed by the system's message.
                return QByteArray(ok ? "saved" : "failed:") + reason.toUtf8();
            });
            ASSERT_TRUE(run.finished) << run.report.constData();
            EXPECT_TRUE(run.report.startsWith("failed:")) << run.report.constData();
            EXPECT_GT(run.report.size(), QByteArray("failed:").size()) << "no reason";
            // Qt gives this text when no error was recorded, and strerror begins with it for a
            // number it does not know; either means the real cause was lost.
            EXPECT_FALSE(run.report.contains("Unknown error")) << run.report.constData();
            const auto left = testsupport::folderContents(folder);
            // One entry only: the failed writer has removed its temporary file.
            EXPECT_EQ(left.keys(), QStringList{"/file.bin"});
            EXPECT_EQ(left.value("/file.bin"), older);
        }
    }
}

TEST(WholeFileTest, AWholeWriteReplacesTheFileAtALinksTargetAndKeepsItsPermissions)
{
    for (const Writer &writer : writers) {
        SCOPED_TRACE(writer.name);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir(tmp.path()).mkpath("folder/elsewhere"));
        const QString folder = tmp.path() + "/folder";
        const QString target = folder + "/elsewhere/target.ini";
        ASSERT_TRUE(put(target, "old"));
        // Tighter than the mode a new file usually gets, so a replacement made with default
        // permissions would show.
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(target, folder + "/Meravo.INI"));

        const QByteArray newer = pattern(70 * 1024, 'k');
        if (writer.prepare)
            ASSERT_TRUE(writer.prepare(folder + "/Meravo.INI", newer));
        QString reason;
        ASSERT_TRUE(writer.write(folder + "/Meravo.INI", newer, &reason)) << reason.toStdString();
        // Renaming over the link's own path would turn it into a plain file and leave the target
        // old.
        EXPECT_TRUE(QFileInfo(folder + "/Meravo.INI").isSymLink());
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const auto left = testsupport::folderContents(folder);
        // The listing includes folders and reads through links, hence three entries, with the new
        // bytes under both file names.
        EXPECT_EQ(left.keys(), (QStringList{"/Meravo.INI", "/elsewhere", "/elsewhere/target.ini"}));
        EXPECT_EQ(left.value("/Meravo.INI"), newer);
        EXPECT_EQ(left.value("/elsewhere/target.ini"), newer);
    }
}

// A share may tell a write error only at the sync: each writer fails with
// the sync's reason, and the older file keeps every byte.
TEST(WholeFileTest, AFailedSyncFailsWithItsReasonAndLeavesTheOlderFileWhole)
{
    for (const Writer &writer : writers) {
        SCOPED_TRACE(writer.name);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir(tmp.path()).mkdir("folder"));
        const QString path = tmp.path() + "/folder/file.bin";
        const QByteArray older = pattern(500, 'a');
        ASSERT_TRUE(put(path, older));
        const QByteArray newer = pattern(40 * 1024, 'A');
        if (writer.prepare)
            ASSERT_TRUE(writer.prepare(path, newer));
        QStringList synced;
        // The hook receives the file's path and returns the errno that the sync should appear to
        // fail with.
        win::setSyncFailure([&](const QString &file) {
            synced << file;
            return EIO;
        });
        QString reason;
        const bool written = writer.write(path, newer, &reason);
        // Taken out before the checks, because the hook refers to the local list and an ASSERT
        // that fails would leave the function.
        win::setSyncFailure({});
        EXPECT_FALSE(written);
        // Exactly one sync, reported under the final path and not under a temporary name.
        EXPECT_EQ(synced, QStringList{path});
        EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(EIO)));
        const auto left = testsupport::folderContents(tmp.path() + "/folder");
        EXPECT_EQ(left.keys(), QStringList{"/file.bin"});
        EXPECT_EQ(left.value("/file.bin"), older);
    }
}

// A move never replaces a file, also where the file system refuses the
// rename's no-replace flag (then by a link and an unlink).
TEST(WholeFileTest, AMoveWithoutReplacingNeverReplacesAFile)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "no-replace rename refused" : "no-replace rename");
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString from = tmp.path() + "/made.tmp";
        const QString to = tmp.path() + "/file.bin";
        win::setNoReplaceRenameRefused(refused);
        ASSERT_TRUE(put(from, "new"));
        ASSERT_TRUE(put(to, "planted"));
        // The result is an errno, 0 for success; here the target exists, and both files must stay
        // as they were.
        EXPECT_EQ(win::moveWithoutReplacing(from, to), EEXIST);
        const QMap<QString, QByteArray> both{{"/file.bin", "planted"}, {"/made.tmp", "new"}};
        EXPECT_EQ(testsupport::folderContents(tmp.path()), both);
        ASSERT_TRUE(QFile::remove(to));
        QMap<QString, QByteArray> between;
        // The callback records the folder between link and unlink. A plain rename has no such
        // moment, so the map stays empty there.
        EXPECT_EQ(win::moveWithoutReplacing(from, to, [&] { between = testsupport::folderContents(tmp.path()); }), 0);
        win::setNoReplaceRenameRefused(false);
        const QMap<QString, QByteArray> moved{{"/file.bin", "new"}};
        const QMap<QString, QByteArray> linked{{"/file.bin", "new"}, {"/made.tmp", "new"}};
        EXPECT_EQ(testsupport::folderContents(tmp.path()), moved);
        // Only the link and unlink have an instant with both names.
        const QMap<QString, QByteArray> none;
        EXPECT_EQ(between, refused ? linked : none);
    }
}

TEST(WholeFileTest, AFailureBeforeTheCommitLeavesNothing)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString path = tmp.path() + "/file.txt";
    ASSERT_TRUE(put(path, "older"));
    {
        win::WholeFileWriter out(path);
        ASSERT_TRUE(out.open());
        out.write(pattern(400 * 1024, 'x'));
        // Destroyed without a commit.
    }
    {
        win::WholeFileWriter out(path);
        ASSERT_TRUE(out.open());
        out.write("new");
        // A caller can report a failure of its own, such as a broken source; commit then refuses
        // and keeps that reason.
        out.fail("the source could not be read");
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.reason(), "the source could not be read");
    }
    {
        win::WholeFileWriter out(path);
        ASSERT_TRUE(out.open());
        out.write("new");
        out.close();
        EXPECT_FALSE(out.commit()) << "a closed writer is cancelled";
    }
    QString reason;
    // The reason must name the source, since the target is in order here.
    EXPECT_FALSE(win::copyWholeFile(tmp.path() + "/missing.txt", path, &reason));
    EXPECT_TRUE(reason.contains("missing.txt")) << reason.toStdString();
    EXPECT_FALSE(win::writeWholeFile(tmp.path() + "/no folder/file.txt", "x", &reason));
    EXPECT_FALSE(reason.isEmpty());
    // Checked once after all five failures: no temporary file is left, and the older text is
    // untouched.
    const auto left = testsupport::folderContents(tmp.path());
    EXPECT_EQ(left.keys(), QStringList{"/file.txt"});
    EXPECT_EQ(left.value("/file.txt"), "older");
}

// Under a file-size limit (ulimit -f) a write past it ends a process by
// SIGXFSZ; once a program has set itself up for it, the write fails with its
// reason instead, as on a full disk. Each case runs in a child that starts
// with the signal at its default, as a shell leaves it.
TEST(WholeFileTest, AWritePastTheSizeLimitFailsWithItsReasonOnceTheProgramIsSetUpForIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool setUp : {false, true}) {
        SCOPED_TRACE(setUp ? "set up" : "not set up");
        const QString file = dir.filePath(setUp ? "set-up.bin" : "plain.bin");
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            // A signal's disposition passes through fork, so whatever the test process has set
            // must be undone first.
            std::signal(SIGXFSZ, SIG_DFL);
            if (setUp)
                win::failWritesPastTheSizeLimit();
            // 4096 bytes against 64 KB of content, so the write is bound to cross the limit. The
            // pipe is no regular file and stays outside it.
            const struct rlimit limit = {4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            QString reason;
            const bool written = win::writeWholeFile(file, pattern(64 * 1024, 'a'), &reason);
            // An unexpected success sends nothing, which then fails the comparison with the
            // expected message.
            const QByteArray said = (written ? QString() : reason).toUtf8();
            [[maybe_unused]] const ssize_t n = ::write(channel[1], said.constData(), size_t(said.size()));
            ::_exit(0);
        }
        ::close(channel[1]);
        QByteArray said;
        char buffer[256];
        // read returns 0 only when no write end is open, which is why the parent has closed its
        // own. This also ends the loop when the signal kills the child before it says anything.
        for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, n);
        ::close(channel[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (setUp) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            // The system's text for EFBIG.
            EXPECT_EQ(said, QByteArray("File too large"));
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        }
        // Holds for the killed child too: the target name must not appear before the content is
        // complete.
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

}  // namespace
