// The preview's storage file: a rich text shown over many pages is stored
// once, and a file left by a program that was killed goes at the next start,
// never one of a program still running.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/report/Engine.h"
#include "platform/report/LayoutFile.h"
#include "platform/report/PageItems.h"

namespace {

// Checks how storage files are written and read, and which files in a temporary folder the engine
// clears away. Pages go out through StorageWriter and come back through StorageReader by a number
// counted from 0, in an order of the reader's choosing. The second test builds its file by hand
// with QDataStream, since the form of the bytes is what it checks. The third lays spool files and
// locks in a folder before an engine is given that folder, then looks at what is left; writeLockOf
// makes its locks.
TEST(SpoolFile, ARichTextOverManyPagesIsStoredOnce)
{
    QTemporaryDir dir;
    QString rtf = QStringLiteral("{\\rtf1\\ansi ");
    for (int i = 1; i <= 400; ++i)
        rtf += QStringLiteral("Absatz %1 mit einigen Worten, die den Text lang machen.\\par ").arg(i);
    rtf += QLatin1Char('}');
    report::PageItem rich;
    rich.rect = QRectF(20000, 20000, 150000, 0);
    const double height = report::layoutRich(rich, rtf, report::FontSpec(), 150000);
    constexpr int Pages = 30;
    const QString file = dir.filePath(QStringLiteral("LANG.LL"));
    report::StorageWriter w;
    ASSERT_TRUE(w.open(file));
    for (int p = 0; p < Pages; ++p) {
        report::Page page;
        page.size = QSize(210000, 297000);
        // The slices meet without a gap: page 0 shows 0 to height / 30, page 1 goes on from there
        // to 2 * height / 30. Only docTop and the height differ from page to page, the source
        // stays the same.
        const double from = height * p / Pages, to = height * (p + 1) / Pages;
        report::PageItem part = rich;
        part.docTop = from;
        part.rect.setHeight(to - from);
        // The copy gives up its laid-out document, so the note copied from it does not carry the
        // long text's document beside a source of its own.
        part.doc.reset();
        // A second text of its own on every page, and the same one twice.
        report::PageItem note = part;
        note.source = QStringLiteral("{\\rtf1 Seite %1\\par}").arg(p + 1);
        note.docTop = 0;
        page.items << part << note << note;
        ASSERT_TRUE(w.append(page));
    }
    ASSERT_TRUE(w.close());
    const qint64 sourceBytes = rtf.size() * 2;
    // The source has about 24,300 characters, 48,600 bytes at two bytes each. With 4,000 bytes
    // allowed for each page the limit is near 168,600, while a copy on each of the 30 pages would
    // take over 1.4 million.
    EXPECT_LT(QFileInfo(file).size(), sourceBytes + Pages * 4000) << "the source is stored more than once";

    report::StorageReader r;
    ASSERT_TRUE(r.open(file));
    ASSERT_EQ(r.pageCount(), Pages);
    // Starting with the last page shows that a shared source is found without reading the pages
    // before it. Page 17 must give "Seite 18" and a docTop of height * 17 / 30.
    for (const int p : {Pages - 1, 0, 17}) {
        report::Page page;
        ASSERT_TRUE(r.read(p, page));
        ASSERT_EQ(page.items.size(), 3);
        EXPECT_EQ(page.items[0].source, rtf);
        EXPECT_EQ(page.items[1].source, QStringLiteral("{\\rtf1 Seite %1\\par}").arg(p + 1));
        EXPECT_EQ(page.items[2].source, page.items[1].source);
        EXPECT_DOUBLE_EQ(page.items[0].docTop, height * p / Pages);
    }
}

// A storage file of the earlier kind, each page with its rich sources in it,
// is still read.
TEST(SpoolFile, AStorageFileOfTheEarlierKindIsRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ALT.LL"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QDataStream out(&f);
    out.setVersion(QDataStream::Qt_6_4);
    out << quint32(0x4d525032);
    for (int p = 1; p <= 3; ++p) {
        report::Page page;
        page.size = QSize(210000, 297000);
        report::PageItem rich;
        rich.rect = QRectF(20000, 20000, 150000, 0);
        rich.rect.setHeight(report::layoutRich(rich, QStringLiteral("{\\rtf1 Alt %1\\par}").arg(p), report::FontSpec(), 150000));
        page.items << rich;
        QByteArray record;
        // The page is streamed into memory first, because its length has to stand in the file
        // before its bytes.
        QDataStream pageOut(&record, QIODevice::WriteOnly);
        pageOut.setVersion(QDataStream::Qt_6_4);
        pageOut << page;
        out << quint32(record.size());
        // Raw, as the length is already written; streaming the QByteArray would put a second
        // length in front.
        out.writeRawData(record.constData(), int(record.size()));
    }
    // Closed here so that buffered bytes are in the file before the reader opens it.
    f.close();
    report::StorageReader r;
    ASSERT_TRUE(r.open(file));
    ASSERT_EQ(r.pageCount(), 3);
    report::Page page;
    ASSERT_TRUE(r.read(1, page));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items[0].source, QStringLiteral("{\\rtf1 Alt 2\\par}"));
    EXPECT_TRUE(report::pageText(page).contains(QLatin1String("Alt 2")));
}

// A lock file as QLockFile writes it, naming the process `pid`.
void writeLockOf(const QString &file, qint64 pid)
{
    // A real lock is taken under another name to get the format from QLockFile itself; it is
    // released, and its file removed, when the block ends. A failed ASSERT leaves only this
    // function, not the calling test.
    const QString model = file + QStringLiteral(".model");
    {
        QLockFile lock(model);
        ASSERT_TRUE(lock.tryLock(0));
        QFile f(model);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray content = f.readAll();
        // The process number is the first line, so everything before the first line break is
        // exchanged and the other lines stay as QLockFile wrote them.
        content.replace(0, content.indexOf('\n'), QByteArray::number(pid));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
}

TEST(SpoolFile, OnlyTheFilesOfAProgramThatIsGoneAreRemovedAtTheStart)
{
    QTemporaryDir dir;
    // The number of a process that has ended.
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("0")});
    ASSERT_TRUE(ended.waitForStarted());
    // Read before waitForFinished, since QProcess gives 0 once the process has ended.
    const qint64 gonePid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const auto touch = [&](const QString &name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("spool");
    };
    touch(QStringLiteral("TOT.LL"));
    writeLockOf(dir.filePath(QStringLiteral("TOT.LL.lock")), gonePid);
    touch(QStringLiteral("LEBT.LL"));
    // The test's own process stands for the running program, so its lock must count as held.
    writeLockOf(dir.filePath(QStringLiteral("LEBT.LL.lock")), QCoreApplication::applicationPid());
    touch(QStringLiteral("FREMD.LL"));  // no lock: not known to be ours

    report::Engine engine;
    const qint32 job = engine.jobOpen(0);
    // This call is what tells the engine of the folder; nothing is printed, so the files that
    // vanish do so through the clean-up alone.
    EXPECT_EQ(engine.previewSetTempPath(job, dir.path()), report::Ok);
    engine.jobClose(job);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("TOT.LL"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("TOT.LL.lock"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("LEBT.LL"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("LEBT.LL.lock"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("FREMD.LL"))));
}

}  // namespace
