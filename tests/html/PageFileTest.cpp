// Pages are written over the old ones in place: a shorter page must leave no
// tail of the longer one, and a dropped page must leave the old one alone.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <sys/stat.h>

#include "html/StammDruHTML.h"
#include "util/SystemReason.h"

namespace {

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(PageFile, RewritesCutsAndDrops)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seite.htm"));
    using StammDruHTML::PageFile;
    {
        PageFile page;
        ASSERT_TRUE(page.open(path));
        page.writeLine(QStringLiteral("eine lange erste Zeile mit Ä"));
        page.writeLine(QStringLiteral("zweite"));
        page.close();
    }
    EXPECT_EQ(contentOf(path), QByteArray("eine lange erste Zeile mit \xc3\x84\r\nzweite\r\n"));

    {
        PageFile page;
        ASSERT_TRUE(page.open(path));
        page.writeLine(QStringLiteral("kurz"));
        page.close();
    }
    EXPECT_EQ(contentOf(path), QByteArray("kurz\r\n"));

    {
        PageFile page;
        ASSERT_TRUE(page.open(path));
        page.writeLine(QStringLiteral("verworfen"));
        page.discard();
    }
    EXPECT_EQ(contentOf(path), QByteArray("kurz\r\n"));

    // A page that did not exist before and is dropped leaves nothing behind;
    // one that goes out of scope unclosed is dropped too.
    const QString fresh = dir.filePath(QStringLiteral("neu.htm"));
    {
        PageFile page;
        ASSERT_TRUE(page.open(fresh));
        page.writeLine(QStringLiteral("nie geschrieben"));
    }
    EXPECT_FALSE(QFile::exists(fresh));

    PageFile missing;
    EXPECT_FALSE(missing.open(dir.filePath(QStringLiteral("fehlt/seite.htm"))));
    EXPECT_FALSE(missing.isOpen());

    // A page that is there but can't be opened is reported with its own
    // reason, and stays.
    const QString folder = dir.filePath(QStringLiteral("ordner.htm"));
    ASSERT_TRUE(QDir().mkdir(folder));
    PageFile blocked;
    EXPECT_FALSE(blocked.open(folder));
    EXPECT_EQ(blocked.errorString(), util::SystemReason(EISDIR)) << blocked.errorString().toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // Nor is a pipe at a page's name written into.
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("rohr.htm")));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    PageFile piped;
    EXPECT_FALSE(piped.open(QFile::decodeName(pipe)));
    EXPECT_FALSE(piped.isOpen());
    struct stat st {};
    ASSERT_EQ(::lstat(pipe.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A link at a page's name is replaced by the page, also when the page is then
// dropped; what the link points to is never written.
TEST(PageFile, LinkIsReplacedNotFollowed)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("fremd.txt"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("fremd");
    }
    using StammDruHTML::PageFile;
    for (const bool written : {true, false}) {
        SCOPED_TRACE(written ? "written" : "dropped");
        const QString path = dir.filePath(QStringLiteral("seite.htm"));
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(target, path));
        PageFile page;
        ASSERT_TRUE(page.open(path)) << page.errorString().toStdString();
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        page.writeLine(QStringLiteral("neu"));
        if (written) {
            ASSERT_TRUE(page.close());
            EXPECT_EQ(contentOf(path), QByteArray("neu\r\n"));
            EXPECT_FALSE(QFileInfo(path).isSymLink());
        } else {
            page.discard();
            EXPECT_FALSE(QFileInfo::exists(path) || QFileInfo(path).isSymLink());
        }
        EXPECT_EQ(contentOf(target), QByteArray("fremd"));
    }
}

}  // namespace
