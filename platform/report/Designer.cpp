/*
 * Builds and runs the dialog in which a printed form is laid out: a page view, page settings, an
 * object tree, a list of names and a property panel for the focused object, table line or column.
 * Its shared state is one Layout, m_layout; refresh() redraws controls and page view from it, with
 * m_loading keeping that redrawing from being taken for input. Edits go through change(), which
 * records undo steps; gestures are bracketed by beginGesture() and endGesture(). Page and margin
 * edits are tried on a copy first and refused when content no longer fits. Saving writes the
 * layout and then a small PNG sketch beside it.
 */
#include "platform/report/Designer.h"

#include "platform/report/DesignerPage.h"
#include "platform/report/ReportTypes.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/MessageService.h"
#include "platform/win/WholeFile.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace report {

namespace {

// The footer flag is masked off first, so a type reads the same with or without it. A type that is
// not listed shows as text.
QString typeWord(qint32 type)
{
    const qint32 base = type & ~TypeFooterFlag;
    if (base == TypeNumber)
        return QStringLiteral("Zahl");
    if (base == TypeBoolean)
        return QStringLiteral("logisch");
    if (base == TypeRtf)
        return QStringLiteral("RTF");
    if (base == TypeDrawing)
        return QStringLiteral("Bild");
    if (base == TypeDate)
        return QStringLiteral("Datum");
    return QStringLiteral("Text");
}

// Width and height are in thousandths of a millimetre, the unit of the layout's lengths: 210000 is
// 210 mm.
struct Paper {
    const char *name;
    int width, height;
};
// Sizes are listed upright. The position in this array is also the index in the Papier combo,
// which buildPagePanel() fills from it, connectEdits() reads back and showPageSettings() searches.
// All three go by the array's size, so a further paper needs just an entry here.
const Paper papers[] = {{"A4", 210000, 297000}, {"A3", 297000, 420000}, {"A5", 148000, 210000}, {"Letter", 215900, 279400}};

// Kinds are compared without regard to case, so "TABLE" in a layout counts as a table just like
// "Table".
bool same(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// A kind that is not listed is labelled as text, which matches sketchPage(), where such an object
// is drawn as text too.
QString kindWord(const QString &kind)
{
    if (same(kind, "Line"))
        return QStringLiteral("Linie");
    if (same(kind, "Rectangle"))
        return QStringLiteral("Rechteck");
    if (same(kind, "Picture"))
        return QStringLiteral("Bild");
    if (same(kind, "Table"))
        return QStringLiteral("Tabelle");
    return QStringLiteral("Text");
}

// An unknown kind comes back unchanged, so the tree and the line panel show the word the layout
// holds instead of hiding it behind a wrong label.
QString lineWord(const QString &kind)
{
    if (same(kind, "Header"))
        return QStringLiteral("Kopfzeile");
    if (same(kind, "Footer"))
        return QStringLiteral("Fußzeile");
    if (same(kind, "Data"))
        return QStringLiteral("Datenzeile");
    return kind;
}

// Styles are named only when set, for example "Arial, 10 pt, fett, kursiv".
QString fontWords(const FontSpec &f)
{
    QStringList parts{f.face, QStringLiteral("%1 pt").arg(f.size)};
    if (f.bold)
        parts << QStringLiteral("fett");
    if (f.italic)
        parts << QStringLiteral("kursiv");
    if (f.underline)
        parts << QStringLiteral("unterstr.");
    if (f.strike)
        parts << QStringLiteral("durchgestr.");
    return parts.join(QStringLiteral(", "));
}

QIcon colorIcon(const QColor &c)
{
    QPixmap pix(14, 14);
    pix.fill(c);
    QPainter p(&pix);
    p.setPen(Qt::gray);
    // drawRect() with a thin pen covers one pixel more than the given size, so 13 puts the border
    // on the last row and column of the 14 pixel square. The grey border keeps a white sample
    // visible on a light button.
    p.drawRect(0, 0, 13, 13);
    return QIcon(pix);
}

// Millimetres typed with "," or "." as the decimal sign, whatever the
// system's language: people type both.
class MmSpinBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    // Decides after each keystroke whether the text may stand. Invalid blocks the key,
    // Intermediate lets typing go on without a usable value, Acceptable is a value in range.
    QValidator::State validate(QString &input, int &) const override
    {
        // The check runs on the normalised text, so "12,5 mm" is judged as "12.5" and the rules
        // below need to know just the dot.
        const QString n = number(input);
        if (n.isEmpty() || n == QLatin1String("-"))
            return QValidator::Intermediate;
        static const QRegularExpression form(QStringLiteral("^-?\\d*\\.?\\d*$"));
        if (!form.match(n).hasMatch())
            return QValidator::Invalid;
        const int dot = n.indexOf(QLatin1Char('.'));
        // Counts the digits after the dot. With two decimals "12,34" passes, while "12,345" has 6
        // - 2 - 1 = 3 digits and the last key is refused.
        if (dot >= 0 && n.size() - dot - 1 > decimals())
            return QValidator::Invalid;
        bool ok = false;
        const double v = n.toDouble(&ok);
        // A lone "." or "-." matches the pattern but is no number yet, so typing may go on.
        if (!ok)
            return QValidator::Intermediate;
        // A value out of range is Intermediate, not Invalid: with a minimum of 10 the user has to
        // pass through "1" to reach "12".
        return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    }

    // Must read the text by the same rules as validate(); otherwise an accepted "12,5" could turn
    // into another value. The conversion of a QString to double expects a dot whatever the locale,
    // which number() provides.
    double valueFromText(const QString &text) const override { return number(text).toDouble(); }

private:
    // Strips the unit if it is there and turns a comma into a dot. The suffix is compared trimmed,
    // so "5mm" and "5 mm" both give "5".
    QString number(const QString &text) const
    {
        QString n = text.trimmed();
        if (!suffix().isEmpty() && n.endsWith(suffix().trimmed()))
            n.chop(suffix().trimmed().size());
        n = n.trimmed();
        n.replace(QLatin1Char(','), QLatin1Char('.'));
        return n;
    }
};

// Creates a millimetre box whose object name also serves as a handle: for the page settings
// connectEdits() uses it as the undo merge key.
QDoubleSpinBox *mmSpin(QWidget *parent, const char *name, double min, double max)
{
    auto *s = new MmSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    s->setDecimals(2);
    s->setSingleStep(1);
    s->setSuffix(QStringLiteral(" mm"));
    // Without keyboard tracking valueChanged comes when the entry is finished, not for each typed
    // digit. Otherwise typing 25 into a margin would first apply 2 mm, move objects and perhaps
    // raise a message.
    s->setKeyboardTracking(false);
    return s;
}

QComboBox *alignCombo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    // The order is part of the data: the handlers store the index directly as the align value of
    // the object or column, and showPanel() sets it back the same way.
    c->addItems({QStringLiteral("Links"), QStringLiteral("Zentriert"), QStringLiteral("Rechts")});
    return c;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // In a QDialog push buttons are auto-default, so Enter in a line edit would otherwise press
    // one of them.
    b->setAutoDefault(false);
    return b;
}

template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Controls side by side in one row of a form.
QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    // Equal stretch gives the controls the same share of the row, whatever their texts.
    for (QWidget *c : widgets)
        h->addWidget(c, 1);
    return w;
}

// Sets the text only when it differs. refresh() runs after each keystroke, and setting the same
// text again would throw the cursor to the end while the user types in the middle.
void setText(QLineEdit *e, const QString &t)
{
    if (e->text() != t)
        e->setText(t);
}

// Compares in layout units before setting, for the same reason as setText(). A stored 1234 is
// shown as 1.23 because the boxes have two decimals; since the callers hold m_loading, the rounded
// number is not written back and the layout keeps 1234 until the user edits the box.
void setValue(QDoubleSpinBox *s, qint32 units)
{
    if (qRound(s->value() * 1000) != units)
        s->setValue(units / 1000.0);
}

// Rounds instead of cutting off, because a decimal fraction times 1000 may land just below the
// whole number in binary arithmetic and would lose a unit.
qint32 unitsOf(double mm)
{
    return qint32(qRound(mm * 1000));
}

bool isTable(const LayoutObject &o)
{
    return same(o.kind, "Table");
}

// Whether room is left between the margins, across and down the page.
bool fitsPage(const Layout &l)
{
    const QSize page = l.pageSize();
    // The comparison is strict, so margins that meet are refused: on a page 210 mm wide, 100 + 109
    // mm leaves 1 mm and passes, 105 + 105 mm does not.
    return l.marginLeft + l.marginRight < page.width() && l.marginTop + l.marginBottom < page.height();
}

enum class MarginSide { Left, Top, Right, Bottom };

// No table column is narrowed below this by a margin change.
constexpr qint32 MinColumnWidth = 2000;

// Millimetres in a message, without needless decimals.
QString mmText(qint32 units)
{
    // The shortest form drops trailing zeros: 2500 gives 2.5 with the locale's decimal sign, and
    // 2000 gives 2.
    return QLocale().toString(units / 1000.0, 'f', QLocale::FloatingPointShortest);
}

// QRect::right() is left + width - 1 for historical reasons; here the true edge is needed, so that
// an object of 60000 starting at 20000 ends at 80000 and can be compared exactly with a margin.
qint32 rightOf(const LayoutObject &o)
{
    return o.rect.left() + o.rect.width();
}

// Where an object may end across or down the page: content (what begins
// before the right or bottom margin) at that margin, what stands in the
// margin (a footer, a side note) at the page's edge.
enum class Axis { Across, Down };

// Where `o` begins and ends along the axis (a line may be drawn backwards).
std::pair<qint32, qint32> spanOf(const LayoutObject &o, Axis a)
{
    const qint32 start = a == Axis::Down ? o.rect.top() : o.rect.left();
    const qint32 end = start + (a == Axis::Down ? o.rect.height() : o.rect.width());
    // minmax() returns references to the two locals, and the declared return type copies them into
    // values before the locals end. The order makes first the smaller coordinate even when width
    // or height is negative.
    return std::minmax(start, end);
}

qint32 marginEdge(const Layout &l, Axis a)
{
    const QSize page = l.pageSize();
    // Measured from the left or top of the page, not as a distance from the far side: with a width
    // of 210000 and a right margin of 10000 the edge is at 200000.
    return a == Axis::Down ? page.height() - l.marginBottom : page.width() - l.marginRight;
}

qint32 pageEdge(const Layout &l, Axis a)
{
    return a == Axis::Down ? l.pageSize().height() : l.pageSize().width();
}

bool standsInMargin(const Layout &l, const LayoutObject &o, Axis a)
{
    // The start decides, not the end: something that begins in the content area and runs into the
    // margin still counts as content, whereas an object starting exactly on the margin edge counts
    // as standing in the margin.
    return spanOf(o, a).first >= marginEdge(l, a);
}

// How far `o` reaches past the page's edge, or with `margin` past the margin.
qint32 reachPast(const Layout &l, const LayoutObject &o, Axis a, bool margin)
{
    // Positive means past the edge, zero means ending exactly on it, negative is the room left.
    return spanOf(o, a).second - (margin ? marginEdge(l, a) : pageEdge(l, a));
}

// Where `o` ends: past the page's edge, else past the margin.
QString reachText(const Layout &l, const LayoutObject &o, Axis a)
{
    // Leaving the page is the stronger statement and wins. With a page of 210 mm and a right
    // margin of 10 mm, an end at 212 mm reads as 2 mm off the page, an end at 205 mm as 5 mm into
    // the margin. The second text expects that the object does reach past the margin.
    if (const qint32 by = reachPast(l, o, a, false); by > 0)
        return QStringLiteral("„%1“ reicht %2 mm über die Seite hinaus").arg(o.name, mmText(by));
    return QStringLiteral("„%1“ reicht %2 mm in den Rand %3")
        .arg(o.name, mmText(reachPast(l, o, a, true)), a == Axis::Down ? QStringLiteral("unten") : QStringLiteral("rechts"));
}

// False with the reason when a page or margin change from `before` to `after`
// lets an object reach into the right or bottom margin or off the page, or
// further than it did: what an older file already has there may stay, but
// no change carries it further out.
bool keepsInside(const Layout &before, const Layout &after, QString *why)
{
    // The two layouts are matched by index, so this suits changes that neither add, remove nor
    // reorder objects, as the page and margin edits do.
    for (int i = 0; i < before.objects.size() && i < after.objects.size(); ++i)
        for (Axis a : {Axis::Down, Axis::Across}) {
            // The yardstick is chosen from the layout before the change and used for both. A
            // footer is thus measured against the page's edge in both layouts, even if the new
            // margin would make it look like content.
            const bool margin = !standsInMargin(before, before.objects[i], a);
            const qint32 was = reachPast(before, before.objects[i], a, margin);
            const qint32 now = reachPast(after, after.objects[i], a, margin);
            // Both conditions are needed. From 5 mm inside to 2 mm past is refused; from 3 mm past
            // to 2 mm or an unchanged 3 mm past is accepted, so an old overhang does not block
            // unrelated page edits.
            if (now > 0 && now > was) {
                *why = reachText(after, after.objects[i], a);
                return false;
            }
        }
    return true;
}

// What stands beyond the page's right or bottom edge, one reason an object.
QStringList beyondPage(const Layout &l)
{
    QStringList found;
    for (const LayoutObject &o : l.objects)
        for (Axis a : {Axis::Down, Axis::Across})
            if (reachPast(l, o, a, false) > 0) {
                found << reachText(l, o, a);
                // Leaves the loop over the axes, so an object beyond both edges is named once,
                // with the downward reach.
                break;
            }
    return found;
}

// Tables, lines and rectangles stretch to a margin; texts, pictures and
// upright lines keep their width and move.
bool stretches(const LayoutObject &o)
{
    // The width must be positive: this leaves out upright lines, which have none, and lines drawn
    // from right to left. It also guards the division by the width in stretchTo().
    return (isTable(o) || same(o.kind, "Line") || same(o.kind, "Rectangle")) && o.rect.width() > 0;
}

// Lets a stretching object end at `right`, a table's columns in proportion.
// False with the reason when it would have no width or a column would get
// narrower than the least width.
bool stretchTo(LayoutObject &o, qint32 right, QString *why)
{
    // The left edge stays; the new width follows from the wanted right edge. A failure may come
    // after some columns were already changed, so the object is usable afterwards only if the
    // caller drops it, as onPageChecked in connectEdits() does by working on a copy.
    const qint32 width = right - o.rect.left();
    if (width <= 0) {
        *why = QStringLiteral("„%1“ hätte keine Breite mehr").arg(o.name);
        return false;
    }
    if (isTable(o)) {
        // A table going from 180 mm to 170 mm has the factor 0.9444, and a column of 60000 becomes
        // 56667. Columns are rounded one by one, so their sum can differ from the scaled total by
        // a few units.
        const double factor = double(width) / o.rect.width();
        for (LayoutLine &line : o.lines)
            for (LayoutColumn &c : line.columns) {
                const qint32 narrowed = qMax<qint32>(1, qint32(qRound(c.width * factor)));
                // The second condition spares columns that are already below the least width: they
                // may stay or grow, and the change is refused only if it makes them narrower
                // still.
                if (narrowed < MinColumnWidth && narrowed < c.width) {
                    *why = QStringLiteral("die Spalten der Tabelle „%1“ würden schmaler als %2 mm").arg(o.name, mmText(MinColumnWidth));
                    return false;
                }
                c.width = narrowed;
            }
    }
    // Set after the columns, because the factor above needs the old width.
    o.rect.setWidth(width);
    return true;
}

// A margin as users of report designers expect it:
// - left or top: what stood on or beyond the old margin moves with it;
// - right: tables, lines and rectangles that reached the old right margin end
//   at the new one, texts and pictures there move with it;
// - what this change moves, and what ended on or inside the old right
//   margin, stays inside the right margin: stretching objects are narrowed to
//   end at it, others move back to end at it;
// - bottom: nothing moves.
// False with the reason when a moved text or picture is wider than the room
// between the margins or a table's columns would get too narrow. The rest
// stays where it is; whether content is carried into the bottom or right
// margin or off the page is checked afterwards (keepsInside), as for a page
// size.
bool moveMargin(Layout &l, MarginSide side, qint32 value, QString *why)
{
    // Top and bottom are settled inside the switch; left and right share the code after it, since
    // both can push objects against the right edge.
    switch (side) {
    case MarginSide::Top:
        // The old margin is needed for each object in this loop, so the new value is stored only
        // afterwards. Going from 20 to 25 mm shifts an object at 20 mm to 25 mm, while a heading
        // at 10 mm stays. Footers move along too, and keepsInside() then decides whether they
        // still fit.
        for (LayoutObject &o : l.objects)
            if (o.rect.top() >= l.marginTop)
                o.rect.translate(0, value - l.marginTop);
        l.marginTop = value;
        return true;
    case MarginSide::Bottom:
        l.marginBottom = value;
        return true;
    case MarginSide::Left:
    case MarginSide::Right:
        break;
    }
    const bool left = side == MarginSide::Left;
    const qint32 width = l.pageSize().width();
    // Both old positions have to be read before the next line overwrites one of the margins.
    const qint32 oldLeft = l.marginLeft, oldEdge = width - l.marginRight;
    (left ? l.marginLeft : l.marginRight) = value;
    // Computed from the new margins. For a left change edge equals oldEdge; room can come out zero
    // or negative, which fitsPage() refuses later.
    const qint32 edge = width - l.marginRight, room = edge - l.marginLeft;
    for (LayoutObject &o : l.objects) {
        // The original right end is kept, because the tests further down ask where the object
        // stood before this change, not where it has been moved to.
        const qint32 right = rightOf(o);
        bool moved = false;
        // Example on a 210 mm page with a right margin of 10 mm: raising the left margin from 20
        // to 30 mm moves a table of 180 mm from 20 to 30 mm. It would end at 210 mm, so the block
        // below narrows it to 170 mm and it ends at 200 mm again.
        if (left && o.rect.left() >= oldLeft) {
            o.rect.translate(value - oldLeft, 0);
            moved = true;
        } else if (!left && right >= oldEdge) {
            // Here the object reached the old right margin. A table that ended beyond it is also
            // brought to the new edge, whereas a text is shifted by the difference and keeps the
            // distance it had.
            if (stretches(o)) {
                if (!stretchTo(o, edge, why))
                    return false;
            } else {
                o.rect.translate(edge - oldEdge, 0);
                moved = true;
            }
        }
        // What follows the right margin keeps its place against it.
        const bool followsRight = !left && right >= oldEdge;
        // Handles objects pushed over the edge by the left margin and those the right margin has
        // moved past. With the edge going from 200 to 180 mm, a text ending at 190 mm moves 10 mm
        // to the left and a rectangle ending there is narrowed by 10 mm. What already stood over
        // the edge and was not moved is left alone.
        if (!followsRight && (moved || right <= oldEdge) && rightOf(o) > edge) {
            if (stretches(o)) {
                if (!stretchTo(o, edge, why))
                    return false;
            } else {
                o.rect.translate(edge - rightOf(o), 0);
                moved = true;
            }
        }
        // A text wider than the room cannot fit between the margins wherever it is moved; shifting
        // it back from the right edge would carry it over the left margin.
        if (moved && !stretches(o) && o.rect.width() > room) {
            *why = QStringLiteral("„%1“ ist %2 mm breit, zwischen den Rändern bleiben %3 mm").arg(o.name, mmText(o.rect.width()), mmText(room));
            return false;
        }
    }
    return true;
}

}  // namespace

Designer::Designer(QWidget *owner, const QString &title, const QString &path, const QList<Definition> &variables,
                   const QList<Definition> &fields)
    : QDialog(owner), m_path(path)
{
    setObjectName(QStringLiteral("Designer"));
    setWindowTitle(QStringLiteral("%1 - Formular %2").arg(title, QFileInfo(path).fileName()));
    // The first four characters of the file name; saveAs() demands that a new name begins with
    // them.
    m_prefix = QFileInfo(path).fileName().left(4);
    QString why;
    // A failed load may leave the layout partly filled, so it is replaced by an empty one. The
    // dialog still opens, and the file is not touched until the user saves.
    if (!m_layout.load(path, &why)) {
        m_layout = Layout();
        ui::MessageService::instance().show(
            QStringLiteral("Das Formular %1 kann nicht gelesen werden (%2). Es bleibt unverändert, solange es nicht gespeichert wird.")
                .arg(path, why),
            title, ui::Exclamation);
    } else if (const QStringList outside = beyondPage(m_layout); !outside.isEmpty()) {
        // An older file may hold what no longer fits; it opens as it is.
        const QSize page = m_layout.pageSize();
        ui::MessageService::instance().show(
            QStringLiteral("Im Formular %1 steht etwas außerhalb der Seite (%2 × %3 mm): %4.")
                .arg(QFileInfo(path).fileName(), mmText(page.width()), mmText(page.height()), outside.join(QStringLiteral("; "))),
            title, ui::Exclamation);
    }
    // The baseline for changed() is the text of the layout as loaded, not the bytes of the file. A
    // file that toText() would write differently therefore does not count as changed on opening.
    m_savedText = m_layout.toText();

    auto *main = new QHBoxLayout(this);
    Seite = new DesignerPage(this);
    Seite->setObjectName(QStringLiteral("Seite"));
    // m_pageArea has to be set before the event filter is installed below, because eventFilter()
    // and refresh() reach the viewport through it.
    auto *scroll = m_pageArea = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("SeitenBereich"));
    scroll->setWidget(Seite);
    scroll->setWidgetResizable(false);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setMinimumWidth(480);
    scroll->viewport()->installEventFilter(this);
    main->addWidget(scroll, 5);

    auto *middle = new QVBoxLayout;
    middle->addWidget(buildPagePanel());
    auto *objects = new QGroupBox(QStringLiteral("Objekte"), this);
    auto *ol = new QVBoxLayout(objects);
    Objekte = new QTreeWidget(objects);
    Objekte->setObjectName(QStringLiteral("Objekte"));
    Objekte->setHeaderLabels({QStringLiteral("Objekt"), QStringLiteral("Ebene")});
    Objekte->header()->setStretchLastSection(false);
    Objekte->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    Objekte->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    ol->addWidget(Objekte, 1);
    auto *add = new QGridLayout;
    int n = 0;
    // Caption and kind go in pairs: the caption also forms the object name, such as "NeuLinie",
    // and the kind is what addObject() receives. "Field" is a request understood there, not a kind
    // that ends up in the layout.
    for (const auto &k : {std::pair{"Text", "Text"}, std::pair{"Feld", "Field"}, std::pair{"Linie", "Line"},
                          std::pair{"Rechteck", "Rectangle"}, std::pair{"Bild", "Picture"}, std::pair{"Tabelle", "Table"}}) {
        auto *b = button(objects, "", QStringLiteral("+ ") + QLatin1String(k.first));
        b->setObjectName(QStringLiteral("Neu") + QLatin1String(k.first));
        const QString kind = QLatin1String(k.second);
        connect(b, &QPushButton::clicked, this, [this, kind] { addObject(kind); });
        // Three buttons to a grid row: number 4 (n = 3) comes to row 1, column 0.
        add->addWidget(b, n / 3, n % 3);
        ++n;
    }
    ol->addLayout(add);
    auto *del = button(objects, "Loeschen", QStringLiteral("Objekt löschen"));
    connect(del, &QPushButton::clicked, this, &Designer::deleteSelected);
    ol->addWidget(del);
    middle->addWidget(objects, 3);

    auto *names = new QGroupBox(QStringLiteral("Variablen und Felder (Doppelklick fügt ein)"), this);
    auto *nl = new QVBoxLayout(names);
    Namen = new QTreeWidget(names);
    Namen->setObjectName(QStringLiteral("Namen"));
    Namen->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Art"), QStringLiteral("Typ"), QStringLiteral("Beispiel")});
    for (const Definition &d : variables)
        new QTreeWidgetItem(Namen, {d.name, QStringLiteral("Variable"), typeWord(d.type), d.content.left(40)});
    for (const Definition &d : fields)
        new QTreeWidgetItem(Namen, {d.name, QStringLiteral("Feld"), typeWord(d.type), d.content.left(40)});
    Namen->sortItems(0, Qt::AscendingOrder);
    Namen->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Column 0 holds the bare name, which is what insertName() writes into the expression. The
    // example in the last column is cut to 40 characters and serves display only.
    connect(Namen, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { insertName(item->text(0)); });
    nl->addWidget(Namen);
    middle->addWidget(names, 2);
    for (QWidget *w : {static_cast<QWidget *>(objects), static_cast<QWidget *>(names)})
        w->setFixedWidth(350);
    // Item 0 is the page panel added first to this column; putting something before it would give
    // that widget the width instead.
    middle->itemAt(0)->widget()->setFixedWidth(350);
    main->addLayout(middle, 0);

    auto *right = new QVBoxLayout;
    auto *props = new QGroupBox(QStringLiteral("Eigenschaften"), this);
    auto *pl = new QVBoxLayout(props);
    Eigenschaften = new QStackedWidget(props);
    Eigenschaften->setObjectName(QStringLiteral("Eigenschaften"));
    auto *none = new QLabel(QStringLiteral("Kein Objekt gewählt.\n\nEin Klick auf ein Objekt der Seite oder der Liste zeigt seine "
                                           "Eigenschaften; mit Strg oder einem Rahmen werden mehrere gewählt."),
                            Eigenschaften);
    none->setWordWrap(true);
    none->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The order of these four pages fixes their numbers: 0 nothing, 1 object, 2 table line, 3
    // column. showPanel() and insertName() rely on them.
    Eigenschaften->addWidget(none);
    Eigenschaften->addWidget(buildObjectPanel());
    Eigenschaften->addWidget(buildLinePanel());
    Eigenschaften->addWidget(buildColumnPanel());
    pl->addWidget(Eigenschaften);
    pl->addStretch();
    right->addWidget(props, 1);
    auto *hint = new QLabel(QStringLiteral("Pfeiltasten verschieben um 1 mm, mit Strg um 0,1 mm; mit Umschalt ändern sie die Größe. "
                                           "Tabellenspalten werden an ihren Grenzen gezogen."),
                            this);
    hint->setWordWrap(true);
    right->addWidget(hint);
    auto *undoRow = new QHBoxLayout;
    Rueckgaengig = button(this, "Rueckgaengig", QStringLiteral("Rückgängig"));
    Wiederholen = button(this, "Wiederholen", QStringLiteral("Wiederholen"));
    undoRow->addWidget(Rueckgaengig);
    undoRow->addWidget(Wiederholen);
    right->addLayout(undoRow);
    auto *saveRow = new QHBoxLayout;
    Speichern = button(this, "Speichern", QStringLiteral("Speichern"));
    SpeichernUnter = button(this, "SpeichernUnter", QStringLiteral("Speichern unter"));
    Schliessen = button(this, "Schliessen", QStringLiteral("Schließen"));
    saveRow->addWidget(Speichern);
    saveRow->addWidget(SpeichernUnter);
    saveRow->addWidget(Schliessen);
    right->addLayout(saveRow);
    props->setFixedWidth(360);
    hint->setFixedWidth(360);
    main->addLayout(right, 0);

    connect(Rueckgaengig, &QPushButton::clicked, this, &Designer::undo);
    connect(Wiederholen, &QPushButton::clicked, this, &Designer::redo);
    connect(Speichern, &QPushButton::clicked, this, [this] { save(); });
    connect(SpeichernUnter, &QPushButton::clicked, this, [this] { saveAsAsked(); });
    // Closes through reject(), so the button asks about unsaved changes just as Escape does.
    connect(Schliessen, &QPushButton::clicked, this, &Designer::reject);
    auto *undoKey = new QShortcut(QKeySequence::Undo, this);
    connect(undoKey, &QShortcut::activated, this, &Designer::undo);
    auto *redoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), this);
    connect(redoKey, &QShortcut::activated, this, &Designer::redo);
    connect(Objekte, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // fillTree() clears the tree and sets its current item itself; without the m_loading check
        // that would come back here as a click and rebuild the tree again.
        if (m_loading || !item)
            return;
        // The three roles are written by fillTree(). A line or column of -1 means that the item
        // stands for the level above.
        const DesignerFocus f{item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toInt(),
                              item->data(0, Qt::UserRole + 2).toInt()};
        // Choosing in the tree replaces a multiple selection by this one object. It is set before
        // setFocusTo(), which would otherwise keep a larger selection that already contains the
        // object.
        m_selection = {f.object};
        setFocusTo(f);
    });
    // Remembers which expression field was used last, because a double click in the list of names
    // takes the focus away before insertName() runs. The lambda uses fields of all three panels,
    // so they have to exist by now.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        for (QLineEdit *e : {Ausdruck, Bedingung, ZeileBedingung, SpalteAusdruck})
            if (now == e)
                m_lastExpressionEdit = e;
    });
    // Connected after the panels are built, so filling the combos there calls no handler; from
    // here on m_loading keeps programmatic changes apart from the user's.
    connectEdits();
    showPageSettings();
    refresh();
    resize(1360, 680);  // fits a 1366 x 768 screen with task and title bar
}

// Just observes: the event goes on to the base class, so the scroll area handles its resize as
// usual.
bool Designer::eventFilter(QObject *watched, QEvent *event)
{
    // The page fills the room it is given.
    if (watched == m_pageArea->viewport() && event->type() == QEvent::Resize)
        Seite->fitTo(m_pageArea->viewport()->size());
    return QDialog::eventFilter(watched, event);
}

Designer::~Designer()
{
    // Focus moves while the children go away must not reach this half-gone window.
    disconnect(qApp, nullptr, this, nullptr);
}

QWidget *Designer::buildPagePanel()
{
    auto *box = new QGroupBox(QStringLiteral("Seite"), this);
    auto *form = new QGridLayout(box);
    Beschreibung = new QLineEdit(box);
    Beschreibung->setObjectName(QStringLiteral("Beschreibung"));
    Papier = new QComboBox(box);
    Papier->setObjectName(QStringLiteral("Papier"));
    for (const Paper &p : papers)
        Papier->addItem(QLatin1String(p.name));
    // The entry after the papers stands for a size that matches none of them. Choosing it changes
    // nothing, since the handler ignores indexes past the array.
    Papier->addItem(QStringLiteral("eigene Größe"));
    Ausrichtung = new QComboBox(box);
    Ausrichtung->setObjectName(QStringLiteral("Ausrichtung"));
    // Index 0 is upright and 1 is landscape; in the layout these are the orientations 1 and 2,
    // converted in connectEdits() and showPageSettings().
    Ausrichtung->addItems({QStringLiteral("Hochformat"), QStringLiteral("Querformat")});
    SeitenBreite = mmSpin(box, "SeitenBreite", 10, 2000);
    SeitenHoehe = mmSpin(box, "SeitenHoehe", 10, 2000);
    RandLinks = mmSpin(box, "RandLinks", 0, 500);
    RandOben = mmSpin(box, "RandOben", 0, 500);
    RandRechts = mmSpin(box, "RandRechts", 0, 500);
    RandUnten = mmSpin(box, "RandUnten", 0, 500);
    auto label = [box](const QString &t) { return new QLabel(t, box); };
    form->addWidget(label(QStringLiteral("Beschreibung:")), 0, 0);
    form->addWidget(Beschreibung, 0, 1, 1, 3);
    form->addWidget(label(QStringLiteral("Papier:")), 1, 0);
    form->addWidget(Papier, 1, 1);
    form->addWidget(label(QStringLiteral("Lage:")), 1, 2);
    form->addWidget(Ausrichtung, 1, 3);
    form->addWidget(label(QStringLiteral("Breite:")), 2, 0);
    form->addWidget(SeitenBreite, 2, 1);
    form->addWidget(label(QStringLiteral("Höhe:")), 2, 2);
    form->addWidget(SeitenHoehe, 2, 3);
    form->addWidget(label(QStringLiteral("Rand links:")), 3, 0);
    form->addWidget(RandLinks, 3, 1);
    form->addWidget(label(QStringLiteral("oben:")), 3, 2);
    form->addWidget(RandOben, 3, 3);
    form->addWidget(label(QStringLiteral("Rand rechts:")), 4, 0);
    form->addWidget(RandRechts, 4, 1);
    form->addWidget(label(QStringLiteral("unten:")), 4, 2);
    form->addWidget(RandUnten, 4, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    return box;
}

QWidget *Designer::buildObjectPanel()
{
    auto *w = new QWidget(Eigenschaften);
    w->setObjectName(QStringLiteral("ObjektSeite"));
    auto *form = new QFormLayout(w);
    ObjektArt = named(new QLabel(w), "ObjektArt");
    ObjektName = named(new QLineEdit(w), "ObjektName");
    // Negative positions are allowed, so objects left of or above the page can be shown and
    // edited. A stored value outside a box's range is shown clamped, but the layout keeps it as
    // long as the box is not edited.
    PosX = mmSpin(w, "PosX", -1000, 2000);
    PosY = mmSpin(w, "PosY", -1000, 2000);
    Breite = mmSpin(w, "Breite", 0, 2000);
    Hoehe = mmSpin(w, "Hoehe", 0, 2000);
    Schrift = button(w, "Schrift", QString());
    Farbe = button(w, "Farbe", QStringLiteral("Farbe..."));
    SchriftStandard = button(w, "SchriftStandard", QStringLiteral("Standardschrift"));
    Ausdruck = named(new QLineEdit(w), "Ausdruck");
    Bedingung = named(new QLineEdit(w), "Bedingung");
    Textausrichtung = alignCombo(w, "Textausrichtung");
    Rahmen = named(new QCheckBox(QStringLiteral("Rahmen um das Objekt"), w), "Rahmen");
    Linienstaerke = mmSpin(w, "Linienstaerke", 0, 20);
    // Pen widths are fractions of a millimetre, so the usual step of 1 mm would be too coarse.
    Linienstaerke->setSingleStep(0.1);
    Ebene = named(new QSpinBox(w), "Ebene");
    Ebene->setRange(0, 99);
    // Typing 12 would otherwise apply layer 1 on the way.
    Ebene->setKeyboardTracking(false);
    form->addRow(QStringLiteral("Art:"), ObjektArt);
    form->addRow(QStringLiteral("Name:"), ObjektName);
    form->addRow(QStringLiteral("Links / oben:"), row(w, {PosX, PosY}));
    form->addRow(QStringLiteral("Breite / Höhe:"), row(w, {Breite, Hoehe}));
    form->addRow(QStringLiteral("Schrift:"), Schrift);
    form->addRow(QStringLiteral("Farbe:"), row(w, {Farbe, SchriftStandard}));
    form->addRow(QStringLiteral("Inhalt:"), Ausdruck);
    form->addRow(QStringLiteral("Bedingung:"), Bedingung);
    form->addRow(QStringLiteral("Ausrichtung:"), Textausrichtung);
    form->addRow(QString(), Rahmen);
    form->addRow(QStringLiteral("Linienstärke:"), Linienstaerke);
    form->addRow(QStringLiteral("Ebene:"), Ebene);
    return w;
}

QWidget *Designer::buildLinePanel()
{
    auto *w = new QWidget(Eigenschaften);
    w->setObjectName(QStringLiteral("ZeilenSeite"));
    auto *form = new QFormLayout(w);
    // Stays empty here. showPanel() fills it anew for the focused line, because a line of an
    // unknown kind needs an entry of its own.
    ZeileArt = named(new QComboBox(w), "ZeileArt");
    ZeileBedingung = named(new QLineEdit(w), "ZeileBedingung");
    ZeileSchrift = button(w, "ZeileSchrift", QString());
    ZeileFarbe = button(w, "ZeileFarbe", QStringLiteral("Farbe..."));
    ZeileSchriftStandard = button(w, "ZeileSchriftStandard", QStringLiteral("Schrift der Tabelle"));
    NeueZeile = button(w, "NeueZeile", QStringLiteral("Zeile anfügen"));
    ZeileLoeschen = button(w, "ZeileLoeschen", QStringLiteral("Zeile löschen"));
    NeueSpalte = button(w, "NeueSpalte", QStringLiteral("Spalte anfügen"));
    ZeileTitel = named(new QLabel(w), "ZeileTitel");
    form->addRow(QStringLiteral("Zeile:"), ZeileTitel);
    form->addRow(QStringLiteral("Art:"), ZeileArt);
    form->addRow(QStringLiteral("Bedingung:"), ZeileBedingung);
    form->addRow(QStringLiteral("Schrift:"), ZeileSchrift);
    form->addRow(QString(), row(w, {ZeileFarbe, ZeileSchriftStandard}));
    form->addRow(row(w, {NeueSpalte, NeueZeile, ZeileLoeschen}));
    return w;
}

QWidget *Designer::buildColumnPanel()
{
    auto *w = new QWidget(Eigenschaften);
    w->setObjectName(QStringLiteral("SpaltenSeite"));
    auto *form = new QFormLayout(w);
    SpalteAusdruck = named(new QLineEdit(w), "SpalteAusdruck");
    // The box begins at 1 mm. A narrower column in a layout shows as 1.00 but keeps its width
    // until the box is edited.
    SpalteBreite = mmSpin(w, "SpalteBreite", 1, 2000);
    SpalteSchrift = button(w, "SpalteSchrift", QString());
    SpalteFarbe = button(w, "SpalteFarbe", QStringLiteral("Farbe..."));
    SpalteSchriftStandard = button(w, "SpalteSchriftStandard", QStringLiteral("Schrift der Zeile"));
    SpalteAusrichtung = alignCombo(w, "SpalteAusrichtung");
    SpalteRahmen = named(new QCheckBox(QStringLiteral("Rahmen um die Zelle"), w), "SpalteRahmen");
    SpalteLoeschen = button(w, "SpalteLoeschen", QStringLiteral("Spalte löschen"));
    SpalteTitel = named(new QLabel(w), "SpalteTitel");
    form->addRow(QStringLiteral("Spalte:"), SpalteTitel);
    form->addRow(QStringLiteral("Inhalt:"), SpalteAusdruck);
    form->addRow(QStringLiteral("Breite:"), SpalteBreite);
    form->addRow(QStringLiteral("Schrift:"), SpalteSchrift);
    form->addRow(QString(), row(w, {SpalteFarbe, SpalteSchriftStandard}));
    form->addRow(QStringLiteral("Ausrichtung:"), SpalteAusrichtung);
    form->addRow(QString(), SpalteRahmen);
    form->addRow(QString(), SpalteLoeschen);
    return w;
}

void Designer::connectEdits()
{
    // Each control changes its one property of what the panel shows.
    const auto key = [this](const char *control) {
        // The key joins the control with the focus, for example "Text:3:0:1". Typing in one field
        // of one element thus becomes a single undo step, while the same control used on another
        // element begins a new one. Object, line and column handlers can share names such as
        // "Text" or "Font" because the focus part differs.
        return QStringLiteral("%1:%2:%3:%4").arg(QLatin1String(control)).arg(m_focus.object).arg(m_focus.line).arg(m_focus.column);
    };
    const auto onObject = [this, key](const char *control, const std::function<void(LayoutObject &)> &edit) {
        if (m_loading || !currentObject())
            return;
        // The index is passed on, not the pointer from currentObject(): change() copies the layout
        // first, and with Qt's shared containers an earlier pointer could then refer to the undo
        // copy instead of the live layout.
        const int i = m_focus.object;
        change([&](Layout &l) { edit(l.objects[i]); }, key(control));
    };
    const auto onLine = [this, key](const char *control, const std::function<void(LayoutLine &)> &edit) {
        if (m_loading || !currentLine())
            return;
        const DesignerFocus f = m_focus;
        change([&](Layout &l) { edit(l.objects[f.object].lines[f.line]); }, key(control));
    };
    const auto onColumn = [this, key](const char *control, const std::function<void(LayoutColumn &)> &edit) {
        if (m_loading || !currentColumn())
            return;
        const DesignerFocus f = m_focus;
        change([&](Layout &l) { edit(l.objects[f.object].lines[f.line].columns[f.column]); }, key(control));
    };
    const auto onPage = [this](const char *control, const std::function<void(Layout &)> &edit) {
        // Used for the description, which takes no room on the page and needs none of the checks
        // below.
        if (!m_loading)
            change(edit, QLatin1String(control));
    };

    connect(Beschreibung, &QLineEdit::textEdited, this,
            [onPage](const QString &t) { onPage("Beschreibung", [&](Layout &l) { l.description = t; }); });
    // Page settings that leave no room between the margins, or carry content
    // into the right or bottom margin or off the page, are refused and the
    // control shows the old value again. Steps of one control merged into one
    // undo step (arrows, keys, wheel) all start from the layout before the
    // first of them, so a value gives the same layout however it was entered.
    const auto onPageChecked = [this](const char *control, const QString &what,
                                      const std::function<bool(Layout &, QString *)> &edit) {
        if (m_loading)
            return;
        // If the previous step came from the same control, the last undo entry is the layout
        // before the first of these steps. For a left margin going 20, 21, 22 mm objects are moved
        // once by 2 mm from the start, and a table narrowed on the way regains its exact width
        // when the value returns.
        const bool merged = !m_undo.isEmpty() && m_lastMergeKey == QLatin1String(control);
        const Layout start = merged ? m_undo.last() : m_layout;
        // The edits may fail halfway with objects already moved; working on a copy leaves m_layout
        // untouched until all checks have passed.
        Layout candidate = start;
        QString why;
        const bool done = edit(candidate, &why);
        const bool fits = fitsPage(candidate);
        // The order matters: keepsInside() runs only on a page that leaves room between the
        // margins, and its reason is then the one shown.
        if (!done || !fits || !keepsInside(start, candidate, &why)) {
            const QSize page = m_layout.pageSize();
            // The general text is used when the margins leave no room or when the edit gave no
            // reason, as for a page width of zero; otherwise the reason from moveMargin() or
            // keepsInside() is inserted.
            const QString text = !fits || why.isEmpty()
                                     ? QStringLiteral("%1 passt nicht auf die Seite (%2 × %3 mm). Der bisherige Wert bleibt.")
                                           .arg(what, QLocale().toString(page.width() / 1000.0, 'f', 0),
                                                QLocale().toString(page.height() / 1000.0, 'f', 0))
                                     : QStringLiteral("%1 lässt zu wenig Platz: %2. Der bisherige Wert bleibt.").arg(what, why);
            ui::MessageService::instance().show(text, windowTitle(), ui::Exclamation);
            // The control still shows the refused value; this puts back what m_layout holds, under
            // m_loading, so the reset does not start another check.
            showPageSettings();
            return;
        }
        // The checked copy replaces the layout as a whole. With an unchanged key change() adds no
        // undo entry, so the entry used as the start above remains the last one for the next step.
        change([&](Layout &l) { l = candidate; }, QLatin1String(control));
    };
    connect(Papier, &QComboBox::currentIndexChanged, this, [onPageChecked](int index) {
        // Skips the entry for a custom size and the index -1 of a combo without a choice; neither
        // has a row in the array.
        if (index < 0 || index >= int(std::size(papers)))
            return;
        onPageChecked("Papier", QStringLiteral("Das Papier %1").arg(QLatin1String(papers[index].name)), [&](Layout &l, QString *) {
            // Only the sheet's two sizes are set; the orientation keeps its own field and control.
            l.xSize = papers[index].width;
            l.ySize = papers[index].height;
            return true;
        });
    });
    connect(Ausrichtung, &QComboBox::currentIndexChanged, this, [this, onPageChecked](int index) {
        onPageChecked("Ausrichtung", QStringLiteral("Das %1").arg(Ausrichtung->itemText(index)), [&](Layout &l, QString *) {
            l.orientation = index == 1 ? 2 : 1;
            return true;
        });
    });
    // One row for each box: the control, the words that begin the message, and the edit. An edit
    // returns false to refuse the value; width and height do so at zero, the margins when
    // moveMargin() cannot place the objects.
    const QList<std::tuple<QDoubleSpinBox *, const char *, std::function<bool(Layout &, qint32, QString *)>>> pageSpins = {
        {SeitenBreite, "Die Breite", [](Layout &l, qint32 v, QString *) { return (l.xSize = v) > 0; }},
        {SeitenHoehe, "Die Höhe", [](Layout &l, qint32 v, QString *) { return (l.ySize = v) > 0; }},
        {RandLinks, "Der Rand links", [](Layout &l, qint32 v, QString *why) { return moveMargin(l, MarginSide::Left, v, why); }},
        {RandOben, "Der Rand oben", [](Layout &l, qint32 v, QString *why) { return moveMargin(l, MarginSide::Top, v, why); }},
        {RandRechts, "Der Rand rechts", [](Layout &l, qint32 v, QString *why) { return moveMargin(l, MarginSide::Right, v, why); }},
        {RandUnten, "Der Rand unten", [](Layout &l, qint32 v, QString *why) { return moveMargin(l, MarginSide::Bottom, v, why); }}};
    for (const auto &[spin, what, edit] : pageSpins) {
        const QByteArray name = spin->objectName().toLatin1();
        // Everything is captured by value, because the list and the loop variables are gone when
        // the signal comes. The byte array keeps the key's characters alive for as long as the
        // connection exists.
        connect(spin, &QDoubleSpinBox::valueChanged, this, [onPageChecked, name, what = what, edit = edit](double v) {
            // The words in the list are plain char strings with umlauts, as in "Die Höhe", so they
            // have to be decoded as UTF-8.
            const QString whatValue = QStringLiteral("%1 von %2 mm").arg(QString::fromUtf8(what), QLocale().toString(v, 'f', 2));
            onPageChecked(name.constData(), whatValue, [&](Layout &l, QString *why) { return edit(l, unitsOf(v), why); });
        });
    }

    connect(ObjektName, &QLineEdit::textEdited, this, [onObject](const QString &t) { onObject("Name", [&](LayoutObject &o) { o.name = t; }); });
    // moveLeft() and moveTop() shift the whole rectangle. setLeft() and setTop() would hold the
    // opposite edge and change the size instead.
    connect(PosX, &QDoubleSpinBox::valueChanged, this,
            [onObject](double v) { onObject("PosX", [&](LayoutObject &o) { o.rect.moveLeft(unitsOf(v)); }); });
    connect(PosY, &QDoubleSpinBox::valueChanged, this,
            [onObject](double v) { onObject("PosY", [&](LayoutObject &o) { o.rect.moveTop(unitsOf(v)); }); });
    connect(Breite, &QDoubleSpinBox::valueChanged, this,
            [onObject](double v) { onObject("Breite", [&](LayoutObject &o) { o.rect.setWidth(unitsOf(v)); }); });
    connect(Hoehe, &QDoubleSpinBox::valueChanged, this,
            [onObject](double v) { onObject("Hoehe", [&](LayoutObject &o) { o.rect.setHeight(unitsOf(v)); }); });
    connect(Ausdruck, &QLineEdit::textEdited, this, [onObject](const QString &t) { onObject("Text", [&](LayoutObject &o) { o.text = t; }); });
    connect(Bedingung, &QLineEdit::textEdited, this,
            [onObject](const QString &t) { onObject("Condition", [&](LayoutObject &o) { o.condition = t; }); });
    connect(Textausrichtung, &QComboBox::currentIndexChanged, this,
            [onObject](int a) { onObject("Align", [&](LayoutObject &o) { o.align = a; }); });
    connect(Rahmen, &QCheckBox::toggled, this, [onObject](bool on) { onObject("Frame", [&](LayoutObject &o) { o.frame = on; }); });
    connect(Linienstaerke, &QDoubleSpinBox::valueChanged, this,
            [onObject](double v) { onObject("PenWidth", [&](LayoutObject &o) { o.penWidth = unitsOf(v); }); });
    connect(Ebene, &QSpinBox::valueChanged, this, [onObject](int v) { onObject("Layer", [&](LayoutObject &o) { o.layer = v; }); });
    // The object is looked up for the font shown first; after the dialog onObject finds it again
    // through m_focus. Cancelling gives no value, and nothing is recorded.
    connect(Schrift, &QPushButton::clicked, this, [this, onObject] {
        if (LayoutObject *o = currentObject())
            if (const auto font = pickFont(o->font, QString()))
                onObject("Font", [&](LayoutObject &obj) { obj.font = *font; });
    });
    connect(Farbe, &QPushButton::clicked, this, [this, onObject] {
        if (LayoutObject *o = currentObject())
            if (const auto font = pickColor(o->font, QString()))
                onObject("Color", [&](LayoutObject &obj) { obj.font = *font; });
    });

    // An empty font means that the object has none of its own, which the panel shows as the
    // standard font. Clearing it also drops the object's colour, since the colour is part of the
    // font text.
    connect(SchriftStandard, &QPushButton::clicked, this,
            [onObject] { onObject("NoFont", [](LayoutObject &o) { o.font.clear(); }); });

    connect(ZeileArt, &QComboBox::currentIndexChanged, this, [this, onLine](int i) {
        // The item's data holds the word for the layout, such as "Header"; the visible text is its
        // German label and must not be stored.
        const QString kind = ZeileArt->itemData(i).toString();
        onLine("Kind", [&](LayoutLine &l) { l.kind = kind; });
    });
    connect(ZeileBedingung, &QLineEdit::textEdited, this,
            [onLine](const QString &t) { onLine("Condition", [&](LayoutLine &l) { l.condition = t; }); });
    connect(ZeileSchrift, &QPushButton::clicked, this, [this, onLine] {
        // A line without its own font starts from the table's. Accepting the dialog then gives the
        // line a complete font of its own, which no longer follows the table.
        if (LayoutLine *line = currentLine())
            if (const auto font = pickFont(line->font, currentObject()->font))
                onLine("Font", [&](LayoutLine &l) { l.font = *font; });
    });
    connect(ZeileFarbe, &QPushButton::clicked, this, [this, onLine] {
        if (LayoutLine *line = currentLine())
            if (const auto font = pickColor(line->font, currentObject()->font))
                onLine("Color", [&](LayoutLine &l) { l.font = *font; });
    });
    connect(ZeileSchriftStandard, &QPushButton::clicked, this, [onLine] { onLine("NoFont", [](LayoutLine &l) { l.font.clear(); }); });
    connect(NeueZeile, &QPushButton::clicked, this, [this] {
        if (!currentLine())
            return;
        const DesignerFocus f = m_focus;
        // The new line takes over the column widths of the focused one, so the cells stand below
        // each other. Texts are the empty quoted expression; other properties, fonts and
        // conditions among them, begin with their defaults.
        change([&](Layout &l) {
            LayoutObject &table = l.objects[f.object];
            LayoutLine line;
            for (const LayoutColumn &c : table.lines[f.line].columns) {
                LayoutColumn empty;
                empty.width = c.width;
                empty.text = QStringLiteral("\"\"");
                line.columns.append(empty);
            }
            table.lines.insert(f.line + 1, line);
        });
        // Called after change(), because setFocusTo() limits the focus to what the layout contains
        // and the line must already be there.
        setFocusTo({f.object, f.line + 1, -1});
    });
    connect(ZeileLoeschen, &QPushButton::clicked, this, [this] {
        if (!currentLine())
            return;
        const DesignerFocus f = m_focus;
        change([&](Layout &l) { l.objects[f.object].lines.removeAt(f.line); });
        // The focus goes up to the table, not to the line that has taken the deleted one's index.
        setFocusTo({f.object, -1, -1});
    });
    connect(NeueSpalte, &QPushButton::clicked, this, [this] {
        if (!currentLine())
            return;
        const DesignerFocus f = m_focus;
        int column = 0;
        change([&](Layout &l) {
            LayoutLine &line = l.objects[f.object].lines[f.line];
            LayoutColumn c;
            c.text = QStringLiteral("\"\"");
            line.columns.append(c);
            // The index is taken inside the edit, where the new column is known to be last, and
            // used for the focus afterwards.
            column = int(line.columns.size()) - 1;
        });
        setFocusTo({f.object, f.line, column});
    });

    connect(SpalteAusdruck, &QLineEdit::textEdited, this,
            [onColumn](const QString &t) { onColumn("Text", [&](LayoutColumn &c) { c.text = t; }); });
    connect(SpalteBreite, &QDoubleSpinBox::valueChanged, this,
            [onColumn](double v) { onColumn("Width", [&](LayoutColumn &c) { c.width = unitsOf(v); }); });
    connect(SpalteAusrichtung, &QComboBox::currentIndexChanged, this,
            [onColumn](int a) { onColumn("Align", [&](LayoutColumn &c) { c.align = a; }); });
    connect(SpalteRahmen, &QCheckBox::toggled, this, [onColumn](bool on) { onColumn("Frame", [&](LayoutColumn &c) { c.frame = on; }); });
    connect(SpalteSchrift, &QPushButton::clicked, this, [this, onColumn] {
        // A column without its own font starts from what it inherits, the line's font or else the
        // table's, so the dialog opens with what the panel describes.
        if (LayoutColumn *c = currentColumn())
            if (const auto font = pickFont(c->font, effectiveLineFont()))
                onColumn("Font", [&](LayoutColumn &col) { col.font = *font; });
    });
    connect(SpalteFarbe, &QPushButton::clicked, this, [this, onColumn] {
        if (LayoutColumn *c = currentColumn())
            if (const auto font = pickColor(c->font, effectiveLineFont()))
                onColumn("Color", [&](LayoutColumn &col) { col.font = *font; });
    });
    connect(SpalteSchriftStandard, &QPushButton::clicked, this,
            [onColumn] { onColumn("NoFont", [](LayoutColumn &c) { c.font.clear(); }); });
    connect(SpalteLoeschen, &QPushButton::clicked, this, [this] {
        if (!currentColumn())
            return;
        const DesignerFocus f = m_focus;
        change([&](Layout &l) { l.objects[f.object].lines[f.line].columns.removeAt(f.column); });
        // The focus returns to the line, so a second click on the button cannot delete the
        // neighbouring column.
        setFocusTo({f.object, f.line, -1});
    });
}

// Gives null when nothing is focused or the index is out of range. The pointer leads into m_layout
// and holds only until the layout is next changed or replaced.
LayoutObject *Designer::currentObject()
{
    if (m_focus.object < 0 || m_focus.object >= m_layout.objects.size())
        return nullptr;
    return &m_layout.objects[m_focus.object];
}

// Builds on currentObject(), so a line pointer implies a valid object; handlers that have checked
// the line use the object without a further test.
LayoutLine *Designer::currentLine()
{
    LayoutObject *o = currentObject();
    if (!o || m_focus.line < 0 || m_focus.line >= o->lines.size())
        return nullptr;
    return &o->lines[m_focus.line];
}

LayoutColumn *Designer::currentColumn()
{
    LayoutLine *l = currentLine();
    if (!l || m_focus.column < 0 || m_focus.column >= l->columns.size())
        return nullptr;
    return &l->columns[m_focus.column];
}

// Looks from the line to its object and takes the first font that is set. The result is empty when
// neither has one, and FontSpec::parse() then supplies the standard.
QString Designer::effectiveLineFont() const
{
    if (m_focus.object < 0 || m_focus.object >= m_layout.objects.size())
        return QString();
    const LayoutObject &o = m_layout.objects[m_focus.object];
    if (m_focus.line >= 0 && m_focus.line < o.lines.size() && !o.lines[m_focus.line].font.isEmpty())
        return o.lines[m_focus.line].font;
    return o.font;
}

// Puts the column's own font before the order of effectiveLineFont(): column, line, table.
// sketchPage() follows the same order when it draws a cell.
QString Designer::effectiveColumnFont() const
{
    if (m_focus.object < 0 || m_focus.object >= m_layout.objects.size())
        return QString();
    const LayoutObject &o = m_layout.objects[m_focus.object];
    if (m_focus.line >= 0 && m_focus.line < o.lines.size() && m_focus.column >= 0
        && m_focus.column < o.lines[m_focus.line].columns.size() && !o.lines[m_focus.line].columns[m_focus.column].font.isEmpty())
        return o.lines[m_focus.line].columns[m_focus.column].font;
    return effectiveLineFont();
}

// Returns the complete font text for the element, or nothing when the dialog is cancelled. An
// element without its own font starts from the fallback.
std::optional<QString> Designer::pickFont(const QString &font, const QString &fallback)
{
    FontSpec spec = FontSpec::parse(font.isEmpty() ? fallback : font);
    ui::DialogRequest r;
    r.kind = ui::DialogKind::Font;
    r.title = QStringLiteral("Schrift");
    r.font = QFont(spec.face);
    r.font.setPointSizeF(spec.size);
    r.font.setBold(spec.bold);
    r.font.setItalic(spec.italic);
    r.font.setUnderline(spec.underline);
    r.font.setStrikeOut(spec.strike);
    r.color = spec.color;
    r.owner = this;
    const ui::DialogAnswer a = ui::DialogService::instance().run(r);
    if (!a.accepted)
        return std::nullopt;
    // The dialog shows a font that is not installed by its substitute: the
    // layout keeps the family it names unless another one is picked.
    const QString family = a.font.family();
    // Example: the layout names a font that is missing here and is shown as Arial. If the dialog
    // returns Arial, the layout's name stays; if it returns another family, that one is taken.
    if (!family.isEmpty() && family != spec.face && family != QFontInfo(r.font).family())
        spec.face = family;
    // Qt reports -1 for a font whose size was set in pixels; the old size is kept then. The colour
    // is not taken from this dialog either, so it remains as it was.
    if (a.font.pointSizeF() > 0)
        spec.size = a.font.pointSizeF();
    spec.bold = a.font.bold();
    spec.italic = a.font.italic();
    spec.underline = a.font.underline();
    spec.strike = a.font.strikeOut();
    return spec.toString();
}

// The colour is stored inside the font text. A new colour for an element without its own font
// therefore writes the inherited face, size and styles along with it, and the element stops
// following its parent.
std::optional<QString> Designer::pickColor(const QString &font, const QString &fallback)
{
    FontSpec spec = FontSpec::parse(font.isEmpty() ? fallback : font);
    ui::DialogRequest r;
    r.kind = ui::DialogKind::Color;
    r.title = QStringLiteral("Farbe");
    r.color = spec.color;
    r.owner = this;
    const ui::DialogAnswer a = ui::DialogService::instance().run(r);
    if (!a.accepted || !a.color.isValid())
        return std::nullopt;
    spec.color = a.color;
    return spec.toString();
}

// The single way for recorded edits outside gestures, undo and redo. The edit works on m_layout
// directly, with a copy taken first for the undo list.
void Designer::change(const std::function<void(Layout &)> &edit, const QString &mergeKey)
{
    const Layout before = m_layout;
    edit(m_layout);
    // Layouts are compared by their text, so an edit that sets the value already there leaves no
    // empty undo step and keeps the redo list. The refresh is still needed to bring the controls
    // in line with the layout.
    if (m_layout.toText() == before.toText()) {
        refresh();
        return;
    }
    // Typing "ab" into one field gives two calls with the same key: the first stores the layout
    // without the letters, the second stores nothing, and one undo removes both. An empty key
    // makes each call a step of its own.
    if (mergeKey.isEmpty() || mergeKey != m_lastMergeKey || m_undo.isEmpty())
        m_undo.append(before);
    m_lastMergeKey = mergeKey;
    m_redo.clear();
    refresh();
}

// Takes the layout as it is before a gesture. gestureMoved() merely refreshes, and endGesture()
// turns whatever has changed since into one undo step.
void Designer::beginGesture()
{
    m_gestureStart = m_layout;
}

void Designer::gestureMoved()
{
    refresh();
}

void Designer::endGesture()
{
    // Without a matching beginGesture() there is nothing to compare with, so a stray call does
    // nothing.
    if (!m_gestureStart)
        return;
    // A gesture that ends where it began, such as a plain click, leaves neither an undo step nor
    // an emptied redo list.
    if (m_gestureStart->toText() != m_layout.toText()) {
        m_undo.append(*m_gestureStart);
        m_redo.clear();
        // Ends merging, so an edit that follows in the same control as before gets its own undo
        // step instead of vanishing into an older one.
        m_lastMergeKey.clear();
    }
    m_gestureStart.reset();
    refresh();
}

// The current layout goes to the redo list and the last stored one takes its place; redo() is the
// mirror image.
void Designer::undo()
{
    if (m_undo.isEmpty())
        return;
    m_redo.append(m_layout);
    m_layout = m_undo.takeLast();
    // If the key stayed, the next entry in the same control would be merged into an entry that
    // belongs to an earlier state, and the layout reached by this undo could not be restored.
    m_lastMergeKey.clear();
    showPageSettings();
    // Passing the present focus again limits it to the restored layout, where the line or column
    // may no longer exist.
    setFocusTo(m_focus);
}

void Designer::redo()
{
    if (m_redo.isEmpty())
        return;
    m_undo.append(m_layout);
    m_layout = m_redo.takeLast();
    m_lastMergeKey.clear();
    showPageSettings();
    setFocusTo(m_focus);
}

// Indexes outside the layout and duplicates are dropped, so later loops over m_selection touch
// each object once.
void Designer::setSelection(const QList<int> &objects, int current)
{
    m_selection.clear();
    for (int i : objects)
        if (i >= 0 && i < m_layout.objects.size() && !m_selection.contains(i))
            m_selection.append(i);
    // The focused object has to be part of the selection; otherwise the panel would edit something
    // that is not marked.
    if (current >= 0 && !m_selection.contains(current))
        current = -1;
    m_lastMergeKey.clear();
    // The focus goes to the object as a whole, so a line or column focused before is left even if
    // its table is selected again.
    m_focus = DesignerFocus{current, -1, -1};
    refresh();
}

// Limits the wanted focus to what exists. On a line with three columns a wanted column 3 becomes
// 2, a table without lines ends up with line and column -1, and an unknown object clears the
// focus.
void Designer::setFocusTo(const DesignerFocus &wanted)
{
    DesignerFocus f = wanted;
    if (f.object < 0 || f.object >= m_layout.objects.size()) {
        f = DesignerFocus{};
    } else {
        const LayoutObject &o = m_layout.objects[f.object];
        if (f.line >= o.lines.size())
            f.line = int(o.lines.size()) - 1;
        if (f.line < 0)
            f.column = -1;
        else if (f.column >= o.lines[f.line].columns.size())
            f.column = int(o.lines[f.line].columns.size()) - 1;
        if (f.column < -1)
            f.column = -1;
    }
    // The key survives if the focus does not really change, so a repeated click does not cut a
    // series of keystrokes into two undo steps.
    if (!(f == m_focus))
        m_lastMergeKey.clear();
    m_focus = f;
    m_selection.removeIf([this](int i) { return i >= m_layout.objects.size(); });
    // A multiple selection that already contains the object is kept; otherwise it shrinks to this
    // object.
    if (f.object >= 0 && !m_selection.contains(f.object))
        m_selection = {f.object};
    refresh();
}

void Designer::select(int index)
{
    setSelection({index}, index);
}

// Brings tree, panel, page view and buttons in line with m_layout. It records nothing and may be
// called repeatedly.
void Designer::refresh()
{
    // Selection and panel may point past the layout after an undo or delete.
    m_selection.removeIf([this](int i) { return i >= m_layout.objects.size(); });
    if (m_focus.object >= m_layout.objects.size())
        m_focus = DesignerFocus{};
    fillTree();
    showPanel();
    // The fit is computed anew before the page is told of the change, because the edit may have
    // altered the page's size.
    Seite->fitTo(m_pageArea->viewport()->size());
    Seite->layoutChanged();
    Rueckgaengig->setEnabled(canUndo());
    Wiederholen->setEnabled(canRedo());
}

void Designer::fillTree()
{
    // The earlier state is put back at the end instead of false, so a call from inside another
    // loading step does not end the protection too soon.
    const bool wasLoading = m_loading;
    m_loading = true;
    Objekte->clear();
    QTreeWidgetItem *current = nullptr;
    for (int i = 0; i < m_layout.objects.size(); ++i) {
        const LayoutObject &o = m_layout.objects[i];
        auto *item = new QTreeWidgetItem(Objekte, {QStringLiteral("%1 %2").arg(kindWord(o.kind), o.name), QString::number(o.layer)});
        // Object, line and column number are stored with the item, -1 where a level does not
        // apply. The selection handler in the constructor reads them in this order.
        item->setData(0, Qt::UserRole, i);
        item->setData(0, Qt::UserRole + 1, -1);
        item->setData(0, Qt::UserRole + 2, -1);
        // The same test follows for lines and columns with their own level, so exactly the item of
        // the focused level becomes current.
        if (m_focus.object == i && m_focus.line < 0)
            current = item;
        for (int l = 0; l < o.lines.size(); ++l) {
            const LayoutLine &line = o.lines[l];
            auto *li = new QTreeWidgetItem(item, {QStringLiteral("%1 %2").arg(lineWord(line.kind)).arg(l + 1)});
            li->setData(0, Qt::UserRole, i);
            li->setData(0, Qt::UserRole + 1, l);
            li->setData(0, Qt::UserRole + 2, -1);
            if (m_focus.object == i && m_focus.line == l && m_focus.column < 0)
                current = li;
            for (int c = 0; c < line.columns.size(); ++c) {
                auto *ci = new QTreeWidgetItem(li, {QStringLiteral("Spalte %1: %2").arg(c + 1).arg(line.columns[c].text)});
                ci->setData(0, Qt::UserRole, i);
                ci->setData(0, Qt::UserRole + 1, l);
                ci->setData(0, Qt::UserRole + 2, c);
                if (m_focus.object == i && m_focus.line == l && m_focus.column == c)
                    current = ci;
            }
        }
        // The tree is rebuilt and starts collapsed; the table in focus is opened again so that its
        // lines remain in view.
        if (m_focus.object == i && m_focus.line >= 0)
            item->setExpanded(true);
    }
    if (current) {
        Objekte->setCurrentItem(current);
        Objekte->scrollToItem(current);
    }
    m_loading = wasLoading;
}

void Designer::showPageSettings()
{
    const bool wasLoading = m_loading;
    m_loading = true;
    setText(Beschreibung, m_layout.description);
    // Starts on the entry for a custom size and changes it if a paper matches. The comparison uses
    // the stored sheet sizes, so turning the page to landscape leaves the paper's name as it is.
    int paper = int(std::size(papers));
    for (int i = 0; i < int(std::size(papers)); ++i)
        if (m_layout.xSize == papers[i].width && m_layout.ySize == papers[i].height)
            paper = i;
    Papier->setCurrentIndex(paper);
    Ausrichtung->setCurrentIndex(m_layout.orientation == 2 ? 1 : 0);
    setValue(SeitenBreite, m_layout.xSize);
    setValue(SeitenHoehe, m_layout.ySize);
    setValue(RandLinks, m_layout.marginLeft);
    setValue(RandOben, m_layout.marginTop);
    setValue(RandRechts, m_layout.marginRight);
    setValue(RandUnten, m_layout.marginBottom);
    m_loading = wasLoading;
}

// Shows the most specific element in focus: a column before its line, a line before its table, and
// page 0 if nothing is focused. m_loading is held throughout, because setting the combos, boxes
// and ticks sends the same signals as the user does.
void Designer::showPanel()
{
    const bool wasLoading = m_loading;
    m_loading = true;
    showPageSettings();
    m_loading = true;
    if (LayoutColumn *c = currentColumn()) {
        Eigenschaften->setCurrentIndex(3);
        const LayoutObject &o = m_layout.objects[m_focus.object];
        SpalteTitel->setText(QStringLiteral("%1 der %2 %3 (Tabelle %4)")
                                 .arg(m_focus.column + 1)
                                 .arg(lineWord(o.lines[m_focus.line].kind))
                                 .arg(m_focus.line + 1)
                                 .arg(o.name));
        setText(SpalteAusdruck, c->text);
        setValue(SpalteBreite, c->width);
        const FontSpec f = FontSpec::parse(effectiveColumnFont());
        // The text tells whether the column has its own font or takes the inherited one; in both
        // cases the font described is the one that applies.
        SpalteSchrift->setText(c->font.isEmpty() ? QStringLiteral("wie Zeile (%1)").arg(fontWords(f)) : fontWords(f));
        SpalteFarbe->setIcon(colorIcon(f.color));
        SpalteSchriftStandard->setEnabled(!c->font.isEmpty());
        SpalteAusrichtung->setCurrentIndex(c->align);
        SpalteRahmen->setChecked(c->frame);
    } else if (LayoutLine *l = currentLine()) {
        Eigenschaften->setCurrentIndex(2);
        ZeileTitel->setText(QStringLiteral("%1 der Tabelle %2").arg(m_focus.line + 1).arg(m_layout.objects[m_focus.object].name));
        ZeileArt->clear();
        for (const char *k : {"Header", "Data", "Footer"})
            ZeileArt->addItem(lineWord(QLatin1String(k)), QLatin1String(k));
        // MatchFixedString ignores case, so "header" in a layout finds "Header".
        int kind = ZeileArt->findData(l->kind, Qt::UserRole, Qt::MatchFixedString);
        // An unknown kind gets its own entry, so it is displayed truthfully and stays in the
        // layout unless the user picks another.
        if (kind < 0) {
            ZeileArt->addItem(l->kind, l->kind);
            kind = ZeileArt->count() - 1;
        }
        ZeileArt->setCurrentIndex(kind);
        setText(ZeileBedingung, l->condition);
        const FontSpec f = FontSpec::parse(effectiveLineFont());
        ZeileSchrift->setText(l->font.isEmpty() ? QStringLiteral("wie Tabelle (%1)").arg(fontWords(f)) : fontWords(f));
        ZeileFarbe->setIcon(colorIcon(f.color));
        ZeileSchriftStandard->setEnabled(!l->font.isEmpty());
    } else if (LayoutObject *o = currentObject()) {
        Eigenschaften->setCurrentIndex(1);
        ObjektArt->setText(kindWord(o->kind));
        setText(ObjektName, o->name);
        setValue(PosX, o->rect.left());
        setValue(PosY, o->rect.top());
        setValue(Breite, o->rect.width());
        setValue(Hoehe, o->rect.height());
        const FontSpec f = FontSpec::parse(o->font);
        Schrift->setText(o->font.isEmpty() ? QStringLiteral("Standard (%1)").arg(fontWords(f)) : fontWords(f));
        Farbe->setIcon(colorIcon(f.color));
        SchriftStandard->setEnabled(!o->font.isEmpty());
        setText(Ausdruck, o->text);
        setText(Bedingung, o->condition);
        Textausrichtung->setCurrentIndex(o->align);
        Rahmen->setChecked(o->frame);
        setValue(Linienstaerke, o->penWidth);
        Ebene->setValue(o->layer);
    } else {
        Eigenschaften->setCurrentIndex(0);
    }
    m_loading = wasLoading;
}

void Designer::insertName(const QString &nameIn)
{
    // The field used last counts only while it is visible; after a change of focus it may lie on a
    // hidden page of the panel. Then the content field of the shown page is used, and on the line
    // or empty page nothing is inserted.
    QLineEdit *edit = m_lastExpressionEdit;
    if (!edit || !edit->isVisible())
        edit = Eigenschaften->currentIndex() == 3 ? SpalteAusdruck : Ausdruck;
    if (!edit->isVisible())
        return;
    QString n = nameIn;
    // A name with other characters than letters, digits, "_" and "." is put in brackets: "Name 1"
    // becomes "[Name 1]". Without the Unicode option \w covers ASCII letters only, so "Straße"
    // gets brackets too.
    if (n.contains(QRegularExpression(QStringLiteral("[^\\w.]"))))
        n = QLatin1Char('[') + n + QLatin1Char(']');
    // In a filled field the name is joined with " + " at the cursor; in an empty one it stands
    // alone.
    edit->insert(edit->text().isEmpty() ? n : QStringLiteral(" + ") + n);
    // The handlers in connectEdits() listen to textEdited; through it the new text reaches the
    // layout and the undo list like typed text. A repeat with the same text changes nothing in
    // change().
    emit edit->textEdited(edit->text());
}

void Designer::addObject(const QString &kind)
{
    LayoutObject o;
    // A field is a text object whose expression is still empty. The name is formed from the
    // requested kind, so the two can be told apart: "Field3" beside "Text4".
    o.kind = kind == QLatin1String("Field") ? QStringLiteral("Text") : kind;
    o.name = QStringLiteral("%1%2").arg(kind).arg(m_layout.objects.size() + 1);
    // New objects are staggered by 10 mm so that they do not cover each other: with 23 objects
    // present the next one stands 3 * 10 = 30 mm below the top margin. The remainder by 20 limits
    // the offset to 190 mm. The size is 60 by 8 mm.
    o.rect = QRect(m_layout.marginLeft, m_layout.marginTop + 10000 * (m_layout.objects.size() % 20), 60000, 8000);
    if (kind == QLatin1String("Text"))
        o.text = QStringLiteral("\"Text\"");
    if (kind == QLatin1String("Table")) {
        // A table starts with 180 by 200 mm at 40 mm from the top of the page, with a heading line
        // and a second line of one 60 mm column each. The second line keeps the kind LayoutLine
        // starts with.
        o.rect = QRect(m_layout.marginLeft, 40000, 180000, 200000);
        LayoutLine header;
        header.kind = QStringLiteral("Header");
        LayoutColumn title;
        title.text = QStringLiteral("\"Spalte\"");
        title.width = 60000;
        header.columns.append(title);
        LayoutLine data;
        LayoutColumn value;
        value.text = QStringLiteral("\"\"");
        value.width = 60000;
        data.columns.append(value);
        o.lines = {header, data};
    }
    // Height zero makes the line horizontal; the width of 60 mm stays.
    if (kind == QLatin1String("Line"))
        o.rect.setHeight(0);
    change([&](Layout &l) { l.objects.append(o); });
    // The new object is last in the list and exists only after change(), so it can be selected no
    // earlier.
    select(int(m_layout.objects.size()) - 1);
}

void Designer::deleteSelected()
{
    QList<int> sel = m_selection;
    if (sel.isEmpty() && m_focus.object >= 0)
        sel = {m_focus.object};
    if (sel.isEmpty())
        return;
    // Removing from the highest index down keeps the lower ones valid: for 1 and 3, taking out 1
    // first would move object 3 to 2 and the wrong one would go.
    std::sort(sel.begin(), sel.end(), std::greater<int>());
    const int first = sel.last();
    change([&](Layout &l) {
        for (int i : sel)
            if (i < l.objects.size())
                l.objects.removeAt(i);
    });
    // Selects what has moved into the place of the first deleted object. With five objects and 1
    // and 3 deleted, three remain and 1 is selected; after deleting the last one it is its
    // predecessor, and with none left -1 clears the selection.
    const int next = qMin(first, int(m_layout.objects.size()) - 1);
    setSelection(next >= 0 ? QList<int>{next} : QList<int>(), next);
}

// Moves the whole selection by layout units, not just the focused object. Without a merge key each
// call is an undo step of its own.
void Designer::moveSelectionBy(int dx, int dy)
{
    if (m_selection.isEmpty())
        return;
    // A copy, because change() ends in refresh(), which may trim m_selection.
    const QList<int> sel = m_selection;
    change([&](Layout &l) {
        for (int i : sel)
            l.objects[i].rect.translate(dx, dy);
    });
}

// Places the focused object's top left corner and keeps its size; other selected objects stay.
// Like the setters below it does nothing without a focused object and records one undo step a
// call.
void Designer::moveSelected(int x, int y)
{
    if (!currentObject())
        return;
    const int i = m_focus.object;
    change([&](Layout &l) { l.objects[i].rect.moveTo(x, y); });
}

void Designer::resizeSelected(int width, int height)
{
    if (!currentObject())
        return;
    const int i = m_focus.object;
    change([&](Layout &l) { l.objects[i].rect.setSize(QSize(width, height)); });
}

void Designer::setSelectedText(const QString &expression)
{
    if (!currentObject())
        return;
    const int i = m_focus.object;
    change([&](Layout &l) { l.objects[i].text = expression; });
}

void Designer::setSelectedCondition(const QString &condition)
{
    if (!currentObject())
        return;
    const int i = m_focus.object;
    change([&](Layout &l) { l.objects[i].condition = condition; });
}

// Compares contents instead of keeping a flag, so undoing back to the saved state counts as
// unchanged and closing asks nothing.
bool Designer::changed() const
{
    return m_layout.toText() != m_savedText;
}

// Writes the layout and then its sketch, reporting problems itself. The result tells about the
// layout alone; callers may take true to mean that it is on disk.
bool Designer::writeTo(const QString &path)
{
    const QFileInfo info(path);
    // A file without write permission for its owner is read-only, for every user.
    if (info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))) {
        ui::MessageService::instance().show(
            QStringLiteral("Das Formular %1 ist schreibgeschützt und wird nicht gespeichert.").arg(path), windowTitle(),
            ui::Exclamation);
        return false;
    }
    QString why;
    if (!m_layout.save(path, &why)) {
        ui::MessageService::instance().show(QStringLiteral("Das Formular %1 kann nicht gespeichert werden: %2").arg(path, why),
                                            windowTitle(), ui::Exclamation);
        return false;
    }
    // The layout is saved; a sketch that cannot be written keeps its older picture.
    if (!writeSketch(m_layout, path, &why))
        ui::MessageService::instance().show(
            QStringLiteral("Die Skizze %1 kann nicht gespeichert werden: %2").arg(sketchFile(path), why), windowTitle(),
            ui::Exclamation);
    // Set after the layout was written; had it been set earlier, a failed save would make
    // changed() report nothing to save and the edits could be lost on closing.
    m_savedText = m_layout.toText();
    m_savedOnce = true;
    return true;
}

bool Designer::save()
{
    if (!writeTo(m_path))
        return false;
    setResult(0);
    return true;
}

// Saves under another name in the same folder and goes on working with that file. If a check
// fails, the user declines or writing fails, path and title stay as they were.
bool Designer::saveAs(const QString &nameIn)
{
    const QString name = nameIn.trimmed();
    // Only a plain name in the layout's folder, beginning with its short code.
    const bool plain = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
                       && name != QLatin1String(".") && name != QLatin1String("..");
    // Beginning and last four characters must match the present file, without regard to case. For
    // "ab12kopf.frm" the name "AB12neu.FRM" is accepted, while "neu.frm" and "ab12neu.txt" are
    // refused.
    if (!plain || !name.startsWith(m_prefix, Qt::CaseInsensitive)
        || name.right(4).compare(QFileInfo(m_path).fileName().right(4), Qt::CaseInsensitive) != 0) {
        ui::MessageService::instance().show(
            QStringLiteral("Der Name muss mit %1 beginnen, mit %2 enden und darf keinen Ordner enthalten.")
                .arg(m_prefix, QFileInfo(m_path).fileName().right(4)),
            windowTitle(), ui::Exclamation);
        return false;
    }
    const QString path = QFileInfo(m_path).absoluteDir().filePath(name);
    const bool other = QFileInfo(path).absoluteFilePath() != QFileInfo(m_path).absoluteFilePath();
    // Asks only if another existing file would be replaced; saving under the present name is an
    // ordinary save. The second button is the default, so Enter alone does not overwrite.
    if (other && QFileInfo::exists(path)
        && ui::MessageService::instance().show(
               QStringLiteral("Das Formular %1 gibt es schon. Soll es überschrieben werden?").arg(name), windowTitle(),
               ui::YesNo | ui::Question | ui::DefaultButton2)
               != ui::AnswerYes)
        return false;
    if (!writeTo(path))
        return false;
    // Switched after the write has succeeded, so a later save() goes to the new file and a failed
    // attempt still leaves the old one as the target.
    m_path = path;
    // Keeps the part of the title before the separator and appends the new file name.
    setWindowTitle(windowTitle().section(QStringLiteral(" - Formular "), 0, 0) + QStringLiteral(" - Formular ") + name);
    return true;
}

bool Designer::saveAsAsked()
{
    const QFileInfo current(m_path);
    const QString ext = current.suffix();
    ui::DialogRequest r;
    r.kind = ui::DialogKind::Save;
    r.title = QStringLiteral("Speichern unter");
    r.folder = current.absolutePath();
    r.fileName = current.fileName();
    r.filter = QStringLiteral("Formulare %1 (%1*.%2)|%1*.%2").arg(m_prefix, ext);
    // No overwrite prompt is asked for here, because saveAs() puts that question itself; with both
    // the user would be asked twice.
    r.flags = ui::OfnHideReadOnly | ui::OfnPathMustExist | ui::OfnNoChangeDir;
    r.owner = this;
    const ui::DialogAnswer a = ui::DialogService::instance().run(r);
    if (!a.accepted || a.fileNames.isEmpty())
        return false;
    const QFileInfo chosen(a.fileNames.first());
    // The layouts of a folder stay in it; a name typed alone means this folder.
    if (chosen.isAbsolute() && QDir(chosen.absolutePath()) != QDir(current.absolutePath())) {
        ui::MessageService::instance().show(
            QStringLiteral("Das Formular wird im Ordner %1 gespeichert; ein anderer Ordner ist nicht möglich.").arg(current.absolutePath()),
            windowTitle(), ui::Exclamation);
        return false;
    }
    // Passes the bare file name on; saveAs() checks it and joins it with the folder again.
    return saveAs(chosen.fileName());
}

// True means that the dialog may close. "Yes" passes on the result of save(), so a failed save
// keeps the dialog and the edits; "No" gives the edits up, and cancelling leaves the dialog open.
bool Designer::ConfirmClose()
{
    if (!changed())
        return true;
    const int answer = ui::MessageService::instance().show(
        QStringLiteral("Die Änderungen am Formular %1 sind nicht gespeichert. Sollen sie gespeichert werden?")
            .arg(QFileInfo(m_path).fileName()),
        windowTitle(), ui::YesNoCancel | ui::Question);
    if (answer == ui::AnswerYes)
        return save();
    return answer == ui::AnswerNo;
}

// Escape and the window's close button reach QDialog::reject() as well, so this override puts the
// question on those ways too.
void Designer::reject()
{
    if (MayClose())
        QDialog::reject();
}

// Turns the layout into a simplified page that shows where things stand. Expressions appear as
// written instead of being evaluated, and pictures are replaced by a frame with their expression.
Page sketchPage(const Layout &layout)
{
    Page p;
    p.size = layout.pageSize();
    for (const LayoutObject &o : layout.objects) {
        PageItem item;
        item.rect = QRectF(o.rect);
        item.penWidth = o.penWidth;
        const FontSpec font = FontSpec::parse(o.font);
        item.color = font.color;
        if (same(o.kind, "Line")) {
            item.kind = PageItem::Kind::Line;
        } else if (same(o.kind, "Rectangle") || same(o.kind, "Table") || same(o.kind, "Picture")) {
            item.kind = PageItem::Kind::Rect;
            // Tables and pictures get a thin light grey outline of 0.1 mm to mark their area; a
            // rectangle is real content and keeps its own pen and colour.
            item.penWidth = same(o.kind, "Rectangle") ? o.penWidth : 100;
            item.color = same(o.kind, "Rectangle") ? font.color : QColor(Qt::lightGray);
        } else {
            // Texts may be longer than their box, so they are cut at its edge instead of running
            // over their neighbours.
            item.clip = true;
            layoutText(item, o.text, font, item.rect.width(), o.align);
        }
        p.items.append(item);
        // Lines and rectangles are left out, since they already are the drawn shape.
        if (o.frame && !same(o.kind, "Line") && !same(o.kind, "Rectangle")) {
            PageItem frame;
            frame.kind = PageItem::Kind::Rect;
            frame.rect = QRectF(o.rect);
            frame.penWidth = o.penWidth;
            p.items.append(frame);
        }
        if (same(o.kind, "Picture")) {
            PageItem name;
            name.clip = true;
            name.rect = QRectF(o.rect);
            layoutText(name, QStringLiteral("Bild: ") + o.text, FontSpec(), name.rect.width(), AlignLeft);
            p.items.append(name);
        }
        for (int i = 0; i < o.lines.size(); ++i) {
            const LayoutLine &l = o.lines[i];
            // Font inheritance as in the dialog: a line without its own font takes the table's,
            // and a cell without one takes the line's.
            const FontSpec lineFont = l.font.isEmpty() ? font : FontSpec::parse(l.font);
            double x = o.rect.left();
            for (const LayoutColumn &c : l.columns) {
                // Cells go from left to right by the column widths and down by one fixed height a
                // line. The third line (i = 2) starts two heights below the table's top, whatever
                // height the table has.
                const QRectF cell(x, o.rect.top() + i * SketchLineHeight, c.width, SketchLineHeight);
                PageItem text;
                // Leaves 0.5 mm to the left, right and above, so text does not touch the cell's
                // frame: a column of 60 mm gives the text 59 mm.
                text.rect = cell.adjusted(500, 500, -500, 0);
                text.clip = true;
                layoutText(text, c.text, c.font.isEmpty() ? lineFont : FontSpec::parse(c.font), text.rect.width(), c.align);
                p.items.append(text);
                if (c.frame) {
                    PageItem frame;
                    frame.kind = PageItem::Kind::Rect;
                    frame.rect = cell;
                    frame.penWidth = 200;
                    p.items.append(frame);
                }
                x += c.width;
            }
        }
    }
    return p;
}

// The sketch lies beside the layout, with the last character of the name replaced: "ab12.frm" has
// its sketch in "ab12.frV".
QString sketchFile(const QString &layoutPath)
{
    return layoutPath.left(layoutPath.size() - 1) + QLatin1Char('V');
}

bool writeSketch(const Layout &layout, const QString &layoutPath, QString *why)
{
    const QSize page = layout.pageSize();
    // The longer side gets 400 pixels and the other follows in proportion; for an upright A4 page
    // the width is 210000 * 400 / 297000, cut to 282 pixels.
    const double scale = 400.0 / qMax(page.width(), page.height());
    // At least one pixel each way, because a very narrow page could be cut to zero and a QImage
    // without width cannot be painted on.
    QImage image(qMax(1, int(page.width() * scale)), qMax(1, int(page.height() * scale)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // From here on the page is painted in layout units, and the painter converts them to pixels.
    painter.scale(scale, scale);
    paintPage(painter, sketchPage(layout));
    // Painting has to be finished before the image is read for saving.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is built in memory first, so an encoding error does not touch an existing sketch;
    // the file is written only with complete data.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        if (why)
            *why = QStringLiteral("PNG");
        return false;
    }
    return win::writeWholeFile(sketchFile(layoutPath), png, why);
}

// Returns ErrGeneric if the path is no existing file, 0 if the layout was saved at least once
// while the dialog was open, and 1 otherwise. Edits discarded after an earlier save still give 0.
qint32 runDesigner(QWidget *owner, const QString &title, qint32, const QString &path, const QList<Definition> &variables,
                   const QList<Definition> &fields)
{
    if (!QFileInfo(path).isFile())
        return ErrGeneric;
    Designer designer(owner, title, path, variables, fields);
    designer.exec();
    return designer.savedOnce() ? 0 : 1;
}

}  // namespace report
