// The statement builder: assembly of the finished statement.

#include <algorithm>
#include <iterator>

#include "data/DBTOOLSConnect.h"
#include "data/DBTOOLSMarkers.h"
#include "data/DBTOOLSRegistry.h"
#include "data/SQLDefinition.h"
#include "data/SQLDefinitionText.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"

namespace Marker = DBTOOLS::Marker;

namespace {

// Protected characters left in parts that were not converted.
void restoreProtected(QString &s)
{
    // This shortcut holds only while each marker replaced below contains U+00B5; a marker without
    // it would stay in the finished text.
    if (!s.contains(QChar(0x00B5)))
        return;
    s.replace(Marker::Bar, QLatin1String("|"));
    s.replace(Marker::Percent, QLatin1String("%"));
    s.replace(Marker::Underscore, QLatin1String("_"));
    s.replace(Marker::Bracket, QLatin1String("["));
    s.replace(Marker::Hash, QLatin1String("#"));
    s.replace(Marker::Star, QLatin1String("*"));
    s.replace(Marker::Question, QLatin1String("?"));
}

}  // namespace

// ---- Outputs ----

QString SQLDefinition::SQL()
{
    return DBTOOLS::ReplaceTabPlaceholders(assemble(false));
}

QString SQLDefinition::SQLNoParser()
{
    return assemble(false);
}

// Resets the count expression to "*", so one left by an earlier SQLCountEx does not carry over.
// SQLExtCount sets none itself and counts whatever the last of these two calls stored.
QString SQLDefinition::SQLCount()
{
    m_countExpr = QStringLiteral("*");
    return DBTOOLS::ReplaceTabPlaceholders(assemble(true));
}

QString SQLDefinition::SQLCountEx(const QString &wasCount)
{
    m_countExpr = vb::Trim(wasCount).isEmpty() ? QStringLiteral("*") : wasCount;
    return DBTOOLS::ReplaceTabPlaceholders(assemble(true));
}

QString SQLDefinition::SQLExt(qint16 dbid, qint16 dbidExt, qint16 dbidExtExt)
{
    return DBTOOLS::ReplaceTabPlaceholders(assemble(false), dbid, dbidExt, dbidExtExt);
}

QString SQLDefinition::SQLExtCount(qint16 dbid, qint16 dbidExt, qint16 dbidExtExt)
{
    return DBTOOLS::ReplaceTabPlaceholders(assemble(true), dbid, dbidExt, dbidExtExt);
}

// ---- Assembly ----

QString SQLDefinition::assemble(bool countForm)
{
    // The kind flags are tested in this order, and a statement with none of them set is a SELECT.
    // countForm reaches only that branch, so SQLCount on an UPDATE, INSERT or DELETE gives the
    // ordinary statement.
    QString s;
    if (m_isUpdate)
        s = assembleUpdate();
    else if (m_isInsert)
        s = assembleInsert();
    else if (m_isDelete)
        s = assembleDelete();
    else
        s = assembleSelect(countForm, true, QString(), false);
    // Protected characters come back only after the last conversion, because assembly itself still
    // converts the pairs of an UPDATE and the HAVING text.
    restoreProtected(s);
    return s;
}

QString SQLDefinition::ResolveMarkers(const QString &statement, qint16 recordMode)
{
    static const QString *const markers[] = {
        &Marker::AnyChars, &Marker::OneChar,  &Marker::Bar,       &Marker::Percent,   &Marker::Underscore,
        &Marker::Bracket,  &Marker::Hash,     &Marker::Star,      &Marker::Question,  &Marker::DateStart,
        &Marker::BitField, &Marker::ExactStart,
    };
    // Statements of the builder have no markers left: one scan, no copy.
    const bool leadChar = std::any_of(statement.cbegin(), statement.cend(), [](QChar c) {
        // A cheap filter before the search for whole markers: a lone "&" in a value passes it, but
        // the second test still returns the statement unchanged. A new marker must be added to the
        // array and contain one of these four characters.
        return c == QChar(0x00A7) || c == QChar(0x00B0) || c == QChar(0x00B5) || c == QLatin1Char('&');
    });
    if (!leadChar ||
        std::none_of(std::begin(markers), std::end(markers), [&](const QString *m) { return statement.contains(*m); }))
        return statement;
    SQLDefinition d;
    // The mode has to be set before convert, which writes for the dialect in force at that moment.
    // HandSteps leaves out Unwrap and Umlauts.
    d.SQLRecordMode(recordMode);
    QString s = d.convert(statement, HandSteps);
    restoreProtected(s);
    return s;
}

QString SQLDefinition::fieldName(const SetEntry &e) const
{
    return e.prefixed ? m_tablePrefix + e.field : e.field;
}

bool SQLDefinition::sameField(const SetEntry &a, const SetEntry &b) const
{
    // Works only if the hash leaves out the prefix even where the caller spelled it in the field;
    // otherwise two spellings of one field would be told apart here.
    if (a.hash != b.hash)
        return false;
    if (a.prefixed == b.prefixed)
        return a.field == b.field;
    // One entry gets the prefix at assembly, the other may already contain it. With the prefix
    // "AB_", a prefixed "NAME" equals an unprefixed "AB_NAME": 7 = 3 + 4 characters, the start
    // matches and the rest is "NAME". The size test also keeps sliced within range.
    const SetEntry &with = a.prefixed ? a : b, &without = a.prefixed ? b : a;
    return without.field.size() == m_tablePrefix.size() + with.field.size() && without.field.startsWith(m_tablePrefix) &&
           QStringView(without.field).sliced(m_tablePrefix.size()) == with.field;
}

// Per entry, whether it is written: a field set again later keeps the later
// value. One pass from the last entry over a small hash table.
QVarLengthArray<bool, 32> SQLDefinition::keptEntries() const
{
    const qsizetype n = m_set.size();
    QVarLengthArray<bool, 32> kept(n);
    qsizetype buckets = 16;
    // Doubling keeps the bucket count a power of two, which the mask below needs, and at least
    // twice the entries: 10 entries give 32 buckets. The table is thus never full and each probe
    // ends at a free slot.
    while (buckets < 2 * n)
        buckets *= 2;
    QVarLengthArray<qsizetype, 64> table(buckets);
    // -1 marks a free slot, since 0 is a valid index into m_set.
    std::fill(table.begin(), table.end(), -1);
    for (qsizetype i = n - 1; i >= 0; --i) {
        const SetEntry &e = m_set.at(i);
        qsizetype slot = qsizetype(e.hash & size_t(buckets - 1));
        bool later = false;
        // Linear probing with wrap-around. Entries already in the table come later in m_set, so a
        // match means this value has been overridden; other fields that share the slot are stepped
        // over.
        for (; table[slot] >= 0; slot = (slot + 1) & (buckets - 1)) {
            if (sameField(m_set.at(table[slot]), e)) {
                later = true;
                break;
            }
        }
        kept[i] = !later;
        if (!later)
            table[slot] = i;
    }
    return kept;
}

// The fields and values from the last entry to the first.
void SQLDefinition::uniqueEntries(QStringList &names, QStringList &values) const
{
    // Names and values are appended in step, so one index fits both lists; assembleInsert relies
    // on this when it removes the key column.
    const auto kept = keptEntries();
    names.reserve(m_set.size());
    values.reserve(m_set.size());
    for (qsizetype i = m_set.size() - 1; i >= 0; --i) {
        if (kept[i]) {
            names.append(fieldName(m_set.at(i)));
            values.append(m_set.at(i).value);
        }
    }
}

// Shows the refused statement with its logical names expanded and returns an empty text, which the
// caller passes on as its own result.
QString SQLDefinition::refuseWithoutWhere(int message, const QString &statement) const
{
    LanguageBas::ShowMsgVar(message, DBTOOLS::ReplaceTabPlaceholders(statement), QString(), QString(), ui::OkOnly);
    return QString();
}

QString SQLDefinition::assembleUpdate()
{
    if (m_table.isEmpty())
        return QString();
    QString pairs;
    qsizetype size = 0;
    // The 5 covers " = " and ", ". Overridden entries are counted too, so the sum is an upper
    // bound for the loop below.
    for (const SetEntry &e : m_set)
        size += m_tablePrefix.size() + e.field.size() + e.value.size() + 5;
    pairs.reserve(size);
    const auto kept = keptEntries();
    for (qsizetype i = m_set.size() - 1; i >= 0; --i) {
        if (!kept[i])
            continue;
        const SetEntry &e = m_set.at(i);
        if (!pairs.isEmpty())
            pairs += u", ";
        if (e.prefixed)
            pairs += m_tablePrefix;
        pairs += e.field;
        pairs += u" = ";
        pairs += e.value;
    }
    if (!pairs.isEmpty() && (pairs.front() == QLatin1Char(' ') || pairs.back() == QLatin1Char(' ')))
        pairs = vb::Trim(pairs);
    if (pairs.endsWith(QLatin1Char(',')))
        pairs.chop(1);
    pairs = convertDates(pairs);
    // Must come before m_from and m_where are read below, because it rewrites the first and
    // appends join conditions to the second.
    if (oracleBefore9())
        writeJoinTree();

    QString s;
    s.reserve(pairs.size() + m_table.size() + m_from.size() + m_join.size() + m_where.size() + 32);
    s += u"UPDATE ";
    // SQL Server takes the joins of an UPDATE in a FROM clause after SET, as in "UPDATE T SET ...
    // FROM T JOIN ...". The other dialects get them before it: "UPDATE T JOIN ... SET ...".
    const bool fromAfterSet = m_profile.SQLServerType == ServerType::MSSQL && !m_join.isEmpty();
    if (fromAfterSet) {
        s += m_table;
    } else {
        s += m_from.isEmpty() ? m_table : m_from;
        s += m_join;
    }
    s += u" SET ";
    s += pairs;
    if (fromAfterSet) {
        s += u" FROM ";
        s += m_from;
        s += m_join;
    }
    if (!m_where.isEmpty()) {
        s += u" WHERE ";
        s += m_where;
    }
    // Checked only after the text is built, so that the message can show the whole statement.
    if (m_where.isEmpty() && !m_whereCheckOff)
        return refuseWithoutWhere(2411, s);
    return s;
}

QString SQLDefinition::foreignClause() const
{
    if (m_profile.SQLServerType == ServerType::Jet) {
        QString folder = util::ShellServices::instance().folder(1);
        // The path stands inside a quoted text, so an apostrophe in a folder name must be doubled
        // or it would end the literal early. The file name is joined on directly, so the folder
        // has to bring its own closing separator.
        folder.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1String(" IN '") + folder + QLatin1String("kelvor.mdb' ");
    }
    // The password never goes into a statement text.
    return QLatin1String(" IN ''[") + DBTOOLS::GetConnectStringMasked() + QLatin1String("] ");
}

QString SQLDefinition::assembleInsert()
{
    QStringList names, values;
    uniqueEntries(names, values);
    QString sequenceItem;
    if (m_profile.SQLServerType == ServerType::Oracle) {
        const QString recid = m_tablePrefix + QLatin1String("RECID");
        const bool autoRecid = m_tableNr > 0 && DBTOOLS::HasAutoRecid(m_tableNr);
        bool keySet = false;
        const qsizetype at = names.indexOf(recid);
        if (at >= 0) {
            // With AlwaysUseSequence on a table with automatic RECID, the caller's key is taken
            // out of both lists, so the column is not named twice when the sequence adds it below.
            // Otherwise the caller's key stands and no sequence value is added.
            if (m_alwaysUseSequence && autoRecid) {
                names.removeAt(at);
                values.removeAt(at);
            } else {
                keySet = true;
            }
        }
        if (m_alwaysUseSequence)
            keySet = false;
        if (autoRecid && !keySet && !m_noSequence) {
            const QString next = DBTOOLS::GetSequenceName(m_tableNr) + QLatin1String(".nextval");
            names.append(recid);
            values.append(next);
            // In an INSERT from a SELECT the values list is not written, so the sequence goes into
            // the select list instead. It is appended last there, just as RECID is the last name,
            // which keeps columns and items aligned.
            if (m_insertFromSelect)
                sequenceItem = next;
        }
    }

    QString s = QLatin1String(" INSERT INTO ") + m_table;
    if (m_handSQL.isEmpty() && m_select.isEmpty()) {
        s += QLatin1String(" (") + names.join(QLatin1String(", ")) + QLatin1String(") VALUES (") +
             values.join(QLatin1String(", ")) + QLatin1Char(')');
    } else {
        QString selectPart;
        if (!m_handSQL.isEmpty()) {
            selectPart = removeTop(m_handSQL);
        } else {
            selectPart = assembleSelect(false, false, sequenceItem, oracleBefore9() && m_insertFromSelect);
        }
        // Without names the column list is left out, and the select list must then fit the table's
        // own columns.
        if (!names.isEmpty())
            s += QLatin1String(" (") + names.join(QLatin1String(", ")) + QLatin1Char(')');
        s += QLatin1Char(' ') + (m_foreignDB ? foreignClause() : QString()) + QLatin1Char(' ') + selectPart;
    }
    // Set on each assembly, not on execution, so merely reading the text or its length also
    // changes it.
    DBTOOLS::SetLastTabNr(m_tableNr);
    return s;
}

QString SQLDefinition::assembleSelect(bool countForm, bool withInto, const QString &extraItem, bool dropModifier)
{
    // A hand-written statement wins over all parts, also in the count form, where it comes back
    // without a COUNT.
    if (!m_handSQL.isEmpty())
        return removeTop(m_handSQL);
    if (oracleBefore9())
        writeJoinTree();

    QString s = QStringLiteral("SELECT ");
    if (countForm) {
        s += QLatin1String(" COUNT(") + (m_countExpr.isEmpty() ? QStringLiteral("*") : m_countExpr) +
             QLatin1String(") ");
    } else {
        QString list = m_select;
        if (!extraItem.isEmpty())
            list += (vb::Trim(list).isEmpty() ? QString() : QStringLiteral(", ")) + extraItem;
        // With the modifier in front, a list that starts with TOP is found too.
        s += removeTop((dropModifier ? QString() : m_modifier) + list);
    }
    // An INSERT passes withInto as false, since its target already stands in front of the SELECT.
    if (withInto && m_intoFlag)
        s += QLatin1String(" INTO ") + m_into + (m_foreignDB ? foreignClause() : QString());
    if (!m_from.isEmpty())
        s += QLatin1String(" FROM ") + m_from;
    s += m_join;
    if (!m_where.isEmpty())
        s += QLatin1String(" WHERE ") + m_where;
    // HAVING is written only together with GROUP BY. It is converted into a copy here while
    // m_having stays as given, so repeated reads start from the same text.
    if (m_groupFlag && !m_group.isEmpty()) {
        s += QLatin1String(" GROUP BY ") + m_group;
        if (m_havingFlag && !m_having.isEmpty())
            s += QLatin1String(" HAVING ") + convert(m_having, HandSteps);
    }
    // A count leaves out the order, which servers may reject for columns outside the aggregate.
    // GROUP BY stays, so a grouped count returns one row per group.
    if (!countForm && !m_order.isEmpty())
        s += QLatin1String(" ORDER BY ") + m_order;
    return s;
}

QString SQLDefinition::assembleDelete()
{
    if (m_table.isEmpty())
        return QString();
    const qint32 type = m_profile.SQLServerType;
    QString s = type == ServerType::Jet ? QLatin1String(" DELETE ") + m_table + QLatin1String(".*")
                                        : QStringLiteral(" DELETE ");
    const QString joinedFrom =
        (m_from.isEmpty() ? QString() : QLatin1String(" FROM ") + m_from) + m_join;
    // SQL Anywhere names the target in a first FROM and the joined tables in a second: "DELETE
    // FROM T FROM T JOIN ...".
    if (type == ServerType::Anywhere) {
        s += QLatin1String(" FROM ") + m_table;
        if (!m_join.isEmpty())
            s += joinedFrom;
    } else {
        s += m_join.isEmpty() ? QLatin1String(" FROM ") + m_table : joinedFrom;
    }
    if (!m_where.isEmpty())
        s += QLatin1String(" WHERE ") + m_where;
    else if (!m_whereCheckOff)
        return refuseWithoutWhere(2412, s);
    return s;
}

// On a server the TOP clause of a select list or hand-written statement goes,
// unless SQLMax wrote it. Only "TOP n" (and "TOP n PERCENT") outside quoted
// text counts; a word that merely begins with TOP stays.
QString SQLDefinition::removeTop(const QString &text) const
{
    if (m_profile.SQLServerType == ServerType::Jet || m_rowLimit)
        return text;
    auto skipBlanks = [&text](qsizetype i) {
        while (i < text.size() && text.at(i) == QLatin1Char(' '))
            ++i;
        return i;
    };
    qsizetype from = 0;
    for (;;) {
        const qsizetype blank = sqltext::findUnquoted(text, u" TOP ", from, Qt::CaseInsensitive);
        if (blank < 0)
            return text;
        // Moves the search past this hit, so that the continue below cannot find it again.
        from = blank + 1;
        qsizetype end = skipBlanks(blank + 5);
        const qsizetype number = end;
        while (end < text.size() && text.at(end).isDigit())
            ++end;
        // No digits, or digits running into a name as in "TOP 5A", mean this is no row count; the
        // search goes on behind it.
        if (end == number || (end < text.size() && (text.at(end).isLetter() || text.at(end) == QLatin1Char('_'))))
            continue;
        const qsizetype after = skipBlanks(end);
        static const QString percent = QStringLiteral("PERCENT");
        // PERCENT must end the text or be followed by a blank, so a column called PERCENTAGE after
        // "TOP 5" is kept.
        if (text.mid(after, percent.size()).compare(percent, Qt::CaseInsensitive) == 0 &&
            (after + percent.size() == text.size() || text.at(after + percent.size()) == QLatin1Char(' '))) {
            end = qMin(text.size(), after + percent.size() + 1);
        }
        // "SELECT TOP 10 NAME" has its blank at 6 and end at 13, which leaves "SELECT", a blank
        // and " NAME". Only the first TOP clause found is removed.
        return text.left(blank) + QLatin1Char(' ') + text.mid(end);
    }
}

// ---- Oracle before 9: the join tree as "(+)" conditions ----

QString SQLDefinition::nodeTable(const JoinNode &node) const
{
    return sqltext::isNumber(node.table) ? DBTOOLS::GetTabIDName(node.table.toInt()) : node.table.toString();
}

void SQLDefinition::writeJoinTree()
{
    // Skips the work when join text exists or an earlier assembly found tables in the WHERE.
    // Otherwise a second read runs through again, and the test for an existing condition in
    // writeJoinNode prevents doubled conditions.
    if (!m_join.isEmpty() || !m_whereTables.isEmpty())
        return;
    m_whereTables = DBTOOLS::GetTabsInSQL(m_where).mid(1);
    if (m_joinTree.isEmpty())
        return;
    QStringList items;
    QList<int> visited;
    writeJoinNode(0, true, items, visited);
    // The list built from the tree replaces the former FROM text, so it has to name the joined
    // tables itself.
    if (!items.isEmpty())
        m_from = items.join(QLatin1String(", "));
}

void SQLDefinition::writeJoinNode(int index, bool first, QStringList &items, QList<int> &visited)
{
    // Marked before the recursion, so joins that lead back to an earlier table still come to an
    // end.
    visited.append(index);
    const JoinNode node = m_joinTree.at(index);
    items.append(nodeTable(node) + (first || node.alias.isEmpty() ? QString() : QLatin1Char(' ') + node.alias));
    for (const JoinEdge &edge : node.edges) {
        // A table reached a second time gets no further FROM item, but its join condition is still
        // written below.
        if (!visited.contains(edge.target))
            writeJoinNode(edge.target, false, items, visited);
        const JoinNode &joined = m_joinTree.at(edge.target);
        // With an alias the table's registry prefix goes before the field; without one the field
        // is used as given. For alias K, prefix "KU_" and field "NR" the joined side reads
        // "K.KU_NR".
        const QString joinedSide =
            edge.joinAlias.isEmpty()
                ? nodeTable(joined) + QLatin1Char('.')
                : edge.joinAlias + QLatin1Char('.') + DBTOOLS::GetTabPrefix(sqltext::tableNumber(joined.table));
        // "(+)" on the joined side is Oracle's old outer join: rows of the main table stay even
        // when the joined table has no match.
        const QString condition = nodeTable(node) + QLatin1Char('.') + edge.mainField + QLatin1Char('=') +
                                  joinedSide + edge.joinField + QLatin1String("(+)");
        if (!m_where.contains(condition))
            appendCondition(m_where, QStringLiteral(" AND "), condition);
    }
}
