// Index maintenance of the database runtime.

#include "data/DBTOOLSIndexes.h"

#include <algorithm>

#include "data/DBTOOLSColumns.h"
#include "data/DBTOOLSConnect.h"
#include "data/DBTOOLSMarkers.h"
#include "data/SQLDefinition.h"
#include "platform/vb/Strings.h"
#include "util/VBToolsProtocol.h"

namespace DBTOOLS {

namespace {

using detail::quotedLiteral;
using detail::schemaCatalog;

// One field text of an index, normalised for comparison.
struct IndexField {
    QString text;   // upper-cased, prefixed, ending in " ASC" or " DESC"
    QString plain;  // the column name alone
    QChar sign;     // '+' ascending, '-' descending
};

// Steps run in a fixed order: blanks, trim and upper case, prefix, then direction. With the prefix
// "AB_", the text " name  desc" becomes text "AB_NAME DESC", plain "AB_NAME" and sign '-'; a bare
// "name" gets " ASC" and '+'.
IndexField normalised(QString text, const QString &prefix, bool collapseBlanks)
{
    // One replace only halves a run of blanks (four become two), so it repeats until single blanks
    // remain. Without this, "A  DESC" would not equal the "A DESC" form used in the comparisons.
    if (collapseBlanks) {
        while (text.contains(QLatin1String("  ")))
            text.replace(QLatin1String("  "), QLatin1String(" "));
    }
    text = vb::UCase(vb::Trim(text));
    // Tested after upper-casing, so a field written in lower case that already carries an
    // upper-case prefix does not get it twice.
    if (!prefix.isEmpty() && !text.contains(prefix))
        text = prefix + text;
    IndexField f;
    f.plain = vb::Trim(QString(text).remove(QLatin1String(" ASC")).remove(QLatin1String(" DESC")));
    if (!text.endsWith(QLatin1String(" ASC")) && !text.endsWith(QLatin1String(" DESC")))
        text += QLatin1String(" ASC");
    f.sign = text.contains(QLatin1String(" DESC")) ? QLatin1Char('-') : QLatin1Char('+');
    f.text = text;
    return f;
}

QList<IndexField> normalisedList(const QStringList &fields, const QString &prefix, bool collapseBlanks)
{
    QList<IndexField> out;
    for (const QString &f : fields)
        out.append(normalised(f, prefix, collapseBlanks));
    return out;
}

// Yields one text such as "A ASC,B DESC", with no blank after the comma. It is compared as a whole
// against catalogue texts, so the separator and the order of the fields both count.
QString listText(const QList<IndexField> &fields)
{
    QStringList parts;
    for (const IndexField &f : fields)
        parts.append(f.text);
    return parts.join(QLatin1Char(','));
}

void protocol(const QString &table, const QString &detail, bool ok)
{
    VBTools::WriteSystemProtocol(table, detail, ok, QString(), 0);
}

// The protocol texts are kept letter for letter, as readers of old protocols know them.
void logDrop(const QString &table, const QString &index, bool ok)
{
    // The failure text reads GetLastErrorText, which describes the latest database call. Log a
    // failed drop before running another statement, or the wrong reason is recorded.
    if (ok)
        protocol(table, QLatin1String("Index ") + index + QLatin1String(" has been deletetd"), true);
    else
        protocol(table, QLatin1String("ERROR: Index ") + index + QLatin1String(" not deletetd") + GetLastErrorText(),
                 false);
}

QList<db::IndexDef> indexDefs(const QString &table)
{
    db::Database *database = CurrentDB();
    // Without a current database the list is empty, so the callers' loops simply find no match.
    return database ? database->indexDefs(table) : QList<db::IndexDef>();
}

// The entries of the index list text: name, kind and columns of each index.
QList<QStringList> indexEntries(const vb::Variant &table, bool silent)
{
    // Entries are separated by ";" and their parts by "~". For example "X1~UNIQUE~A ASC,B ASC;"
    // gives one entry with three parts, and the empty piece after the last ";" is skipped.
    QList<QStringList> out;
    const QString list = schemaCatalog().indexList(table, false, silent);
    for (const QString &entry : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QStringList parts = entry.split(QLatin1Char('~'));
        // Callers read parts 0 to 2 without checking the size, so short entries are padded with
        // empty texts.
        while (parts.size() < 3)
            parts.append(QString());
        out.append(parts);
    }
    return out;
}

// A catalogue query of the system tables of SQL Anywhere.
SQLDefinition sysIndexesQuery(const QString &table)
{
    // Returned unfinished on purpose of use: callers add their own SQLWhere conditions before they
    // take the SQL text.
    SQLDefinition q;
    q.SQLRecordMode(PassThroughMode());
    q.SQLSelect(QStringLiteral("*"));
    q.SQLFrom(vb::Variant(QStringLiteral("SYS.SYSINDEXES")));
    q.SQLWhere(QLatin1String("tname = ") + quotedLiteral(table));
    return q;
}

// The number after the base in an index name; 0 when none follows it.
qint64 indexNumber(const QString &name, const QString &base)
{
    // The name is upper-cased here but the base is not, so the base must arrive in upper case.
    // With the base "ORDERSI", "OrdersI12" gives 12 and "ORDERSI7_OLD" gives 7, because reading
    // stops at the first character that is no digit.
    const QString rest = vb::UCase(name).remove(base);
    qint64 n = 0;
    for (QChar c : rest) {
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong value, hence the limit to ASCII.
        if (!c.isDigit() || c.unicode() > 127)
            break;
        n = n * 10 + (c.unicode() - '0');
        // Stops very long digit runs before n can overflow: n is at most 2^40 when multiplied by
        // ten, which fits easily into 64 bits.
        if (n > (qint64(1) << 40))
            break;
    }
    return n;
}

}  // namespace

vb::Variant CreateIndex(const vb::Variant &table, bool unique, const QStringList &fields, const QString &indexName,
                        SilentFlag silent, bool temporary, bool useCatalogue)
{
    QString logText;
    for (const QString &f : fields)
        logText += f + QLatin1String(", ");
    // The Empty result lets a caller tell a missing table from a failed creation, which returns
    // False. Nothing is written to the protocol in this case.
    if (!schemaCatalog().tableExists(table, silent.silences(), temporary))
        return vb::Variant();
    if (!FindEqualIndex(table, fields, unique, silent, temporary, useCatalogue).isEmpty())
        return vb::Variant(true);

    const QString tableName = detail::schemaTable(table).name;
    SQLDefinition q;
    q.SQLRecordMode(PassThroughMode());
    const QString sql = q.SQLCreateIndex(table, FindIndexNames(table, indexName, silent, false), unique, fields);
    // For temporary tables on SQL Anywhere, FindEqualIndex returns "" without looking, so an equal
    // index may already exist here. ExecSQL then counts the failing statement as success and shows
    // no error.
    const bool ignoreErrors = temporary && GetServerType() == ServerType::Anywhere;
    const bool ok = ExecSQL(sql, q.SQLRecordMode(), ignoreErrors, silent);
    if (ok)
        protocol(tableName, QLatin1String("Index ") + logText + QLatin1String(" has been created"), true);
    else
        protocol(tableName, QLatin1String("ERROR: Index ") + logText + QLatin1String(" not created") + GetLastErrorText(),
                 false);
    return vb::Variant(ok);
}

QString FindEqualIndex(const vb::Variant &table, const QStringList &fields, bool unique, SilentFlag silent,
                       bool temporary, bool useCatalogue)
{
    const detail::SchemaTable t = detail::schemaTable(table);
    const QList<IndexField> wanted = normalisedList(fields, t.prefix, true);
    const qint32 server = GetServerType();

    // These cases compare the engine's own index definitions. On SQL Anywhere a single field, or
    // useCatalogue, goes to the system table query below instead.
    if (server == ServerType::Jet ||
        (server == ServerType::Anywhere && wanted.size() > 1 && !temporary && !useCatalogue)) {
        for (const db::IndexDef &index : indexDefs(t.name)) {
            QStringList items;
            // One entry may hold several columns, so "+A, -B" is split into "+A" and "-B" before
            // the columns are counted.
            for (const QString &item : index.fields)
                items.append(QString(item).remove(QLatin1Char(' ')).split(QLatin1Char(',')));
            if (items.size() != wanted.size() || index.unique != unique)
                continue;
            bool same = true;
            // Definitions carry the direction as a leading sign, so a wanted "NAME DESC" is
            // compared as "-NAME". Position matters: an index on A,B does not equal one on B,A.
            for (qsizetype k = 0; k < items.size() && same; ++k)
                same = vb::UCase(items.at(k)) == wanted.at(k).sign + wanted.at(k).plain;
            if (same)
                return index.name;
        }
        return QString();
    }

    if (server == ServerType::Anywhere) {
        if (temporary)
            return QString();
        SQLDefinition q = sysIndexesQuery(t.name);
        q.SQLWhere(QLatin1String("colnames =") + SQLString(listText(wanted)));
        q.SQLWhere(unique ? QStringLiteral("indextype='UNIQUE'") : QStringLiteral("indextype='non-unique'"));
        RecordsetPtr rs;
        // A failed query and an empty result both give "", so CreateIndex goes on to create the
        // index in either case.
        if (!OpenRS(rs, q.SQL(), db::dbOpenSnapshot, q.SQLRecordMode(), silent) || rs->eof())
            return QString();
        return rs->value(u"iname").toString();
    }

    // The remaining servers compare the whole column text, so the catalogue list must use the form
    // of listText: upper case, a direction on each column and commas without blanks.
    const QString text = listText(wanted);
    for (const QStringList &entry : indexEntries(table, silent.silences())) {
        // A non-unique index is recognised by an empty kind. An entry with any other kind matches
        // neither request.
        const bool kindMatches = unique ? entry.at(1) == QLatin1String("UNIQUE") : entry.at(1).isEmpty();
        if (entry.at(2) == text && kindMatches)
            return entry.at(0);
    }
    return QString();
}

QString FindIndexNames(const vb::Variant &table, const QString &name, SilentFlag silent, bool temporary)
{
    if (!schemaCatalog().tableExists(table, silent.silences(), temporary))
        return QString();
    const qint32 server = GetServerType();
    // Only Jet uses the given name; on the servers it is ignored and a numbered one is built.
    if (server == ServerType::Jet)
        return name;
    const QString tableName = detail::schemaTable(table).name;
    // At most 24 characters of the table name plus "I", in upper case as indexNumber requires: the
    // table "Orders" gives "ORDERSI".
    const QString base = vb::UCase(vb::Left(tableName, 24)) + QLatin1Char('I');

    QStringList names;
    if (server == ServerType::MSSQL) {
        for (const QStringList &entry : indexEntries(table, false))
            names.append(entry.at(0));
    } else {
        QString sql;
        QString column;
        if (server == ServerType::Anywhere) {
            sql = QLatin1String("select * from sys.sysindexes where tname = ") + quotedLiteral(tableName) +
                  QLatin1String(" and creator = ") + quotedLiteral(GetTableOwner()) +
                  QLatin1String(" and iname like ") + quotedLiteral(base + QLatin1Char('%'));
            column = QStringLiteral("iname");
        } else {
            sql = QLatin1String("select index_name from all_indexes where upper(table_name) = ") +
                  quotedLiteral(tableName) + QLatin1String(" and upper(owner) = ") +
                  quotedLiteral(vb::UCase(GetTableOwner())) + QLatin1String(" and upper(index_name) like ") +
                  quotedLiteral(base + QLatin1Char('%'));
            column = QStringLiteral("INDEX_NAME");
        }
        RecordsetPtr rs;
        // When the existing names cannot be read, the base is returned without a number.
        if (!OpenRS(rs, sql, db::dbOpenSnapshot, PassThroughMode(), silent))
            return base;
        for (; !rs->eof(); rs->moveNext())
            names.append(rs->value(column).toString());
    }
    // Takes one more than the highest number and does not fill gaps: ORDERSI1 and ORDERSI3 lead to
    // ORDERSI4. With no numbered index the result ends in 1.
    qint64 highest = 0;
    for (const QString &n : names)
        highest = std::max(highest, indexNumber(n, base));
    return base + QString::number(highest + 1);
}

bool DropIndex(const vb::Variant &table, const QString &indexName, SilentFlag silent)
{
    if (!schemaCatalog().tableExists(table, silent.silences(), false))
        return true;
    const QString tableName = detail::schemaTable(table).name;
    QString sql;
    // The dialects address an index differently: Oracle by its name alone, Jet with the table
    // after ON, the others as table.index.
    switch (GetServerType()) {
    case ServerType::Oracle:
        sql = QLatin1String("DROP INDEX ") + indexName;
        break;
    case ServerType::Jet:
        sql = QLatin1String("DROP INDEX ") + indexName + QLatin1String(" ON ") + tableName;
        break;
    default:
        sql = QLatin1String("DROP INDEX ") + tableName + QLatin1Char('.') + indexName;
        break;
    }
    const bool ok = ExecSQL(sql, PassThroughMode(), false, silent);
    logDrop(tableName, indexName, ok);
    return ok;
}

bool DropIndexByFields(const vb::Variant &table, const QStringList &fields, SilentFlag silent)
{
    if (!schemaCatalog().tableExists(table, silent.silences(), false))
        return true;
    // Both lookups run before anything is dropped. Each returns the first match, so one call
    // removes at most one index of each kind; when neither exists the result is true.
    const QString nonUnique = FindEqualIndex(table, fields, false, silent, false, false);
    const QString unique = FindEqualIndex(table, fields, true, silent, false, false);
    bool result = true;
    if (!nonUnique.isEmpty()) {
        result = DropIndex(table, nonUnique, silent);
        // The drop's row once more, as the protocol has always shown it.
        logDrop(detail::schemaTable(table).name, nonUnique, result);
    }
    // Not attempted when dropping the non-unique index failed.
    if (!unique.isEmpty() && result)
        DropIndex(table, unique, silent);
    return result;
}

bool IndexHasColumns(const vb::Variant &table, const QString &indexName, const QStringList &fields, SilentFlag silent)
{
    const detail::SchemaTable t = detail::schemaTable(table);
    const QList<IndexField> wanted = normalisedList(fields, t.prefix, false);
    const qint32 server = GetServerType();

    if (server == ServerType::Jet) {
        // The file engine's check looks at every index of the table, whatever the name.
        for (const db::IndexDef &index : indexDefs(t.name)) {
            if (index.fields.size() != wanted.size())
                continue;
            bool same = true;
            for (qsizetype k = 0; k < wanted.size() && same; ++k) {
                const QString &item = index.fields.at(k);
                const QString name = item.mid(1);
                const QString &text = wanted.at(k).text;
                // Removing only the suffix that fits the sign tests name and direction together:
                // "+NAME" matches "NAME ASC", while "NAME DESC" keeps its suffix and differs. An
                // entry without a sign never matches.
                if (item.startsWith(QLatin1Char('+')))
                    same = name == QString(text).remove(QLatin1String(" ASC"));
                else if (item.startsWith(QLatin1Char('-')))
                    same = name == QString(text).remove(QLatin1String(" DESC"));
                else
                    same = false;
            }
            if (same)
                return true;
        }
        return false;
    }

    if (server == ServerType::Anywhere) {
        SQLDefinition q = sysIndexesQuery(t.name);
        q.SQLWhere(QLatin1String("iname = ") + quotedLiteral(indexName));
        q.SQLWhere(QLatin1String("colnames like") + SQLString(listText(wanted)));
        RecordsetPtr rs;
        // The order of the test matters: after a failed OpenRS, rs is still null and must not be
        // read.
        return OpenRS(rs, q.SQL(), db::dbOpenSnapshot, q.SQLRecordMode(), silent) && !rs->eof();
    }

    // Both branches below deliver one row per index column and differ only in the column names and
    // direction values, which these variables carry to the shared loop.
    QString sql;
    QString nameColumn;
    QString directionColumn;
    QString ascending;
    QString descending;
    int options = PassThroughMode();
    if (server == ServerType::MSSQL) {
        const ServerDefinition profile = GetServerDefinition();
        sql = QLatin1String("exec sp_indexes @table_server = ") + quotedLiteral(profile.ServerName) +
              QLatin1String(",@table_name  = ") + quotedLiteral(t.name) + QLatin1String(",@table_catalog = ") +
              quotedLiteral(profile.DataBaseName) + QLatin1String(",@index_name = ") + quotedLiteral(indexName);
        nameColumn = QStringLiteral("COLUMN_NAME");
        directionColumn = QStringLiteral("ASC_OR_DESC");
        ascending = QStringLiteral("A");
        descending = QStringLiteral("D");
    } else {
        SQLDefinition q;
        q.SQLRecordMode(PassThroughMode());
        q.SQLSelect(QStringLiteral("COLUMN_NAME, DESCEND"));
        q.SQLFrom(vb::Variant(QStringLiteral("ALL_IND_COLUMNS")));
        q.SQLWhere(QLatin1String("TABLE_NAME = ") + quotedLiteral(t.name));
        q.SQLWhere(QLatin1String("INDEX_NAME = ") + quotedLiteral(indexName));
        // The loop compares row n with wanted field n, so the rows must come in index order.
        q.SQLOrder(QStringLiteral("COLUMN_POSITION"));
        sql = q.SQL();
        options = q.SQLRecordMode();
        nameColumn = QStringLiteral("COLUMN_NAME");
        directionColumn = QStringLiteral("DESCEND");
        ascending = QStringLiteral("ASC");
        descending = QStringLiteral("DESC");
    }
    RecordsetPtr rs;
    if (!OpenRS(rs, sql, db::dbOpenSnapshot, options, silent))
        return false;
    qsizetype rows = 0;
    for (; !rs->eof(); rs->moveNext(), ++rows) {
        // An index with more columns than wanted fails here, which also keeps wanted.at(rows) in
        // range.
        if (rows >= wanted.size())
            return false;
        const IndexField &f = wanted.at(rows);
        const QString direction = rs->value(directionColumn).toString();
        const bool directionMatches = f.sign == QLatin1Char('+') ? direction == ascending : direction == descending;
        if (vb::UCase(rs->value(nameColumn).toString()) != f.plain || !directionMatches)
            return false;
    }
    // Catches an index with fewer columns: for wanted A,B and an index on A alone, rows is 1, not
    // 2. An unknown index gives no rows and therefore false, even for an empty field list.
    return rows > 0 && rows == wanted.size();
}

}  // namespace DBTOOLS
