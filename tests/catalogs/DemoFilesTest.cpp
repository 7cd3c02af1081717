// The demo installation's own symbol pictures and product documents: every
// metafile draws, and every document a demo disinfectant links to is there.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/wmf/WmfPlayer.h"

namespace {

const QString Demo = QStringLiteral(MERAVO_DEMO_DIR);

TEST(DemoFiles, EveryMetafileDraws)
{
    const QFileInfoList files = QDir(Demo + QStringLiteral("/symbole")).entryInfoList({QStringLiteral("*.wmf")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QFileInfo &f : files) {
        QFile file(f.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QImage image = wmf::Render(file.readAll(), QSize(64, 64));
        ASSERT_FALSE(image.isNull()) << f.fileName().toStdString();
        // Most of the picture is drawn on, not left white.
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += QColor(image.pixel(x, y)) != QColor(Qt::white);
        EXPECT_GT(drawn, image.width() * image.height() / 4) << f.fileName().toStdString();
    }
}

TEST(DemoFiles, EverySymbolHasAPictogramAsMetafileAndJpeg)
{
    QFile tsv(Demo + QStringLiteral("/Demo.tsv"));
    ASSERT_TRUE(tsv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(tsv.readAll()).split(QLatin1Char('\n'));
    const qsizetype start = lines.indexOf(QStringLiteral("table\t200"));
    ASSERT_GE(start, 0);
    int symbols = 0;
    for (qsizetype i = start + 2; i < lines.size() && !lines.at(i).trimmed().isEmpty(); ++i) {
        const QString code = lines.at(i).split(QLatin1Char('\t')).value(1);
        ++symbols;
        for (const char *ending : {".wmf", ".jpg"})
            EXPECT_TRUE(QFileInfo(Demo + QStringLiteral("/symbole/") + code + QLatin1String(ending)).isFile())
                << code.toStdString() << ending;
    }
    EXPECT_GE(symbols, 7);
}

TEST(DemoFiles, EveryLinkedDocumentExists)
{
    QFile tsv(Demo + QStringLiteral("/Demo.tsv"));
    ASSERT_TRUE(tsv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(tsv.readAll()).split(QLatin1Char('\n'));
    const qsizetype start = lines.indexOf(QStringLiteral("table\t202"));
    ASSERT_GE(start, 0);
    const int link = int(lines.value(start + 1).split(QLatin1Char('\t')).indexOf(QStringLiteral("LINK")));
    ASSERT_GE(link, 0);
    int documents = 0;
    for (qsizetype i = start + 2; i < lines.size() && !lines.at(i).trimmed().isEmpty(); ++i) {
        const QString name = lines.at(i).split(QLatin1Char('\t')).value(link);
        if (name.isEmpty() || name == QLatin1String("INFO"))
            continue;
        ++documents;
        EXPECT_TRUE(QFileInfo(Demo + QStringLiteral("/produkte/") + name).isFile()) << name.toStdString();
    }
    EXPECT_GT(documents, 0);
}

}  // namespace
