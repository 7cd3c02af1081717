// The utility writers that replace a whole file, on a disk that fills while
// they write: the system protocol and the file copy say they failed and why,
// and leave the older file as it was.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <unistd.h>

#include "platform/win/Environment.h"
#include "tests/support/CutWrite.h"
#include "tests/util/FileFixture.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsProtocol.h"

namespace {

QByteArray pattern(qsizetype size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char('a' + i % 23);
    return b;
}

// What `body` writes to standard error.
QString standardErrorOf(const std::function<void()> &body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return QString();
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(channel[1], STDERR_FILENO);
    ::close(channel[1]);
    body();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    QByteArray said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    ::close(channel[0]);
    return QString::fromLocal8Bit(said);
}

class WholeWriters : public ProtocolFixture {
protected:
    QString boxTexts() const
    {
        QStringList texts;
        for (const auto &box : boxes())
            texts << box.text;
        return texts.join(QLatin1Char('\n'));
    }
};

TEST_F(WholeWriters, ACutFileIsToldAndTheOlderFileKeepsEveryByte)
{
    // A year's protocol of some size: the new entry goes on top of it.
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(VBTools::WriteSystemProtocol(QStringLiteral("TBL_%1").arg(i), QStringLiteral("ADD COLUMN X"), true));
    const QString protocol = logFolder() + QStringLiteral("2026 Ventrik AG Systemprotokolle.HTML");
    QFile page(protocol);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray olderProtocol = page.readAll();
    page.close();
    ASSERT_GT(olderProtocol.size(), 40 * 1024);

    // A copy whose last 16 KB a buffered copy keeps back until the end.
    const QString source = write("source/big.bin", pattern((1 << 20) + 16 * 1024));
    QDir().mkpath(path("copies"));

    const testsupport::CutWriter writers[] = {
        {"system protocol entry", protocol, olderProtocol,
         [this] {
             testsupport::Told told;
             told.text = standardErrorOf([&] {
                 told.failed = !VBTools::WriteSystemProtocol(QStringLiteral("TBL_LOST"), QStringLiteral("DROP INDEX Y"),
                                                             false);
             });
             told.text += boxTexts();
             return told;
         },
         {protocol, QStringLiteral("TBL_LOST | DROP INDEX Y | ERROR"), QStringLiteral("MSG26015")}},
        {"file copy", path("copies/target.bin"), "an older copy",
         [&] {
             const bool failed = VBTools::CopyFileFailed(source, path("copies/target.bin"));
             return testsupport::Told{failed, QStringLiteral("error %1: %2")
                                                  .arg(VBTools::LastFileErrorNumber())
                                                  .arg(VBTools::GetLastCopyError())};
         },
         {QStringLiteral("error 75: ")}},
    };
    for (const testsupport::CutWriter &writer : writers)
        testsupport::expectEveryCutRefused(writer);
}

}  // namespace
