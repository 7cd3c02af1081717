/*
 * Paints a small fixed picture of a page layout and encodes it as a bitmap. draw takes a Page,
 * replaces the surface and paints through drawrect, which shifts points by the left margin and
 * converts colour numbers to Qt pixels. Later rectangles cover earlier ones, so the order of calls
 * in draw matters.
 */
#include "html/HTMLLayouterPreview.h"

#include <QBuffer>
#include <QColor>
#include <cmath>

#include "platform/vb/Strings.h"
#include "platform/win/WholeFile.h"

namespace HTMLLayouterPreview {

namespace {

QRgb rgbOf(qint32 colour)
{
    // The mask drops the top byte. 255 gives pure red, since red is the low byte here, where a
    // QRgb keeps blue.
    const quint32 c = quint32(colour) & 0xFFFFFF;
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

const qint32 Black = 0;

}  // namespace

QImage emptySurface()
{
    QImage surface(SurfaceWidth, SurfaceHeight, QImage::Format_RGB32);
    surface.fill(Qt::white);
    return surface;
}

void drawrect(QImage &surface, double x1, double y1, double x2, double y2, qint32 colour)
{
    const QRgb rgb = rgbOf(colour);
    for (double x = x1; x <= x2; x += 1) {
        for (double y = y1; y <= y2; y += 1) {
            const int px = int(std::lround(x + LeftMargin));
            const int py = int(std::lround(y));
            if (surface.valid(px, py))
                surface.setPixel(px, py, rgb);
        }
    }
}

bool draw(QImage &surface, const Page &page)
{
    if (page.columns.isEmpty())
        return false;
    surface = QImage(SurfaceWidth, SurfaceHeight, QImage::Format_RGB32);
    surface.fill(rgbOf(page.background));
    // Head frame and cells.
    drawrect(surface, 1, 1, 200, 1, Black);
    drawrect(surface, 1, 20, 200, 20, Black);
    for (const double x : {1.0, 66.0, 133.0, 200.0})
        drawrect(surface, x, 1, x, 20, Black);
    drawrect(surface, 2, 2, 65, 19, page.heads[0]);
    drawrect(surface, 67, 2, 132, 19, page.heads[1]);
    drawrect(surface, 134, 2, 199, 19, page.heads[2]);
    // Table frame and columns.
    drawrect(surface, 1, 23, 200, 23, Black);
    drawrect(surface, 1, 23, 1, 140, Black);
    double total = 0;
    for (const auto &column : page.columns)
        total = vb::RoundHalfEven(total + column.first);
    double x = 1;
    for (const auto &column : page.columns) {
        // Widths are shares of 200 points: 10 and 30 give 50 and 150, so the first separator
        // stands at x = 51 and its fill runs from 2 to 50. A total of 0 gives width 0 instead of a
        // division by zero.
        const double w = total > 0 ? column.first / total * 200 : 0;
        drawrect(surface, x + w, 23, x + w, 120, Black);
        drawrect(surface, x + 1, 24, x + w - 1, 120, column.second);
        x += w;
    }
    // Drawn after the column fills, which would otherwise cover rows 30 and 120.
    drawrect(surface, 1, 30, 200, 30, Black);
    drawrect(surface, 1, 140, 200, 140, Black);
    drawrect(surface, 1, 120, 200, 120, Black);
    drawrect(surface, 200, 23, 200, 140, Black);
    drawrect(surface, 2, 121, 199, 139, page.footer);
    return true;
}

bool save(const QImage &surface, const QString &path, QString *reason)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Encoding goes to memory first, so a failure here never touches the file.
    if (!buffer.open(QIODevice::WriteOnly) || !surface.save(&buffer, "BMP")) {
        if (reason)
            *reason = QStringLiteral("The picture could not be encoded");
        return false;
    }
    return win::writeWholeFile(path, bytes, reason);
}

}  // namespace HTMLLayouterPreview
