#include "platform/wmf/WmfPlayer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QVector>
#include <QtEndian>
#include <optional>

namespace wmf {

namespace {

constexpr quint32 PlaceableKey = 0x9AC6CDD7u;
constexpr int MaxRecords = 200000;
constexpr int MaxObjects = 4096;

class Reader {
public:
    Reader(const QByteArray &data, int start, int end) : m_data(data), m_pos(start), m_end(end) {}
    bool has(int bytes) const { return bytes >= 0 && m_pos + bytes <= m_end; }
    qint16 s16()
    {
        const qint16 v = qFromLittleEndian<qint16>(m_data.constData() + m_pos);
        m_pos += 2;
        return v;
    }
    quint16 u16() { return quint16(s16()); }
    quint32 u32()
    {
        const quint32 v = qFromLittleEndian<quint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return v;
    }
    int pos() const { return m_pos; }

private:
    const QByteArray &m_data;
    int m_pos;
    int m_end;
};

QColor colorRef(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

struct Object {
    enum Kind { None, Pen, Brush, Other } kind = None;
    QPen pen;
    QBrush brush;
};

}  // namespace

bool LooksLikeWmf(const QByteArray &data)
{
    if (data.size() < 18)
        return false;
    if (qFromLittleEndian<quint32>(data.constData()) == PlaceableKey)
        return data.size() >= 22 + 18;
    const quint16 type = qFromLittleEndian<quint16>(data.constData());
    const quint16 headerWords = qFromLittleEndian<quint16>(data.constData() + 2);
    return (type == 1 || type == 2) && headerWords == 9;
}

QImage Render(const QByteArray &data, const QSize &size)
{
    if (!LooksLikeWmf(data) || size.isEmpty())
        return QImage();
    int start = 0;
    QRectF window;
    if (qFromLittleEndian<quint32>(data.constData()) == PlaceableKey) {
        Reader r(data, 6, 14);
        const qint16 left = r.s16(), top = r.s16(), right = r.s16(), bottom = r.s16();
        window = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        start = 22;
    }
    Reader header(data, start, data.size());
    if (!header.has(18))
        return QImage();
    header.u16();
    header.u16();
    header.u16();
    header.u32();
    const int objectCount = std::min<int>(header.u16(), MaxObjects);
    int pos = start + 18;

    // First pass: the window, so that the drawing can be fitted.
    QPointF origin = window.topLeft();
    QSizeF extent = window.size();
    struct Record {
        quint16 function;
        int params;
        int end;
    };
    QVector<Record> records;
    while (pos + 6 <= data.size() && records.size() < MaxRecords) {
        Reader r(data, pos, data.size());
        const quint32 words = r.u32();
        const quint16 function = r.u16();
        if (words < 3 || qint64(words) * 2 > qint64(data.size() - pos))
            return records.isEmpty() ? QImage() : QImage();
        const int end = pos + int(words) * 2;
        if (function == 0)
            break;
        records.append({function, pos + 6, end});
        if (function == 0x020B || function == 0x020C) {
            Reader p(data, pos + 6, end);
            if (p.has(4)) {
                const qint16 y = p.s16(), x = p.s16();
                if (function == 0x020B)
                    origin = QPointF(x, y);
                else
                    extent = QSizeF(x, y);
            }
        }
        pos = end;
    }
    if (records.isEmpty() || extent.width() == 0 || extent.height() == 0)
        return QImage();

    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = std::min(size.width() / std::abs(extent.width()), size.height() / std::abs(extent.height()));
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.scale(scale * (extent.width() < 0 ? -1 : 1), scale * (extent.height() < 0 ? -1 : 1));
    painter.translate(-(origin.x() + extent.width() / 2.0), -(origin.y() + extent.height() / 2.0));

    QVector<Object> objects(objectCount);
    QPen pen(Qt::black);
    QBrush brush(Qt::white);
    QPointF current;
    Qt::FillRule fill = Qt::OddEvenFill;
    auto points = [&](Reader &p, int count, QPolygonF &out) {
        if (count < 0 || !p.has(count * 4))
            return false;
        out.reserve(count);
        for (int i = 0; i < count; ++i) {
            const qint16 x = p.s16(), y = p.s16();
            out << QPointF(x, y);
        }
        return true;
    };
    auto newObject = [&](const Object &o) {
        for (Object &slot : objects) {
            if (slot.kind == Object::None) {
                slot = o;
                return;
            }
        }
    };
    for (const Record &rec : records) {
        Reader p(data, rec.params, rec.end);
        switch (rec.function) {
        case 0x02FA: {  // pen
            if (!p.has(10))
                break;
            const quint16 style = p.u16();
            const qint16 width = p.s16();
            p.s16();
            Object o;
            o.kind = Object::Pen;
            o.pen = (style & 0x0F) == 5 ? QPen(Qt::NoPen) : QPen(colorRef(p.u32()), std::max<qint16>(width, 0));
            newObject(o);
            break;
        }
        case 0x02FC: {  // brush
            if (!p.has(6))
                break;
            const quint16 style = p.u16();
            Object o;
            o.kind = Object::Brush;
            o.brush = style == 1 ? QBrush(Qt::NoBrush) : QBrush(colorRef(p.u32()));
            newObject(o);
            break;
        }
        case 0x00F7: case 0x01F9: case 0x02FB: case 0x0142: case 0x06FF: {  // palette, pattern, font, region
            Object o;
            o.kind = Object::Other;
            newObject(o);
            break;
        }
        case 0x012D:  // select
            if (p.has(2)) {
                const int index = p.u16();
                if (index < objects.size()) {
                    if (objects[index].kind == Object::Pen)
                        pen = objects[index].pen;
                    else if (objects[index].kind == Object::Brush)
                        brush = objects[index].brush;
                }
            }
            break;
        case 0x01F0:  // delete
            if (p.has(2)) {
                const int index = p.u16();
                if (index < objects.size())
                    objects[index] = Object();
            }
            break;
        case 0x0106:
            if (p.has(2))
                fill = p.u16() == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            break;
        case 0x0214:  // move to
            if (p.has(4)) {
                const qint16 y = p.s16(), x = p.s16();
                current = QPointF(x, y);
            }
            break;
        case 0x0213:  // line to
            if (p.has(4)) {
                const qint16 y = p.s16(), x = p.s16();
                painter.setPen(pen);
                painter.drawLine(current, QPointF(x, y));
                current = QPointF(x, y);
            }
            break;
        case 0x0325:    // polyline
        case 0x0324: {  // polygon
            if (!p.has(2))
                break;
            QPolygonF poly;
            if (!points(p, p.s16(), poly))
                break;
            painter.setPen(pen);
            if (rec.function == 0x0325) {
                painter.drawPolyline(poly);
            } else {
                painter.setBrush(brush);
                painter.drawPolygon(poly, fill);
            }
            break;
        }
        case 0x0538: {  // polypolygon
            if (!p.has(2))
                break;
            const int count = p.s16();
            if (count < 0 || !p.has(count * 2))
                break;
            QVector<int> sizes;
            for (int i = 0; i < count; ++i)
                sizes << p.s16();
            QPainterPath path;
            path.setFillRule(fill);
            bool ok = true;
            for (int n : sizes) {
                QPolygonF poly;
                if (!points(p, n, poly)) {
                    ok = false;
                    break;
                }
                path.addPolygon(poly);
                path.closeSubpath();
            }
            if (ok) {
                painter.setPen(pen);
                painter.setBrush(brush);
                painter.drawPath(path);
            }
            break;
        }
        case 0x041B:    // rectangle
        case 0x0418: {  // ellipse
            if (!p.has(8))
                break;
            const qint16 bottom = p.s16(), right = p.s16(), top = p.s16(), left = p.s16();
            const QRectF r = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
            painter.setPen(pen);
            painter.setBrush(brush);
            if (rec.function == 0x041B)
                painter.drawRect(r);
            else
                painter.drawEllipse(r);
            break;
        }
        default:
            break;  // records a symbol does not need
        }
    }
    painter.end();
    return image;
}

}  // namespace wmf
