/*
 * Keeps the cells, styles, combo lists and pictures of a spreadsheet and shows them to Qt views as
 * a table model. Sheet addresses count from 1, with row 0 and column 0 as headers, while Qt counts
 * from 0, so cell (1, 1) is index (0, 0). A cell holds its text, the id of a shared style and the
 * index of an optional extra record; a row gets its cells when one is first needed, and until then
 * the header or column style applies. Typed texts are normalised when stored and parsed again for
 * values and sorting. Methods that change texts call invalidateData before they signal the change.
 */
#include "platform/grid/SheetModel.h"

#include <QBrush>
#include <QColor>
#include <QDate>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/ui/SystemColors.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Locale.h"
#include "platform/vb/Strings.h"

namespace grid {

size_t qHash(const CellStyle &s, size_t seed)
{
    // Fields left out here, such as italic or fontSize, only lead to more collisions, as long as
    // the equality operator compares them.
    return qHashMulti(seed, s.type, s.hAlign, s.vAlign, s.bold, s.lock, s.foreColor, s.backColor, s.lockForeColor,
                      s.fontName, s.maxEditLen, s.buttonText, s.decimals, s.borderSides);
}

namespace {

// Extra header rows beyond this many are not kept.
constexpr int kMaxHeaderRows = 100;

bool isHeaderAddress(int row)
{
    // The first header row has two addresses, 0 and HeaderRow; further header rows are reached as
    // HeaderRow + 1 and up.
    return row == 0 || (row >= HeaderRow && row < HeaderRow + kMaxHeaderRows);
}

int headerIndex(int row)
{
    return row == 0 ? 0 : row - HeaderRow;
}

QString columnLetters(int col)
{
    QString s;
    // There is no digit for zero in this numbering, hence the n - 1: column 28 gives 27 % 26 = 1,
    // "B", then n = 27 / 26 = 1, "A", so "AB". Column 0 gives an empty text.
    for (int n = col; n > 0; n = (n - 1) / 26)
        s.prepend(QChar(u'A' + (n - 1) % 26));
    return s;
}

// Digit groups of a text: "31.12.2024" -> 31, 12, 2024 (as texts).
QList<QStringView> digitGroups(QStringView text)
{
    QList<QStringView> groups;
    qsizetype start = -1;
    // The loop runs one step past the end so that a group that closes the text is also added. The
    // groups are views into the text and must not outlive it.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool digit = i < text.size() && text.at(i).isDigit();
        if (digit && start < 0)
            start = i;
        else if (!digit && start >= 0) {
            groups.append(text.mid(start, i - start));
            start = -1;
        }
    }
    return groups;
}

int fullYear(int year, int digits)
{
    if (digits > 2)
        return year;
    // Years of one or two digits fall between 1930 and 2029: 29 becomes 2029 and 30 becomes 1930.
    // The digit count decides, not the value, so "0024" stays year 24.
    return year < 30 ? 2000 + year : 1900 + year;
}

// Columns may be set up before the sheet is sized; this far beyond it.
constexpr int kColumnsAhead = 2048;

// An explicit empty header text (a null text shows the default letters).
QString emptyText()
{
    return QStringLiteral("");
}

}  // namespace

SheetModel::SheetModel(QObject *parent) : QAbstractTableModel(parent)
{
    intern(CellStyle());  // 0: the default data style
    CellStyle header;
    header.type = CellTypeStaticText;
    header.hAlign = HAlignCenter;
    m_headerStyle = intern(header);
    // One more entry than there are rows, so that the index is the sheet's row number and entry 0
    // is the first header row. The columns are laid out in the same way.
    m_rows.resize(size_t(m_maxRows) + 1);
    m_cols.resize(size_t(m_maxCols) + 1);
    m_cols[0].style = m_headerStyle;
    m_extras.resize(1);  // index 0 stands for "none"
}

// ---- Styles ----

quint32 SheetModel::intern(const CellStyle &style)
{
    // Equal styles share one id, and the id is the position in m_styles. Cells, columns and the
    // font cache all hold ids, so an entry must never be removed or edited in place; a changed
    // style is interned as a new one.
    const auto it = m_styleIds.constFind(style);
    if (it != m_styleIds.constEnd())
        return it.value();
    const quint32 id = quint32(m_styles.size());
    m_styles.append(style);
    m_styleIds.insert(style, id);
    return id;
}

quint32 SheetModel::columnStyle(int col) const
{
    // Columns that have no record yet use the sheet's default style.
    return col >= 0 && size_t(col) < m_cols.size() ? m_cols[size_t(col)].style : m_defaultStyle;
}

quint32 SheetModel::styleId(int col, int row) const
{
    // A stored cell carries its full style and wins over everything else. Without one, header rows
    // use the header style and other rows that of their column.
    if (const Cell *cell = cellPtr(col, row))
        return cell->style;
    if (isHeaderAddress(row))
        return m_headerStyle;
    return columnStyle(col);
}

QFont SheetModel::fontFor(quint32 styleId) const
{
    // Fonts are kept per style id. This holds because an id always stands for the same style and
    // setBaseFont empties the cache.
    const auto it = m_fonts.constFind(styleId);
    if (it != m_fonts.constEnd())
        return it.value();
    const CellStyle &s = m_styles.at(styleId);
    QFont f = m_baseFont;
    if (!s.fontName.isEmpty())
        f.setFamily(s.fontName);
    if (s.fontSize > 0)
        f.setPointSizeF(s.fontSize);
    f.setBold(s.bold);
    f.setItalic(s.italic);
    f.setUnderline(s.underline);
    f.setStrikeOut(s.strikeout);
    m_fonts.insert(styleId, f);
    return f;
}

void SheetModel::setBaseFont(const QFont &font)
{
    m_baseFont = font;
    // Each cached font was built on the old base font.
    m_fonts.clear();
}

void SheetModel::setProtected(bool on)
{
    if (m_protect == on)
        return;
    m_protect = on;
    // Protection affects the lock colours and whether locked cells can be edited, so the whole
    // data area is announced as changed.
    if (m_maxRows > 0 && m_maxCols > 0)
        emit dataChanged(index(0, 0), index(m_maxRows - 1, m_maxCols - 1));
}

void SheetModel::setDefaultColors(quint32 fore, quint32 back)
{
    // Nothing is signalled here, so a view shows the new colours when it next paints.
    m_defaultFore = fore;
    m_defaultBack = back;
}

void SheetModel::resolveRange(const CellRange &range, int *c1, int *r1, int *c2, int *r2) const
{
    // A -1 at either end of an axis selects all of it without the header, 1 to the maximum.
    // Otherwise the ends are only put in order, so columns 5 to 2 become 2 to 5; they are not
    // limited to the sheet, which is left to the callers.
    if (range.col1 == -1 || range.col2 == -1) {
        *c1 = 1;
        *c2 = m_maxCols;
    } else {
        *c1 = std::min(range.col1, range.col2);
        *c2 = std::max(range.col1, range.col2);
    }
    if (range.row1 == -1 || range.row2 == -1) {
        *r1 = 1;
        *r2 = m_maxRows;
    } else {
        *r1 = std::min(range.row1, range.row2);
        *r2 = std::max(range.row1, range.row2);
    }
}

void SheetModel::changeStyle(const CellRange &range, const std::function<void(CellStyle &)> &change)
{
    // Maps each old style id to its new one, so the change is worked out once per distinct style
    // and not once per cell. A thousand cells sharing one style cost one call of change and 999
    // lookups.
    QHash<quint32, quint32> done;
    auto changed = [&](quint32 id) {
        const auto it = done.constFind(id);
        if (it != done.constEnd())
            return it.value();
        // This has to be a copy: interning the result may append to m_styles and move its entries.
        CellStyle s = m_styles.at(id);
        change(s);
        const quint32 to = intern(s);
        done.insert(id, to);
        return to;
    };
    const bool allRows = range.row1 == -1 || range.row2 == -1;
    const bool allCols = range.col1 == -1 || range.col2 == -1;
    int c1, r1, c2, r2;
    resolveRange(range, &c1, &r1, &c2, &r2);
    if (allRows) {
        if (allCols) {
            // The default is changed too, so that columns added later match. Column 0 is left out
            // and keeps the header look.
            m_defaultStyle = changed(m_defaultStyle);
            for (size_t c = 1; c < m_cols.size(); ++c)
                m_cols[c].style = changed(m_cols[c].style);
        } else {
            // Column records exist only up to the sheet's width or kColumnsAhead, whichever is
            // larger. A range beyond that changes nothing and signals nothing.
            if (c2 > std::max(m_maxCols, kColumnsAhead))
                return;
            ensureColumns(c2 + 1);
            for (int c = std::max(c1, 0); c <= c2; ++c)
                m_cols[size_t(c)].style = changed(m_cols[size_t(c)].style);
        }
        // Stored cells no longer look at their column, so they are changed one by one. Cells not
        // stored yet take the new column style by themselves and need no memory here.
        for (int r = 1; r <= m_maxRows; ++r) {
            Row &row = m_rows[size_t(r)];
            const int last = std::min<int>(allCols ? int(row.cells.size()) - 1 : c2, int(row.cells.size()) - 1);
            for (int c = std::max(c1, 0); c <= last; ++c)
                row.cells[size_t(c)].style = changed(row.cells[size_t(c)].style);
        }
    } else {
        for (int r = r1; r <= r2; ++r) {
            for (int c = std::max(c1, 0); c <= c2; ++c) {
                if (!inSheet(c, r))
                    continue;
                // A style for single cells has to be stored in them, so this creates the row's
                // cells where they are missing.
                Cell &cell = cellRef(c, r);
                cell.style = changed(cell.style);
            }
        }
    }
    cellsChanged(range);
}

// ---- Rows and cells ----

bool SheetModel::inSheet(int col, int row) const
{
    // Column 0 and the header rows count as inside. The maximum is included because addresses
    // start at 1.
    if (col < 0 || col > m_maxCols)
        return false;
    return isHeaderAddress(row) || (row >= 0 && row <= m_maxRows);
}

SheetModel::Row *SheetModel::rowPtr(int row)
{
    // Data rows are tested first. For an extra header row this variant creates the missing rows,
    // which can move the others, so a pointer to an extra header row should not be held across
    // another call.
    if (row >= 0 && row <= m_maxRows)
        return &m_rows[size_t(row)];
    if (!isHeaderAddress(row))
        return nullptr;
    const int n = headerIndex(row);
    if (n == 0)
        return &m_rows[0];
    if (size_t(n) > m_extraHeaders.size())
        m_extraHeaders.resize(size_t(n));
    // Extra headers are stored without the first one, which is m_rows[0]: HeaderRow + 2 is entry
    // 1.
    return &m_extraHeaders[size_t(n) - 1];
}

const SheetModel::Row *SheetModel::rowPtr(int row) const
{
    if (row >= 0 && row <= m_maxRows)
        return &m_rows[size_t(row)];
    if (!isHeaderAddress(row))
        return nullptr;
    const int n = headerIndex(row);
    if (n == 0)
        return &m_rows[0];
    // Reading creates nothing; an extra header row that was never written gives null.
    return size_t(n) <= m_extraHeaders.size() ? &m_extraHeaders[size_t(n) - 1] : nullptr;
}

const SheetModel::Cell *SheetModel::cellPtr(int col, int row) const
{
    const Row *r = rowPtr(row);
    // Null means that nothing was stored for this cell, not that the address is wrong. Callers
    // then fall back to an empty text and an inherited style.
    if (!r || col < 0 || size_t(col) >= r->cells.size())
        return nullptr;
    return &r->cells[size_t(col)];
}

SheetModel::Cell &SheetModel::cellRef(int col, int row)
{
    Row *r = rowPtr(row);
    // The row must exist, which callers make sure of with inSheet or a limited range; the
    // assertion is gone in release builds.
    Q_ASSERT(r && col >= 0);
    if (size_t(col) >= r->cells.size()) {
        const size_t from = r->cells.size();
        // The row grows to the full width of the sheet at once, so filling it cell by cell
        // allocates once. References to its cells become invalid when that happens.
        r->cells.resize(std::max<size_t>(size_t(col) + 1, size_t(m_maxCols) + 1));
        const bool header = isHeaderAddress(row);
        for (size_t c = from; c < r->cells.size(); ++c)
            r->cells[c].style = header ? m_headerStyle : columnStyle(int(c));
    }
    return r->cells[size_t(col)];
}

void SheetModel::ensureColumns(int count)
{
    // The count includes column 0, so callers pass the last column plus one. Column records are
    // only added here, never removed.
    if (size_t(count) > m_cols.size()) {
        const size_t from = m_cols.size();
        m_cols.resize(size_t(count));
        for (size_t c = from; c < m_cols.size(); ++c)
            m_cols[c].style = m_defaultStyle;
    }
}

void SheetModel::setMaxCols(int n)
{
    n = std::max(0, n);
    if (n == m_maxCols)
        return;
    if (n > m_maxCols) {
        beginInsertColumns(QModelIndex(), m_maxCols, n - 1);
        m_maxCols = n;
        // The extra entry is the header column 0.
        ensureColumns(n + 1);
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), n, m_maxCols - 1);
        m_maxCols = n;
        // The cells to the right are cut and their extra records freed, but the column records
        // stay. Widths, ids and styles are there again if the sheet grows later.
        forEachRow([this, n](Row &row, bool) { cutRowCells(row, n); });
        endRemoveColumns();
    }
    invalidateData();
}

void SheetModel::setMaxRows(int n)
{
    n = std::max(0, n);
    if (n == m_maxRows)
        return;
    if (n > m_maxRows) {
        beginInsertRows(QModelIndex(), m_maxRows, n - 1);
        m_maxRows = n;
        m_rows.resize(size_t(n) + 1);
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), n, m_maxRows - 1);
        // The extra records must be freed while the cells still exist, because the cells hold the
        // only indexes to them. Going from 10 rows to 7 frees sheet rows 8 to 10, which Qt knows
        // as 7 to 9.
        releaseRows(n + 1, m_maxRows);
        m_maxRows = n;
        m_rows.resize(size_t(n) + 1);
        endRemoveRows();
    }
    invalidateData();
}

void SheetModel::setHeaderRowCount(int n)
{
    // There is at least one header row. Texts of header rows beyond the new count are kept and
    // merely not shown.
    n = std::clamp(n, 1, kMaxHeaderRows);
    if (n == m_headerRows)
        return;
    m_headerRows = n;
    if (m_maxCols > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_maxCols - 1);
}

int SheetModel::dataRowCount() const
{
    // The last row with a text is searched from the bottom and then remembered, so repeated calls
    // cost nothing until m_dataRowsValid is reset.
    if (m_dataRowsValid)
        return m_dataRows;
    m_dataRows = 0;
    // A row found ends the outer loop too, because m_dataRows is then no longer 0. Texts in column
    // 0 are row headers and do not count.
    for (int r = m_maxRows; r >= 1 && m_dataRows == 0; --r) {
        const Row &row = m_rows[size_t(r)];
        const size_t last = std::min(row.cells.size(), size_t(m_maxCols) + 1);
        for (size_t c = 1; c < last; ++c) {
            if (!row.cells[c].text.isEmpty()) {
                m_dataRows = r;
                break;
            }
        }
    }
    m_dataRowsValid = true;
    return m_dataRows;
}

int SheetModel::dataColCount() const
{
    int last = 0;
    for (int r = 1; r <= m_maxRows; ++r) {
        const Row &row = m_rows[size_t(r)];
        const int end = std::min<int>(int(row.cells.size()) - 1, m_maxCols);
        // Each row is read from the right and only down to the best column so far. With last at 5,
        // a row of 8 columns is checked at 8, 7 and 6 only.
        for (int c = end; c > last; --c) {
            if (!row.cells[size_t(c)].text.isEmpty()) {
                last = c;
                break;
            }
        }
    }
    return last;
}

void SheetModel::cellsChanged(const CellRange &range)
{
    // One range can touch both headers and the data area, and Qt has a signal for each. Columns 0
    // to 3 of row 2 send a vertical header change for section 1 and a data change from index (1,
    // 0) to (1, 2).
    int c1, r1, c2, r2;
    resolveRange(range, &c1, &r1, &c2, &r2);
    const bool header = isHeaderAddress(r1) || isHeaderAddress(r2) || r1 < 0;
    if (header && m_maxCols > 0)
        emit headerDataChanged(Qt::Horizontal, std::clamp(c1 - 1, 0, m_maxCols - 1),
                               std::clamp(c2 - 1, 0, m_maxCols - 1));
    if (c1 <= 0 && m_maxRows > 0)
        emit headerDataChanged(Qt::Vertical, std::clamp(r1 - 1, 0, m_maxRows - 1),
                               std::clamp(r2 - 1, 0, m_maxRows - 1));
    // The data part is cut to the sheet, and nothing is sent if none is left, as for a change in
    // the headers alone.
    const int fc = std::max(c1, 1), lc = std::min(c2, m_maxCols);
    const int fr = std::max(r1, 1), lr = std::min(r2, m_maxRows);
    if (fc <= lc && fr <= lr)
        emit dataChanged(index(fr - 1, fc - 1), index(lr - 1, lc - 1));
}

// ---- Texts ----

QString SheetModel::text(int col, int row) const
{
    const Cell *cell = cellPtr(col, row);
    return cell ? cell->text : QString();
}

bool SheetModel::hasHeaderText(int col, int row) const
{
    const Cell *cell = cellPtr(col, row);
    // A null text means never set, an empty one means set to nothing. Only the first brings the
    // default letters or numbers back.
    return cell && !cell->text.isNull();
}

QString SheetModel::headerDisplayText(int col, int row) const
{
    // A text of its own wins, then the first header row shows letters and column 0 the row number.
    // The corner cell and further header rows have no default.
    if (hasHeaderText(col, row))
        return text(col, row);
    if (isHeaderAddress(row) && headerIndex(row) == 0 && col > 0)
        return columnLetters(col);
    if (col == 0 && row > 0)
        return QString::number(row);
    return QString();
}

void SheetModel::storeText(Cell &cell, int col, int row, const QString &text)
{
    const CellStyle &style = m_styles.at(cell.style);
    // The cell must be the one at col and row, since the combo list is looked up by address.
    cell.text = normalised(text, style);
    if (style.type == CellTypeComboBox) {
        // The selection follows the text.
        const int sel = cell.text.isEmpty() ? -1 : int(comboItems(col, row).indexOf(cell.text));
        // An existing record is updated even to -1, while a new one is made only for a text found
        // in the list. Combo cells without a selection so need no record.
        if (cell.extra)
            m_extras[cell.extra].curSel = sel;
        else if (sel >= 0)
            extraOf(cell).curSel = sel;
    }
}

void SheetModel::setText(int col, int row, const QString &text)
{
    if (!inSheet(col, row))
        return;
    Cell &cell = cellRef(col, row);
    // Headers take the text as given, without the formatting of a cell type.
    if (isHeaderAddress(row) || col == 0)
        cell.text = text.isNull() ? emptyText() : text;  // an explicit text, even an empty one
    else
        storeText(cell, col, row, text);
    invalidateData();
    cellsChanged({col, row, col, row});
}

QString SheetModel::value(int col, int row) const
{
    const QString t = text(col, row);
    // Turns the shown text into a form that does not depend on the cell's format: a date shown as
    // 31.12.2024 gives "12312024". A text that cannot be read as its type gives an empty value,
    // and a check box or button gives "1" or "0".
    const CellStyle &st = style(col, row);
    switch (st.type) {
    case CellTypeDate: {
        QDate d;
        return parseDate(t, st, &d) ? d.toString(u"MMddyyyy") : QString();
    }
    case CellTypeTime: {
        QTime tm;
        if (!parseTime(t, &tm))
            return QString();
        return tm.toString(st.timeSeconds ? u"HHmmss" : u"HHmm");
    }
    case CellTypeFloat:
    case CellTypeCurrency: {
        double v = 0;
        return parseNumber(t, st, &v) ? vb::NumberToText(v) : QString();
    }
    case CellTypeInteger: {
        double v = 0;
        return parseNumber(t, st, &v) ? QString::number(qint64(vb::RoundHalfEven(v))) : QString();
    }
    case CellTypeCheckBox:
    case CellTypeButton:
        return t == u"1" ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return t;
    }
}

void SheetModel::setValue(int col, int row, const QString &value)
{
    const CellStyle &st = style(col, row);
    // The counterpart of value(): it takes the neutral form and writes the text in the cell's own
    // format. A value in another form goes to setText as it is, which tries to read it as typed
    // text.
    const QString v = vb::Trim(value);
    switch (st.type) {
    case CellTypeDate:
        // Eight digits are month, day and year. "12312024" is 31 December 2024, while "13012024"
        // has no valid month and empties the cell.
        if (v.size() == 8 && std::all_of(v.begin(), v.end(), [](QChar c) { return c.isDigit(); })) {
            const QDate d(v.mid(4).toInt(), v.left(2).toInt(), v.mid(2, 2).toInt());
            setText(col, row, d.isValid() ? formatDate(d, st) : QString());
            return;
        }
        break;
    case CellTypeFloat:
    case CellTypeCurrency:
    case CellTypeInteger: {
        bool ok = false;
        const double d = v.toDouble(&ok);  // the value always has "." as decimal point
        if (ok) {
            // The number is written with the cell's own signs because setText parses it again by
            // the same style. With a decimal comma and two places, "1.5" is passed on as "1,50".
            setText(col, row, st.type == CellTypeInteger ? QString::number(qint64(vb::RoundHalfEven(d)))
                                                         : formatNumber(d, st));
            return;
        }
        break;
    }
    case CellTypeButton:
        setText(col, row, vb::Val(v) != 0 ? QStringLiteral("1") : QStringLiteral("0"));
        return;
    default:
        break;
    }
    setText(col, row, value);
}

void SheetModel::fillText(const CellRange &range, const QString &text)
{
    int c1, r1, c2, r2;
    resolveRange(range, &c1, &r1, &c2, &r2);
    // Emptying a data cell that was never stored is skipped, so clearing a large blank area does
    // not create its cells.
    for (int r = r1; r <= r2; ++r) {
        for (int c = std::max(c1, 0); c <= c2; ++c) {
            const bool header = isHeaderAddress(r) || c == 0;
            // An empty header text is a text too: it hides the default letters.
            if (!inSheet(c, r) || (text.isEmpty() && !header && !cellPtr(c, r)))
                continue;
            Cell &cell = cellRef(c, r);
            if (header)
                cell.text = text.isNull() ? emptyText() : text;
            else
                storeText(cell, c, r, text);
        }
    }
    invalidateData();
    cellsChanged(range);
}

QString SheetModel::clip(const CellRange &range) const
{
    const bool header0 = range.row1 == 0 || range.col1 == 0;
    int c1, r1, c2, r2;
    // A range that starts in a header is taken end by end, because resolveRange would turn 0 to -1
    // into 1 to the maximum and lose the header. Here it runs from 0 to the last row or column,
    // but reversed ends are not put in order.
    if (header0) {
        c1 = range.col1 == -1 ? 1 : range.col1;
        c2 = range.col2 == -1 ? m_maxCols : range.col2;
        r1 = range.row1 == -1 ? 1 : range.row1;
        r2 = range.row2 == -1 ? m_maxRows : range.row2;
    } else {
        resolveRange(range, &c1, &r1, &c2, &r2);
    }
    QString out;
    for (int r = r1; r <= r2; ++r) {
        for (int c = c1; c <= c2; ++c) {
            if (c > c1)
                out += QLatin1Char('\t');
            // Headers are copied as they are shown, default letters and row numbers included.
            out += (r == 0 || c == 0) ? headerDisplayText(c, r) : text(c, r);
        }
        out += QLatin1String("\r\n");
    }
    return out;
}

int SheetModel::setClip(const CellRange &range, QStringView text, bool skipLocked)
{
    int c1, r1, c2, r2;
    resolveRange(range, &c1, &r1, &c2, &r2);
    // The far end is cut to the sheet, so that what does not fit is dropped. The near end must lie
    // inside, or nothing is written.
    c2 = std::min(c2, m_maxCols);
    if (!isHeaderAddress(r2))
        r2 = std::min(r2, m_maxRows);
    if (c1 < 0 || c1 > c2 || (r1 > r2) || !inSheet(c1, r1))
        return 0;
    int col = c1, row = r1, written = 0;
    Row *current = nullptr;
    // Writes one field at the current position. Fields right of the range are ignored, and a
    // locked cell is passed over without being counted, while the caller still moves on to the
    // next column.
    auto put = [&](QStringView v) {
        if (col > c2)
            return;
        if (!current) {
            current = rowPtr(row);
            if (!current)
                return;
            // This gives the row cells up to c2, the last column a field can reach, so the direct
            // access below stays within the vector for the rest of the line.
            cellRef(c2, row);  // materialise the row once
        }
        Cell &cell = current->cells[size_t(col)];
        const CellStyle &st = m_styles.at(cell.style);
        if (skipLocked && m_protect && st.lock)
            return;
        if (isHeaderAddress(row) || col == 0)
            cell.text = v.isEmpty() ? emptyText() : v.toString();
        else if ((st.type == CellTypeEdit || st.type == CellTypeStaticText) && v.size() <= st.maxEditLen)
            cell.text = v.toString();
        else
            storeText(cell, col, row, v.toString());
        ++written;
    };
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Tabs end a field and line breaks end a row. The text 1, tab, 2, line break, 3 pasted at (1,
    // 1) into a large enough range fills (1, 1), (2, 1) and (1, 2) and returns 3. Cells for which
    // the text has no field keep their content.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (ch == u'\t') {
            put(text.mid(start, i - start));
            ++col;
            start = i + 1;
        } else if (ch == u'\r' || ch == u'\n') {
            put(text.mid(start, i - start));
            // A CR followed by LF is one line break; otherwise each line would be followed by an
            // empty row.
            if (ch == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
            col = c1;
            current = nullptr;
            if (++row > r2)
                break;
        }
    }
    // The last line may lack a line break. If the text ends with one, start equals n and no
    // further row is touched.
    if (start < n && row <= r2)
        put(text.mid(start));
    invalidateData();
    cellsChanged({c1, r1, c2, r2});
    return written;
}

void SheetModel::clearRange(const CellRange &range, bool dataOnly)
{
    int c1, r1, c2, r2;
    resolveRange(range, &c1, &r1, &c2, &r2);
    for (int r = r1; r <= r2; ++r) {
        Row *row = rowPtr(r);
        if (!row)
            continue;
        // Only stored cells need clearing; the others are empty already and show the inherited
        // style.
        const int last = std::min<int>(c2, int(row->cells.size()) - 1);
        for (int c = std::max(c1, 0); c <= last; ++c) {
            Cell &cell = row->cells[size_t(c)];
            cell.text = QString();
            // Clearing data keeps the style, the combo list and the picture and drops the text and
            // the selection. A full clear also frees the extra record and goes back to the header
            // or column style.
            if (dataOnly) {
                if (cell.extra)
                    m_extras[cell.extra].curSel = -1;
            } else {
                releaseExtra(cell.extra);
                cell.style = isHeaderAddress(r) ? m_headerStyle : columnStyle(c);
            }
        }
    }
    invalidateData();
    cellsChanged(range);
}

// ---- Typed texts ----

QChar SheetModel::decimalCharOf(const CellStyle &style)
{
    // A zero character means that the style sets none and the locale decides.
    return style.decimalChar ? QChar(style.decimalChar) : vb::currentLocale().decimal;
}

bool SheetModel::parseNumber(const QString &text, const CellStyle &style, double *value)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar dec = decimalCharOf(style);
    // Group signs must go before the decimal sign is replaced, or a dot put in as decimal point
    // would be removed with them: "1.234,50" becomes "1234,50" and then "1234.50". If both signs
    // are the same, it is read as the decimal sign.
    if (style.separator) {
        const QChar sep = style.separatorChar ? QChar(style.separatorChar) : vb::currentLocale().thousands;
        if (sep != dec)
            t.remove(sep);
    }
    if (dec != u'.')
        t.replace(dec, u'.');
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok) {
        *value = d;
        return true;
    }
    // Other ways to write a number are left to IsNumericText, which gets the text as it was typed.
    return vb::IsNumericText(text, value);
}

QString SheetModel::formatNumber(double value, const CellStyle &style)
{
    const int decimals = std::clamp<int>(style.decimals, 0, 14);
    // The digits come from the absolute value and the sign is added last, so grouping never meets
    // a minus.
    QString s = QString::number(std::fabs(value), 'f', decimals);
    const qsizetype point = s.indexOf(u'.');
    QString whole = point < 0 ? s : s.left(point);
    const QString frac = point < 0 ? QString() : s.mid(point + 1);
    if (style.separator) {
        const QChar sep = style.separatorChar ? QChar(style.separatorChar) : vb::currentLocale().thousands;
        // Working from the right keeps the positions still to come valid: "1234567" gets a sign at
        // 4 and then at 1, giving 1.234.567 with a dot. Three digits or fewer get none.
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, sep);
    }
    QString out = whole;
    if (!frac.isEmpty())
        out += decimalCharOf(style) + frac;
    // The rounded digits are tested, not the value, so -0.001 with two places is shown without a
    // minus.
    const bool zero = std::all_of(s.begin(), s.end(), [](QChar c) { return c == u'0' || c == u'.'; });
    if (value < 0 && !zero)
        out.prepend(u'-');
    return out;
}

bool SheetModel::parseDate(const QString &text, const CellStyle &style, QDate *date)
{
    // Only the digits matter, so any sign can stand between the parts. Accepted are three groups,
    // two groups for a date in this year, or one group of six or eight digits. The result is
    // written only on success.
    const QList<QStringView> g = digitGroups(text);
    int d = 0, m = 0, y = 0, yDigits = 4;
    // Assigns the three parts in the order of the cell's date format and notes how many digits the
    // year had, which fullYear needs.
    auto fromParts = [&](QStringView a, QStringView b, QStringView c) {
        switch (style.dateFormat) {
        case DateMMDDYY:
            m = a.toInt(), d = b.toInt(), y = c.toInt(), yDigits = int(c.size());
            break;
        case DateYYMMDD:
            y = a.toInt(), yDigits = int(a.size()), m = b.toInt(), d = c.toInt();
            break;
        default:
            d = a.toInt(), m = b.toInt(), y = c.toInt(), yDigits = int(c.size());
            break;
        }
    };
    if (g.size() == 3) {
        fromParts(g[0], g[1], g[2]);
    } else if (g.size() == 2 && style.dateFormat != DateYYMMDD) {
        // Day and month of this year.
        fromParts(g[0], g[1], QStringView());
        // The empty third part has set the year to 0, so the current one is put in afterwards.
        y = vb::Year(vb::Date());
        yDigits = 4;
    } else if (g.size() == 1 && (g[0].size() == 6 || g[0].size() == 8)) {
        const QStringView s = g[0];
        // What is left after two digits each for month and day is the year, 2 or 4 digits. With
        // the year first, "241231" splits into 24, 12 and 31 and gives 31 December 2024.
        const int yl = int(s.size()) - 4;
        if (style.dateFormat == DateYYMMDD)
            fromParts(s.left(yl), s.mid(yl, 2), s.mid(yl + 2));
        else
            fromParts(s.left(2), s.mid(2, 2), s.mid(4));
    } else {
        return false;
    }
    const QDate result(fullYear(y, yDigits), m, d);
    // QDate refuses days that do not exist, such as 31 February.
    if (!result.isValid())
        return false;
    *date = result;
    return true;
}

QString SheetModel::formatDate(const QDate &date, const CellStyle &style)
{
    const QString sep = vb::currentLocale().dateSeparator;
    const QString dd = QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
    const QString mm = QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
    const QString yy = style.dateCentury ? QString::number(date.year())
                                         : QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
    switch (style.dateFormat) {
    case DateMMDDYY:
        return mm + sep + dd + sep + yy;
    case DateYYMMDD:
        return yy + sep + mm + sep + dd;
    case DateDDMONYY: {
        const QStringList &months = vb::currentLocale().monthAbbreviations;
        // The month number stands in if the locale lists fewer abbreviations.
        const QString mon = date.month() <= months.size() ? months.at(date.month() - 1) : mm;
        return dd + QLatin1Char('-') + mon + QLatin1Char('-') + yy;
    }
    default:
        return dd + sep + mm + sep + yy;
    }
}

bool SheetModel::parseTime(const QString &text, QTime *time)
{
    const QList<QStringView> g = digitGroups(text);
    int h = 0, n = 0, s = 0;
    // With separators the seconds may be missing: "7:5" is 07:05. Without them the length decides:
    // "12" is 12:00, "930" is 09:30 and "093015" is 09:30:15, while five digits are refused.
    if (g.size() >= 2) {
        h = g[0].toInt(), n = g[1].toInt(), s = g.size() > 2 ? g[2].toInt() : 0;
    } else if (g.size() == 1) {
        const QStringView v = g[0];
        if (v.size() <= 2)
            h = v.toInt();
        else if (v.size() <= 4)
            h = v.left(v.size() - 2).toInt(), n = v.right(2).toInt();
        else if (v.size() == 6)
            h = v.left(2).toInt(), n = v.mid(2, 2).toInt(), s = v.right(2).toInt();
        else
            return false;
    } else {
        return false;
    }
    const QTime result(h, n, s);
    if (!result.isValid())
        return false;
    *time = result;
    return true;
}

QString SheetModel::formatTime(const QTime &time, const CellStyle &style)
{
    const QString sep = vb::currentLocale().timeSeparator;
    QString out = time.toString(u"HH") + sep + time.toString(u"mm");
    if (style.timeSeconds)
        out += sep + time.toString(u"ss");
    return out;
}

QString SheetModel::normalised(const QString &text, const CellStyle &style)
{
    // Brings a typed text into the form of its cell type. A text that does not parse as a date,
    // time or number is kept as typed, so the input is not lost, and a blank one becomes null.
    switch (style.type) {
    case CellTypeDate: {
        QDate d;
        if (vb::Trim(text).isEmpty())
            return QString();
        return parseDate(text, style, &d) ? formatDate(d, style) : text;
    }
    case CellTypeTime: {
        QTime t;
        if (vb::Trim(text).isEmpty())
            return QString();
        return parseTime(text, &t) ? formatTime(t, style) : text;
    }
    case CellTypeFloat:
    case CellTypeCurrency:
    case CellTypeInteger: {
        double v = 0;
        if (vb::Trim(text).isEmpty())
            return QString();
        if (!parseNumber(text, style, &v))
            return text;
        return style.type == CellTypeInteger ? QString::number(qint64(vb::RoundHalfEven(v))) : formatNumber(v, style);
    }
    case CellTypeCheckBox: {
        const QString t = vb::Trim(text);
        if (t.isEmpty())
            return QString();
        double v = 0;
        // Any number but 0 means checked, so "-1" is stored as "1"; a text that is no number is
        // stored as "0".
        return vb::IsNumericText(t, &v) && v != 0 ? QStringLiteral("1") : QStringLiteral("0");
    }
    case CellTypeEdit:
    case CellTypeStaticText:
        // A negative maximum length counts as 0 and leaves an empty text.
        return text.size() > style.maxEditLen ? text.left(std::max(0, style.maxEditLen)) : text;
    default:
        return text;
    }
}

// ---- Columns and rows ----

bool SheetModel::hasColWidth(int col) const
{
    // A negative width means that none was set and the default applies; 0 is a width of its own.
    // Row heights work the same way.
    return col >= 0 && size_t(col) < m_cols.size() && m_cols[size_t(col)].width >= 0;
}

bool SheetModel::hasRowHeight(int row) const
{
    const Row *r = rowPtr(row);
    return r && r->height >= 0;
}

double SheetModel::colWidth(int col) const
{
    if (col >= 0 && size_t(col) < m_cols.size() && m_cols[size_t(col)].width >= 0)
        return m_cols[size_t(col)].width;
    // The row header column has its own default of 4 units and does not follow the default for
    // data columns.
    return col == 0 ? 4 : m_defaultColWidth;
}

void SheetModel::setColWidth(int col, double units)
{
    units = std::max(0.0, units);
    // Column -1 sets the default and removes the widths of all data columns, so they follow it.
    // Column 0 keeps its own.
    if (col == -1) {
        m_defaultColWidth = units;
        for (size_t c = 1; c < m_cols.size(); ++c)
            m_cols[c].width = -1;
    } else if (col >= 0 && col <= std::max(m_maxCols, kColumnsAhead)) {
        ensureColumns(col + 1);
        m_cols[size_t(col)].width = units;
    } else {
        return;
    }
    emit colWidthChanged(col);
}

double SheetModel::rowHeight(int row) const
{
    const Row *r = rowPtr(row);
    return r && r->height >= 0 ? r->height : m_defaultRowHeight;
}

void SheetModel::setRowHeight(int row, double units)
{
    units = std::max(0.0, units);
    // Row -1 sets the default and removes the heights of the data rows; header rows keep theirs.
    if (row == -1) {
        m_defaultRowHeight = units;
        for (int r = 1; r <= m_maxRows; ++r)
            m_rows[size_t(r)].height = -1;
    } else if (Row *r = rowPtr(row)) {
        r->height = units;
    } else {
        return;
    }
    emit rowHeightChanged(row);
}

void SheetModel::setDefaultColWidth(double units)
{
    // Unlike setColWidth with -1, this leaves widths set for single columns as they are.
    m_defaultColWidth = std::max(0.0, units);
    emit colWidthChanged(-1);
}

void SheetModel::setDefaultRowHeight(double units)
{
    m_defaultRowHeight = std::max(0.0, units);
    emit rowHeightChanged(-1);
}

QString SheetModel::colId(int col) const
{
    return col >= 0 && size_t(col) < m_cols.size() ? m_cols[size_t(col)].id : QString();
}

void SheetModel::setColId(int col, const QString &id)
{
    // An id can be given before the sheet is wide enough, within the same limit as for widths.
    if (col < 0 || col > std::max(m_maxCols, kColumnsAhead))
        return;
    ensureColumns(col + 1);
    m_cols[size_t(col)].id = id;
}

int SheetModel::colFromId(const QString &id) const
{
    if (id.isEmpty())
        return 0;
    // The first match counts, without regard to case. Columns set up ahead of the sheet's size are
    // searched too, and 0, the header column, means not found.
    for (size_t c = 1; c < m_cols.size(); ++c) {
        if (m_cols[c].id.compare(id, Qt::CaseInsensitive) == 0)
            return int(c);
    }
    return 0;
}

// ---- Combo lists and pictures ----

quint32 SheetModel::newExtra()
{
    return newExtra(Extra());
}

quint32 SheetModel::newExtra(const Extra &copyFrom)
{
    // Freed records are used again before the list grows. Growing can move the records, so a
    // reference to one must not be held across this call.
    if (!m_freeExtras.empty()) {
        const quint32 i = m_freeExtras.back();
        m_freeExtras.pop_back();
        m_extras[i] = copyFrom;
        return i;
    }
    m_extras.push_back(copyFrom);
    return quint32(m_extras.size() - 1);
}

void SheetModel::releaseExtra(quint32 &index)
{
    // Index 0 stands for none, so it is never freed. The caller's index is set to 0, which keeps
    // one record from being put on the free list twice, and overwriting it lets go of its list and
    // picture.
    if (index) {
        m_extras[index] = Extra();
        m_freeExtras.push_back(index);
        index = 0;
    }
}

SheetModel::Extra &SheetModel::extraOf(Cell &cell)
{
    // The record is made on first use; the const variant below returns null instead.
    if (!cell.extra)
        cell.extra = newExtra();
    return m_extras[cell.extra];
}

const SheetModel::Extra *SheetModel::extraOf(const Cell &cell) const
{
    return cell.extra ? &m_extras[cell.extra] : nullptr;
}

QStringList SheetModel::comboItems(int col, int row) const
{
    // The cell's own list comes first, even when it is empty, then that of the column. Header rows
    // do not use the column's list.
    if (const Cell *cell = cellPtr(col, row)) {
        if (const Extra *x = extraOf(*cell); x && x->ownItems)
            return x->items;
    }
    if (!isHeaderAddress(row) && col >= 0 && size_t(col) < m_cols.size() && m_cols[size_t(col)].extra)
        return m_extras[m_cols[size_t(col)].extra].items;
    return {};
}

void SheetModel::setComboItems(int col, int row, const QStringList &items)
{
    if (row == -1) {
        // The whole column: its list, and cells drop lists of their own.
        if (col < 0 || col > m_maxCols)
            return;
        ensureColumns(col + 1);
        if (!m_cols[size_t(col)].extra)
            m_cols[size_t(col)].extra = newExtra();
        m_extras[m_cols[size_t(col)].extra].items = items;
        for (int r = 1; r <= m_maxRows; ++r) {
            Row &rw = m_rows[size_t(r)];
            // Only the flag is cleared, because the record may also hold the cell's selection and
            // picture.
            if (size_t(col) < rw.cells.size() && rw.cells[size_t(col)].extra)
                m_extras[rw.cells[size_t(col)].extra].ownItems = false;
        }
        cellsChanged({col, -1, col, -1});
        return;
    }
    if (!inSheet(col, row))
        return;
    Extra &x = extraOf(cellRef(col, row));
    x.items = items;
    x.ownItems = true;
    // A selection past the end of the new list is dropped: 4 with three items becomes -1. The
    // cell's text is not changed here.
    if (x.curSel >= int(items.size()))
        x.curSel = -1;
    cellsChanged({col, row, col, row});
}

void SheetModel::removeComboItem(int col, int row, int index)
{
    if (!inSheet(col, row))
        return;
    // The list is a copy and may come from the column. Storing it below makes it the cell's own,
    // so other cells of the column keep all items.
    QStringList items = comboItems(col, row);
    int sel = comboCurSel(col, row);
    // A negative index removes all items. Otherwise the selection stays on the same item: with 3
    // selected, removing item 1 moves it to 2.
    if (index < 0) {
        items.clear();
        sel = -1;
    } else if (index < items.size()) {
        items.removeAt(index);
        if (sel == index)
            sel = -1;
        else if (sel > index)
            --sel;
    }
    setComboItems(col, row, items);
    // The selection has to be set after the list, since setComboItems may have reset it. With four
    // items, 3 selected and item 1 removed, it finds 3 outside the new list of three and stores
    // -1; this puts the right 2 in.
    extraOf(cellRef(col, row)).curSel = sel;
    if (sel < 0)
        cellRef(col, row).text = QString();
    invalidateData();
    cellsChanged({col, row, col, row});
}

int SheetModel::comboCurSel(int col, int row) const
{
    if (const Cell *cell = cellPtr(col, row)) {
        if (const Extra *x = extraOf(*cell))
            return x->curSel;
    }
    return -1;
}

void SheetModel::setComboCurSel(int col, int row, int index)
{
    if (!inSheet(col, row))
        return;
    const QStringList items = comboItems(col, row);
    // An index outside the list means no selection, which also empties the text.
    if (index < 0 || index >= int(items.size()))
        index = -1;
    Cell &cell = cellRef(col, row);
    extraOf(cell).curSel = index;
    // The text is set directly, since the selection is already known and need not be searched
    // again.
    cell.text = index < 0 ? QString() : items.at(index);
    invalidateData();
    cellsChanged({col, row, col, row});
}

QPixmap SheetModel::picture(int col, int row) const
{
    if (const Cell *cell = cellPtr(col, row)) {
        if (const Extra *x = extraOf(*cell))
            return x->picture;
    }
    return {};
}

void SheetModel::setPicture(int col, int row, const QPixmap &picture)
{
    if (!inSheet(col, row))
        return;
    extraOf(cellRef(col, row)).picture = picture;
    cellsChanged({col, row, col, row});
}

// ---- Structure ----

// How many of `count` rows (columns) from `at` lie in a sheet of `size`.
int SheetModel::spanIn(int at, int count, int size)
{
    // A start outside the sheet gives 0, and a count that is too large is cut: 5 rows from row 9
    // of 10 give 2.
    return at < 1 || at > size || count < 1 ? 0 : std::min(count, size - at + 1);
}

void SheetModel::releaseRows(int from, int to)
{
    // Both ends are sheet rows and included. This has to run before the rows leave m_rows, or
    // their extra records would never be used again.
    for (int r = from; r <= to; ++r)
        for (Cell &cell : m_rows[size_t(r)].cells)
            releaseExtra(cell.extra);
}

void SheetModel::forEachRow(const std::function<void(Row &row, bool header)> &f)
{
    // Header rows are included so that column changes move the header cells together with the data
    // below.
    for (size_t r = 0; r < m_rows.size(); ++r)
        f(m_rows[r], r == 0);
    for (Row &row : m_extraHeaders)
        f(row, true);
}

// Structural changes keep the sheet's size: Qt hears of the rows (columns)
// that leave and of those that come in, in that order.
void SheetModel::insertRows(int row, int count)
{
    count = spanIn(row, count, m_maxRows);
    if (count == 0)
        return;
    const int total = m_maxRows;
    // Inserting 2 rows at row 3 of 10 drops rows 9 and 10, Qt's 8 to 9, and then adds Qt's 2 to 3,
    // so the old row 3 becomes row 5. m_maxRows is changed between each begin and end, because
    // views ask for the row count in reaction to them.
    beginRemoveRows(QModelIndex(), total - count, total - 1);
    releaseRows(total - count + 1, total);
    m_rows.resize(size_t(total - count) + 1);
    m_maxRows = total - count;
    endRemoveRows();
    beginInsertRows(QModelIndex(), row - 1, row + count - 2);
    m_rows.insert(m_rows.begin() + row, size_t(count), Row());
    m_maxRows = total;
    endInsertRows();
    invalidateData();
}

void SheetModel::deleteRows(int row, int count)
{
    count = spanIn(row, count, m_maxRows);
    if (count == 0)
        return;
    const int total = m_maxRows;
    // Here the order is natural: the rows leave, those below move up, and empty rows fill the end
    // so that the size stays the same.
    beginRemoveRows(QModelIndex(), row - 1, row + count - 2);
    releaseRows(row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    m_maxRows = total - count;
    endRemoveRows();
    beginInsertRows(QModelIndex(), total - count, total - 1);
    m_rows.resize(size_t(total) + 1);
    m_maxRows = total;
    endInsertRows();
    invalidateData();
}

void SheetModel::cutRowCells(Row &row, int cols)
{
    // Column 0 is kept besides the given number of columns, hence the + 1.
    if (row.cells.size() > size_t(cols) + 1) {
        for (size_t c = size_t(cols) + 1; c < row.cells.size(); ++c)
            releaseExtra(row.cells[c].extra);
        row.cells.resize(size_t(cols) + 1);
    }
}

void SheetModel::insertCols(int col, int count)
{
    count = spanIn(col, count, m_maxCols);
    if (count == 0)
        return;
    const int total = m_maxCols;
    ensureColumns(total + 1);
    beginRemoveColumns(QModelIndex(), total - count, total - 1);
    m_maxCols = total - count;
    // The cells pushed over the right edge are removed first, so that rows are no wider than the
    // sheet after the insertion.
    forEachRow([this](Row &row, bool) { cutRowCells(row, m_maxCols); });
    endRemoveColumns();
    beginInsertColumns(QModelIndex(), col - 1, col + count - 2);
    Column fresh;
    fresh.style = m_defaultStyle;
    m_cols.insert(m_cols.begin() + col, size_t(count), fresh);
    forEachRow([&](Row &row, bool header) {
        // A row whose stored cells end before this column has nothing to move. Its cells take the
        // new column styles when they are made.
        if (row.cells.size() <= size_t(col))
            return;
        Cell blank;
        blank.style = header ? m_headerStyle : m_defaultStyle;
        row.cells.insert(row.cells.begin() + col, size_t(count), blank);
    });
    m_maxCols = total;
    endInsertColumns();
    invalidateData();
}

void SheetModel::deleteCols(int col, int count)
{
    count = spanIn(col, count, m_maxCols);
    if (count == 0)
        return;
    const int total = m_maxCols;
    ensureColumns(total + 1);
    beginRemoveColumns(QModelIndex(), col - 1, col + count - 2);
    // The columns' combo lists are records too and must be freed before the column records are
    // erased.
    for (int c = col; c < col + count; ++c)
        releaseExtra(m_cols[size_t(c)].extra);
    m_cols.erase(m_cols.begin() + col, m_cols.begin() + col + count);
    forEachRow([&](Row &row, bool) {
        if (row.cells.size() <= size_t(col))
            return;
        // A row may have fewer stored cells than the columns deleted, so the end is limited to
        // what it has.
        const size_t last = std::min(row.cells.size(), size_t(col + count));
        for (size_t c = size_t(col); c < last; ++c)
            releaseExtra(row.cells[c].extra);
        row.cells.erase(row.cells.begin() + col, row.cells.begin() + qsizetype(last));
    });
    m_maxCols = total - count;
    endRemoveColumns();
    beginInsertColumns(QModelIndex(), total - count, total - 1);
    m_maxCols = total;
    // Adds default columns at the right edge for those taken out.
    ensureColumns(total + 1);
    endInsertColumns();
    invalidateData();
}

void SheetModel::copyRange(const CellRange &range, int col, int row)
{
    int c1, r1, c2, r2;
    resolveRange(range, &c1, &r1, &c2, &r2);
    // The whole source is read before anything is written, since source and target may overlap.
    // The style is the one in effect, so cells that were never stored are copied with their
    // inherited look.
    struct Copied {
        QString text;
        quint32 style;
        Extra extra;
        bool hasExtra;
    };
    std::vector<Copied> buffer;
    buffer.reserve(size_t(c2 - c1 + 1) * size_t(r2 - r1 + 1));
    for (int r = r1; r <= r2; ++r) {
        for (int c = c1; c <= c2; ++c) {
            const Cell *cell = cellPtr(c, r);
            const Extra *x = cell ? extraOf(*cell) : nullptr;
            buffer.push_back({text(c, r), styleId(c, r), x ? *x : Extra(), x != nullptr});
        }
    }
    size_t i = 0;
    for (int r = r1; r <= r2; ++r) {
        // The buffer index advances with the column even when a target outside the sheet is
        // skipped; otherwise all later cells would receive the wrong content.
        for (int c = c1; c <= c2; ++c, ++i) {
            const int tc = col + (c - c1), tr = row + (r - r1);
            if (!inSheet(tc, tr))
                continue;
            Cell &target = cellRef(tc, tr);
            target.text = buffer[i].text;
            target.style = buffer[i].style;
            releaseExtra(target.extra);
            // Each cell gets a record of its own. If two shared one, freeing it for the first
            // would leave the second pointing to a reused record.
            if (buffer[i].hasExtra)
                target.extra = newExtra(buffer[i].extra);
        }
    }
    invalidateData();
    cellsChanged({col, row, col + (c2 - c1), row + (r2 - r1)});
}

void SheetModel::moveRange(const CellRange &range, int col, int row)
{
    int c1, r1, c2, r2;
    resolveRange(range, &c1, &r1, &c2, &r2);
    copyRange(range, col, row);
    const int tc2 = col + (c2 - c1), tr2 = row + (r2 - r1);
    for (int r = r1; r <= r2; ++r) {
        for (int c = c1; c <= c2; ++c) {
            // Cells that are also in the target already hold the moved content and must not be
            // cleared. Moving columns 1 to 3 to column 2 clears only column 1.
            if (c >= col && c <= tc2 && r >= row && r <= tr2)
                continue;
            if (Row *rw = rowPtr(r); rw && size_t(c) < rw->cells.size()) {
                Cell &cell = rw->cells[size_t(c)];
                cell.text = QString();
                releaseExtra(cell.extra);
                cell.style = isHeaderAddress(r) ? m_headerStyle : columnStyle(c);
            }
        }
    }
    invalidateData();
    cellsChanged({c1, r1, c2, r2});
}

void SheetModel::sort(const CellRange &range, SortBy by, int key, SortOrder order)
{
    if (order == SortNone)
        return;
    int c1, r1, c2, r2;
    resolveRange(range, &c1, &r1, &c2, &r2);
    c2 = std::min(c2, m_maxCols);
    r2 = std::min(r2, m_maxRows);
    if (c1 < 1 || r1 < 1 || c1 > c2 || r1 > r2)
        return;
    // Sorting by row orders rows by the texts in column key; otherwise columns are ordered by the
    // texts in row key. Only the cells inside the range move.
    const bool rows = by == SortByRow;
    const int first = rows ? r1 : c1, last = rows ? r2 : c2;
    struct Key {
        int pos;
        QString text;
        bool blank;
        bool number;
        double value;
    };
    std::vector<Key> keys;
    for (int p = first; p <= last; ++p) {
        const int c = rows ? key : p, r = rows ? p : key;
        const QString t = text(c, r);
        const CellStyle &st = style(c, r);
        Key k{p, t, vb::Trim(t).isEmpty(), false, 0};
        // Numbers, dates and times are compared by value, so 9 comes before 10; dates count as day
        // numbers and times as milliseconds. A text that does not parse stays a text.
        if (!k.blank) {
            QDate d;
            QTime tm;
            if (isNumericType(st.type))
                k.number = parseNumber(t, st, &k.value);
            else if (st.type == CellTypeDate && parseDate(t, st, &d))
                k.number = true, k.value = double(d.toJulianDay());
            else if (st.type == CellTypeTime && parseTime(t, &tm))
                k.number = true, k.value = tm.msecsSinceStartOfDay();
        }
        keys.push_back(k);
    }
    const bool descending = order == SortDescending;
    std::stable_sort(keys.begin(), keys.end(), [descending](const Key &a, const Key &b) {
        // Blank entries come last in both directions. Numbers come before texts when ascending and
        // after them when descending, and equal entries keep their order because the sort is
        // stable.
        if (a.blank != b.blank)
            return !a.blank;
        if (a.blank)
            return false;
        int cmp;
        if (a.number && b.number)
            cmp = a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
        else if (a.number != b.number)
            cmp = a.number ? -1 : 1;
        else
            cmp = a.text.compare(b.text, Qt::CaseInsensitive);
        return descending ? cmp > 0 : cmp < 0;
    });
    // Take the cells of the range out in the old order and put them back sorted.
    std::vector<std::vector<Cell>> lines;
    for (int p = first; p <= last; ++p) {
        std::vector<Cell> line;
        for (int q = rows ? c1 : r1; q <= (rows ? c2 : r2); ++q) {
            const int c = rows ? q : p, r = rows ? p : q;
            // Moving the whole cell takes its style and extra record along. No record has to be
            // freed, since every cell taken out is put back exactly once.
            line.push_back(std::move(cellRef(c, r)));
        }
        lines.push_back(std::move(line));
    }
    for (int p = first; p <= last; ++p) {
        std::vector<Cell> &line = lines[size_t(keys[size_t(p - first)].pos - first)];
        size_t i = 0;
        for (int q = rows ? c1 : r1; q <= (rows ? c2 : r2); ++q, ++i) {
            const int c = rows ? q : p, r = rows ? p : q;
            cellRef(c, r) = std::move(line[i]);
        }
    }
    invalidateData();
    cellsChanged({c1, r1, c2, r2});
}

// ---- Qt model ----

int SheetModel::rowCount(const QModelIndex &parent) const
{
    // The cells of a table have no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : m_maxRows;
}

int SheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_maxCols;
}

namespace {
int alignmentFlags(const CellStyle &s)
{
    int h = s.hAlign;
    // A negative alignment means none was set: numbers then go to the right and everything else to
    // the left.
    if (h < 0)
        h = isNumericType(s.type) ? HAlignRight : HAlignLeft;
    const int hf = h == HAlignRight ? Qt::AlignRight : (h == HAlignCenter ? Qt::AlignHCenter : Qt::AlignLeft);
    const int vf = s.vAlign == VAlignTop ? Qt::AlignTop : (s.vAlign == VAlignBottom ? Qt::AlignBottom : Qt::AlignVCenter);
    return hf | vf;
}
}  // namespace

QVariant SheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int col = index.column() + 1, row = index.row() + 1;
    const quint32 id = styleId(col, row);
    const CellStyle &s = m_styles.at(id);
    switch (role) {
    case Qt::DisplayRole:
        switch (s.type) {
        // Check boxes and pictures give no display text, but their stored text is still available
        // under the edit role.
        case CellTypeCheckBox:
        case CellTypePicture:
            return {};
        case CellTypeButton:
            return s.buttonText;
        default:
            return text(col, row);
        }
    case Qt::EditRole:
        return text(col, row);
    case Qt::FontRole:
        return fontFor(id);
    case Qt::ForegroundRole: {
        const bool locked = m_protect && s.lock;
        // The lock colour counts only while the sheet is protected, the cell is locked and the
        // colour is set. Then comes the cell's own colour and last the sheet's default.
        const quint32 c = locked && s.lockForeColor != DefaultColor ? s.lockForeColor : s.foreColor;
        return QBrush(ui::fromColorRef(c == DefaultColor ? m_defaultFore : c));
    }
    case Qt::BackgroundRole: {
        const bool locked = m_protect && s.lock;
        const quint32 c = locked && s.lockBackColor != DefaultColor ? s.lockBackColor : s.backColor;
        // With no colour set in the cell or the sheet, an invalid value leaves the background to
        // the view.
        if (c == DefaultColor)
            return m_defaultBack == DefaultColor ? QVariant() : QVariant(QBrush(ui::fromColorRef(m_defaultBack)));
        return QBrush(ui::fromColorRef(c));
    }
    case Qt::TextAlignmentRole:
        return alignmentFlags(s);
    default:
        return {};
    }
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const int col = orientation == Qt::Horizontal ? section + 1 : 0;
    const int row = orientation == Qt::Horizontal ? 0 : section + 1;
    const quint32 id = styleId(col, row);
    const CellStyle &s = m_styles.at(id);
    switch (role) {
    case Qt::DisplayRole:
        // Qt has only one header section per column, so several header rows are joined as lines of
        // one text, the first from row 0 and the others from HeaderRow + 1 on.
        if (orientation == Qt::Horizontal && m_headerRows > 1) {
            QStringList lines;
            for (int n = 0; n < m_headerRows; ++n)
                lines.append(headerDisplayText(col, n == 0 ? 0 : HeaderRow + n));
            return lines.join(QLatin1Char('\n'));
        }
        return headerDisplayText(col, row);
    case Qt::FontRole:
        return fontFor(id);
    case Qt::ForegroundRole:
        // Headers without a colour use the view's own, not the sheet's default colours.
        return s.foreColor == DefaultColor ? QVariant() : QVariant(QBrush(ui::fromColorRef(s.foreColor)));
    case Qt::BackgroundRole:
        return s.backColor == DefaultColor ? QVariant() : QVariant(QBrush(ui::fromColorRef(s.backColor)));
    case Qt::TextAlignmentRole:
        return alignmentFlags(s);
    default:
        return {};
    }
}

Qt::ItemFlags SheetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int col = index.column() + 1, row = index.row() + 1;
    const CellStyle &s = style(col, row);
    // The lock takes effect only while the sheet is protected, and types that are not editable
    // stay so in either case.
    if (isEditableType(s.type) && !(m_protect && s.lock))
        f |= Qt::ItemIsEditable;
    return f;
}

}  // namespace grid
