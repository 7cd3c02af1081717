#pragma once

// The preview picture that the template editor saves beside each template:
// on a 220 × 150 surface, the head of three cells, the table of line type 1
// with its columns in their widths and colours, and the footer, on the page
// background. Colours are Windows RGB numbers (red in the low byte).

#include <QImage>
#include <QList>
#include <QPair>
#include <array>

namespace HTMLLayouterPreview {

inline constexpr int SurfaceWidth = 220;
inline constexpr int SurfaceHeight = 150;
inline constexpr int LeftMargin = 10;  // every point stands this far right

struct Page {
    qint32 background = 0;
    std::array<qint32, 3> heads{};
    QList<QPair<double, qint32>> columns;  // width and background colour, in grid order
    qint32 footer = 0;
};

// An empty surface of the preview's size.
QImage emptySurface();

// Sets every point (x + 10, y) for x from x1 to x2 and y from y1 to y2 (both
// ends included, in steps of 1) to the colour.
void drawrect(QImage &surface, double x1, double y1, double x2, double y2, qint32 colour);

// Draws the page. A page without columns leaves the surface as it was and
// gives false.
bool draw(QImage &surface, const Page &page);

// Saves the surface as a Windows bitmap, whole or not at all. False with the
// reason in `reason` when it could not be written.
bool save(const QImage &surface, const QString &path, QString *reason = nullptr);

}  // namespace HTMLLayouterPreview
