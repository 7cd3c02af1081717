/*
 * Turns the bytes of a Windows metafile into a picture of a wanted size. Render() walks the
 * records twice: the first pass checks their lengths and finds the window, the second replays them
 * through a Player onto a white image whose painter maps the window to its middle. Reader hands
 * out the little-endian fields of one record and leaves the bounds checks to its caller. Player
 * keeps the object table and the drawing state, so the records must be played in file order. A
 * file that is malformed or leaves the image white gives a null image.
 */
#include "platform/wmf/WmfPlayer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <QVector>
#include <QtEndian>
#include <cmath>

namespace wmf {

namespace {

constexpr quint32 PlaceableKey = 0x9AC6CDD7u;
// On reaching this count the first pass stops, and the records gathered so far are still drawn.
constexpr int MaxRecords = 200000;
constexpr int MaxObjects = 4096;
constexpr int MaxSavedStates = 256;
constexpr qint64 MaxBitmapPixels = 16 * 1024 * 1024;

// Reads forward through [start, end) of the data. The reads do not check the bounds themselves, so
// has() must be asked first for the bytes about to be taken. It holds a reference, so the byte
// array must outlive it.
class Reader {
public:
    Reader(const QByteArray &data, int start, int end) : m_data(data), m_pos(start), m_end(end) {}
    // The sum is made in 64 bits, so a large count from a file cannot wrap round and pass. A
    // negative count is refused too.
    bool has(int bytes) const { return bytes >= 0 && qint64(m_pos) + bytes <= m_end; }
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
    // The next `bytes` bytes (the caller checked has()).
    QByteArray bytes(int bytes)
    {
        const QByteArray b = m_data.mid(m_pos, bytes);
        m_pos += bytes;
        return b;
    }
    void skip(int bytes) { m_pos += bytes; }
    int pos() const { return m_pos; }
    int left() const { return m_end - m_pos; }

private:
    const QByteArray &m_data;
    int m_pos;
    int m_end;
};

QColor colorRef(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Windows-1252 text; the bytes 0x80-0x9F differ from Latin-1.
QString fromAnsi(const QByteArray &bytes)
{
    // Indexed by the byte less 0x80: 0x99 reads high[0x19], U+2122. Bytes with no character there
    // become U+FFFD. One byte gives one QChar, which the text records rely on to match advances
    // with characters.
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    QString text;
    text.reserve(bytes.size());
    for (const char ch : bytes) {
        // A plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // miss the range test.
        const uchar c = uchar(ch);
        text += (c >= 0x80 && c < 0xA0) ? QChar(high[c - 0x80]) : QChar(c);
    }
    return text;
}

struct LogFont {
    // In the drawing's logical units. The sign selects what is measured (see Player::text), and 0
    // asks for a default size.
    int height = 0;
    // In tenths of a degree, counter-clockwise.
    int escapement = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString face;
};

// One slot of the object table. None marks a free slot; Other holds the place of an object that is
// not drawn, and selecting it changes nothing.
struct Object {
    enum Kind { None, Pen, Brush, Font, Other } kind = None;
    QPen pen;
    QBrush brush;
    LogFont font;
};

// The drawing state that SaveDC keeps and RestoreDC brings back.
struct State {
    QPen pen{Qt::black};
    QBrush brush{Qt::white};
    LogFont font;
    QColor textColor{Qt::black};
    QColor backColor{Qt::white};
    bool opaque = true;
    quint16 textAlign = 0;
    Qt::FillRule fill = Qt::OddEvenFill;
    // In logical units. Line records and text aligned to the current position start here and move
    // it on.
    QPointF current;
};

// A device-independent bitmap (header, colours, bits) as an image; null when
// it cannot be read.
QImage dibImage(const QByteArray &dib)
{
    if (dib.size() < 12)
        return QImage();
    const quint32 headerSize = qFromLittleEndian<quint32>(dib.constData());
    qint64 width = 0;
    qint64 height = 0;
    int bitCount = 0;
    quint32 compression = 0;
    qint64 colours = 0;
    int colourBytes = 4;
    // The old short header has 16-bit sizes and three-byte colours; its table is full length, as
    // it has no field for the number used.
    if (headerSize == 12) {
        width = qFromLittleEndian<quint16>(dib.constData() + 4);
        height = qFromLittleEndian<quint16>(dib.constData() + 6);
        bitCount = qFromLittleEndian<quint16>(dib.constData() + 10);
        colourBytes = 3;
        colours = bitCount <= 8 ? (1 << bitCount) : 0;
    } else if (headerSize >= 40 && headerSize <= quint32(dib.size())) {
        width = qFromLittleEndian<qint32>(dib.constData() + 4);
        height = qFromLittleEndian<qint32>(dib.constData() + 8);
        bitCount = qFromLittleEndian<quint16>(dib.constData() + 14);
        compression = qFromLittleEndian<quint32>(dib.constData() + 16);
        const quint32 used = qFromLittleEndian<quint32>(dib.constData() + 32);
        if (bitCount <= 8)
            colours = (used > 0 && used < (1u << bitCount)) ? used : (1 << bitCount);
        else
            colours = used <= 256 ? used : 0;
        if (compression == 3 && headerSize == 40)
            colours += 3;  // the three colour masks
    } else {
        return QImage();
    }
    // A negative height is valid and means rows stored from the top down, so only 0 is refused.
    // The pixel limit is tested before decoding, so that a few header bytes cannot demand a huge
    // image.
    if (width <= 0 || height == 0 || bitCount > 32 || width * std::abs(height) > MaxBitmapPixels)
        return QImage();
    const qint64 offset = qint64(headerSize) + colours * colourBytes;
    if (offset > dib.size())
        return QImage();
    if (compression == 4 || compression == 5)  // embedded JPEG or PNG
        return QImage::fromData(dib.mid(int(offset)));
    QByteArray file;
    file.reserve(dib.size() + 14);
    file.append("BM", 2);
    char field[4];
    qToLittleEndian<quint32>(quint32(dib.size() + 14), field);
    file.append(field, 4);
    file.append(4, '\0');
    qToLittleEndian<quint32>(quint32(offset + 14), field);
    file.append(field, 4);
    file.append(dib);
    return QImage::fromData(file, "BMP");
}

// The image starts out white, so a pixel of another colour shows that a record left a mark. Alpha
// is forced to opaque before comparing, so it plays no part. The rows are read as QRgb, which
// needs a 32-bit format.
bool drawsAnything(const QImage &image)
{
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] | 0xFF000000u) != white)
                return true;
        }
    }
    return false;
}

// Replays records on a painter whose transform already maps the window to the image. That
// transform is captured at construction, so it must be set before. The destructor must run while
// the painter is still active, as it unwinds the painter's saved states.
class Player {
public:
    Player(QPainter &painter, int objectCount) : m_painter(painter), m_objects(objectCount)
    {
        m_base = painter.transform();
        // The mean scale from logical units to pixels, for lengths drawn without the transform.
        // The root of the absolute determinant ignores flips: scaling by (-2, 2) has determinant
        // -4 and gives 2.
        m_scale = std::sqrt(std::abs(m_base.determinant()));
    }

    ~Player() { restoreState(1); }  // the painter ends with no saved state

    void play(quint16 function, Reader &p);

private:
    // Takes the lowest free slot. Later records name an object by its slot number, so this order
    // must stay as it is. With no slot free the object is dropped.
    void newObject(const Object &o)
    {
        for (Object &slot : m_objects) {
            if (slot.kind == Object::None) {
                slot = o;
                return;
            }
        }
    }
    void shape(const QPainterPath &path)
    {
        m_painter.setPen(m_state.pen);
        m_painter.setBrush(m_state.brush);
        m_painter.drawPath(path);
    }
    static bool rect(Reader &p, QRectF &out)
    {
        if (!p.has(8))
            return false;
        // Declarators are evaluated from left to right, so the fields are read in the record's
        // order, bottom first. As arguments of a single call the reads would have no fixed order.
        const qint16 bottom = p.s16(), right = p.s16(), top = p.s16(), left = p.s16();
        out = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        return true;
    }
    static bool points(Reader &p, int count, QPolygonF &out)
    {
        // A count is a signed 16-bit field, so a negative one is refused before it can reach
        // reserve(). A point takes four bytes.
        if (count < 0 || !p.has(count * 4))
            return false;
        out.reserve(count);
        for (int i = 0; i < count; ++i) {
            const qint16 x = p.s16(), y = p.s16();
            out << QPointF(x, y);
        }
        return true;
    }
    void arc(quint16 function, Reader &p);
    void text(QPointF at, const QString &string, const QVector<qreal> &advances, bool updatesPosition);
    void bitmap(quint16 function, Reader &p);
    void saveState();
    void restoreState(int which);

    QPainter &m_painter;
    QVector<Object> m_objects;
    QTransform m_base;
    double m_scale = 1;
    State m_state;
    QVector<State> m_saved;
};

// The painter is saved together with m_state because the clip lives in the painter. Both stacks
// grow and shrink together, and at the limit neither grows.
void Player::saveState()
{
    if (m_saved.size() >= MaxSavedStates)
        return;
    m_saved.append(m_state);
    m_painter.save();
}

// `which` < 0 goes back that many levels, > 0 to that level.
void Player::restoreState(int which)
{
    // With three states saved, -1 pops one, while 2 pops 3 - 2 + 1 = 2 and leaves one. A count
    // above the stack's depth is cut to it, and a negative one skips the loop.
    int pops = which < 0 ? -which : int(m_saved.size()) - which + 1;
    pops = std::min(pops, int(m_saved.size()));
    for (int i = 0; i < pops; ++i) {
        m_state = m_saved.takeLast();
        m_painter.restore();
    }
}

// The record gives a box and two points; the arc runs on the box's ellipse between the directions
// of those points. Arc (0x0817) stays open and unfilled, pie (0x081A) passes through the centre,
// and chord joins its two ends.
void Player::arc(quint16 function, Reader &p)
{
    if (!p.has(16))
        return;
    const qint16 yEnd = p.s16(), xEnd = p.s16(), yStart = p.s16(), xStart = p.s16();
    QRectF box;
    rect(p, box);
    // The angles are taken on the device, where the arc runs counter-clockwise
    // whatever the window's orientation.
    const QRectF dev = m_base.mapRect(box);
    if (dev.width() <= 0 || dev.height() <= 0)
        return;
    const QPointF centre = dev.center();
    // Dividing by the box's size turns the ellipse into a circle, which is how QPainterPath counts
    // its angles. In a box of 200 by 100, a point 100 right and 50 above the centre gives
    // atan2(0.5, 0.5) = 45 degrees. The minus is there because y grows downwards on the device.
    auto angle = [&](qint16 x, qint16 y) {
        const QPointF d = m_base.map(QPointF(x, y)) - centre;
        return std::atan2(-d.y() / dev.height(), d.x() / dev.width()) * 180.0 / M_PI;
    };
    const double start = angle(xStart, yStart);
    // Brought into the range above 0 up to 360: from 90 to 0 degrees is -90, which becomes 270.
    // Equal start and end directions give the full ellipse.
    double sweep = angle(xEnd, yEnd) - start;
    while (sweep <= 0)
        sweep += 360;
    QPainterPath path;
    // From the centre, arcTo() draws the first radius itself and closeSubpath() the second.
    // Otherwise the path must begin on the arc, or a stray line would lead to it.
    if (function == 0x081A)
        path.moveTo(centre);
    else
        path.arcMoveTo(dev, start);
    path.arcTo(dev, start, sweep);
    if (function != 0x0817)
        path.closeSubpath();
    QPen pen = m_state.pen;
    // The path is in device pixels and is drawn without the transform, so the pen's logical width
    // has to be scaled by hand.
    pen.setWidthF(pen.widthF() * m_scale);
    m_painter.save();
    m_painter.setTransform(QTransform());
    m_painter.setPen(pen);
    m_painter.setBrush(function == 0x0817 ? QBrush(Qt::NoBrush) : m_state.brush);
    m_painter.drawPath(path);
    m_painter.restore();
}

// Draws in device pixels, so that a flipped window does not mirror the letters: the anchor point
// is mapped by m_base, and sizes are multiplied by m_scale. Alignment becomes an offset (x, y)
// from the anchor to the start of the baseline, applied after the rotation so that the text turns
// about its anchor.
void Player::text(QPointF at, const QString &string, const QVector<qreal> &advances, bool updatesPosition)
{
    if (string.isEmpty())
        return;
    const LogFont &lf = m_state.font;
    QFont font(lf.face.isEmpty() ? QStringLiteral("Arial") : lf.face);
    font.setStyleHint(QFont::SansSerif);
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeOut);
    font.setWeight(QFont::Weight(std::clamp(lf.weight > 0 ? lf.weight : 400, 100, 900)));
    // A negative height is the characters' height, a positive one the cell's.
    double pixels = lf.height == 0 ? 12.0 : std::abs(lf.height) * m_scale;
    // The font is measured at 100 pixels to learn its cell height. If ascent and descent make 115,
    // a wanted cell of 23 pixels needs a font of 23 * 100 / 115 = 20.
    if (lf.height > 0) {
        font.setPixelSize(100);
        const QFontMetricsF reference(font);
        pixels *= 100.0 / std::max(1.0, reference.ascent() + reference.descent());
    }
    if (pixels < 0.5 || pixels > 5000)
        return;
    const double dpi = m_painter.device() ? m_painter.device()->logicalDpiY() : 96.0;
    // Set in points because setPixelSize() takes whole pixels only, which would make small text
    // jump in size. At 96 dpi, 20 pixels are 15 points. The metrics below use the same device, so
    // they agree with what is drawn.
    font.setPointSizeF(pixels * 72.0 / dpi);
    const QFontMetricsF metrics(font, m_painter.device());
    double width = 0;
    if (!advances.isEmpty()) {
        for (qreal a : advances)
            width += a * m_scale;
    } else {
        width = metrics.horizontalAdvance(string);
    }
    // Bit 1 takes the current position as anchor. Within 6, the value 6 centres and 2 aligns
    // right. Within 24, the value 24 puts the anchor on the baseline and 8 at the bottom;
    // otherwise it is the top. The full masks must be tested first, since 6 contains 2 and 24
    // contains 8.
    const quint16 align = m_state.textAlign;
    const bool useCurrent = align & 1;
    const QPointF origin = useCurrent ? m_state.current : at;
    double x = 0;
    if ((align & 6) == 6)
        x = -width / 2;
    else if (align & 2)
        x = -width;
    double y = metrics.ascent();
    if ((align & 24) == 24)
        y = 0;
    else if (align & 8)
        y = -metrics.descent();
    m_painter.save();
    m_painter.setTransform(QTransform());
    m_painter.translate(m_base.map(origin));
    // QPainter turns clockwise for positive angles, so the sign is reversed: an escapement of 900
    // becomes -90 and the text runs upwards.
    m_painter.rotate(-lf.escapement / 10.0);
    if (m_state.opaque)
        m_painter.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.ascent() + metrics.descent()), m_state.backColor);
    m_painter.setFont(font);
    m_painter.setPen(m_state.textColor);
    if (advances.isEmpty()) {
        m_painter.drawText(QPointF(x, y), string);
    } else {
        double cx = x;
        for (int i = 0; i < string.size(); ++i) {
            m_painter.drawText(QPointF(cx, y), string.at(i));
            cx += advances.value(i) * m_scale;
        }
    }
    m_painter.restore();
    // The width is in pixels and is divided back into logical units. Left-aligned text moves the
    // position right by its width, right-aligned text moves it left, and centred text leaves it.
    if (useCurrent && updatesPosition && m_scale > 0)
        m_state.current = origin + QPointF(((align & 6) == 0 ? width : (align & 6) == 2 ? -width : 0) / m_scale, 0);
}

// The three record kinds differ in their fields but share the drawing. The two Blt kinds may come
// without a bitmap, which shows in the bytes left after the raster code; such a record has an
// extra unused word and just fills the target.
void Player::bitmap(quint16 function, Reader &p)
{
    if (!p.has(4))
        return;
    const quint32 rop = p.u32();
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0, dstX = 0, dstY = 0, dstW = 0, dstH = 0;
    bool withBitmap = true;
    if (function == 0x0F43) {  // StretchDIB
        if (!p.has(20))
            return;
        p.u16();  // colour usage
        srcH = p.s16(), srcW = p.s16(), srcY = p.s16(), srcX = p.s16();
        dstH = p.s16(), dstW = p.s16(), dstY = p.s16(), dstX = p.s16();
    } else if (function == 0x0B41) {  // DIBStretchBlt
        // Without a bitmap exactly 18 bytes remain: eight words of geometry and the unused one.
        // More than that means a bitmap follows.
        withBitmap = p.left() > 18;
        if (!p.has(withBitmap ? 16 : 18))
            return;
        srcH = p.s16(), srcW = p.s16(), srcY = p.s16(), srcX = p.s16();
        if (!withBitmap)
            p.u16();
        dstH = p.s16(), dstW = p.s16(), dstY = p.s16(), dstX = p.s16();
    } else {  // DIBBitBlt
        withBitmap = p.left() > 14;
        if (!p.has(withBitmap ? 12 : 14))
            return;
        srcY = p.s16(), srcX = p.s16();
        if (!withBitmap)
            p.u16();
        dstH = p.s16(), dstW = p.s16(), dstY = p.s16(), dstX = p.s16();
        srcW = dstW;
        srcH = dstH;
    }
    // normalized() loses the sign of a negative width or height, so the flip it asks for is made
    // on the image by mirrored().
    const QRectF target = QRectF(dstX, dstY, dstW, dstH).normalized();
    if (!withBitmap) {
        if (rop == 0x00F00021u)  // pattern copy
            m_painter.fillRect(target, m_state.brush);
        else if (rop == 0x00000042u)
            m_painter.fillRect(target, Qt::black);
        else if (rop == 0x00FF0062u)
            m_painter.fillRect(target, Qt::white);
        return;
    }
    QImage image = dibImage(p.bytes(p.left()));
    if (image.isNull())
        return;
    // The source's y is counted from the bottom in a bottom-up bitmap.
    if (srcW == 0 || srcH == 0) {
        // An empty source size takes the whole bitmap.
        srcW = image.width();
        srcH = image.height();
    }
    QRectF source(srcX, srcY, std::abs(srcW), std::abs(srcH));
    image = image.mirrored(dstW < 0, dstH < 0);
    m_painter.save();
    // Masked pictures are often drawn in two steps, AND with a mask and then OR with the image.
    // Multiply matches AND for black and white sources: white keeps what is below, black gives
    // black. Lighten matches OR likewise: black keeps, white gives white. Other raster codes are
    // drawn as a plain copy.
    if (rop == 0x008800C6u)  // source AND destination
        m_painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    else if (rop == 0x00EE0086u)  // source OR destination
        m_painter.setCompositionMode(QPainter::CompositionMode_Lighten);
    m_painter.drawImage(target, image, source);
    m_painter.restore();
}

// Parameters generally come in reverse order, y before x. A record too short for its fields is
// skipped, and the ones after it are still played.
void Player::play(quint16 function, Reader &p)
{
    switch (function) {
    case 0x02FA: {  // pen
        if (!p.has(10))
            break;
        const quint16 style = p.u16();
        const qint16 width = p.s16();
        // The width is stored as a point, whose y is read past to reach the colour.
        p.s16();
        Object o;
        o.kind = Object::Pen;
        static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine, Qt::SolidLine};
        // The mask keeps the index within the eight entries. A width of 0 is Qt's cosmetic pen,
        // one pixel wide at any scale.
        o.pen = QPen(colorRef(p.u32()), std::max<qint16>(width, 0), styles[style & 0x07]);
        newObject(o);
        break;
    }
    case 0x02FC: {  // brush
        if (!p.has(6))
            break;
        const quint16 style = p.u16();
        const QColor colour = colorRef(p.u32());
        Object o;
        o.kind = Object::Brush;
        if (style == 1) {
            o.brush = QBrush(Qt::NoBrush);
        } else if (style == 2 && p.has(2)) {
            static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                     Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            const quint16 hatch = p.u16();
            o.brush = QBrush(colour, hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
        } else {
            o.brush = QBrush(colour);
        }
        newObject(o);
        break;
    }
    case 0x02FB: {  // font
        Object o;
        o.kind = Object::Font;
        // These 18 bytes are the fixed part: five words, three flag bytes and five skipped ones.
        // The face name takes what is left, at most 32 bytes, and ends at a zero byte if there is
        // one. A shorter record still makes a font with default values, so that its slot is taken.
        if (p.has(18)) {
            o.font.height = p.s16();
            p.s16();  // width
            o.font.escapement = p.s16();
            p.s16();  // orientation
            o.font.weight = p.s16();
            const QByteArray flags = p.bytes(2);
            o.font.italic = flags.at(0) != 0;
            o.font.underline = flags.at(1) != 0;
            o.font.strikeOut = p.bytes(1).at(0) != 0;
            p.skip(5);  // character set, precisions, quality, pitch
            QByteArray face = p.bytes(std::min(32, p.left()));
            const int end = face.indexOf('\0');
            o.font.face = fromAnsi(end < 0 ? face : face.left(end));
        }
        newObject(o);
        break;
    }
    // These are not drawn but must take a slot. After a pen in slot 0 and a palette in 1, a brush
    // belongs in 2; without the placeholder it would land in 1 and selecting 2 would find nothing.
    case 0x00F7: case 0x01F9: case 0x0142: case 0x06FF: {  // palette, pattern, region
        Object o;
        o.kind = Object::Other;
        newObject(o);
        break;
    }
    case 0x012D:  // select
        if (p.has(2)) {
            const int index = p.u16();
            if (index < m_objects.size()) {
                // The state receives a copy, so deleting the object later does not disturb what is
                // selected.
                const Object &o = m_objects[index];
                if (o.kind == Object::Pen)
                    m_state.pen = o.pen;
                else if (o.kind == Object::Brush)
                    m_state.brush = o.brush;
                else if (o.kind == Object::Font)
                    m_state.font = o.font;
            }
        }
        break;
    case 0x01F0:  // delete
        if (p.has(2)) {
            const int index = p.u16();
            if (index < m_objects.size())
                m_objects[index] = Object();
        }
        break;
    case 0x001E:  // save the state
        saveState();
        break;
    case 0x0127:  // restore a state
        if (p.has(2))
            restoreState(p.s16());
        break;
    // The fill rule for polygons and polypolygons: 2 is winding, other values are odd-even.
    case 0x0106:
        if (p.has(2))
            m_state.fill = p.u16() == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
    case 0x0102:  // background mode
        if (p.has(2))
            m_state.opaque = p.u16() == 2;
        break;
    case 0x0201:  // background colour
        if (p.has(4))
            m_state.backColor = colorRef(p.u32());
        break;
    case 0x0209:  // text colour
        if (p.has(4))
            m_state.textColor = colorRef(p.u32());
        break;
    case 0x012E:  // text alignment
        if (p.has(2))
            m_state.textAlign = p.u16();
        break;
    case 0x0416: {  // intersect the clip rectangle
        if (!p.has(8))
            break;
        const qint16 bottom = p.s16(), right = p.s16(), top = p.s16(), left = p.s16();
        m_painter.setClipRect(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized(), Qt::IntersectClip);
        break;
    }
    case 0x0214:  // move to
        if (p.has(4)) {
            const qint16 y = p.s16(), x = p.s16();
            m_state.current = QPointF(x, y);
        }
        break;
    case 0x0213:  // line to
        if (p.has(4)) {
            const qint16 y = p.s16(), x = p.s16();
            m_painter.setPen(m_state.pen);
            m_painter.drawLine(m_state.current, QPointF(x, y));
            m_state.current = QPointF(x, y);
        }
        break;
    case 0x0325:    // polyline
    case 0x0324: {  // polygon
        if (!p.has(2))
            break;
        QPolygonF poly;
        if (!points(p, p.s16(), poly))
            break;
        m_painter.setPen(m_state.pen);
        if (function == 0x0325) {
            m_painter.drawPolyline(poly);
        } else {
            m_painter.setBrush(m_state.brush);
            m_painter.drawPolygon(poly, m_state.fill);
        }
        break;
    }
    case 0x0538: {  // polypolygon
        if (!p.has(2))
            break;
        // The point counts of the polygons come first, followed by the points of them all. One
        // shared path lets the fill rule cut holes where polygons overlap. If a polygon's points
        // are cut short, the whole record is left undrawn.
        const int count = p.s16();
        if (count < 0 || !p.has(count * 2))
            break;
        QVector<int> sizes;
        for (int i = 0; i < count; ++i)
            sizes << p.s16();
        QPainterPath path;
        path.setFillRule(m_state.fill);
        for (int n : sizes) {
            QPolygonF poly;
            if (!points(p, n, poly))
                return;
            path.addPolygon(poly);
            path.closeSubpath();
        }
        shape(path);
        break;
    }
    case 0x041B:    // rectangle
    case 0x0418: {  // ellipse
        QRectF r;
        if (!rect(p, r))
            break;
        QPainterPath path;
        if (function == 0x041B)
            path.addRect(r);
        else
            path.addEllipse(r);
        shape(path);
        break;
    }
    case 0x061C: {  // rounded rectangle
        if (!p.has(12))
            break;
        const qint16 height = p.s16(), width = p.s16();
        QRectF r;
        rect(p, r);
        QPainterPath path;
        // The record holds the full width and height of the corner ellipse, while Qt wants radii:
        // 20 becomes 10.
        path.addRoundedRect(r, std::abs(width) / 2.0, std::abs(height) / 2.0);
        shape(path);
        break;
    }
    case 0x0817:  // arc
    case 0x081A:  // pie
    case 0x0830:  // chord
        arc(function, p);
        break;
    case 0x0521: {  // text
        if (!p.has(2))
            break;
        const int length = p.s16();
        // Strings are padded to a whole word: 5 characters take 6 bytes, and with y and x behind
        // them the record needs 10.
        const int padded = length + (length & 1);
        if (length <= 0 || !p.has(padded + 4))
            break;
        const QString string = fromAnsi(p.bytes(length));
        p.skip(padded - length);
        const qint16 y = p.s16(), x = p.s16();
        text(QPointF(x, y), string, {}, true);
        break;
    }
    case 0x0A32: {  // text with options
        if (!p.has(8))
            break;
        const qint16 y = p.s16(), x = p.s16();
        const int length = p.s16();
        const quint16 options = p.u16();
        QRectF box;
        const bool hasBox = options & 0x0006;
        if (hasBox) {
            if (!p.has(8))
                break;
            // This box is stored left, top, right, bottom, the reverse of the shape records, so
            // rect() cannot read it.
            const qint16 left = p.s16(), top = p.s16(), right = p.s16(), bottom = p.s16();
            box = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        }
        const int padded = length + (length & 1);
        if (length < 0 || !p.has(padded))
            break;
        const QString string = fromAnsi(p.bytes(length));
        p.skip(padded - length);
        QVector<qreal> advances;
        // The advances are optional. When they do not fit in the record the list stays empty and
        // text() uses the font's own widths.
        if (p.has(length * 2)) {
            for (int i = 0; i < length; ++i)
                advances << p.s16();
        }
        // Keeps the clip to this record. The current position that text() moves is in m_state, so
        // restoring the painter does not undo it.
        m_painter.save();
        if (options & 0x0002)  // opaque box
            m_painter.fillRect(box, m_state.backColor);
        if (options & 0x0004)  // clipped to the box
            m_painter.setClipRect(box, Qt::IntersectClip);
        text(QPointF(x, y), string, advances, true);
        m_painter.restore();
        break;
    }
    case 0x0F43:  // StretchDIB
    case 0x0B41:  // DIBStretchBlt
    case 0x0940:  // DIBBitBlt
        bitmap(function, p);
        break;
    default:
        break;  // records a symbol does not need
    }
}

}  // namespace

// A quick test of the header, not of the records. A placeable file needs its 22-byte header and
// the 18-byte standard one; a plain file must give its header size as 9 words, which is 18 bytes.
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
    // The count sits after ten bytes of other fields. It sizes the object table up front, hence
    // the limit.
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
        // The length counts 16-bit words and includes its own six-byte head, so 3 is the least; a
        // smaller one could leave the loop standing still. The upper test runs in 64 bits before
        // the value is narrowed to int.
        if (words < 3 || qint64(words) * 2 > qint64(data.size() - pos))
            return QImage();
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
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The smaller ratio fits the drawing with its proportions kept: an extent of 200 by 100 in an
    // image of 100 by 100 gives 0.5, so it covers 100 by 50.
    const double scale = std::min(size.width() / std::abs(extent.width()), size.height() / std::abs(extent.height()));
    // Points pass through these steps from last to first: the window's centre moves to zero, is
    // scaled, then moves to the image's centre. A negative extent flips its axis, and origin plus
    // half the extent is still the centre: origin 100 with extent -100 gives 50.
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.scale(scale * (extent.width() < 0 ? -1 : 1), scale * (extent.height() < 0 ? -1 : 1));
    painter.translate(-(origin.x() + extent.width() / 2.0), -(origin.y() + extent.height() / 2.0));

    {
        // The block ends the player's life before painter.end(), because its destructor still
        // restores painter states.
        Player player(painter, objectCount);
        for (const Record &rec : records) {
            Reader p(data, rec.params, rec.end);
            player.play(rec.function, p);
        }
    }
    painter.end();
    return drawsAnything(image) ? image : QImage();
}

}  // namespace wmf
