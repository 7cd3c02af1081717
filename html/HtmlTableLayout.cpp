/*
 * Keeps the chosen column kinds and the cells of each line type and does the width arithmetic for
 * them in twips. Line types count from 1 in calls and from 0 in the arrays, and setters ignore a
 * line type outside the range. Width sums and moves read the cells through columns(), which hides
 * those without a width, and setColumns replaces the whole list of a line type.
 */
#include "html/HtmlTableLayout.h"

#include <cmath>

#include "platform/vb/Strings.h"

namespace {

// The position is the kind number, so reordering the captions would change what stored kinds mean.
const char *const kCaptions[HtmlTableLayout::Kinds] = {
    "Symbol + Was", "Wann ?",          "Wie ?",      "Womit + Wieviel ?", "Wer ?",         "Was ?",
    "Symbole",      "Warum ?",         "Womit ?",    "Wieviel ?",         "Symbol + Objekt", "Objekt",
    "Symbol",       "Hautschutz",      "Hautreinigung", "Hautpflege",     "Desinfektionsmittel", "Hinweise",
    "Info"};

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
qint32 whole(double value)
{
    return qint32(vb::RoundHalfEven(value));
}

// Integer division as the classic runtime does it: both sides rounded first.
qint32 intDiv(double a, double b)
{
    const qint32 divisor = whole(b);
    return divisor == 0 ? 0 : whole(a) / divisor;
}

}  // namespace

// A width of 0 or less falls back to the default, which keeps unit() positive for the divisions
// below.
HtmlTableLayout::HtmlTableLayout(qint32 tableWidth)
    : m_tableWidth(tableWidth > 0 ? tableWidth : DefaultTableWidth)
{
}

qint32 HtmlTableLayout::unitsToWidth(double units) const
{
    // With the default table a unit is 10200 / 40 = 255, so 4 units give 1020 - 15 = 1005.
    return whole(units * unit() - GridLine);
}

qint32 HtmlTableLayout::widthToSpan(double width) const
{
    // The inverse of unitsToWidth: 1005 / 255 is 3, plus one gives the 4 units again.
    return intDiv(width, unit()) + 1;
}

qint32 HtmlTableLayout::snapUnits(double width) const
{
    const qint32 w = whole(width);
    const qint32 u = whole(unit());
    qint32 n = w / u;
    // More than half a unit left over counts as another one: with a unit of 255, 637 gives 2 and
    // 638 gives 3.
    if (w % u > unit() / 2)
        ++n;
    return qMax(1, n);
}

bool HtmlTableLayout::chosen(int lineType, int kind) const
{
    return validLine(lineType) && kind >= 0 && kind < KindFlags && m_chosen[lineType - 1][kind];
}

void HtmlTableLayout::setChosen(int lineType, int kind, bool on)
{
    if (validLine(lineType) && kind >= 0 && kind < KindFlags)
        m_chosen[lineType - 1][kind] = on;
}

QList<LayoutCell> HtmlTableLayout::columns(int lineType) const
{
    QList<LayoutCell> result;
    if (!validLine(lineType))
        return result;
    // Positions in the result can differ from those in m_cells, because cells without a width are
    // skipped.
    for (const LayoutCell &cell : m_cells[lineType - 1])
        if (cell.width > 0)
            result << cell;
    return result;
}

void HtmlTableLayout::setColumns(int lineType, const QList<LayoutCell> &columns)
{
    if (validLine(lineType))
        m_cells[lineType - 1] = columns.mid(0, CellsPerLine);
}

void HtmlTableLayout::clear()
{
    for (auto &line : m_chosen)
        line.fill(false);
    for (auto &cells : m_cells)
        cells.clear();
}

void HtmlTableLayout::store(int lineType, int firstKind, const QList<bool> &boxes,
                            const QList<LayoutCell> &shownColumns)
{
    if (!validLine(lineType))
        return;
    for (int i = 0; i < boxes.size(); ++i)
        setChosen(lineType, firstKind + i, boxes[i]);
    setColumns(lineType, shownColumns);
}

qint32 HtmlTableLayout::sumWithLines(const QList<LayoutCell> &cells)
{
    qint32 sum = 0;
    for (const LayoutCell &cell : cells)
        sum += cell.width + GridLine;
    return sum;
}

qint32 HtmlTableLayout::fillerWidthShown(int lineType) const
{
    const qint32 s = sumWithLines(columns(lineType));
    // One column of 1005 in a table of 10200 sums to 1020 and leaves 10200 - 1020 - 15 + 50 =
    // 9215.
    return s < m_tableWidth ? m_tableWidth - s - GridLine + FillerMinimum : FillerMinimum;
}

HtmlTableLayout::FillerFit HtmlTableLayout::fitAfterWidthChange(int lineType) const
{
    const qint32 s = sumWithLines(columns(lineType));
    if (s > m_tableWidth)
        return {FillerMinimum, s - m_tableWidth};
    // No grid line is taken off here, unlike in fillerWidthShown.
    return {m_tableWidth - s + FillerMinimum, 0};
}

int HtmlTableLayout::allocateNewColumn(int lineType, qint32 fillerWidth)
{
    if (!validLine(lineType) || m_cells[lineType - 1].isEmpty())
        return 0;
    QList<LayoutCell> &cells = m_cells[lineType - 1];
    // The new column is the last one.
    cells.last().width = unitsToWidth(NewColumnUnits);
    // A filler of 525 holds (525 + 15) / 255 = 2 units, so 2 are still missing; one of 50 holds
    // none and all 4 are.
    int missing = NewColumnUnits - qMin(NewColumnUnits, qMax(0, intDiv(fillerWidth + GridLine, unit())));
    // Four units less some slack, 970 for the default table: a column of 1005 may give one unit,
    // falls to 750 and gives no more.
    const double giverMinimum = NewColumnUnits * unit() - FillerMinimum;
    // Round after round from the left; a round that finds nothing ends it,
    // since no column is left to give.
    while (missing > 0) {
        bool gave = false;
        for (int i = 0; i < cells.size() - 1 && missing > 0; ++i) {
            if (cells[i].width > giverMinimum) {
                cells[i].width = whole(cells[i].width - unit());
                --missing;
                gave = true;
            }
        }
        if (!gave)
            break;
    }
    return missing;
}

bool HtmlTableLayout::moveColumn(QList<LayoutCell> &columns, int source, int target)
{
    const int count = int(columns.size());
    if (target == 0)
        target = 1;
    if (source < 1 || source > count || target < 1 || target > count + 1 || target == source)
        return false;
    columns.insert(target - 1, columns[source - 1]);
    // Inserting before the source pushes the original one place right. Moving 3 to 1 in A B C
    // makes C A B C, and index 3 goes; moving 1 to 3 makes A B A C, and index 0 goes.
    columns.removeAt(target < source ? source : source - 1);
    return true;
}

bool HtmlTableLayout::moveColumn(int lineType, int source, int target)
{
    if (!validLine(lineType))
        return false;
    // Source and target count visible columns only, and storing the result drops cells without a
    // width.
    QList<LayoutCell> shown = columns(lineType);
    if (!moveColumn(shown, source, target))
        return false;
    setColumns(lineType, shown);
    return true;
}

QString HtmlTableLayout::kindCaption(int kind)
{
    return kind >= 0 && kind < Kinds ? QString::fromUtf8(kCaptions[kind]) : QString();
}

int HtmlTableLayout::kindOfCaption(const QString &caption)
{
    for (int k = 0; k < Kinds; ++k)
        if (caption == QString::fromUtf8(kCaptions[k]))
            return k;
    return -1;
}

qint32 HtmlTableLayout::cellFontSize(double points)
{
    qint32 size = whole(points);
    // Odd sizes step down before the limits apply: 13 gives 12, 7 gives 6 and then 8.
    size -= size % 2;
    return qBound(8, size, 20);
}
