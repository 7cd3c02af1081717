/*
 * Drives the process table and the program start of win::Processes with real programs (sleep,
 * touch, true), so these must be on the search path. The table tests look up the test's own
 * process and end a child; the start tests cover waiting and not waiting, and failures that must
 * come with an error text.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/win/Processes.h"

TEST(ProcessTable, ListsTheOwnProcessByItsProgramName)
{
    win::Processes &processes = win::Processes::instance();
    bool ok = false;
    const QList<win::ProcessInfo> list = processes.list(&ok);
    ASSERT_TRUE(ok);
    const qint64 own = processes.currentProcessId();
    EXPECT_EQ(own, QCoreApplication::applicationPid());
    auto it = std::find_if(list.begin(), list.end(), [&](const win::ProcessInfo &p) { return p.pid == own; });
    ASSERT_NE(it, list.end());
    EXPECT_EQ(it->name, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_GT(it->session, 0);
}

TEST(ProcessTable, TerminateEndsAProcess)
{
    QProcess sleeper;
    // Sleeps far longer than the 5000 ms allowed below, so finishing in time shows that terminate
    // ended it.
    sleeper.start("sleep", {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());
    EXPECT_TRUE(win::Processes::instance().terminate(sleeper.processId()));
    EXPECT_TRUE(sleeper.waitForFinished(5000));
    // To POSIX kill, process id 0 means the caller's whole process group, this test included, so 0
    // must be refused.
    EXPECT_FALSE(win::Processes::instance().terminate(0));
}

TEST(ProgramStart, WaitsAndRunsEventsMeanwhile)
{
    int rounds = 0;
    QString error;
    // The callback has to run at least once during the 0.3 second sleep.
    EXPECT_TRUE(win::Processes::instance().start("sleep", {"0.3"}, true, [&] { ++rounds; }, &error));
    EXPECT_GT(rounds, 0);
}

TEST(ProgramStart, ArgumentsReachTheProgramUnchanged)
{
    // No shell in between: the separator and the second command stay text.
    QTemporaryDir dir;
    const QString target = dir.filePath("a;touch b");
    EXPECT_TRUE(win::Processes::instance().start("touch", {target}, true));
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("b")));
}

TEST(ProgramStart, AMissingProgramIsReported)
{
    for (bool wait : {false, true}) {
        QString error;
        EXPECT_FALSE(win::Processes::instance().start("/nonexistent/program", {}, wait, {}, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_FALSE(win::Processes::instance().start("", {}, false));
    EXPECT_TRUE(win::Processes::instance().start("true", {}, false));
}
