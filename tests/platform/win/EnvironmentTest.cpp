/*
 * Checks that a fake can take the place of the process-wide environment service, and that a
 * program's data folder follows from the folder it runs in.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/win/Environment.h"

TEST(EnvironmentService, FakeReplacesTheRealOneAndIsRemovedAgain)
{
    win::FakeEnvironment fake;
    fake.variables.insert("CLIENTNAME", "WS12");
    win::Environment::install(&fake);
    EXPECT_EQ(win::Environment::instance().variable("CLIENTNAME"), QString("WS12"));
    EXPECT_EQ(win::Environment::instance().variable("MISSING"), QString());
    // The service holds a pointer to the local fake, so it has to be taken out before the test
    // returns; after that the real one answers again.
    win::Environment::install(nullptr);
    EXPECT_TRUE(win::Environment::instance().windowsFolder().endsWith('/'));
}

TEST(EnvironmentService, AnInstalledProgramFindsItsDataInShareBesideBin)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Links in the temporary path are resolved first, so that a result in resolved form still
    // equals the expected text.
    const QString root = QDir(tmp.path()).canonicalPath();
    ASSERT_TRUE(QDir().mkpath(root + "/installed/bin"));
    ASSERT_TRUE(QDir().mkpath(root + "/installed/share/meravo"));
    // No share folder stands beside this one, so the program folder itself is the data folder.
    ASSERT_TRUE(QDir().mkpath(root + "/build/app"));
    struct Case {
        const char *name;
        QString programDir;
        QString dataFolder;
    };
    const Case cases[] = {
        {"installed", root + "/installed/bin", root + "/installed/share/meravo/"},
        {"installed, given with a slash", root + "/installed/bin/", root + "/installed/share/meravo/"},
        {"build tree", root + "/build/app", root + "/build/app/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(win::dataFolderOf(c.programDir), c.dataFolder);
    }
}
