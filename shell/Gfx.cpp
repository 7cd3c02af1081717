/*
 * Mixes two colours by a percentage and uses that to paint a rectangle as a vertical gradient, one
 * drawn line per row.
 */
#include "shell/Gfx.h"

#include <QPainter>

#include "platform/vb/Variant.h"

namespace Gfx {

namespace {

int blendChannel(int start, int end, int percent)
{
    const double value = start * (100.0 - percent) / 100.0 + end * percent / 100.0;
    // The bound matters for a percent outside 0 to 100. Start 0 and end 200 at 25 percent give 0 +
    // 50 = 50.
    return qBound(0, int(vb::Variant(value).toLong()), 255);
}

}  // namespace

QColor BlendColor(const QColor &start, const QColor &end, int percent)
{
    return QColor(blendChannel(start.red(), end.red(), percent), blendChannel(start.green(), end.green(), percent),
                  blendChannel(start.blue(), end.blue(), percent));
}

void FillGradient(QPainter &painter, const QRect &rect, const QColor &start, const QColor &end)
{
    // The rectangle's bottom is exclusive here, as the left-top-right-bottom
    // form gives it; a height of 0 would divide by zero.
    const int top = rect.top();
    const int bottom = rect.top() + rect.height();
    if (rect.width() <= 0 || bottom <= top)
        return;
    painter.save();
    for (int y = top, n = 0; y < bottom; ++y, ++n) {
        // A height of 4 gives 25, 50, 75 and 100: the last line has the pure end colour, the first
        // is already one step past the start.
        const int percent = int(vb::Variant((n * 100.0 + 100.0) / (bottom - top)).toLong());
        painter.setPen(BlendColor(start, end, qMin(percent, 100)));
        painter.drawLine(rect.left(), y, rect.left() + rect.width() - 1, y);
    }
    painter.restore();
}

}  // namespace Gfx
