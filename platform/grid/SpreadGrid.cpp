/*
 * Shows a SheetModel in a table view and adds cell addressing, in-cell editing, sizes in sheet
 * units, key and mouse handling, clipboard and export. Sheet numbers start at 1, with 0 for the
 * headers and -1 in a range for its full extent, while Qt's indexes start at 0. Sizes flow from
 * the model through the apply methods to the headers, and m_applyingSizes keeps them from being
 * stored back as a user's drag. An edit starts in openEditor, m_editor stays set until
 * closeEditor, and the result arrives through storeEditorText, which raises the change signals.
 */
#include "platform/grid/SpreadGrid.h"

#include "platform/win/WholeFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QStyle>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <climits>
#include <cmath>

#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadDelegate.h"
#include "platform/ui/SystemColors.h"

namespace grid {

namespace {

// The application's style, with the grid lines in the grid's own colour.
class GridLineStyle : public QProxyStyle {
public:
    // Built from the style's name, so the proxy creates a base style of its own. Handing it the
    // application's style object would make the proxy that object's owner.
    GridLineStyle() : QProxyStyle(QApplication::style()->name()) {}
    // Written by applyPalette and read again whenever the view asks for the hint, so a new colour
    // needs a repaint and no new style.
    quint32 color = 0xC0C0C0;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // The hint's result is an int, so the colour travels as its packed RGBA value.
        if (hint == SH_Table_GridLineColor)
            return int(ui::fromColorRef(color).rgba());
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QString xmlEscaped(const QString &text)
{
    // The line breaks are replaced after the escaping. The other way round, the ampersand of
    // "&#10;" would itself be escaped and show up as text.
    return text.toHtmlEscaped().replace(QLatin1String("\r\n"), QLatin1String("&#10;"));
}

}  // namespace

SpreadGrid::SpreadGrid(QWidget *parent) : QTableView(parent)
{
    m_sheet = new SheetModel(this);
    m_sheet->setBaseFont(font());
    setModel(m_sheet);
    m_delegate = new SpreadDelegate(this);
    setItemDelegate(m_delegate);
    auto *lineStyle = new GridLineStyle;
    // QWidget::setStyle does not take ownership of the style; the parent sees to it that the style
    // goes with the grid.
    lineStyle->setParent(this);
    setStyle(lineStyle);

    // Qt opens no editor by itself. Editing starts in openEditor, whose AllEditTriggers request
    // gets past this setting.
    setEditTriggers(NoEditTriggers);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectItems);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    // Without tracking, moves arrive only while a button is down, and gridMouseMove would miss
    // plain hovering.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);

    for (QHeaderView *header : {horizontalHeader(), verticalHeader()}) {
        header->setMinimumSectionSize(1);
        header->setHighlightSections(false);
        header->viewport()->setMouseTracking(true);
        // The headers' mouse moves go to their own viewports, so eventFilter picks them up there.
        header->viewport()->installEventFilter(this);
    }
    // A click on a header is reported with 0 for the side that has no cell: the third column's
    // header gives (3, 0), the third row's gives (0, 3).
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int s) { emit cellClicked(s + 1, 0); });
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int s) { emit cellClicked(0, s + 1); });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int s) { emit cellDoubleClicked(s + 1, 0); });
    connect(verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int s) { emit cellDoubleClicked(0, s + 1); });
    // Sizes the user drags become the columns' and rows' own.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int s, int, int size) {
        // The header also reports sizes set by the apply methods, which m_applyingSizes marks, and
        // size 0 for a hidden column; neither may be stored. At 96 dpi, 100 pixels are 1500 twips,
        // which are then divided into column units.
        if (!m_applyingSizes && size > 0)
            m_sheet->setColWidth(s + 1, double(size) * twipsPerPixelX() / TwipsPerColUnit);
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int s, int, int size) {
        if (!m_applyingSizes && size > 0)
            m_sheet->setRowHeight(s + 1, double(size) * twipsPerPixelY() / TwipsPerRowUnit);
    });
    // Slots run in the order they were connected: rules tied to the column are dropped before its
    // new width is applied.
    connect(m_sheet, &SheetModel::colWidthChanged, this, &SpreadGrid::sizeChangedFrom);
    connect(m_sheet, &SheetModel::colWidthChanged, this, &SpreadGrid::applyColWidth);
    // A new header text may need a wider column to be read.
    connect(m_sheet, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int first, int last) {
        if (o != Qt::Horizontal)
            return;
        // Sections first to last, counted from 0, are columns first + 1 to last + 1. The second
        // bound skips sections beyond the sheet.
        for (int c = first + 1; c <= last + 1 && c <= MaxCols(); ++c)
            applyColWidth(c);
    });
    connect(m_sheet, &SheetModel::rowHeightChanged, this, &SpreadGrid::applyRowHeight);
    // The signal covers the whole application, so focusMoved can treat the editor and its popups
    // as part of the grid.
    connect(qApp, &QApplication::focusChanged, this, &SpreadGrid::focusMoved);
    // Keys that the cell editor leaves to its parents pass the viewport.
    viewport()->installEventFilter(this);

    applyHeaderSizes();
    applyColWidth(-1);
    applyRowHeight(-1);
    applyPalette();
    setBorderStyle(m_borderStyle);
}

SpreadGrid::~SpreadGrid()
{
    // The focus leaves the grid and its editor while the base classes destroy
    // them, when this grid is gone already.
    if (qApp)
        disconnect(qApp, &QApplication::focusChanged, this, &SpreadGrid::focusMoved);
}

// ---- Size ----

void SpreadGrid::setMaxCols(int n)
{
    // An edit in a column about to disappear is stored while its cell still exists.
    if (m_editor && m_editCol > n)
        endEdit(true);
    const int before = MaxCols();
    keepActiveCell([&] { m_sheet->setMaxCols(n); });
    // Columns set up ahead of the sheet's size show their widths now.
    for (int c = before + 1; c <= MaxCols(); ++c) {
        if (m_sheet->hasColWidth(c))
            applyColWidth(c);
    }
}

void SpreadGrid::setMaxRows(int n)
{
    if (m_editor && m_editRow > n)
        endEdit(true);
    keepActiveCell([&] { m_sheet->setMaxRows(n); });
}

void SpreadGrid::setColHeaderRows(int n)
{
    m_sheet->setHeaderRowCount(n);
    applyHeaderSizes();
}

// ---- Addressing ----

CellRange SpreadGrid::addressed() const
{
    // The block corners count in block mode alone; otherwise the range is the single addressed
    // cell.
    if (m_blockMode)
        return {m_col, m_row, m_col2, m_row2};
    return {m_col, m_row, m_col, m_row};
}

QString SpreadGrid::Text() const
{
    return m_sheet->text(m_col, m_row);
}

// In block mode the text goes to the whole addressed range, while Text() reads just its first
// corner.
void SpreadGrid::setText(const QString &text)
{
    m_sheet->fillText(addressed(), text);
}

QString SpreadGrid::Value() const
{
    return m_sheet->value(m_col, m_row);
}

void SpreadGrid::setValue(const QString &value)
{
    const CellRange r = addressed();
    // A single cell goes straight to the model. The row is tested against -1 and not for being
    // negative, so that a header row's number passes as one cell too.
    if (r.col1 == r.col2 && r.row1 == r.row2 && r.col1 >= 0 && r.row1 != -1) {
        m_sheet->setValue(m_col, m_row, value);
        return;
    }
    // A -1 in either corner opens that direction fully: with 5 columns, column -1 becomes 1 to 5.
    // The corners may be given in either order.
    const int c1 = r.col1 == -1 || r.col2 == -1 ? 1 : std::min(r.col1, r.col2);
    const int c2 = r.col1 == -1 || r.col2 == -1 ? MaxCols() : std::max(r.col1, r.col2);
    const int r1 = r.row1 == -1 || r.row2 == -1 ? 1 : std::min(r.row1, r.row2);
    const int r2 = r.row1 == -1 || r.row2 == -1 ? MaxRows() : std::max(r.row1, r.row2);
    for (int row = r1; row <= r2; ++row)
        for (int col = c1; col <= c2; ++col)
            m_sheet->setValue(col, row, value);
}

QString SpreadGrid::Clip() const
{
    return m_sheet->clip(addressed());
}

void SpreadGrid::setClip(const QString &text)
{
    m_sheet->setClip(addressed(), text);
}

void SpreadGrid::changeAddressed(const std::function<void(CellStyle &)> &change)
{
    m_sheet->changeStyle(addressed(), change);
}

void SpreadGrid::setCellBorder(const CellRange &range, int type, int style, quint32 color)
{
    auto sides = [style, color](int bits) {
        return [bits, style, color](CellStyle &s) {
            // Sides are added to those the cell has, but a cell holds one style and one colour, so
            // a later call restyles its earlier sides as well.
            s.borderSides = quint8(s.borderSides | bits);
            s.borderStyle = qint8(style);
            s.borderColor = color;
        };
    };
    // The outline is put on four strips of cells. For columns 2 to 4 and rows 5 to 9, the left
    // side goes to column 2 and the bottom to row 9, both over the full length of the range.
    if (type & BorderOutline) {
        m_sheet->changeStyle({range.col1, range.row1, range.col1, range.row2}, sides(BorderLeft));
        m_sheet->changeStyle({range.col2, range.row1, range.col2, range.row2}, sides(BorderRight));
        m_sheet->changeStyle({range.col1, range.row1, range.col2, range.row1}, sides(BorderTop));
        m_sheet->changeStyle({range.col1, range.row2, range.col2, range.row2}, sides(BorderBottom));
    }
    // The low four bits are sides given to the cells throughout the range, not just at its edge.
    if (type & 15)
        m_sheet->changeStyle(range, sides(type & 15));
}

// ---- Combo lists ----

QString SpreadGrid::TypeComboBoxList() const
{
    return m_sheet->comboItems(m_col, m_row).join(QLatin1Char('\t'));
}

void SpreadGrid::setTypeComboBoxList(const QString &items)
{
    // Splitting an empty text would give one empty item, so the empty list is made by hand.
    QStringList list = items.isEmpty() ? QStringList() : items.split(QLatin1Char('\t'));
    // A tab may end the last item as well as separate two: it adds no empty choice.
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    const CellRange r = addressed();
    // Row -1 is passed on to the model for a whole column, with no loop over the rows.
    if (r.row1 == -1) {
        for (int c = std::min(r.col1, r.col2); c <= std::max(r.col1, r.col2); ++c)
            m_sheet->setComboItems(c, -1, list);
        return;
    }
    for (int row = std::min(r.row1, r.row2); row <= std::max(r.row1, r.row2); ++row)
        for (int c = std::min(r.col1, r.col2); c <= std::max(r.col1, r.col2); ++c)
            m_sheet->setComboItems(c, row, list);
}

int SpreadGrid::TypeComboBoxCount() const
{
    return int(m_sheet->comboItems(m_col, m_row).size());
}

int SpreadGrid::TypeComboBoxCurSel() const
{
    return m_sheet->comboCurSel(m_col, m_row);
}

void SpreadGrid::setTypeComboBoxCurSel(int index)
{
    m_sheet->setComboCurSel(m_col, m_row, index);
}

QString SpreadGrid::TypeComboBoxString() const
{
    const QStringList items = m_sheet->comboItems(m_col, m_row);
    // m_comboIndex picks the item; outside the list the result is an empty text.
    return m_comboIndex >= 0 && m_comboIndex < items.size() ? items.at(m_comboIndex) : QString();
}

void SpreadGrid::setTypeComboBoxString(const QString &text)
{
    QStringList items = m_sheet->comboItems(m_col, m_row);
    // An index outside the list appends. With three items, index 3 or -1 adds a fourth, and index
    // 1 replaces the second.
    if (m_comboIndex < 0 || m_comboIndex >= items.size())
        items.append(text);
    else
        items[m_comboIndex] = text;
    m_sheet->setComboItems(m_col, m_row, items);
}

void SpreadGrid::comboRemoveItem(int index)
{
    m_sheet->removeComboItem(m_col, m_row, index);
}

// ---- Sizes ----

double SpreadGrid::twipsPerPixelX() const
{
    // An inch has 1440 twips, so 96 dpi gives 15 twips per pixel. The lower bound of 1 avoids a
    // division by zero.
    return 1440.0 / std::max(1, logicalDpiX());
}

double SpreadGrid::twipsPerPixelY() const
{
    return 1440.0 / std::max(1, logicalDpiY());
}

int SpreadGrid::colPixels(double units) const
{
    return int(std::lround(ColWidthToTwips(units) / twipsPerPixelX()));
}

int SpreadGrid::rowPixels(double units) const
{
    return int(std::lround(RowHeightToTwips(units) / twipsPerPixelY()));
}

double SpreadGrid::Width() const
{
    // The twips last set are returned while the widget still has the width they led to. Otherwise
    // rounding would show: at 96 dpi, 1000 twips become 67 pixels, which read back as 1005.
    return width() == m_widthPixels ? m_widthTwips : width() * twipsPerPixelX();
}

void SpreadGrid::setWidth(double twips)
{
    const int pixels = int(std::lround(twips / twipsPerPixelX()));
    resize(pixels, height());
    // A size that the widget's limits refused is no size to read back.
    m_widthTwips = twips;
    // A width is not negative, so -1 cannot match and Width() reports the real pixels.
    m_widthPixels = width() == pixels ? width() : -1;
}

double SpreadGrid::Height() const
{
    return height() == m_heightPixels ? m_heightTwips : height() * twipsPerPixelY();
}

void SpreadGrid::setHeight(double twips)
{
    const int pixels = int(std::lround(twips / twipsPerPixelY()));
    resize(width(), pixels);
    m_heightTwips = twips;
    m_heightPixels = height() == pixels ? height() : -1;
}

// Takes -1 for the default width, 0 for the row header column, or one column number. A column past
// the sheet's size is skipped; setMaxCols applies its width once the column exists.
void SpreadGrid::applyColWidth(int col)
{
    // Setting a section's size makes the header report it. The guard stops the constructor's
    // handler from writing the rounded pixels back to the model, and it restores the old value, so
    // the nested calls below stay covered.
    const QScopedValueRollback<bool> guard(m_applyingSizes, true);
    if (col == -1) {
        horizontalHeader()->setDefaultSectionSize(std::max(1, colPixels(m_sheet->defaultColWidth())));
        for (int c = 1; c <= MaxCols(); ++c) {
            // Columns without a width of their own follow the header's default. Hidden ones are
            // looked at again because the new default may make them visible.
            if (m_sheet->hasColWidth(c) || isColumnHidden(c - 1))
                applyColWidth(c);
        }
        return;
    }
    if (col == 0) {
        applyHeaderSizes();
        return;
    }
    if (col > MaxCols())
        return;
    const double w = ColWidth(col);
    // A width of 0 or less hides the column, so setting a positive width is also what shows it
    // again.
    if (w <= 0) {
        setColumnHidden(col - 1, true);
    } else {
        setColumnHidden(col - 1, false);
        setColumnWidth(col - 1, std::max(minimumColumnPixels(col), colPixels(w)));
    }
}

// The least width on screen: three zeros plus 6 pixels, or the header text plus 10 if that is
// wider. It raises what is shown and leaves the width in the model as it was.
int SpreadGrid::minimumColumnPixels(int col) const
{
    const QFontMetrics cells(font());
    int pixels = cells.horizontalAdvance(QStringLiteral("000")) + 6;
    if (m_colHeaders && col >= 1) {
        QFont headerFont = horizontalHeader()->font();
        const QString header = m_sheet->headerDisplayText(col, 0);
        if (!header.isEmpty())
            pixels = std::max(pixels, QFontMetrics(headerFont).horizontalAdvance(header) + 10);
    }
    return pixels;
}

double SpreadGrid::InnerWidth() const
{
    int pixels = width() - 2 * frameWidth();
    if (verticalHeader()->isVisible())
        pixels -= verticalHeader()->width();
    // Whether the vertical bar takes room is worked out from the total height of the rows, not
    // from the bar's present state, so the result holds before the view has been laid out.
    const int rowsHeight = verticalHeader()->length() + (horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0);
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff
        && (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn || rowsHeight > height() - 2 * frameWidth()))
        pixels -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return std::max(0, pixels) * twipsPerPixelX();
}

int SpreadGrid::heightForRows(int n) const
{
    int pixels = 2 * frameWidth();
    if (m_colHeaders)
        pixels += horizontalHeader()->height();
    // Rows beyond the sheet's end count with the default height, so a grid can be sized for rows
    // it does not have yet. Hidden rows add nothing.
    for (int r = 1; r <= n; ++r)
        pixels += r <= MaxRows() ? (isRowHidden(r - 1) ? 0 : rowHeight(r - 1)) : verticalHeader()->defaultSectionSize();
    return pixels;
}

int SpreadGrid::columnPixels(int col) const
{
    if (col < 1 || col > MaxCols() || isColumnHidden(col - 1))
        return 0;
    return columnWidth(col - 1);
}

// A rule is known by its key: setting it again replaces the old one, and an empty function removes
// it.
void SpreadGrid::setSizeRule(const QString &key, const QList<int> &columns, std::function<void()> rule)
{
    m_sizeRules.removeIf([&](const SizeRule &r) { return r.key == key; });
    if (rule)
        m_sizeRules.append({key, columns, std::move(rule)});
}

bool SpreadGrid::hasSizeRule(const QString &key) const
{
    return std::any_of(m_sizeRules.cbegin(), m_sizeRules.cend(), [&](const SizeRule &r) { return r.key == key; });
}

void SpreadGrid::sizeChangedFrom(int col)
{
    // A width set from outside cancels the rules that name the column. Widths set by a running
    // rule must not, or the rule would remove itself, hence the flag. Columns below 1 cancel
    // nothing.
    if (m_inSizeRule || col < 1)
        return;
    m_sizeRules.removeIf([col](const SizeRule &r) { return r.columns.contains(col); });
}

void SpreadGrid::runSizeRules()
{
    // A rule may resize the grid, which leads back here through resizeEvent; the flag ends that
    // round at once.
    if (m_inSizeRule || m_sizeRules.isEmpty())
        return;
    const QScopedValueRollback<bool> guard(m_inSizeRule, true);
    // A rule may register rules again; run the ones that stood at the start.
    const QList<SizeRule> rules = m_sizeRules;
    for (const SizeRule &r : rules)
        r.rule();
}

void SpreadGrid::updateGeometries()
{
    // The base class lays out the viewport and scroll bars first, because fillLastColumn measures
    // the viewport's width.
    QTableView::updateGeometries();
    fillLastColumn();
}

void SpreadGrid::fillLastColumn()
{
    // Changing the column's width can bring updateGeometries back here; the flag stops the
    // recursion.
    if (m_fillingGap)
        return;
    const QScopedValueRollback<bool> guard(m_fillingGap, true);
    int last = MaxCols();
    // Hidden columns at the end cannot take the strip, so the last visible one is looked up.
    while (last >= 1 && isColumnHidden(last - 1))
        --last;
    if (last < 1)
        return;
    // Worked out afresh from the sheet and not from the present width, which may still hold an
    // earlier filling.
    const int natural = m_sheet->hasColWidth(last)
                            ? std::max(minimumColumnPixels(last), colPixels(ColWidth(last)))
                            : horizontalHeader()->defaultSectionSize();
    const int others = horizontalHeader()->length() - columnWidth(last - 1);
    // With a viewport of 500 pixels, 400 for the other columns and a natural width of 90, the gap
    // is 10.
    const int gap = viewport()->width() - others - natural;
    // Widths worked out for a scroll bar or a frame that is not there leave
    // a strip of the grey area; the last column takes it.
    const int strip = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 2 * frameWidth() + 6;
    // A small gap is added, so 90 becomes 100 in that case. A gap wider than the strip is left
    // grey, and a negative one leaves the natural width.
    const int wanted = natural + (gap > 0 && gap <= strip ? gap : 0);
    if (columnWidth(last - 1) != wanted) {
        // The filled width is for display; with the flag set it is not stored as the column's own.
        const QScopedValueRollback<bool> applying(m_applyingSizes, true);
        setColumnWidth(last - 1, wanted);
    }
}

void SpreadGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // The rules run after the base class has handled the new size, so they measure the grid as it
    // now is.
    if (event->size() != event->oldSize())
        runSizeRules();
}

void SpreadGrid::setRowSelection(bool on)
{
    m_rowSelection = on;
    setSelectionBehavior(on ? SelectRows : SelectItems);
    // The current row is selected at once; otherwise it would not be marked until the current cell
    // moved.
    if (on && currentIndex().isValid())
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    viewport()->update();
}

void SpreadGrid::applyRowHeight(int row)
{
    // As with the columns, the guard keeps the rounded pixel heights from coming back as the
    // user's own.
    const QScopedValueRollback<bool> guard(m_applyingSizes, true);
    if (row == -1) {
        verticalHeader()->setDefaultSectionSize(std::max(1, rowPixels(m_sheet->defaultRowHeight())));
        for (int r = 1; r <= MaxRows(); ++r) {
            if (m_sheet->hasRowHeight(r) || isRowHidden(r - 1))
                applyRowHeight(r);
        }
        return;
    }
    // Row 0 and the negative numbers other than -1 are header rows, which share one fixed header
    // height.
    if (row == 0 || row < 0) {
        applyHeaderSizes();
        return;
    }
    if (row > MaxRows())
        return;
    const double h = RowHeight(row);
    if (h <= 0) {
        setRowHidden(row - 1, true);
    } else {
        setRowHidden(row - 1, false);
        QTableView::setRowHeight(row - 1, std::max(1, rowPixels(h)));
    }
}

void SpreadGrid::applyHeaderSizes()
{
    // The row header's width is column 0 of the sheet; a width of 0 hides it even when row headers
    // are switched on.
    const int w = colPixels(ColWidth(0));
    verticalHeader()->setFixedWidth(std::max(0, w));
    verticalHeader()->setVisible(m_rowHeaders && w > 0);
    // A header row is never lower than its text with the header's margins,
    // or descenders and underscores are cut off.
    QHeaderView *header = horizontalHeader();
    const int textHeight = QFontMetrics(header->font()).height() +
                           2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int h = 0;
    for (int n = 0; n < ColHeaderRows(); ++n) {
        // The first header row is row 0 and the further ones count up from HeaderRow. A row of
        // height 0 adds nothing, while a visible one takes at least the text's height: 20 and 0
        // pixels with a text height of 22 give 22.
        const int row = rowPixels(RowHeight(n == 0 ? 0 : HeaderRow + n));
        h += row > 0 ? std::max(row, textHeight) : 0;
    }
    header->setFixedHeight(std::max(0, h));
    horizontalHeader()->setVisible(m_colHeaders && h > 0);
}

double SpreadGrid::MaxTextRowHeight(int row) const
{
    int pixels = 0;
    for (int c = 1; c <= MaxCols(); ++c) {
        const double w = ColWidth(c);
        const QString t = cellText(c, row);
        // Hidden columns and empty cells have no say in the height.
        if (w <= 0 || t.isEmpty())
            continue;
        const CellStyle &s = cellStyle(c, row);
        const QFontMetrics fm(m_sheet->fontFor(m_sheet->styleId(c, row)));
        const int flags = (s.wordWrap || s.multiLine) ? Qt::TextWordWrap : 0;
        // The text is measured in a very tall box of the column's width less 6 pixels. Lines wrap
        // there just when the cell's style allows it, as in painting.
        const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, colPixels(w) - 6), 100000), flags, t);
        pixels = std::max(pixels, r.height());
    }
    // A row without visible text gets the default height instead of collapsing to 4 pixels.
    if (pixels == 0)
        return m_sheet->defaultRowHeight();
    return TwipsToRowHeight((pixels + 4) * twipsPerPixelY());
}

// ---- Display ----

void SpreadGrid::setRedraw(bool on)
{
    // Calls do not nest: one call with true ends the pause, however many with false came before.
    if (m_redraw == on)
        return;
    m_redraw = on;
    setUpdatesEnabled(on);
    if (on)
        viewport()->update();
}

void SpreadGrid::Refresh()
{
    viewport()->update();
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
}

void SpreadGrid::setScrollBars(int bars)
{
    m_scrollBars = bars;
    setHorizontalScrollBarPolicy(bars & ScrollBarsHorizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(bars & ScrollBarsVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void SpreadGrid::setDisplayRowHeaders(bool on)
{
    m_rowHeaders = on;
    applyHeaderSizes();
}

void SpreadGrid::setDisplayColHeaders(bool on)
{
    m_colHeaders = on;
    applyHeaderSizes();
}

int SpreadGrid::LeftCol() const
{
    const int c = columnAt(0);
    // columnAt gives -1 when no column lies at the left edge; column 1 is reported then.
    return c < 0 ? 1 : c + 1;
}

void SpreadGrid::setLeftCol(int col)
{
    // The view scrolls by pixels, so the bar's value is the column's start position and not its
    // number.
    if (col >= 1 && col <= MaxCols())
        horizontalScrollBar()->setValue(horizontalHeader()->sectionPosition(col - 1));
}

int SpreadGrid::TopRow() const
{
    const int r = rowAt(0);
    return r < 0 ? 1 : r + 1;
}

void SpreadGrid::setTopRow(int row)
{
    if (row >= 1 && row <= MaxRows())
        verticalScrollBar()->setValue(verticalHeader()->sectionPosition(row - 1));
}

void SpreadGrid::applyPalette()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, ui::fromColorRef(m_selBack));
    pal.setColor(QPalette::HighlightedText, ui::fromColorRef(m_selFore));
    // Base paints the area beyond the cells. That is why the delegate takes an editor's default
    // colours from the application and not from here.
    pal.setColor(QPalette::Base, ui::fromColorRef(m_grayArea));
    setPalette(pal);
    for (QHeaderView *header : {horizontalHeader(), verticalHeader()}) {
        QPalette hp = header->palette();
        hp.setColor(QPalette::Button, ui::fromColorRef(m_shadowColor));
        hp.setColor(QPalette::Window, ui::fromColorRef(m_shadowColor));
        hp.setColor(QPalette::ButtonText, ui::fromColorRef(m_shadowText));
        header->setPalette(hp);
    }
    // The cast depends on style() being the GridLineStyle that the constructor installed; a style
    // of another type must not be set on the grid.
    static_cast<GridLineStyle *>(style())->color = m_gridColor;
    viewport()->update();
}

void SpreadGrid::setDisplayColor(quint32 *member, quint32 color)
{
    *member = color;
    applyPalette();
}

void SpreadGrid::setBorderStyle(int style)
{
    m_borderStyle = style;
    setFrameShape(style ? QFrame::StyledPanel : QFrame::NoFrame);
}

QString SpreadGrid::Tag() const
{
    return property("Tag").toString();
}

void SpreadGrid::setTag(const QString &tag)
{
    setProperty("Tag", tag);
}

void SpreadGrid::setSelectBlockOptions(int options)
{
    m_selectBlockOptions = options;
    // With options 0 cells cannot be selected, and what was selected is cleared. SetActiveCell
    // then moves the current cell without selecting it.
    setSelectionMode(options ? ExtendedSelection : NoSelection);
    if (!options && selectionModel())
        selectionModel()->clearSelection();
}

void SpreadGrid::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // The model learns the new font first, and the least column widths and header heights are
        // then measured again from the fonts.
        m_sheet->setBaseFont(font());
        applyColWidth(-1);
        applyHeaderSizes();
        viewport()->update();
    }
    QTableView::changeEvent(event);
}

// ---- Active cell and editing ----

void SpreadGrid::SetActiveCell(int col, int row)
{
    if (col < 1 || row < 1 || col > MaxCols() || row > MaxRows())
        return;
    // Text typed in another cell is stored before the active cell moves away from it.
    if (m_editor && (m_editCol != col || m_editRow != row))
        endEdit(true);
    const QModelIndex idx = indexOf(col, row);
    // Set before the current index moves. currentChanged then finds the active cell unchanged and
    // emits no leaveCell.
    m_activeCol = col;
    m_activeRow = row;
    if (currentIndex() != idx)
        selectionModel()->setCurrentIndex(idx, m_selectBlockOptions ? QItemSelectionModel::ClearAndSelect
                                                                   : QItemSelectionModel::NoUpdate);
    scrollTo(idx);
}

void SpreadGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    const int oldCol = m_activeCol, oldRow = m_activeRow;
    if (current.isValid()) {
        m_activeCol = current.column() + 1;
        m_activeRow = current.row() + 1;
        // A pick list shows its current row in the selection colours.
        if (m_rowSelection)
            selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The active cell is compared and not the index, so a move that SetActiveCell has already
    // recorded stays silent.
    if (previous.isValid() && (oldCol != m_activeCol || oldRow != m_activeRow))
        emit leaveCell(oldCol, oldRow, m_activeCol, m_activeRow);
    // In permanent edit mode the editor follows the current cell, but a grid without the focus
    // does not open one.
    if (m_editModePermanent && m_hasFocus && current.isValid() && !m_editor)
        openEditor(nullptr, QString(), false);
}

bool SpreadGrid::isActiveEditable() const
{
    return isEditableCell(m_activeCol, m_activeRow);
}

bool SpreadGrid::isEditableCell(int col, int row) const
{
    if (col < 1 || row < 1 || col > MaxCols() || row > MaxRows())
        return false;
    return isEditableType(cellType(col, row)) && !isCellLocked(col, row);
}

bool SpreadGrid::SetActiveInputCell(bool first)
{
    const int maxCols = MaxCols(), maxRows = m_tabDataRowsOnly ? DataRowCnt() : MaxRows();
    // With no columns or no data rows the count is 0, the loop does not run and the division by
    // maxCols below is not reached.
    const int cells = maxCols * maxRows;
    for (int i = 0; i < cells; ++i) {
        // Cells are numbered along the rows, from the end when searching for the last one. With 4
        // columns, number 5 is column 2 of row 2.
        const int n = first ? i : cells - 1 - i;
        const int col = n % maxCols + 1, row = n / maxCols + 1;
        if (!isColumnHidden(col - 1) && !isRowHidden(row - 1) && isEditableCell(col, row)) {
            SetActiveCell(col, row);
            return true;
        }
    }
    return false;
}

void SpreadGrid::setEditModePermanent(bool on)
{
    m_editModePermanent = on;
    if (on && m_hasFocus && !m_editor)
        openEditor(nullptr, QString(), false);
}

void SpreadGrid::setEditMode(bool on)
{
    if (on && !m_editor)
        openEditor();
    else if (!on)
        endEdit(true);
}

// Stores and closes the edit, then tells whether the cell kept its entry. False means that a
// handler emptied the cell, or that the grid is gone; editorKey then does not move on.
bool SpreadGrid::EndEditTaken()
{
    if (!m_editor)
        return true;
    const int col = m_editCol, row = m_editRow;
    // Storing emits signals, and a handler may destroy the grid. The members below may be read
    // only while the pointer is still set.
    const QPointer<SpreadGrid> alive(this);
    m_storedText.clear();
    endEdit(true);
    if (!alive)
        return false;
    // m_storedText holds what the cell contained before the change signals went out. If "12" was
    // stored and a handler cleared the cell, the result is false; an entry that was blank to begin
    // with gives true.
    return m_storedText.trimmed().isEmpty() || !cellText(col, row).trimmed().isEmpty();
}

bool SpreadGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!index.isValid())
        return false;
    if (m_editor)
        return QTableView::edit(index, trigger, event);
    const int col = index.column() + 1, row = index.row() + 1;
    if (isCellLocked(col, row) || !isEditableType(cellType(col, row)))
        return false;
    // Noted before the base call, which creates the editor and may already lead to code that reads
    // the edited cell.
    m_editCol = col;
    m_editRow = row;
    m_editChanged = false;
    if (!QTableView::edit(index, trigger, event))
        return false;
    // The signal waits for a real editor; the base class may return true without this member
    // having been set.
    if (m_editor)
        emit editModeChanged(col, row, 1, false);
    return true;
}

void SpreadGrid::editorOpened(QWidget *editor)
{
    m_editor = editor;
}

void SpreadGrid::openEditor(QKeyEvent *forward, const QString &text, bool dropDown)
{
    if (!isActiveEditable())
        return;
    const QModelIndex idx = indexOf(m_activeCol, m_activeRow);
    if (currentIndex() != idx)
        SetActiveCell(m_activeCol, m_activeRow);
    // AllEditTriggers forces the edit although the constructor switched the triggers off.
    edit(idx, AllEditTriggers, nullptr);
    if (!m_editor)
        return;
    if (auto *combo = qobject_cast<QComboBox *>(m_editor.data())) {
        m_comboListKeyed = false;
        // The open list receives the keys itself, so its Tab has to be caught there and passed to
        // comboListKey.
        combo->view()->installEventFilter(this);
        // The list opens on the next turn of the event loop, when the editor is in place. The
        // combo is the timer's context, so the call is dropped if the editor is gone by then.
        if (!forward && dropDown)
            QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
    }
    if (forward) {
        // Typing replaces the cell's text.
        if (auto *line = qobject_cast<QLineEdit *>(m_editor.data()))
            line->selectAll();
        // A new event carries the text, which a keyPress handler may have replaced. m_forwarding
        // lets editorKey pass it through without reporting the same key twice.
        QKeyEvent copy(QEvent::KeyPress, forward->key(), forward->modifiers(), text);
        const QScopedValueRollback<bool> guard(m_forwarding, true);
        QCoreApplication::sendEvent(m_editor->focusProxy() ? m_editor->focusProxy() : m_editor.data(), &copy);
    }
}

void SpreadGrid::endEdit(bool commit)
{
    if (!m_editor)
        return;
    // Kept locally because closeEditor clears m_editor.
    QWidget *editor = m_editor;
    // commitData reaches storeEditorText through the delegate's setModelData, so the change
    // signals come before the editor closes.
    if (commit)
        commitData(editor);
    closeEditor(editor, commit ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
}

void SpreadGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool ours = editor && editor == m_editor;
    // Qt's hints to edit the next or previous cell are dropped; tabMove decides where the active
    // cell goes.
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem)
        hint = QAbstractItemDelegate::NoHint;
    // Cleared before the base class closes the widget. The focus moves during that call, and an
    // endEdit it causes must find no edit left to end.
    if (ours)
        m_editor = nullptr;
    QTableView::closeEditor(editor, hint);
    if (ours)
        emit editModeChanged(m_editCol, m_editRow, 0, m_editChanged);
}

// Takes an editor's result. For a combo cell an index of -1 or more selects a list position, while
// -2 stores the text as typed.
void SpreadGrid::storeEditorText(int col, int row, const QString &text, int comboIndex)
{
    const QString before = m_sheet->text(col, row);
    const bool combo = cellType(col, row) == CellTypeComboBox;
    if (combo && comboIndex >= -1)
        m_sheet->setComboCurSel(col, row, comboIndex);
    else
        m_sheet->setText(col, row, text);
    m_storedText = m_sheet->text(col, row);
    // The stored texts are compared, so an edit that leaves the cell as it was emits nothing. For
    // a combo cell comboSelChange comes before cellChanged.
    if (m_sheet->text(col, row) != before) {
        m_editChanged = true;
        if (combo)
            emit comboSelChange(col, row);
        userChanged(col, row);
    }
}

void SpreadGrid::userChanged(int col, int row)
{
    m_changeMade = true;
    emit cellChanged(col, row);
}

QString SpreadGrid::SelText() const
{
    if (auto *line = qobject_cast<QLineEdit *>(m_editor.data()))
        return line->selectedText();
    return QString();
}

int SpreadGrid::SelLength() const
{
    return int(SelText().size());
}

void SpreadGrid::setSelText(const QString &text)
{
    // Replaces the selected text, or inserts at the caret when nothing is selected. Without an
    // open line editor the call has no effect.
    if (auto *line = qobject_cast<QLineEdit *>(m_editor.data()))
        line->insert(text);
}

// ---- Focus ----

bool SpreadGrid::owns(const QWidget *widget) const
{
    // Popups of an editor (a combo list) are windows of their own; the parent
    // chain still leads here.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == this)
            return true;
    }
    return false;
}

void SpreadGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // A grid keeps the cell last used for a click or the program; the user
    // tabbing in starts typing at its edge. Keys never go to a hidden cell
    // (the record number a grid starts on): a label's access key or the
    // program's focus then enters at the first cell that takes input.
    if (!m_tabEntersAtEdge)
        return;
    const Qt::FocusReason reason = event->reason();
    // Tab enters at the first cell that takes input and Backtab at the last.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
        SetActiveInputCell(reason == Qt::TabFocusReason);
    else if (reason != Qt::MouseFocusReason && (isColumnHidden(m_activeCol - 1) || isRowHidden(m_activeRow - 1)))
        SetActiveInputCell(true);
}

void SpreadGrid::focusMoved(QWidget *, QWidget *now)
{
    // The widget the focus left may be gone already: another grid's slot
    // ahead of this one may have closed (and freed) its editor.
    const bool wasIn = m_hasFocus, isIn = owns(now);
    // Just the crossing of the grid's border counts: moves between the grid, its editor and a
    // combo list emit no signal.
    if (isIn && !wasIn) {
        m_hasFocus = true;
        emit gotFocus();
        if (m_editModePermanent && !m_editor)
            openEditor(nullptr, QString(), false);
    } else if (wasIn && !isIn) {
        // Cleared first, so that ending the edit does not open a new editor in permanent mode. The
        // edit is stored before lostFocus, whose handlers then read the finished cell.
        m_hasFocus = false;
        endEdit(true);
        emit lostFocus();
    }
}

// ---- Keys ----

bool SpreadGrid::reportKey(QKeyEvent *event, QString *text)
{
    // The handlers can change code and ascii. A value of 0 afterwards means the key is used up,
    // and false is returned; otherwise text holds what is to be typed.
    int code = virtualKeyCode(event);
    int shift = shiftState(event->modifiers());
    // Shift with Tab arrives as a key of its own, so the shift bit is set here to be sure of it.
    if (event->key() == Qt::Key_Backtab)
        shift |= ShiftMask;
    if (code) {
        emit keyDown(code, shift);
        if (code == 0)
            return false;
    }
    *text = event->text();
    if (!text->isEmpty() && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
        const QChar ch = text->at(0);
        // Control characters below 32 are reported as well, such as 13 for Enter and 8 for
        // Backspace. Tab is left out above.
        if (ch.isPrint() || ch.unicode() < 32) {
            int ascii = ch.unicode();
            emit keyPress(ascii);
            if (ascii == 0)
                return false;
            // A handler may swap the character: if it turns 97 into 65, "A" is typed instead of
            // "a".
            if (ascii != ch.unicode())
                *text = QString(QChar(ascii));
        }
    }
    return true;
}

bool SpreadGrid::editorKey(QWidget *editor, QKeyEvent *event)
{
    // A copy sent by openEditor or from below was reported already, so it goes straight to the
    // widget.
    if (m_forwarding)
        return false;
    QString text;
    // A handler may have used up the key or closed the editor. Either way nothing is left for the
    // key to do.
    if (!reportKey(event, &text) || !m_editor)
        return true;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!m_processTab)
            return false;
        // The active cell moves on just when the entry was kept; otherwise it stays. The key
        // counts as used in both cases.
        if (EndEditTaken())
            tabMove(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        endEdit(true);
        return true;
    case Qt::Key_Escape:
        // A combo cell that stays open takes each choice at once: there is
        // no edit to undo, and Escape goes on to the form.
        if (m_editModePermanent && qobject_cast<QComboBox *>(editor))
            return false;
        endEdit(false);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // In a line edit the arrows store the text and move one row. A combo box keeps them for
        // changing its choice.
        if (qobject_cast<QLineEdit *>(editor)) {
            endEdit(true);
            moveActive(0, event->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
        return false;
    default:
        break;
    }
    // A handler changed the character. The original event is consumed and a copy with the new text
    // takes its place.
    if (text != event->text()) {
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), text);
        const QScopedValueRollback<bool> guard(m_forwarding, true);
        QCoreApplication::sendEvent(editor, &copy);
        return true;
    }
    return false;
}

void SpreadGrid::keyPressEvent(QKeyEvent *event)
{
    // A key that the cell editor left to its parents was reported there already.
    const bool fromEditor = m_editor && event == m_keyFromEditor;
    // The pointer serves for the comparison alone. It is cleared at once, because a later event
    // may lie at the same address.
    m_keyFromEditor = nullptr;
    if (m_editor && !fromEditor) {
        // A key sent to the grid itself while a cell is edited belongs to
        // the edit, as the user's keys at the editor do.
        QCoreApplication::sendEvent(m_editor->focusProxy() ? m_editor->focusProxy() : m_editor.data(), event);
        event->accept();
        return;
    }
    QString text = event->text();
    // False from reportKey means a handler took the key. A key that came by way of the editor has
    // been reported and is not offered again.
    if (!fromEditor && !reportKey(event, &text)) {
        event->accept();
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier, alt = mods & Qt::AltModifier;
    const int col = m_activeCol, row = m_activeRow;
    const bool inSheet = col >= 1 && row >= 1 && col <= MaxCols() && row <= MaxRows();
    const int type = inSheet ? cellType(col, row) : CellTypeEdit;
    const bool locked = inSheet && isCellLocked(col, row);
    // Accepted in advance; the branches that leave the key to the surrounding form ignore it
    // again.
    event->accept();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!m_processTab) {
            event->ignore();
            return;
        }
        tabMove(key == Qt::Key_Tab && !shift);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (isActiveEditable())
            openEditor();
        return;
    case Qt::Key_Escape:
        event->ignore();
        return;
    case Qt::Key_F2:
        if (isActiveEditable())
            openEditor();
        return;
    case Qt::Key_Space:
        if (ctrl || alt || !inSheet)
            break;
        // Other cell types leave the switch here, so the space is then treated as typing.
        if (type == CellTypeCheckBox || type == CellTypeButton) {
            toggleCell(col, row);
            return;
        }
        break;
    case Qt::Key_Delete:
        if (shift && !ctrl && m_autoClipboard) {
            clipboardCopy(true);
            return;
        }
        // Clearing a cell that is empty already would be no change, so it emits no signal.
        if (!ctrl && inSheet && !locked && type != CellTypeButton && !m_sheet->text(col, row).isEmpty()) {
            m_sheet->setText(col, row, QString());
            userChanged(col, row);
        }
        return;
    case Qt::Key_Insert:
        if (m_autoClipboard && ctrl && !shift)
            clipboardCopy(false);
        else if (m_autoClipboard && shift && !ctrl)
            clipboardPaste();
        return;
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
        // Without m_autoClipboard the three shortcuts are still consumed, but they do nothing.
        if (ctrl && !alt && !shift) {
            if (m_autoClipboard)
                key == Qt::Key_V ? clipboardPaste() : clipboardCopy(key == Qt::Key_X);
            return;
        }
        break;
    default:
        break;
    }
    // Ctrl alone makes a shortcut, not typing. Ctrl together with Alt still counts as typing,
    // because AltGr can arrive that way on Windows. Backspace is let in although it is not
    // printable.
    const bool typing = !text.isEmpty() && (text.at(0).isPrint() || key == Qt::Key_Backspace) && !(ctrl && !alt);
    if (typing) {
        if (!inSheet || locked)
            return;
        // A combo cell with a fixed list opens no editor for a letter; the letter searches the
        // list.
        if (type == CellTypeComboBox && !cellStyle(col, row).comboEditable) {
            comboAutoSearch(col, row, text);
            return;
        }
        // The key that starts the edit is sent on to the new editor, where it replaces the old
        // text.
        if (isEditableType(type))
            openEditor(event, text);
        return;
    }
    QTableView::keyPressEvent(event);
}

void SpreadGrid::keyReleaseEvent(QKeyEvent *event)
{
    int code = virtualKeyCode(event);
    if (code) {
        emit keyUp(code, shiftState(event->modifiers()));
        // As with keyDown, a handler that sets the code to 0 uses up the key.
        if (code == 0) {
            event->accept();
            return;
        }
    }
    QTableView::keyReleaseEvent(event);
}

void SpreadGrid::tabMove(bool forward)
{
    int col = m_activeCol, row = m_activeRow;
    const int maxCols = MaxCols(), maxRows = m_tabDataRowsOnly ? DataRowCnt() : MaxRows();
    // Backward from a blank row below the data: on at the last filled cell.
    if (!forward && row > maxRows && maxRows >= 1) {
        // One past the last column, so that the first step back lands on it: with 3 columns and
        // data down to row 5, Backtab in row 8 goes to column 3 of row 5.
        col = maxCols + 1;
        row = maxRows;
    }
    for (;;) {
        // Runs along the rows: with 3 columns, forward from column 3 of row 2 gives column 4,
        // which wraps to column 1 of row 3.
        col += forward ? 1 : -1;
        if (col > maxCols) {
            col = 1;
            ++row;
        } else if (col < 1) {
            col = maxCols;
            --row;
        }
        // Past either end the active cell stays where it is, and advance leaves the next step to
        // the handler. The test also ends the loop when there are no columns.
        if (row > maxRows || row < 1 || maxCols < 1) {
            emit advance(forward);
            return;
        }
        // Hidden cells are passed over, while locked ones are stopped at.
        if (!isColumnHidden(col - 1) && !isRowHidden(row - 1))
            break;
    }
    SetActiveCell(col, row);
}

void SpreadGrid::moveActive(int dCol, int dRow)
{
    int col = m_activeCol, row = m_activeRow;
    // At least one of the steps must differ from 0, or a hidden start cell would keep the loop
    // running. A walk off the sheet ends the loop, and SetActiveCell then ignores the cell.
    do {
        col += dCol;
        row += dRow;
    } while (col >= 1 && row >= 1 && col <= MaxCols() && row <= MaxRows() &&
             (isColumnHidden(col - 1) || isRowHidden(row - 1)));
    SetActiveCell(col, row);
}

void SpreadGrid::toggleCell(int col, int row)
{
    if (isCellLocked(col, row))
        return;
    const int type = cellType(col, row);
    // A button of type 0 has no state: it reports the click and leaves the cell's text alone.
    if (type == CellTypeButton && cellStyle(col, row).buttonType == 0) {
        emit buttonClicked(col, row, 1);
        return;
    }
    // Whatever is not "1" counts as off, an empty cell included, so the first toggle switches it
    // on.
    const bool on = m_sheet->text(col, row) != u"1";
    m_sheet->setText(col, row, on ? QStringLiteral("1") : QStringLiteral("0"));
    userChanged(col, row);
    emit buttonClicked(col, row, on ? 1 : 0);
}

void SpreadGrid::comboAutoSearch(int col, int row, const QString &text)
{
    const QStringList items = m_sheet->comboItems(col, row);
    const int from = m_sheet->comboCurSel(col, row);
    for (int i = 1; i <= items.size(); ++i) {
        // The search starts behind the current choice and wraps round to it last: with 3 items and
        // position 2, item 0 comes first. Without a choice, -1 also leads to item 0. An empty list
        // skips the loop, so there is no division by 0.
        const int at = (from + i + int(items.size())) % int(items.size());
        if (items.at(at).startsWith(text, Qt::CaseInsensitive)) {
            // When the current item is the sole match, nothing is set and no signal goes out.
            if (at != from) {
                m_sheet->setComboCurSel(col, row, at);
                emit comboSelChange(col, row);
                userChanged(col, row);
            }
            return;
        }
    }
}

void SpreadGrid::clipboardCopy(bool cut)
{
    int c1 = m_activeCol, r1 = m_activeRow, c2 = c1, r2 = r1;
    const QModelIndexList sel = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    // Several selected cells are copied as the smallest rectangle around them, unselected cells
    // inside it included. With one or none selected the active cell is used.
    if (sel.size() > 1) {
        c1 = r1 = INT_MAX;
        c2 = r2 = 0;
        for (const QModelIndex &i : sel) {
            c1 = std::min(c1, i.column() + 1), c2 = std::max(c2, i.column() + 1);
            r1 = std::min(r1, i.row() + 1), r2 = std::max(r2, i.row() + 1);
        }
    }
    QString text = m_sheet->clip({c1, r1, c2, r2});
    if (c1 == c2 && r1 == r2)
        text.chop(2);  // one cell: its text alone
    QGuiApplication::clipboard()->setText(text);
    if (!cut)
        return;
    bool changed = false;
    for (int r = r1; r <= r2; ++r) {
        for (int c = c1; c <= c2; ++c) {
            // Cutting leaves locked cells filled, although their text is in the copy.
            if (!isCellLocked(c, r) && !m_sheet->text(c, r).isEmpty()) {
                m_sheet->setText(c, r, QString());
                changed = true;
            }
        }
    }
    // One signal stands for the whole cut, and it names the active cell whichever cells were
    // emptied.
    if (changed)
        userChanged(m_activeCol, m_activeRow);
}

void SpreadGrid::clipboardPaste()
{
    const QString text = QGuiApplication::clipboard()->text();
    const int col = m_activeCol, row = m_activeRow;
    if (text.isEmpty() || col < 1 || row < 1 || col > MaxCols() || row > MaxRows())
        return;
    // The contents from the active cell to the sheet's end are kept for comparison; a paste that
    // changes none of them emits no signal.
    const QString before = m_sheet->clip({col, row, MaxCols(), MaxRows()});
    // Text without tabs or line breaks is one value for the active cell and obeys its lock and
    // type. Otherwise it is spread as a block from that cell on.
    if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
        if (!isCellLocked(col, row) && isEditableType(cellType(col, row)))
            m_sheet->setText(col, row, text);
    } else {
        m_sheet->setClip({col, row, MaxCols(), MaxRows()}, text, true);
    }
    if (m_sheet->clip({col, row, MaxCols(), MaxRows()}) != before)
        userChanged(col, row);
}

// ---- Rows and columns ----

void SpreadGrid::keepActiveCell(const std::function<void()> &change)
{
    // The active cell keeps its numbers while rows and columns move under it.
    endEdit(true);
    // Remembered because the change can move Qt's current index, and currentChanged would then
    // overwrite both members.
    const int col = m_activeCol, row = m_activeRow;
    change();
    // The cell is pulled back into the sheet: column 5 becomes 3 when 3 columns are left. The
    // inner max keeps the bounds in order for an empty sheet, where the active cell is column 1,
    // row 1.
    const int c = std::clamp(col, 1, std::max(1, MaxCols())), r = std::clamp(row, 1, std::max(1, MaxRows()));
    if (MaxCols() > 0 && MaxRows() > 0) {
        const QModelIndex idx = indexOf(c, r);
        if (currentIndex() != idx)
            selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    }
    // Written last, to undo what currentChanged recorded on the way.
    m_activeCol = c;
    m_activeRow = r;
}

void SpreadGrid::InsertRows(int row, int count)
{
    keepActiveCell([&] { m_sheet->insertRows(row, count); });
}

void SpreadGrid::DeleteRows(int row, int count)
{
    keepActiveCell([&] { m_sheet->deleteRows(row, count); });
}

void SpreadGrid::InsertCols(int col, int count)
{
    keepActiveCell([&] { m_sheet->insertCols(col, count); });
}

void SpreadGrid::DeleteCols(int col, int count)
{
    keepActiveCell([&] { m_sheet->deleteCols(col, count); });
}

void SpreadGrid::MoveRange(const CellRange &range, int col, int row)
{
    // The open edit is stored first; after the move its text would land in a cell with other
    // content.
    endEdit(true);
    m_sheet->moveRange(range, col, row);
}

void SpreadGrid::Sort(const CellRange &range, SortBy by, int key, SortOrder order)
{
    // Sorting moves the contents between rows, so a running edit is stored in its cell beforehand.
    endEdit(true);
    m_sheet->sort(range, by, key, order);
}

// ---- Mouse ----

void SpreadGrid::cellFromPoint(int x, int y, int *col, int *row) const
{
    // The point is relative to the whole grid. In the results 0 stands for a header and -1 for no
    // cell, and both are 0 in the corner above the row headers.
    const QPoint p(x, y);
    const QHeaderView *hh = horizontalHeader(), *vh = verticalHeader();
    const QRect vp = viewport()->geometry();
    *col = *row = -1;
    if (hh->isVisible() && hh->geometry().contains(p)) {
        // The header counts from its own edge, so its offset within the grid is taken off first.
        const int li = hh->logicalIndexAt(p.x() - hh->x());
        *row = 0;
        *col = li < 0 ? -1 : li + 1;
    } else if (vh->isVisible() && vh->geometry().contains(p)) {
        const int li = vh->logicalIndexAt(p.y() - vh->y());
        *col = 0;
        *row = li < 0 ? -1 : li + 1;
    } else if (vp.contains(p)) {
        const int c = columnAt(p.x() - vp.x()), r = rowAt(p.y() - vp.y());
        *col = c < 0 ? -1 : c + 1;
        *row = r < 0 ? -1 : r + 1;
    } else if (x >= 0 && y >= 0 && x < vp.x() && y < vp.y()) {
        *col = *row = 0;
    }
}

void SpreadGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Looked up before the base class handles the press, which may scroll the view and put another
    // cell under the point.
    const QModelIndex idx = indexAt(pos);
    if (event->button() == Qt::RightButton) {
        const QPoint p = viewport()->mapTo(this, pos);
        // Outside the cells the column and row are reported as -1. The position is given relative
        // to the grid, not its viewport.
        emit rightClicked(idx.isValid() ? idx.column() + 1 : -1, idx.isValid() ? idx.row() + 1 : -1, p.x(), p.y());
    }
    QTableView::mousePressEvent(event);
    if (!idx.isValid())
        return;
    const int col = idx.column() + 1, row = idx.row() + 1;
    // The base class has made the pressed cell current by now. If the active cell is another one,
    // the press does not toggle or open anything.
    if (event->button() == Qt::LeftButton && col == m_activeCol && row == m_activeRow) {
        const int type = cellType(col, row);
        if (type == CellTypeCheckBox || type == CellTypeButton)
            toggleCell(col, row);
        else if (type == CellTypeComboBox && !m_editor)
            openEditor();
        else if (auto *combo = qobject_cast<QComboBox *>(m_editor.data()); combo && type == CellTypeComboBox)
            // The click that brought the focus opened the editor already.
            QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
    }
    emit cellClicked(col, row);
}

void SpreadGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex idx = indexAt(event->position().toPoint());
    if (!idx.isValid()) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    const int col = idx.column() + 1, row = idx.row() + 1;
    emit cellDoubleClicked(col, row);
    const int type = cellType(col, row);
    // A combo cell is left out, as its first press opened the editor already.
    if (!m_editor && col == m_activeCol && row == m_activeRow && type != CellTypeComboBox && isActiveEditable())
        openEditor();
}

void SpreadGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = viewport()->mapTo(this, event->position().toPoint());
    emit gridMouseMove(int(event->buttons()), shiftState(event->modifiers()), p.x(), p.y());
    QTableView::mouseMoveEvent(event);
}

// Handles the keys of an open combo list. Tab closes the list and moves on, which the list would
// not do by itself; other keys go on to the list.
bool SpreadGrid::comboListKey(QComboBox *combo, QKeyEvent *event)
{
    const int key = event->key();
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab) {
        // Notes that the user moved through the list by keys. Escape does not count, as it gives
        // up the choice.
        if (key != Qt::Key_Escape)
            m_comboListKeyed = true;
        return false;
    }
    const QModelIndex moved = combo->view()->currentIndex();
    // The row is taken when keys were used in the list. A row that was merely marked under the
    // mouse is left, so passing over the list does not change the cell.
    if (m_comboListKeyed && moved.isValid())
        combo->setCurrentIndex(moved.row());
    m_comboListKeyed = false;
    combo->hidePopup();
    QKeyEvent copy(QEvent::KeyPress, key, event->modifiers(), event->text());
    // The combo gets the Tab next, and from there the delegate's filter passes it to editorKey,
    // which stores the choice and moves the active cell.
    QCoreApplication::sendEvent(combo, &copy);
    return true;
}

bool SpreadGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Keys the editor does not use climb to the viewport and then reach keyPressEvent as the same
    // event object. Noting it here is what keeps them from being reported twice.
    if (event->type() == QEvent::KeyPress && watched == viewport())
        m_keyFromEditor = event;
    if (event->type() == QEvent::KeyPress) {
        auto *combo = qobject_cast<QComboBox *>(m_editor.data());
        if (combo && watched == combo->view())
            return comboListKey(combo, static_cast<QKeyEvent *>(event));
    }
    if (event->type() == QEvent::MouseMove) {
        auto *w = qobject_cast<QWidget *>(watched);
        auto *me = static_cast<QMouseEvent *>(event);
        if (w) {
            const QPoint p = w->mapTo(this, me->position().toPoint());
            emit gridMouseMove(int(me->buttons()), shiftState(me->modifiers()), p.x(), p.y());
        }
    }
    return QTableView::eventFilter(watched, event);
}

void SpreadGrid::scrollContentsBy(int dx, int dy)
{
    // Read before the base call, which shifts the headers; afterwards the old position is lost.
    const int oldLeft = LeftCol(), oldTop = TopRow();
    QTableView::scrollContentsBy(dx, dy);
    // Scrolling goes by pixels, so many calls stay within the same first column and row and emit
    // nothing.
    if (LeftCol() != oldLeft || TopRow() != oldTop)
        emit topLeftChanged(oldLeft, oldTop, LeftCol(), TopRow());
}

// ---- Clipboard and export ----

void SpreadGrid::copyToClipboard(const CellRange &range) const
{
    QGuiApplication::clipboard()->setText(m_sheet->clip(range));
}

// Builds an XML spreadsheet as one text in memory and writes it in a single call. The first row
// holds the column headers, and the sheet's rows follow.
bool SpreadGrid::ExportToExcel(const QString &fileName, const QString &sheetName, QString *why, int *error) const
{
    QString out;
    out += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
                         "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n");
    // Excel allows 31 characters for a sheet name. The name is cut before the escaping, so an
    // escaped character counts once and is not cut in half.
    out += QStringLiteral("<Worksheet ss:Name=\"%1\">\n<Table>\n").arg(xmlEscaped(sheetName.left(31)));
    auto cell = [](const QString &type, const QString &text) {
        return QStringLiteral("<Cell><Data ss:Type=\"%1\">%2</Data></Cell>").arg(type, xmlEscaped(text));
    };
    out += QLatin1String("<Row>");
    for (int c = 1; c <= MaxCols(); ++c)
        out += cell(QStringLiteral("String"), m_sheet->headerDisplayText(c, 0));
    out += QLatin1String("</Row>\n");
    for (int r = 1; r <= MaxRows(); ++r) {
        out += QLatin1String("<Row>");
        for (int c = 1; c <= MaxCols(); ++c) {
            const CellStyle &s = cellStyle(c, r);
            const QString v = m_sheet->value(c, r);
            // Numeric cells are exported by value, so that they can be calculated with. Empty ones
            // go out as text, because an empty number is not valid there; other types use the text
            // shown.
            if (isNumericType(s.type) && !v.isEmpty())
                out += cell(QStringLiteral("Number"), v);
            else
                out += cell(QStringLiteral("String"), cellText(c, r));
        }
        out += QLatin1String("</Row>\n");
    }
    out += QLatin1String("</Table>\n</Worksheet>\n</Workbook>\n");
    return win::writeWholeFile(fileName, out.toUtf8(), why, {}, error);
}

}  // namespace grid
