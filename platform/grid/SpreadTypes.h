#pragma once

// Codes of the spreadsheet grid (cell types, alignments, date orders, sort
// and border codes) and the style that a cell carries. The numbers are the
// control's own, so that code written against the control passes them as is.

#include <QHash>
#include <QString>
#include <QtGlobal>

namespace grid {

// Cell types.
enum CellType : qint8 {
    CellTypeDate = 0,
    CellTypeEdit = 1,
    CellTypeFloat = 2,
    CellTypeInteger = 3,
    CellTypePic = 4,  // patterned edit; behaves as an edit cell here
    CellTypeStaticText = 5,
    CellTypeTime = 6,
    CellTypeButton = 7,
    CellTypeComboBox = 8,
    CellTypePicture = 9,
    CellTypeCheckBox = 10,
    CellTypeOwnerDrawn = 11,  // behaves as an edit cell here
    CellTypeCurrency = 12,    // behaves as a float cell here
    CellTypeNumber = 13,
};

// Horizontal alignment: 0 left, 1 right, 2 centred. Vertical: 0 top, 1 bottom, 2 centred.
enum HAlign : qint8 { HAlignLeft = 0, HAlignRight = 1, HAlignCenter = 2 };
enum VAlign : qint8 { VAlignTop = 0, VAlignBottom = 1, VAlignCenter = 2 };

// Order of day, month and year in a date cell.
enum DateFormat : qint8 { DateDDMONYY = 0, DateDDMMYY = 1, DateMMDDYY = 2, DateYYMMDD = 3 };

// Sort codes.
enum SortBy { SortByRow = 0, SortByCol = 1 };
enum SortOrder { SortNone = 0, SortAscending = 1, SortDescending = 2 };

// Block-selection options (bits).
enum SelectBlockOption { SelectBlockCols = 1, SelectBlockRows = 2, SelectBlockBlocks = 4, SelectBlockAll = 8 };

// Scroll bars shown.
enum ScrollBars { ScrollBarsNone = 0, ScrollBarsHorizontal = 1, ScrollBarsVertical = 2, ScrollBarsBoth = 3 };

// Border sides (bits); 16 draws the outline of the addressed block.
enum BorderType { BorderLeft = 1, BorderRight = 2, BorderTop = 4, BorderBottom = 8, BorderOutline = 16 };

// A colour that a cell leaves to the grid (its default text or back colour).
inline constexpr quint32 DefaultColor = 0xFFFFFFFFu;

// First of the extra header rows: header row n (from 0) is row HeaderRow + n;
// row 0 is the same as HeaderRow.
inline constexpr int HeaderRow = -1000;

// Everything a cell shows and how it is edited, except its text. Cells share
// styles: the sheet interns each distinct style once.
struct CellStyle {
    qint8 type = CellTypeEdit;
    qint8 hAlign = -1;  // -1: the type's default
    qint8 vAlign = VAlignCenter;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool lock = false;
    bool wordWrap = false;
    bool multiLine = false;
    bool overflow = false;
    quint32 foreColor = DefaultColor;
    quint32 backColor = DefaultColor;
    quint32 lockForeColor = DefaultColor;
    quint32 lockBackColor = DefaultColor;
    QString fontName;     // empty: the grid's font
    float fontSize = 0;   // 0: the grid's size
    qint32 maxEditLen = 255;

    // Date and time cells.
    qint8 dateFormat = DateDDMMYY;
    bool dateCentury = true;
    bool spin = false;
    QString dateMin;  // MMDDYYYY
    QString dateMax;
    bool timeSeconds = false;

    // Float, integer and number cells.
    qint8 decimals = 2;
    quint16 decimalChar = 0;  // character code; 0: the locale's
    bool separator = false;
    quint16 separatorChar = 0;
    double floatMin = -99999999.99;
    double floatMax = 99999999.99;
    qint32 intMin = -99999999;
    qint32 intMax = 99999999;

    // Button cells.
    qint8 buttonType = 0;  // 0 push button, 1 two-state
    qint8 buttonDrawMode = 0;
    QString buttonText;

    // Combo-box cells.
    bool comboEditable = false;
    qint16 comboMaxDrop = 10;
    qint8 comboAutoSearch = 0;
    qint32 comboWidth = 0;  // drop-down width in column-width units; 0: the cell's

    // Check-box cells.
    bool checkCenter = true;
    QString checkText;

    // Border drawn around the cell (sides as BorderType bits).
    quint8 borderSides = 0;
    qint8 borderStyle = 1;
    quint32 borderColor = 0;

    bool operator==(const CellStyle &) const = default;
};

size_t qHash(const CellStyle &s, size_t seed = 0);

// Whether a type takes typed text in the cell (an editor opens for it).
inline bool isEditableType(int type)
{
    return type != CellTypeStaticText && type != CellTypeButton && type != CellTypePicture &&
           type != CellTypeCheckBox;
}

// Whether a type holds a number.
inline bool isNumericType(int type)
{
    return type == CellTypeFloat || type == CellTypeInteger || type == CellTypeCurrency;
}

}  // namespace grid
