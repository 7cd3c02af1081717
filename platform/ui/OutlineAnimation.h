#pragma once

// An outline rectangle that moves over the screen from one rectangle to
// another, the zoom a window opens or closes with. The frames are worked out
// here; drawing them is the part a test replaces to record them.

#include <QList>
#include <QRect>

class QWidget;

namespace ui {

class OutlineAnimation {
public:
    virtual ~OutlineAnimation() = default;

    // Frames of one animation; a frame stays on the screen this long.
    static constexpr int FrameCount = 10;
    static constexpr int FrameMilliseconds = 15;

    // The rectangles from `from` to `to` (screen pixels), both included, the
    // edges moving in equal steps.
    static QList<QRect> frames(const QRect &from, const QRect &to, int count = FrameCount);
    // Draws every frame in turn and returns when the outline is gone again.
    void run(const QRect &from, const QRect &to);

    // The service in use; the real one draws the outline in windows on top.
    static OutlineAnimation &instance();
    static void install(OutlineAnimation *animation);  // not owned; nullptr restores the real one

protected:
    virtual void drawFrame(const QRect &rect);
    virtual void finish();

private:
    QList<QWidget *> m_edges;
};

// Draws nothing and keeps the frames it was given.
class RecordingOutlineAnimation : public OutlineAnimation {
public:
    QList<QRect> drawn;

protected:
    void drawFrame(const QRect &rect) override { drawn.append(rect); }
    void finish() override {}
};

}  // namespace ui
