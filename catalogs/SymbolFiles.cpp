/*
 * Finds the picture file belonging to a symbol code and turns it into a pixmap for the asked size.
 * A step that fails gives an empty string or a null pixmap, which the next step accepts, so
 * Picture can chain them without checks.
 */
#include "catalogs/SymbolFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "platform/wmf/WmfPlayer.h"
#include "util/ShellServices.h"

namespace SymbolFiles {

bool IsPlainCode(const QString &code)
{
    const QString c = code.trimmed();
    // The code becomes part of a path, so it must not lead out of the folder: "A1" passes, "../A1"
    // does not.
    if (c.isEmpty() || c.contains(QLatin1Char('/')) || c.contains(QLatin1Char('\\')) || c.contains(QLatin1String("..")))
        return false;
    for (const QChar ch : c) {
        if (ch.category() == QChar::Other_Control)
            return false;
    }
    return c != QLatin1String(".");
}

QString Folder()
{
    QString folder = util::ShellServices::instance().folder(17);
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty folder stays empty, since a lone slash would make Find search the root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString Find(const QString &code, const QString &ending)
{
    if (!IsPlainCode(code))
        return QString();
    const QString folder = Folder();
    if (folder.isEmpty())
        return QString();
    const QString name = code.trimmed() + QLatin1Char('.') + ending;
    const QFileInfo exact(folder + name);
    if (exact.isFile())
        return exact.filePath();
    // Where the file system tells case apart, this still finds "a1.WMF" for the code "A1".
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + entry;
    }
    return QString();
}

QPixmap PictureOfFile(const QString &file, const QSize &size)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return QPixmap();
    if (file.endsWith(QLatin1String(".wmf"), Qt::CaseInsensitive)) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return QPixmap();
        const QImage drawn = wmf::Render(f.read(16 * 1024 * 1024), size);
        return drawn.isNull() ? QPixmap() : QPixmap::fromImage(drawn);
    }
    QImageReader reader(file);
    // The content decides, not the ending: a PNG named .jpg is read too.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        return QPixmap();
    // Keeps the proportions: 400 x 200 asked for at 100 x 100 gives 100 x 50.
    return QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QPixmap Picture(const QString &code, const QSize &size)
{
    QPixmap picture = PictureOfFile(Find(code, QStringLiteral("wmf")), size);
    if (picture.isNull())
        picture = PictureOfFile(Find(code, QStringLiteral("jpg")), size);
    return picture;
}

}  // namespace SymbolFiles
