#pragma once

// The grid toolkit: how forms set up their spreadsheet grids (typed columns,
// code grids), read and write cells, handle keys, editing and locking, turn
// grid columns into id lists and back, fill grids from the database in one
// block write, and the further grid operations (sorting, sizing, moving rows
// and columns, check-list grids, export).
//
// Every operation takes the grid as its first argument and leaves the grid's
// addressing state (current cell, block) as it says. Block operations end
// with block mode off and the second corner at column 0, row 0. Colours are
// colour references (0x00BBGGRR) as 32-bit numbers.

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "platform/vb/Variant.h"

class QPushButton;
class QWidget;
class SQLDefinition;

namespace grid {
class SpreadGrid;
}
namespace ui {
class HiddenCheckBox;
}

namespace TabTools {

using Grid = grid::SpreadGrid;

// ---- Columns and typed cells ----

// Defines one column. A negative column is the next one after the column
// defined last (by any grid), and MaxCols grows to it. The header is a text
// (used as it stands) or the number of a language text. Header row n > 0 is
// the extra header row n. Text colour 0 or less gives black; back colour 0
// leaves the cells' colour.
void SetColumn(Grid *grid, int column, double width, const vb::Variant &header, int cellType, bool bold,
               qint32 maxLength, std::optional<int> hAlign = std::nullopt, std::optional<int> decimals = std::nullopt,
               qint32 textColor = 0, qint32 backColor = 0, int headerRow = 0, std::optional<int> vAlign = std::nullopt,
               const QString &columnID = QString(), const QString &headerSuffix = QString(),
               const QString &buttonCaption = QStringLiteral("..."));
void SetIntegerColumn(Grid *grid, int column, double width, const vb::Variant &header, qint32 minimum,
                      qint32 maximum, bool spinButtons, const QString &columnID = QString(), int headerRow = 0,
                      const QString &headerSuffix = QString());
void SetFloatColumn(Grid *grid, int column, double width, const vb::Variant &header, double minimum, double maximum,
                    int decimals, bool showSeparators, const QString &columnID = QString(),
                    const QString &headerSuffix = QString());
// The type part of SetColumn for one cell; alignment and decimals -1 take the defaults.
void SetCellType(Grid *grid, int column, int row, int cellType, bool bold, qint32 maxLength, int alignment = -1,
                 int decimals = -1);
void SetCellIntegerRange(Grid *grid, int column, int row, qint32 minimum, qint32 maximum);
// Header texts of columns 1 ... (texts as they stand, numbers as language texts).
void SetColumnHeaders(Grid *grid, const QList<vb::Variant> &list);
// Row n takes list element n, for rows 1 to (highest index - 1).
void SetRowHeaders(Grid *grid, const QList<vb::Variant> &list);

// The standard code grid: hidden RECID, CODE and BEZEICH. Back colour and
// lock text colour apply when 0 or more.
void InitCodeTab(Grid *grid, qint32 backColor, bool lockAll, int rowCount, const vb::Variant &codeHeader,
                 const vb::Variant &designationHeader, qint32 lockTextColor, bool hideCode, bool fitDesignation);
void InitCodeTabStatic(Grid *grid, qint32 backColor, bool lockAll, int rowCount, const vb::Variant &codeHeader,
                       const vb::Variant &designationHeader, qint32 lockTextColor);
// Columns from "|" lists (headers, widths in tenths of the usable width,
// maximum lengths, cell types); missing items take the column's default.
void InitTabFromLists(Grid *grid, int columnCount, int rowCount, const QString &headers, const QString &widths,
                      const QString &maxLengths, const QString &cellTypes, qint32 backColor, bool lockAll);
// Gives one column (second column -1) or two the width the others leave free.
void FitColumnsToWidth(Grid *grid, int column, int column2, double minimum, double minimum2);
// Shares the width the other columns leave between a narrow column (as wide
// as its longest text, at most a third) and a wide one (the rest), again
// whenever the grid's size or texts change.
void ShareWidthByContent(Grid *grid, int narrow, int wide);

// The cell's value by its type: float a double (blank 0), edit and static
// the text (blank: Null unless raw; trimmed unless untrimmed), date a date
// (blank or invalid: Null unless raw, else 0), time a time (blank: Null
// unless raw), integer a 32-bit number, check box 0 or 1 as a double, any
// other the trimmed text. The current cell is kept.
vb::Variant GetCellValue(Grid *grid, int column, int row, bool raw = false, bool untrimmed = false);
vb::Variant GetCellValueByColID(Grid *grid, const QString &columnID, int row, bool raw = false,
                                bool untrimmed = false);
bool IsCellEmpty(Grid *grid, int column = 1, int row = 1, std::optional<int> lastColumn = std::nullopt,
                 std::optional<int> lastRow = std::nullopt);
bool IsCellEmptyByColID(Grid *grid, const QString &columnID, int row = 1, std::optional<int> lastColumn = std::nullopt,
                        std::optional<int> lastRow = std::nullopt);
// Null writes an empty text.
void SetCellText(Grid *grid, int column, int row, const vb::Variant &value);
void SetCellTextByColID(Grid *grid, const QString &columnID, int row, const vb::Variant &value);
// Grows the sheet to the cell, applies the formats given and, unless
// leaveText, writes the value.
void SetCellFormat(Grid *grid, int column, int row, const vb::Variant &value, int hAlign = -1,
                   std::optional<bool> bold = std::nullopt, std::optional<qint32> textColor = std::nullopt,
                   std::optional<qint32> backColor = std::nullopt, std::optional<int> cellType = std::nullopt,
                   bool leaveText = false, int vAlign = -1, double fontSize = 0,
                   std::optional<bool> wordWrap = std::nullopt, const QString &fontName = QString(),
                   bool underline = false, bool overflow = false, bool italic = false);
void SetCellFormatByColID(Grid *grid, const QString &columnID, int row, const vb::Variant &value, int hAlign = -1,
                          std::optional<bool> bold = std::nullopt, std::optional<qint32> textColor = std::nullopt,
                          std::optional<qint32> backColor = std::nullopt, std::optional<int> cellType = std::nullopt,
                          bool leaveText = false, int vAlign = -1, double fontSize = 0,
                          std::optional<bool> wordWrap = std::nullopt, const QString &fontName = QString(),
                          bool underline = false, bool overflow = false);
int GetColFromID(Grid *grid, const QString &columnID);
QString GetBlockClip(Grid *grid, int column, int row, int lastColumn, int lastRow);
void SetBlockClip(Grid *grid, int column, int row, int lastColumn, int lastRow, const QString &text,
                  std::optional<int> hAlign = std::nullopt, std::optional<bool> bold = std::nullopt,
                  std::optional<qint32> textColor = std::nullopt, std::optional<qint32> backColor = std::nullopt);
// Empties the cells' data (formats, types and locks stay).
void TabClearRange(Grid *grid, int column, int row, int lastColumn, int lastRow);
void SetBlockBackColor(Grid *grid, int column, int row, int lastColumn, int lastRow, qint32 color);
void SetBlockForeColor(Grid *grid, int column, int row, int lastColumn, int lastRow, qint32 color);
// The date in the locale's short pattern with two-digit day and month; "" for
// Null, a value that is no date and the date 0.
QString FormatDateTwoDigits(const vb::Variant &value);

// Colours of search grids by ProjektDefaultsCLS::SeekTabColorStyle.
qint32 SeekTabRowColor();
qint32 SeekTabSelColor();
void SetSeekTabColors(Grid *criteria, Grid *result = nullptr);
void SetPlainTabColors(Grid *grid);

// ---- Keys, editing and locking ----

// Handler of the grid's advance event: forward, the grid's active cell goes
// back to (column, row) and the next control gets the focus; backward, the
// previous control gets it. A grid that receives the focus this way starts
// at its first visible cell of row 1.
void TabAdvance(Grid *grid, int column, int row, bool forward, QWidget *nextControl, QWidget *previousControl);
// The grid's advance hands the focus on along the form's Tab chain, to the
// next (previous) control there that takes Tab now, round the chain's end.
void AdvanceAlongChain(Grid *grid, const QList<QWidget *> &chain);
// A grid keeps Tab for its cells, and a long one takes many presses to pass:
// Ctrl+Tab (Ctrl+Shift+Tab) leaves it at once, where Tab past its edge would.
// A running edit ends first; when the grid's handlers refuse it (they empty
// the typed cell, as a look-up that finds nothing does) the grid stays.
// The key is taken before the grid's keyDown handlers connected later see it.
void LeaveByCtrlTab(Grid *grid);
// Makes the first visible cell from the column in the row active.
void SetActiveCellVisible(Grid *grid, int column, int row, bool giveFocus = true);
void SetActiveCell(Grid *grid, int column, int row);

// KeyDown of editable grids: Shift+Insert inserts and Shift+Delete deletes the
// active row, Delete clears by the delete mode (-1 the row, 1 the cells left
// and right of the active one too, 2 the two cells to its left too, else the
// cell), F3 stamps today or now into date and time cells, F2 empties them.
// A handled key becomes 0 and marks the form changed through editState.
// The user's clipboard is left alone.
bool TabKeyDown(Grid *grid, int &keyCode, int shift, int deleteMode, ui::HiddenCheckBox *editState);
// KeyDown of grids whose typing marks the form changed (editState 0 -> 1).
void TabKeyDownChanged(int keyCode, int shift, Grid *grid, ui::HiddenCheckBox *editState);
// Clipboard keys when the grid's own clipboard handling is off: 0 not a
// clipboard key, 1 pasted into the cell, 2 cut, 3 copied, 4 pasted as a block.
int TabClipboardKeys(Grid *grid, int column, int row, int keyCode, int shift);
// Jumps to the next row whose text in the active column begins with the key's character.
void JumpToFirstLetter(Grid *grid, int &key);
void CompleteDateCell(Grid *grid, int column, int row, bool force, bool allowFuture);
void CompleteTimeCell(Grid *grid, int column, int row);

// GotFocus and LostFocus of editable grids.
void TabEditOn(Grid *grid, bool goToFirstCell, QPushButton *button);
void TabEditOff(Grid *grid, std::optional<int> column = std::nullopt, int row = 1, QPushButton *button = nullptr);
void EditModePermanentOn(Grid *grid);
void EditModePermanentOff(Grid *grid);

void TabLock(Grid *grid, bool force);
void TabUnlock(Grid *grid, bool force);
void LockBlock(Grid *grid, int column, int row, int lastColumn, int lastRow,
               std::optional<qint32> lockTextColor = std::nullopt);
void UnlockBlock(Grid *grid, int column, int row, int lastColumn, int lastRow);
void LockProtectBlock(Grid *grid, int column, int row, int lastColumn, int lastRow,
                      std::optional<qint32> lockTextColor = std::nullopt,
                      std::optional<qint32> lockBackColor = std::nullopt);
void ProtectBlock(Grid *grid, int column, int row, int lastColumn, int lastRow);
bool IsCellLocked(Grid *grid, int column, int row);
bool IsBlockLocked(Grid *grid, int column, int row, int lastColumn, int lastRow);

// Empties every grid of the list that has rows and resets its ChangeMade.
void TabClearAll(const QList<Grid *> &grids);
void InsertRows(Grid *grid, int startRow, int count);
void DeleteRows(Grid *grid, int startRow, int count);
// Puts "*" into the row (row 0 or less: the first free, visible, unlocked row).
bool SetNewRowMark(Grid *grid, int column, int row, int firstRow, int lastRow, bool force);

// ---- Id lists and block fills ----

// Where a fill takes its rows from: a registered table, a statement or an SQL text.
struct FillSource {
    FillSource(int tableNumber) : table(tableNumber) {}
    FillSource(SQLDefinition &statement) : definition(&statement) {}
    FillSource(const QString &text) : sql(text) {}
    FillSource(const char *text) : sql(QString::fromUtf8(text)) {}
    int table = 0;
    SQLDefinition *definition = nullptr;
    QString sql;
};

// RecIdList ("000012|000305|") of column 1; the number itself for a one-row grid.
vb::Variant GetRecIDList(Grid *grid, int maximum, bool allowDuplicates);
// List of one column: numbers formatted (default "000000\|") or trimmed texts
// followed by "|"; the value itself for a one-row grid.
vb::Variant GetColList(Grid *grid, int maximumCount, int column, bool allowDuplicates, bool asText = false,
                       const QString &format = QString(), int startRow = 0, int rowCount = 0);
// Fills rows from the records whose id is in the list (a table number), or
// from any statement. The grid keeps at least as many rows as were filled.
void FillTabByRecIDs(Grid *grid, const vb::Variant &idList, const FillSource &source, int firstColumn = 1,
                     bool keepDataSize = false, int firstRow = 1, const QString &middleField = QString(),
                     bool limited = false, int limit = 0, bool noActiveCell = false,
                     const QString &idField = QString(), const QString &textField = QString());
void FillTabByIDs(Grid *grid, const vb::Variant &idList, const FillSource &source, int firstColumn = 1,
                  bool keepDataSize = false, int firstRow = 1, const QString &middleField = QString());
// Fills rows in list order, one query per id; ids that are not numbers or
// have no record leave no gap. The grid keeps at least as many rows as were filled.
// The flag has no effect. An empty delimiter is "|".
void FillTabByRecIDList(Grid *grid, const vb::Variant &idList, qint16 tableNumber, int firstColumn = 1,
                        bool flag = false, int startRow = 1, const QString &delimiter = QString());
void FillStdTextRow(Grid *grid, qint32 recordNumber, qint16 tableNumber, bool useDesignation);
// TAB <-> "~*~", CR LF <-> "~#~" (plain: three blanks and one blank).
QString EncodeCellBreaks(const QString &text, bool plain);
QString DecodeCellBreaks(const QString &text);

// ---- Further grid operations ----

// Sorts rows 1 to DataRowCnt + 1 over all columns by the key column.
void TabSort(Grid *grid, int keyColumn, int keyOrder, int sortBy);
// MouseMove handler: the grid's tool tip shows a cell of the row under the
// mouse (column -1: the column under it, the swap column replaced; the
// column used is handed back), or with showPosition its column and row.
void SetCellToolTip(Grid *grid, int x, int y, int *column = nullptr, int swapColumn = 0, int replacementColumn = 0,
                    bool showPosition = false);
void SpreadColumnWidths(Grid *grid, const QList<QPair<int, double>> &columnWidths);
void FitLastColumn(Grid *grid);
void FitLastRow(Grid *grid);
void FitColumnToWidth(Grid *grid, double targetWidth, int *column);
void FitRowHeights(Grid *grid);
void SetRowHeights(Grid *grid, double height);
void ShrinkHeightToRows(Grid *grid, double maximumHeight, int rowCount);
void InsertCols(Grid *grid, int startColumn, int count);
void DeleteCols(Grid *grid, int startColumn, int count);
void MoveColumn(Grid *grid, int fromColumn, int toColumn);
void MoveRow(Grid *grid, int fromRow, int toRow);
void CompactRows(Grid *grid);
int LastFilledCol(Grid *grid, int row);
int LastFilledRow(Grid *grid, int column);
// True when every cell of the row (columns 1 to MaxCols) is empty.
bool IsRowClipEmpty(Grid *grid, int row = 1);
void SetBlockLockForeColor(Grid *grid, int column, int row, int lastColumn, int lastRow, qint32 color);
void SetBlockBold(Grid *grid, int column, int row, int lastColumn, int lastRow, bool bold);
void SetBlockHAlign(Grid *grid, int column, int row, int lastColumn, int lastRow, int alignment);
void SetBlockVAlign(Grid *grid, int column, int row, int lastColumn, int lastRow, int alignment);
// Columns given as texts are column IDs.
void SetBlockBackColorByColID(Grid *grid, const vb::Variant &column, int row, const vb::Variant &lastColumn,
                              int lastRow, qint32 color);
void SetBlockOverflow(Grid *grid, int column, int row, int lastColumn, int lastRow);
void SetBlockHeaderColor(Grid *grid, int column, int row, int lastColumn, int lastRow, qint32 color);
void SetBlockHeaderTextColor(Grid *grid, int column, int row, int lastColumn, int lastRow, qint32 color);
qint32 GetCellForeColor(Grid *grid, int column, int row);
qint32 GetCellBackColor(Grid *grid, int column, int row);
void SetAlternateRowColors(Grid *grid, qint32 color = 0, qint32 otherColor = 0);
void SetBlockBorder(Grid *grid, int column, int row, int lastColumn, int lastRow, qint32 color, int style,
                    int type = -1);
void SetTabFont(Grid *grid, const QString &fontName, double size, bool italic);
void SetFormGridsRedraw(QWidget *form, bool on);
void CopyAllToClipboard(Grid *grid);
void ExportToExcelFile(Grid *grid, int number1, int number2, const QString &sheetName, bool withoutGridName);
void MarkRow(Grid *grid, int row);
// A label shows the count ("#,##0"), another display takes it as its value.
void ShowFilledCount(Grid *grid, QWidget *display);

// Check-list grids: record number, designation, check box (column 3).
void FillCheckList(qint16 tableNumber, Grid *grid, const QString &condition);
void SetCheckColumnFromList(Grid *grid, const QString &list, const QString &separator = QString());
void SetCheckColumnFromIDs(Grid *grid, const QString &list, const QString &separator = QString());
void ClearCheckColumn(Grid *grid);
void UncheckAll(Grid *grid);
void SetChecksByCtrl(Grid *grid);
void SetChecksByCtrl2(Grid *grid);
vb::Variant GetCheckedRecIDList(Grid *grid, int maximum);
vb::Variant GetCheckedIDList(Grid *grid, int maximum);
vb::Variant GetCheckedColList(Grid *grid, int maximum, int column, int checkColumn, bool allowDuplicates,
                              bool asText, const QString &format);
void ShowCheckCount(Grid *grid, QWidget *label);
void ShowCheckCountVisible(Grid *grid, QWidget *label);

}  // namespace TabTools
