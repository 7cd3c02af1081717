#pragma once

// Statements in the forms the program's statement builder (SQLDefinition)
// writes them for the file engine, for the engine's tests, which do not link
// the builder: "SELECT  ALL" with its two blanks, DISTINCT and DISTINCTROW,
// TOP n, field and table aliases, comma lists and bracketed joins. The data
// tests check that the builder still writes these forms.

#include <QString>
#include <QStringList>

namespace builderforms {

// SQLSelect / SQLSelectDistinct / SQLSelectDist with SQLFrom, SQLWhere
// (conditions joined by AND) and SQLOrder.
inline QString select(const QString &modifier, const QString &list, const QString &from,
                      const QString &where = QString(), const QString &order = QString())
{
    QString s = QStringLiteral("SELECT  ") + modifier + QLatin1Char(' ') + list + QStringLiteral(" FROM ") + from;
    if (!where.isEmpty())
        s += QStringLiteral(" WHERE ") + where;
    if (!order.isEmpty())
        s += QStringLiteral(" ORDER BY ") + order;
    return s;
}

inline QString selectAll(const QString &list, const QString &from, const QString &where = QString(),
                         const QString &order = QString())
{
    return select(QStringLiteral("ALL"), list, from, where, order);
}

// SQLMax(n) on a select list.
inline QString top(int rows, const QString &list)
{
    return QStringLiteral("TOP %1 ").arg(rows) + list;
}

// SQLAlias's "field as alias".
inline QString fieldAlias(const QString &field, const QString &alias)
{
    return field + QStringLiteral(" as ") + alias;
}

// SQLFromAlias's "table AS alias".
inline QString tableAlias(const QString &table, const QString &alias)
{
    return table + QStringLiteral(" AS ") + alias;
}

// SQLJoin on what the FROM clause is so far: "( from LEFT JOIN table [as
// alias] ON main.field=joined.field)".
inline QString leftJoin(const QString &from, const QString &table, const QString &alias, const QString &on)
{
    return QStringLiteral("( ") + from + QStringLiteral(" LEFT JOIN ") + table +
           (alias.isEmpty() ? QString() : QStringLiteral(" as ") + alias) + QStringLiteral(" ON ") + on +
           QLatin1Char(')');
}

// A plain query's text as the builder writes it: "SELECT x" becomes
// "SELECT  ALL x".
inline QString ofPlain(const QString &plain)
{
    return plain.startsWith(QLatin1String("SELECT ")) ? QStringLiteral("SELECT  ALL ") + plain.mid(7) : plain;
}

}  // namespace builderforms
