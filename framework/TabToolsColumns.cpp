// Grid toolkit: typed columns, code grids, typed read-back of cells, plain
// cell and block writers, colours of search grids.

#include <QDate>
#include <QFontMetrics>
#include <QTimer>

#include "framework/TabTools.h"
#include "framework/TabToolsDetail.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ReadStream.h"
#include "util/VBTools.h"

namespace TabTools {

using namespace grid;

namespace {

// The column that SetColumn defined last, shared by all grids.
qint16 g_lastColumn = 0;

// These three are Windows system colour indexes, not colours. They have to go through
// VBTools::GetSysColorSafe before a grid setter can use them.
constexpr int kGreyText = 17;
constexpr int kButtonFace = 15;
constexpr int kWindowBackground = 5;

// Date settings from the locale's short-date pattern.
void applyLocaleDateOrder(CellStyle &s)
{
    // Only the first two characters of the pattern decide the order. "dd.MM.yyyy" gives "dd",
    // while "M/d/yyyy" gives "m/", which matches through the separator test. A pattern that fits
    // no branch leaves the style's dateFormat as it was.
    const QString pattern = VBTools::LocaleDatePattern();
    const QString sep = VBTools::GetDateSeparator();
    const QString first = vb::LCase(vb::Left(pattern, 2));
    if (first == u"dd" || first == QLatin1Char('d') + sep)
        s.dateFormat = DateDDMMYY;
    else if (first == u"mm" || first == QLatin1Char('m') + sep)
        s.dateFormat = DateMMDDYY;
    else if (first == u"yy")
        s.dateFormat = DateYYMMDD;
    // The search ignores case, so "YYYY" also switches on the four-digit year, while a pattern
    // with "yy" alone switches it off.
    s.dateCentury = vb::InStr(pattern, QStringLiteral("yyyy"), vb::TextCompare) > 0;
    s.dateMin = QStringLiteral("01011890");
    s.dateMax = QStringLiteral("01012045");
    s.spin = false;
}

// Steps common to the column definitions: width, ID, header text, then the
// whole column's type, bold and colours.
void defineColumnBase(Grid *grid, int column, double width, const vb::Variant &header, int headerRow,
                      const QString &columnID, const QString &suffix, int cellType, bool bold, qint32 textColor,
                      qint32 backColor)
{
    // A headerRow of 0 or less means the ordinary header line, row 0. Higher values address extra
    // header lines counted from the HeaderRow constant, and the grid must own enough of them
    // first: headerRow 1 needs two header rows.
    const int row = headerRow <= 0 ? 0 : HeaderRow + headerRow;
    if (headerRow > 0 && grid->ColHeaderRows() < headerRow + 1)
        grid->setColHeaderRows(headerRow + 1);
    grid->setColWidth(column, width);
    grid->setCol(column);
    if (!columnID.isEmpty())
        grid->setColID(columnID);
    grid->setRow(row);
    grid->setText(detail::headerText(header) + suffix);
    // Row -1 addresses the whole column. The column stays addressed like this on return, and the
    // callers rely on it: their later setType... calls apply to the entire column without
    // addressing it again. Setting another row or column in between would send those settings
    // elsewhere.
    grid->setRow(-1);
    grid->setCellType(cellType);
    grid->setFontBold(bold);
    grid->setLockForeColor(quint32(VBTools::GetSysColorSafe(kGreyText)));
    // A text colour of 0 or less ends up as 0.
    grid->setForeColor(textColor > 0 ? quint32(textColor) : 0);
    grid->setTypeButtonDrawMode(1);
    // Here 0 means "no colour given" and leaves the background alone, so black can't be requested
    // through this parameter. initGridBase differs: there a negative value means "leave it" and 0
    // is applied.
    if (backColor != 0)
        grid->setBackColor(detail::colorRef(backColor));
}

int decimalCharCode()
{
    return GLOBAL::ProjektDefaults().DecimalChar;
}

// Shares of the usable width for code and designation.
// Gives one or two columns the width the others leave free (FitColumnsToWidth without its rule).
void fitColumns(Grid *grid, int column, int column2, double minimum, double minimum2);

// Splits the usable twips between the two columns. The grid's full width picks the share, not the
// usable width: a grid 4000 wide with 4000 usable gets 1200 and 2800 twips, while one narrower
// than 2000 gives the code column 35 percent. Both results are returned in column width units, not
// twips.
void codeTabWidths(Grid *grid, double usable, double *code, double *designation)
{
    const double codeShare = grid->Width() < 2000 ? 0.35 : 0.30;
    *code = Grid::TwipsToColWidth(vb::RoundHalfEven(usable * codeShare));
    *designation = Grid::TwipsToColWidth(vb::RoundHalfEven(usable * (1 - codeShare)));
}

// Width in twips that the row header column takes from the grid, or 0 while row headers are
// switched off.
double rowHeaderTwips(Grid *grid)
{
    return grid->DisplayRowHeaders() ? Grid::ColWidthToTwips(grid->ColWidth(0)) : 0;
}

void initGridBase(Grid *grid, qint32 backColor, bool lockAll)
{
    grid->setEditModePermanent(true);
    // The four -1 values address the whole sheet. A negative backColor keeps the present
    // background.
    if (backColor >= 0)
        grid->sheet()->changeStyle({-1, -1, -1, -1}, [backColor](CellStyle &s) { s.backColor = quint32(backColor); });
    if (lockAll)
        TabLock(grid, false);
}

// Must run after the columns are defined, because defineColumnBase writes the grey lock colour
// into each column it sets up and would replace a colour set earlier. A negative value keeps that
// grey.
void setLockTextColor(Grid *grid, qint32 lockTextColor)
{
    if (lockTextColor >= 0)
        grid->sheet()->changeStyle({-1, -1, -1, -1},
                                   [lockTextColor](CellStyle &s) { s.lockForeColor = quint32(lockTextColor); });
}

}  // namespace

namespace detail {

// Strings, empty values and nulls are taken as the header text itself; any other value is treated
// as the number of a language text. The string "12" is therefore shown as "12", while the number
// 12 is looked up.
QString headerText(const vb::Variant &header)
{
    if (header.isString() || header.isEmpty() || header.isNull())
        return header.toString();
    return LanguageBas::GetTextNoAccel(header.toLong());
}

// A switched-off row header still has a stored width in column 0, so it is counted as 0 here. This
// lets fitColumns add up the columns from 0 without a special case.
double colTwips(const Grid *grid, int column)
{
    if (column == 0 && !grid->DisplayRowHeaders())
        return 0;
    return Grid::ColWidthToTwips(grid->ColWidth(column));
}

// Same rule as colTwips for the height: row 0 counts as 0 while column headers are off.
double rowTwips(const Grid *grid, int row)
{
    if (row == 0 && !grid->DisplayColHeaders())
        return 0;
    return Grid::RowHeightToTwips(grid->RowHeight(row));
}

}  // namespace detail

// ---- Column definitions ----

void SetColumn(Grid *grid, int column, double width, const vb::Variant &header, int cellType, bool bold,
               qint32 maxLength, std::optional<int> hAlign, std::optional<int> decimals, qint32 textColor,
               qint32 backColor, int headerRow, std::optional<int> vAlign, const QString &columnID,
               const QString &headerSuffix, const QString &buttonCaption)
{
    // A negative column means "the one after the last SetColumn call", and the grid grows if
    // needed. After an explicit column 1, two calls with -1 define columns 2 and 3. As the counter
    // is shared between grids, a run of such calls has to start with an explicit column and must
    // not be mixed with SetColumn calls for another grid.
    if (column < 0) {
        column = ++g_lastColumn;
        if (grid->MaxCols() < column)
            grid->setMaxCols(column);
    } else {
        g_lastColumn = qint16(column);
    }
    const int track = GLOBAL::ProjektDefaults().TabScrollBarTrack ? 3 : 0;
    if (grid->ScrollBarTrack() != track)
        grid->setScrollBarTrack(track);
    // From here on the whole column is addressed, so every type setting below applies to all of
    // its cells.
    defineColumnBase(grid, column, width, header, headerRow, columnID, headerSuffix, cellType, bold, textColor,
                     backColor);

    // The flag says whether hAlign is handled here. Float columns pass false and leave hAlign
    // unused; integer and number columns pass false because they have already set it with their
    // own default. A given vAlign is applied in either case.
    auto setAlignments = [&](bool horizontal) {
        if (horizontal && hAlign)
            grid->setTypeHAlign(*hAlign);
        if (vAlign)
            grid->setTypeVAlign(*vAlign);
    };
    switch (cellType) {
    case CellTypeDate:
        grid->sheet()->changeStyle(grid->addressed(), applyLocaleDateOrder);
        setAlignments(true);
        break;
    case CellTypeEdit:
    case CellTypeStaticText:
        // A length of 0 or less sets no limit of its own.
        if (maxLength > 0)
            grid->setTypeMaxEditLen(std::min<qint32>(maxLength, 32767));
        setAlignments(true);
        break;
    case CellTypeFloat:
        grid->setTypeFloatDecimalPlaces(decimals.value_or(2));
        grid->setTypeFloatDecimalChar(decimalCharCode());
        setAlignments(false);
        break;
    case CellTypeInteger:
    case CellTypeNumber:
        grid->setTypeSpin(false);
        // Without an explicit alignment these columns are centred, unlike those from
        // SetIntegerColumn, which are right-aligned.
        grid->setTypeHAlign(hAlign.value_or(HAlignCenter));
        setAlignments(false);
        break;
    case CellTypeTime:
    case CellTypePicture:
        setAlignments(true);
        break;
    case CellTypeButton:
        grid->setTypeButtonType(0);
        // Replaces the draw mode 1 that defineColumnBase has just set, so it has to come after
        // that call.
        grid->setTypeButtonDrawMode(8);
        grid->setTypeButtonText(buttonCaption);
        break;
    case CellTypeCheckBox:
        // The box leaves its centred position only when both alignments are given. With just one
        // of them, that one is ignored and the box is centred.
        if (hAlign && vAlign) {
            grid->setTypeCheckCenter(false);
            setAlignments(true);
        } else {
            grid->setTypeCheckCenter(true);
        }
        break;
    default:
        break;
    }
}

// Builds directly on defineColumnBase rather than SetColumn. The column must therefore be a real
// number, as -1 does not append here, and g_lastColumn does not move: a later SetColumn with -1
// continues after the last column that SetColumn itself defined.
void SetIntegerColumn(Grid *grid, int column, double width, const vb::Variant &header, qint32 minimum,
                      qint32 maximum, bool spinButtons, const QString &columnID, int headerRow,
                      const QString &headerSuffix)
{
    defineColumnBase(grid, column, width, header, headerRow, columnID, headerSuffix, CellTypeInteger, false, 0, 0);
    grid->setTypeIntegerMin(minimum);
    grid->setTypeIntegerMax(maximum);
    grid->setTypeSpin(spinButtons);
    grid->setTypeHAlign(HAlignRight);
}

// Like SetIntegerColumn, this bypasses SetColumn and its column counter. The header goes to row 0,
// since there is no parameter for a further header line.
void SetFloatColumn(Grid *grid, int column, double width, const vb::Variant &header, double minimum, double maximum,
                    int decimals, bool showSeparators, const QString &columnID, const QString &headerSuffix)
{
    defineColumnBase(grid, column, width, header, 0, columnID, headerSuffix, CellTypeFloat, false, 0, 0);
    grid->setTypeFloatMin(minimum);
    grid->setTypeFloatMax(maximum);
    grid->setTypeFloatDecimalPlaces(decimals);
    grid->setTypeFloatDecimalChar(decimalCharCode());
    grid->setTypeSpin(false);
    // The separator character is set only together with the separator switch; otherwise both keep
    // their present state.
    if (showSeparators) {
        grid->setTypeFloatSeparator(true);
        grid->setTypeFloatSepChar(GLOBAL::ProjektDefaults().DecimalSep);
    }
    grid->setTypeHAlign(HAlignRight);
}

void SetCellType(Grid *grid, int column, int row, int cellType, bool bold, qint32 maxLength, int alignment,
                 int decimals)
{
    // Negative numbers are refused because -1 would address a whole row or column, and the
    // settings below would then spread beyond one cell.
    if (column < 0 || row < 0)
        return;
    grid->setCol(column);
    grid->setRow(row);
    grid->setCellType(cellType);
    grid->setFontBold(bold);
    grid->setLockForeColor(quint32(VBTools::GetSysColorSafe(kGreyText)));
    grid->setForeColor(0);
    grid->setTypeButtonDrawMode(1);
    switch (cellType) {
    case CellTypeEdit:
    case CellTypeStaticText:
        if (maxLength > 0)
            grid->setTypeMaxEditLen(std::min<qint32>(maxLength, 32767));
        // In this function -1 stands for "not given", for alignment as well as decimals. Edit and
        // static text cells then keep their alignment, integer cells are centred and float cells
        // get 2 places.
        if (alignment != -1)
            grid->setTypeHAlign(alignment);
        break;
    case CellTypeFloat:
        grid->setTypeFloatDecimalPlaces(decimals == -1 ? 2 : decimals);
        grid->setTypeFloatDecimalChar(decimalCharCode());
        break;
    case CellTypeInteger:
        grid->setTypeSpin(false);
        grid->setTypeHAlign(alignment == -1 ? HAlignCenter : alignment);
        break;
    case CellTypeDate:
        grid->sheet()->changeStyle(grid->addressed(), applyLocaleDateOrder);
        break;
    case CellTypeCheckBox:
        grid->setTypeCheckCenter(true);
        break;
    default:
        break;
    }
}

void SetCellIntegerRange(Grid *grid, int column, int row, qint32 minimum, qint32 maximum)
{
    grid->setCol(column);
    grid->setRow(row);
    // The limits are written only if the cell already has the integer type, so the type must be
    // set first. Other cells stay unchanged, but the addressed cell has moved to this one either
    // way.
    if (grid->CellType() == CellTypeInteger) {
        grid->setTypeIntegerMin(minimum);
        grid->setTypeIntegerMax(maximum);
    }
}

void SetColumnHeaders(Grid *grid, const QList<vb::Variant> &list)
{
    // List entry 0 belongs to column 1. Surplus entries are dropped and surplus columns keep their
    // header: five entries on a grid with three columns fill columns 1 to 3.
    const int last = std::min<int>(int(list.size()), grid->MaxCols());
    grid->setRow(0);
    for (int c = 1; c <= last; ++c) {
        grid->setCol(c);
        grid->setText(detail::headerText(list.at(c - 1)));
    }
}

void SetRowHeaders(Grid *grid, const QList<vb::Variant> &list)
{
    const int highest = int(list.size()) - 1;
    const int last = std::min(highest - 1, grid->MaxRows());
    grid->setCol(0);
    for (int r = 1; r <= last; ++r) {
        grid->setRow(r);
        grid->setText(list.at(r).toString());
    }
}

// ---- Code grids ----

void InitCodeTab(Grid *grid, qint32 backColor, bool lockAll, int rowCount, const vb::Variant &codeHeader,
                 const vb::Variant &designationHeader, qint32 lockTextColor, bool hideCode, bool fitDesignation)
{
    // The order matters: base colours and locking, then the grid's size, then the columns, then
    // the lock colour that the column definitions would otherwise replace, and last the widths.
    initGridBase(grid, backColor, lockAll);
    grid->setGrayAreaBackColor(quint32(VBTools::GetSysColorSafe(kButtonFace)));
    grid->setMaxCols(3);
    grid->setMaxRows(rowCount);
    // All three columns start with width 0. Columns 2 and 3 get their real width from the lambda
    // below, while column 1 stays at 0 and carries its value under the ID "RECID".
    SetColumn(grid, 1, 0, QString(), CellTypeInteger, false, 0, std::nullopt, std::nullopt, 0, 0, 0, std::nullopt,
              QStringLiteral("RECID"));
    SetColumn(grid, 2, 0, codeHeader, CellTypeEdit, false, 20, std::nullopt, std::nullopt, 0, 0, 0, std::nullopt,
              QStringLiteral("CODE"));
    SetColumn(grid, 3, 0, designationHeader, CellTypeEdit, false, 255, std::nullopt, std::nullopt, 0, 0, 0,
              std::nullopt, QStringLiteral("BEZEICH"));
    setLockTextColor(grid, lockTextColor);
    // The shares of the width, worked out again whenever the grid's size changes.
    auto widths = [grid, hideCode, fitDesignation] {
        // The lambda outlives this function as a size rule, so it captures the pointer and the
        // flags by value and reads the grid's width afresh on each run.
        const double usable = grid->Width() - rowHeaderTwips(grid);
        double code = 0, designation = 0;
        // With hideCode the code width stays 0 and the designation receives the whole usable
        // width.
        if (hideCode)
            designation = Grid::TwipsToColWidth(vb::RoundHalfEven(usable));
        else
            codeTabWidths(grid, usable, &code, &designation);
        grid->setColWidth(2, code);
        grid->setColWidth(3, designation);
        const int bez = grid->GetColFromID(QStringLiteral("BEZEICH"));
        // fitColumns subtracts the widths of the other columns, so the code column must have its
        // new width before this step. The result replaces the designation width set just above and
        // is then widened by 0.1 column units.
        if (fitDesignation && bez > 0) {
            fitColumns(grid, bez, -1, 0, 0);
            grid->setColWidth(bez, grid->ColWidth(bez) + 0.1);
        }
    };
    // The widths are set once before the rule is registered, since a width set outside a rule run
    // would end an existing rule.
    widths();
    grid->setSizeRule(QStringLiteral("InitCodeTab"), {2, 3}, widths);
}

// Counterpart of InitCodeTab with static text cells. It passes no column IDs, so callers should
// address these columns by number, and it has no option to hide the code or fit the designation.
void InitCodeTabStatic(Grid *grid, qint32 backColor, bool lockAll, int rowCount, const vb::Variant &codeHeader,
                       const vb::Variant &designationHeader, qint32 lockTextColor)
{
    initGridBase(grid, backColor, lockAll);
    grid->setMaxCols(3);
    grid->setMaxRows(rowCount);
    SetColumn(grid, 1, 0, QString(), CellTypeInteger, false, 0);
    SetColumn(grid, 2, 0, codeHeader, CellTypeStaticText, false, 20);
    SetColumn(grid, 3, 0, designationHeader, CellTypeStaticText, false, 255);
    setLockTextColor(grid, lockTextColor);
    auto widths = [grid] {
        double code = 0, designation = 0;
        codeTabWidths(grid, grid->Width() - rowHeaderTwips(grid), &code, &designation);
        grid->setColWidth(2, code);
        grid->setColWidth(3, designation);
    };
    widths();
    grid->setSizeRule(QStringLiteral("InitCodeTab"), {2, 3}, widths);
}

void InitTabFromLists(Grid *grid, int columnCount, int rowCount, const QString &headers, const QString &widths,
                      const QString &maxLengths, const QString &cellTypes, qint32 backColor, bool lockAll)
{
    struct Default {
        double tenths;
        int type;
        int maxLength;
    };
    // Fallbacks for columns 1 to 5: width in tenths of the usable width, cell type and maximum
    // length. The tenths add up to 10, so with 6000 usable twips the columns get 0, 1200, 3600,
    // 1200 and 0. A length of 0 means that SetColumn sets no limit.
    static const Default defaults[] = {{0, CellTypeNumber, 10}, {2, CellTypeEdit, 20}, {6, CellTypeEdit, 80},
                                       {2, CellTypeEdit, 30},   {0, CellTypeEdit, 0}};
    initGridBase(grid, backColor, lockAll);
    grid->setMaxCols(columnCount);
    grid->setMaxRows(rowCount);
    grid->setColsFrozen(3);
    ReadStream headerList, widthList, lengthList, typeList;
    headerList.read(headers, QStringLiteral("|"));
    widthList.read(widths, QStringLiteral("|"));
    lengthList.read(maxLengths, QStringLiteral("|"));
    typeList.read(cellTypes, QStringLiteral("|"));
    const double usable = grid->Width() - rowHeaderTwips(grid);
    QList<double> tenthsOf;
    QList<int> columns;
    for (int i = 1; i <= columnCount; ++i) {
        // Columns after the fifth share the fifth entry, so without a width of their own in the
        // list they get width 0.
        const Default &d = defaults[std::min(i, 5) - 1];
        auto item = [i](const ReadStream &list, double fallback) {
            const QString text = list.itemText(i);
            // Only an empty item falls back to the default. An explicit "0" is kept, which allows
            // a list to give a column width 0.
            return text.isEmpty() ? fallback : vb::Val(text);
        };
        const double tenths = item(widthList, d.tenths);
        const int type = int(item(typeList, d.type));
        const int maxLength = int(item(lengthList, d.maxLength));
        const double width = Grid::TwipsToColWidth(vb::RoundHalfEven(usable * tenths / 10));
        // Column 1 is passed explicitly to reset the shared counter, which may still hold another
        // grid's last column. The -1 of the later rounds then counts on from there, so column i is
        // the one defined. Headers arrive as strings and are shown as they are, even when they
        // consist of digits.
        SetColumn(grid, i == 1 ? 1 : -1, width, headerList.itemText(i), type, false, maxLength);
        tenthsOf.append(tenths);
        columns.append(i);
    }
    // The rule keeps a copy of the shares rather than the finished widths, so a resized grid is
    // divided in the same proportions.
    grid->setSizeRule(QStringLiteral("InitTabFromLists"), columns, [grid, tenthsOf] {
        const double usable = grid->Width() - rowHeaderTwips(grid);
        for (int i = 1; i <= int(tenthsOf.size()); ++i)
            grid->setColWidth(i, Grid::TwipsToColWidth(vb::RoundHalfEven(usable * tenthsOf[i - 1] / 10)));
    });
}

// Sets the widths at once and again whenever the size rule runs. Both minimums are in column width
// units. A negative column2 means that a single column takes all the free width.
void FitColumnsToWidth(Grid *grid, int column, int column2, double minimum, double minimum2)
{
    fitColumns(grid, column, column2, minimum, minimum2);
    QList<int> columns = {column};
    if (column2 >= 0)
        columns.append(column2);
    // Both column numbers are part of the rule's name, so rules for different columns have
    // different keys: column 3 alone gives "FitColumnsToWidth 3 -1".
    grid->setSizeRule(QStringLiteral("FitColumnsToWidth %1 %2").arg(column).arg(column2), columns,
                      [=] { fitColumns(grid, column, column2, minimum, minimum2); });
}

// Fits the narrow column to its widest text, up to a limit, and gives the wide one the rest. This
// happens at once, through a size rule, and after changes to the cell data.
void ShareWidthByContent(Grid *grid, int narrow, int wide)
{
    const QString key = QStringLiteral("ShareWidthByContent %1 %2").arg(narrow).arg(wide);
    auto share = [grid, narrow, wide] {
        const QFontMetrics metrics(grid->font());
        int pixels = grid->minimumColumnPixels(narrow);
        // Starts from the column's minimum and adds 12 pixels to each measured text. All rows are
        // measured with the grid's own font, so a cell with a larger font of its own is not
        // allowed for.
        for (int r = 1; r <= grid->MaxRows(); ++r)
            pixels = std::max(pixels, metrics.horizontalAdvance(grid->cellText(narrow, r)) + 12);
        double others = 0;
        for (int c = 1; c <= grid->MaxCols(); ++c) {
            if (c != narrow && c != wide)
                others += detail::colTwips(grid, c);
        }
        const double free = grid->InnerWidth() - others;
        // The narrow column never takes more than a third.
        const double narrowTwips = std::min(pixels * grid->twipsPerPixelX(), free / 3);
        grid->setColWidth(narrow, Grid::TwipsToColWidth(narrowTwips));
        grid->setColWidth(wide, Grid::TwipsToColWidth(std::max(0.0, free - narrowTwips)));
    };
    // Run outside the grid's own rule run, a width set here would end the rule:
    // it is set again after each run.
    auto apply = [grid, key, share, narrow, wide] {
        // The flag is kept on the grid as a property and stops apply from entering itself again
        // while share is changing widths.
        if (grid->property("sharingWidth").toBool())
            return;
        grid->setProperty("sharingWidth", true);
        share();
        grid->setSizeRule(key, {narrow, wide}, share);
        grid->setProperty("sharingWidth", false);
    };
    apply();
    // The property limits the connection below to one per grid. Without it, repeated calls would
    // add further handlers for the same signal.
    if (grid->property("shareWidthByContent").toBool())
        return;
    grid->setProperty("shareWidthByContent", true);
    // A fill changes many cells: the width is worked out once afterwards.
    QObject::connect(grid->sheet(), &QAbstractItemModel::dataChanged, grid, [grid, key, apply] {
        // The first change starts the timer and the following ones return here, so a fill of a
        // thousand cells leads to one calculation once control is back in the event loop.
        if (grid->property("shareWidthPending").toBool())
            return;
        grid->setProperty("shareWidthPending", true);
        // The grid is the timer's context object, so the call is dropped if the grid is destroyed
        // first. The pending flag is cleared before the work, so that later changes can start a
        // new timer.
        QTimer::singleShot(0, grid, [grid, key, apply] {
            grid->setProperty("shareWidthPending", false);
            // If the rule has ended in the meantime, for instance because a width was set
            // elsewhere, the new widths are left alone.
            if (grid->hasSizeRule(key))
                apply();
        });
    });
}

namespace {

// Works in twips until the last step. With a grid width of 6000, 2000 used by other columns and a
// vertical scroll bar, 6000 - 20 - 2000 - 249 leaves 3731; two columns get 1866 each, as 1865.5 is
// rounded to the even number.
void fitColumns(Grid *grid, int column, int column2, double minimum, double minimum2)
{
    double used = 0;
    for (int c = 0; c <= grid->MaxCols(); ++c) {
        // A column2 of -1 matches no column, so just the first one is left out of the sum.
        if (c != column && c != column2)
            used += detail::colTwips(grid, c);
    }
    double free = grid->Width() - 20 - used;
    if (grid->ScrollBars() == ScrollBarsBoth || grid->ScrollBars() == ScrollBarsVertical)
        free -= 249;
    // The minimum takes precedence over the free width, so the columns together can become wider
    // than the grid.
    if (column2 < 0) {
        grid->setColWidth(column, std::max(minimum, Grid::TwipsToColWidth(free)));
        return;
    }
    const double half = Grid::TwipsToColWidth(vb::RoundHalfEven(free / 2));
    grid->setColWidth(column, std::max(minimum, half));
    grid->setColWidth(column2, std::max(minimum2, half));
}

}  // namespace

// ---- Cell access ----

vb::Variant GetCellValue(Grid *grid, int column, int row, bool raw, bool untrimmed)
{
    // The addressed cell is remembered and put back at the end, so reading does not disturb a
    // caller that is in the middle of addressing cells. SetCellText and SetCellFormat, by
    // contrast, leave the written cell addressed.
    const int savedCol = grid->Col(), savedRow = grid->Row();
    grid->setCol(column);
    grid->setRow(row);
    const int type = grid->CellType();
    const QString text = grid->Text();
    const bool blank = vb::Trim(text).isEmpty();
    vb::Variant result;
    switch (type) {
    case CellTypeFloat:
        // A blank float cell reads as 0 and not as null, whatever raw says.
        result = blank ? vb::Variant(0.0) : vb::Variant(vb::Variant(vb::Trim(text)).toDouble());
        break;
    case CellTypeEdit:
    case CellTypeStaticText:
        // Without raw, a text of nothing but spaces becomes null, even if untrimmed is set. With
        // raw the result stays a string, possibly an empty one.
        if (raw)
            result = untrimmed ? text : vb::Trim(text);
        else
            result = blank ? vb::Variant::null() : vb::Variant(untrimmed ? text : vb::Trim(text));
        break;
    case CellTypeDate: {
        // The cell reads its text in its own day-month-year order.
        const QString v = grid->Value();
        // The value is eight digits without separators: "24122023" splits into day 24, month 12
        // and year 2023. An empty or impossible date becomes day 0.
        const QDate d = v.isEmpty() ? QDate() : QDate(v.mid(4).toInt(), v.left(2).toInt(), v.mid(2, 2).toInt());
        const double day = d.isValid() ? vb::fromQDate(d) : 0;
        // Day 0 stands for "no date": null normally, a date value of 0 with raw. As VB counts days
        // from 30 December 1899, that very date also reads as null without raw.
        result = !raw && day == 0 ? vb::Variant::null() : vb::Variant::date(day);
        break;
    }
    case CellTypeTime:
        if (!raw && blank)
            result = vb::Variant::null();
        else
            result = vb::Variant::date(VBTools::TimeValueOrZero(vb::Variant(text)));
        break;
    case CellTypeInteger:
        // Halves go to the even neighbour, so "2.5" gives 2 and "3.5" gives 4. A blank cell gives
        // 0.
        result = vb::Variant(qint32(vb::RoundHalfEven(vb::Val(text))));
        break;
    case CellTypeCheckBox:
        result = vb::Variant(vb::Val(text));
        break;
    default:
        // Other cell types return their trimmed text, which is an empty string rather than null
        // for a blank cell; raw and untrimmed have no influence.
        result = vb::Trim(text);
        break;
    }
    grid->setCol(savedCol);
    grid->setRow(savedRow);
    return result;
}

vb::Variant GetCellValueByColID(Grid *grid, const QString &columnID, int row, bool raw, bool untrimmed)
{
    return GetCellValue(grid, grid->GetColFromID(columnID), row, raw, untrimmed);
}

// Without lastColumn a single cell is tested and lastRow is ignored; with it, the block up to
// lastRow, or within the one row if that is missing. The tested cell stays addressed afterwards.
bool IsCellEmpty(Grid *grid, int column, int row, std::optional<int> lastColumn, std::optional<int> lastRow)
{
    grid->setBlockMode(true);
    grid->setCol(column);
    grid->setRow(row);
    bool empty;
    if (!lastColumn) {
        const int type = grid->CellType();
        const QString text = grid->Text();
        // For these types the number 0 counts as empty, and so does a check box that is not
        // ticked.
        if (type == CellTypeFloat || type == CellTypeInteger || type == CellTypeCheckBox)
            empty = vb::Val(text) == 0;
        else
            empty = vb::Trim(text).isEmpty();
    } else {
        grid->setCol2(*lastColumn);
        grid->setRow2(lastRow.value_or(row));
        QString clip = grid->Clip();
        // Row ends and tabs are present in the clip text even for blank cells and must not count
        // as content. A "0" does count here, so a block with a zero in it is not empty although
        // the same cell tested alone would be.
        clip.remove(QStringLiteral("\r\n")).replace(QLatin1Char('\t'), QLatin1Char(' '));
        empty = vb::Trim(clip).isEmpty();
    }
    grid->setBlockMode(false);
    return empty;
}

bool IsCellEmptyByColID(Grid *grid, const QString &columnID, int row, std::optional<int> lastColumn,
                        std::optional<int> lastRow)
{
    return IsCellEmpty(grid, grid->GetColFromID(columnID), row, lastColumn, lastRow);
}

void SetCellText(Grid *grid, int column, int row, const vb::Variant &value)
{
    grid->setCol(column);
    grid->setRow(row);
    grid->setText(value.isNull() ? QString() : value.toString());
}

void SetCellTextByColID(Grid *grid, const QString &columnID, int row, const vb::Variant &value)
{
    const int column = grid->GetColFromID(columnID);
    // An ID that yields no column above 0 is skipped silently, which also keeps the row header
    // column out of reach.
    if (column > 0)
        SetCellText(grid, column, row, value);
}

// Enlarges the grid if the cell lies outside it, then changes just the properties that were given:
// an unset optional, -1 for an alignment, 0 for the font size and an empty font name all keep the
// present setting.
void SetCellFormat(Grid *grid, int column, int row, const vb::Variant &value, int hAlign, std::optional<bool> bold,
                   std::optional<qint32> textColor, std::optional<qint32> backColor, std::optional<int> cellType,
                   bool leaveText, int vAlign, double fontSize, std::optional<bool> wordWrap, const QString &fontName,
                   bool underline, bool overflow, bool italic)
{
    if (grid->MaxRows() < row)
        grid->setMaxRows(row);
    if (grid->MaxCols() < column)
        grid->setMaxCols(column);
    grid->setCol(column);
    grid->setRow(row);
    if (!fontName.isEmpty())
        grid->setFontName(fontName);
    if (underline)
        grid->setFontUnderline(true);
    if (bold)
        grid->setFontBold(*bold);
    // Unlike underline and overflow, which can only be switched on here, italic is written on
    // every call. A call without it therefore removes italics set earlier.
    grid->setFontItalic(italic);
    if (textColor)
        grid->setForeColor(detail::colorRef(*textColor));
    if (backColor)
        grid->setBackColor(detail::colorRef(*backColor));
    if (cellType)
        grid->setCellType(*cellType);
    if (hAlign != -1)
        grid->setTypeHAlign(hAlign);
    if (fontSize != 0)
        grid->setFontSize(fontSize);
    if (vAlign != -1)
        grid->setTypeVAlign(vAlign);
    if (wordWrap)
        grid->setTypeTextWordWrap(*wordWrap);
    if (overflow)
        grid->setTypeTextOverflow(true);
    // With leaveText the value is ignored and the cell keeps its content, so the function can be
    // used for formatting alone.
    if (!leaveText)
        grid->setText(value.isNull() ? QString() : value.toString());
}

void SetCellFormatByColID(Grid *grid, const QString &columnID, int row, const vb::Variant &value, int hAlign,
                          std::optional<bool> bold, std::optional<qint32> textColor, std::optional<qint32> backColor,
                          std::optional<int> cellType, bool leaveText, int vAlign, double fontSize,
                          std::optional<bool> wordWrap, const QString &fontName, bool underline, bool overflow)
{
    // Italic is passed as false, so formatting by column ID also clears italics.
    SetCellFormat(grid, grid->GetColFromID(columnID), row, value, hAlign, bold, textColor, backColor, cellType,
                  leaveText, vAlign, fontSize, wordWrap, fontName, underline, overflow, false);
}

int GetColFromID(Grid *grid, const QString &columnID)
{
    return grid->GetColFromID(columnID);
}

QString GetBlockClip(Grid *grid, int column, int row, int lastColumn, int lastRow)
{
    QString clip;
    detail::withBlock(grid, column, row, lastColumn, lastRow, [&] { clip = grid->Clip(); });
    return clip;
}

// Writes the text to the whole block in one step, with tabs between columns and line ends between
// rows as GetBlockClip returns them. Formats that are not given stay unchanged.
void SetBlockClip(Grid *grid, int column, int row, int lastColumn, int lastRow, const QString &text,
                  std::optional<int> hAlign, std::optional<bool> bold, std::optional<qint32> textColor,
                  std::optional<qint32> backColor)
{
    detail::withBlock(grid, column, row, lastColumn, lastRow, [&] {
        grid->setClip(text);
        if (hAlign)
            grid->setTypeHAlign(*hAlign);
        if (bold)
            grid->setFontBold(*bold);
        if (textColor)
            grid->setForeColor(detail::colorRef(*textColor));
        if (backColor)
            grid->setBackColor(detail::colorRef(*backColor));
    });
}

void TabClearRange(Grid *grid, int column, int row, int lastColumn, int lastRow)
{
    // A reversed range is ignored, so callers may clear from row 1 to MaxRows even when the grid
    // has no rows.
    if (lastRow < row || lastColumn < column)
        return;
    grid->ClearRange({column, row, lastColumn, lastRow}, true);
}

void SetBlockBackColor(Grid *grid, int column, int row, int lastColumn, int lastRow, qint32 color)
{
    detail::withBlock(grid, column, row, lastColumn, lastRow,
                      [&] { grid->setBackColor(detail::colorRef(color)); });
}

void SetBlockForeColor(Grid *grid, int column, int row, int lastColumn, int lastRow, qint32 color)
{
    detail::withBlock(grid, column, row, lastColumn, lastRow,
                      [&] { grid->setForeColor(detail::colorRef(color)); });
}

// Returns an empty string for null, for values that are not dates and for day 0, which
// GetCellValue uses for a missing date in raw mode.
QString FormatDateTwoDigits(const vb::Variant &value)
{
    if (value.isNull() || !vb::IsDate(value))
        return QString();
    bool ok = false;
    const double day = value.toDate(&ok);
    if (!ok || day == 0)
        return QString();
    return vb::Format(vb::Variant::date(day), VBTools::DateFormat());
}

// ---- Colours of search grids ----

qint32 SeekTabRowColor()
{
    // Style 0 follows the system colours and styles 1 to 3 are fixed tints; any other setting
    // gives 0. A new style needs a case here and in SeekTabSelColor, so that rows and selection
    // match.
    switch (GLOBAL::ProjektDefaults().SeekTabColorStyle) {
    case 0:
        return VBTools::GetSysColorSafe(kWindowBackground);
    case 1:
        return 0xDCFDFE;
    case 2:
        return 0xD9E4F7;
    case 3:
        return 0xFDF6EF;
    default:
        return 0;
    }
}

qint32 SeekTabSelColor()
{
    switch (GLOBAL::ProjektDefaults().SeekTabColorStyle) {
    case 0:
        return VBTools::GetSysColorSafe(kButtonFace);
    case 1:
        return 0xC0FFFF;
    case 2:
        return 0xC0E0FF;
    case 3:
        return 0xF2E4D8;
    default:
        return 0;
    }
}

void SetSeekTabColors(Grid *criteria, Grid *result)
{
    // The criteria grid is coloured from row 1, which leaves its header row alone, while the
    // result grid below is coloured from row 0. The result grid is optional and may be null.
    SetBlockBackColor(criteria, 1, 1, criteria->MaxCols(), criteria->MaxRows(), SeekTabRowColor());
    criteria->setShadowColor(detail::colorRef(SeekTabSelColor()));
    if (result) {
        // Style 3 gives the result grid a tint of its own; in the other styles both grids share
        // the row colour.
        const qint32 color = GLOBAL::ProjektDefaults().SeekTabColorStyle == 3 ? 0xFFFAF5 : SeekTabRowColor();
        SetBlockBackColor(result, 1, 0, result->MaxCols(), result->MaxRows(), color);
    }
}

// The cells become white whatever style is set, but the shadow colour still follows the search
// grid style.
void SetPlainTabColors(Grid *grid)
{
    SetBlockBackColor(grid, 1, 1, grid->MaxCols(), grid->MaxRows(), 0xFFFFFF);
    grid->setShadowColor(detail::colorRef(SeekTabSelColor()));
}

}  // namespace TabTools
