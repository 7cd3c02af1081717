// The lock check's hold, killed: its test file stays, and the next check
// says that nobody holds it (never a pass, never "the share does not pass
// locks") and clears it, so that the next hold and check work.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

struct CheckRun {
    int status = -1;
    QString out;
};

CheckRun runCheck(const QString &file)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(MERAVO_INSTALL_PROGRAM), {QStringLiteral("--lock-check"), file});
    CheckRun run;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAll());
    return run;
}

// Starts a hold on `file` and waits until it says it holds.
bool startHold(QProcess &hold, const QString &file)
{
    hold.setProcessChannelMode(QProcess::MergedChannels);
    hold.start(QStringLiteral(MERAVO_INSTALL_PROGRAM), {QStringLiteral("--lock-check-hold"), file});
    if (!hold.waitForStarted(30000))
        return false;
    QByteArray out;
    while (!out.contains("held") && hold.waitForReadyRead(30000))
        out += hold.readAll();
    return out.contains("held");
}

TEST(LockCheck, AKilledHoldLeavesNoFalseAnswerAndTheNextHoldWorks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("locktest"));

    QProcess killed;
    ASSERT_TRUE(startHold(killed, file));
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    ASSERT_TRUE(QFileInfo::exists(file)) << "the killed hold left its file";

    // Nobody holds it: no pass, and not "does not pass locks".
    const CheckRun nobody = runCheck(file);
    EXPECT_EQ(nobody.status, 1) << nobody.out.toStdString();
    EXPECT_TRUE(nobody.out.startsWith(QStringLiteral("NOT PASSED: nobody holds the test file"))) << nobody.out.toStdString();
    EXPECT_FALSE(nobody.out.contains(QStringLiteral("does not pass locks"))) << nobody.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file)) << "the check clears the leftover";

    // The next hold and check work, and the hold removes its file at its end.
    QProcess hold;
    ASSERT_TRUE(startHold(hold, file));
    const CheckRun passed = runCheck(file);
    EXPECT_EQ(passed.status, 0) << passed.out.toStdString();
    EXPECT_TRUE(passed.out.startsWith(QStringLiteral("PASSED"))) << passed.out.toStdString();
    hold.terminate();
    ASSERT_TRUE(hold.waitForFinished(30000));
    EXPECT_TRUE(hold.readAll().contains("released"));
    EXPECT_FALSE(QFileInfo::exists(file));
}

// A hold that finds a killed hold's file takes it over: it clears it and
// holds a file of its own, which it removes at its end.
TEST(LockCheck, AHoldClearsTheFileOfAKilledHold)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("locktest"));
    QProcess killed;
    ASSERT_TRUE(startHold(killed, file));
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    ASSERT_TRUE(QFileInfo::exists(file));

    QProcess hold;
    ASSERT_TRUE(startHold(hold, file));
    const CheckRun passed = runCheck(file);
    EXPECT_EQ(passed.status, 0) << passed.out.toStdString();
    hold.terminate();
    ASSERT_TRUE(hold.waitForFinished(30000));
    EXPECT_FALSE(QFileInfo::exists(file)) << "the hold removes the file it made anew";
}

}  // namespace
