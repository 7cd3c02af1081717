/*
 * Makes tables of a second SQLite file usable under local names on an open connection. linkTables
 * attaches the file under a schema name and creates one temporary view per link; unlinkTables
 * drops the views and then detaches the file. A file on a network share must first pass to the
 * rollback journal, and is refused otherwise.
 */
#include "platform/db/LinkedTables.h"

#include <QRegularExpression>

#include "platform/db/FileSystemKind.h"
#include "platform/db/ReasonKinds.h"
#include "platform/db/SqliteBackend.h"

namespace db {

namespace {

// Names go into the SQL below unquoted, so they must be simple identifiers; an empty name or one
// starting with a digit fails.
bool plainName(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

QString literal(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Column 1 of the list is the schema name, compared without case as SQLite does. A query that
// fails counts as not attached.
bool attached(Database &database, const QString &schema)
{
    std::unique_ptr<Recordset> rs = database.openRecordset(QStringLiteral("PRAGMA database_list"), dbOpenSnapshot,
                                                           dbSQLPassThrough);
    for (; rs && !rs->eof(); rs->moveNext()) {
        if (rs->value(1).toString().compare(schema, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A file on a share is opened by itself first: one in WAL mode is switched
// to the rollback journal there, or refused while another connection holds
// it, before the attached schema reads it.
bool openAloneOnShare(const QString &file)
{
    std::unique_ptr<Database> alone = engine().openDatabase(file);
    if (!alone)
        return false;
    alone->close();
    return true;
}

// The attached file's schema uses the rollback journal before its first use;
// when it cannot, the file is detached again and refused.
bool rollbackJournalFor(Database &database, const QString &schema, const QString &file)
{
    // Read first: unread, the file's mode is not known and the switch would do nothing.
    if (database.execute(QStringLiteral("SELECT count(*) FROM %1.sqlite_master").arg(schema), dbSQLPassThrough) &&
        database.execute(QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(schema), dbSQLPassThrough))
        return true;
    database.execute(QStringLiteral("DETACH DATABASE %1").arg(schema), dbSQLPassThrough);
    // Set after the DETACH, so that the refusal is the error recorded last.
    engine().errorList().set(
        DbError{err::CannotOpenFile, walOnShareRefusal(file), QStringLiteral("Link"), reason::WalOnShare});
    return false;
}

}  // namespace

bool linkTables(Database &database, const QString &file, const QString &schema, const QList<TableLink> &links)
{
    bool names = plainName(schema);
    for (const TableLink &l : links)
        names = names && plainName(l.first) && plainName(l.second);
    if (!names) {
        engine().errorList().set(err::InvalidArgument, QStringLiteral("A linked table needs plain names."),
                                 QStringLiteral("Link"));
        return false;
    }
    // A schema already attached is reused and the file argument is then not looked at, so a later
    // call can add links to it.
    const bool attach = !attached(database, schema);
    const bool onShare = attach && onNetworkFileSystem(file);
    if (onShare && !openAloneOnShare(file))
        return false;
    // Both values go through one arg() call, so a "%2" inside the file path is not taken for a
    // placeholder.
    if (attach &&
        !database.execute(QStringLiteral("ATTACH DATABASE %1 AS %2").arg(literal(file), schema), dbSQLPassThrough))
        return false;
    if (onShare && !rollbackJournalFor(database, schema, file))
        return false;
    // SQLite lets only a temporary view read from another attached database. The link {Orders,
    // tblOrders} with schema ext gives the view Orders over ext.tblOrders.
    for (const TableLink &l : links) {
        if (!database.execute(QStringLiteral("CREATE TEMP VIEW %1 AS SELECT * FROM %2.%3").arg(l.first, schema, l.second),
                              dbSQLPassThrough))
            return false;
    }
    return true;
}

bool unlinkTables(Database &database, const QString &schema, const QStringList &localNames)
{
    for (const QString &name : localNames) {
        // The check and the "temp." prefix keep a table or view of the same name in the main file
        // untouched.
        if (plainName(name) && isLinkedTable(database, name))
            database.execute(QStringLiteral("DROP VIEW temp.%1").arg(name), dbSQLPassThrough);
    }
    if (plainName(schema) && attached(database, schema))
        detachDatabaseFile(database, schema);
    // Success is judged by what is still there, not by the results of the statements above, so
    // unlinking what was not linked also returns true.
    bool left = plainName(schema) && attached(database, schema);
    for (const QString &name : localNames)
        left = left || isLinkedTable(database, name);
    return !left;
}

// Looks for a temporary view of that name on this connection, whichever schema it reads from.
bool isLinkedTable(Database &database, const QString &localName)
{
    std::unique_ptr<Recordset> rs = database.openRecordset(
        QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'view' AND name = %1 COLLATE NOCASE")
            .arg(literal(localName)),
        dbOpenSnapshot, dbSQLPassThrough);
    return rs && !rs->eof();
}

}  // namespace db
