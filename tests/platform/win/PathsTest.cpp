/*
 * Checks how Windows paths become native ones, how the log, profile and runtime folders are
 * chosen, how names are found without regard to case and how paths and free space are probed. The
 * fixture gives each test a fresh temporary folder and a fake environment pointing into it, so
 * expected results can be written as paths below that folder. The environment, the runtime folder
 * bases and the disk space service are shared by the process; whatever a test installs there must
 * be taken out again before the object behind it dies.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/win/Environment.h"
#include "platform/win/Paths.h"

namespace {

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so no test runs with an empty folder path and
        // writes elsewhere.
        ASSERT_TRUE(tmp.isValid());
        env.windowsDir = tmp.path() + "/config/";
        env.variables.insert("XDG_STATE_HOME", tmp.path() + "/state");
        win::Environment::install(&env);
    }
    // Runs before the members are destroyed, so env is still alive when the service lets go of it.
    void TearDown() override
    {
        win::setRuntimeFolderBases({});
        win::Environment::install(nullptr);
    }

    // Makes an empty file, with missing folders on the way, and returns its full path. The file is
    // closed when f goes out of scope.
    QString touch(const QString &relative)
    {
        const QString path = tmp.path() + "/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }

    QTemporaryDir tmp;
    win::FakeEnvironment env;
};

TEST_F(PathsTest, LogFolderFollowsStateHomeThenHome)
{
    EXPECT_EQ(win::logFolder(), tmp.path() + "/state/meravo/");
    // Without the state variable the folder is built from HOME, with .local/state put in between.
    env.variables.remove("XDG_STATE_HOME");
    env.variables.insert("HOME", tmp.path() + "/home");
    EXPECT_EQ(win::logFolder(), tmp.path() + "/home/.local/state/meravo/");
}

TEST_F(PathsTest, ThePrivateRuntimeFolderIsOnlyEverAFolderOfTheUserWithMode0700)
{
    // The name holds the effective user id, so users who share a base folder get different names.
    const QString own = QStringLiteral("meravo-%1").arg(geteuid());
    struct Case {
        const char *name;
        std::function<void(const QString &)> prepare;  // gets the folder in the first base
        // Whether the folder in the first base is used. If not, the unsuitable one is passed over
        // and the folder is made in the second base.
        bool firstTaken;
    };
    const Case cases[] = {
        {"missing: made", [](const QString &) {}, true},
        {"already private", [](const QString &f) { QDir().mkdir(f); ::chmod(QFile::encodeName(f), 0700); }, true},
        {"group may read", [](const QString &f) { QDir().mkdir(f); ::chmod(QFile::encodeName(f), 0750); }, false},
        {"everyone may write", [](const QString &f) { QDir().mkdir(f); ::chmod(QFile::encodeName(f), 0777); }, false},
        {"a file", [](const QString &f) { QFile(f).open(QIODevice::WriteOnly); }, false},
        {"a link to a private folder",
         [this](const QString &f) {
             // The target itself would pass, being private and owned by the user; the link alone
             // is the reason for refusal.
             QDir().mkdir(tmp.path() + "/elsewhere");
             ::chmod(QFile::encodeName(tmp.path() + "/elsewhere"), 0700);
             QFile::link(tmp.path() + "/elsewhere", f);
         },
         false},
        {"another user's", [](const QString &f) {
             QDir().mkdir(f);
             ::chmod(QFile::encodeName(f), 0700);
             // Giving a folder away needs root rights. Either way the row ends with a folder that
             // must not be taken.
             if (::chown(QFile::encodeName(f), geteuid() + 4711, getegid()) != 0)
                 ::chmod(QFile::encodeName(f), 0755);  // not root: a wider mode stands in
         },
         false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString first = tmp.path() + QStringLiteral("/a%1").arg(n);
        // n moves on here, after both names are built, so the row with index 0 gets a0 and b0, the
        // next a1 and b1. No row sees the folders of another.
        const QString second = tmp.path() + QStringLiteral("/b%1").arg(n++);
        QDir().mkpath(first);
        QDir().mkpath(second);
        c.prepare(first + "/" + own);
        const QString taken = win::privateFolderIn({first, second});
        // Fatal, because the checks below look at the folder that was taken.
        ASSERT_EQ(taken, (c.firstTaken ? first : second) + "/" + own);
        struct stat st {};
        // lstat does not follow links, so a link would fail the folder check that comes next.
        ASSERT_EQ(::lstat(QFile::encodeName(taken), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mask takes in the set-id and sticky bits as well, so none of them may be set either.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());
    }
    // No usable base: none.
    EXPECT_EQ(win::privateFolderIn({tmp.path() + "/no-such-base"}), QString());
    // A runtime folder of the session comes first.
    env.variables.insert("XDG_RUNTIME_DIR", tmp.path());
    // The session's folder is returned as it is, without a folder of the user below it.
    EXPECT_EQ(win::runtimeFolder(), tmp.path());
    // Without one, the fallback searches the base folders a run has set.
    env.variables.remove("XDG_RUNTIME_DIR");
    // b0 exists because the first row made it as its second base. The missing base before it is
    // skipped, not treated as an error.
    win::setRuntimeFolderBases({tmp.path() + "/no-such-base", tmp.path() + "/b0"});
    EXPECT_EQ(win::runtimeFolder(), tmp.path() + "/b0/" + own);
}

TEST_F(PathsTest, NativePathMapsDriveLettersAndBackslashes)
{
    // Paths with a drive letter land here, whatever the letter: the letter goes, and the rest is
    // appended, with or without a separator after the colon. Paths without one just get their
    // backslashes turned.
    const QString log = tmp.path() + "/state/meravo/";
    struct Case {
        const char *in;
        QString out;
    };
    const Case cases[] = {
        {"c:\\X.log", log + "X.log"},
        {"C:\\Temp\\Sub\\", log + "Temp/Sub/"},
        {"D:/A\\B", log + "A/B"},
        {"C:", log},
        {"C:b.txt", log + "b.txt"},
        {"Daten\\Plaene/Alt", "Daten/Plaene/Alt"},
        {"\\\\SRV\\Share\\X", "//SRV/Share/X"},
        {"/srv/Meravo/DB", "/srv/Meravo/DB"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(win::nativePath(c.in), c.out) << c.in;
}

TEST_F(PathsTest, SplittingAndJoiningAcceptBothSeparators)
{
    // The index counts from 0, and the later of the two kinds wins: in both texts the last
    // separator is at 3. -1 means there is none.
    EXPECT_EQ(win::lastSeparator("a\\b/c"), 3);
    EXPECT_EQ(win::lastSeparator("a/b\\c"), 3);
    EXPECT_EQ(win::lastSeparator("abc"), -1);
    EXPECT_TRUE(win::hasDriveLetter("c:x"));
    EXPECT_FALSE(win::hasDriveLetter("1:x"));
    EXPECT_FALSE(win::hasDriveLetter("/c:"));
    // A separator already there is kept as it is, even a backslash. Where the first part has none,
    // "/" is added and a leading separator of the second part is dropped, so the parts never meet
    // with two.
    EXPECT_EQ(win::joinPath("a\\", "b"), "a\\b");
    EXPECT_EQ(win::joinPath("a", "\\b"), "a/b");
    EXPECT_EQ(win::joinPath("", "b"), "b");
    EXPECT_EQ(win::withTrailingSeparator("a"), "a/");
    EXPECT_EQ(win::withTrailingSeparator("a\\"), "a\\");
    // An empty path stays empty; a separator alone would mean the root folder.
    EXPECT_EQ(win::withTrailingSeparator(""), "");
}

TEST_F(PathsTest, MissingNamesAreFoundWithoutRegardToCase)
{
    const QString file = touch("Layouts/Plan/Bla-Hygiene.LST");
    const QString base = tmp.path() + "/";
    EXPECT_EQ(win::findPathNoCase(file), file);
    // The folders on the way are matched without case too, not just the file name.
    EXPECT_EQ(win::findPathNoCase(base + "layouts/PLAN/bla-hygiene.lst"), file);
    EXPECT_EQ(win::findPathNoCase(base + "layouts\\plan\\"), base + "Layouts/Plan/");
    // Nothing matches: the native path comes back unchanged, never upper-cased.
    EXPECT_EQ(win::findPathNoCase(base + "layouts\\none.lst"), base + "layouts/none.lst");
    // Only the last part differs, in a folder that exists as written.
    EXPECT_EQ(win::findPathNoCase(base + "Layouts/Plan/bla-HYGIENE.lst"), file);
    EXPECT_EQ(win::findPathNoCase(base + "Layouts/Plan/none.lst"), base + "Layouts/Plan/none.lst");
    EXPECT_EQ(win::findPathNoCase(base + "Layouts/plan"), base + "Layouts/Plan");
    // Names that differ only in case: the first in name order, whatever order the folder keeps.
    for (const char *name : {"Twice/Datei.TXT", "Twice/DATEI.txt", "Twice/dATEI.txt"})
        touch(name);
    EXPECT_EQ(win::findPathNoCase(base + "twice/datei.txt"), base + "Twice/dATEI.txt");
}

TEST_F(PathsTest, RelativeNamesAreFoundInTheCurrentFolder)
{
    touch("Work/Meravo.INI");
    // The current folder belongs to the process, so it is put back before the temporary folder is
    // removed.
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path() + "/Work"));
    // A relative name gives a relative result; the current folder is not put in front.
    EXPECT_EQ(win::findPathNoCase("meravo.ini"), "Meravo.INI");
    QDir::setCurrent(old);
}

TEST_F(PathsTest, ProfileFilesWithoutFolderLiveInTheWindowsFolder)
{
    EXPECT_EQ(win::profileFilePath("Meravo.INI"), tmp.path() + "/config/Meravo.INI");
    // Any folder in the name, even a relative one, keeps the file out of the Windows folder. A
    // drive letter leads to the log folder, as in nativePath().
    EXPECT_EQ(win::profileFilePath("x\\Meravo.INI"), "x/Meravo.INI");
    EXPECT_EQ(win::profileFilePath("c:\\Meravo.INI"), tmp.path() + "/state/meravo/Meravo.INI");
}

TEST_F(PathsTest, ProbeTellsMissingFromUnreachable)
{
    const QString file = touch("plain.txt");
    EXPECT_EQ(win::probePath(file), win::PathState::Exists);
    EXPECT_EQ(win::probePath(tmp.path()), win::PathState::Exists);
    EXPECT_EQ(win::probePath(tmp.path() + "/nothing"), win::PathState::Missing);
    // Here a plain file stands where a folder would have to be, so nothing can be said about the
    // name below it. That differs from a folder that simply lacks the entry.
    EXPECT_EQ(win::probePath(file + "/below"), win::PathState::Unreachable);
    EXPECT_EQ(win::probePath(""), win::PathState::Missing);
}

TEST_F(PathsTest, DiskSpaceServiceCanBeReplaced)
{
    EXPECT_GT(win::DiskSpace::instance().freeBytes(tmp.path()), 0);
    win::FakeDiskSpace fake;
    fake.bytes = 1234;
    win::DiskSpace::install(&fake);
    EXPECT_EQ(win::DiskSpace::instance().freeBytes(tmp.path()), 1234);
    // TearDown does not reset this service, so the test has to remove its local fake itself.
    win::DiskSpace::install(nullptr);
}

}  // namespace
