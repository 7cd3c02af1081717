// Grid toolkit: sorting, tool tips, sizing, moving and compacting rows and
// columns, block formats, export and clipboard copy, check-list grids.

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QSet>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/TabTools.h"
#include "framework/TabToolsDetail.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/SystemReason.h"
#include "util/VBTools.h"

namespace TabTools {

using namespace grid;

namespace {

// Free functions that work on a Grid passed in by the caller; the only state kept between calls is
// the cell MarkRow notes. Row 0 and column 0 are the headers, and a height or width of 0 marks a
// hidden row or column, which the sizing functions mostly leave out. In check-list grids column 1
// holds the record number and this column the check box: FillCheckList loads the rows, the Set and
// Clear functions tick them through setChecks, and the GetChecked functions turn the ticks back
// into lists. Small guard objects hold the wait cursor, redraw and Tag for the length of a call.
constexpr int kCheckColumn = 3;
// Added to each visible column width or row height before it is converted to twips, in
// FitColumnToWidth and ShrinkHeightToRows. It is in the grid's own size units, so it must be added
// before the conversion, not after.
constexpr double kSizeAllowance = 0.35;
// The file of an export could not be written whole: the file and the reason.
constexpr int MsgExportFailed = 26020;

// Current column and row that MarkRow keeps while it writes.
qint32 g_markCol = 0, g_markRow = 0;

// Only the exact text "1" counts as checked; "0", an empty cell and other text are all unchecked.
bool isChecked(Grid *grid, int row, int checkColumn = kCheckColumn)
{
    return grid->cellText(checkColumn, row) == u"1";
}

// The grid's Tag is "1" while many check boxes change, so that the form's
// change handlers can tell; the Tag it had comes back afterwards.
class BulkChange {
public:
    explicit BulkChange(Grid *grid) : m_grid(grid), m_tag(grid->Tag()) { grid->setTag(QStringLiteral("1")); }
    // A Tag that was already "1" on entry ends up empty rather than "1". An inner guard on the
    // same grid would therefore drop the mark while the outer one is still at work, so do not nest
    // them.
    ~BulkChange() { m_grid->setTag(m_tag == u"1" ? QString() : m_tag); }
    BulkChange(const BulkChange &) = delete;
    BulkChange &operator=(const BulkChange &) = delete;

private:
    Grid *m_grid;
    QString m_tag;
};

// Ties the wait cursor to a scope, so that early returns such as those in FillCheckList and
// checkFromList also switch it off.
class WaitCursor {
public:
    WaitCursor() { VBTools::WaitCursorOn(); }
    ~WaitCursor() { VBTools::WaitCursorOff(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Asks `checked` for each data row and writes "1" or "0", so boxes that were ticked before are
// overwritten as well. With `skipLocked` a row whose check cell is locked keeps its state. Redraw
// and Tag are left to the caller.
void setChecks(Grid *grid, const std::function<bool(int row)> &checked, bool skipLocked = false)
{
    for (int r = 1; r <= grid->DataRowCnt(); ++r) {
        if (skipLocked && grid->isCellLocked(kCheckColumn, r))
            continue;
        grid->setCellText(kCheckColumn, r, checked(r) ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// Groups thousands and shows zero as "0", since the last place of the pattern is a forced digit.
QString countText(qint64 n)
{
    return vb::Format(vb::Variant(double(n)), QStringLiteral("#,##0"));
}

// Record numbers of the checked data rows, "000000|" each, at most `cap`;
// over it the message with `shown` and the list so far.
QString checkedRecIDs(Grid *grid, int cap, int message, int shown)
{
    // The entry that would exceed the cap triggers the message and ends the loop, so the caller
    // still gets the first `cap` entries. With cap 2 and records 7, 12 and 30 checked, the result
    // is "000007|000012|" after one message.
    QString list;
    int count = 0;
    for (int r = 1; r <= grid->DataRowCnt(); ++r) {
        if (!isChecked(grid, r))
            continue;
        if (++count > cap) {
            LanguageBas::ShowMsgVar(message, QString::number(shown));
            break;
        }
        list += vb::Format(vb::Variant(vb::Val(grid->cellText(1, r))), QStringLiteral("000000\\|"));
    }
    return list;
}

// Counts the data rows with height 0; hidden rows below the data are not included.
int visibleDataRowsHidden(Grid *grid)
{
    int hidden = 0;
    for (int r = 1; r <= grid->DataRowCnt(); ++r)
        hidden += grid->RowHeight(r) == 0 ? 1 : 0;
    return hidden;
}

// Looks at the scroll bar setting, not at whether a bar is showing at the moment.
bool hasVerticalScrollBar(Grid *grid)
{
    return grid->ScrollBars() == ScrollBarsBoth || grid->ScrollBars() == ScrollBarsVertical;
}

}  // namespace

// ---- Sorting and tool tips ----

void TabSort(Grid *grid, int keyColumn, int keyOrder, int sortBy)
{
    // The range reaches one row past the data but never past the grid: 10 data rows of 20 sort
    // rows 1 to 11, 20 of 20 sort rows 1 to 20. Header row 0 stays out.
    const int last = std::min(grid->DataRowCnt() + 1, grid->MaxRows());
    grid->Sort({1, 1, grid->MaxCols(), last}, SortBy(sortBy), keyColumn, SortOrder(keyOrder));
}

// Shows either the position or the text of a cell in the row under the pointer. The text comes
// from `*column`, from column 3 when `column` is null, or, for -1, from the column under the
// pointer, with `swapColumn` exchanged for `replacementColumn`.
void SetCellToolTip(Grid *grid, int x, int y, int *column, int swapColumn, int replacementColumn, bool showPosition)
{
    int col = 0, row = 0;
    grid->cellFromPoint(x, y, &col, &row);
    int used = column ? *column : 3;
    if (used == -1) {
        used = col == swapColumn ? replacementColumn : col;
        // The resolved column replaces the -1 in the caller's variable, so a caller that wants the
        // tip to follow the pointer must set -1 again before the next call.
        if (column)
            *column = used;
    }
    // Headers and points outside the cells leave the present tip unchanged.
    if (col <= 0 || row <= 0)
        return;
    if (showPosition)
        grid->setToolTip(QStringLiteral("Spalte: %1 Zeile: %2").arg(col).arg(row));
    else
        grid->setToolTip(GetCellValue(grid, used, row, true).toString());
}

// ---- Sizes ----

void SpreadColumnWidths(Grid *grid, const QList<QPair<int, double>> &columnWidths)
{
    if (columnWidths.isEmpty())
        return;
    QHash<int, double> listed;
    for (const auto &[col, width] : columnWidths)
        listed.insert(col, width);
    double used = 0;
    // Listed columns count with their new width, not the present one, so the result does not
    // depend on how wide they were before. Column 0 is included because the row header takes space
    // too.
    for (int c = 0; c <= grid->MaxCols(); ++c)
        used += listed.contains(c) ? Grid::ColWidthToTwips(listed.value(c)) : detail::colTwips(grid, c);
    // Everything here is in twips. With a width of 6000, 4500 used and a scroll bar, 1200 remain;
    // three listed columns then get 400 each, converted to width units. If nothing remains the
    // share is 0 and the listed widths apply as given.
    double free = grid->Width() - used - (hasVerticalScrollBar(grid) ? 300 : 0);
    const double share = free > 0 ? Grid::TwipsToColWidth(free / double(columnWidths.size())) : 0;
    for (const auto &[col, width] : columnWidths)
        grid->setColWidth(col, width + share);
}

// Stretches or narrows the last visible column to what the columns before it leave free.
void FitLastColumn(Grid *grid)
{
    int last = grid->MaxCols();
    while (last > 0 && grid->ColWidth(last) == 0)
        --last;
    if (last < 1)
        return;
    double used = 0;
    for (int c = 0; c < last; ++c)
        used += detail::colTwips(grid, c);
    // The floor of 3 units keeps the column visible when the others already fill the grid; a
    // negative remainder would otherwise reach the width.
    grid->setColWidth(last, std::max(3.0, Grid::TwipsToColWidth(grid->Width() - used - 15)));
}

// The counterpart of FitLastColumn for heights, with the same floor of 3 units and the same 15
// twips held back.
void FitLastRow(Grid *grid)
{
    int last = grid->MaxRows();
    while (last > 0 && grid->RowHeight(last) == 0)
        --last;
    if (last < 1)
        return;
    double used = 0;
    for (int r = 0; r < last; ++r)
        used += detail::rowTwips(grid, r);
    grid->setRowHeightUnits(last, std::max(3.0, Grid::TwipsToRowHeight(grid->Height() - used - 15)));
}

// Changes one column so that all of them together come to `targetWidth`, where 0 stands for the
// grid's own width. A null `column` or the value -1 picks the last visible column, and the choice
// is written back if there is a pointer.
void FitColumnToWidth(Grid *grid, double targetWidth, int *column)
{
    if (targetWidth == 0)
        targetWidth = grid->Width();
    int col = column ? *column : -1;
    if (col == -1) {
        col = grid->MaxCols();
        while (col > 0 && grid->ColWidth(col) == 0)
            --col;
        if (column)
            *column = col;
    }
    if (col < 1)
        return;
    double used = 0;
    for (int c = 0; c <= grid->MaxCols(); ++c) {
        // A row header that is switched off still has a width, so it is set to 0 here; hidden
        // columns add nothing, not even the allowance.
        const double w = c == 0 && !grid->DisplayRowHeaders() ? 0 : grid->ColWidth(c);
        if (w != 0)
            used += Grid::ColWidthToTwips(w + kSizeAllowance);
    }
    // The sum already contains this column, so only the difference is added to its width. If the
    // columns exceed the target the difference is negative and the column becomes narrower.
    grid->setColWidth(col, grid->ColWidth(col) + Grid::TwipsToColWidth(targetWidth - used));
}

void FitRowHeights(Grid *grid)
{
    const detail::RedrawOff quiet(grid);
    for (int r = 1; r <= grid->MaxRows(); ++r) {
        // Giving a hidden row a height would bring it back into view, so rows of height 0 are
        // passed over; SetRowHeights does the same.
        if (grid->RowHeight(r) != 0)
            grid->setRowHeightUnits(r, grid->MaxTextRowHeight(r));
    }
}

void SetRowHeights(Grid *grid, double height)
{
    // Zero or a negative height selects the default of 10.5, so this function cannot be used to
    // hide rows.
    if (height <= 0)
        height = 10.5;
    for (int r = 1; r <= grid->MaxRows(); ++r) {
        if (grid->RowHeight(r) != 0)
            grid->setRowHeightUnits(r, height);
    }
}

// Sets the grid's height to that of its rows, but only if this stays below `maximumHeight`;
// otherwise the height is left alone. With 0 the present height is the limit, so the grid can only
// become smaller.
void ShrinkHeightToRows(Grid *grid, double maximumHeight, int rowCount)
{
    if (maximumHeight == 0)
        maximumHeight = grid->Height();
    // This also changes the grid itself: a positive `rowCount` becomes its number of rows, and the
    // height is then measured over at least that many.
    if (rowCount > 0)
        grid->setMaxRows(rowCount);
    const int last = std::max(grid->DataRowCnt(), rowCount);
    double sum = 0;
    for (int r = 0; r <= last; ++r) {
        if (r > 0 || grid->DisplayColHeaders())
            sum += Grid::RowHeightToTwips(grid->RowHeight(r) + kSizeAllowance);
    }
    if (sum < maximumHeight)
        grid->setHeight(sum);
}

// ---- Rows and columns ----

void InsertCols(Grid *grid, int startColumn, int count)
{
    grid->setMaxCols(grid->MaxCols() + count);
    // MaxCols is the enlarged count by now. With 5 columns, adding one at 6 needs no insertion,
    // because the column just appended is already the wanted one.
    if (startColumn < grid->MaxCols())
        grid->InsertCols(startColumn, count);
}

// Does not lower MaxCols; MoveColumn does that in a separate step after its own delete. A start
// beyond the last column does nothing.
void DeleteCols(Grid *grid, int startColumn, int count)
{
    if (startColumn <= grid->MaxCols())
        grid->DeleteCols(startColumn, count);
}

// Opens an empty column at `toColumn`, moves the contents there and deletes the old place. Moving
// 5 to 2 ends at 2. Moving 2 to 5 ends at 4, directly before the former column 5, because deleting
// column 2 shifts everything after it to the left.
void MoveColumn(Grid *grid, int fromColumn, int toColumn)
{
    grid->setMaxCols(grid->MaxCols() + 1);
    grid->InsertCols(toColumn, 1);
    // An insertion to the left of the column has pushed it one place to the right, so 5 is found
    // at 6.
    const int source = toColumn < fromColumn ? fromColumn + 1 : fromColumn;
    // The column moves with its header, width and ID.
    grid->MoveRange({source, 0, source, grid->MaxRows()}, toColumn, 0);
    grid->setColWidth(toColumn, grid->ColWidth(source));
    // ColID belongs to the current column, so the current column is switched to read the ID and
    // again to write it. It stays at `toColumn` afterwards. Both ID and width must be read before
    // the source is deleted.
    grid->setCol(source);
    const QString id = grid->ColID();
    grid->setCol(toColumn);
    grid->setColID(id);
    grid->DeleteCols(source, 1);
    grid->setMaxCols(grid->MaxCols() - 1);
}

// Same scheme as MoveColumn, and the same landing place: moving down from 2 to 5 ends at row 4.
// The extra row added first gives the insertion room and is taken away again at the end.
void MoveRow(Grid *grid, int fromRow, int toRow)
{
    grid->setMaxRows(grid->MaxRows() + 1);
    // A target just past the old last row needs no insertion, as the row added above is already
    // empty and in place.
    if (toRow < grid->MaxRows())
        grid->InsertRows(toRow, 1);
    const int source = fromRow >= toRow ? fromRow + 1 : fromRow;
    grid->CopyRange({1, source, grid->MaxCols(), source}, 1, toRow);
    grid->DeleteRows(source, 1);
    grid->setMaxRows(grid->MaxRows() - 1);
}

// Lets each filled row rise past the empty rows above it, so the filled rows keep their order and
// the empty ones gather below them.
void CompactRows(Grid *grid)
{
    const int last = grid->DataRowCnt();
    auto rowEmpty = [grid](int r) { return IsCellEmpty(grid, 1, r, grid->MaxCols(), r); };
    for (int i = 2; i <= last; ++i) {
        if (rowEmpty(i))
            continue;
        for (int k = i - 1; k >= 1; --k) {
            // Moving row k + 1 to k swaps the two: the filled row takes k and the empty one ends
            // at k + 1. If rows 2 and 3 are empty, row 4 goes to 3 and then to 2. The loop has to
            // run upwards for this chain to work.
            if (rowEmpty(k))
                MoveRow(grid, k + 1, k);
        }
    }
}

// Counts filled cells from column 1 up to the first blank one, so a gap ends the count: "A", "B",
// blank, "D" gives 2. A cell with only spaces is blank.
int LastFilledCol(Grid *grid, int row)
{
    int n = 0;
    while (n < grid->MaxCols() && !vb::Trim(grid->cellText(n + 1, row)).isEmpty())
        ++n;
    return n;
}

// Stops at the first gap as LastFilledCol does, so it can be smaller than the last row with data.
int LastFilledRow(Grid *grid, int column)
{
    int n = 0;
    while (n < grid->MaxRows() && !vb::Trim(grid->cellText(column, n + 1)).isEmpty())
        ++n;
    return n;
}

bool IsRowClipEmpty(Grid *grid, int row)
{
    const int cols = grid->MaxCols();
    // An empty row copies as its separators alone: four columns give three tabs and the line end.
    // The comparison is exact, so this must match the form that GetBlockClip delivers.
    const QString emptyRow = QString(std::max(0, cols - 1), QLatin1Char('\t')) + QLatin1String("\r\n");
    return GetBlockClip(grid, 1, row, cols, row) == emptyRow;
}

// ---- Block formats ----

void SetBlockLockForeColor(Grid *grid, int column, int row, int lastColumn, int lastRow, qint32 color)
{
    detail::withBlock(grid, column, row, lastColumn, lastRow,
                      [&] { grid->setLockForeColor(detail::colorRef(color)); });
}

void SetBlockBold(Grid *grid, int column, int row, int lastColumn, int lastRow, bool bold)
{
    detail::withBlock(grid, column, row, lastColumn, lastRow, [&] { grid->setFontBold(bold); });
}

void SetBlockHAlign(Grid *grid, int column, int row, int lastColumn, int lastRow, int alignment)
{
    detail::withBlock(grid, column, row, lastColumn, lastRow, [&] { grid->setTypeHAlign(alignment); });
}

void SetBlockVAlign(Grid *grid, int column, int row, int lastColumn, int lastRow, int alignment)
{
    detail::withBlock(grid, column, row, lastColumn, lastRow, [&] { grid->setTypeVAlign(alignment); });
}

void SetBlockBackColorByColID(Grid *grid, const vb::Variant &column, int row, const vb::Variant &lastColumn,
                              int lastRow, qint32 color)
{
    // Text is looked up as a column ID and anything else is taken as a column number, so a number
    // held as text such as "3" is treated as an ID.
    auto colOf = [grid](const vb::Variant &c) { return c.isString() ? grid->GetColFromID(c.text()) : c.toLong(); };
    SetBlockBackColor(grid, colOf(column), row, colOf(lastColumn), lastRow, color);
}

void SetBlockOverflow(Grid *grid, int column, int row, int lastColumn, int lastRow)
{
    detail::withBlock(grid, column, row, lastColumn, lastRow, [&] { grid->setTypeTextOverflow(true); });
}

void SetBlockHeaderColor(Grid *grid, int column, int row, int lastColumn, int lastRow, qint32 color)
{
    SetBlockBackColor(grid, column, row, lastColumn, lastRow, color);
}

void SetBlockHeaderTextColor(Grid *grid, int column, int row, int lastColumn, int lastRow, qint32 color)
{
    SetBlockForeColor(grid, column, row, lastColumn, lastRow, color);
}

// Makes the cell the current one and leaves it so; a caller that still needs its old position must
// save Col and Row first. GetCellBackColor does the same.
qint32 GetCellForeColor(Grid *grid, int column, int row)
{
    grid->setCol(column);
    grid->setRow(row);
    return qint32(grid->ForeColor());
}

qint32 GetCellBackColor(Grid *grid, int column, int row)
{
    grid->setCol(column);
    grid->setRow(row);
    return qint32(grid->BackColor());
}

void SetAlternateRowColors(Grid *grid, qint32 color, qint32 otherColor)
{
    // 0 means "use the default", here a light grey with 200 in each colour part and below white,
    // so black cannot be chosen. `color` goes to the even rows and `otherColor` to the odd ones.
    if (color == 0)
        color = 200 | (200 << 8) | (200 << 16);
    if (otherColor == 0)
        otherColor = 0xFFFFFF;
    {
        const detail::RedrawOff quiet(grid);
        for (int r = 1; r <= grid->MaxRows(); ++r)
            SetBlockBackColor(grid, 1, r, grid->MaxCols(), r, r % 2 ? otherColor : color);
    }
    grid->setGridShowLines(true);
}

// A `type` of -1 stands for the outline of the block; other values go to the grid unchanged.
void SetBlockBorder(Grid *grid, int column, int row, int lastColumn, int lastRow, qint32 color, int style, int type)
{
    grid->setCellBorder({column, row, lastColumn, lastRow}, type == -1 ? BorderOutline : type, style,
                        detail::colorRef(color));
}

// A blank name or a size of 0 keeps the present setting, but italic is set on every call, so false
// removes it.
void SetTabFont(Grid *grid, const QString &fontName, double size, bool italic)
{
    if (!vb::Trim(fontName).isEmpty())
        grid->setFontName(fontName);
    if (size != 0)
        grid->setFontSize(size);
    grid->setFontItalic(italic);
}

// Reaches grids at any depth below the form. Nothing restores redraw by itself here, so a call
// with false needs a later one with true.
void SetFormGridsRedraw(QWidget *form, bool on)
{
    if (!form)
        return;
    for (Grid *grid : form->findChildren<Grid *>())
        grid->setRedraw(on);
}

void CopyAllToClipboard(Grid *grid)
{
    // Starts at column 0 and row 0, so both headers are copied along with the cells.
    grid->copyToClipboard({0, 0, grid->MaxCols(), grid->MaxRows()});
}

// Runs only when both numbers are 0; otherwise it returns without a file or a message. An empty
// file name from the dialog ends it quietly too.
void ExportToExcelFile(Grid *grid, int number1, int number2, const QString &sheetName, bool withoutGridName)
{
    if (number1 != 0 || number2 != 0)
        return;
    QString name = withoutGridName ? sheetName : grid->objectName() + QLatin1Char('-') + sheetName;
    // Only a plain name is proposed; the user picks the folder.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QString file = VBTools::ShowCommonDialog(QString(), vb::Variant(QStringLiteral("Excel Dateien|*.xls")), 6,
                                                   2, name + QStringLiteral(".xls"));
    if (file.isEmpty())
        return;
    QString why;
    int error = 0;
    // The system's reason in the program's words, never the C library's.
    if (!grid->ExportToExcel(file, sheetName, &why, &error))
        LanguageBas::ShowMsgVar(MsgExportFailed, file, error != 0 ? util::SystemReason(error) : why);
}

void MarkRow(Grid *grid, int row)
{
    g_markCol = grid->Col();
    g_markRow = grid->Row();
    // The text is written through the current cell, so the position has to be moved to column 1
    // and put back afterwards.
    grid->setCol(1);
    grid->setRow(row);
    grid->setText(QStringLiteral("1"));
    grid->setCol(g_markCol);
    grid->setRow(g_markRow);
}

// Counts the rows whose first column is not blank. A QLabel gets the number as grouped text, any
// other widget the plain number in its "value" property.
void ShowFilledCount(Grid *grid, QWidget *display)
{
    if (!display)
        return;
    qint64 count = 0;
    for (int r = 1; r <= grid->MaxRows(); ++r)
        count += vb::Trim(grid->cellText(1, r)).isEmpty() ? 0 : 1;
    if (auto *label = qobject_cast<QLabel *>(display))
        label->setText(countText(count));
    else
        display->setProperty("value", count);
}

// ---- Check-list grids ----

void FillCheckList(qint16 tableNumber, Grid *grid, const QString &condition)
{
    const WaitCursor wait;
    const detail::RedrawOff quiet(grid);
    const QString prefix = DBTOOLS::GetTabPrefix(tableNumber);
    SQLDefinition sql;
    sql.SQLRecordMode(0);
    // Only the first five characters decide, in either case. For "where X = 1" the head is
    // "WHERE", and the text from the sixth character on, "X = 1", becomes the condition.
    const QString head = vb::UCase(vb::Trim(vb::Left(condition, 5)));
    QString statement;
    if (head.isEmpty() || head == u"ALL" || head == u"WHERE") {
        sql.SQLSelect(prefix + QStringLiteral("BEZEICH, ") + prefix + QStringLiteral("RECID"));
        sql.SQLFrom(vb::Variant(tableNumber));
        if (head == u"WHERE")
            sql.SQLWhere(vb::Trim(vb::Mid(condition, 6)));
        else
            sql.SQLWhere(prefix + QStringLiteral("RECID > 0"));
        sql.SQLOrder(prefix + QStringLiteral("BEZEICH"));
        statement = sql.SQL();
    } else {
        statement = condition;
    }
    DBTOOLS::RecordsetPtr rs;
    // If the query cannot be opened the grid keeps the rows it had, since nothing has been changed
    // up to here.
    if (!DBTOOLS::OpenRS(rs, DBTOOLS::ReplaceTabPlaceholders(statement), db::dbOpenSnapshot))
        return;
    QString fill;
    int records = 0;
    // The fields are swapped on the way, as the grid wants the record number first. Record 12
    // named "Halle" gives 12, tab, Halle, tab, return; the field after the last tab is empty and
    // falls on the check column.
    for (; !rs->eof(); rs->moveNext(), ++records)
        fill += detail::fillValue(rs->value(1)) + QLatin1Char('\t') + vb::Trim(detail::fillValue(rs->value(0))) +
                QStringLiteral("\t\r");
    rs->close();
    grid->setMaxRows(records);
    detail::withBlock(grid, 1, 1, grid->MaxCols(), grid->MaxRows(), [&] { grid->setClip(fill); });
    grid->setCol(1);
    grid->setRow(1);
}

namespace {
// Ticks the rows whose number in column 1 occurs in `list` and unticks the rest, locked rows
// included. A blank list unticks everything.
void checkFromList(Grid *grid, const QString &list, const QString &separator, bool ids)
{
    const WaitCursor wait;
    const detail::RedrawOff quiet(grid);
    // The guards end in reverse order, so the Tag is restored before the redraw guard ends, and
    // the wait cursor goes last.
    const BulkChange bulk(grid);
    if (vb::Trim(list).isEmpty()) {
        setChecks(grid, [](int) { return false; });
        return;
    }
    QString sep = separator;
    // A separator that is empty or only spaces counts as none, and "|" is then assumed if the list
    // contains it.
    if (vb::Trim(sep).isEmpty() && list.contains(QLatin1Char('|')))
        sep = QStringLiteral("|");
    if (vb::Trim(sep).isEmpty()) {
        const QString pattern = ids ? QStringLiteral("000000") : QStringLiteral("000000\\|");
        setChecks(grid, [&](int r) {
            return list.contains(vb::Format(vb::Variant(vb::Val(grid->cellText(1, r))), pattern));
        });
        return;
    }
    QSet<qint64> keys;
    for (const QString &item : list.split(sep)) {
        double value = 0;
        // Items that are not numeric are ignored. List items and cells are rounded by the same
        // half-even rule, so 2.5 matches 2 and 3.5 matches 4 on both sides.
        if (vb::IsNumericText(vb::Trim(item), &value))
            keys.insert(qint64(vb::RoundHalfEven(value)));
    }
    setChecks(grid, [&](int r) { return keys.contains(qint64(vb::RoundHalfEven(vb::Val(grid->cellText(1, r))))); });
}
}  // namespace

void SetCheckColumnFromList(Grid *grid, const QString &list, const QString &separator)
{
    checkFromList(grid, list, separator, false);
}

void SetCheckColumnFromIDs(Grid *grid, const QString &list, const QString &separator)
{
    checkFromList(grid, list, separator, true);
}

// Differs from UncheckAll in setting the Tag, by which the form's handlers recognise a bulk
// change; UncheckAll leaves the Tag alone, so they see ordinary changes.
void ClearCheckColumn(Grid *grid)
{
    const detail::RedrawOff quiet(grid);
    const BulkChange bulk(grid);
    setChecks(grid, [](int) { return false; });
}

void UncheckAll(Grid *grid)
{
    const WaitCursor wait;
    const detail::RedrawOff quiet(grid);
    setChecks(grid, [](int) { return false; });
}

void SetChecksByCtrl(Grid *grid)
{
    const WaitCursor wait;
    const detail::RedrawOff quiet(grid);
    const BulkChange bulk(grid);
    // Read once before the loop, so that all rows get the same value even if the key is released
    // meanwhile. Locked check cells keep their state.
    const bool on = VBTools::IsCtrlPressed();
    setChecks(grid, [on](int) { return on; }, true);
}

void SetChecksByCtrl2(Grid *grid)
{
    SetChecksByCtrl(grid);
}

vb::Variant GetCheckedRecIDList(Grid *grid, int maximum)
{
    // The caller's limit applies only up to 250, and the message names the limit actually used.
    // GetCheckedIDList has no such ceiling and shows a different message.
    const int cap = std::min(maximum, 250);
    return checkedRecIDs(grid, cap, 7, cap);
}

vb::Variant GetCheckedIDList(Grid *grid, int maximum)
{
    return checkedRecIDs(grid, maximum, 22002, maximum);
}

vb::Variant GetCheckedColList(Grid *grid, int maximum, int column, int checkColumn, bool allowDuplicates,
                              bool asText, const QString &format)
{
    // A grid with a single row returns a number instead of a list: the rounded value of the cell,
    // or 0 if it is unchecked or blank. Callers must be ready for both kinds of result.
    if (grid->MaxRows() == 1) {
        const QString text = grid->cellText(column, 1);
        if (isChecked(grid, 1, checkColumn) && !vb::Trim(text).isEmpty())
            return vb::Variant(qint32(vb::RoundHalfEven(vb::Val(text))));
        return vb::Variant(qint32(0));
    }
    QString list;
    QSet<QString> taken;
    int count = 0;
    for (int r = 1; r <= grid->MaxRows(); ++r) {
        const QString text = grid->cellText(column, r);
        if (!isChecked(grid, r, checkColumn) || vb::Trim(text).isEmpty())
            continue;
        // Counted before the check for duplicates, so repeated values use up the maximum too. Past
        // it the message appears and the list gathered so far is returned.
        if (++count > maximum) {
            LanguageBas::ShowMsgVar(22002, QString::number(maximum));
            break;
        }
        // As text, the entry comes from the column to the right of `column` and is closed with
        // "|". Otherwise `format` shapes the number and must bring its own separator, since none
        // is added.
        const QString item = asText ? vb::Trim(grid->cellText(column + 1, r)) + QLatin1Char('|')
                                    : vb::Format(vb::Variant(vb::Val(text)), format);
        if (!allowDuplicates && taken.contains(item))
            continue;
        taken.insert(item);
        list += item;
    }
    return list;
}

// Counts over the data rows only; a widget that is not a QLabel, or null, is left without a
// result.
void ShowCheckCount(Grid *grid, QWidget *label)
{
    const BulkChange bulk(grid);
    qint64 checked = 0;
    for (int r = 1; r <= grid->DataRowCnt(); ++r)
        checked += isChecked(grid, r) ? 1 : 0;
    if (auto *l = qobject_cast<QLabel *>(label))
        l->setText(countText(checked));
}

void ShowCheckCountVisible(Grid *grid, QWidget *label)
{
    const BulkChange bulk(grid);
    qint64 checked = 0;
    for (int r = 1; r <= grid->DataRowCnt(); ++r)
        checked += isChecked(grid, r) ? 1 : 0;
    const int hidden = visibleDataRowsHidden(grid);
    if (auto *l = qobject_cast<QLabel *>(label))
        l->setText(countText(checked - hidden) + QLatin1Char('/') + countText(grid->MaxRows() - hidden));
}

}  // namespace TabTools
