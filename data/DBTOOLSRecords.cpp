// Record helpers: reads, counts and changes of rows of registered tables.

#include "data/DBTOOLSRecords.h"

#include <cmath>

#include "data/DBTOOLSConnect.h"
#include "data/DBTOOLSRegistry.h"
#include "data/SQLDefinition.h"
#include "data/ServerDefinition.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "util/LanguageBas.h"

namespace DBTOOLS {

namespace {

// A builder writing in the dialect of the current database.
SQLDefinition definition()
{
    SQLDefinition q;
    q.SQLRecordMode(PassThroughMode());
    return q;
}

// The first row of a snapshot; False when it did not open. `row` stays empty
// when there is no row. Values pass NoNull.
bool readFirstRow(const QString &sql, int options, SilentFlag silent, QList<vb::Variant> &row, int columns = 1)
{
    row.clear();
    RecordsetPtr rs;
    if (!OpenRS(rs, sql, db::dbOpenSnapshot, options, silent))
        return false;
    if (!rs->eof()) {
        for (int i = 0; i < columns && i < rs->fieldCount(); ++i)
            row.append(NoNull(rs->value(i)));
    }
    rs->close();
    return true;
}

// The value unless it is Empty and a default was given.
vb::Variant orDefault(const vb::Variant &value, const vb::Variant &defaultValue)
{
    return value.isEmpty() && !defaultValue.isEmpty() ? defaultValue : value;
}

// A RECID written into a condition: whole numbers only, so that nothing but a
// number can reach the statement.
bool recidText(const vb::Variant &recid, QString &text)
{
    if (!recid.isPlainNumber())
        return false;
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
    if (!trimmed.contains(prefix) && !trimmed.contains(logical))
        return prefix + trimmed;
    return trimmed;
}

qint32 longOf(const vb::Variant &value)
{
    bool ok = false;
    const qint32 n = value.toLong(&ok);
    return ok ? n : 0;
}

qint32 countWith(qint16 tabNr, SQLDefinition &q, const QString &condition, SilentFlag silent)
{
    if (!condition.isEmpty())
        q.SQLWhere(condition);
    QList<vb::Variant> row;
    if (!readFirstRow(q.SQLExt(tabNr), q.SQLRecordMode(), silent, row) || row.isEmpty())
        return 0;
    return longOf(row.first());
}

bool existsWith(qint16 tabNr, const QString &selectList, const QString &condition, bool withCondition,
                SilentFlag silent)
{
    const QString prefix = GetTabPrefix(tabNr);
    QString select;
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
    const bool found = !rs->eof();
    rs->close();
    return found;
}

// A physical table or column name: letters, digits, "_", "$", "#" and "."
// between name parts. Anything else never reaches a statement.
bool plainName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#') ||
              c == QLatin1Char('.')))
            return false;
    }
    return true;
}

}  // namespace

vb::Variant NoNull(const vb::Variant &value)
{
    return value.isNull() ? vb::Variant() : value;
}

// ---- Reads ----

vb::Variant GetFieldValue(const vb::Variant &table, const QString &field, qint32 recid,
                          const vb::Variant &defaultValue, const QString &keyField, bool)
{
    const QString key = keyField.isEmpty() ? QStringLiteral("RECID") : keyField;
    QString sql;
    if (table.isString()) {
        sql = ReplaceTabPlaceholders(table.text());
    } else {
        if (recid <= 0)
            return defaultValue;
        const qint16 nr = table.toInt();
        const QString prefix = GetTabPrefix(nr);
        sql = QLatin1String("SELECT ") + prefix + field + QLatin1String(" FROM ") + GetTabName(nr) +
              QLatin1String(" WHERE ") + prefix + key + QLatin1String(" = ") + QString::number(recid);
    }
    QList<vb::Variant> row;
    readFirstRow(sql, PassThroughMode(), false, row);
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
    return vb::Variant(row.value(0).toString() + separator + row.value(1).toString());
}

vb::Variant GetFieldValueList(const vb::Variant &table, const QString &field, const QString &recidList,
                              const vb::Variant &defaultValue, const QString &separator)
{
    QString sql;
    SQLDefinition q = definition();
    if (table.isString()) {
        sql = ReplaceTabPlaceholders(table.text());
    } else {
        if (recidList.isEmpty())
            return defaultValue;
        const qint16 nr = table.toInt();
        const QString logical = GetTabIDName(nr);
        q.SQLSelect(logical + QLatin1Char('.') + field);
        q.SQLFrom(nr);
        q.SQLWhereIn(logical + QLatin1String(".RECID"), vb::Variant(recidList));
        sql = q.SQLExt(nr);
    }
    QString result;
    RecordsetPtr rs;
    if (OpenRS(rs, sql, db::dbOpenSnapshot, PassThroughMode(), false)) {
        for (; !rs->eof(); rs->moveNext()) {
            if (!result.isEmpty())
                result += separator;
            if (rs->fieldCount() > 0)
                result += NoNull(rs->value(0)).toString();
        }
        rs->close();
    }
    return orDefault(result.isEmpty() ? vb::Variant() : vb::Variant(result), defaultValue);
}

// ---- Counts and existence ----

qint32 CountRecords(qint16 tabNr, const vb::Variant &filter, SilentFlag silent)
{
    SQLDefinition q = definition();
    q.SQLSelect(QStringLiteral("COUNT(*)"));
    q.SQLFrom(tabNr);
    const bool textFilter = filter.isString() && !vb::Trim(filter.text()).isEmpty();
    return countWith(tabNr, q, textFilter ? prefixedCondition(tabNr, filter.text()) : QString(), silent);
}

qint32 CountRecords(qint16 tabNr, SQLDefinition &filter, SilentFlag silent)
{
    if (tabNr == 0)
        return CountDefinition(filter, QString(), silent);
    SQLDefinition q = definition();
    q.SQLSelect(QStringLiteral("COUNT(*)"));
    q.SQLFrom(tabNr);
    return countWith(tabNr, q, filter.SQLWhere(), silent);
}

qint32 CountDefinition(SQLDefinition &definition, const QString &countExpression, SilentFlag silent)
{
    const int options = definition.SQLRecordMode();
    RecordsetPtr rs;
    if (OpenRS(rs, definition.SQLCountEx(countExpression), db::dbOpenSnapshot, options, true) &&
        GetLastDBError() == 0) {
        const qint32 n = rs->eof() || rs->fieldCount() == 0 ? 0 : longOf(rs->value(0));
        rs->close();
        return n;
    }
    // The COUNT form cannot be written for every statement (grouped, distinct):
    // count the rows of the statement itself.
    rs.reset();
    if (!OpenRS(rs, definition.SQL(), db::dbOpenSnapshot, options, silent))
        return 0;
    qint32 n = 0;
    if (!rs->eof()) {
        rs->moveLast();
        n = rs->recordCount();
    }
    rs->close();
    return n;
}

bool RecordExists(qint16 tabNr, const vb::Variant &filter, const QString &selectList, SilentFlag silent)
{
    QString condition;
    if (filter.isString()) {
        if (!vb::Trim(filter.text()).isEmpty())
            condition = prefixedCondition(tabNr, filter.text());
    } else if (!filter.isEmpty()) {
        LanguageBas::ShowMsg(4, 0);
    }
    return existsWith(tabNr, selectList, condition, true, silent);
}

bool RecordExists(qint16 tabNr, SQLDefinition &filter, const QString &selectList, SilentFlag silent)
{
    return existsWith(tabNr, selectList, filter.SQLWhere(), true, silent);
}

bool CanOpenTable(const vb::Variant &table, SilentFlag silent)
{
    const QString name = table.isString() ? vb::Trim(table.text()) : GetTabName(table.toInt());
    if (!plainName(name))
        return false;
    RecordsetPtr rs;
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
    if (recidText(recidOrCondition, recid))
        q.SQLWhere(GetTabPrefix(tabNr) + QLatin1String("RECID = ") + recid);
    else if (recidOrCondition.isString() && !vb::Trim(recidOrCondition.text()).isEmpty())
        q.SQLWhere(recidOrCondition.text());
    // Without a condition the builder refuses and has said so.
    const QString sql = q.SQLExt(tabNr);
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
        if (text.contains(QLatin1Char('|')))
            q.SQLWhereIn(prefix + QLatin1String("RECID"), recidOrCondition);
        else if (!vb::Trim(text).isEmpty())
            q.SQLWhere(text);
    }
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
    return recid != 0 ? recid : GetLastRecid(0, std::nullopt, 0, silent);
}

// ---- Dates ----

vb::Variant GetServerDatum()
{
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
    if (withDate && std::trunc(day) != 0)
        datePart = vb::Format(vb::Variant::date(day), QStringLiteral("Short Date"));
    if (withTime)
        timePart = QLatin1Char(' ') +
                   vb::Format(vb::Variant::date(day), longTime ? QStringLiteral("Long Time") : QStringLiteral("Short Time"));
    return vb::Trim(datePart + timePart);
}

}  // namespace DBTOOLS

namespace VBTools {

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
    if (list.endsWith(QLatin1Char(',')))
        list.chop(1);
    if (list.startsWith(QLatin1Char(',')))
        list.remove(0, 1);

    const QString prefix = DBTOOLS::GetTabPrefix(tabNr);
    SQLDefinition q;
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    q.SQLSelect(prefix + fieldName);
    q.SQLFrom(vb::Variant(tabNr));
    q.SQLWhereIn(prefix + QLatin1String("RECID"), vb::Variant(list));
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, q.SQL(), db::dbOpenSnapshot, q.SQLRecordMode()))
        return QString();
    QStringList values;
    for (; !rs->eof(); rs->moveNext()) {
        const vb::Variant &v = rs->value(0);
        if (!v.isNull())
            values.append(vb::Trim(v.toString()));
    }
    rs->close();
    return values.join(QLatin1Char('\r'));
}

}  // namespace VBTools
