// The demo installation's own symbol pictures and product documents: every
// metafile draws, and every document a demo disinfectant links to is there.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/wmf/WmfPlayer.h"

namespace {

const QString Demo = QStringLiteral(MERAVO_DEMO_DIR);

// The rows of one table of the demo data: its column titles first, then its
// rows, each split at tabs; empty when the table is missing.
QList<QStringList> demoTable(int number)
{
    QFile tsv(Demo + QStringLiteral("/Demo.tsv"));
    if (!tsv.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(tsv.readAll()).split(QLatin1Char('\n'));
    QList<QStringList> rows;
    for (qsizetype i = lines.indexOf(QStringLiteral("table\t%1").arg(number)) + 1;
         i > 0 && i < lines.size() && !lines.at(i).trimmed().isEmpty(); ++i)
        rows.append(lines.at(i).split(QLatin1Char('\t')));
    return rows;
}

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
    const QList<QStringList> rows = demoTable(200);
    ASSERT_GE(rows.size(), 1 + 7);
    for (const QStringList &row : rows.mid(1)) {
        const QString code = row.value(1);
        for (const char *ending : {".wmf", ".jpg"})
            EXPECT_TRUE(QFileInfo(Demo + QStringLiteral("/symbole/") + code + QLatin1String(ending)).isFile())
                << code.toStdString() << ending;
    }
}

TEST(DemoFiles, EveryLinkedDocumentExists)
{
    const QList<QStringList> rows = demoTable(202);
    ASSERT_FALSE(rows.isEmpty());
    const int link = int(rows.first().indexOf(QStringLiteral("LINK")));
    ASSERT_GE(link, 0);
    int documents = 0;
    for (const QStringList &row : rows.mid(1)) {
        const QString name = row.value(link);
        if (name.isEmpty() || name == QLatin1String("INFO"))
            continue;
        ++documents;
        EXPECT_TRUE(QFileInfo(Demo + QStringLiteral("/produkte/") + name).isFile()) << name.toStdString();
    }
    EXPECT_GT(documents, 0);
}

}  // namespace
