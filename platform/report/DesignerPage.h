#pragma once

// The page of the layout designer: draws the layout with its margins as
// guides, and lets the user select objects (click, Ctrl+click, rubber band),
// move them (drag, arrow keys; Ctrl for fine steps), size them by their
// handles (Shift+arrow keys by step) and widen table columns by dragging
// their borders.

#include <QList>
#include <QPointF>
#include <QRect>
#include <QWidget>

namespace report {

class Designer;

// Height of a table line in the designer's sketch (1/1000 mm).
inline constexpr int SketchLineHeight = 6000;
// Steps of the arrow keys (1/1000 mm): plain and with Ctrl.
inline constexpr int KeyStep = 1000, FineKeyStep = 100;

class DesignerPage : public QWidget {
    Q_OBJECT
public:
    explicit DesignerPage(Designer *designer);

    // Pixels per 1/1000 mm.
    double scale() const { return m_scale; }
    QPoint toPixels(const QPointF &units) const;
    QPointF toUnits(const QPoint &pixels) const;
    // Call after the layout changed.
    void layoutChanged();
    // Scales the page to fit into the area (pixels), within sensible zooms.
    void fitTo(const QSize &area);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Drag { None, Move, Resize, Column, Band };
    struct BorderPart {
        int line;
        int column;
        qint32 width;
    };
    int objectAt(const QPointF &units) const;
    int handleAt(const QPointF &units) const;
    bool columnBorderAt(int object, const QPointF &units, QList<BorderPart> *parts) const;
    QRectF handleRect(const QRect &object, int handle) const;
    double tolerance() const { return 4.0 / m_scale; }

    Designer *m_designer;
    double m_scale = 0.0022;
    Drag m_drag = Drag::None;
    QPoint m_pressPixels;
    QPointF m_pressUnits;
    int m_handle = -1;
    QList<QRect> m_startRects;  // of the selection, in its order
    QRect m_startRect;          // of the current object
    QList<BorderPart> m_border;
    int m_table = -1;
    QRect m_band;  // pixels
    bool m_bandAdds = false;
};

}  // namespace report
