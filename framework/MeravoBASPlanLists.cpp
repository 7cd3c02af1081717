/*
 * Moves lists of record numbers between planning grids and their stored field texts, and adds
 * helpers for grid set-up, row counting and character folding. Reading walks the rows from 1,
 * takes numbers from fixed columns and joins them; filling goes the opposite way and looks up code
 * and designation in the database. The column positions tie both directions together: the product
 * list is written to and read from columns 1 and 5, so a change on one side needs the same change
 * on the other. The exported grid functions accept a null grid and then do nothing or return an
 * empty or zero result.
 */
#include <QStringList>
#include <QStyle>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/MeravoBAS.h"
#include "framework/PlanListFields.h"
#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/grid/SpreadTypes.h"
#include "util/LanguageBas.h"

namespace MeravoBAS {

namespace {

constexpr int TooManyEntriesMessage = 22002;
constexpr qint16 Disinfectants = 202;
constexpr qint16 Concentrations = 16;

// The cell text goes through the id list parser and the first id counts, so a cell with several
// ids yields just that one. Blank cells and texts without an id give 0, which the row loops below
// skip.
qint32 cellNumber(grid::SpreadGrid *grid, int column, int row)
{
    const QString text = grid->cellText(column, row).trimmed();
    if (text.isEmpty())
        return 0;
    const QList<qint32> ids = IdListField::Ids(text);
    return ids.isEmpty() ? 0 : ids.first();
}

bool cellBlank(grid::SpreadGrid *grid, int column, int row)
{
    return grid->cellText(column, row).trimmed().isEmpty();
}

void tooMany(qint32 maximum)
{
    LanguageBas::ShowMsgVar(TooManyEntriesMessage, QString::number(maximum));
}

// "code TAB designation" of the record, "" when there is none.
QString codeAndDesignation(qint16 table, qint32 recordNumber)
{
    const vb::Variant v = DBTOOLS::GetCodeBezeich(table, recordNumber);
    return v.isNull() || v.isEmpty() ? QString() : v.toString();
}

}  // namespace

vb::Variant GetTabIDListe(grid::SpreadGrid *grid, qint32 maximum, int idColumn, bool allowDuplicates)
{
    if (!grid)
        return vb::Variant(QString());
    if (idColumn < 1)
        idColumn = 1;
    // A one-row grid returns its number as a plain numeric Variant instead of a joined list.
    // Neither the limit nor the blank test applies, and an empty cell gives 0.
    if (grid->MaxRows() == 1)
        return vb::Variant(cellNumber(grid, idColumn, 1));
    if (maximum < 1)
        maximum = 1;
    QList<qint32> ids;
    qint32 count = 0;
    for (int row = 1; row <= grid->MaxRows(); ++row) {
        // The column to the right of the id must show text: a row whose text was deleted is passed
        // over even if its id is still there.
        if (cellBlank(grid, idColumn + 1, row))
            continue;
        const qint32 id = cellNumber(grid, idColumn, row);
        if (id <= 0)
            continue;
        // The limit counts accepted rows, repeats included. With maximum 2, the rows 5, 5, 7 stop
        // at 7 with the message, and the ids gathered up to then are still returned.
        if (++count > maximum) {
            tooMany(maximum);
            break;
        }
        if (allowDuplicates || !ids.contains(id))
            ids << id;
    }
    return vb::Variant(IdListField::Join(ids, IdListField::InMemory));
}

vb::Variant GetDesTabProductList(grid::SpreadGrid *grid, qint32 maximum, bool allowDuplicates)
{
    if (!grid)
        return vb::Variant(QString());
    // As in GetTabIDListe, a single row gives a bare number, here the product without its
    // concentration.
    if (grid->MaxRows() == 1)
        return vb::Variant(cellNumber(grid, 1, 1));
    if (maximum < 1)
        maximum = 1;
    QList<ProductListField::Item> items;
    qint32 count = 0;
    for (int row = 1; row <= grid->MaxRows(); ++row) {
        if (cellBlank(grid, 2, row))
            continue;
        const qint32 product = cellNumber(grid, 1, row);
        if (product <= 0)
            continue;
        if (++count > maximum) {
            tooMany(maximum);
            break;
        }
        // The duplicate test compares whole items through Item's own equality, not bare product
        // numbers.
        const ProductListField::Item item{product, cellNumber(grid, 5, row)};
        if (allowDuplicates || !items.contains(item))
            items << item;
    }
    return vb::Variant(ProductListField::Join(items));
}

void FillDesTabFromList(grid::SpreadGrid *grid, const vb::Variant &productList)
{
    if (!grid)
        return;
    TabTools::TabClearAll({grid});
    const QList<ProductListField::Item> items = ProductListField::Items(productList);
    // The grid grows for a longer list but never shrinks here; surplus rows stay as the clearing
    // left them.
    if (grid->MaxRows() < items.size())
        grid->setMaxRows(int(items.size()));
    // The former state is put back at the end, so a caller that had already switched drawing off
    // keeps it off.
    const bool redraw = grid->Redraw();
    grid->setRedraw(false);
    for (int n = 0; n < items.size(); ++n) {
        const ProductListField::Item &item = items.at(n);
        // An item without a product leaves its row empty; later items keep their places because
        // the row is n + 1.
        if (item.product <= 0)
            continue;
        // The block is one tab-separated row for columns 1 to 7: product number, code,
        // designation, an empty column, concentration number, its code and its designation.
        QString block = QString::number(item.product);
        const QString product = codeAndDesignation(Disinfectants, item.product);
        if (!product.isEmpty())
            block += QLatin1Char('\t') + product;
        if (item.concentration > 0) {
            // Without a product text its two tabs are missing. They are added here, or the
            // concentration number would land in column 3 instead of 5.
            if (product.isEmpty())
                block += QStringLiteral("\t\t");
            block += QStringLiteral("\t\t") + QString::number(item.concentration) + QLatin1Char('\t') +
                     codeAndDesignation(Concentrations, item.concentration);
        }
        TabTools::SetBlockClip(grid, 1, n + 1, 7, n + 1, block);
    }
    grid->SetActiveCell(2, 1);
    grid->setRedraw(redraw);
    grid->Refresh();
}

void FillTabFromRecid(grid::SpreadGrid *grid, qint32 recordNumber, qint16 tableNr)
{
    if (!grid)
        return;
    if (grid->MaxRows() < 1)
        grid->setMaxRows(1);
    // Clearing comes before the query, so a failed query or an unknown record number leaves an
    // empty row and not the previous record.
    TabTools::TabClearRange(grid, 1, 1, 3, 1);
    const QString prefix = DBTOOLS::GetTabPrefix(tableNr);
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    statement.SQLSelect(QStringLiteral("*"));
    statement.SQLFrom(vb::Variant(tableNr));
    statement.SQLWhere(prefix + QStringLiteral("RECID = ") + QString::number(recordNumber));
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, statement.SQLExt(tableNr), db::dbOpenSnapshot, DBTOOLS::PassThroughMode()) || !rs)
        return;
    if (!rs->eof()) {
        const vb::Variant code = rs->value(QString(prefix + QStringLiteral("CODE")));
        const vb::Variant designation = rs->value(QString(prefix + QStringLiteral("BEZEICH")));
        grid->setCellText(1, 1, QString::number(recordNumber));
        grid->setCellText(2, 1, code.isNull() ? QString() : code.toString());
        grid->setCellText(3, 1, designation.isNull() ? QString() : designation.toString());
    }
    rs->close();
}

void InitPlanungsTab(grid::SpreadGrid *grid, const QString &header)
{
    if (!grid)
        return;
    using grid::CellTypeEdit;
    if (grid->MaxCols() < 3)
        grid->setMaxCols(3);
    // The share of the room the row headers and the scroll bar leave.
    double width = grid->Width() - grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) * grid->twipsPerPixelX();
    if (grid->DisplayRowHeaders())
        width -= grid::SpreadGrid::ColWidthToTwips(grid->ColWidth(0));
    // A reserve of 30 twips comes off, and the floor of 0 keeps a very narrow grid from producing
    // negative widths. With 10000 twips left, the code gets 3000 and the designation 7000; column
    // 1 holds the record number at width 0.
    width = std::max(0.0, width - 30);
    TabTools::SetColumn(grid, 1, 0, QString(), CellTypeEdit, false, 20);
    TabTools::SetColumn(grid, 2, grid::SpreadGrid::TwipsToColWidth(width * 0.3), QStringLiteral("Code"), CellTypeEdit,
                        false, 20);
    TabTools::SetColumn(grid, 3, grid::SpreadGrid::TwipsToColWidth(width * 0.7), header, CellTypeEdit, false, 255);
}

qint32 ZaehleGefuellteZeilen(grid::SpreadGrid *grid)
{
    if (!grid)
        return 0;
    // The current cell is remembered and put back, so the caller finds it unchanged after the
    // count.
    const int column = grid->Col(), row = grid->Row();
    qint32 count = 0;
    // Column 1 alone decides. Its text is not trimmed, so a cell with just blanks counts as
    // filled, unlike in cellBlank.
    for (int r = 1; r <= grid->MaxRows(); ++r)
        if (!grid->cellText(1, r).isEmpty())
            ++count;
    grid->setCol(column);
    grid->setRow(row);
    return count;
}

QString ReplaceUmlaute(const QString &text)
{
    // Each pair swaps one character for one, so the length stays the same and "Ü_b" becomes "U b".
    // No replacement is itself a source character, so the order of the pairs does not matter.
    static const QList<QPair<QChar, QChar>> folds = {
        {QChar(0xE4), QLatin1Char('a')}, {QChar(0xF6), QLatin1Char('o')}, {QChar(0xFC), QLatin1Char('u')},
        {QChar(0xC4), QLatin1Char('A')}, {QChar(0xD6), QLatin1Char('O')}, {QChar(0xDC), QLatin1Char('U')},
        {QLatin1Char('~'), QLatin1Char('.')}, {QChar(0xE1), QLatin1Char('a')}, {QChar(0xC1), QLatin1Char('A')},
        {QChar(0xE9), QLatin1Char('e')}, {QChar(0xC9), QLatin1Char('E')}, {QChar(0xF3), QLatin1Char('o')},
        {QChar(0xD3), QLatin1Char('O')}, {QChar(0xFA), QLatin1Char('u')}, {QChar(0xDA), QLatin1Char('U')},
        {QLatin1Char('_'), QLatin1Char(' ')}, {QLatin1Char('\\'), QLatin1Char(' ')}, {QLatin1Char('['), QLatin1Char(' ')},
        {QLatin1Char(']'), QLatin1Char(' ')}, {QLatin1Char('^'), QLatin1Char(' ')}, {QLatin1Char('`'), QLatin1Char(' ')},
        {QLatin1Char('{'), QLatin1Char(' ')}, {QLatin1Char('}'), QLatin1Char(' ')},
    };
    QString result = text;
    for (const auto &[from, to] : folds)
        result.replace(from, to);
    return result;
}

}  // namespace MeravoBAS
