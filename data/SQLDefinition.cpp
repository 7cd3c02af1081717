// The statement builder: state, statement kinds and the clauses.

#include "data/SQLDefinition.h"

#include "data/DBTOOLSConnect.h"
#include "data/DBTOOLSMarkers.h"
#include "data/DBTOOLSRegistry.h"
#include "data/SQLDefinitionText.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"

using sqltext::isNumber;
using sqltext::tableName;
using sqltext::tableNumber;

namespace {

// Lets appendSelectItem see that the select list holds nothing but a modifier, after which a blank
// and not a comma must follow. The whole trimmed text is compared, so "ALL, X" does not count.
bool isModifierWord(const QString &text)
{
    const QString t = vb::Trim(text);
    return t.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("DISTINCT"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("DISTINCTROW"), Qt::CaseInsensitive) == 0;
}

// Text without markers comes back unchanged, so callers may pass either form.
QString withoutFieldMarkers(const QString &text)
{
    return DBTOOLS::IsFieldExpression(text) ? DBTOOLS::UnwrapFieldExpression(text) : text;
}

}  // namespace

SQLDefinition::SQLDefinition()
    : m_profile(DBTOOLS::GetServerDefinition()),
      m_alwaysUseSequence(GLOBAL::ProjektDefaults().AlwaysUseSequence)
{
}

// ---- Dialect and switches ----

void SQLDefinition::SQLServerType(qint32 sType)
{
    m_profile.SQLServerType = sType;
    // An Oracle profile without a version counts as version 10. Left at 0 it would satisfy the
    // test for versions below 9 in oracleBefore9 and get the old join form.
    if (sType == ServerType::Oracle && m_profile.ServerVersion == 0)
        m_profile.ServerVersion = 10;
}

void SQLDefinition::SQLSetServerDefinition(qint32 sType, qint16 charSet)
{
    m_profile.SQLServerType = sType;
    m_profile.CharSetClass = charSet;
}

qint32 SQLDefinition::dialect() const
{
    // Bit 64 of the record mode lets the server's own dialect through. Without it the statement is
    // written for Jet, even when the profile names Oracle.
    return (m_recordMode & 64) ? m_profile.SQLServerType : ServerType::Jet;
}

bool SQLDefinition::oracleBefore9() const
{
    return m_profile.SQLServerType == ServerType::Oracle && m_profile.ServerVersion < 9 && (m_recordMode & 64);
}

bool SQLDefinition::unsupportedServer(qint32 serverType) const
{
    // The range test relies on Jet having the lowest and Oracle the highest of the supported
    // server numbers. True means the server is not supported and the user has been told.
    if (serverType >= ServerType::Jet && serverType <= ServerType::Oracle)
        return false;
    LanguageBas::ShowMsg(4, ui::OkOnly);
    return true;
}

// ---- Statement kinds ----

void SQLDefinition::reset()
{
    // Drops everything that belongs to one statement. The server profile and the record mode stay,
    // so one builder can write several statements for the same server.
    m_handSQL.clear();
    m_modifier.clear();
    m_select.clear();
    m_from.clear();
    m_join.clear();
    m_where.clear();
    m_order.clear();
    m_group.clear();
    m_groupFlag = false;
    m_having.clear();
    m_havingFlag = false;
    m_table.clear();
    m_tablePrefix.clear();
    m_tableLogical.clear();
    m_tableNr = 0;
    m_into.clear();
    m_intoFlag = false;
    m_isInsert = m_isUpdate = m_isDelete = false;
    m_insertFromSelect = false;
    m_foreignDB = false;
    m_rightJoin = false;
    m_rowLimit = false;
    m_set.clear();
    m_updateTables.clear();
    m_joinTree.clear();
    m_whereTables.clear();
}

void SQLDefinition::SQLClear()
{
    reset();
}

// A table number of 0 means the table was given by name, and then prefix and logical name stay
// empty. For a numbered table the logical name is kept in upper case with its dot, ready to stand
// before a field.
void SQLDefinition::setTarget(const vb::Variant &dbid)
{
    m_table = tableName(dbid);
    m_tableNr = tableNumber(dbid);
    m_tablePrefix = m_tableNr ? DBTOOLS::GetTabPrefix(m_tableNr) : QString();
    m_tableLogical = m_tableNr ? vb::UCase(DBTOOLS::GetTabIDName(m_tableNr)) + QLatin1Char('.') : QString();
}

void SQLDefinition::SQLSelect(const QString &selectSQL)
{
    // Starts a new statement, so it has to come before the FROM, join and WHERE calls; whatever
    // they collected earlier is lost here.
    reset();
    m_select = withoutFieldMarkers(selectSQL);
    m_modifier = QStringLiteral(" ALL ");
}

void SQLDefinition::SQLSelectOver(const QString &selectSQL)
{
    // Replaces the select list and the modifier but keeps tables, joins and conditions, so the
    // same query can be asked again for other columns.
    m_select = withoutFieldMarkers(selectSQL);
    m_modifier = QStringLiteral(" ALL ");
}

void SQLDefinition::SQLSelectOverDist(const QString &selectSQL)
{
    m_select = withoutFieldMarkers(selectSQL);
    // DISTINCTROW exists only in Jet, where it compares whole source rows and not just the
    // selected fields. SQLSelectDistinct asks for plain DISTINCT on every server.
    m_modifier = m_profile.SQLServerType == ServerType::Jet ? QStringLiteral(" DISTINCTROW ")
                                                              : QStringLiteral(" DISTINCT ");
}

void SQLDefinition::SQLSelectDist(const QString &selectSQL)
{
    reset();
    SQLSelectOverDist(selectSQL);
}

void SQLDefinition::SQLSelectDistinct(const QString &selectSQL)
{
    reset();
    m_select = withoutFieldMarkers(selectSQL);
    m_modifier = QStringLiteral(" DISTINCT ");
}

bool SQLDefinition::SQLIsDistinct() const
{
    // The blanks belong to the comparison, because the setters store the modifier padded on both
    // sides.
    return m_modifier == QLatin1String(" DISTINCT ") || m_modifier == QLatin1String(" DISTINCTROW ");
}

void SQLDefinition::SQLSelectInto(bool fremdDB, const vb::Variant &intoDBID)
{
    // Does not reset, since it adds a target to a select already begun; a later SQLSelect would
    // drop it again.
    m_into = tableName(intoDBID);
    m_intoFlag = true;
    m_foreignDB = fremdDB;
    if (fremdDB)
        m_noSequence = true;
}

void SQLDefinition::SQLInsert(const vb::Variant &dbid)
{
    reset();
    m_isInsert = true;
    setTarget(dbid);
}

void SQLDefinition::SQLInsertInto(bool fremdDB, const vb::Variant &dbid)
{
    // Unlike SQLInsert this keeps the select collected so far, which becomes the source of the
    // rows. Only earlier SET values are cleared. It must follow SQLSelect, whose reset would undo
    // it.
    m_isInsert = true;
    m_insertFromSelect = true;
    m_set.clear();
    setTarget(dbid);
    m_foreignDB = fremdDB;
    if (fremdDB)
        m_noSequence = true;
}

void SQLDefinition::SQLUpdate(const vb::Variant &dbid)
{
    reset();
    m_isUpdate = true;
    setTarget(dbid);
}

void SQLDefinition::SQLUpdateExt(const vb::Variant &dbidExt)
{
    // Call it after SQLUpdate, whose reset empties this list. SQLJoin adds its joined table to the
    // same list during an update.
    m_updateTables.append(tableNumber(dbidExt));
}

void SQLDefinition::SQLDelete(const vb::Variant &deleteSQL)
{
    reset();
    m_isDelete = true;
    m_table = tableName(deleteSQL);
}

void SQLDefinition::SQL(const QString &sqlStatement)
{
    // The hand-written statement is converted here and kept apart from the clauses, which stay as
    // they are. The next reset drops it.
    m_handSQL = convert(sqlStatement, HandSteps);
}

// ---- Select list ----

void SQLDefinition::appendSelectItem(const QString &item)
{
    const QString bare = withoutFieldMarkers(item);
    // Three cases: an empty list becomes A, a lone DISTINCT becomes DISTINCT A, and a list holding
    // A becomes A, B.
    if (vb::Trim(m_select).isEmpty())
        m_select = bare;
    else if (isModifierWord(m_select))
        m_select += QLatin1Char(' ') + bare;
    else
        m_select += QLatin1String(", ") + bare;
}

void SQLDefinition::SQLField(const QString &field)
{
    appendSelectItem(field);
}

void SQLDefinition::SQLAlias(const vb::Variant &dbid, const QString &feld, const vb::Variant &aliasTabName,
                             const QString &aliasFeldName)
{
    QString aliasTab = aliasTabName.toString();
    QString aliasField = aliasFeldName;
    QString item;
    // With neither table nor alias the field goes in unqualified, which suits constants and
    // finished expressions.
    if (vb::Trim(dbid.toString()).isEmpty() && vb::Trim(aliasTab).isEmpty()) {
        item = feld;
    } else {
        // An alias given as a number is turned into that table's physical name. Without a field
        // alias the result is named by prefix and field: prefix KL_ and CODE give "as KL_CODE".
        if (isNumber(aliasTabName)) {
            const qint16 nr = aliasTabName.toInt();
            if (vb::Trim(aliasField).isEmpty())
                aliasField = DBTOOLS::GetTabPrefix(nr) + feld;
            aliasTab = DBTOOLS::GetTabName(nr);
        }
        // A table given by name has no known prefix, so the field is used as passed. A table alias
        // takes precedence over the name.
        if (!isNumber(dbid)) {
            item = (vb::Trim(aliasTab).isEmpty() ? dbid.toString() : aliasTab) + QLatin1Char('.') + feld;
        } else if (vb::Trim(aliasTab).isEmpty()) {
            // An expression is only unwrapped, since a table name in front would make it invalid.
            // A plain field gets the logical table name in front and no prefix.
            item = DBTOOLS::IsFieldExpression(feld)
                       ? DBTOOLS::UnwrapFieldExpression(feld)
                       : DBTOOLS::GetTabIDName(dbid.toInt()) + QLatin1Char('.') + feld;
        } else {
            // Behind an alias the field needs its physical name, so the prefix is added: alias K,
            // prefix KL_ and CODE give K.KL_CODE.
            item = aliasTab + QLatin1Char('.') + DBTOOLS::GetTabPrefix(dbid.toInt()) + feld;
        }
    }
    if (!vb::Trim(aliasField).isEmpty())
        item += QLatin1String(" as ") + aliasField;
    appendSelectItem(item);
}

void SQLDefinition::SQLAliasOld(const vb::Variant &aliasTabName, const vb::Variant &dbid, const QString &selectSQL,
                                const QString &aliasName)
{
    SQLAlias(dbid, selectSQL, aliasTabName, aliasName);
}

void SQLDefinition::SQLMax(qint32 maxRows)
{
    switch (m_profile.SQLServerType) {
    case ServerType::Jet:
    case ServerType::MSSQL:
    case ServerType::Anywhere:
        // TOP goes before the list collected so far, so the select must be set first: a limit of 5
        // on CODE gives TOP 5 CODE. Fields added later still follow with a comma.
        m_select = QLatin1String("TOP ") + QString::number(maxRows) + QLatin1Char(' ') + m_select;
        m_rowLimit = true;
        break;
    case ServerType::Oracle:
        if (!m_where.isEmpty())
            m_where += QLatin1String(" AND ");
        // ROWNUM counts from 1, so a limit of 10 is written as ROWNUM < 11. The sum is made in 64
        // bits so that the largest qint32 does not overflow. As a WHERE condition it goes away
        // with SQLWhereInit.
        m_where += QLatin1String(" ROWNUM < ") + QString::number(qint64(maxRows) + 1);
        break;
    default:
        break;
    }
}

// ---- FROM and joins ----

void SQLDefinition::SQLFrom(const vb::Variant &dbid)
{
    // Replaces the FROM text rather than adding to it. Call it before SQLJoin, which puts opening
    // brackets into that text that would be lost here.
    m_from = tableName(dbid);
}

void SQLDefinition::SQLFromAlias(const vb::Variant &dbid, const vb::Variant &aliasName)
{
    // Oracle accepts no AS before a table alias, so a blank alone separates the two.
    m_from = tableName(dbid) + (m_profile.SQLServerType == ServerType::Oracle ? QStringLiteral(" ")
                                                                             : QStringLiteral(" AS ")) +
             tableName(aliasName);
}

void SQLDefinition::SQLJoin(const vb::Variant &mainTab, const QString &mainField, const vb::Variant &joinTab,
                            const QString &joinField, const vb::Variant &joinAlias)
{
    const QString alias = tableName(joinAlias);
    if (oracleBefore9()) {
        // Joins become "(+)" conditions, written from the tree at assembly.
        const QString mainName = tableName(mainTab);
        if (!m_from.contains(mainName, Qt::CaseInsensitive))
            m_from = m_from.isEmpty() ? mainName : m_from + QLatin1String(", ") + mainName;
        // Both nodes are fetched as indexes before either is used, because joinNode may append and
        // so move the nodes in memory.
        const int from = joinNode(mainTab, QString());
        const int to = joinNode(joinTab, alias);
        m_joinTree[from].edges.append(JoinEdge{mainField, alias, joinField, to});
        return;
    }

    if (m_isUpdate)
        m_updateTables.append(tableNumber(joinTab));

    // Resolves one side of the join. A numbered table gives its physical name, and its prefix is
    // put before the field unless the field contains it already; a named table's field is used as
    // passed.
    auto side = [](const vb::Variant &tab, const QString &field, QString *name) {
        if (!isNumber(tab)) {
            *name = tab.toString();
            return field;
        }
        const qint16 nr = tab.toInt();
        *name = DBTOOLS::GetTabName(nr);
        const QString prefix = DBTOOLS::GetTabPrefix(nr);
        return field.contains(prefix, Qt::CaseInsensitive) ? field : prefix + field;
    };
    QString mainName, joinName;
    const QString mf = side(mainTab, mainField, &mainName);
    const QString jf = side(joinTab, joinField, &joinName);

    QString keyword;
    switch (dialect()) {
    case ServerType::Jet:
        keyword = m_rightJoin ? QStringLiteral(" RIGHT JOIN ") : QStringLiteral(" LEFT JOIN ");
        break;
    case ServerType::MSSQL:
    case ServerType::Anywhere:
    case ServerType::Oracle:
        keyword = m_rightJoin ? QStringLiteral(" RIGHT OUTER JOIN ") : QStringLiteral(" LEFT OUTER JOIN ");
        break;
    default:
        LanguageBas::ShowMsg(4, ui::OkOnly);
        // The join is given up, so the right-join switch is cleared here too and cannot carry over
        // to the next one.
        m_rightJoin = false;
        return;
    }

    if (m_from.isEmpty())
        m_from = mainName;
    // Each join puts one opening bracket before FROM and one closing bracket after its own ON, so
    // two joins nest as ( ( A LEFT JOIN B ON ...) LEFT JOIN C ON ...). Jet demands this nesting
    // for several joins. An update gets no brackets.
    if (!m_isUpdate)
        m_from = QLatin1String("( ") + m_from;

    const bool hasAlias = !vb::Trim(alias).isEmpty();
    QString aliasPart;
    if (m_profile.SQLServerType == ServerType::Oracle)
        aliasPart = hasAlias ? QLatin1Char(' ') + alias + QLatin1Char(' ') : QStringLiteral(" ");
    else if (hasAlias)
        aliasPart = QLatin1String(" as ") + alias;

    // Once a table has an alias, SQL knows it only by that alias, so the joined side of ON uses it
    // when there is one.
    m_join += keyword + joinName + aliasPart + QLatin1String(" ON ") + mainName + QLatin1Char('.') + mf +
              QLatin1Char('=') + (hasAlias ? alias : joinName) + QLatin1Char('.') + jf;
    if (!m_isUpdate)
        m_join += QLatin1Char(')');
    m_rightJoin = false;
}

// Finds the node for a table and alias or adds one. The same table under two aliases gets two
// nodes, which keeps self-joins apart, and a number never matches a name.
int SQLDefinition::joinNode(const vb::Variant &table, const QString &alias)
{
    const bool number = isNumber(table);
    for (int i = 0; i < m_joinTree.size(); ++i) {
        const JoinNode &n = m_joinTree.at(i);
        if (n.alias != alias || isNumber(n.table) != number)
            continue;
        if (number ? n.table.toInt() == table.toInt() : n.table.toString() == table.toString())
            return i;
    }
    m_joinTree.append(JoinNode{table, alias, {}});
    return int(m_joinTree.size() - 1);
}

bool SQLDefinition::SQLCheckJoin()
{
    if (oracleBefore9()) {
        // In the old Oracle form the joins turn into conditions only at assembly, so the statement
        // is assembled first and the WHERE text then searched for the (+) mark. This is why the
        // method is not const.
        assemble(false);
        return m_where.contains(QLatin1String("(+)"));
    }
    return !m_join.isEmpty();
}

// ---- WHERE, ORDER BY, GROUP BY, HAVING ----

void SQLDefinition::appendCondition(QString &target, const QString &joiner, const QString &condition)
{
    // The joiner is written only between two conditions, so the first one stands alone. No
    // brackets are added here, so SQL's usual order applies and AND binds tighter than OR.
    if (!target.isEmpty())
        target += joiner;
    target += condition;
}

void SQLDefinition::SQLWhere(const QString &sqlText)
{
    // A blank condition is ignored, so callers can pass an optional filter without testing it.
    if (vb::Trim(sqlText).isEmpty())
        return;
    appendCondition(m_where, QStringLiteral(" AND "), convert(sqlText, WhereSteps));
}

void SQLDefinition::SQLWhereOr(const QString &sqlText)
{
    if (vb::Trim(sqlText).isEmpty())
        return;
    // Runs the same conversion as SQLWhere except for the Unwrap step.
    appendCondition(m_where, QStringLiteral(" OR "), convert(sqlText, WhereSteps & ~Unwrap));
}

void SQLDefinition::SQLWhereZusatz(const QString &sqlText)
{
    if (vb::Trim(sqlText).isEmpty())
        return;
    // The text is appended as it is, without joiner or conversion, so it must bring its own AND or
    // OR.
    m_where += QLatin1Char(' ') + sqlText;
}

void SQLDefinition::SQLWhereInit()
{
    m_where.clear();
    // For old Oracle servers the joins are written as conditions, so what was derived from them
    // goes too. The join tree itself stays.
    if (oracleBefore9()) {
        m_join.clear();
        m_whereTables.clear();
    }
}

void SQLDefinition::SQLOrder(const QString &sqlOrder)
{
    // The comma is written only when both sides hold text, so an empty order changes nothing.
    if (!m_order.isEmpty() && !sqlOrder.isEmpty())
        m_order += QLatin1String(", ");
    m_order += sqlOrder;
}

void SQLDefinition::SQLGroup(const QString &field)
{
    // The flag is set even for a blank field, so a call without one marks the statement as grouped
    // and leaves the list alone.
    m_groupFlag = true;
    if (vb::Trim(field).isEmpty())
        return;
    if (!m_group.isEmpty())
        m_group += QLatin1String(", ");
    m_group += field;
}

void SQLDefinition::SQLHaving(const QString &sqlText)
{
    if (vb::Trim(sqlText).isEmpty())
        return;
    appendCondition(m_having, QStringLiteral(" AND "), convert(sqlText, WhereSteps));
    // Set only once a condition was really added; the blank text above leaves the flag as it was.
    m_havingFlag = true;
}

void SQLDefinition::SQLHavingOr(const QString &sqlText)
{
    if (vb::Trim(sqlText).isEmpty())
        return;
    appendCondition(m_having, QStringLiteral(" OR "), convert(sqlText, WhereSteps));
    m_havingFlag = true;
}

void SQLDefinition::SQLHavingInit()
{
    m_having.clear();
    m_havingFlag = false;
}

// ---- Part readers ----

QString SQLDefinition::SQLSelect() const
{
    // The placeholders are replaced in the returned text only. The member keeps them, so clauses
    // can still be added after reading.
    return DBTOOLS::ReplaceTabPlaceholders(m_select);
}

QString SQLDefinition::SQLFrom() const
{
    return DBTOOLS::ReplaceTabPlaceholders(m_from);
}

QString SQLDefinition::SQLWhere() const
{
    return DBTOOLS::ReplaceTabPlaceholders(m_where);
}

QString SQLDefinition::SQLOrder() const
{
    return DBTOOLS::ReplaceTabPlaceholders(m_order);
}

QString SQLDefinition::SQLGroup() const
{
    return DBTOOLS::ReplaceTabPlaceholders(m_group);
}

QString SQLDefinition::SQLHaving() const
{
    return DBTOOLS::ReplaceTabPlaceholders(m_having);
}
