#pragma once

// The data of a spreadsheet grid: cell texts, shared cell styles, column and
// row settings, combo lists. Rows are kept lazily: a row that was never
// written holds no cells and shows its columns' settings, so a large empty
// sheet costs next to nothing and rows added later take their column's style.
//
// Addresses are the grid's: columns and rows from 1, row 0 the column-header
// row, column 0 the row-header column, extra header rows at HeaderRow + n.
// The Qt model maps grid cell (c, r) to model index (r - 1, c - 1).

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <vector>

#include "platform/grid/SpreadTypes.h"

namespace grid {

// A rectangle of cells; -1 in a corner means every column or every row.
struct CellRange {
    int col1 = 1, row1 = 1, col2 = 1, row2 = 1;
};

class SheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SheetModel(QObject *parent = nullptr);

    // ---- Size ----
    int maxCols() const { return m_maxCols; }
    int maxRows() const { return m_maxRows; }
    void setMaxCols(int n);
    void setMaxRows(int n);
    // The last row (column) in which a data cell holds text; 0 when none.
    int dataRowCount() const;
    int dataColCount() const;
    // Header rows shown above the data (at least 1).
    int headerRowCount() const { return m_headerRows; }
    void setHeaderRowCount(int n);

    // ---- Texts and values ----
    // The cell's text as shown (typed cells hold normalised text); "" outside the sheet.
    QString text(int col, int row) const;
    // Writes a text, normalised for the cell's type (numbers to the cell's
    // decimals, dates to its order); texts longer than an edit or static cell
    // takes are cut. Outside the sheet nothing happens.
    void setText(int col, int row, const QString &text);
    // The stored value: dates MMDDYYYY, times hhnn, numbers with "." as
    // decimal point, check boxes "1"/"0", other cells their text.
    QString value(int col, int row) const;
    void setValue(int col, int row, const QString &value);
    // Whether the cell holds the explicit text of a header (row 0 or column 0)
    // or just shows the default letters and numbers.
    bool hasHeaderText(int col, int row) const;
    // Header cell text as shown: the explicit text, else letters or numbers.
    QString headerDisplayText(int col, int row) const;

    // Cells TAB-separated, each row ended by CR LF.
    // Writes one text into every cell of the range.
    void fillText(const CellRange &range, const QString &text);
    QString clip(const CellRange &range) const;
    // Cells separated by TAB, rows by CR, LF or CR LF; written from the
    // range's first cell, nothing beyond the range. With skipLocked, locked
    // cells keep their text. Returns the cells written.
    int setClip(const CellRange &range, QStringView text, bool skipLocked = false);
    // Empties the texts of the range (combo selections too); without dataOnly
    // the cells also go back to their column's style.
    void clearRange(const CellRange &range, bool dataOnly);

    // ---- Styles ----
    const CellStyle &style(int col, int row) const { return m_styles.at(styleId(col, row)); }
    quint32 styleId(int col, int row) const;
    const CellStyle &styleById(quint32 id) const { return m_styles.at(id); }
    // Changes every cell of the range with `change`; whole columns (rows) also
    // change the column style that later rows take, the whole sheet also the
    // style of columns added later.
    void changeStyle(const CellRange &range, const std::function<void(CellStyle &)> &change);
    // The font of a style over the grid's base font.
    QFont fontFor(quint32 styleId) const;
    void setBaseFont(const QFont &font);
    // Locked cells refuse typing only while the sheet is protected.
    bool isProtected() const { return m_protect; }
    void setProtected(bool on);
    bool isLocked(int col, int row) const { return m_protect && style(col, row).lock; }
    void setDefaultColors(quint32 fore, quint32 back);

    // ---- Columns and rows ----
    // Widths in column-width units, heights in row-height units; -1 reads
    // back as the default. 0 hides.
    double colWidth(int col) const;
    void setColWidth(int col, double units);
    double rowHeight(int row) const;
    void setRowHeight(int row, double units);
    // Whether the column (row) has a size of its own rather than the default.
    bool hasColWidth(int col) const;
    bool hasRowHeight(int row) const;
    double defaultColWidth() const { return m_defaultColWidth; }
    void setDefaultColWidth(double units);
    double defaultRowHeight() const { return m_defaultRowHeight; }
    void setDefaultRowHeight(double units);
    QString colId(int col) const;
    void setColId(int col, const QString &id);
    // The first column with that ID (case-insensitive); 0 when there is none.
    int colFromId(const QString &id) const;

    // ---- Combo lists and pictures ----
    QStringList comboItems(int col, int row) const;
    void setComboItems(int col, int row, const QStringList &items);
    // Removes one item (all with -1); the selection follows its item.
    void removeComboItem(int col, int row, int index);
    // Selected item, -1 for none.
    int comboCurSel(int col, int row) const;
    void setComboCurSel(int col, int row, int index);
    QPixmap picture(int col, int row) const;
    void setPicture(int col, int row, const QPixmap &picture);

    // ---- Structure ----
    // Inserts empty rows at `row`; rows pushed beyond the sheet are dropped.
    void insertRows(int row, int count);
    // Deletes rows; the sheet keeps its size, empty rows come in at the end.
    void deleteRows(int row, int count);
    void insertCols(int col, int count);
    void deleteCols(int col, int count);
    // Copies texts and styles of the range to the block at (col, row).
    void copyRange(const CellRange &range, int col, int row);
    // As copyRange, then the source cells not overwritten become empty cells of their column's style.
    void moveRange(const CellRange &range, int col, int row);
    // Sorts the rows (or columns) of the range by the key column (row);
    // blank keys go last in both orders.
    void sort(const CellRange &range, SortBy by, int key, SortOrder order);

    // ---- Typed texts ----
    // The date a text stands for in a cell of this style; false when it is none.
    static bool parseDate(const QString &text, const CellStyle &style, QDate *date);
    static QString formatDate(const QDate &date, const CellStyle &style);
    static bool parseTime(const QString &text, QTime *time);
    static QString formatTime(const QTime &time, const CellStyle &style);
    static bool parseNumber(const QString &text, const CellStyle &style, double *value);
    static QString formatNumber(double value, const CellStyle &style);
    static QChar decimalCharOf(const CellStyle &style);
    // Text as the cell's type stores it (see setText).
    static QString normalised(const QString &text, const CellStyle &style);

    // ---- Qt model ----
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void colWidthChanged(int col);
    void rowHeightChanged(int row);

private:
    struct Cell {
        QString text;
        quint32 style = 0;
        quint32 extra = 0;  // index into m_extras; 0: none
    };
    struct Row {
        std::vector<Cell> cells;  // empty until something is written
        double height = -1;
    };
    struct Column {
        quint32 style = 0;
        double width = -1;
        QString id;
        quint32 extra = 0;  // the column's combo list
    };
    struct Extra {
        QStringList items;
        bool ownItems = false;
        int curSel = -1;
        QPixmap picture;
    };

    quint32 intern(const CellStyle &style);
    Row *rowPtr(int row);
    const Row *rowPtr(int row) const;
    Cell &cellRef(int col, int row);  // materialises the row
    const Cell *cellPtr(int col, int row) const;
    quint32 columnStyle(int col) const;
    void ensureColumns(int count);
    bool inSheet(int col, int row) const;
    void storeText(Cell &cell, int col, int row, const QString &text);
    void cutRowCells(Row &row, int cols);
    void releaseRows(int from, int to);
    static int spanIn(int at, int count, int size);
    // Every row that holds cells: the data rows and all header rows.
    void forEachRow(const std::function<void(Row &row, bool header)> &f);
    Extra &extraOf(Cell &cell);
    const Extra *extraOf(const Cell &cell) const;
    quint32 newExtra();
    quint32 newExtra(const Extra &copyFrom);
    void releaseExtra(quint32 &index);
    void invalidateData() const { m_dataRowsValid = false; }
    void cellsChanged(const CellRange &range);
    void resolveRange(const CellRange &range, int *c1, int *r1, int *c2, int *r2) const;

    int m_maxCols = 500;
    int m_maxRows = 500;
    int m_headerRows = 1;
    std::vector<Row> m_rows;          // 0: header row
    std::vector<Row> m_extraHeaders;  // header rows 1 ...
    std::vector<Column> m_cols;       // 0: row-header column
    std::vector<Extra> m_extras;
    std::vector<quint32> m_freeExtras;
    QList<CellStyle> m_styles;
    QHash<CellStyle, quint32> m_styleIds;
    quint32 m_defaultStyle = 0;  // style of columns added later
    quint32 m_headerStyle = 1;
    double m_defaultColWidth = 9;
    double m_defaultRowHeight = 12.75;
    bool m_protect = true;
    QFont m_baseFont;
    mutable QHash<quint32, QFont> m_fonts;
    quint32 m_defaultFore = 0x000000;
    quint32 m_defaultBack = 0xFFFFFF;
    mutable int m_dataRows = 0;
    mutable bool m_dataRowsValid = false;
};

}  // namespace grid
