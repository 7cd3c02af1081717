/*
 * Draws a layout as a page on screen and turns mouse and key input into changes of it. The widget
 * keeps no copy of the layout: it reads objects, selection and focus from the designer and hands
 * changes back to it. A press converts the pointer to 1/1000 mm, tests handles, objects and column
 * borders in turn and so picks one kind of drag. Moves, resizes and column drags run between
 * beginGesture on press and endGesture on release, each mouse move being computed from values
 * stored at the press. The rubber band changes just the selection and opens no gesture.
 */
#include "platform/report/DesignerPage.h"

#include "platform/report/Designer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace report {

namespace {

constexpr int Snap = 500;  // mouse moves and sizes go in half millimetres
// Two millimetres, which is 4.4 pixels at the starting scale of 0.0022.
constexpr int MinColumnWidth = 2000;

bool isTable(const LayoutObject &o)
{
    return o.kind.compare(QLatin1String("Table"), Qt::CaseInsensitive) == 0;
}

int snapped(double v)
{
    // Rounds to the nearest multiple of Snap: 740 / 500 is 1.48 and gives 500, while 760 / 500 is
    // 1.52 and gives 1000.
    return int(qRound(v / Snap)) * Snap;
}

// The rectangle with one edge or corner (handle 0..7 clockwise from the
// top left) moved by the offset; never turned inside out.
QRect resized(const QRect &r, int handle, int dx, int dy)
{
    // The far edges are computed as left + width and top + height, because QRect::right() and
    // bottom() are one less and the size would shrink by one on the way back.
    int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    // Handles 0, 6 and 7 lie on the left edge. The edge stops at the opposite one: an object from
    // 1000 to 5000 whose left edge is dragged by 6000 ends at 5000 with width 0.
    if (handle == 0 || handle == 6 || handle == 7)
        left = qMin(left + dx, right);
    if (handle == 2 || handle == 3 || handle == 4)
        right = qMax(right + dx, left);
    if (handle == 0 || handle == 1 || handle == 2)
        top = qMin(top + dy, bottom);
    if (handle == 4 || handle == 5 || handle == 6)
        bottom = qMax(bottom + dy, top);
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace

DesignerPage::DesignerPage(Designer *designer) : QWidget(designer), m_designer(designer)
{
    // Strong focus lets a click or the Tab key bring the arrow keys here. Without mouse tracking,
    // move events arrive just while a button is held, which is all a drag needs.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xd8, 0xd8, 0xd8));
    setPalette(pal);
}

QPoint DesignerPage::toPixels(const QPointF &units) const
{
    // The page starts 10 pixels in from the widget's corner. At a scale of 0.0022, x = 210000
    // gives 462 + 10 = 472. toUnits is the inverse and paintEvent translates by the same 10, so
    // the three must change together.
    return QPoint(qRound(units.x() * m_scale) + 10, qRound(units.y() * m_scale) + 10);
}

QPointF DesignerPage::toUnits(const QPoint &pixels) const
{
    return QPointF((pixels.x() - 10) / m_scale, (pixels.y() - 10) / m_scale);
}

void DesignerPage::fitTo(const QSize &area)
{
    const QSize page = m_designer->layout().pageSize();
    // The 24 pixels cover the two 10 pixel borders of sizeHint and 4 to spare. An A4 page of
    // 210000 x 297000 in an area of 800 x 700 allows 0.0037 across and 0.0023 down, so the height
    // decides.
    const double fit = qMin((area.width() - 24) / double(page.width()), (area.height() - 24) / double(page.height()));
    const double scale = qBound(0.0012, fit, 0.004);
    // An unchanged scale ends here without another resize and repaint.
    if (qAbs(scale - m_scale) > 1e-9) {
        m_scale = scale;
        layoutChanged();
    }
}

QSize DesignerPage::sizeHint() const
{
    const QSize page = m_designer->layout().pageSize();
    return QSize(qRound(page.width() * m_scale) + 20, qRound(page.height() * m_scale) + 20);
}

void DesignerPage::layoutChanged()
{
    // The minimum size is set along with the size, so that a surrounding scroll area scrolls the
    // page instead of squeezing it. Both depend on the page size and the scale.
    setMinimumSize(sizeHint());
    resize(sizeHint());
    update();
}

void DesignerPage::paintEvent(QPaintEvent *)
{
    const Layout &layout = m_designer->layout();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inside this save and restore the painter works in 1/1000 mm. Guides, frames and handles are
    // drawn afterwards in pixels, so their pens keep the same width at every zoom.
    p.save();
    p.translate(10, 10);
    p.scale(m_scale, m_scale);
    const QSize page = layout.pageSize();
    p.fillRect(QRect(QPoint(0, 0), page), Qt::white);
    paintPage(p, sketchPage(layout));
    p.restore();

    // Margins: where the printable area ends.
    const QRect area(toPixels(QPointF(layout.marginLeft, layout.marginTop)),
                     toPixels(QPointF(page.width() - layout.marginRight, page.height() - layout.marginBottom)));
    p.setPen(QPen(QColor(0x30, 0x80, 0xd0), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area.adjusted(0, 0, -1, -1));

    const QList<int> selected = m_designer->selection();
    const DesignerFocus focus = m_designer->focus();
    QFont small = font();
    small.setPointSizeF(7);
    p.setFont(small);
    for (int i = 0; i < layout.objects.size(); ++i) {
        const LayoutObject &o = layout.objects[i];
        // Built from left + width and top + height, since QRect's own right and bottom lie one
        // unit inside.
        const QRect r(toPixels(o.rect.topLeft()), toPixels(QPointF(o.rect.left() + o.rect.width(), o.rect.top() + o.rect.height())));
        const bool sel = selected.contains(i);
        p.setPen(QPen(sel ? QColor(0, 0x60, 0xe0) : QColor(0xa0, 0xa0, 0xa0), sel ? 2 : 1, sel ? Qt::SolidLine : Qt::DotLine));
        p.drawRect(r);
        if (isTable(o)) {
            // Column borders of every line, where they can be dragged.
            p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1, Qt::DotLine));
            for (int l = 0; l < o.lines.size(); ++l) {
                int x = o.rect.left();
                // Sketch lines all have the same height, so line l starts l * 6000 below the
                // table's top. The hit tests divide by the same constant to find the line again.
                const int top = o.rect.top() + l * SketchLineHeight;
                for (int c = 0; c < o.lines[l].columns.size(); ++c) {
                    x += o.lines[l].columns[c].width;
                    p.drawLine(toPixels(QPointF(x, top)), toPixels(QPointF(x, top + SketchLineHeight)));
                }
            }
            if (focus.object == i && focus.line >= 0 && focus.line < o.lines.size()) {
                const LayoutLine &l = o.lines[focus.line];
                // Finds the span to mark. Without a focused column, from stays at the table's left
                // and to runs on to the end of the last column. With widths 20000, 30000 and 40000
                // from x = 10000 and column 1 focused, the span is 30000 to 60000.
                int x = o.rect.left();
                int from = x, to = x;
                for (int c = 0; c < l.columns.size(); ++c) {
                    if (c == focus.column)
                        from = x;
                    if (focus.column < 0 || c == focus.column)
                        to = x + l.columns[c].width;
                    x += l.columns[c].width;
                }
                const int top = o.rect.top() + focus.line * SketchLineHeight;
                p.setPen(QPen(QColor(0xe0, 0x60, 0), 2));
                p.drawRect(QRect(toPixels(QPointF(from, top)), toPixels(QPointF(to, top + SketchLineHeight))));
            }
        }
        // Objects on a layer other than 0 carry its number near the top right corner, as "E2" for
        // layer 2.
        if (o.layer != 0) {
            p.setPen(QColor(0x80, 0x40, 0x00));
            p.drawText(r.topRight() + QPoint(-28, 10), QStringLiteral("E%1").arg(o.layer));
        }
    }
    // The same condition guards handleAt, so handles can be grabbed exactly when they are drawn.
    // The index is checked because the focus may be -1.
    if (focus.object >= 0 && focus.object < layout.objects.size() && selected.contains(focus.object)) {
        p.setPen(QPen(QColor(0, 0x60, 0xe0), 1));
        p.setBrush(Qt::white);
        for (int h = 0; h < 8; ++h) {
            const QRectF hr = handleRect(layout.objects[focus.object].rect, h);
            p.drawRect(QRect(toPixels(hr.topLeft()), toPixels(hr.bottomRight())));
        }
    }
    if (m_drag == Drag::Band) {
        p.setPen(QPen(QColor(0, 0x60, 0xe0), 1, Qt::DashLine));
        p.setBrush(QColor(0, 0x60, 0xe0, 30));
        p.drawRect(m_band.normalized());
    }
}

QRectF DesignerPage::handleRect(const QRect &r, int handle) const
{
    // Three pixels expressed in layout units, so a handle stays about 6 pixels wide whatever the
    // zoom.
    const double half = 3.0 / m_scale;
    const double l = r.left(), t = r.top(), w = r.width(), h = r.height();
    // Positions as fractions of width and height, clockwise from the top left. The order must
    // match the handle numbers tested in resized(): handle 3, for example, is (1, 0.5), the middle
    // of the right edge.
    static const double xs[8] = {0, 0.5, 1, 1, 1, 0.5, 0, 0};
    static const double ys[8] = {0, 0, 0, 0.5, 1, 1, 1, 0.5};
    const QPointF c(l + xs[handle] * w, t + ys[handle] * h);
    return QRectF(c.x() - half, c.y() - half, 2 * half, 2 * half);
}

int DesignerPage::handleAt(const QPointF &units) const
{
    const DesignerFocus focus = m_designer->focus();
    const Layout &layout = m_designer->layout();
    if (focus.object < 0 || focus.object >= layout.objects.size() || !m_designer->selection().contains(focus.object))
        return -1;
    // Each handle reacts one pixel beyond its drawn square. Where the handles of a small object
    // overlap, the lowest number wins.
    for (int h = 0; h < 8; ++h)
        if (handleRect(layout.objects[focus.object].rect, h).adjusted(-1 / m_scale, -1 / m_scale, 1 / m_scale, 1 / m_scale).contains(units))
            return h;
    return -1;
}

int DesignerPage::objectAt(const QPointF &units) const
{
    const Layout &layout = m_designer->layout();
    // The rectangle is widened by 4 pixels on each side, without which a line object of no width
    // or height could hardly be hit.
    const double t = tolerance();
    // The last drawn lies on top.
    for (int i = int(layout.objects.size()) - 1; i >= 0; --i) {
        const QRectF r = QRectF(layout.objects[i].rect).adjusted(-t, -t, t, t);
        if (r.contains(units))
            return i;
    }
    return -1;
}

bool DesignerPage::columnBorderAt(int object, const QPointF &units, QList<BorderPart> *parts) const
{
    const LayoutObject &o = m_designer->layout().objects[object];
    if (!isTable(o))
        return false;
    // The parts are filled just when a border is hit; every return before that leaves the list as
    // it was.
    const double t = tolerance();
    // The border nearest to the pointer in the line under it.
    const int line = int((units.y() - o.rect.top()) / SketchLineHeight);
    if (line < 0 || line >= o.lines.size())
        return false;
    qint64 x = o.rect.left();
    qint64 border = -1;
    for (const LayoutColumn &c : o.lines[line].columns) {
        x += c.width;
        // With two borders within the tolerance, the one further right is taken, because a later
        // match replaces an earlier one.
        if (qAbs(units.x() - x) <= t)
            border = x;
    }
    if (border < 0)
        return false;
    // Every line with a border at the same place keeps its columns in step.
    parts->clear();
    for (int l = 0; l < o.lines.size(); ++l) {
        qint64 lx = o.rect.left();
        for (int c = 0; c < o.lines[l].columns.size(); ++c) {
            lx += o.lines[l].columns[c].width;
            if (lx == border)
                parts->append({l, c, o.lines[l].columns[c].width});
        }
    }
    return !parts->isEmpty();
}

void DesignerPage::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF u = toUnits(event->position().toPoint());
    m_pressPixels = event->position().toPoint();
    m_pressUnits = u;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const Layout &layout = m_designer->layout();
    // Handles are tested before objects, because they reach outside the rectangle and may cover a
    // neighbour. Ctrl skips them, as it skips column borders, so that Ctrl+click changes the
    // selection anywhere on an object.
    m_handle = ctrl ? -1 : handleAt(u);
    if (m_handle >= 0) {
        m_drag = Drag::Resize;
        m_startRect = layout.objects[m_designer->focus().object].rect;
        m_designer->beginGesture();
        return;
    }
    const int hit = objectAt(u);
    if (hit < 0) {
        m_drag = Drag::Band;
        m_bandAdds = ctrl;
        m_band = QRect(m_pressPixels, m_pressPixels);
        if (!ctrl)
            m_designer->setSelection({}, -1);
        update();
        return;
    }
    if (!ctrl && columnBorderAt(hit, u, &m_border)) {
        m_drag = Drag::Column;
        m_table = hit;
        m_designer->setSelection({hit}, hit);
        m_designer->beginGesture();
        return;
    }
    QList<int> sel = m_designer->selection();
    if (ctrl) {
        if (sel.contains(hit)) {
            sel.removeAll(hit);
            m_designer->setSelection(sel, sel.isEmpty() ? -1 : sel.last());
            m_drag = Drag::None;
            return;
        }
        sel.append(hit);
    } else if (!sel.contains(hit)) {
        // A click on an object that is already selected keeps the whole selection, so that several
        // objects can be dragged together. A click on another one replaces it.
        sel = {hit};
    }
    m_designer->setSelection(sel, hit);
    // A click into a table line shows that line's column in the panel.
    const LayoutObject &o = layout.objects[hit];
    if (isTable(o)) {
        const int line = int((u.y() - o.rect.top()) / SketchLineHeight);
        if (line >= 0 && line < o.lines.size()) {
            double x = o.rect.left();
            for (int c = 0; c < o.lines[line].columns.size(); ++c) {
                const double w = o.lines[line].columns[c].width;
                if (u.x() >= x && u.x() < x + w) {
                    m_designer->setFocusTo({hit, line, c});
                    break;
                }
                x += w;
            }
        }
    }
    m_drag = Drag::Move;
    m_startRects.clear();
    // Stored in the order of the selection, since mouseMoveEvent pairs rectangle k with selected
    // object k.
    for (int i : m_designer->selection())
        m_startRects.append(layout.objects[i].rect);
    m_designer->beginGesture();
}

void DesignerPage::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag == Drag::None)
        return;
    const QPoint pos = event->position().toPoint();
    const QPointF u = toUnits(pos);
    // The whole offset since the press, not since the last event: rounding errors do not add up.
    // The offset is snapped rather than the position, so an object at 10120 moves to 10620 and
    // keeps its odd 120.
    const int dx = snapped(u.x() - m_pressUnits.x()), dy = snapped(u.y() - m_pressUnits.y());
    Layout &layout = m_designer->gestureLayout();
    switch (m_drag) {
    case Drag::Move: {
        const QList<int> sel = m_designer->selection();
        for (int k = 0; k < sel.size() && k < m_startRects.size(); ++k)
            layout.objects[sel[k]].rect = m_startRects[k].translated(dx, dy);
        m_designer->gestureMoved();
        break;
    }
    case Drag::Resize:
        layout.objects[m_designer->focus().object].rect = resized(m_startRect, m_handle, dx, dy);
        m_designer->gestureMoved();
        break;
    case Drag::Column:
        for (const BorderPart &b : m_border)
            layout.objects[m_table].lines[b.line].columns[b.column].width = qMax(MinColumnWidth, b.width + dx);
        m_designer->gestureMoved();
        break;
    case Drag::Band:
        m_band = QRect(m_pressPixels, pos);
        update();
        break;
    case Drag::None:
        break;
    }
}

void DesignerPage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Drag drag = m_drag;
    // Cleared before the designer is called, so that a repaint it causes no longer draws the band.
    m_drag = Drag::None;
    if (drag == Drag::Band) {
        // A press without a move leaves a band of no size, which takes nothing: a plain click
        // beside all objects clears the selection, and with Ctrl it leaves the selection as it
        // was.
        const QRectF band(toUnits(m_band.normalized().topLeft()), toUnits(m_band.normalized().bottomRight()));
        QList<int> sel = m_bandAdds ? m_designer->selection() : QList<int>();
        const Layout &layout = m_designer->layout();
        for (int i = 0; i < layout.objects.size(); ++i) {
            const QRectF r(layout.objects[i].rect);
            // A line has no area: the band takes it when it touches it.
            if ((band.intersects(r) || band.contains(r.topLeft())) && !sel.contains(i))
                sel.append(i);
        }
        m_designer->setSelection(sel, sel.isEmpty() ? -1 : sel.last());
        update();
    } else if (drag != Drag::None) {
        m_designer->endGesture();
    }
}

void DesignerPage::keyPressEvent(QKeyEvent *event)
{
    // The window's shortcuts take these first; this serves when it is not active.
    if (event->matches(QKeySequence::Undo)) {
        m_designer->undo();
        return;
    }
    if (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier) {
        m_designer->redo();
        return;
    }
    // Ctrl chooses the step and Shift chooses sizing, so both together size by 0.1 mm.
    const int step = (event->modifiers() & Qt::ControlModifier) ? FineKeyStep : KeyStep;
    int dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    case Qt::Key_Delete:
        m_designer->deleteSelected();
        return;
    default:
        // Keys not used here go to the base class, which passes them on to the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        // Sizing works on the focused object alone, while moving below takes the whole selection.
        // No merge key is given, so each key press is its own undo step.
        const int i = m_designer->focus().object;
        if (i < 0)
            return;
        m_designer->change([&](Layout &l) {
            QRect &r = l.objects[i].rect;
            r.setWidth(qMax(0, r.width() + dx));
            r.setHeight(qMax(0, r.height() + dy));
        });
        return;
    }
    m_designer->moveSelectionBy(dx, dy);
}

}  // namespace report
