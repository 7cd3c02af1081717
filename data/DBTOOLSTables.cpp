// Tables, grants and the Oracle sequences and insert triggers.

#include "data/DBTOOLSTables.h"

#include "data/DBTOOLSCatalog.h"
#include "data/DBTOOLSConnect.h"
#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSIndexes.h"
#include "data/DBTOOLSRegistry.h"
#include "data/SQLDefinition.h"
#include "data/ServerDefinition.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsProtocol.h"
#include "util/VBToolsText.h"

namespace DBTOOLS {

namespace {

constexpr int MsgTableNotCreated = 2387;

// A string is a table name even when it consists of digits, so "12" is not taken for registry
// number 12.
bool isNumber(const vb::Variant &table)
{
    return !table.isString() && table.isNumberType();
}

// The physical name of a table argument: a registry number upper-cased, a name as given.
QString physicalName(const vb::Variant &table)
{
    return isNumber(table) ? GetTabName(table.toInt()) : vb::Trim(table.toString());
}

// A table given by name has no known prefix, so statements built from it use the bare column name,
// such as RECID.
QString prefixOf(const vb::Variant &table)
{
    return isNumber(table) ? GetTabPrefix(table.toInt()) : QString();
}

// A name that may stand in a statement as it is: letters, digits, "_", "$",
// "#", "@" and "." between parts. Names from settings or callers that are
// anything else never reach the server.
bool plainName(const QString &name)
{
    // Blanks, quotes and semicolons are refused because the name is joined into the statement
    // text. Letters are judged by Unicode, so umlauts pass.
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#') ||
              c == QLatin1Char('@') || c == QLatin1Char('.')))
            return false;
    }
    return true;
}

// Runs a statement of our own in the server's dialect.
bool run(const QString &text, bool ignoreErrors, SilentFlag silent)
{
    return ExecSQL(text, PassThroughMode(), ignoreErrors, silent);
}

// A statement set as the text of a fresh builder and run from there, so that
// it reads as every other statement of the dialect.
bool runAsDefinition(const QString &text, SilentFlag silent)
{
    SQLDefinition q;
    q.SQLRecordMode(PassThroughMode());
    q.SQL(text);
    return ExecSQL(q.SQL(), q.SQLRecordMode(), false, silent);
}

// Empty and Null do not count as zero; otherwise a column declared without a default would be
// given one.
bool isZero(const vb::Variant &value)
{
    if (value.isEmpty() || value.isNull())
        return false;
    bool ok = false;
    const double n = value.toDouble(&ok);
    return ok && n == 0;
}

// The definitions are refreshed before the lookup so that a table just created by a statement is
// found. The pointer stays owned elsewhere; null means no open database or no such table.
db::Database *jetDatabase(const QString &table)
{
    db::Database *database = CurrentDB();
    if (database)
        database->refreshDefinitions();
    return database && database->tableExists(table) ? database : nullptr;
}

// Jet: calls change(column, j) for every field of the table's definition that
// is the listed column j (prefix + fieldname(j)); a changed column is written
// back. False when the table is missing or a change fails.
template <typename F>
bool changeListedColumns(const QString &table, const QString &prefix, const QStringList &fieldname, F &&change)
{
    db::Database *database = jetDatabase(table);
    if (!database)
        return false;
    // The declaration leaves a name that already carries the prefix as it is.
    QStringList declared;
    // With the prefix KU_ the names NAME and KU_ORT become KU_NAME and KU_ORT. The list keeps the
    // order of fieldname, so index j also fits the callers' lists of types and defaults.
    for (const QString &name : fieldname)
        declared.append(!prefix.isEmpty() && vb::UCase(name).startsWith(vb::UCase(prefix)) ? name : prefix + name);
    const QList<db::ColumnDef> columns = database->columnDefs(table);
    for (const db::ColumnDef &column : columns) {
        for (qsizetype j = 0; j < declared.size(); ++j) {
            if (column.name.compare(declared.at(j), Qt::CaseInsensitive) != 0)
                continue;
            // The change is made on a copy. When change returns false the column is left alone and
            // this is no failure; only a failed alterColumn ends the run, and columns altered
            // before it keep their change.
            db::ColumnDef changed = column;
            if (change(changed, j) && !database->alterColumn(table, column.name, changed))
                return false;
        }
    }
    return true;
}

// Jet: every listed numeric column whose default is 0 gets the default 0.
bool setZeroDefaults(const QString &table, const QString &prefix, const QStringList &fieldname,
                     const QList<int> &fieldtype, const QList<vb::Variant> &fieldDefaultValue)
{
    return changeListedColumns(table, prefix, fieldname, [&](db::ColumnDef &column, qsizetype j) {
        // value(j) gives 0 for a list that is too short, so a column without a type falls below 2
        // and is skipped. Auto-increment columns are left out because the engine numbers them
        // itself.
        const int type = fieldtype.value(j);
        if (column.autoIncrement || type < 2 || type > 7 || !isZero(fieldDefaultValue.value(j)))
            return false;
        column.defaultValue = vb::Variant(QStringLiteral("0"));
        return true;
    });
}

// SQL Anywhere leaves the unique markers out of its declaration: the unique
// columns and the unique groups of the further indexes become indexes here.
bool createAnywhereIndexes(const vb::Variant &tableName, const QStringList &fieldname, const QStringList &fieldKey,
                           const QStringList &indMehrField, bool temporary, bool silent)
{
    // A table with a single column gets no index from its UNIQUE marker here; the groups below are
    // still handled.
    if (fieldname.size() > 1) {
        for (qsizetype i = 0; i < fieldname.size(); ++i) {
            if (vb::UCase(fieldKey.value(i)) != QLatin1String("UNIQUE"))
                continue;
            const QString name = FindIndexNames(tableName, QString(), false);
            SQLDefinition q;
            q.SQLRecordMode(PassThroughMode());
            if (!run(q.SQLCreateIndex(tableName, name, true, {fieldname.at(i)}), false, silent))
                return false;
        }
    }
    // The list is a run of groups: index name, kind, number of fields, then the fields. In
    // {"IX1","UNIQUE","2","A","B","IX2","","1","C"} the first group starts at 0 and yields an
    // index on A and B; the next starts at 0 + 3 + 2 = 5 and is passed over because its kind is
    // empty. The position then becomes 9, beyond the last index 8, and the loop ends.
    const qsizetype last = indMehrField.size() - 1;
    qsizetype at = 0;
    while (at < last) {
        const QString name = indMehrField.value(at);
        const QString kind = vb::UCase(vb::Trim(indMehrField.value(at + 1)));
        const int n = int(vb::Val(indMehrField.value(at + 2)));
        // A missing or unreadable count gives 0. Without a count the start of the next group is
        // unknown, so the walk stops and the indexes made so far remain.
        if (n <= 0)
            break;
        QStringList fields;
        for (int k = 0; k < n; ++k) {
            const QString field = indMehrField.value(at + 3 + k);
            if (!vb::Trim(field).isEmpty())
                fields.append(field);
        }
        if (kind == QLatin1String("UNIQUE") && !fields.isEmpty()) {
            const vb::Variant made = CreateIndex(tableName, true, fields, name, silent, temporary, false);
            if (!made.toBool())
                return false;
        }
        // The step uses the declared count n, not the size of fields, because blank names were
        // dropped from fields but still take up a place in the list.
        at += 3 + n;
    }
    return true;
}

}  // namespace

bool CreateTable(const vb::Variant &tableName, const QStringList &fieldname, const QList<int> &fieldtype,
                 const QStringList &fieldKey, const QList<int> &fieldTextLang, const QStringList &indMehrField,
                 qint16 autoIncrement, bool temporary, const QList<vb::Variant> &fieldNotNull,
                 const QList<vb::Variant> &fieldDefaultValue, bool silent)
{
    // An existing table counts as success at once: its columns are not compared, and no index,
    // sequence or grant is added.
    if (TableExists(tableName, silent, temporary))
        return true;
    const QString table = physicalName(tableName);
    SQLDefinition q;
    q.SQLRecordMode(PassThroughMode());
    const QString declaration = q.SQLDeclareTable(tableName, fieldname, fieldtype, fieldKey, fieldTextLang,
                                                  indMehrField, autoIncrement, temporary, fieldNotNull,
                                                  fieldDefaultValue);
    if (!run(declaration, false, silent)) {
        // A silent caller learns of the failure only from the result; neither a protocol entry nor
        // a message is written.
        if (silent)
            return false;
        VBTools::WriteSystemProtocol(table, QLatin1String("ERROR: Table not created ") + GetLastErrorText(), false);
        LanguageBas::ShowMsg(MsgTableNotCreated);
        return false;
    }

    // From here on the table exists. A step that fails below changes the result but does not drop
    // the table again.
    bool result = true;
    switch (GetServerType()) {
    case ServerType::Jet:
        // SetJetDefaultValues handles the other defaults; at creation only numeric zeros are
        // written. On failure a caller that is not silent gets the message and leaves at once,
        // while a silent one goes on with a false result.
        if (!setZeroDefaults(table, prefixOf(tableName), fieldname, fieldtype, fieldDefaultValue)) {
            if (!silent) {
                LanguageBas::ShowMsg(MsgTableNotCreated);
                return false;
            }
            result = false;
        }
        break;
    case ServerType::Anywhere:
        result = createAnywhereIndexes(tableName, fieldname, fieldKey, indMehrField, temporary, silent);
        break;
    default:
        break;
    }

    // The table must exist before this call, since CreateSequence checks for it and reads its
    // highest RECID. On servers other than Oracle the call returns true without doing anything.
    if (result && autoIncrement > 0)
        result = CreateSequence(tableName, 0, silent);
    // The grant needs a registry number, so tables given by name are left out. Its outcome does
    // not affect the result.
    if (result && isNumber(tableName))
        GrantSelect(GLOBAL::ProjektDefaults().LocalUserAccount, tableName.toInt(), true);
    VBTools::WriteSystemProtocol(table, QStringLiteral("table successful created"), true);
    return result;
}

bool SetJetDefaultValues(qint16 tabNr, const QStringList &fieldname, const QList<int> &fieldtype,
                         qint16 autoIncrement, const QList<vb::Variant> &fieldDefaultValue)
{
    if (GetServerType() != ServerType::Jet)
        return true;
    return changeListedColumns(GetTabName(tabNr), GetTabPrefix(tabNr), fieldname, [&](db::ColumnDef &column,
                                                                                      qsizetype i) {
        const int type = fieldtype.value(i);
        const vb::Variant def = fieldDefaultValue.value(i);
        // autoIncrement counts from 1 and i from 0, so autoIncrement 1 means the column at i = 0;
        // that column is skipped if its type is 4. A Null or blank default leaves the column
        // unchanged rather than clearing what it has.
        if ((autoIncrement == i + 1 && type == 4) || def.isNull() || vb::Trim(def.toString()).isEmpty())
            return false;
        if (type >= 2 && type <= 7) {
            // The text is read as a number and written back, so only the leading number of the
            // default reaches the column.
            column.defaultValue = vb::Variant(vb::NumberToText(vb::Val(def.toString())));
        } else if (type == 8) {
            // Jet expects date literals between # signs with the month first. The backslashes keep
            // the slashes and colons literal, so the separators of the system locale do not get
            // in.
            column.defaultValue = vb::Variant(vb::Format(def, QStringLiteral("\\#mm\\/dd\\/yyyy HH\\:NN\\:SS\\#")));
        } else if (type == 10 || type == 12) {
            // The declared default of a text is a quoted literal.
            QString text = def.toString();
            // Quotes inside the text are doubled so that they do not end the literal: it's becomes
            // 'it''s'.
            column.defaultValue = vb::Variant(QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) +
                                              QLatin1Char('\''));
        } else {
            // Other types keep their definition, and this does not make the whole call fail.
            return false;
        }
        return true;
    });
}

bool RenameTable(const QString &oldName, const vb::Variant &newTable, bool silent)
{
    // If the new name is already taken nothing is renamed and the call succeeds, so it can be
    // repeated after a rename that went through.
    if (TableExists(newTable, true))
        return true;
    const QString from = vb::Trim(oldName);
    const QString to = physicalName(newTable);
    // Both names are joined into the statement, for SQL Server even inside quotes, so both must be
    // plain before a dialect is chosen.
    if (!plainName(from) || !plainName(to))
        return false;
    switch (GetServerType()) {
    case ServerType::Anywhere:
        return run(QLatin1String("ALTER TABLE ") + from + QLatin1String(" RENAME ") + to, false, silent);
    case ServerType::Oracle:
        return run(QLatin1String("RENAME ") + from + QLatin1String(" TO ") + to, false, silent);
    case ServerType::MSSQL:
        return run(QLatin1String("EXEC sp_rename '") + from + QLatin1String("', '") + to + QLatin1Char('\''), false,
                   silent);
    // The remaining case works directly on the current database, and without an open one the
    // result is false.
    default: {
        db::Database *database = CurrentDB();
        return database && database->execute(QLatin1String("ALTER TABLE ") + from + QLatin1String(" RENAME TO ") + to,
                                             db::dbSQLPassThrough);
    }
    }
}

namespace {

// The Oracle grant ignores errors and stays quiet whatever silent says; the other two follow the
// caller. The account is quoted only for SQL Anywhere.
bool grantOne(const QString &account, const QString &table, bool silent)
{
    switch (GetServerType()) {
    case ServerType::Oracle:
        return run(QLatin1String("GRANT SELECT ON SYSADM.") + table + QLatin1String(" TO ") + account, true, true);
    case ServerType::Anywhere:
        return run(QLatin1String("GRANT SELECT ON SYSADM.") + table + QLatin1String(" TO \"") + account +
                       QLatin1Char('"'),
                   false, silent);
    case ServerType::MSSQL:
        return run(QLatin1String("GRANT SELECT ON ") + table + QLatin1String(" TO ") + account, false, silent);
    default:
        return false;
    }
}

}  // namespace

bool GrantSelect(const QString &account, qint16 tabNr, bool silent)
{
    if (account.isEmpty() || GetServerType() == ServerType::Jet)
        return true;
    // The account is a setting: only a plain name reaches the statement.
    if (!plainName(account))
        return false;
    // A single table that is no SQL table or does not exist gives false. With number 0 such tables
    // are merely skipped, and the first grant that fails ends the loop, leaving the earlier grants
    // in force.
    if (tabNr != 0) {
        if (!IsSQLTable(tabNr) || !TableExists(vb::Variant(tabNr), true))
            return false;
        return grantOne(account, GetTabName(tabNr), silent);
    }
    for (qint16 nr = 1; nr <= GetTabUpperBound(); ++nr) {
        if (IsSQLTable(nr) && TableExists(vb::Variant(nr), true) && !grantOne(account, GetTabName(nr), silent))
            return false;
    }
    return true;
}

bool CreateSequence(const vb::Variant &table, qint32 start, bool silent)
{
    if (GetServerType() != ServerType::Oracle)
        return true;
    if (!TableExists(table, true))
        return false;
    const QString sequence = GetSequenceName(table);
    qint32 value = start;
    // A start of 0 means that the value is derived from the table: with a highest RECID of 57 the
    // sequence starts with 58. MAX over an empty table is Null, so the value stays 1, as it does
    // when the query cannot be opened. Any other start is used as given.
    if (value == 0) {
        value = 1;
        RecordsetPtr rs;
        const QString sql = QLatin1String("SELECT MAX(") + prefixOf(table) + QLatin1String("RECID) FROM ") +
                            physicalName(table);
        if (OpenRS(rs, sql, db::dbOpenSnapshot, PassThroughMode(), true)) {
            if (!rs->eof() && rs->fieldCount() > 0 && !rs->value(0).isNull() && !rs->value(0).isEmpty())
                value = rs->value(0).toLong() + 1;
            rs->close();
        }
    }
    const QString create = QLatin1String(" CREATE SEQUENCE ") + sequence + QLatin1String(" START WITH ") +
                           QString::number(value);
    // The first attempt is silent because an existing sequence is an expected reason for it to
    // fail.
    if (runAsDefinition(create, true))
        return true;
    // The sequence exists already: start it again at the value.
    if (!runAsDefinition(QLatin1String(" DROP SEQUENCE ") + sequence, false))
        return false;
    return runAsDefinition(create, silent);
}

// For a table KUNDEN with the prefix KU_ the trigger draws the next value of the table's sequence
// into icounter and assigns it to :new.KU_RECID, replacing any value the insert supplied. The
// sequence must therefore exist by the time rows are inserted.
bool CreateInsertTrigger(const vb::Variant &table)
{
    if (GetServerType() != ServerType::Oracle)
        return true;
    const QString name = physicalName(table);
    const QString recid = prefixOf(table) + QLatin1String("RECID");
    const QString lf = QStringLiteral("\n");
    // SetTextBuffer starts the shared buffer afresh and the calls below extend it, so nothing else
    // may use the buffer until the statement has been run.
    VBTools::SetTextBuffer(QLatin1String("Create or replace trigger ") + GetTriggerName(table) + lf);
    VBTools::AppendTextBuffer(QLatin1String("before insert on ") + name + lf);
    VBTools::AppendTextBuffer(QLatin1String("for each row") + lf);
    VBTools::AppendTextBuffer(QLatin1String("declare") + lf);
    VBTools::AppendTextBuffer(QLatin1String("icounter ") + name + QLatin1Char('.') + recid + QLatin1String("%TYPE;") + lf);
    VBTools::AppendTextBuffer(QLatin1String("begin") + lf);
    VBTools::AppendTextBuffer(QLatin1String("if inserting then") + lf);
    VBTools::AppendTextBuffer(QLatin1String("select ") + GetSequenceName(table) +
                              QLatin1String(".nextval into icounter from dual;") + lf);
    VBTools::AppendTextBuffer(QLatin1String(":new.") + recid + QLatin1String(" := icounter;") + lf);
    VBTools::AppendTextBuffer(QLatin1String("end if;") + lf);
    VBTools::AppendTextBuffer(QStringLiteral("END;"));
    return run(VBTools::GetTextBuffer().toString(), false, false);
}

// Uses the same trigger name as CreateInsertTrigger. Dropping a trigger that does not exist is an
// error on the server and is reported.
bool DropInsertTrigger(const vb::Variant &table)
{
    if (GetServerType() != ServerType::Oracle)
        return true;
    return run(QLatin1String("drop trigger ") + GetTriggerName(table), false, false);
}

// Each successful call uses up a number, even if no row is stored with it, so gaps in the
// numbering are normal. A result of 0 means another server type or a failed query.
qint32 GetNextSequenceValue(qint16 tabNr, bool silent)
{
    if (GetServerType() != ServerType::Oracle)
        return 0;
    RecordsetPtr rs;
    const QString sql = QLatin1String("select ") + GetSequenceName(vb::Variant(tabNr)) + QLatin1String(".nextval from dual");
    if (!OpenRS(rs, sql, db::dbOpenSnapshot, db::dbSQLPassThrough, silent))
        return 0;
    const qint32 value = rs->eof() || rs->fieldCount() == 0 ? 0 : rs->value(0).toLong();
    rs->close();
    return value;
}

bool CreateAllSequences(bool silent)
{
    if (GetServerType() != ServerType::Oracle)
        return true;
    bool result = false;
    for (qint16 nr = 1; nr <= 400; ++nr) {
        // The start 0 makes each sequence follow the highest RECID stored in its table; one that
        // exists already is dropped and created again at that value.
        if (IsSQLTable(nr) && HasAutoRecid(nr))
            result = CreateSequence(vb::Variant(nr), 0, silent);
    }
    return result;
}

}  // namespace DBTOOLS
