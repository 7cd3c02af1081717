// Draws the toolbar pictures of the rich-text editor: every picture at 16 and
// 32 pixels as "<name>-16.png" and "<name>-32.png" into the folder given.
// The pictures are drawn here, for this program, on a 32 x 32 grid; the PNG
// files in resources/icons/editor/ are this tool's output and are kept in the
// source tree, so the build needs no drawing step. Run it again after a change:
//   QT_QPA_PLATFORM=offscreen build/resources/draw_icons resources/icons/editor

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

// These colours are plain values, so they can be built as globals before main creates the
// application object. A QFont needs that object first, which is why fonts are made inside the
// drawing functions.
const QColor Ink(0x30, 0x30, 0x38);
const QColor Blue(0x1F, 0x5F, 0xB4);
const QColor LightBlue(0xCF, 0xE2, 0xF7);
const QColor Red(0xC8, 0x2A, 0x2A);
const QColor Green(0x2E, 0x8B, 0x3E);
const QColor Wood(0xA8, 0x6B, 0x32);
const QColor Paper(0xFF, 0xFF, 0xFF);

// Round caps reach half the pen width past both end points. A 2.6 wide line starting at x = 4
// therefore begins at 2.7, so keep that margin from the edge of the grid when placing strokes.
QPen pen(const QColor &color, double width)
{
    QPen p(color, width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// Centres the text in the box. The default box is 30 high, which puts the middle at y = 15;
// callers pass another box to make room for a stroke, a bar or a small digit.
void letter(QPainter &p, const QString &text, bool bold, bool italic, bool serif, QRectF box = QRectF(0, 0, 32, 30))
{
    QFont f(serif ? QStringLiteral("Liberation Serif") : QStringLiteral("Liberation Sans"));
    // The size is in grid units, because the painter's scale applies to text too: 26 here comes
    // out as 13 pixels in the 16 pixel picture.
    f.setPixelSize(26);
    f.setBold(bold);
    f.setItalic(italic);
    p.setFont(f);
    p.setPen(Ink);
    p.drawText(box, Qt::AlignCenter, text);
}

// Lines of text, each given by its start and end on the x axis.
void textLines(QPainter &p, const QList<QPair<double, double>> &lines, double top = 6, double step = 6)
{
    p.setPen(pen(Ink, 2.6));
    // With the default top and step, five lines fall at y = 6, 12, 18, 24 and 30. A sixth would
    // land at 36, below the grid.
    double y = top;
    for (const auto &line : lines) {
        p.drawLine(QPointF(line.first, y), QPointF(line.second, y));
        y += step;
    }
}

// Draws a sheet whose top right corner is cut off by 5 units. The fill is opaque, so a sheet hides
// whatever was drawn beneath it and the order of calls decides which one lies in front.
void page(QPainter &p, const QRectF &r)
{
    p.setPen(pen(Ink, 1.6));
    p.setBrush(Paper);
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - 5, r.top());
    path.lineTo(r.right(), r.top() + 5);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.drawPath(path);
    p.setPen(pen(QColor(0x90, 0x90, 0x98), 1.4));
    // The rules start 7 below the top edge and stop more than 3 above the bottom one. For a sheet
    // from y = 11 to 30 they fall at 18, 22 and 26; the next, at 30, fails the test against 27.
    for (double y = r.top() + 7; y < r.bottom() - 3; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

// The two points must differ, since the direction is found by dividing by their distance. On
// return the painter has no pen and a brush in the arrow's colour, so set both again before
// drawing anything else.
void arrow(QPainter &p, QPointF from, QPointF to, const QColor &color)
{
    p.setPen(pen(color, 3.2));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    // u points along the arrow with length 1 and n is u turned by a right angle; together they
    // place the head for whatever direction is asked for.
    const QPointF u(d.x() / len, d.y() / len), n(-u.y(), u.x());
    // The tip lies 2 past the end point and the base 6 before it, 5 to either side. From (16,16)
    // to (29,16), u is (1,0) and n is (0,1), giving (31,16), (23,21) and (23,11).
    QPolygonF head({to + u * 2, to - u * 6 + n * 5, to - u * 6 - n * 5});
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(head);
}

// The name becomes part of the file name, so it must be unique in the list; a second entry with
// the same name would overwrite the first one's files. The function draws in grid units and need
// not know the pixel size.
struct Icon {
    const char *name;
    std::function<void(QPainter &)> draw;
};

const QList<Icon> &icons()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each function gets a fresh painter and cannot rely on a pen, brush or font set by
    // another entry.
    static const QList<Icon> list = {
        {"exit",
         [](QPainter &p) {
             p.setPen(pen(Ink, 1.6));
             p.setBrush(QColor(0xE8, 0xD8, 0xC0));
             p.drawRect(QRectF(4, 3, 15, 26));
             p.setBrush(Wood);
             p.drawPolygon(QPolygonF({{4, 3}, {13, 6}, {13, 31}, {4, 29}}));
             p.setBrush(Ink);
             p.drawEllipse(QPointF(11, 18), 1.2, 1.2);
             arrow(p, {16, 16}, {29, 16}, Green);
         }},
        {"cut",
         [](QPainter &p) {
             p.setPen(pen(QColor(0x70, 0x70, 0x78), 2.6));
             // Both lines end exactly on a ring: (20,21) is 3 across and 4 up from the centre
             // (23,25), a distance of 5, which is the radius. Moving one means moving the other.
             p.drawLine(QPointF(9, 2), QPointF(20, 21));
             p.drawLine(QPointF(23, 2), QPointF(12, 21));
             p.setPen(pen(Red, 2.6));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(9, 25), 5, 5);
             p.drawEllipse(QPointF(23, 25), 5, 5);
         }},
        {"copy",
         [](QPainter &p) {
             page(p, QRectF(3, 2, 17, 21));
             // Drawn second so that it covers the lower right part of the first sheet.
             page(p, QRectF(12, 9, 17, 21));
         }},
        {"paste",
         [](QPainter &p) {
             p.setPen(pen(Ink, 1.6));
             p.setBrush(Wood);
             p.drawRoundedRect(QRectF(3, 5, 20, 25), 2, 2);
             p.setBrush(QColor(0xB0, 0xB0, 0xB8));
             p.drawRoundedRect(QRectF(8, 2, 10, 6), 1.5, 1.5);
             page(p, QRectF(13, 11, 16, 19));
         }},
        {"delete",
         [](QPainter &p) {
             p.setPen(pen(Red, 5));
             p.drawLine(QPointF(7, 7), QPointF(25, 25));
             p.drawLine(QPointF(25, 7), QPointF(7, 25));
         }},
        {"bold", [](QPainter &p) { letter(p, QStringLiteral("F"), true, false, false); }},
        {"italic", [](QPainter &p) { letter(p, QStringLiteral("K"), false, true, true); }},
        {"underline",
         [](QPainter &p) {
             // The box is 26 high instead of 30, which lifts the letter by 2 and leaves room for
             // the stroke at y = 29.
             letter(p, QStringLiteral("U"), false, false, false, QRectF(0, 0, 32, 26));
             p.setPen(pen(Ink, 2.4));
             p.drawLine(QPointF(7, 29), QPointF(25, 29));
         }},
        {"cross",
         [](QPainter &p) {
             letter(p, QStringLiteral("S"), false, false, false);
             p.setPen(pen(Red, 2.4));
             p.drawLine(QPointF(4, 16), QPointF(28, 16));
         }},
        {"dummy",
         [](QPainter &p) {
             QFont f(QStringLiteral("Liberation Sans"));
             f.setPixelSize(17);
             f.setBold(true);
             p.setFont(f);
             p.setPen(Ink);
             p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("AB"));
         }},
        {"table",
         [](QPainter &p) {
             p.setPen(pen(Ink, 1.6));
             p.setBrush(Paper);
             p.drawRect(QRectF(3, 5, 26, 22));
             p.setBrush(LightBlue);
             p.drawRect(QRectF(3, 5, 26, 6));
             // The inner lines come after the filled head row, which would otherwise paint over
             // the upper part of the two upright ones.
             p.drawLine(QPointF(3, 18), QPointF(29, 18));
             p.drawLine(QPointF(12, 5), QPointF(12, 27));
             p.drawLine(QPointF(20, 5), QPointF(20, 27));
         }},
        {"left", [](QPainter &p) { textLines(p, {{4, 28}, {4, 20}, {4, 26}, {4, 16}, {4, 24}}); }},
        {"center", [](QPainter &p) { textLines(p, {{4, 28}, {9, 23}, {6, 26}, {11, 21}, {7, 25}}); }},
        {"right", [](QPainter &p) { textLines(p, {{4, 28}, {12, 28}, {6, 28}, {16, 28}, {8, 28}}); }},
        {"high",
         [](QPainter &p) {
             letter(p, QStringLiteral("x"), false, false, false, QRectF(0, 6, 22, 26));
             QFont f(QStringLiteral("Liberation Sans"));
             f.setPixelSize(15);
             f.setBold(true);
             p.setFont(f);
             p.setPen(Blue);
             p.drawText(QRectF(18, 0, 14, 16), Qt::AlignCenter, QStringLiteral("2"));
         }},
        {"down",
         [](QPainter &p) {
             letter(p, QStringLiteral("x"), false, false, false, QRectF(0, 0, 22, 26));
             QFont f(QStringLiteral("Liberation Sans"));
             f.setPixelSize(15);
             f.setBold(true);
             p.setFont(f);
             p.setPen(Blue);
             p.drawText(QRectF(18, 16, 14, 16), Qt::AlignCenter, QStringLiteral("2"));
         }},
        {"color",
         [](QPainter &p) {
             letter(p, QStringLiteral("A"), true, false, false, QRectF(0, 0, 32, 24));
             p.setPen(Qt::NoPen);
             p.setBrush(Red);
             p.drawRect(QRectF(4, 25, 24, 5));
         }},
        {"engage_left",
         [](QPainter &p) {
             // The lines fall at y = 4, 10, 16, 22 and 28. The middle three start at x = 15 to
             // leave a gap for the arrow at y = 16, whose tip reaches x = 13.
             textLines(p, {{4, 28}, {15, 28}, {15, 28}, {15, 28}, {4, 28}}, 4, 6);
             arrow(p, {3, 16}, {11, 16}, Blue);
         }},
        {"engage_right",
         [](QPainter &p) {
             textLines(p, {{4, 28}, {15, 28}, {15, 28}, {15, 28}, {4, 28}}, 4, 6);
             arrow(p, {12, 16}, {4, 16}, Blue);
         }},
        {"enumeration",
         [](QPainter &p) {
             p.setPen(Qt::NoPen);
             p.setBrush(Blue);
             for (double y : {7.0, 16.0, 25.0})
                 p.drawEllipse(QPointF(6, y), 2.8, 2.8);
             // Top 7 and step 9 repeat the heights of the dots, 7, 16 and 25; change both
             // together.
             textLines(p, {{13, 29}, {13, 26}, {13, 28}}, 7, 9);
         }},
        {"earth",
         [](QPainter &p) {
             const QRectF globe(3, 3, 26, 26);
             p.setPen(pen(Blue, 1.8));
             p.setBrush(LightBlue);
             p.drawEllipse(globe);
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(10, 3, 12, 26));
             p.drawLine(QPointF(16, 3), QPointF(16, 29));
             p.drawLine(QPointF(3, 16), QPointF(29, 16));
             // Qt counts arc angles in sixteenths of a degree, counterclockwise from three
             // o'clock. 200 to 340 degrees is the lower part of an ellipse whose lowest point is y
             // = 12; the next arc mirrors it with its highest point at y = 20.
             p.drawArc(QRectF(5, -2, 22, 14), 200 * 16, 140 * 16);
             p.drawArc(QRectF(5, 20, 22, 14), 20 * 16, 140 * 16);
         }},
        {"BewertCond",
         [](QPainter &p) {
             p.setPen(pen(Ink, 1.8));
             p.setBrush(QColor(0xFF, 0xE8, 0x9A));
             p.drawPolygon(QPolygonF({{16, 2}, {30, 16}, {16, 30}, {2, 16}}));
             QFont f(QStringLiteral("Liberation Sans"));
             f.setPixelSize(16);
             f.setBold(true);
             p.setFont(f);
             // The text takes its colour from the pen still set for the outline.
             p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("?"));
         }},
    };
    return list;
}

}  // namespace

int main(int argc, char **argv)
{
    // Needed before any text is drawn, as Qt's font handling depends on it. It also takes Qt's own
    // options out of argv, so the folder is read afterwards.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: draw_icons <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The result is not looked at here; a folder that could not be made shows up as a failed save
    // below.
    QDir().mkpath(folder);
    for (const Icon &icon : icons()) {
        for (int size : {16, 32}) {
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, so it has to be cleared before drawing.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            // Maps the 32 unit grid to the image: a factor of 0.5 for 16 pixels and 1 for 32. Both
            // sizes are drawn from the shapes, not shrunk from one another.
            painter.scale(size / 32.0, size / 32.0);
            icon.draw(painter);
            // Drawing must be finished before the image is saved.
            painter.end();
            const QString file = QStringLiteral("%1/%2-%3.png").arg(folder, QLatin1String(icon.name)).arg(size);
            if (!image.save(file)) {
                std::fprintf(stderr, "draw_icons: cannot write %s\n", qPrintable(file));
                // Stops at the first failure; pictures already written stay in the folder.
                return 1;
            }
        }
    }
    return 0;
}
