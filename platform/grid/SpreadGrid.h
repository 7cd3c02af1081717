#pragma once

// The spreadsheet grid control: a table view over a sheet of our own
// (SheetModel) with the control's addressing model.
//
// Addressing: cells by column and row from 1; row 0 is the column-header row,
// column 0 the row-header column, -1 stands for every row or column, header
// row n of a multi-row header is row n - 1000. Properties are read from the
// current cell (Col, Row) and written to it, or, with BlockMode on, to the
// block from (Col, Row) to (Col2, Row2). The active cell (ActiveCol,
// ActiveRow) is the one with the focus frame and is independent of the
// current cell.
//
// Units: column widths in column-width units (120 twips each), row heights in
// row-height units (20 twips, a point each); Width and Height of the grid in
// twips. A width or height of 0 hides the column or row.
//
// Events are signals; key handlers get the Windows key code by reference and
// swallow a key by setting it to 0, also while a cell editor is open. Connect
// them directly (the default for objects of one thread): the grid goes on
// after emitting and relies on the handler having run.

#include <QPointer>
#include <QTableView>

#include "platform/grid/SheetModel.h"
#include "platform/grid/SpreadTypes.h"

class QComboBox;
class QLineEdit;

namespace grid {

class SpreadDelegate;

class SpreadGrid : public QTableView {
    Q_OBJECT
public:
    explicit SpreadGrid(QWidget *parent = nullptr);
    ~SpreadGrid() override;

    SheetModel *sheet() const { return m_sheet; }

    // ---- Sheet size ----
    int MaxCols() const { return m_sheet->maxCols(); }
    void setMaxCols(int n);
    int MaxRows() const { return m_sheet->maxRows(); }
    void setMaxRows(int n);
    // The last row (column) holding data; 0 for an empty sheet.
    int DataRowCnt() const { return m_sheet->dataRowCount(); }
    int DataColCnt() const { return m_sheet->dataColCount(); }
    int ColHeaderRows() const { return m_sheet->headerRowCount(); }
    void setColHeaderRows(int n);

    // ---- Current cell and block ----
    int Col() const { return m_col; }
    void setCol(int col) { m_col = col; }
    int Row() const { return m_row; }
    void setRow(int row) { m_row = row; }
    int Col2() const { return m_col2; }
    void setCol2(int col) { m_col2 = col; }
    int Row2() const { return m_row2; }
    void setRow2(int row) { m_row2 = row; }
    bool BlockMode() const { return m_blockMode; }
    void setBlockMode(bool on) { m_blockMode = on; }
    // The cells that property writes go to.
    CellRange addressed() const;

    // ---- Properties of the addressed cells ----
    QString Text() const;
    void setText(const QString &text);
    QString Value() const;
    void setValue(const QString &value);
    // Cells TAB-separated, rows ended by CR LF; written from the block's first
    // cell (rows separated by CR, LF or CR LF).
    QString Clip() const;
    void setClip(const QString &text);

#define SPREAD_STYLE_PROPERTY(Type, Name, field)                                   \
    Type Name() const { return Type(currentStyle().field); }                       \
    void set##Name(Type value)                                                     \
    {                                                                              \
        changeAddressed([value](CellStyle &s) { s.field = decltype(s.field)(value); }); \
    }
    SPREAD_STYLE_PROPERTY(int, CellType, type)
    SPREAD_STYLE_PROPERTY(bool, FontBold, bold)
    SPREAD_STYLE_PROPERTY(bool, FontItalic, italic)
    SPREAD_STYLE_PROPERTY(bool, FontUnderline, underline)
    SPREAD_STYLE_PROPERTY(bool, FontStrikethru, strikeout)
    SPREAD_STYLE_PROPERTY(QString, FontName, fontName)
    SPREAD_STYLE_PROPERTY(double, FontSize, fontSize)
    SPREAD_STYLE_PROPERTY(quint32, ForeColor, foreColor)
    SPREAD_STYLE_PROPERTY(quint32, BackColor, backColor)
    SPREAD_STYLE_PROPERTY(bool, Lock, lock)
    SPREAD_STYLE_PROPERTY(quint32, LockForeColor, lockForeColor)
    SPREAD_STYLE_PROPERTY(quint32, LockBackColor, lockBackColor)
    SPREAD_STYLE_PROPERTY(int, TypeHAlign, hAlign)
    SPREAD_STYLE_PROPERTY(int, TypeVAlign, vAlign)
    SPREAD_STYLE_PROPERTY(bool, TypeTextWordWrap, wordWrap)
    SPREAD_STYLE_PROPERTY(bool, TypeEditMultiLine, multiLine)
    SPREAD_STYLE_PROPERTY(bool, TypeTextOverflow, overflow)
    SPREAD_STYLE_PROPERTY(int, TypeMaxEditLen, maxEditLen)
    SPREAD_STYLE_PROPERTY(int, TypeDateFormat, dateFormat)
    SPREAD_STYLE_PROPERTY(bool, TypeDateCentury, dateCentury)
    SPREAD_STYLE_PROPERTY(QString, TypeDateMin, dateMin)
    SPREAD_STYLE_PROPERTY(QString, TypeDateMax, dateMax)
    SPREAD_STYLE_PROPERTY(bool, TypeSpin, spin)
    SPREAD_STYLE_PROPERTY(bool, TypeTimeSeconds, timeSeconds)
    SPREAD_STYLE_PROPERTY(int, TypeFloatDecimalPlaces, decimals)
    SPREAD_STYLE_PROPERTY(int, TypeFloatDecimalChar, decimalChar)
    SPREAD_STYLE_PROPERTY(bool, TypeFloatSeparator, separator)
    SPREAD_STYLE_PROPERTY(int, TypeFloatSepChar, separatorChar)
    SPREAD_STYLE_PROPERTY(double, TypeFloatMin, floatMin)
    SPREAD_STYLE_PROPERTY(double, TypeFloatMax, floatMax)
    SPREAD_STYLE_PROPERTY(qint32, TypeIntegerMin, intMin)
    SPREAD_STYLE_PROPERTY(qint32, TypeIntegerMax, intMax)
    SPREAD_STYLE_PROPERTY(int, TypeButtonType, buttonType)
    SPREAD_STYLE_PROPERTY(int, TypeButtonDrawMode, buttonDrawMode)
    SPREAD_STYLE_PROPERTY(QString, TypeButtonText, buttonText)
    SPREAD_STYLE_PROPERTY(bool, TypeComboBoxEditable, comboEditable)
    SPREAD_STYLE_PROPERTY(int, TypeComboBoxMaxDrop, comboMaxDrop)
    SPREAD_STYLE_PROPERTY(int, TypeComboBoxAutoSearch, comboAutoSearch)
    SPREAD_STYLE_PROPERTY(qint32, TypeComboBoxWidth, comboWidth)
    SPREAD_STYLE_PROPERTY(bool, TypeCheckCenter, checkCenter)
    SPREAD_STYLE_PROPERTY(QString, TypeCheckText, checkText)
#undef SPREAD_STYLE_PROPERTY

    // Combo list of the current cell: items separated by TAB. A whole column
    // (Row -1) gets a list that its cells share.
    QString TypeComboBoxList() const;
    void setTypeComboBoxList(const QString &items);
    int TypeComboBoxCount() const;
    // Selected item of the current cell, -1 for none; selecting sets the text.
    int TypeComboBoxCurSel() const;
    void setTypeComboBoxCurSel(int index);
    // Item position for TypeComboBoxString: reading gives that item's text,
    // writing replaces it (-1 or a position past the end appends).
    int TypeComboBoxIndex() const { return m_comboIndex; }
    void setTypeComboBoxIndex(int index) { m_comboIndex = index; }
    QString TypeComboBoxString() const;
    void setTypeComboBoxString(const QString &text);
    // Removes all items (index -1) or one item of the current cell's list.
    void comboRemoveItem(int index);

    // Column ID of the current column.
    QString ColID() const { return m_sheet->colId(m_col); }
    void setColID(const QString &id) { m_sheet->setColId(m_col, id); }
    int GetColFromID(const QString &id) const { return m_sheet->colFromId(id); }

    // ---- Direct cell access (no addressing) ----
    QString cellText(int col, int row) const { return m_sheet->text(col, row); }
    void setCellText(int col, int row, const QString &text) { m_sheet->setText(col, row, text); }
    QString cellValue(int col, int row) const { return m_sheet->value(col, row); }
    void setCellValue(int col, int row, const QString &value) { m_sheet->setValue(col, row, value); }
    const CellStyle &cellStyle(int col, int row) const { return m_sheet->style(col, row); }
    int cellType(int col, int row) const { return m_sheet->style(col, row).type; }
    bool isCellLocked(int col, int row) const { return m_sheet->isLocked(col, row); }
    // Draws a border of the given sides (BorderType bits) around or inside the block.
    void setCellBorder(const CellRange &range, int type, int style, quint32 color);
    void setCellPicture(int col, int row, const QPixmap &picture) { m_sheet->setPicture(col, row, picture); }

    // ---- Columns and rows ----
    double ColWidth(int col) const { return m_sheet->colWidth(col); }
    void setColWidth(int col, double units) { m_sheet->setColWidth(col, units); }
    double RowHeight(int row) const { return m_sheet->rowHeight(row); }
    // (Not setRowHeight: the table view's own takes pixels.)
    void setRowHeightUnits(int row, double units) { m_sheet->setRowHeight(row, units); }
    // The row height that a row needs for its tallest text.
    double MaxTextRowHeight(int row) const;
    static constexpr double TwipsPerColUnit = 120;
    static constexpr double TwipsPerRowUnit = 20;
    static double ColWidthToTwips(double units) { return units * TwipsPerColUnit; }
    static double TwipsToColWidth(double twips) { return twips / TwipsPerColUnit; }
    static double RowHeightToTwips(double units) { return units * TwipsPerRowUnit; }
    static double TwipsToRowHeight(double twips) { return twips / TwipsPerRowUnit; }
    // The grid's size in twips; a size set in twips reads back exactly while
    // the pixel size it gave stands.
    double Width() const;
    void setWidth(double twips);
    double Height() const;
    void setHeight(double twips);
    double twipsPerPixelX() const;
    double twipsPerPixelY() const;

    // ---- Sizes that follow the grid's real size ----
    // Column widths and row heights that a form works out from Width and
    // Height hold for the size the grid had at that moment, but forms are laid
    // out after they are set up and resized by the user. A rule registered
    // here runs again after every change of the grid's size, so that the
    // sizes follow the real one. The same key replaces a rule, an empty rule
    // removes it. A rule names the columns it sizes: a width that anything
    // else gives one of them later (a form's own width, the user's drag) ends
    // the rule.
    void setSizeRule(const QString &key, const QList<int> &columns, std::function<void()> rule);
    bool hasSizeRule(const QString &key) const;
    // The narrowest a shown column is drawn, whatever its width says: its
    // header text, or three characters of the grid's font.
    int minimumColumnPixels(int col) const;
    // The width in twips that the columns can fill: inside the grid's frame,
    // less the row headers and the vertical scroll bar when the rows need one.
    double InnerWidth() const;
    // The height in pixels that shows the column headers and n rows whole.
    int heightForRows(int n) const;
    // The drawn width of a column in pixels (0 when hidden).
    int columnPixels(int col) const;

    // One whole row is selected and drawn in the selection colours (a list
    // to pick rows from) instead of single cells.
    bool RowSelection() const { return m_rowSelection; }
    void setRowSelection(bool on);

    // ---- Active cell and editing ----
    int ActiveCol() const { return m_activeCol; }
    int ActiveRow() const { return m_activeRow; }
    // Makes the cell active (a running edit ends first) and scrolls it into view.
    void SetActiveCell(int col, int row);
    // Whether the active cell is being edited; false ends the edit, true opens it.
    bool EditMode() const { return !m_editor.isNull(); }
    void setEditMode(bool on);
    // Ends a running edit with its text, as Tab and Enter do; false when the
    // grid's handlers refused the text: it was typed and they emptied the
    // cell again, as a look-up that finds nothing does. The focus is then
    // where they put it, and a key that would move on must not.
    bool EndEditTaken();
    // While on, the active cell opens its editor whenever the grid has the focus.
    bool EditModePermanent() const { return m_editModePermanent; }
    void setEditModePermanent(bool on);
    // Set when the user changed a cell; the program resets it.
    bool ChangeMade() const { return m_changeMade; }
    void setChangeMade(bool on) { m_changeMade = on; }
    // Locked cells are protected from the user only while this is on.
    bool Protect() const { return m_sheet->isProtected(); }
    void setProtect(bool on) { m_sheet->setProtected(on); }
    int SelectBlockOptions() const { return m_selectBlockOptions; }
    void setSelectBlockOptions(int options);
    // The selected text of the running edit and its length.
    QString SelText() const;
    int SelLength() const;
    // Replaces the selected text of the running edit (inserts at its cursor).
    void setSelText(const QString &text);
    // Whether Ctrl+C/V/X, Ctrl/Shift+Insert and Shift+Delete use the clipboard.
    bool AutoClipboard() const { return m_autoClipboard; }
    void setAutoClipboard(bool on) { m_autoClipboard = on; }
    // Whether Tab moves between cells (and raises advance at the edges).
    bool ProcessTab() const { return m_processTab; }
    void setProcessTab(bool on) { m_processTab = on; }
    // Whether Tab stops only at the rows up to the last one holding data: a
    // list's blank rows below are left out (advance comes after its last
    // filled row).
    bool TabDataRowsOnly() const { return m_tabDataRowsOnly; }
    void setTabDataRowsOnly(bool on) { m_tabDataRowsOnly = on; }
    // Whether the focus arriving by Tab (Shift+Tab) enters at the first
    // (last) cell that takes input instead of at the cell last used.
    bool TabEntersAtEdge() const { return m_tabEntersAtEdge; }
    void setTabEntersAtEdge(bool on) { m_tabEntersAtEdge = on; }
    // Makes the first (last) cell that takes input, in the order Tab walks
    // the cells, the active one; false where no cell takes input.
    bool SetActiveInputCell(bool first);

    // ---- Display ----
    bool Redraw() const { return m_redraw; }
    void setRedraw(bool on);
    int ScrollBars() const { return m_scrollBars; }
    void setScrollBars(int bars);
    int ScrollBarTrack() const { return m_scrollBarTrack; }
    void setScrollBarTrack(int track) { m_scrollBarTrack = track; }
    bool DisplayRowHeaders() const { return m_rowHeaders; }
    void setDisplayRowHeaders(bool on);
    bool DisplayColHeaders() const { return m_colHeaders; }
    void setDisplayColHeaders(bool on);
    int ColsFrozen() const { return m_colsFrozen; }
    void setColsFrozen(int n) { m_colsFrozen = n; }
    int RowsFrozen() const { return m_rowsFrozen; }
    void setRowsFrozen(int n) { m_rowsFrozen = n; }
    int LeftCol() const;
    void setLeftCol(int col);
    int TopRow() const;
    void setTopRow(int row);
    // Colours (0x00BBGGRR or system colours): grid lines, the area beyond the
    // sheet, header cells and their text, selected cells, default cell colours.
    quint32 GridColor() const { return m_gridColor; }
    void setGridColor(quint32 color) { setDisplayColor(&m_gridColor, color); }
    quint32 GrayAreaBackColor() const { return m_grayArea; }
    void setGrayAreaBackColor(quint32 color) { setDisplayColor(&m_grayArea, color); }
    quint32 ShadowColor() const { return m_shadowColor; }
    void setShadowColor(quint32 color) { setDisplayColor(&m_shadowColor, color); }
    quint32 ShadowText() const { return m_shadowText; }
    void setShadowText(quint32 color) { setDisplayColor(&m_shadowText, color); }
    quint32 ShadowDark() const { return m_shadowDark; }
    void setShadowDark(quint32 color) { m_shadowDark = color; }
    quint32 SelBackColor() const { return m_selBack; }
    void setSelBackColor(quint32 color) { setDisplayColor(&m_selBack, color); }
    quint32 SelForeColor() const { return m_selFore; }
    void setSelForeColor(quint32 color) { setDisplayColor(&m_selFore, color); }
    // 0 no border, 1 a single line.
    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);
    // 0 flat, 1 three-dimensional.
    int Appearance() const { return m_appearance; }
    void setAppearance(int appearance) { m_appearance = appearance; }
    bool GridShowLines() const { return showGrid(); }
    void setGridShowLines(bool on) { setShowGrid(on); }
    QString Tag() const;
    void setTag(const QString &tag);
    // Repaints the sheet.
    void Refresh();

    // ---- Rows, columns and blocks ----
    // A running edit ends before rows or columns move.
    void InsertRows(int row, int count);
    void DeleteRows(int row, int count);
    void InsertCols(int col, int count);
    void DeleteCols(int col, int count);
    void CopyRange(const CellRange &range, int col, int row) { m_sheet->copyRange(range, col, row); }
    void MoveRange(const CellRange &range, int col, int row);
    void ClearRange(const CellRange &range, bool dataOnly) { m_sheet->clearRange(range, dataOnly); }
    void Sort(const CellRange &range, SortBy by, int key, SortOrder order);

    // The cell under a point of the grid (pixels of the grid widget): row 0
    // over the column headers, column 0 over the row headers, -1 outside.
    void cellFromPoint(int x, int y, int *col, int *row) const;
    // The block as text (headers included when it starts at row or column 0) to the clipboard.
    void copyToClipboard(const CellRange &range) const;
    // Writes the sheet as a spreadsheet file (SpreadsheetML, which spreadsheet
    // programs open as an Excel file), whole or not at all. False with the
    // reason when the file cannot be written; an older file then stays as it was.
    bool ExportToExcel(const QString &fileName, const QString &sheetName, QString *why = nullptr,
                       int *error = nullptr) const;

signals:
    void cellClicked(int col, int row);
    void cellDoubleClicked(int col, int row);
    void rightClicked(int col, int row, int x, int y);
    // Windows key code and shift state (1 Shift, 2 Ctrl, 4 Alt); 0 swallows the key.
    void keyDown(int &keyCode, int shift);
    // Character code of a typed character; 0 swallows it, another code replaces it.
    void keyPress(int &keyAscii);
    void keyUp(int &keyCode, int shift);
    void gotFocus();
    void lostFocus();
    // Mode 1 when the editor of a cell opens, 0 when it closes, with whether the cell changed.
    void editModeChanged(int col, int row, int mode, bool changeMade);
    // A cell's content was changed by the user.
    void cellChanged(int col, int row);
    // Tab past the last cell (forward) or Shift+Tab before the first.
    void advance(bool forward);
    void gridMouseMove(int button, int shift, int x, int y);
    void buttonClicked(int col, int row, int buttonDown);
    void comboSelChange(int col, int row);
    void leaveCell(int col, int row, int newCol, int newRow);
    void topLeftChanged(int oldLeft, int oldTop, int newLeft, int newTop);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;

private:
    friend class SpreadDelegate;

    const CellStyle &currentStyle() const { return m_sheet->style(m_col, m_row); }
    void changeAddressed(const std::function<void(CellStyle &)> &change);
    void keepActiveCell(const std::function<void()> &change);
    QModelIndex indexOf(int col, int row) const { return m_sheet->index(row - 1, col - 1); }
    void applyColWidth(int col);
    void applyRowHeight(int row);
    void applyHeaderSizes();
    void applyPalette();
    void runSizeRules();
    // Widens the last shown column over a narrow strip left beside it (display only).
    void fillLastColumn();
    void sizeChangedFrom(int col);
    void setDisplayColor(quint32 *member, quint32 color);
    int colPixels(double units) const;
    int rowPixels(double units) const;
    // Key handling shared by the sheet and the cell editor: KeyDown and
    // KeyPress handlers run; false when they swallowed the key. `text` gets
    // the (possibly replaced) typed text.
    bool reportKey(QKeyEvent *event, QString *text);
    // The editor's keys; true when the grid took the key.
    bool editorKey(QWidget *editor, QKeyEvent *event);
    void editorOpened(QWidget *editor);
    void storeEditorText(int col, int row, const QString &text, int comboIndex);
    // Opens the active cell's editor; a combo cell drops its list down only
    // where the user asked for the cell (a click, Enter, F2), not where the
    // focus merely arrived.
    void openEditor(QKeyEvent *forward = nullptr, const QString &text = QString(), bool dropDown = true);
    // Tab in a combo cell's open list: the entry moved to with the keys is
    // taken, the list closes and the key goes on as Tab in the cell.
    bool comboListKey(QComboBox *combo, QKeyEvent *event);
    void endEdit(bool commit);
    void tabMove(bool forward);
    void moveActive(int dCol, int dRow);
    void toggleCell(int col, int row);
    void userChanged(int col, int row);
    void clipboardCopy(bool cut);
    void clipboardPaste();
    void comboAutoSearch(int col, int row, const QString &text);
    void focusMoved(QWidget *old, QWidget *now);
    bool owns(const QWidget *widget) const;
    bool isActiveEditable() const;
    bool isEditableCell(int col, int row) const;

    SheetModel *m_sheet = nullptr;
    SpreadDelegate *m_delegate = nullptr;
    int m_col = 1, m_row = 1, m_col2 = 0, m_row2 = 0;
    bool m_blockMode = false;
    int m_activeCol = 1, m_activeRow = 1;
    int m_comboIndex = -1;
    bool m_redraw = true;
    bool m_editModePermanent = false;
    bool m_changeMade = false;
    bool m_autoClipboard = true;
    bool m_processTab = true;
    bool m_tabDataRowsOnly = false;
    bool m_tabEntersAtEdge = false;
    bool m_hasFocus = false;
    bool m_applyingSizes = false;
    int m_selectBlockOptions = SelectBlockCols | SelectBlockRows | SelectBlockBlocks | SelectBlockAll;
    int m_scrollBars = ScrollBarsBoth;
    int m_scrollBarTrack = 0;
    bool m_rowHeaders = true;
    bool m_colHeaders = true;
    int m_colsFrozen = 0, m_rowsFrozen = 0;
    quint32 m_gridColor = 0xC0C0C0;
    quint32 m_grayArea = 0x80000000u | 12;
    quint32 m_shadowColor = 0x80000000u | 15;
    quint32 m_shadowText = 0x80000000u | 18;
    quint32 m_shadowDark = 0x80000000u | 16;
    quint32 m_selBack = 0x80000000u | 13;
    quint32 m_selFore = 0x80000000u | 14;
    int m_borderStyle = 1;
    int m_appearance = 1;
    struct SizeRule {
        QString key;
        QList<int> columns;
        std::function<void()> rule;
    };
    QList<SizeRule> m_sizeRules;
    bool m_inSizeRule = false;
    bool m_fillingGap = false;
    bool m_rowSelection = false;
    double m_widthTwips = -1, m_heightTwips = -1;
    int m_widthPixels = -1, m_heightPixels = -1;

    // The running edit.
    QPointer<QWidget> m_editor;
    int m_editCol = 0, m_editRow = 0;
    // The text the last edit stored, before the grid's handlers saw it.
    QString m_storedText;
    bool m_editChanged = false;
    bool m_forwarding = false;
    // Keys moved the current entry of the open combo list.
    bool m_comboListKeyed = false;
    // The key on its way up from the cell editor (it passed the viewport).
    const QEvent *m_keyFromEditor = nullptr;
};

}  // namespace grid
