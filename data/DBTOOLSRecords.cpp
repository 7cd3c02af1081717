// Record helpers: reads, counts and changes of rows of registered tables.

#include "data/DBTOOLSRecords.h"

#include <cmath>

#include "data/DBTOOLSConnect.h"
#include "data/DBTOOLSMarkers.h"
#include "data/DBTOOLSRegistry.h"
#include "data/DBTOOLSTables.h"
#include "data/DBTOOLSTrans.h"
#include "data/SQLDefinition.h"
#include "data/ServerDefinition.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "util/LanguageBas.h"
#include "util/ReadStream.h"

namespace DBTOOLS {

namespace {

// A builder writing in the dialect of the current database.
SQLDefinition definition()
{
    SQLDefinition q;
    // The mode set here is read back through SQLRecordMode() when the statement is run, so that
    // the text and the way it is executed belong to the same dialect.
    q.SQLRecordMode(PassThroughMode());
    return q;
}

// The first row of a snapshot; False when it did not open. `row` stays empty
// when there is no row. Values pass NoNull.
bool readFirstRow(const QString &sql, int options, SilentFlag silent, QList<vb::Variant> &row, int columns = 1)
{
    // Cleared before the open, so a failed read cannot leave values of an earlier one behind.
    row.clear();
    RecordsetPtr rs;
    if (!OpenRS(rs, sql, db::dbOpenSnapshot, options, silent))
        return false;
    if (!rs->eof()) {
        // The row can be shorter than `columns` when the statement returns fewer fields; callers
        // therefore use row.value(i), which gives an Empty value past the end.
        for (int i = 0; i < columns && i < rs->fieldCount(); ++i)
            row.append(NoNull(rs->value(i)));
    }
    rs->close();
    return true;
}

// The value unless it is Empty and a default was given.
vb::Variant orDefault(const vb::Variant &value, const vb::Variant &defaultValue)
{
    // Only Empty gives way to the default. A database NULL has already become Empty through NoNull
    // and is replaced as well, while 0 or an empty text is a real value and stays.
    return value.isEmpty() && !defaultValue.isEmpty() ? defaultValue : value;
}

// A RECID written into a condition: whole numbers only, so that nothing but a
// number can reach the statement.
bool recidText(const vb::Variant &recid, QString &text)
{
    if (!recid.isPlainNumber())
        return false;
    // Fractions are rounded half away from zero: 12.5 gives "13".
    text = QString::number(qint64(std::llround(recid.toDouble())));
    return true;
}

// A condition text completed with the table's prefix when it names neither the
// prefix nor the logical name (exact case).
QString prefixedCondition(qint16 tabNr, const QString &text)
{
    const QString trimmed = vb::Trim(text);
    const QString prefix = GetTabPrefix(tabNr);
    const QString logical = GetTabIDName(tabNr);
    // Only the front of the text is completed. With the prefix "A_", "CODE = 1 AND TYP = 2"
    // becomes "A_CODE = 1 AND TYP = 2", so a condition on several fields should name the prefix
    // itself. One mention of the prefix or logical name anywhere leaves the text as it is, apart
    // from the trimming.
    if (!trimmed.contains(prefix) && !trimmed.contains(logical))
        return prefix + trimmed;
    return trimmed;
}

// A value that cannot be converted becomes 0, which callers cannot tell from a stored 0.
qint32 longOf(const vb::Variant &value)
{
    bool ok = false;
    const qint32 n = value.toLong(&ok);
    return ok ? n : 0;
}

// Shared by all counts of the program and only ever raised, so a caller of RefusedCounts sees a
// refusal by comparing the number before and after.
quint64 g_refusedCounts = 0;

// Every path that fails to count ends here, which keeps the counter complete. The default-built
// RowCount stands for "no count", in contrast to {0} for a count that found nothing.
RowCount refusedCount()
{
    ++g_refusedCounts;
    return {};
}

// Expects q to hold the COUNT column and the table already; only the condition is added here. An
// empty condition counts the whole table.
RowCount countWith(qint16 tabNr, SQLDefinition &q, const QString &condition, SilentFlag silent)
{
    if (!condition.isEmpty())
        q.SQLWhere(condition);
    QList<vb::Variant> row;
    if (!readFirstRow(q.SQLExt(tabNr), q.SQLRecordMode(), silent, row))
        return refusedCount();
    return {row.isEmpty() ? 0 : longOf(row.first())};
}

// False covers both "no such row" and "the statement did not open"; a caller that must tell them
// apart needs another way.
bool existsWith(qint16 tabNr, const QString &selectList, const QString &condition, bool withCondition,
                SilentFlag silent)
{
    const QString prefix = GetTabPrefix(tabNr);
    QString select;
    // Only the beginning of the list is checked and completed, so further columns must carry the
    // prefix already. Without a list the RECID column is enough to prove a row, and "*" serves
    // tables that have no automatic RECID.
    if (!selectList.isEmpty())
        select = selectList.startsWith(prefix) ? selectList : prefix + selectList;
    else
        select = HasAutoRecid(tabNr) ? GetTabIDName(tabNr) + QLatin1String(".RECID") : QStringLiteral("*");
    SQLDefinition q = definition();
    q.SQLSelect(select);
    q.SQLFrom(tabNr);
    if (withCondition && !condition.isEmpty())
        q.SQLWhere(condition);
    RecordsetPtr rs;
    if (!OpenRS(rs, q.SQLExt(tabNr), db::dbOpenSnapshot, q.SQLRecordMode(), silent))
        return false;
    // Being on a row right after the open is the whole answer; nothing is counted.
    const bool found = !rs->eof();
    rs->close();
    return found;
}

// A physical table or column name: letters, digits, "_", "$", "#" and "."
// between name parts. Anything else never reaches a statement.
bool plainName(const QString &name)
{
    // An empty name would leave a gap in the statement, so it is refused like a bad character.
    if (name.isEmpty())
        return false;
    // Letters are meant in the Unicode sense, so umlauts pass. Blanks, quotes, commas and
    // parentheses do not, which also rules out expressions such as MAX(X) and lists of several
    // columns.
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#') ||
              c == QLatin1Char('.')))
            return false;
    }
    return true;
}

// The statement of a list read: an SQL text, or the field of the rows of a
// table whose RECID is in the list. False when there is nothing to read.
bool listStatement(const vb::Variant &table, const QString &field, const QString &recidList, QString &sql)
{
    // With a text, `field` and `recidList` play no part: the statement is used as given, once its
    // table placeholders are filled in.
    if (table.isString()) {
        sql = ReplaceTabPlaceholders(table.text());
        return true;
    }
    // Checked before the builder is used, so an empty list ends in the caller's default rather
    // than in a read of the whole table.
    if (recidList.isEmpty() || !plainName(field))
        return false;
    const qint16 nr = table.toInt();
    const QString logical = GetTabIDName(nr);
    SQLDefinition q = definition();
    q.SQLSelect(logical + QLatin1Char('.') + field);
    q.SQLFrom(nr);
    q.SQLWhereIn(logical + QLatin1String(".RECID"), vb::Variant(recidList));
    sql = q.SQLExt(nr);
    return true;
}

}  // namespace

// Turns a database NULL into Empty, the one state orDefault recognises as "no value".
vb::Variant NoNull(const vb::Variant &value)
{
    return value.isNull() ? vb::Variant() : value;
}

// ---- Reads ----

vb::Variant GetFieldValue(const vb::Variant &table, const QString &field, qint32 recid,
                          const vb::Variant &defaultValue, const QString &keyField, bool silent)
{
    const QString key = keyField.isEmpty() ? QStringLiteral("RECID") : keyField;
    QString sql;
    if (table.isString()) {
        sql = ReplaceTabPlaceholders(table.text());
    } else {
        // Applies to table numbers only: a RECID of 0 or below cannot name a row, so the default
        // comes back without a database call. For an SQL text the RECID is not looked at.
        if (recid <= 0)
            return defaultValue;
        const qint16 nr = table.toInt();
        const QString prefix = GetTabPrefix(nr);
        sql = QLatin1String("SELECT ") + prefix + field + QLatin1String(" FROM ") + GetTabName(nr) +
              QLatin1String(" WHERE ") + prefix + key + QLatin1String(" = ") + QString::number(recid);
    }
    QList<vb::Variant> row;
    readFirstRow(sql, PassThroughMode(), silent, row);
    // The result of readFirstRow is not needed here: a failed open, a missing row and a NULL field
    // all leave an Empty value, and each gives the default.
    return orDefault(row.value(0), defaultValue);
}

vb::Variant GetBezeich(qint16 tabNr, qint32 recid, const vb::Variant &defaultValue, bool silent)
{
    return GetFieldValue(vb::Variant(tabNr), QStringLiteral("BEZEICH"), recid, defaultValue, QString(), silent);
}

vb::Variant GetCode(qint16 tabNr, qint32 recid, const vb::Variant &defaultValue, bool silent)
{
    return GetFieldValue(vb::Variant(tabNr), QStringLiteral("CODE"), recid, defaultValue, QString(), silent);
}

// Differs from GetCode in reporting a failed open as refusedRead(), where GetCode would return the
// default. A missing row or a NULL code still gives the default.
FieldRead ReadCode(qint16 tabNr, qint32 recid, const vb::Variant &defaultValue, SilentFlag silent)
{
    if (recid <= 0)
        return defaultValue;
    const QString prefix = GetTabPrefix(tabNr);
    const QString sql = QLatin1String("SELECT ") + prefix + QLatin1String("CODE FROM ") + GetTabName(tabNr) +
                        QLatin1String(" WHERE ") + prefix + QLatin1String("RECID = ") + QString::number(recid);
    QList<vb::Variant> row;
    if (!readFirstRow(sql, PassThroughMode(), silent, row))
        return FieldRead::refusedRead();
    return orDefault(row.value(0), defaultValue);
}

// The outcome tells the cases apart: the default for a RECID of 0 or below and for a missing row,
// Empty when the statement did not open, otherwise the joined text.
vb::Variant GetCodeBezeich(qint16 tabNr, qint32 recid, const vb::Variant &defaultValue, const QString &separator,
                           const QString &field)
{
    if (recid <= 0)
        return defaultValue;
    const QString prefix = GetTabPrefix(tabNr);
    const QString sql = QLatin1String("SELECT ") + prefix + field + QLatin1String(", ") + prefix +
                        QLatin1String("BEZEICH FROM ") + GetTabName(tabNr) + QLatin1String(" WHERE ") + prefix +
                        QLatin1String("RECID = ") + QString::number(recid);
    QList<vb::Variant> row;
    if (!readFirstRow(sql, PassThroughMode(), false, row, 2))
        return vb::Variant();
    if (row.isEmpty())
        return defaultValue;
    // "A1" and "Pump" with the separator " - " give "A1 - Pump". The separator is added even if
    // one of the two fields is NULL.
    return vb::Variant(row.value(0).toString() + separator + row.value(1).toString());
}

vb::Variant GetFieldValueList(const vb::Variant &table, const QString &field, const QString &recidList,
                              const vb::Variant &defaultValue, const QString &separator)
{
    QString sql;
    if (!listStatement(table, field, recidList, sql))
        return defaultValue;
    QString result;
    RecordsetPtr rs;
    if (OpenRS(rs, sql, db::dbOpenSnapshot, PassThroughMode(), false)) {
        for (; !rs->eof(); rs->moveNext()) {
            // The separator depends on text being there already, so empty values at the start
            // leave no trace while later ones do: "", "A", "", "B" with "," gives "A,,B".
            if (!result.isEmpty())
                result += separator;
            if (rs->fieldCount() > 0)
                result += NoNull(rs->value(0)).toString();
        }
        rs->close();
    }
    // A failed open, no rows and nothing but empty values all end in an empty result, and so in
    // the default.
    return orDefault(result.isEmpty() ? vb::Variant() : vb::Variant(result), defaultValue);
}

// ---- Counts and existence ----

quint64 RefusedCounts()
{
    return g_refusedCounts;
}

RowCount CountRecords(qint16 tabNr, const vb::Variant &filter, SilentFlag silent)
{
    SQLDefinition q = definition();
    q.SQLSelect(QStringLiteral("COUNT(*)"));
    q.SQLFrom(tabNr);
    // A filter that is not text, or is blank, adds no condition, and the whole table is counted.
    const bool textFilter = filter.isString() && !vb::Trim(filter.text()).isEmpty();
    return countWith(tabNr, q, textFilter ? prefixedCondition(tabNr, filter.text()) : QString(), silent);
}

RowCount CountRecords(qint16 tabNr, SQLDefinition &filter, SilentFlag silent)
{
    // Table number 0 means that the definition itself is the statement to count. With a real table
    // only its condition is taken over and put on a fresh COUNT of that table; the definition's
    // own columns and tables are left out.
    if (tabNr == 0)
        return CountDefinition(filter, QString(), silent);
    SQLDefinition q = definition();
    q.SQLSelect(QStringLiteral("COUNT(*)"));
    q.SQLFrom(tabNr);
    return countWith(tabNr, q, filter.SQLWhere(), silent);
}

RowCount CountDefinition(SQLDefinition &definition, const QString &countExpression, SilentFlag silent)
{
    // Taken once from the caller's definition, so both attempts run in the mode it was built for.
    const int options = definition.SQLRecordMode();
    RecordsetPtr rs;
    // Always silent, whatever the caller asked for, because a failure here is expected for some
    // statements and the second attempt may still succeed. The error state is checked too: an open
    // that left an error behind is not trusted for a count.
    if (OpenRS(rs, definition.SQLCountEx(countExpression), db::dbOpenSnapshot, options, true) &&
        GetLastDBError() == 0) {
        const qint32 n = rs->eof() || rs->fieldCount() == 0 ? 0 : longOf(rs->value(0));
        rs->close();
        return {n};
    }
    // The COUNT form cannot be written for every statement (grouped, distinct):
    // count the rows of the statement itself.
    rs.reset();
    // The last attempt, so the caller's own flag decides about messages here, and a failure is a
    // refused count.
    if (!OpenRS(rs, definition.SQL(), db::dbOpenSnapshot, options, silent))
        return refusedCount();
    qint32 n = 0;
    if (!rs->eof()) {
        // Rows that could not all be read or held are no count.
        if (!rs->moveLast()) {
            ShowDBErrors(QString(), silent);
            return refusedCount();
        }
        // Read only after moveLast, since a recordset of this kind knows its full row count once
        // the last row has been reached. An empty one skips the move and keeps 0.
        n = rs->recordCount();
    }
    rs->close();
    return {n};
}

bool RecordExists(qint16 tabNr, const vb::Variant &filter, const QString &selectList, SilentFlag silent)
{
    QString condition;
    if (filter.isString()) {
        // A blank text is no condition; the question then becomes whether the table holds any row
        // at all.
        if (!vb::Trim(filter.text()).isEmpty())
            condition = prefixedCondition(tabNr, filter.text());
    } else if (!filter.isEmpty()) {
        LanguageBas::ShowMsg(4, 0);
    }
    return existsWith(tabNr, selectList, condition, true, silent);
}

// Takes only the condition out of the filter; columns and tables of that definition have no
// influence.
bool RecordExists(qint16 tabNr, SQLDefinition &filter, const QString &selectList, SilentFlag silent)
{
    return existsWith(tabNr, selectList, filter.SQLWhere(), true, silent);
}

bool CanOpenTable(const vb::Variant &table, SilentFlag silent)
{
    // A text is taken as the physical name itself, a number is looked up in the table registry.
    const QString name = table.isString() ? vb::Trim(table.text()) : GetTabName(table.toInt());
    if (!plainName(name))
        return false;
    RecordsetPtr rs;
    // The successful open is the proof; no row is looked at, so an empty table counts as one that
    // can be opened.
    if (!OpenRS(rs, QLatin1String("SELECT * FROM ") + name, db::dbOpenSnapshot, PassThroughMode(), silent))
        return false;
    rs->close();
    return true;
}

// ---- Changes ----

bool DeleteRecord(qint16 tabNr, const vb::Variant &recidOrCondition, SilentFlag silent)
{
    SQLDefinition q = definition();
    q.SQLDelete(vb::Variant(tabNr));
    QString recid;
    // A RECID has to arrive as a number. Text is taken as a finished condition and, unlike the
    // filter of CountRecords, is not completed with the table prefix.
    if (recidText(recidOrCondition, recid))
        q.SQLWhere(GetTabPrefix(tabNr) + QLatin1String("RECID = ") + recid);
    else if (recidOrCondition.isString() && !vb::Trim(recidOrCondition.text()).isEmpty())
        q.SQLWhere(recidOrCondition.text());
    // Without a condition the builder refuses and has said so.
    const QString sql = q.SQLExt(tabNr);
    // An empty statement must stop here: it marks a delete that has no condition and would
    // otherwise concern the whole table.
    if (vb::Trim(sql).isEmpty())
        return false;
    return ExecSQL(sql, q.SQLRecordMode(), false, silent);
}

vb::Variant UpdateRecord(qint16 tabNr, const vb::Variant &recidOrCondition, const QList<vb::Variant> &fieldValues)
{
    SQLDefinition q = definition();
    q.SQLUpdate(vb::Variant(tabNr));
    const QString prefix = GetTabPrefix(tabNr);
    QString recid;
    if (recidText(recidOrCondition, recid)) {
        q.SQLWhere(prefix + QLatin1String("RECID = ") + recid);
    } else if (recidOrCondition.isString()) {
        const QString &text = recidOrCondition.text();
        // The bar decides how text is read: "3|7|12" is a list of RECIDs, anything else a finished
        // condition. A condition must therefore not contain a "|" of its own, not even inside a
        // quoted value.
        if (text.contains(QLatin1Char('|')))
            q.SQLWhereIn(prefix + QLatin1String("RECID"), recidOrCondition);
        else if (!vb::Trim(text).isEmpty())
            q.SQLWhere(text);
    }
    // The list alternates names and values. The bound i + 1 < size drops a name left without a
    // value: of five entries, pairs 0/1 and 2/3 are set and entry 4 is ignored.
    for (qsizetype i = 0; i + 1 < fieldValues.size(); i += 2)
        q.SQLSet(fieldValues.at(i).toString(), fieldValues.at(i + 1));
    const QString sql = q.SQLExt(tabNr);
    if (vb::Trim(sql).isEmpty())
        return vb::Variant(false);
    return vb::Variant(ExecSQL(sql, q.SQLRecordMode(), false, false));
}

qint32 ExecDefinition(SQLDefinition &definition, qint32 recid, SilentFlag silent)
{
    const QString sql = definition.SQL();
    if (vb::Trim(sql).isEmpty())
        return 0;
    if (!ExecSQL(sql, definition.SQLRecordMode(), false, silent))
        return 0;
    // A known RECID is simply handed back, as for an update. With 0 the id is asked for after the
    // statement has run, so the order matters. A result of 0 from the checks above means that
    // nothing was executed successfully.
    return recid != 0 ? recid : GetLastRecid(0, std::nullopt, 0, silent);
}

// ---- Further record helpers ----

namespace {

// A field name of a caller with the table's prefix in front unless it begins
// with the prefix (or, where allowed, the logical name).
QString withPrefix(qint16 tabNr, const QString &field, bool allowLogical = false)
{
    const QString prefix = GetTabPrefix(tabNr);
    // Compared without regard to case, and the caller's spelling is kept: with the prefix "A_",
    // "a_code" stays and "CODE" becomes "A_CODE".
    if (field.startsWith(prefix, Qt::CaseInsensitive))
        return field;
    // The test for an empty logical name is needed because every text starts with an empty one;
    // without it such a table's fields would never get their prefix.
    if (allowLogical && !GetTabIDName(tabNr).isEmpty() && field.startsWith(GetTabIDName(tabNr), Qt::CaseInsensitive))
        return field;
    return prefix + field;
}

// The rows of a statement: the first column of the only row, or `none`
// when there is not exactly one; Empty when it did not open.
vb::Variant onlyRowValue(const QString &sql, int options, const vb::Variant &none)
{
    RecordsetPtr rs;
    if (!OpenRS(rs, sql, db::dbOpenSnapshot, options, false))
        return vb::Variant();
    vb::Variant value = none;
    if (!rs->eof()) {
        // Read before moveNext, which leaves this row. Only when no second row follows does the
        // value replace `none`, so an ambiguous match is treated like no match. A NULL in the only
        // row comes back as Empty, not as `none`.
        const vb::Variant first = NoNull(rs->value(0));
        rs->moveNext();
        if (rs->eof())
            value = first;
    }
    rs->close();
    return value;
}

// The condition "field = 'value'" with the value quoted so that every
// character stands for itself.
QString equalsText(const QString &column, const vb::Variant &value)
{
    // Blanks around the searched value are dropped, those inside it are kept.
    return column + QLatin1String(" = ") + SQLString(vb::Trim(value.toString()), false, false, true);
}

}  // namespace

vb::Variant GetFieldRecIdList(const vb::Variant &table, const QString &field, const QString &recidList,
                              const vb::Variant &defaultValue)
{
    QString sql;
    if (!listStatement(table, field, recidList, sql))
        return defaultValue;
    QString result;
    RecordsetPtr rs;
    if (OpenRS(rs, sql, db::dbOpenSnapshot, PassThroughMode(), false)) {
        for (; !rs->eof(); rs->moveNext()) {
            // Each value is padded to six digits and closed with a bar, the last one included: 42
            // and 1234567 give "000042|1234567|". Longer numbers are not cut.
            if (rs->fieldCount() > 0)
                result += vb::Format(NoNull(rs->value(0)), QStringLiteral("000000")) + QLatin1Char('|');
        }
        rs->close();
    }
    return orDefault(result.isEmpty() ? vb::Variant() : vb::Variant(result), defaultValue);
}

// Takes the same alternating names and values as UpdateRecord. Returns -1 when no statement came
// about or it failed; otherwise the id is asked for directly after the insert.
qint32 InsertRecord(qint16 tabNr, const QList<vb::Variant> &fieldValues)
{
    SQLDefinition q = definition();
    q.SQLInsert(vb::Variant(tabNr));
    for (qsizetype i = 0; i + 1 < fieldValues.size(); i += 2)
        q.SQLSet(fieldValues.at(i).toString(), fieldValues.at(i + 1));
    const QString sql = q.SQLExt(tabNr);
    if (vb::Trim(sql).isEmpty() || !ExecSQL(sql, q.SQLRecordMode(), false, false))
        return -1;
    return GetLastRecid(0, tabNr, 0, false);
}

bool DeleteWhereIn(qint16 tabNr, QString &field, const QString &list, SilentFlag silent)
{
    // Writes the completed name back into the caller's variable, and does so before the check, so
    // it has changed even when the delete is refused.
    field = withPrefix(tabNr, field);
    if (!plainName(field))
        return false;
    SQLDefinition q = definition();
    q.SQLDelete(vb::Variant(tabNr));
    q.SQLWhereIn(field, vb::Variant(list));
    const QString sql = q.SQLExt(tabNr);
    if (vb::Trim(sql).isEmpty())
        return false;  // an empty list gives no condition: refused
    return ExecSQL(sql, q.SQLRecordMode(), false, silent);
}

bool ExecWithSequence(qint16 tabNr, qint32 start, SQLDefinition &definition, SilentFlag silent)
{
    const qint32 server = GetServerType();
    // The range test relies on Jet being the lowest and Oracle the highest of the server type
    // values; a new type outside that range would be turned away here.
    if (server < ServerType::Jet || server > ServerType::Oracle) {
        if (!silent.silences())
            LanguageBas::ShowMsg(4, 0);
        return false;
    }
    // Only Oracle needs a sequence, and it has to exist before the statement runs. If it cannot be
    // created, the statement is not attempted.
    if (server == ServerType::Oracle && !CreateSequence(vb::Variant(tabNr), start, silent.silences()))
        return false;
    const QString sql = definition.SQLExt(tabNr);
    if (vb::Trim(sql).isEmpty())
        return false;
    return ExecSQL(sql, definition.SQLRecordMode(), false, silent);
}

bool IncrementField(qint16 tabNr, const QString &field, qint32 recid, double delta)
{
    // No record means nothing to change, which counts as success and not as an error.
    if (recid <= 0)
        return true;
    const QString prefix = GetTabPrefix(tabNr);
    const QString column = field.contains(prefix, Qt::CaseInsensitive) ? field : prefix + field;
    if (!plainName(column))
        return false;
    // GetFieldValue puts the prefix in front itself, so it is cut off here to avoid having it
    // twice. This expects a prefix named by the caller to stand at the very beginning of the
    // field.
    const vb::Variant current = GetFieldValue(vb::Variant(tabNr), column.mid(prefix.size()), recid);
    // A NULL or missing value reads as an empty text, which Val turns into 0, so the first
    // increment by 1 gives 1.
    const double sum = vb::Val(current.toString()) + delta;
    // A whole sum that fits 32 bits is written as a Long, everything else as a Double: 4 + 1 gives
    // the Long 5, 4 + 0.5 the Double 4.5. 2147483647 + 1 is no longer below the limit and stays a
    // Double, where the cast would overflow.
    const vb::Variant value = sum == std::trunc(sum) && std::abs(sum) < 2147483648.0 ? vb::Variant(qint32(sum))
                                                                                     : vb::Variant(sum);
    return UpdateRecord(tabNr, vb::Variant(recid), {vb::Variant(column), value}).toBool();
}

qint32 GetRecidByField(qint16 tabNr, const vb::Variant &value, const QString &field)
{
    // A blank value never starts a search, so records with an empty field cannot be found this
    // way.
    if (tabNr == 0 || value.isNull() || value.isEmpty() || vb::Trim(value.toString()).isEmpty() || !plainName(field))
        return 0;
    const QString prefix = GetTabPrefix(tabNr);
    SQLDefinition q = definition();
    q.SQLSelect(prefix + QLatin1String("RECID"));
    q.SQLFrom(tabNr);
    q.SQLWhere(equalsText(prefix + field, value));
    // 0 stands for every unsuccessful case: no match, more than one match or a statement that did
    // not open. The field should therefore be unique in the table.
    return longOf(onlyRowValue(q.SQLExt(tabNr), q.SQLRecordMode(), vb::Variant(0)));
}

qint32 GetRecidByCode(qint16 tabNr, const vb::Variant &code)
{
    return GetRecidByField(tabNr, code, QStringLiteral("CODE"));
}

vb::Variant GetFieldByCode(qint16 tabNr, const vb::Variant &code, const QString &field, const QString &keyField,
                           const vb::Variant &, const QString &extraCondition)
{
    // The kinds of failure differ: a NULL code and anything but exactly one match give the number
    // 0, while unusable arguments and a failed open give Empty. The order of this check and the
    // next one keeps NULL apart from Empty.
    if (code.isNull())
        return vb::Variant(0);
    const QString key = keyField.isEmpty() ? QStringLiteral("CODE") : keyField;
    if (field.isEmpty() || tabNr == 0 || code.isEmpty() || !plainName(field) || !plainName(key))
        return vb::Variant();
    const QString prefix = GetTabPrefix(tabNr);
    SQLDefinition q = definition();
    q.SQLSelect(prefix + field);
    q.SQLFrom(tabNr);
    q.SQLWhere(equalsText(prefix + key, code));
    // Goes in as written, without a prefix being added, and narrows the search before the test for
    // a single row.
    if (!vb::Trim(extraCondition).isEmpty())
        q.SQLWhere(extraCondition);
    return onlyRowValue(q.SQLExt(tabNr), q.SQLRecordMode(), vb::Variant(0));
}

vb::Variant GetFieldByValue(qint16 tabNr, const QString &selectField, const QString &keyField,
                            const vb::Variant &value, const vb::Variant &, const QString &extraCondition)
{
    if (value.isNull())
        return vb::Variant(0);
    // Both names may come bare, with the prefix or with the logical table name; plainName then
    // checks the completed form.
    const QString select = withPrefix(tabNr, selectField, true);
    const QString key = withPrefix(tabNr, keyField, true);
    if (!plainName(select) || !plainName(key))
        return vb::Variant();
    QString condition;
    // The type of the value picks the comparison. A number may turn into text with a decimal
    // comma, as in "3,5", which SQL would read as two items, so it becomes "3.5". Dates go through
    // DatumMarker, text is compared with LIKE, and other types end in Empty.
    if (value.isPlainNumber())
        condition = key + QLatin1String(" = ") + vb::Variant(value).toString().replace(QLatin1Char(','), QLatin1Char('.'));
    else if (value.isDate())
        condition = key + QLatin1String(" = ") + DatumMarker(value);
    else if (value.isString())
        condition = key + QLatin1String(" LIKE ") + SQLString(vb::Trim(value.text()), false, false, true);
    else
        return vb::Variant();
    SQLDefinition q = definition();
    q.SQLSelect(select);
    q.SQLFrom(tabNr);
    q.SQLWhere(condition);
    if (!vb::Trim(extraCondition).isEmpty())
        q.SQLWhere(extraCondition);
    const vb::Variant found = onlyRowValue(q.SQLExt(tabNr), q.SQLRecordMode(), vb::Variant(0));
    // Folds Empty into 0, so a failed open and a NULL field look like "not found" here, unlike in
    // GetFieldByCode.
    return found.isEmpty() ? vb::Variant(0) : found;
}

RecordSelection OpenRecordsByIds(qint16 tabNr, const vb::Variant &ids)
{
    RecordSelection selection;
    if (tabNr == 0)
        return selection;
    const QString prefix = GetTabPrefix(tabNr);
    SQLDefinition q = definition();
    q.SQLSelect(QStringLiteral("*"));
    q.SQLFrom(tabNr);
    // Text is a list of RECIDs, an Integer or Long a single one. A Double is refused even if it is
    // whole, and the selection comes back as it was constructed.
    if (ids.isString())
        q.SQLWhereIn(prefix + QLatin1String("RECID"), ids);
    else if (ids.type() == vb::VarType::Integer || ids.type() == vb::VarType::Long)
        q.SQLWhere(prefix + QLatin1String("RECID = ") + QString::number(ids.toLong()));
    else
        return selection;
    RecordsetPtr rs;
    if (!OpenRS(rs, q.SQLExt(tabNr), db::dbOpenSnapshot, q.SQLRecordMode(), false))
        return selection;
    // Set only once the open has succeeded, so that an empty but valid selection has the count 0
    // with Found left untouched.
    selection.Count = 0;
    if (!rs->eof()) {
        // The move to the last row completes the count, and moveFirst brings the recordset back so
        // that the caller starts at the first record.
        rs->moveLast();
        selection.Count = rs->recordCount();
        rs->moveFirst();
        selection.Found = true;
    }
    // The recordset is passed on while still open; from here on it belongs to the selection.
    selection.Records = std::move(rs);
    return selection;
}

QList<vb::Variant> GetFieldValues(qint16 tabNr, qint32 recid, SilentFlag silent, QStringList &fields)
{
    QList<vb::Variant> values;
    // Without a record each field gets an empty text rather than Empty, and `fields` keeps the
    // caller's spelling, since the prefixes are added only below.
    if (recid <= 0) {
        for (qsizetype i = 0; i < fields.size(); ++i)
            values.append(vb::Variant(QString()));
        return values;
    }
    // Changes the caller's list: afterwards it holds the completed column names, in the same order
    // as the values.
    for (QString &f : fields)
        f = withPrefix(tabNr, f);
    // Filled in advance so that each exit below returns one entry per field; whatever could not be
    // read stays Empty.
    for (qsizetype i = 0; i < fields.size(); ++i)
        values.append(vb::Variant());
    for (const QString &f : fields) {
        if (!plainName(f))
            return values;
    }
    if (fields.isEmpty())
        return values;
    SQLDefinition q = definition();
    q.SQLSelect(fields.join(QLatin1String(", ")));
    q.SQLFrom(tabNr);
    q.SQLWhere(GetTabPrefix(tabNr) + QLatin1String("RECID = ") + QString::number(recid));
    QList<vb::Variant> row;
    // Asking for as many columns as there are fields keeps the row from being longer than
    // `values`, so the index stays in range.
    if (readFirstRow(q.SQLExt(tabNr), q.SQLRecordMode(), silent, row, int(fields.size())))
        for (qsizetype i = 0; i < row.size(); ++i)
            values[i] = row.at(i);
    return values;
}

qint32 GetMaxRecid(qint16 tabNr)
{
    // -1 says that the table has no automatic RECID, which differs from the 0 for an empty table
    // or a failed read.
    if (!HasAutoRecid(tabNr))
        return -1;
    const QString prefix = GetTabPrefix(tabNr);
    QList<vb::Variant> row;
    if (!readFirstRow(QLatin1String("SELECT MAX(") + prefix + QLatin1String("RECID) FROM ") + GetTabName(tabNr),
                      db::dbSQLPassThrough, false, row) ||
        row.isEmpty())
        return 0;
    return longOf(row.first());
}

qint32 GetNextSortOrder(qint16 tabNr)
{
    // Sort orders are handed out for these two tables only; all others get 0.
    if (tabNr != 5 && tabNr != 7)
        return 0;
    SQLDefinition q = definition();
    q.SQLSelect(QLatin1String("MAX(") + GetTabPrefix(tabNr) + QLatin1String("SORTORDER)"));
    q.SQLFrom(tabNr);
    QList<vb::Variant> row;
    if (!readFirstRow(q.SQLExt(tabNr), q.SQLRecordMode(), false, row))
        return 0;
    // MAX over an empty table is NULL and counts as 0, so the first record gets 1; a highest value
    // of 40 gives 41. The 0 returned above for a failed read is thus never a valid next number.
    return longOf(row.value(0)) + 1;
}

QString FormatAmount(const vb::Variant &value)
{
    bool ok = false;
    const double amount = value.isNull() ? 0 : value.toDouble(&ok);
    // The fallback is a fixed text, whatever the locale's decimal sign.
    if (!ok)
        return QStringLiteral("0,00");
    return vb::Format(vb::Variant(amount), QStringLiteral("0.00"));
}

qint16 FindTabByLanguageColumn(qint16 tabNr, int groupNr, int n)
{
    const QString group = LanguageBas::GetListItem(vb::Variant(GetTabDefinition(tabNr).SprachFelder), groupNr, true);
    const QStringList items = group.split(QLatin1Char(','));
    // n counts from 1, as do the positions given by callers; anything outside the group has no
    // table.
    if (n < 1 || n > items.size())
        return 0;
    const QString item = vb::Trim(items.at(n - 1));
    // The part before the dot is the logical table name: "XY.TEXT" looks up "XY". An item without
    // a dot, or with nothing before it, gives 0.
    const qsizetype dot = item.indexOf(QLatin1Char('.'), 1);
    return dot > 0 ? FindTabByIDName(item.left(dot)) : qint16(0);
}

QString GetLanguageColumns(qint16 tabNr, int groupNr, std::optional<qint16> otherTabNr)
{
    const QString group = LanguageBas::GetListItem(vb::Variant(GetTabDefinition(tabNr).SprachFelder), groupNr, true);
    // Needed because splitting an empty text yields one empty item, which would come out as a bare
    // prefix.
    if (group.isEmpty())
        return QString();
    // The other table only lends its prefix; the list of columns still comes from tabNr.
    const QString prefix = GetTabPrefix(otherTabNr.value_or(tabNr));
    QStringList out;
    for (const QString &item : group.split(QLatin1Char(','))) {
        const QString name = vb::Trim(item);
        // A dot or underscore marks a name that is already qualified; only its placeholders are
        // filled in. With the prefix "A_", "CODE, XY.TEXT" gives "A_CODE" followed by the resolved
        // form of "XY.TEXT".
        if (name.contains(QLatin1Char('.')) || name.contains(QLatin1Char('_')))
            out.append(ReplaceTabPlaceholders(name));
        else
            out.append(prefix + name);
    }
    return out.join(QLatin1Char(','));
}

qint32 CopyRecord(qint16 tabNr, qint32 recid)
{
    if (recid <= 0)
        return 0;
    const QString prefix = GetTabPrefix(tabNr);
    const QString key = prefix + QLatin1String("RECID");
    RecordsetPtr source;
    if (!OpenRS(source, QLatin1String("SELECT * FROM ") + GetTabName(tabNr) + QLatin1String(" WHERE ") + key +
                            QLatin1String(" = ") + QString::number(recid),
                db::dbOpenSnapshot, 0, false) ||
        source->eof())
        return 0;
    RecordsetPtr target;
    // The second recordset is opened on the table itself as a dynaset, because the snapshot
    // holding the source row cannot take new rows.
    if (!OpenRS(target, GetTabName(tabNr), db::dbOpenDynaset, 0, false) || !RSAddNew(target.get(), 0))
        return 0;
    for (int i = 0; i < source->fieldCount(); ++i) {
        const QString name = source->field(i).name;
        // The key is left out so that the copy gets a RECID of its own instead of clashing with
        // the source.
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            continue;
        const int at = target->fieldIndex(name);
        // Columns are matched by name, not position, and those the target lacks are passed over. A
        // value that cannot be set ends the copy before the new row is saved.
        if (at >= 0 && !target->setValue(at, source->value(i)))
            return 0;
    }
    qint32 newId = 0;
    return UpdateWithRecid(target.get(), newId, 2, tabNr, false);
}

vb::Variant UpdateFieldsByRecid(qint16 tabNr, qint32 recid, const QList<vb::Variant> &fieldValues)
{
    // Empty means that no change was tried: no pair given, a refused name, a failed open or not
    // exactly one record. True or False reports on the edit itself.
    if (fieldValues.size() < 2)
        return vb::Variant();
    const QString prefix = GetTabPrefix(tabNr);
    QStringList names;
    // All names are checked before the recordset is opened, so one bad name stops the whole change
    // and not just its own field.
    for (qsizetype i = 0; i + 1 < fieldValues.size(); i += 2) {
        const QString name = withPrefix(tabNr, fieldValues.at(i).toString());
        if (!plainName(name))
            return vb::Variant();
        names.append(name);
    }
    RecordsetPtr rs;
    const QString sql = QLatin1String("SELECT ") + names.join(QLatin1String(", ")) + QLatin1String(", ") + prefix +
                        QLatin1String("RECID FROM ") + GetTabName(tabNr) + QLatin1String(" WHERE ") + prefix +
                        QLatin1String("RECID = ") + QString::number(recid);
    if (!OpenRS(rs, sql, db::dbOpenDynaset, 0, false))
        return vb::Variant();
    if (rs->eof())
        return vb::Variant();
    // The full row count is known only after moving to the last row; the check makes sure that the
    // edit concerns a single record.
    rs->moveLast();
    if (rs->recordCount() != 1)
        return vb::Variant();
    rs->moveFirst();
    if (!RSEdit(rs.get(), 1))
        return vb::Variant(false);
    // The SELECT lists the names in pair order, so column i takes the value at 2 * i + 1: column 1
    // gets entry 3. The RECID comes last in the SELECT and is never written.
    for (int i = 0; i < names.size(); ++i)
        rs->setValue(i, fieldValues.at(2 * i + 1));
    return vb::Variant(RSUpdate(rs.get(), 1));
}

// ---- Dates ----

vb::Variant GetServerDatum()
{
    // The local clock is the starting value and remains the result whenever the server is not
    // asked or gives no usable date; the query is silent for that reason.
    double now = vb::fromDateTime(win::Clock::instance().now());
    if (GetServerType() == ServerType::Anywhere) {
        SQLDefinition q = definition();
        q.SQLSelect(QStringLiteral("getdate(*)"));
        q.SQLFrom(vb::Variant(QString()));
        QList<vb::Variant> row;
        if (readFirstRow(q.SQL(), q.SQLRecordMode(), true, row) && !row.isEmpty()) {
            bool ok = false;
            const double server = row.first().toDate(&ok);
            if (ok)
                now = server;
        }
    }
    bool ok = false;
    // The way through text and back drops what the long time format does not show, such as
    // fractions of a second. If the text cannot be read back, the unrounded value is used.
    const double day = vb::Variant(FormatDateTimeText(vb::DateToText(now), true, true, true)).toDate(&ok);
    return vb::Variant::date(ok ? day : now);
}

QString FormatDateTimeText(const QString &text, bool withDate, bool withTime, bool longTime)
{
    if (vb::Trim(text).isEmpty())
        return QString();
    bool ok = false;
    const double day = vb::Variant(text).toDate(&ok);
    if (!ok)
        return QString();
    QString datePart, timePart;
    // A whole part of 0 means a time without a date, so no date is written: 0.5 comes out as noon
    // alone.
    if (withDate && std::trunc(day) != 0)
        datePart = vb::Format(vb::Variant::date(day), QStringLiteral("Short Date"));
    if (withTime)
        timePart = QLatin1Char(' ') +
                   vb::Format(vb::Variant::date(day), longTime ? QStringLiteral("Long Time") : QStringLiteral("Short Time"));
    // Removes the blank in front of the time when there is no date part.
    return vb::Trim(datePart + timePart);
}

}  // namespace DBTOOLS

namespace VBTools {

QString GetFieldTextsByRecIDs(qint16 tabNr, const vb::Variant &recidList, const QString &fieldName,
                              const QString &separator)
{
    if (recidList.isNull())
        return QString();
    QString list = recidList.toString();
    // Brings the caller's separator to the bar that the splitting below expects; with an empty
    // separator the list must already use bars.
    if (!separator.isEmpty())
        list.replace(separator, QLatin1String("|"));
    if (vb::Trim(list).isEmpty())
        return QString();
    ReadStream items;
    items.read(list, QStringLiteral("|"), true);
    const QString prefix = DBTOOLS::GetTabPrefix(tabNr);
    QStringList values;
    for (int i = 1; i <= items.LastItem; ++i) {
        // Whole numbers only reach the statement.
        bool ok = false;
        const qint64 recid = vb::Trim(items.itemText(i)).toLongLong(&ok);
        if (!ok)
            continue;
        // One statement per id keeps the texts in the order of the list and repeats them for
        // repeated ids, at the price of one database call each.
        SQLDefinition q;
        q.SQLRecordMode(DBTOOLS::PassThroughMode());
        q.SQLSelect(prefix + fieldName);
        q.SQLFrom(vb::Variant(tabNr));
        q.SQLWhere(prefix + QLatin1String("RECID = ") + QString::number(recid));
        DBTOOLS::RecordsetPtr rs;
        // An id whose statement does not open is passed over, and the remaining ones are still
        // read.
        if (!DBTOOLS::OpenRS(rs, q.SQL(), db::dbOpenSnapshot, q.SQLRecordMode()))
            continue;
        if (!rs->eof() && !rs->value(0).isNull())
            values.append(vb::Trim(rs->value(0).toString()));
        rs->close();
    }
    // Ids without a row, with a NULL field or that are not numbers leave no gap: "7|x|9" gives at
    // most two texts, so positions in the result do not match those in the list.
    return values.join(QLatin1Char('\r'));
}

QString GetTextsByRecIDs(qint16 tabNr, const vb::Variant &recidList, const QString &fieldName,
                         const QString &separator)
{
    if (recidList.isNull())
        return QString();
    QString list = recidList.toString();
    if (!separator.isEmpty())
        list.replace(separator, QLatin1String("|"));
    list = vb::Trim(list);
    if (list.isEmpty())
        return QString();
    // Takes off one comma at each end, as left by lists built with a comma around every item, so
    // that no empty entry reaches the IN condition.
    if (list.endsWith(QLatin1Char(',')))
        list.chop(1);
    if (list.startsWith(QLatin1Char(',')))
        list.remove(0, 1);

    const QString prefix = DBTOOLS::GetTabPrefix(tabNr);
    SQLDefinition q;
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    q.SQLSelect(prefix + fieldName);
    q.SQLFrom(vb::Variant(tabNr));
    // Reads all records with one statement, unlike GetFieldTextsByRecIDs, so the texts come in the
    // order the database returns the rows, not in that of the list.
    q.SQLWhereIn(prefix + QLatin1String("RECID"), vb::Variant(list));
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, q.SQL(), db::dbOpenSnapshot, q.SQLRecordMode()))
        return QString();
    QStringList values;
    for (; !rs->eof(); rs->moveNext()) {
        const vb::Variant &v = rs->value(0);
        // NULL fields are left out, while an empty text is kept and appears as an empty line in
        // the joined result.
        if (!v.isNull())
            values.append(vb::Trim(v.toString()));
    }
    rs->close();
    return values.join(QLatin1Char('\r'));
}

}  // namespace VBTools
