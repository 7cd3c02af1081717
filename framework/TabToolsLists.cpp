// Grid toolkit: id lists built from grid columns, and block fills of grid
// rows from id lists and queries.

#include <QRegularExpression>
#include <QSet>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/Edit.h"
#include "framework/TabTools.h"
#include "framework/TabToolsDetail.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/VBTools.h"

namespace TabTools {

namespace {

constexpr int kMsgTooManyRecIDs = 7;
constexpr int kMsgTooManyItems = 22002;
// Six digits with leading zeros and a literal separator: 42 becomes "000042|".
const QString kRecIdFormat = QStringLiteral("000000\\|");

// A value read from a grid cell as a number, the way the list routines take it.
double cellNumber(Grid *grid, int column, int row)
{
    return vb::Val(grid->cellText(column, row));
}

// The one-row grid's value: a whole number as a 32-bit number.
vb::Variant numberValue(double value)
{
    // The range is tested before the cast, since converting a double outside it to qint32 is
    // undefined. 5.0 becomes the whole number 5, while 2.5 and 3000000000 stay doubles.
    if (value == vb::Int(value) && value >= -2147483648.0 && value <= 2147483647.0)
        return vb::Variant(qint32(value));
    return vb::Variant(value);
}

// Items of a stored id list, each read as a number; anything else is left out.
QString numericIdList(const vb::Variant &list)
{
    // A list stored as a number holds one id at most, so there is nothing to split.
    if (!list.isString()) {
        qint64 n = 0;
        return detail::idNumber(list.toString(), &n) ? QString::number(n) : QString();
    }
    QStringList ids;
    // Three separators are accepted and reduced to one: "12|abc,7" becomes "12|7". Order and
    // duplicates are kept.
    for (const QString &item : list.text().split(QRegularExpression(QStringLiteral("[|,~]")))) {
        qint64 n = 0;
        if (detail::idNumber(item, &n))
            ids.append(QString::number(n));
    }
    return ids.join(QLatin1Char('|'));
}

}  // namespace

namespace detail {

bool isEmptyList(const vb::Variant &list)
{
    if (list.isNull() || list.isEmpty())
        return true;
    // Only the exact text "0" counts; "0|" or "000000" is still a list with an item.
    if (list.isString())
        return vb::Trim(list.text()).isEmpty() || list.text() == u"0";
    return list.toDouble() == 0;
}

bool idNumber(const QString &item, qint64 *number)
{
    const QString t = vb::Trim(item);
    if (t.isEmpty())
        return false;
    bool ok = false;
    // The whole text must be a number: "12a" and "1.5" fail, while 0 and negative numbers pass. On
    // failure the caller's variable keeps its old value.
    const qint64 n = t.toLongLong(&ok);
    if (!ok)
        return false;
    *number = n;
    return true;
}

QString fillValue(const vb::Variant &value)
{
    if (value.isNull() || value.isEmpty())
        return QString();
    QString text = value.toString();
    // A line break or TAB inside a value would shift the rows and cells after it.
    if (text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
        // The pair goes first, so that a Windows line break becomes one blank and not two.
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    }
    return text;
}

}  // namespace detail

// ---- Lists from grids ----

vb::Variant GetRecIDList(Grid *grid, int maximum, bool allowDuplicates)
{
    const detail::RedrawOff quiet(grid);
    grid->setCol(1);
    // A grid with one row returns a plain number instead of a list; an empty cell gives 0, which
    // isEmptyList takes as no list.
    if (grid->MaxRows() == 1)
        return numberValue(cellNumber(grid, 1, 1));
    // The list never holds more than 250 ids, however large the caller's maximum is.
    const int cap = std::min(maximum, 250);
    QString list;
    QSet<QString> taken;
    int count = 0;
    for (int r = 1; r <= grid->MaxRows(); ++r) {
        const double value = cellNumber(grid, 1, r);
        // Blank cells and texts without a leading number read as 0 and are skipped with the
        // negative ones.
        if (value <= 0)
            continue;
        // Counted before the duplicate test, so repeated ids use up the limit too. Beyond it the
        // user gets a message, and the ids collected so far are still returned.
        if (++count > cap) {
            LanguageBas::ShowMsgVar(kMsgTooManyRecIDs, QString::number(maximum));
            break;
        }
        const QString item = vb::Format(vb::Variant(value), kRecIdFormat);
        if (!allowDuplicates && taken.contains(item))
            continue;
        taken.insert(item);
        list += item;
    }
    // The view is scrolled back to the top with column 2 at the left edge. The one-row case above
    // returns before this.
    grid->setLeftCol(2);
    grid->setTopRow(1);
    return list;
}

vb::Variant GetColList(Grid *grid, int maximumCount, int column, bool allowDuplicates, bool asText,
                       const QString &format, int startRow, int rowCount)
{
    const QString pattern = format.isEmpty() ? kRecIdFormat : format;
    if (startRow == 0)
        startRow = 1;
    // A row count of 0 means to the end. Start row 3 with 4 rows in a grid of 10 gives min(10, 3 +
    // 4 - 1) = 6, so rows 3 to 6 are read.
    const int last = rowCount == 0 ? grid->MaxRows() : std::min(grid->MaxRows(), startRow + rowCount - 1);
    // With one row the start row, the format and the limit play no part: the result is the cell's
    // text, untrimmed, or its number.
    if (grid->MaxRows() == 1) {
        const QString text = grid->cellText(column, 1);
        return asText ? vb::Variant(text) : numberValue(vb::Val(text));
    }
    QString list;
    // Items already taken; a plain text search could find "0012|" inside "10012|".
    QSet<QString> taken;
    int count = 0;
    for (int r = startRow; r <= last; ++r) {
        const QString text = grid->cellText(column, r);
        const double value = vb::Val(text);
        // As text any non-blank cell counts, "0" included; as numbers only values above 0 do.
        if (asText ? vb::Trim(text).isEmpty() : value <= 0)
            continue;
        if (++count > maximumCount) {
            LanguageBas::ShowMsgVar(kMsgTooManyItems, QString::number(maximumCount));
            break;
        }
        // The separator is added for text items only. A caller's number format has to bring its
        // own, as kRecIdFormat does, or the numbers run together.
        const QString item = asText ? vb::Trim(text) + QLatin1Char('|') : vb::Format(vb::Variant(value), pattern);
        if (!allowDuplicates && taken.contains(item))
            continue;
        taken.insert(item);
        list += item;
    }
    return list;
}

// ---- Block fills ----

void FillTabByRecIDs(Grid *grid, const vb::Variant &idList, const FillSource &source, int firstColumn,
                     bool keepDataSize, int firstRow, const QString &middleField, bool limited, int limit,
                     bool noActiveCell, const QString &idField, const QString &textField)
{
    firstColumn = std::max(1, firstColumn);
    firstRow = std::max(1, firstRow);
    // An unlimited fill owns the grid from the first row and column on and may resize it. A
    // limited one writes into part of it and must leave the size alone, so keepDataSize is
    // switched off.
    if (!limited)
        limit = grid->MaxRows();
    else
        keepDataSize = false;
    QString ids;
    // Only a table source puts the ids into its statement, so only there are they reduced to plain
    // numbers.
    if (source.table && !detail::isEmptyList(idList))
        ids = numericIdList(idList);
    // An empty list clears the target even if the source has its own SQL. For a table, a list
    // without a single valid id counts as empty too, so no query with an empty IN list is built.
    if (detail::isEmptyList(idList) || (source.table && ids.isEmpty())) {
        if (!limited)
            TabClearRange(grid, firstColumn, firstRow, grid->MaxCols(), grid->MaxRows());
        else
            TabClearRange(grid, firstColumn, firstRow, firstColumn, limit < 1 ? firstRow : firstRow + limit - 1);
        return;
    }

    SQLDefinition own;
    own.SQLRecordMode(DBTOOLS::PassThroughMode());
    QString statement;
    // A definition goes before a table number, and the plain SQL text is used only when neither is
    // given.
    if (source.definition) {
        statement = source.definition->SQL();
    } else if (!source.table) {
        own.SQL(vb::UCase(source.sql));
        statement = own.SQL();
    } else {
        const qint16 table = qint16(source.table);
        const QString prefix = DBTOOLS::GetTabPrefix(table);
        // Names left empty fall back to the id, code and designation columns named here.
        const QString id = idField.isEmpty() ? QStringLiteral("RECID") : idField;
        const QString middle = middleField.isEmpty() ? QStringLiteral("CODE") : middleField;
        const QString text = textField.isEmpty() ? QStringLiteral("BEZEICH") : textField;
        own.SQLSelect(prefix + id + QLatin1Char(',') + prefix + middle + QStringLiteral(", ") + prefix + text);
        own.SQLFrom(vb::Variant(table));
        own.SQLWhereIn(prefix + id, vb::Variant(ids));
        statement = own.SQLExt(table);
    }
    // Cleared before the query runs, so a failed or empty result leaves blank rows and not those
    // of the previous fill.
    if (!limited)
        TabClearRange(grid, firstColumn, firstRow, grid->MaxCols(), grid->MaxRows());

    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, statement, db::dbOpenSnapshot))
        return;
    if (!rs->eof()) {
        const detail::RedrawOff quiet(grid);
        // The table statement above selects exactly three columns; other sources fill as many as
        // they return.
        const int fields = source.table ? 3 : rs->fieldCount();
        QString fill;
        int records = 0;
        // A limit of 0 or less lets all records through even in limited mode.
        for (; !rs->eof() && !(limited && limit > 0 && records >= limit); rs->moveNext()) {
            // TABs separate the cells and a carriage return ends the row, which is why fillValue
            // removes both from the values.
            for (int f = 0; f < fields; ++f) {
                if (f > 0)
                    fill += QLatin1Char('\t');
                fill += detail::fillValue(rs->value(f));
            }
            fill += QLatin1Char('\r');
            ++records;
        }
        // First row 2 with 5 records ends at 2 + 5 - 1 = 6.
        const int dataEnd = firstRow + records - 1;
        int lastRow;
        const int remembered = grid->MaxRows();
        if (limited) {
            lastRow = firstRow + (limit < 1 ? records : std::min(records, limit)) - 1;
        } else {
            // The grid gets its new size before the block is written, so every record has a row to
            // go to.
            grid->setMaxRows(dataEnd);
            lastRow = dataEnd;
        }
        detail::withBlock(grid, firstColumn, firstRow, firstColumn + fields - 1, lastRow,
                          [&] { grid->setClip(fill); });
        // Empties whatever lies below the last row with data.
        if (!limited)
            TabClearRange(grid, firstColumn, grid->DataRowCnt() + 1, grid->MaxCols(), grid->MaxRows());
        // keepDataSize leaves the grid as long as its data. Otherwise the former size comes back:
        // with 20 rows before, data up to row 6 gives 20 and data up to row 30 gives 30.
        if (keepDataSize)
            grid->setMaxRows(std::max(1, grid->MaxRows()));
        else if (!limited)
            grid->setMaxRows(std::max(remembered, dataEnd));  // never fewer rows than were filled
        if (!noActiveCell)
            grid->SetActiveCell(firstColumn + 1, firstRow);
    }
    rs->close();
}

void FillTabByIDs(Grid *grid, const vb::Variant &idList, const FillSource &source, int firstColumn,
                  bool keepDataSize, int firstRow, const QString &middleField)
{
    // The active cell is suppressed in the call and set here afterwards, always to column 2, row
    // 1, whatever the first column and row are.
    FillTabByRecIDs(grid, idList, source, firstColumn, keepDataSize, firstRow, middleField, false, 0, true,
                    QStringLiteral("RECID"), QStringLiteral("BEZEICH"));
    if (!detail::isEmptyList(idList))
        grid->SetActiveCell(2, 1);
}

void FillTabByRecIDList(Grid *grid, const vb::Variant &idList, qint16 tableNumber, int firstColumn, bool,
                        int startRow, const QString &delimiter)
{
    if (detail::isEmptyList(idList)) {
        TabClearAll({grid});
        return;
    }
    // Read before the rows are added, because the size is restored from it at the end.
    const int remembered = grid->MaxRows();
    TabClearAll({grid});
    // SplitToTokens leaves its result in the shared VBTools::Tokens, with the first item at index
    // 1. The copy keeps the loop independent of later splits.
    const int count = VBTools::SplitToTokens(idList.toString(), delimiter.isEmpty() ? QStringLiteral("|") : delimiter);
    const QStringList items = VBTools::Tokens.mid(1, count);
    const QString prefix = DBTOOLS::GetTabPrefix(tableNumber);
    int found = 0;
    {
        const detail::RedrawOff quiet(grid);
        // Block mode and the three columns stay set for the whole loop; each record then only
        // moves the two row numbers.
        grid->setBlockMode(true);
        grid->setCol(firstColumn);
        grid->setCol2(firstColumn + 2);
        for (const QString &item : items) {
            // Only numbers reach the statement.
            qint64 id = 0;
            if (!detail::idNumber(item, &id))
                continue;
            // One query per id keeps the rows in the order of the list, repeats included, which a
            // single IN query would not promise.
            SQLDefinition sql;
            sql.SQLRecordMode(DBTOOLS::PassThroughMode());
            sql.SQLSelect(prefix + QStringLiteral("RECID,") + prefix + QStringLiteral("CODE,") + prefix +
                          QStringLiteral("Bezeich from ") + DBTOOLS::GetTabName(tableNumber));
            sql.SQLWhere(prefix + QStringLiteral("RECID = ") + QString::number(id));
            DBTOOLS::RecordsetPtr rs;
            if (!DBTOOLS::OpenRS(rs, sql.SQLExt(tableNumber), db::dbOpenSnapshot))
                continue;
            if (!rs->eof()) {
                // Only records that exist count, so an unknown id leaves no gap. With start row 2
                // the third record found goes to row 2 + 3 - 1 = 4.
                ++found;
                grid->setMaxRows(grid->MaxRows() + 1);
                grid->setRow(startRow + found - 1);
                grid->setRow2(startRow + found - 1);
                grid->setClip(detail::fillValue(rs->value(0)) + QLatin1Char('\t') + detail::fillValue(rs->value(1)) +
                              QLatin1Char('\t') + detail::fillValue(rs->value(2)));
            }
            rs->close();
        }
        // Ended by hand because the block spans the loop; the clearing below must not run with the
        // block still addressed.
        detail::endBlock(grid);
        TabClearRange(grid, firstColumn, grid->DataRowCnt() + 1, grid->MaxCols(), grid->MaxRows());
        grid->SetActiveCell(2, 1);
    }
    // The remembered size would drop filled rows, and the next save would lose their ids.
    grid->setMaxRows(std::max(remembered, startRow + found - 1));
}

void FillStdTextRow(Grid *grid, qint32 recordNumber, qint16 tableNumber, bool useDesignation)
{
    // Record numbers start at 1; 0 or less means no text is chosen, so the grid is emptied without
    // a query.
    if (recordNumber <= 0) {
        TabClearAll({grid});
        return;
    }
    const QString prefix = DBTOOLS::GetTabPrefix(tableNumber);
    SQLDefinition sql;
    sql.SQLRecordMode(DBTOOLS::PassThroughMode());
    sql.SQLSelect(prefix + QStringLiteral("RECID, ") + prefix + QStringLiteral("CODE, ") + prefix +
                  (useDesignation ? QStringLiteral("BEZEICH") : QStringLiteral("TEXT")));
    sql.SQLFrom(vb::Variant(tableNumber));
    sql.SQLWhere(prefix + QStringLiteral("RECID = ") + QString::number(recordNumber));
    DBTOOLS::RecordsetPtr rs;
    // A failed query is reported to the user, while a record that is not found just empties the
    // grid.
    if (!DBTOOLS::OpenRS(rs, sql.SQLExt(tableNumber), db::dbOpenSnapshot)) {
        ui::MessageService::instance().show(QStringLiteral("FEHLER: Standardtext mit ID ") +
                                                QString::number(recordNumber) +
                                                QStringLiteral(" konnte nicht geladen werden."),
                                            LanguageBas::ProgramTitle(), ui::Critical + ui::OkOnly);
        TabClearAll({grid});
        return;
    }
    if (rs->eof()) {
        rs->close();
        TabClearAll({grid});
        return;
    }
    QString text = rs->value(2).isNull() ? QString() : rs->value(2).toString();
    if (text.startsWith(QLatin1String("{\\rtf1"))) {
        // In stored RTF "~~~" stands for an apostrophe. It is turned back before the conversion to
        // plain text.
        text.replace(QLatin1String("~~~"), QLatin1String("'"));
        // Cut to 100 characters first, then each line break becomes one blank, so the result can
        // be shorter than 100.
        text = Edit::RTFToText(std::as_const(text)).left(100).replace(QLatin1String("\r\n"), QLatin1String(" "));
    } else {
        text = text.left(100);
    }
    // Only the first three cells of row 1 are written; other rows keep their content.
    grid->setCellText(1, 1, rs->value(0).toString());
    grid->setCellText(2, 1, rs->value(1).isNull() ? QString() : rs->value(1).toString());
    grid->setCellText(3, 1, text);
    rs->close();
}

QString EncodeCellBreaks(const QString &text, bool plain)
{
    QString out = text;
    // Marks take the place of characters that would split a cell: a TAB becomes "~*~", a line
    // break "~#~". The plain form uses blanks, which DecodeCellBreaks cannot turn back.
    out.replace(QLatin1Char('\t'), plain ? QStringLiteral("   ") : QStringLiteral("~*~"));
    out.replace(QLatin1String("\r\n"), plain ? QStringLiteral(" ") : QStringLiteral("~#~"));
    return out;
}

QString DecodeCellBreaks(const QString &text)
{
    QString out = text;
    // Undoes the marked form of EncodeCellBreaks. A text that held "~*~" from the start comes back
    // with a TAB in its place.
    out.replace(QLatin1String("~*~"), QLatin1String("\t"));
    out.replace(QLatin1String("~#~"), QLatin1String("\r\n"));
    return out;
}

}  // namespace TabTools
