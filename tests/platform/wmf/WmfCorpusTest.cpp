// The metafile player against a reference renderer (libwmf's wmf2gd) on the
// committed corpus (tests/fixtures/wmf, made by make-corpus.py there): shapes
// within a few pixels of the reference, text ink where the reference puts its
// text. Damaged copies of every corpus file give a picture or none, never a
// crash.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/wmf/WmfPlayer.h"

namespace {

constexpr int Side = 200;

QString corpus()
{
    return QStringLiteral(MERAVO_WMF_CORPUS);
}

QStringList corpusFiles()
{
    return QDir(corpus()).entryList({QStringLiteral("*.wmf")}, QDir::Files, QDir::Name);
}

QByteArray contents(const QString &name)
{
    QFile f(corpus() + QLatin1Char('/') + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The reference picture, fitted into Side x Side as our player fits it.
QImage reference(const QString &name, QString &error)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("wmf2gd"));
    if (program.isEmpty()) {
        error = QStringLiteral("wmf2gd is missing (scripts/setup installs libwmf-bin)");
        return QImage();
    }
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("ref.png"));
    QProcess run;
    run.start(program, {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("--maxwidth=%1").arg(Side),
                        QStringLiteral("--maxheight=%1").arg(Side), QStringLiteral("--maxpect"), QStringLiteral("-o"),
                        out, corpus() + QLatin1Char('/') + name});
    if (!run.waitForFinished(30000) || run.exitCode() != 0) {
        error = QStringLiteral("wmf2gd failed: ") + QString::fromLocal8Bit(run.readAllStandardError());
        return QImage();
    }
    QImage image(out);
    if (image.isNull())
        error = QStringLiteral("wmf2gd wrote no picture");
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Pixels clearly darker or more coloured than white (a transparent pixel is
// background).
QVector<bool> ink(const QImage &image)
{
    QVector<bool> mask(Side * Side, false);
    for (int y = 0; y < std::min(Side, image.height()); ++y) {
        for (int x = 0; x < std::min(Side, image.width()); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            mask[y * Side + x] = c.alpha() > 128 && std::min({c.red(), c.green(), c.blue()}) < 195;
        }
    }
    return mask;
}

// How many ink pixels of `a` have no ink of `b` within `reach` pixels across
// and `reachY` up or down (by default as far as across).
int unmatched(const QVector<bool> &a, const QVector<bool> &b, int reach, int reachY = -1)
{
    if (reachY < 0)
        reachY = reach;
    int count = 0;
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            if (!a[y * Side + x])
                continue;
            bool found = false;
            for (int dy = -reachY; dy <= reachY && !found; ++dy) {
                for (int dx = -reach; dx <= reach && !found; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    found = nx >= 0 && ny >= 0 && nx < Side && ny < Side && b[ny * Side + nx];
                }
            }
            count += !found;
        }
    }
    return count;
}

TEST(WmfCorpus, DrawsAsTheReferenceRendererDoes)
{
    const QStringList files = corpusFiles();
    ASSERT_GE(files.size(), 7) << corpus().toStdString();
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QString error;
        const QImage theirs = reference(name, error);
        ASSERT_FALSE(theirs.isNull()) << error.toStdString();
        const QImage ours = wmf::Render(contents(name), QSize(Side, Side));
        ASSERT_FALSE(ours.isNull());
        const QVector<bool> a = ink(ours), b = ink(theirs);
        const int ourInk = int(a.count(true)), theirInk = int(b.count(true));
        ASSERT_GT(theirInk, 100);
        if (name.contains(QLatin1String("text"))) {
            // Fonts differ, and the reference sets a text's baseline where
            // its top belongs once the state was saved and restored: our
            // ink lies in the reference's text boxes, within a line's height
            // up or down, and each of its texts has ink of ours.
            EXPECT_LE(unmatched(a, b, 6, 20), ourInk / 20) << ourInk;
            EXPECT_LE(unmatched(b, a, 6, 20), theirInk / 10) << theirInk;
        } else {
            EXPECT_LE(unmatched(a, b, 3), ourInk / 20) << ourInk;
            EXPECT_LE(unmatched(b, a, 3), theirInk / 20) << theirInk;
        }
    }
}

TEST(WmfCorpus, DamagedCopiesNeverCrash)
{
    for (const QString &name : corpusFiles()) {
        const QByteArray good = contents(name);
        ASSERT_FALSE(good.isEmpty()) << name.toStdString();
        // Every cut and changed byte of the small files, a spread of them in
        // the large ones.
        const int step = std::max<int>(1, int(good.size()) / 400);
        for (int n = 0; n < good.size(); n += step) {
            wmf::Render(good.left(n), QSize(8, 8));
            for (char value : {char(0xFF), char(0x7F), char(0x00)}) {
                QByteArray changed = good;
                changed[n] = value;
                wmf::Render(changed, QSize(8, 8));
            }
        }
    }
}

}  // namespace
