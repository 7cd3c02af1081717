// The statement builder: table, index and key definitions.

#include <QRandomGenerator>

#include "data/DBTOOLSIndexes.h"
#include "data/DBTOOLSRegistry.h"
#include "data/SQLDefinition.h"
#include "data/SQLDefinitionText.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"

namespace {

// The column name with the table's prefix in front, unless it begins with it.
QString withPrefix(const QString &name, const QString &prefix)
{
    // Only the name is upper-cased for the test, so the prefix itself has to be upper case to be
    // recognised. With the prefix "BA_", "ba_code" stays as it is and "CODE" becomes "BA_CODE".
    return prefix.isEmpty() || vb::UCase(name).startsWith(prefix) ? name : prefix + name;
}

// Used to compare key kinds and field names without regard to case or surrounding blanks.
QString upperTrimmed(const QString &text)
{
    return vb::UCase(vb::Trim(text));
}

// Required: the flag compared with True.
bool isTrue(const vb::Variant &flag)
{
    // Whatever does not compare equal to True leaves the column nullable.
    return vb::compare(flag, vb::Variant(true)) == 0;
}

}  // namespace

// Applies the static type table to the server of this object's profile.
QString SQLDefinition::columnType(int type, int size) const
{
    return ColumnTypeText(type, size, m_profile.SQLServerType);
}

// Works from its arguments alone. A type without a row gives an empty text, and SQLDeclareTable
// then writes the column name with no type behind it.
QString SQLDefinition::ColumnTypeText(int type, int size, qint32 server)
{
    // Jet, SQL Server, SQL Anywhere, Oracle.
    struct Row {
        int type;
        // Indexed directly by the ServerType value, so the order of the four texts must follow the
        // numeric order of the servers.
        const char *texts[4];
    };
    // Type 10 has no row because its text carries a size and is put together further down. The
    // blanks around the texts matter: the column name is joined to them without a separator.
    static const Row rows[] = {
        {14, {" COUNTER ", " INT IDENTITY", " INTEGER NOT NULL DEFAULT AUTOINCREMENT ", " NUMBER "}},
        {2, {" BYTE ", " TINYINT ", " TINYINT ", " NUMBER(3) "}},
        {3, {" INTEGER ", " SMALLINT ", " SMALLINT ", " NUMBER(5) "}},
        {4, {" LONG ", " INT ", " INTEGER ", " NUMBER "}},
        {5, {" CURRENCY ", " MONEY ", " DOUBLE ", " NUMBER(10,2) "}},
        {6, {" SINGLE ", " REAL ", " REAL ", " FLOAT "}},
        {7, {" DOUBLE ", " DOUBLE PRECISION ", " DOUBLE ", " DOUBLE PRECISION "}},
        {21, {" DOUBLE ", " DOUBLE PRECISION ", " DOUBLE ", " DOUBLE PRECISION "}},
        {8, {" DATETIME ", " DATETIME ", " DATETIME ", " DATE "}},
        {11, {" LONGBINARY ", " VARBINARY(MAX) ", " LONG BINARY ", " BLOB "}},
        {12, {" MEMO ", " TEXT ", " TEXT ", " CLOB "}},
        {13, {"", " DATETIME  ", " TIME ", " DATE "}},
    };
    // Protects the array accesses below, which use the server number as an index.
    if (server < ServerType::Jet || server > ServerType::Oracle)
        return QString();
    if (type == 10) {
        // A size of zero or less falls back to 255. Size 40 on Oracle gives " VARCHAR2(40) ", size
        // 0 on Jet gives " TEXT (255)".
        const QString n = QString::number(size > 0 ? size : 255);
        static const char *const forms[][2] = {{" TEXT (", ")"}, {" VARCHAR (", ") "}, {" VARCHAR (", ") "},
                                               {" VARCHAR2(", ") "}};
        return QLatin1String(forms[server][0]) + n + QLatin1String(forms[server][1]);
    }
    for (const Row &row : rows) {
        if (row.type == type)
            return QLatin1String(row.texts[server]);
    }
    return QString();
}

// The lists run in parallel by position and fieldname sets the number of columns. The others are
// read with value(), so a shorter list supplies default values instead of failing. The column
// texts come first, then the keys over several fields, and last the frame of the server's CREATE
// statement.
QString SQLDefinition::SQLDeclareTable(const vb::Variant &tableName, const QStringList &fieldname,
                                       const QList<int> &fieldtype, const QStringList &fieldKey,
                                       const QList<int> &fieldTextLang, const QStringList &indMehrField,
                                       qint16 autoIncrement, bool temporary, const QList<vb::Variant> &fieldNotNull,
                                       const QList<vb::Variant> &fieldDefaultValue)
{
    const qint32 server = m_profile.SQLServerType;
    if (unsupportedServer(server))
        return QString();
    // A registry number brings a table name and a column prefix. A text is taken as the table
    // name, and its columns then get no prefix.
    const bool number = sqltext::isNumber(tableName);
    const QString bareName = sqltext::tableName(tableName);
    const QString prefix = number ? DBTOOLS::GetTabPrefix(tableName.toInt()) : QString();
    QString table = bareName;
    // The owner is left out only for a temporary table on SQL Anywhere that was given by number.
    // bareName stays without owner because a constraint name is built from it below.
    const bool withOwner = !number || !(temporary && server == ServerType::Anywhere);
    if (withOwner && !m_profile.Username.isEmpty())
        table = m_profile.Username + QLatin1Char('.') + bareName;

    // An empty list differs from a list of False values: without a list no NULL or NOT NULL is
    // written, with one each False writes " NULL ".
    const bool notNullGiven = !fieldNotNull.isEmpty();
    const bool defaultsGiven = !fieldDefaultValue.isEmpty();
    QStringList columns;
    for (qsizetype i = 0; i < fieldname.size(); ++i) {
        const QString name = withPrefix(fieldname.at(i), prefix);
        const int given = fieldtype.value(i);
        // autoIncrement counts from one, so 1 means the first column and 0 means none. It takes
        // effect only on a column of type 4, which is then written as type 14.
        const bool autoColumn = autoIncrement == i + 1 && given == 4;
        const int type = given == 14 || autoColumn ? 14 : given;
        const vb::Variant def = fieldDefaultValue.value(i);
        const bool required = isTrue(fieldNotNull.value(i));
        const QString nullPart = required ? QStringLiteral(" NOT NULL ") : QStringLiteral(" NULL ");
        const QString key = fieldKey.value(i);

        QString column = name + columnType(type, fieldTextLang.value(i));
        // Oracle gets its null part later, behind the constraint name. The part is also left out
        // for a date column whose default is Null, and for the auto-increment column, whose type
        // text may already contain it.
        if (notNullGiven && server != ServerType::Oracle && !autoColumn && !(type == 8 && defaultsGiven && def.isNull()))
            column += nullPart;
        // An Empty variant and an empty text both mean that there is no default, while Null is a
        // default of its own and writes DEFAULT NULL. Jet columns get no DEFAULT clause.
        if (defaultsGiven && server != ServerType::Jet && !autoColumn && !def.isEmpty() &&
            !(def.isString() && def.text().isEmpty())) {
            if (def.isNull()) {
                column += QLatin1String(" DEFAULT NULL");
            } else if (type >= 2 && type <= 7) {
                // A number keeps its decimals; a text counts as far as it reads as a number.
                const double value = def.isNumberType() && !def.isString() ? def.toDouble() : vb::Val(def.toString());
                column += QLatin1String(" DEFAULT ") + vb::NumberToText(value);
            } else if (type == 8) {
                // A default that is no date is still only a value.
                double day = 0;
                // The comma expression stores the day of a real date and yields true. For other
                // values ParseDateText fills in the day and reports whether the text could be
                // read.
                const bool isDate = def.isDate() ? (day = def.number(), true) : vb::ParseDateText(def.toString(), &day);
                column += QLatin1String(" DEFAULT ") + (isDate ? dateLiteral(day) : quoteText(def.toString()));
            } else if (type == 10 || type == 12) {
                // Types outside these branches get no DEFAULT clause, except for the Null case
                // above.
                column += QLatin1String(" DEFAULT ") + quoteText(def.toString());
            }
        }

        // SQL Server keeps constraint names unique within a schema, so the same RECID column in
        // several tables would clash. The table name keeps them apart: ORDERS gives ORDERS_RECID.
        QString constraintName = name;
        if (server == ServerType::MSSQL && prefix.isEmpty() && upperTrimmed(fieldname.at(i)) == QLatin1String("RECID"))
            constraintName = bareName + QLatin1String("_RECID");
        // Jet and SQL Server name the constraint only when a key follows. In the Oracle form the
        // name belongs to the NULL or NOT NULL part and depends on fieldNotNull instead.
        switch (server) {
        case ServerType::Jet:
        case ServerType::MSSQL:
            if (!vb::Trim(key).isEmpty())
                column += QLatin1String(" CONSTRAINT ") + constraintName + QLatin1Char(' ');
            break;
        case ServerType::Anywhere:
            column += QLatin1Char(' ');
            break;
        default:
            if (notNullGiven && !autoColumn)
                column += QLatin1String(" CONSTRAINT ") + constraintName + QLatin1Char(' ') + nullPart;
            break;
        }
        // On SQL Anywhere a UNIQUE key is left out here, just as it is for the keys over several
        // fields below.
        if (!key.isEmpty() && !(server == ServerType::Anywhere && upperTrimmed(key) == QLatin1String("UNIQUE"))) {
            // A key right after a default value needs its blank ("DEFAULT 0PRIMARY KEY").
            if (!column.endsWith(QLatin1Char(' ')))
                column += QLatin1Char(' ');
            column += key;
        }
        // The index behind a column key goes to its own tablespace, so the clause has to follow
        // the key text directly.
        if (server == ServerType::Oracle && !m_profile.IndexSpace.isEmpty() && !vb::Trim(key).isEmpty())
            column += QLatin1String(" USING INDEX TABLESPACE ") + m_profile.IndexSpace + QLatin1Char(' ');
        columns.append(column);
    }

    QString keys;
    // The list is flat: name, kind, number of fields, then the fields. "K1, PRIMARY KEY, 2, A, B,
    // K2, UNIQUE, 1, C" is read at positions 0 and 5, and the loop ends at 9.
    for (qsizetype at = 0; at + 1 < indMehrField.size();) {
        const int count = int(vb::Val(indMehrField.value(at + 2)));
        // Without a usable count the start of the next group is unknown, so the rest of the list
        // is not read.
        if (count <= 0)
            break;
        const QString name = indMehrField.at(at);
        const QString kind = indMehrField.at(at + 1);
        // mid() stops at the end of the list, so a count that is too large takes the fields there
        // are.
        const QStringList fields = indMehrField.mid(at + 3, count);
        // Moved on before the test below, otherwise its continue would read the same group for
        // ever.
        at += 3 + count;
        // A blank name drops the group on every server, even where the name is not written.
        if (vb::Trim(name).isEmpty() || (server == ServerType::Anywhere && upperTrimmed(kind) == QLatin1String("UNIQUE")))
            continue;
        QStringList completed;
        for (const QString &f : fields) {
            if (!vb::Trim(f).isEmpty())
                completed.append(withPrefix(f, prefix));
        }
        const QString list = QLatin1Char('(') + completed.join(QLatin1Char(',')) + QLatin1Char(')');
        // Each key brings its own leading comma because it is appended behind the finished column
        // list.
        if (server == ServerType::Jet || server == ServerType::MSSQL)
            keys += QLatin1String(", CONSTRAINT ") + name + QLatin1Char(' ') + kind + QLatin1Char(' ') + list;
        else
            keys += QLatin1String(", ") + kind + QLatin1Char(' ') + list;
    }

    const QString body = columns.join(QLatin1String(", ")) + keys;
    // The temporary flag changes the statement only for SQL Anywhere and Oracle. There, ON COMMIT
    // PRESERVE ROWS keeps the rows past a commit, which would otherwise empty the table.
    switch (server) {
    case ServerType::Jet:
        return QLatin1String(" CREATE TABLE ") + table + QLatin1Char('(') + body + QLatin1Char(')');
    case ServerType::MSSQL:
        return QLatin1String(" CREATE TABLE ") + table + QLatin1String(" (") + body + QLatin1Char(')');
    case ServerType::Anywhere:
        if (temporary)
            return QLatin1String(" DECLARE LOCAL TEMPORARY TABLE ") + table + QLatin1Char('(') + body +
                   QLatin1String(") ON COMMIT PRESERVE ROWS");
        return QLatin1String(" CREATE TABLE ") + table + QLatin1Char('(') + body + QLatin1Char(')');
    default: {
        QString s = (temporary ? QLatin1String(" CREATE GLOBAL TEMPORARY TABLE ") : QLatin1String(" CREATE TABLE ")) +
                    table + QLatin1Char('(') + body;
        // Written once, behind the last key and still inside the bracket. Keys of single columns
        // already carry their own clause.
        if (!m_profile.IndexSpace.isEmpty() && !keys.isEmpty())
            s += QLatin1String(" USING INDEX TABLESPACE ") + m_profile.IndexSpace + QLatin1Char(' ');
        s += temporary ? QLatin1String(") ON COMMIT PRESERVE ROWS") : QLatin1String(")");
        if (!m_profile.TableSpace.isEmpty())
            s += QLatin1String(" TABLESPACE ") + m_profile.TableSpace;
        return s;
    }
    }
}

// Unlike SQLDeclareTable, an index name may be left blank and is then made up here. Blank entries
// in the field list are skipped.
QString SQLDefinition::SQLCreateIndex(const vb::Variant &dbid, const QString &indexName, bool unique,
                                      const QStringList &felderListe)
{
    const QString table = sqltext::tableName(dbid);
    const QString prefix = sqltext::isNumber(dbid) ? DBTOOLS::GetTabPrefix(dbid.toInt()) : QString();
    QString name = indexName;
    if (vb::Trim(name).isEmpty()) {
        // A fresh name: the next free numbered name (or the stem), today's day
        // number and a random number.
        const QString stem = vb::Left(table, 24) + QLatin1Char('I');
        const QString proposed = DBTOOLS::FindIndexNames(dbid, stem);
        // bounded(1, 101) yields 1 to 100, padded to three digits. With the stem "ORDERSI", no
        // proposal, day 45000 and the random number 7, the name is "ORDERSI45000007".
        name = (proposed.isEmpty() ? stem : proposed) + QString::number(qint64(vb::Date())) +
               QString::number(QRandomGenerator::global()->bounded(1, 101)).rightJustified(3, QLatin1Char('0'));
    }
    QStringList fields;
    // Trimmed before the prefix test, since a leading blank would hide a prefix that is already
    // there and it would be added twice.
    for (const QString &f : felderListe) {
        if (!vb::Trim(f).isEmpty())
            fields.append(withPrefix(vb::Trim(f), prefix));
    }
    QString s = QLatin1String("CREATE ") + (unique ? QLatin1String(" UNIQUE ") : QLatin1String("")) +
                QLatin1String(" INDEX ") + name + QLatin1String(" ON ") + table + QLatin1String(" (") +
                fields.join(QLatin1String(", ")) + QLatin1String(") ");
    if (m_profile.SQLServerType == ServerType::Oracle && !m_profile.IndexSpace.isEmpty())
        s += QLatin1String(" TABLESPACE ") + m_profile.IndexSpace;
    return s;
}

// Builds the key for a table that already exists. Jet does it through an index marked as primary,
// the other servers through ALTER TABLE.
QString SQLDefinition::SQLCreatePrimaryKey(const vb::Variant &dbid, const QStringList &felderListe)
{
    const qint32 server = m_profile.SQLServerType;
    if (unsupportedServer(server))
        return QString();
    const QString table = sqltext::tableName(dbid);
    const QString prefix = sqltext::isNumber(dbid) ? DBTOOLS::GetTabPrefix(dbid.toInt()) : QString();
    QStringList fields;
    for (const QString &f : felderListe) {
        if (!vb::Trim(f).isEmpty())
            fields.append(withPrefix(f, prefix));
    }
    const QString list = fields.join(QLatin1String(", "));
    switch (server) {
    case ServerType::Jet:
        // The index name is the column prefix plus PRIMARYKEY, so a table given by text gets plain
        // "PRIMARYKEY".
        return QLatin1String(" CREATE INDEX ") + prefix + QLatin1String("PRIMARYKEY ON ") + table +
               QLatin1String(" (") + list + QLatin1String(") WITH PRIMARY ");
    case ServerType::MSSQL:
        // The constraint gets a fixed name made from the table: "Orders" gives PK_ORDERS.
        return QLatin1String("ALTER TABLE ") + table + QLatin1String(" ADD CONSTRAINT PK_") + vb::UCase(table) +
               QLatin1String(" PRIMARY KEY (") + list + QLatin1String(") ");
    default: {
        QString s = QLatin1String("ALTER TABLE ") + table + QLatin1String(" ADD PRIMARY KEY (") + list +
                    QLatin1String(") ");
        if (server == ServerType::Oracle && !m_profile.IndexSpace.isEmpty())
            s += QLatin1String(" USING INDEX TABLESPACE ") + m_profile.IndexSpace + QLatin1Char(' ');
        return s;
    }
    }
}

// Jet's index names belong to their table, so its statement has to name the table as well.
QString SQLDefinition::SQLDropIndex(const QString &indexName, const vb::Variant &dbid)
{
    if (m_profile.SQLServerType == ServerType::Jet)
        return QLatin1String("DROP INDEX ") + indexName + QLatin1String(" ON ") + sqltext::tableName(dbid);
    return QLatin1String("DROP INDEX ") + indexName;
}

// An empty result means that there is no statement to run: the mode bit is not set, the server is
// Jet, which has no statement for this, or the server is not known.
QString SQLDefinition::SQLColumnRename(const vb::Variant &dbid, const QString &oldName, const QString &newName)
{
    if (!(m_recordMode & 64))
        return QString();
    const QString table = sqltext::tableName(dbid);
    const QString prefix = sqltext::isNumber(dbid) ? DBTOOLS::GetTabPrefix(dbid.toInt()) : QString();
    // The name is compared as written here, without the upper-casing of withPrefix, so the prefix
    // must match in case as well.
    auto complete = [&prefix](const QString &name) {
        return prefix.isEmpty() || name.startsWith(prefix) ? name : prefix + name;
    };
    switch (m_profile.SQLServerType) {
    case ServerType::Jet:
        return QString();
    case ServerType::MSSQL:
        // sp_rename wants the old column qualified by its table but the new one bare, since a
        // table name in the second argument would become part of the new column name.
        return QLatin1String("EXEC sp_rename '") + table + QLatin1Char('.') + complete(oldName) +
               QLatin1String("', '") + complete(newName) + QLatin1String("', 'COLUMN'");
    case ServerType::Anywhere:
    case ServerType::Oracle:
        return QLatin1String("ALTER TABLE ") + table + QLatin1String(" RENAME ") + complete(oldName) +
               QLatin1String(" TO ") + complete(newName);
    default:
        unsupportedServer(m_profile.SQLServerType);
        return QString();
    }
}
