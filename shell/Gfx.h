#pragma once

// The background gradient of the program information window.

#include <QColor>
#include <QRect>

class QPainter;

namespace Gfx {

// Each channel: start x (100 - percent) / 100 + end x percent / 100, rounded.
QColor BlendColor(const QColor &start, const QColor &end, int percent);

// Paints the rectangle line by line from the start colour (top) to the end
// colour (bottom). An empty rectangle paints nothing.
void FillGradient(QPainter &painter, const QRect &rect, const QColor &start, const QColor &end);

}  // namespace Gfx
