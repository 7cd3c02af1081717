#pragma once

// The table part of an HTML layout template as the template editor holds it:
// for each of the eleven line types the chosen column kinds and the cells in
// the order their columns stand, with widths in twips. It knows the width
// units (the table is W twips wide, a unit u = W / 40, a column of n units is
// n × u − 15 twips wide), how a new column gets its units, how a changed width
// snaps to whole units, how a dragged column moves, and what the filler column
// after the last cell is given. The editor form drives it; it holds no widget.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>

// One cell of a line type.
struct LayoutCell {
    qint16 kind = 0;
    QString text;  // line breaks are CR LF
    QString fontName;
    bool bold = false;
    bool italic = false;
    bool strikethru = false;
    bool underline = false;
    qint32 fontSize = 0;  // whole points
    qint32 textColour = 0;
    qint32 backColour = 0;
    qint16 alignment = 0;  // 0 left, 1 right, 2 centred
    qint32 width = 0;      // twips; 0 or less: no cell
    QString picture;       // file name in the HTML symbols folder

    bool operator==(const LayoutCell &) const = default;
};

class HtmlTableLayout {
public:
    static constexpr int LineTypes = 11;       // 1 ... 9 data lines, 10 head line, 11 foot line
    static constexpr int KindFlags = 21;       // choice flags 0 ... 20
    static constexpr int Kinds = 19;           // kinds 0 ... 18 have a caption
    static constexpr int FirstSkinKind = 10;   // 0 ... 9 hygiene, 10 ... 18 skin protection
    static constexpr int CellsPerLine = 11;
    static constexpr int FileCellsPerLine = 10;
    static constexpr qint32 DefaultTableWidth = 10200;
    static constexpr int UnitsPerTable = 40;
    static constexpr int NewColumnUnits = 4;
    static constexpr qint32 GridLine = 15;      // a column's share of the grid line
    static constexpr qint32 FillerMinimum = 50;

    explicit HtmlTableLayout(qint32 tableWidth = DefaultTableWidth);

    qint32 tableWidth() const { return m_tableWidth; }
    double unit() const { return double(m_tableWidth) / UnitsPerTable; }
    // n × u − 15, rounded to whole twips.
    qint32 unitsToWidth(double units) const;
    // The COLWIDTH of a shown width: whole units below it plus one, so that
    // n × u − 15 gives n and any other width is rounded up.
    qint32 widthToSpan(double width) const;
    // A width dragged to `width` snapped to whole units (at least 1); gives the units.
    qint32 snapUnits(double width) const;

    // ---- Kind choices and cells ----
    bool chosen(int lineType, int kind) const;
    void setChosen(int lineType, int kind, bool on);
    // The cells with a positive width, in column order.
    QList<LayoutCell> columns(int lineType) const;
    // Replaces the line type's cells by these columns (at most CellsPerLine;
    // the cells after them are cleared).
    void setColumns(int lineType, const QList<LayoutCell> &columns);
    // Every choice and cell of every line type cleared.
    void clear();

    // What the editor stores from its screen for a line type: the flags of
    // the visible kind boxes (kinds first ... first + count − 1) and the table
    // columns before the filler.
    void store(int lineType, int firstKind, const QList<bool> &boxes, const QList<LayoutCell> &shownColumns);

    // ---- Widths ----
    // The filler's width when a line type is shown: W − S − 15 + 50 while the
    // cells (each width + 15, summed to S) leave room, else 50.
    qint32 fillerWidthShown(int lineType) const;

    // After a width change: the filler's new width and how many twips the
    // changed column loses (the excess when the cells outgrow the table).
    struct FillerFit {
        qint32 fillerWidth = FillerMinimum;
        qint32 excess = 0;
    };
    FillerFit fitAfterWidthChange(int lineType) const;

    // A column of kind `kind` appended to the line type gets 4 units: as many
    // whole units as the filler (its shown width) holds, the rest taken one at
    // a time from the other columns of 4 units or more, from the left, round
    // after round. Gives the units that could not be found (0 normally).
    int allocateNewColumn(int lineType, qint32 fillerWidth);

    // Moves column `source` so that it stands just before column `target`
    // (1-based; 0 counts as 1, count + 1 is the filler and makes it the last).
    // False, and nothing moved, for a target beyond the filler or the source itself.
    static bool moveColumn(QList<LayoutCell> &columns, int source, int target);
    bool moveColumn(int lineType, int source, int target);

    // ---- Kinds and sizes ----
    static QString kindCaption(int kind);   // "" outside 0 ... 18
    static int kindOfCaption(const QString &caption);  // -1 when no kind has it
    // A chosen font size as a cell keeps it: rounded, down to even, 8 ... 20.
    static qint32 cellFontSize(double points);

private:
    static bool validLine(int lineType) { return lineType >= 1 && lineType <= LineTypes; }
    static qint32 sumWithLines(const QList<LayoutCell> &cells);

    qint32 m_tableWidth;
    std::array<std::array<bool, KindFlags>, LineTypes> m_chosen{};
    std::array<QList<LayoutCell>, LineTypes> m_cells;
};
