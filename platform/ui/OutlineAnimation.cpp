/*
 * Moves a rectangular outline over the screen in a blocking loop: run() works out the rectangles,
 * hands each one to the virtual drawFrame() and ends with finish(). The default drawing puts four
 * thin windows along the edges, creates them with the first frame, reuses them for the later ones
 * and deletes them at the end.
 */
#include "platform/ui/OutlineAnimation.h"
#include "platform/ui/EventPump.h"

#include <QApplication>
#include <QPainter>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>

namespace ui {

namespace {

OutlineAnimation *g_animation = nullptr;

constexpr int OutlineWidth = 2;

// One edge of the outline: four plain windows make the frame, so the screen
// shows through inside without masks or a compositor.
class OutlineEdge : public QWidget {
public:
    OutlineEdge()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                               | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Highlight));
    }
};

// Top, bottom, left and right edge of a rectangle.
std::array<QRect, 4> edgesOf(const QRect &r)
{
    const int w = std::max(r.width(), 1);
    const int h = std::max(r.height(), 1);
    // The thickness shrinks with a tiny rectangle so that no edge reaches outside it: a height of
    // 1 gives 1 instead of 2.
    const int t = std::min({OutlineWidth, w, h});
    return {QRect(r.left(), r.top(), w, t), QRect(r.left(), r.top() + h - t, w, t), QRect(r.left(), r.top(), t, h),
            QRect(r.left() + w - t, r.top(), t, h)};
}

int between(int a, int b, int step, int steps)
{
    // Working from the start value each time keeps rounding errors from adding up and hits b
    // exactly at the last step: from 10 to 25 in 9 steps, step 1 gives 10 + 2 = 12.
    return a + int(std::lround(double(b - a) * step / steps));
}

}  // namespace

QList<QRect> OutlineAnimation::frames(const QRect &from, const QRect &to, int count)
{
    // A count below 2 still yields both ends; the default of 10 gives 9 steps and 10 rectangles.
    const int steps = std::max(count, 2) - 1;
    QList<QRect> out;
    out.reserve(steps + 1);
    for (int i = 0; i <= steps; ++i)
        out.append(QRect(between(from.left(), to.left(), i, steps), between(from.top(), to.top(), i, steps),
                         between(from.width(), to.width(), i, steps), between(from.height(), to.height(), i, steps)));
    return out;
}

void OutlineAnimation::run(const QRect &from, const QRect &to)
{
    for (const QRect &rect : frames(from, to))
        drawFrame(rect);
    finish();
}

void OutlineAnimation::drawFrame(const QRect &rect)
{
    // Without a window system there is nothing to draw on.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (m_edges.isEmpty())
        for (int i = 0; i < 4; ++i)
            m_edges.append(new OutlineEdge);
    const std::array<QRect, 4> edges = edgesOf(rect);
    for (int i = 0; i < 4; ++i) {
        m_edges[i]->setGeometry(edges[i]);
        m_edges[i]->show();
        m_edges[i]->repaint();
    }
    ui::EventPump::run(ui::EventPump::Input::Excluded);
    QThread::msleep(FrameMilliseconds);
}

void OutlineAnimation::finish()
{
    qDeleteAll(m_edges);
    // The list must be emptied too, since drawFrame() makes new windows only when it finds none.
    m_edges.clear();
}

OutlineAnimation &OutlineAnimation::instance()
{
    static OutlineAnimation real;
    return g_animation ? *g_animation : real;
}

void OutlineAnimation::install(OutlineAnimation *animation)
{
    g_animation = animation;
}

}  // namespace ui
