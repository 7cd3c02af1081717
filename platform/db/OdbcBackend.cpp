/*
 * Opens databases through ODBC drivers and gives them the program's database and recordset
 * interfaces. The backend builds a connect string and opens a Connection, which the database
 * object and its recordsets share; it holds the driver handle, the error list, the transaction
 * level and the cached table names. A statement is rewritten for PostgreSQL where needed and run;
 * a query's open statement passes into a recordset, which fetches from it and writes changes back
 * by a one-column key. Before a statement executes or a transaction ends, recordsets are told to
 * read their kept rows. Closing takes the recordsets first, then the handle.
 */
#include "platform/db/OdbcBackend.h"

#include <QHash>
#include <QRegularExpression>
#include <mutex>

#include "platform/db/EngineState.h"
#include "platform/db/OdbcSupport.h"
#include "platform/db/PostgresRewriter.h"
#include "platform/db/QueryShape.h"
#include "platform/db/RowRecordset.h"

namespace db {

using namespace odbc;

namespace {

constexpr SQLULEN kLoginTimeoutSeconds = 20;
// Differs from the statement guard's savepoint and from the "level2" names of nested transactions,
// so releasing it leaves those standing.
const QString kIdentitySavepoint = QStringLiteral("meravo_identity");

// The driver manager's environment, shared by every open connection.
class EnvironmentHandle {
public:
    EnvironmentHandle()
    {
        // The ODBC version must be declared before a connection handle is allocated from the
        // environment; the driver manager refuses the allocation otherwise. When the environment
        // itself cannot be made, `env` stays null and Connection::open reports it.
        if (succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
            SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    ~EnvironmentHandle()
    {
        if (env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    SQLHENV env = SQL_NULL_HENV;
};

// The engine state holds only a weak pointer, and each Connection holds a strong one. The first
// connection makes the environment, later ones share it, and it is freed when the last Connection
// holding it is destroyed; the next open then makes a new one.
std::shared_ptr<EnvironmentHandle> environment()
{
    std::weak_ptr<void> &shared = engineState().odbcEnvironment;
    std::shared_ptr<EnvironmentHandle> e = std::static_pointer_cast<EnvironmentHandle>(shared.lock());
    if (!e) {
        e = std::make_shared<EnvironmentHandle>();
        shared = e;
    }
    return e;
}

bool isBlank(const QString &sql)
{
    return sql.trimmed().isEmpty();
}

// Leading spaces and opening parentheses are skipped, so " ((select 1))" gives "SELECT". A
// statement that starts with anything else, such as a comment or a digit, gives an empty text,
// which matches none of the keywords the callers compare with.
QString firstWord(const QString &sql)
{
    static const QRegularExpression word(QStringLiteral("^\\s*\\(*\\s*([A-Za-z]+)"));
    return word.match(sql).captured(1).toUpper();
}

// A table as the catalogue names it.
struct TableRef {
    // Null stands for no schema: the catalogue calls then pass a null pointer to the driver, and
    // the PostgreSQL type query takes "public".
    QString schema;
    QString name;
};

// Connection keeps pointers to its recordsets, so the name is needed here. Connection::close and
// Connection::beforeWrite call into the class and are therefore defined after it.
class OdbcRecordset;

// One open ODBC connection, shared by its database object and recordsets.
class Connection {
public:
    Connection(ErrorListPtr errors, QString name, QString connect, bool readOnly)
        : errors(std::move(errors)), name(std::move(name)), connect(std::move(connect)), readOnly(readOnly)
    {
    }
    // Each recordset holds a shared pointer to its connection, so by the time this runs none is
    // left in the list, and close only has the transaction and the handle to deal with.
    ~Connection() { close(); }

    bool open(const QString &connectString);
    bool isOpen() const { return dbc != SQL_NULL_HDBC; }
    void close();

    // The fail methods put an error in the list and return false, so that a caller can report and
    // leave in one statement.
    bool failClosed() const
    {
        errors->set(err::ObjectInvalid, QStringLiteral("Object invalid or no longer set."), kSource);
        return false;
    }
    // The driver keeps diagnostics on the handle until the next call on it, so this has to run
    // right after the failed call and before the handle is freed.
    bool fail(SQLSMALLINT type, SQLHANDLE handle) const
    {
        setDiagnostics(*errors, type, handle);
        return false;
    }
    bool failBlank() const
    {
        errors->set(err::InvalidStatement,
                    QStringLiteral("Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or "
                                   "'UPDATE'."),
                    kSource);
        return false;
    }
    bool failTableNotFound(const QString &table) const
    {
        errors->set(err::TableNotFound,
                    QStringLiteral("The database engine cannot find the input table or query '%1'.").arg(table),
                    kSource);
        return false;
    }

    // A new statement with the query timeout set.
    bool newStatement(StatementHandle &stmt) const
    {
        if (!isOpen())
            return failClosed();
        // A statement that could not be allocated has no handle to ask, so its diagnostics are
        // read from the connection.
        if (!stmt.allocate(dbc))
            return fail(SQL_HANDLE_DBC, dbc);
        // With a timeout of 0 the attribute is not set and the driver's default applies.
        if (timeout > 0)
            SQLSetStmtAttr(stmt.get(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeout)), 0);
        return true;
    }
    // Runs a statement without parameters; errors go to the list.
    bool run(const QString &sql, qint64 *affected = nullptr) const;
    // Runs a statement whose errors do not count (a probe); its first column
    // of the first row, 0 when there is none.
    qint64 probe(const QString &sql) const;
    // Recordsets that fit their kept rows read the rest before the
    // connection writes or ends a transaction.
    void beforeWrite();

    // A quote character inside the name is doubled: with the quote character ", the name a"b
    // becomes "a""b". Without a quote character from the driver the name goes in as it stands.
    // Quoted names are matched with their exact letter case on servers such as PostgreSQL, so
    // callers pass the spelling the catalogue gave.
    QString quoteName(const QString &name) const
    {
        if (quote.isEmpty())
            return name;
        QString q = name;
        q.replace(quote, quote + quote);
        return quote + q + quote;
    }
    bool resolveTable(const QString &table, TableRef *out);
    QList<TableRef> tables(const QString &types);
    // Makes the next resolveTable read the catalogue again; needed after a schema change, which
    // may have added or removed a name.
    void forgetTables() { m_tables.clear(); m_tablesRead = false; }

    // These tests look for part of the product name the driver reported, in any letter case. The
    // name is read while opening, so before that they all answer false.
    bool isPostgres() const { return dbms.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive); }
    bool isSqlite() const { return dbms.contains(QLatin1String("SQLite"), Qt::CaseInsensitive); }
    bool isSqlServer() const { return dbms.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive); }
    bool isAnywhere() const { return dbms.contains(QLatin1String("Anywhere"), Qt::CaseInsensitive); }
    // Id of the row that the last insert on this connection created.
    qint64 identity() const;

    ErrorListPtr errors;
    QString name;
    QString connect;
    bool readOnly;
    std::shared_ptr<EnvironmentHandle> env;
    SQLHDBC dbc = SQL_NULL_HDBC;
    QString dbms;
    QString quote;
    int timeout = 60;
    // 0 means that each statement commits by itself, 1 is the driver's transaction, and a higher
    // level is a savepoint inside it.
    int transactionLevel = 0;
    // Pointers without ownership: a recordset adds itself when it is constructed and takes itself
    // out when it closes.
    std::vector<OdbcRecordset *> recordsets;
    qint64 lastInsertId = 0;
    // Set after a successful INSERT statement. The id is asked for when someone wants it, which
    // spares a run of inserts one extra query each.
    bool insertPending = false;
    // PostgreSQL: the case-insensitive text type and the text domains known
    // to exist on the server.
    bool citextReady = false;
    // Sizes of the domains; 0 stands for the text without a length limit.
    QList<int> textDomains;

private:
    QHash<QString, TableRef> m_tables;  // by upper-cased name
    bool m_tablesRead = false;
};

QString infoText(SQLHDBC dbc, SQLUSMALLINT item)
{
    SQLWCHAR buffer[256] = {};
    SQLSMALLINT length = 0;
    if (!succeeded(SQLGetInfoW(dbc, item, buffer, sizeof buffer, &length)))
        return QString();
    // The driver gives the length in bytes, and the full length even when it had to cut the text.
    // Halving turns it into UTF-16 units ("SQLite" comes as 12 and gives 6), and the bound of 255
    // keeps the read inside the buffer.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer),
                              std::min<qsizetype>(length / 2, qsizetype(std::size(buffer)) - 1));
}

// Takes the complete connect string, which may differ from the `connect` member kept for display.
// Each way out with false leaves `dbc` null, so isOpen tells the truth after a failure. The order
// matters: environment, connection handle, attributes that must be known before connecting, the
// connection itself, and then the server's name and quote character that other methods rely on.
bool Connection::open(const QString &connectString)
{
    env = environment();
    if (env->env == SQL_NULL_HENV) {
        errors->set(err::OdbcCallFailed, QStringLiteral("ODBC--call failed."), kSource);
        return false;
    }
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, env->env, &dbc))) {
        fail(SQL_HANDLE_ENV, env->env);
        dbc = SQL_NULL_HDBC;
        return false;
    }
    // The login timeout governs the connecting itself, so it has to be set before
    // SQLDriverConnectW. ODBC takes such numbers in the pointer argument, hence the casts.
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);
    if (readOnly)
        SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_MODE_READ_ONLY)), 0);
    // No window to prompt in: the connect string must be complete.
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, const_cast<SQLWCHAR *>(wide(connectString)), SQL_NTS,
                                           nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!succeeded(rc)) {
        // The diagnostics belong to the handle and are read before it is freed. The message names
        // the connection by its name or, without one, by the connect string; passwords are masked
        // either way.
        setDiagnostics(*errors, SQL_HANDLE_DBC, dbc,
                       QStringLiteral("ODBC--connection to '%1' failed.")
                           .arg(maskConnectSecrets(name.isEmpty() ? connectString : name)));
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        dbc = SQL_NULL_HDBC;
        return false;
    }
    dbms = infoText(dbc, SQL_DBMS_NAME);
    // A driver that has no quoting reports a single blank, which trimming turns into the empty
    // text that quoteName checks for.
    quote = infoText(dbc, SQL_IDENTIFIER_QUOTE_CHAR).trimmed();
    // The program writes dates of its server dialect day first, as a German
    // SQL Server reads them ("LANGUAGE=Deutsch").
    if (isPostgres() && !run(QStringLiteral("SET DateStyle TO 'ISO, DMY'"))) {
        // A session without this date order would read 03.04. as March 4th instead of April 3rd,
        // so the connection is given up; close also resets the handle.
        close();
        return false;
    }
    return true;
}

bool Connection::run(const QString &sql, qint64 *affected) const
{
    StatementHandle stmt;
    if (!newStatement(stmt))
        return false;
    const SQLRETURN rc = SQLExecDirectW(stmt.get(), const_cast<SQLWCHAR *>(wide(sql)), SQL_NTS);
    // SQL_NO_DATA is how ODBC 3 reports an UPDATE or DELETE that met no row. It counts as success
    // with 0 rows affected.
    if (rc != SQL_NO_DATA && !succeeded(rc))
        return fail(SQL_HANDLE_STMT, stmt.get());
    if (affected) {
        // Drivers give -1 when a statement has no row count, as for CREATE TABLE; the count then
        // stays 0.
        SQLLEN rows = 0;
        *affected = (rc != SQL_NO_DATA && succeeded(SQLRowCount(stmt.get(), &rows)) && rows > 0) ? qint64(rows) : 0;
    }
    return true;
}

// Allocates its statement directly and not through newStatement, which would list an error. A
// failure, an empty result and a stored 0 all come back as 0, so a caller cannot tell them apart.
qint64 Connection::probe(const QString &sql) const
{
    StatementHandle stmt;
    if (!isOpen() || !stmt.allocate(dbc))
        return 0;
    if (!succeeded(SQLExecDirectW(stmt.get(), const_cast<SQLWCHAR *>(wide(sql)), SQL_NTS)) ||
        !succeeded(SQLFetch(stmt.get())))
        return 0;
    return integerColumn(stmt.get(), 1);
}

// Asks in the way of the server that was reached; a server that is none of the known ones gives 0.
// The answer belongs to this connection's session, so inserts of other connections do not disturb
// it.
qint64 Connection::identity() const
{
    if (isSqlite())
        return probe(QStringLiteral("SELECT last_insert_rowid()"));
    if (isSqlServer() || isAnywhere())
        return probe(QStringLiteral("SELECT @@IDENTITY"));
    if (!isPostgres())
        return 0;
    // lastval() fails when no sequence was used; inside a transaction that
    // failure would abort the caller's work, so it runs behind a savepoint.
    if (transactionLevel == 0)
        return probe(QStringLiteral("SELECT lastval()"));
    // run writes its failures into the shared error list. The list is put back at the end, so
    // asking for an id does not change what the caller sees there.
    ErrorList kept = *errors;
    qint64 id = 0;
    if (run(QStringLiteral("SAVEPOINT ") + kIdentitySavepoint)) {
        id = probe(QStringLiteral("SELECT lastval()"));
        // 0 is taken as a failed lastval(), which has put the transaction into its failed state;
        // rolling back to the savepoint makes it usable again. If the value really was 0, the
        // rollback undoes nothing but the query.
        if (id == 0)
            run(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kIdentitySavepoint);
        // ROLLBACK TO keeps the savepoint itself, so it is released on both paths.
        run(QStringLiteral("RELEASE SAVEPOINT ") + kIdentitySavepoint);
    }
    *errors = kept;
    return id;
}

// `types` is a list in ODBC's form, such as "TABLE,VIEW". An empty result can mean no tables or a
// failure; only the error list tells which.
QList<TableRef> Connection::tables(const QString &types)
{
    QList<TableRef> found;
    StatementHandle stmt;
    if (!newStatement(stmt))
        return found;
    if (!succeeded(SQLTablesW(stmt.get(), nullptr, 0, nullptr, 0, nullptr, 0, const_cast<SQLWCHAR *>(wide(types)),
                              SQL_NTS))) {
        fail(SQL_HANDLE_STMT, stmt.get());
        return found;
    }
    while (succeeded(SQLFetch(stmt.get()))) {
        // Column 2 of the catalogue's result is the schema and column 3 the table name. They are
        // read in rising order, as drivers may demand of columns read one at a time.
        const QString schema = textColumn(stmt.get(), 2);
        found.append(TableRef{schema, textColumn(stmt.get(), 3)});
    }
    return found;
}

// Finds a table by name in any letter case and gives its stored spelling and schema. The names
// come from a cache; a name that the cache lacks makes the catalogue be read again, so a table
// made by another program since the last read is found too. On failure `out` is left untouched and
// the error is listed.
bool Connection::resolveTable(const QString &table, TableRef *out)
{
    const QString key = table.toUpper();
    if (!m_tablesRead || !m_tables.contains(key)) {
        m_tables.clear();
        // The first of several tables of one name wins (the first schema on
        // the catalogue's order).
        const QList<TableRef> all = tables(QStringLiteral("TABLE,VIEW"));
        // Inserting replaces an earlier entry of the same key, so walking the list backwards
        // leaves the first table of a name in place.
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            m_tables.insert(it->name.toUpper(), *it);
        m_tablesRead = true;
    }
    auto it = m_tables.constFind(key);
    // "owner.table", as the program names a server's table: the owner is
    // the schema the catalogue found it in, or SQL Server's default owner.
    const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
    // The whole name is tried first, so a table whose own name has a dot is found as it is. For
    // "sales.Orders" the key is "SALES.ORDERS": "ORDERS" is looked up and its schema must be SALES
    // in any letter case. For "dbo.Orders" the schema is not compared. A dot at the very start
    // names no owner and is not split.
    if (it == m_tables.constEnd() && dot > 0) {
        it = m_tables.constFind(key.mid(dot + 1));
        const QString owner = key.left(dot);
        if (it != m_tables.constEnd() && owner != QLatin1String("DBO") && it->schema.toUpper() != owner)
            it = m_tables.constEnd();
    }
    if (it == m_tables.constEnd())
        return failTableNotFound(table);
    *out = *it;
    return true;
}

// A failed statement inside a transaction undoes only itself on SQL Server;
// PostgreSQL would refuse every later statement of the transaction. Inside a
// transaction on PostgreSQL each statement runs behind a savepoint, which a
// failure rolls back to.
class StatementGuard {
public:
    // Construct the guard just before the statement and call done once with its outcome. Outside a
    // transaction, and on other servers, the guard does nothing.
    explicit StatementGuard(Connection &conn)
        : m_conn(conn), m_active(conn.isPostgres() && conn.transactionLevel > 0)
    {
        // When the savepoint cannot be made there is nothing to roll back to, so the guard
        // switches itself off.
        if (m_active)
            m_active = m_conn.run(kStatementSavepoint.arg(QStringLiteral("SAVEPOINT")));
    }
    // Ends the guard after the statement; `ok` is its outcome, returned as
    // it is. The statement's errors stay in the list.
    bool done(bool ok) const
    {
        if (!m_active)
            return ok;
        // The savepoint statements below share the error list with the guarded statement; the copy
        // keeps its error from being replaced by theirs.
        const ErrorList kept = *m_conn.errors;
        // The rollback comes before the release, since a released savepoint can no longer be
        // rolled back to.
        if (!ok)
            m_conn.run(kStatementSavepoint.arg(QStringLiteral("ROLLBACK TO SAVEPOINT")));
        m_conn.run(kStatementSavepoint.arg(QStringLiteral("RELEASE SAVEPOINT")));
        *m_conn.errors = kept;
        return ok;
    }

private:
    static inline const QString kStatementSavepoint = QStringLiteral("%1 meravo_statement");
    Connection &m_conn;
    bool m_active;
};

// Where rows of an updatable recordset are written.
struct WriteTarget {
    QString table;                   // quoted table name
    QStringList columns;             // quoted base column of each field; empty when it has none
    std::vector<ColumnShape> shapes; // of each field
    // Index of the field that holds the table's integer key of one column. At -1 the recordset is
    // opened as not updatable, so the write methods can rely on a valid index. The two lists above
    // run parallel to the recordset's fields once a base table is found.
    int keyField = -1;
};

// Feeds rows from an open ODBC statement to RowRecordset and carries out its writes. Reading uses
// the statement given at construction; each write, and the reading back of a row, runs on a
// short-lived statement of its own, so the cursor being read is not touched. Rows are addressed by
// the value of the key field.
class OdbcRecordset : public RowRecordset {
public:
    OdbcRecordset(std::shared_ptr<Connection> conn, std::unique_ptr<StatementHandle> stmt, int type,
                  QList<FieldInfo> fields, std::vector<int> kinds, bool updatable, WriteTarget target)
        : RowRecordset(conn->errors, type, updatable, std::move(fields)), m_conn(std::move(conn)),
          m_stmt(std::move(stmt)), m_kinds(std::move(kinds)), m_target(std::move(target))
    {
        // From here on Connection::close and beforeWrite can reach this recordset; close takes it
        // out of the list again.
        m_conn->recordsets.push_back(this);
    }
    ~OdbcRecordset() override { close(); }

    bool begin() { return start(); }

    // May run more than once: the statement is then already gone and the list has nothing to
    // remove. Connection::close calls it before disconnecting, because a statement handle must not
    // be freed after its connection.
    void close() override
    {
        RowRecordset::close();
        m_stmt.reset();
        auto &list = m_conn->recordsets;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

protected:
    // `row` must have room for one value per field. Fields count from 0 and ODBC columns from 1,
    // and columns are read in rising order. A column that cannot be read fails the whole row. The
    // key is 0 when the recordset has no key field.
    Fetch fetchRow(vb::Variant *row, qint64 *key) override
    {
        const Fetch f = skipRow();
        if (f != Fetch::Row)
            return f;
        for (size_t i = 0; i < m_kinds.size(); ++i) {
            if (!readValue(m_stmt->get(), int(i) + 1, m_kinds[i], row[i])) {
                m_conn->fail(SQL_HANDLE_STMT, m_stmt->get());
                return Fetch::Failed;
            }
        }
        *key = m_target.keyField >= 0 ? qint64(row[m_target.keyField].number()) : 0;
        return Fetch::Row;
    }

    // Moves the cursor on by one row without reading values; fetchRow builds on it. The end of the
    // rows is reported apart from a failure, which also lists its error. After close there is no
    // statement, and the answer is a failure.
    Fetch skipRow() override
    {
        if (!m_stmt || !m_conn->isOpen()) {
            m_conn->failClosed();
            return Fetch::Failed;
        }
        const SQLRETURN rc = SQLFetch(m_stmt->get());
        if (rc == SQL_NO_DATA)
            return Fetch::End;
        if (!succeeded(rc)) {
            m_conn->fail(SQL_HANDLE_STMT, m_stmt->get());
            return Fetch::Failed;
        }
        return Fetch::Row;
    }

    void releaseSource() override
    {
        // Closes the cursor, which frees the result on the server side, but keeps the statement
        // handle until close.
        if (m_stmt)
            SQLFreeStmt(m_stmt->get(), SQL_CLOSE);
    }

    // Inserts the changed fields, finds out the new row's key and reads the row back, so that
    // `values` also shows what the server filled in, such as defaults. `key`, `insertId` and the
    // connection's last insert id all end up with the same value.
    bool writeInsert(std::vector<vb::Variant> &values, const std::vector<bool> &changed, qint64 *key,
                     qint64 *insertId) override
    {
        QStringList cols;
        QStringList marks;
        std::vector<int> bound;
        if (!changedColumns(changed, &bound))
            return false;
        for (int i : bound) {
            cols.append(m_target.columns[i]);
            marks.append(QStringLiteral("?"));
        }
        // With no changed field the row consists of defaults alone. Otherwise two fields give
        // INSERT INTO "T" ("A","B") VALUES (?,?). The three texts go in with one arg call, so a
        // "%1" inside a column name is not taken for a placeholder.
        const QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_target.table)
                                           : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                 .arg(m_target.table, cols.join(QLatin1Char(',')),
                                                      marks.join(QLatin1Char(',')));
        if (!runWith(sql, values, bound, std::nullopt, nullptr))
            return false;
        // A key the caller has set is taken as it is; without one, or with a null, the server has
        // numbered the row and is asked for the id. That must happen before another insert runs on
        // this connection.
        const int k = m_target.keyField;
        *key = (k >= 0 && changed[size_t(k)] && !values[size_t(k)].isNull()) ? qint64(values[size_t(k)].number())
                                                                              : m_conn->identity();
        *insertId = *key;
        m_conn->lastInsertId = *key;
        // The id is known already, so lastInsertId need not ask the server for it again.
        m_conn->insertPending = false;
        bool gone = false;
        // The insert itself has succeeded. A row that cannot be found again by its key therefore
        // still counts as success and keeps the values given; other failures of the reading are
        // reported.
        return readRow(*key, values, &gone) || gone;
    }

    bool writeUpdate(qint64 key, std::vector<vb::Variant> &values, const std::vector<bool> &changed) override
    {
        std::vector<int> bound;
        if (!changedColumns(changed, &bound))
            return false;
        // Nothing changed means nothing to send; an UPDATE with an empty SET list would be a
        // syntax error.
        if (bound.empty())
            return true;
        QStringList sets;
        for (int i : bound)
            sets.append(m_target.columns[i] + QStringLiteral("=?"));
        qint64 affected = 0;
        if (!runWith(QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                         .arg(m_target.table, sets.join(QLatin1Char(',')), keyColumn()),
                     values, bound, key, &affected))
            return false;
        // No row with this key is left, so someone else has deleted it. A driver that cannot count
        // rows gives -1, which does not count as deleted.
        if (affected == 0) {
            failWith(err::RecordDeleted, QStringLiteral("Record is deleted."));
            return false;
        }
        bool gone = false;
        return readRow(key, values, &gone) || gone;
    }

    // The key is the only parameter: no field values are bound, so both lists are empty.
    bool writeDelete(qint64 key) override
    {
        qint64 affected = 0;
        if (!runWith(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(m_target.table, keyColumn()), {}, {}, key,
                     &affected))
            return false;
        if (affected == 0) {
            failWith(err::RecordDeleted, QStringLiteral("Record is deleted."));
            return false;
        }
        return true;
    }

    bool reread(qint64 key, const std::vector<vb::Variant> &held, std::vector<vb::Variant> &fresh,
                bool *changed) override
    {
        *changed = false;
        // Starting from the held values lets fields without a base column, which readRow skips,
        // compare as equal. Only a difference in a stored column then sets `changed`.
        fresh = held;
        bool gone = false;
        // readRow lists an error of its own for a failed query but not for a missing row, so the
        // deleted record is reported here.
        if (!readRow(key, fresh, &gone)) {
            if (gone)
                failWith(err::RecordDeleted, QStringLiteral("Record is deleted."));
            return false;
        }
        *changed = fresh != held;
        return true;
    }

private:
    // Needs a key field; the recordset is updatable only when there is one.
    QString keyColumn() const { return m_target.columns[m_target.keyField]; }

    // The changed fields; fails when one of them has no base column.
    bool changedColumns(const std::vector<bool> &changed, std::vector<int> *bound)
    {
        if (!m_conn->isOpen())
            return m_conn->failClosed();
        for (size_t i = 0; i < changed.size(); ++i) {
            if (!changed[i])
                continue;
            // An expression or a column of another table has nowhere to be stored. The whole write
            // is refused before anything is sent, not just this field.
            if (m_target.columns[qsizetype(i)].isEmpty()) {
                failWith(err::ReadOnly, QStringLiteral("Field '%1' cannot be updated.").arg(field(int(i)).name));
                return false;
            }
            bound->push_back(int(i));
        }
        // Comes last, when the write is sure to be tried, so a refused write does not make other
        // recordsets read on.
        m_conn->beforeWrite();
        return true;
    }

    // Runs `sql` with the values of the fields `bound` and then the key.
    bool runWith(const QString &sql, const std::vector<vb::Variant> &values, const std::vector<int> &bound,
                 std::optional<qint64> key, qint64 *affected)
    {
        StatementHandle stmt;
        if (!m_conn->newStatement(stmt))
            return false;
        // ODBC reads bound parameters when the statement executes, not when they are bound, so
        // `params` has to live until after SQLExecDirectW. The binding order must follow the marks
        // in the statement: first the fields, then the key of the WHERE clause.
        Parameters params;
        for (int i : bound) {
            if (!params.bind(stmt.get(), values[size_t(i)], m_target.shapes[size_t(i)]))
                return m_conn->fail(SQL_HANDLE_STMT, stmt.get());
        }
        if (key && !params.bind(stmt.get(), vb::Variant(*key), m_target.shapes[size_t(m_target.keyField)]))
            return m_conn->fail(SQL_HANDLE_STMT, stmt.get());
        const SQLRETURN rc = SQLExecDirectW(stmt.get(), const_cast<SQLWCHAR *>(wide(sql)), SQL_NTS);
        if (rc != SQL_NO_DATA && !succeeded(rc))
            return m_conn->fail(SQL_HANDLE_STMT, stmt.get());
        // The driver's count is passed on as it comes, so it can be -1 here, unlike in
        // Connection::run.
        if (affected) {
            SQLLEN rows = 0;
            *affected = (rc != SQL_NO_DATA && succeeded(SQLRowCount(stmt.get(), &rows))) ? qint64(rows) : 0;
        }
        return true;
    }

    // Reads the stored row with this key into the fields that have a base
    // column; `gone` when there is none.
    bool readRow(qint64 key, std::vector<vb::Variant> &values, bool *gone)
    {
        QStringList cols;
        std::vector<int> which;
        // `which` maps a result column back to its field. With the fields ID, an expression and
        // NAME, the query asks for ID and NAME, `which` is {0, 2}, and the second result column
        // goes into values[2].
        for (qsizetype i = 0; i < m_target.columns.size(); ++i) {
            if (!m_target.columns[i].isEmpty()) {
                cols.append(m_target.columns[i]);
                which.push_back(int(i));
            }
        }
        StatementHandle stmt;
        if (!m_conn->newStatement(stmt))
            return false;
        Parameters params;
        if (!params.bind(stmt.get(), vb::Variant(key), m_target.shapes[size_t(m_target.keyField)]))
            return m_conn->fail(SQL_HANDLE_STMT, stmt.get());
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                                .arg(cols.join(QLatin1Char(',')), m_target.table, keyColumn());
        if (!succeeded(SQLExecDirectW(stmt.get(), const_cast<SQLWCHAR *>(wide(sql)), SQL_NTS)))
            return m_conn->fail(SQL_HANDLE_STMT, stmt.get());
        const SQLRETURN rc = SQLFetch(stmt.get());
        // A missing row is no ODBC error: `gone` is set, the error list stays as it is, and the
        // caller decides what it means.
        if (rc == SQL_NO_DATA) {
            *gone = true;
            return false;
        }
        if (!succeeded(rc))
            return m_conn->fail(SQL_HANDLE_STMT, stmt.get());
        // Makes room for all fields, since the loop below writes by field index; fields without a
        // base column keep what the caller passed in.
        values.resize(m_kinds.size());
        for (size_t c = 0; c < which.size(); ++c) {
            const size_t i = size_t(which[c]);
            if (!readValue(stmt.get(), int(c) + 1, m_kinds[i], values[i]))
                return m_conn->fail(SQL_HANDLE_STMT, stmt.get());
        }
        return true;
    }

    std::shared_ptr<Connection> m_conn;
    std::unique_ptr<StatementHandle> m_stmt;
    std::vector<int> m_kinds;
    WriteTarget m_target;
};

void Connection::close()
{
    // Each rs->close() removes itself from `recordsets`, so the loop walks over a copy.
    for (OdbcRecordset *rs : std::vector<OdbcRecordset *>(recordsets))
        rs->close();
    if (dbc == SQL_NULL_HDBC)
        return;
    // An open transaction ends with the connection, as on the server.
    if (transactionLevel > 0)
        SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    // The level goes back to 0 before the handle is given up. ODBC refuses to disconnect while a
    // transaction is open, which is why the rollback above comes first.
    transactionLevel = 0;
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    dbc = SQL_NULL_HDBC;
    forgetTables();
}

// Called ahead of writes, schema changes and transaction ends. Rows still waiting on the server
// could otherwise be lost with the transaction or block the next statement. The copy of the list
// lets recordsets leave it meanwhile.
void Connection::beforeWrite()
{
    for (OdbcRecordset *rs : std::vector<OdbcRecordset *>(recordsets))
        rs->readKeptRows();
}

// Statements that change data or schema never open a recordset.
bool changesData(const QString &sql)
{
    static const QStringList words = {
        QStringLiteral("INSERT"), QStringLiteral("UPDATE"),   QStringLiteral("DELETE"), QStringLiteral("CREATE"),
        QStringLiteral("DROP"),   QStringLiteral("ALTER"),    QStringLiteral("GRANT"),  QStringLiteral("REVOKE"),
        QStringLiteral("MERGE"),  QStringLiteral("TRUNCATE"),
    };
    return words.contains(firstWord(sql));
}

// Decides whether the cached table names are dropped after a statement. TRUNCATE and GRANT are
// absent because they leave the names as they are.
bool changesSchema(const QString &sql)
{
    const QString w = firstWord(sql);
    return w == QLatin1String("CREATE") || w == QLatin1String("DROP") || w == QLatin1String("ALTER") ||
           w == QLatin1String("RENAME");
}

// A default value as declared: casts of the server ("'x'::character varying")
// removed, and none for a counter's sequence.
vb::Variant declaredDefault(const QString &text)
{
    if (text.isNull())
        return vb::Variant::null();
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("nextval("), Qt::CaseInsensitive))
        return vb::Variant::null();
    // Takes off the last cast only: 'x'::character varying gives 'x', with the quotes kept, since
    // the result is SQL text that can go back behind DEFAULT. The option lets the default's text
    // contain line breaks.
    static const QRegularExpression cast(QStringLiteral("^(.*?)::[\\w\\s\"]+$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const auto m = cast.match(t);
    if (m.hasMatch())
        t = m.captured(1);
    // SQL Server puts declared defaults in parentheses. One pair is removed, so "((0))" becomes
    // "(0)", which is still a valid default.
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
        t = t.mid(1, t.size() - 2);
    return vb::Variant(t);
}

// The program's view of one ODBC database. Queries go through openRecordset, other statements
// through execute; both pass the text through serverStatement first. The definition methods read
// the driver's catalogue anew on each call, and the changing ones build a statement for the server
// at hand and run it through schemaChange or schemaSteps, which also drop the cached names.
class OdbcDatabase : public BackendDatabase {
public:
    explicit OdbcDatabase(std::shared_ptr<Connection> conn) : BackendDatabase(conn->errors), m_conn(std::move(conn))
    {
    }
    ~OdbcDatabase() override { close(); }

    QString name() const override { return m_conn->name; }
    // The stored connect text may hold a password, so it leaves this class masked.
    QString connect() const override { return maskConnectSecrets(m_conn->connect); }
    bool isOpen() const override { return m_conn->isOpen(); }
    void close() override
    {
        m_conn->close();
        detach();
    }
    bool readOnly() const override { return m_conn->readOnly; }
    bool exclusive() const override { return false; }

    // Runs a statement that returns no rows. The count is zeroed before the checks, so a refused
    // statement reports 0 rows and not the count of the one before.
    bool execute(const QString &statement, int, qint64 *recordsAffected) override
    {
        errorList().clear();
        m_recordsAffected = 0;
        if (recordsAffected)
            *recordsAffected = 0;
        if (!m_conn->isOpen())
            return m_conn->failClosed();
        if (isBlank(statement))
            return m_conn->failBlank();
        m_conn->beforeWrite();
        const QString sql = serverStatement(statement);
        // Null, unlike an empty text, means that the rewriting failed; the error is already
        // listed.
        if (sql.isNull())
            return false;
        const bool schema = changesSchema(sql);
        // Comes after serverStatement, which may run statements with savepoints of its own. The
        // argument of done is evaluated first, so the statement has finished when the guard ends.
        const StatementGuard guard(*m_conn);
        const bool ok = guard.done(m_conn->run(sql, &m_recordsAffected));
        // The names are dropped even after a failure, which costs just one more reading of the
        // catalogue.
        if (schema)
            m_conn->forgetTables();
        if (ok && firstWord(sql) == QLatin1String("INSERT"))
            m_conn->insertPending = true;
        if (recordsAffected)
            *recordsAffected = m_recordsAffected;
        return ok;
    }

    qint64 recordsAffected() const override { return m_recordsAffected; }
    std::unique_ptr<Recordset> openRecordset(const QString &source, int type, int options) override;
    int recordsetCount() const override { return int(m_conn->recordsets.size()); }
    qint64 lastInsertId() const override
    {
        // Asks the server once after an INSERT statement and keeps the answer. The flag is cleared
        // first, so a later call returns the kept id without a query, even if it came out as 0.
        if (m_conn->insertPending) {
            m_conn->insertPending = false;
            m_conn->lastInsertId = m_conn->identity();
        }
        return m_conn->lastInsertId;
    }
    int queryTimeout() const override { return m_conn->timeout; }
    // A negative number becomes 0, which sets no limit. The value applies to statements made from
    // now on, not to open ones.
    void setQueryTimeout(int seconds) override { m_conn->timeout = std::max(0, seconds); }

    bool tableExists(const QString &table) override
    {
        errorList().clear();
        TableRef ref;
        const bool found = m_conn->resolveTable(table, &ref);
        // A missing table is an answer here and not an error, so the entry made by resolveTable is
        // removed.
        errorList().clear();
        return found;
    }

    QStringList tableNames() override
    {
        errorList().clear();
        QStringList names;
        // Views are left out here, although resolveTable finds them as well.
        for (const TableRef &t : m_conn->tables(QStringLiteral("TABLE")))
            names.append(t.name);
        names.sort(Qt::CaseInsensitive);
        return names;
    }

    QList<FieldInfo> tableFields(const QString &table) override
    {
        QList<FieldInfo> fields;
        for (const ColumnDef &c : columnDefs(table)) {
            FieldInfo f;
            f.name = c.name;
            f.type = c.type;
            f.size = c.size;
            f.required = c.required;
            f.autoIncrement = c.autoIncrement;
            f.sourceTable = table;
            f.sourceField = c.name;
            fields.append(f);
        }
        return fields;
    }

    QList<ColumnDef> columnDefs(const QString &table) override;
    QList<IndexDef> indexDefs(const QString &table) override;
    bool createTable(const QString &table, const QList<ColumnDef> &columns) override;
    bool dropTable(const QString &table) override
    {
        TableRef ref;
        errorList().clear();
        // The catalogue's spelling goes into the statement, because quoting makes the name
        // case-sensitive on some servers: with a table stored as "orders", a request for "ORDERS"
        // still drops it.
        if (!m_conn->resolveTable(table, &ref))
            return false;
        return schemaChange(QStringLiteral("DROP TABLE %1").arg(m_conn->quoteName(ref.name)));
    }
    bool appendColumn(const QString &table, const ColumnDef &column) override
    {
        TableRef ref;
        errorList().clear();
        if (!m_conn->resolveTable(table, &ref))
            return false;
        // On PostgreSQL the text domain that the declaration names must exist before ALTER TABLE
        // runs.
        if (!plainNames({column.name}) || !ensureColumnTypes({column}))
            return false;
        return schemaChange(QStringLiteral("ALTER TABLE %1 ADD %2")
                                .arg(m_conn->quoteName(ref.name), columnDeclaration(column)));
    }
    bool dropColumn(const QString &table, const QString &column) override
    {
        TableRef ref;
        QString stored;
        if (!findColumn(table, column, &ref, &stored))
            return false;
        return schemaChange(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                                .arg(m_conn->quoteName(ref.name), m_conn->quoteName(stored)));
    }
    bool alterColumn(const QString &table, const QString &column, const ColumnDef &definition) override;
    bool createIndex(const QString &table, const IndexDef &index) override;
    bool dropIndex(const QString &table, const QString &index) override
    {
        TableRef ref;
        errorList().clear();
        if (!m_conn->resolveTable(table, &ref))
            return false;
        const QString stored = m_conn->quoteName(storedIndexName(ref, index));
        // SQL Server knows an index by its table, so the table has to be named; the other servers
        // take the index name alone.
        const QString sql = m_conn->isSqlServer()
                                ? QStringLiteral("DROP INDEX %1 ON %2").arg(stored, m_conn->quoteName(ref.name))
                                : QStringLiteral("DROP INDEX %1").arg(stored);
        return schemaChange(sql);
    }
    void refreshDefinitions() override { m_conn->forgetTables(); }

    bool makeTextCaseInsensitive(const QStringList &tables);

    // Level 1 switches the driver to manual commit, which starts a transaction with the next
    // statement. Each deeper level sets a savepoint named after it, for example "level2". The
    // level is recorded only after success, so a failed start changes nothing.
    bool beginTransaction(int level) override
    {
        if (!m_conn->isOpen())
            return m_conn->failClosed();
        if (level == 1) {
            if (!succeeded(SQLSetConnectAttr(m_conn->dbc, SQL_ATTR_AUTOCOMMIT,
                                             reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_AUTOCOMMIT_OFF)), 0)))
                return m_conn->fail(SQL_HANDLE_DBC, m_conn->dbc);
        } else if (!m_conn->run((m_conn->isSqlServer() ? QStringLiteral("SAVE TRANSACTION level%1")
                                                       : QStringLiteral("SAVEPOINT level%1"))
                                    .arg(level))) {
            return false;
        }
        m_conn->transactionLevel = level;
        return true;
    }
    bool commitTransaction(int level) override { return endTransaction(level, true); }
    bool rollbackTransaction(int level) override { return endTransaction(level, false); }

private:
    bool endTransaction(int level, bool commit)
    {
        if (!m_conn->isOpen())
            return m_conn->failClosed();
        // Rows already read stay readable after the transaction ends.
        m_conn->beforeWrite();
        // An inner level is just a savepoint, so its commit makes nothing permanent; that is left
        // to level 1. SQL Server has no statement to release a savepoint, so there is nothing to
        // do for a commit there. Elsewhere the savepoint is released after a commit and after a
        // rollback.
        if (level > 1) {
            bool ok = true;
            if (m_conn->isSqlServer()) {
                if (!commit)
                    ok = m_conn->run(QStringLiteral("ROLLBACK TRANSACTION level%1").arg(level));
            } else {
                if (!commit)
                    ok = m_conn->run(QStringLiteral("ROLLBACK TO SAVEPOINT level%1").arg(level));
                ok = ok && m_conn->run(QStringLiteral("RELEASE SAVEPOINT level%1").arg(level));
            }
            // A failed inner commit leaves the level open, so the caller can still roll it back; a
            // rollback closes the level whatever its outcome.
            if (ok || !commit)
                m_conn->transactionLevel = level - 1;
            return ok;
        }
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_conn->dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
        if (!succeeded(rc)) {
            m_conn->fail(SQL_HANDLE_DBC, m_conn->dbc);
            if (commit)
                return false;  // the transaction stays open, as the engine keeps it
        }
        // Each statement commits by itself again. ODBC commits a transaction that is open at this
        // switch, so it has to follow SQLEndTran.
        SQLSetConnectAttr(m_conn->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_AUTOCOMMIT_ON)),
                          0);
        m_conn->transactionLevel = 0;
        return succeeded(rc);
    }

    // Runs a single schema statement outside the statement guard. The cached names are dropped
    // whether it succeeds or not.
    bool schemaChange(const QString &sql)
    {
        errorList().clear();
        if (!m_conn->isOpen())
            return m_conn->failClosed();
        m_conn->beforeWrite();
        const bool ok = m_conn->run(sql);
        m_conn->forgetTables();
        return ok;
    }

    // Steps of one schema change in one transaction: every step or none.
    bool schemaSteps(const QStringList &steps)
    {
        errorList().clear();
        if (!m_conn->isOpen())
            return m_conn->failClosed();
        m_conn->beforeWrite();
        // Inside a transaction of the caller the steps join it, and a failure leaves the rollback
        // to the caller. Otherwise a transaction is opened here and ended below.
        const bool own = m_conn->transactionLevel == 0;
        if (own && !beginTransaction(1))
            return false;
        bool ok = true;
        for (const QString &step : steps) {
            if (!(ok = m_conn->run(step)))
                break;
        }
        m_conn->forgetTables();
        if (!own)
            return ok;
        if (!ok) {
            // A failing rollback would list its own error, so the error of the failed step is kept
            // and put back.
            const ErrorList failure = errorList();
            endTransaction(1, false);
            errorList() = failure;
            return false;
        }
        return endTransaction(1, true);
    }

    // New names of tables, columns and indexes go into the statement as
    // they stand (so that the server folds them as it folds the program's
    // statements): only plain names are taken.
    bool plainNames(const QStringList &names)
    {
        // Letters, digits, "_" and "$", not starting with a digit or "$": "Order_2" passes, "Order
        // Details" and "2nd" do not. This keeps spaces, quotes and semicolons out of statements
        // that take the name unquoted.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
        for (const QString &name : names) {
            if (!plain.match(name).hasMatch()) {
                errorList().set(err::InvalidArgument, QStringLiteral("Invalid name '%1'.").arg(name), kSource);
                return false;
            }
        }
        return true;
    }

    // Compares in any letter case and gives back the stored spelling, which a quoted name needs.
    // `ref` is filled as soon as the table is found, even when the column is not.
    bool findColumn(const QString &table, const QString &column, TableRef *ref, QString *stored)
    {
        errorList().clear();
        if (!m_conn->resolveTable(table, ref))
            return false;
        for (const ColumnDef &c : columnDefs(table)) {
            if (c.name.compare(column, Qt::CaseInsensitive) == 0) {
                *stored = c.name;
                return true;
            }
        }
        errorList().set(err::ItemNotFound, QStringLiteral("Item not found in this collection."), kSource);
        return false;
    }

    QString storedIndexName(const TableRef &ref, const QString &index)
    {
        for (const IndexDef &i : indexDefs(ref.name)) {
            if (i.name.compare(index, Qt::CaseInsensitive) == 0)
                return i.name;
        }
        // An unknown name is passed on, so the server itself reports that there is no such index.
        return index;
    }

    // Runs a catalogue function of the driver for one table: `call` gets
    // the statement, the schema (null when none) with its length and the name.
    template <typename Call>
    bool catalogue(const TableRef &ref, StatementHandle &stmt, Call call)
    {
        if (!m_conn->newStatement(stmt))
            return false;
        // A null pointer asks for tables of any schema, while an empty text would ask for tables
        // without one; the length is 0 for null and otherwise says that the text ends with a zero.
        auto *schema = ref.schema.isNull() ? nullptr : const_cast<SQLWCHAR *>(wide(ref.schema));
        if (!succeeded(call(stmt.get(), schema, SQLSMALLINT(schema ? SQL_NTS : 0),
                            const_cast<SQLWCHAR *>(wide(ref.name)))))
            return m_conn->fail(SQL_HANDLE_STMT, stmt.get());
        return true;
    }

    // A statement of the program's server dialect as the server reached
    // reads it; null (with the error listed) when what it needs cannot be made.
    QString serverStatement(const QString &sql)
    {
        if (!m_conn->isPostgres())
            return sql;
        // Passed as a function and not as a value, so the server is asked for the last id only if
        // the rewriter calls it.
        const auto identity = [this] { return m_conn->identity(); };
        const PostgresStatement s = rewriteForPostgres(sql, identity);
        if (s.usesCitext && !ensureTextTypes(s.textSizes))
            return QString();
        return s.sql;
    }
    // PostgreSQL: makes the citext type and the text domains of these sizes
    // where they are missing.
    bool ensureTextTypes(const QList<int> &sizes)
    {
        // What a transaction makes may be rolled back: it is known only
        // once made outside one.
        const bool keep = m_conn->transactionLevel == 0;
        if (!m_conn->citextReady) {
            if (!m_conn->run(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")) ||
                !m_conn->run(postgresTextPlusStatement()))
                return false;
            // Inside a transaction this stays false, so the next use makes sure of the type again.
            m_conn->citextReady = keep;
        }
        for (int n : sizes) {
            if (m_conn->textDomains.contains(n))
                continue;
            if (!m_conn->run(postgresTextDomainStatement(n)))
                return false;
            if (keep)
                m_conn->textDomains.append(n);
        }
        return true;
    }
    // The text types that declarations of these columns name (PostgreSQL).
    bool ensureColumnTypes(const QList<ColumnDef> &columns)
    {
        if (!m_conn->isPostgres())
            return true;
        QList<int> sizes;
        bool text = false;
        for (const ColumnDef &c : columns) {
            const QString type = typeName(c);
            if (type == postgresTextDomain(0)) {
                text = true;
                sizes.append(0);
            } else if (type.startsWith(QLatin1String("varchar_ci_"))) {
                // The prefix "varchar_ci_" has 11 characters, so "varchar_ci_50" gives 50.
                text = true;
                sizes.append(type.mid(11).toInt());
            }
        }
        errorList().clear();
        return !text || ensureTextTypes(sizes);
    }
    // PostgreSQL reports the case-insensitive texts as texts of unknown
    // length: the length comes from the domain's name, citext is a memo.
    void textTypesOf(const TableRef &ref, QList<ColumnDef> &columns);
    QString typeName(const ColumnDef &c) const;
    QString columnDeclaration(const ColumnDef &c) const;
    // The primary key's columns and name.
    QStringList primaryKey(const TableRef &ref, QString *name);

    std::shared_ptr<Connection> m_conn;
    qint64 m_recordsAffected = 0;
};

// Gives the key's columns in key order, not in the order of the rows. The list is empty when the
// table has no key or the catalogue call fails. `name` may be null when the caller has no use for
// it.
QStringList OdbcDatabase::primaryKey(const TableRef &ref, QString *name)
{
    QStringList columns;
    StatementHandle stmt;
    if (!catalogue(ref, stmt, [](SQLHSTMT h, SQLWCHAR *schema, SQLSMALLINT schemaLength, SQLWCHAR *table) {
            return SQLPrimaryKeysW(h, nullptr, 0, schema, schemaLength, table, SQL_NTS);
        }))
        return columns;
    QMap<qint64, QString> bySequence;
    while (succeeded(SQLFetch(stmt.get()))) {
        // Read into a variable first, because the order in which a call's arguments are evaluated
        // is open, and the columns should be read in rising order: 4 the column, 5 its place in
        // the key, 6 the key's name.
        const QString column = textColumn(stmt.get(), 4);
        bySequence.insert(integerColumn(stmt.get(), 5), column);
        if (name)
            *name = textColumn(stmt.get(), 6);
    }
    return bySequence.values();
}

// Puts the driver's column list into the engine's terms, in the order of the table. The list is
// empty when the table is not found or the driver fails, with the error in the list. The driver's
// answer is then completed for PostgreSQL and SQLite, whose drivers leave out things the program
// needs.
QList<ColumnDef> OdbcDatabase::columnDefs(const QString &table)
{
    errorList().clear();
    QList<ColumnDef> columns;
    TableRef ref;
    if (!m_conn->resolveTable(table, &ref))
        return columns;
    StatementHandle stmt;
    if (!catalogue(ref, stmt, [](SQLHSTMT h, SQLWCHAR *schema, SQLSMALLINT schemaLength, SQLWCHAR *name) {
            return SQLColumnsW(h, nullptr, 0, schema, schemaLength, name, SQL_NTS, nullptr, 0);
        }))
        return columns;
    QMap<qint64, ColumnDef> byOrdinal;
    while (succeeded(SQLFetch(stmt.get()))) {
        // The name is a pattern to the catalogue ("_" matches any letter).
        if (textColumn(stmt.get(), 3) != ref.name)
            continue;
        ColumnDef c;
        c.name = textColumn(stmt.get(), 4);
        const auto sqlType = SQLSMALLINT(integerColumn(stmt.get(), 5));
        const QString typeName = textColumn(stmt.get(), 6);
        const auto size = SQLULEN(integerColumn(stmt.get(), 7));
        const auto digits = SQLSMALLINT(integerColumn(stmt.get(), 9));
        c.required = integerColumn(stmt.get(), 11, SQL_NULLABLE) == SQL_NO_NULLS;
        const QString defaultText = textColumn(stmt.get(), 13);
        // A driver that gives no ordinal gets the next free number, so the columns stay in the
        // order in which they were reported.
        const qint64 ordinal = integerColumn(stmt.get(), 17, byOrdinal.size() + 1);
        c.type = fieldTypeOf(sqlType, size, digits);
        if (c.type == dbText || c.type == dbBinary)
            c.size = int(size);
        // A counter shows in one of three ways: in a type name with "serial", in one with
        // "identity" as SQL Server gives it, or in a default that draws from a sequence.
        c.autoIncrement = typeName.contains(QLatin1String("serial"), Qt::CaseInsensitive) ||
                          typeName.contains(QLatin1String("identity"), Qt::CaseInsensitive) ||
                          defaultText.startsWith(QLatin1String("nextval("), Qt::CaseInsensitive);
        c.defaultValue = declaredDefault(defaultText);
        byOrdinal.insert(ordinal, c);
    }
    columns = byOrdinal.values();
    if (m_conn->isPostgres())
        textTypesOf(ref, columns);
    if (m_conn->isSqlite()) {
        // The driver does not report SQLite's counters: a key of type
        // INTEGER is one.
        const QStringList key = primaryKey(ref, nullptr);
        for (ColumnDef &c : columns)
            if (key.size() == 1 && key.first() == c.name && c.type == dbLong)
                c.autoIncrement = true;
    }
    return columns;
}

// Writes a text as an SQL literal with its quotes doubled: O'Neil becomes 'O''Neil'. Used where a
// catalogue query is built as text and not with parameters.
QString literal(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Looks up the type names in PostgreSQL's own catalogue and corrects `columns` in place. If the
// query fails, the columns stay as the driver described them.
void OdbcDatabase::textTypesOf(const TableRef &ref, QList<ColumnDef> &columns)
{
    StatementHandle stmt;
    if (!m_conn->newStatement(stmt))
        return;
    // The underscores in the LIKE pattern are escaped, since a bare "_" would match any character.
    // System columns have numbers below 1, and dropped columns stay in the catalogue with a mark;
    // both are left out.
    const QString sql = QStringLiteral("SELECT a.attname, t.typname FROM pg_attribute a JOIN pg_type t ON t.oid = "
                                       "a.atttypid JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace s ON "
                                       "s.oid = c.relnamespace WHERE c.relname = %1 AND s.nspname = %2 AND "
                                       "a.attnum > 0 AND NOT a.attisdropped AND (t.typname IN ('citext', 'text_ci') OR "
                                       "t.typname LIKE 'varchar\\_ci\\_%')")
                            .arg(literal(ref.name), literal(ref.schema.isNull() ? QStringLiteral("public")
                                                                                 : ref.schema));
    if (!succeeded(SQLExecDirectW(stmt.get(), const_cast<SQLWCHAR *>(wide(sql)), SQL_NTS)))
        return;
    QHash<QString, QString> types;
    while (succeeded(SQLFetch(stmt.get())))
        types.insert(textColumn(stmt.get(), 1), textColumn(stmt.get(), 2));
    for (ColumnDef &c : columns) {
        // A column of another type is not in the hash and gives an empty text, which matches
        // neither branch.
        const QString type = types.value(c.name);
        if (type == QLatin1String("citext") || type == postgresTextDomain(0)) {
            c.type = dbMemo;
            c.size = 0;
        } else if (type.startsWith(QLatin1String("varchar_ci_"))) {
            c.type = dbText;
            c.size = type.mid(11).toInt();
        }
    }
}

// Changes the plain text columns of the given tables to the case-insensitive types. For other
// servers and an empty list there is nothing to do and the answer is true. A second run finds no
// column left to change, because converted columns no longer have one of the plain types.
bool OdbcDatabase::makeTextCaseInsensitive(const QStringList &tables)
{
    errorList().clear();
    if (!m_conn->isPostgres() || tables.isEmpty())
        return true;
    if (!m_conn->isOpen())
        return m_conn->failClosed();
    if (!ensureTextTypes({}))
        return false;
    QStringList names;
    for (const QString &t : tables)
        names.append(literal(t.toUpper()));
    // Text columns of the plain types, as a database made before the
    // case-insensitive types has them.
    StatementHandle stmt;
    if (!m_conn->newStatement(stmt))
        return false;
    // Table names are compared in upper case, as the list was built. current_schemas(false) gives
    // the schemas on the search path without the system's implicit ones.
    const QString sql = QStringLiteral("SELECT c.table_name, c.column_name, c.data_type, c.character_maximum_length "
                                       "FROM information_schema.columns c WHERE c.table_schema = ANY "
                                       "(current_schemas(false)) AND c.domain_name IS NULL AND c.data_type IN "
                                       "('character varying', 'character', 'text') AND UPPER(c.table_name) IN (%1) "
                                       "ORDER BY c.table_name, c.ordinal_position")
                            .arg(names.join(QStringLiteral(", ")));
    if (!succeeded(SQLExecDirectW(stmt.get(), const_cast<SQLWCHAR *>(wide(sql)), SQL_NTS)))
        return m_conn->fail(SQL_HANDLE_STMT, stmt.get());
    QStringList steps;
    QList<int> sizes;
    while (succeeded(SQLFetch(stmt.get()))) {
        const QString table = textColumn(stmt.get(), 1);
        const QString column = textColumn(stmt.get(), 2);
        const bool memo = textColumn(stmt.get(), 3) == QLatin1String("text");
        const qint64 length = integerColumn(stmt.get(), 4, 0);
        // 0 asks for the text without a limit: a "text" column or a varchar declared without a
        // length, whose length comes as null. A varchar(50) keeps 50.
        const int size = memo || length <= 0 ? 0 : int(length);
        const QString type = postgresTextDomain(size);
        if (!sizes.contains(size))
            sizes.append(size);
        steps.append(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING %2::%3")
                         .arg(m_conn->quoteName(table), m_conn->quoteName(column), type));
    }
    // Ends the query before the tables it listed are altered on the same connection.
    stmt.reset();
    if (steps.isEmpty())
        return true;
    // The domains go into the same transaction as the columns that use them.
    QStringList all;
    for (int n : sizes)
        if (!m_conn->textDomains.contains(n))
            all.append(postgresTextDomainStatement(n));
    all.append(steps);
    if (!schemaSteps(all))
        return false;
    for (int n : sizes)
        if (!m_conn->textDomains.contains(n))
            m_conn->textDomains.append(n);
    return true;
}

// Lists the indexes with their fields marked "+" for ascending and "-" for descending, the form
// createIndex takes. The driver reports one row per index column, so the rows are gathered by
// index name first and the field lists are built afterwards.
QList<IndexDef> OdbcDatabase::indexDefs(const QString &table)
{
    errorList().clear();
    QList<IndexDef> indexes;
    TableRef ref;
    if (!m_conn->resolveTable(table, &ref))
        return indexes;
    QString primaryName;
    const QStringList primaryColumns = primaryKey(ref, &primaryName);
    StatementHandle stmt;
    if (!catalogue(ref, stmt, [](SQLHSTMT h, SQLWCHAR *schema, SQLSMALLINT schemaLength, SQLWCHAR *name) {
            return SQLStatisticsW(h, nullptr, 0, schema, schemaLength, name, SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
        }))
        return indexes;
    QMap<QString, QMap<qint64, QString>> columnsOf;
    while (succeeded(SQLFetch(stmt.get()))) {
        const qint64 kind = integerColumn(stmt.get(), 7);
        // Such a row tells the size of the table itself and names no index.
        if (kind == SQL_TABLE_STAT)
            continue;
        const bool nonUnique = integerColumn(stmt.get(), 4) != 0;
        const QString name = textColumn(stmt.get(), 6);
        const qint64 position = integerColumn(stmt.get(), 8);
        const QString column = textColumn(stmt.get(), 9);
        const QString order = textColumn(stmt.get(), 10);
        auto it = std::find_if(indexes.begin(), indexes.end(), [&](const IndexDef &i) { return i.name == name; });
        if (it == indexes.end()) {
            IndexDef def;
            def.name = name;
            def.unique = !nonUnique;
            indexes.append(def);
        }
        // The inner map sorts the columns by their place in the index. Only "D" means descending;
        // a missing order counts as ascending.
        columnsOf[name].insert(position, (order == QLatin1String("D") ? QStringLiteral("-") : QStringLiteral("+")) +
                                             column);
    }
    for (IndexDef &i : indexes) {
        i.fields = columnsOf.value(i.name).values();
        QStringList bare;
        for (const QString &f : std::as_const(i.fields))
            bare.append(f.mid(1));
        // The key's index is known by the name of the key. If the driver gives no key name, a
        // unique index on just the key's columns in the same order is taken for it.
        i.primary = !primaryColumns.isEmpty() &&
                    (i.name == primaryName || (primaryName.isEmpty() && i.unique && bare == primaryColumns));
    }
    return indexes;
}

// Gives the type that a new column is declared with on the server reached. A text or binary column
// without a size gets 255.
QString OdbcDatabase::typeName(const ColumnDef &c) const
{
    const bool pg = m_conn->isPostgres();
    const bool lite = m_conn->isSqlite();
    const bool mssql = m_conn->isSqlServer();
    const int textSize = c.size > 0 ? c.size : 255;
    // Comes before the switch because the flag counts whatever the type is. The declaration
    // includes PRIMARY KEY, so a table can have one such column; SQLite accepts AUTOINCREMENT only
    // in this form.
    if (c.type == dbCounter || c.autoIncrement) {
        if (pg)
            return QStringLiteral("SERIAL PRIMARY KEY");
        if (lite)
            return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        return QStringLiteral("INTEGER IDENTITY PRIMARY KEY");
    }
    switch (c.type) {
    // Yes/no columns share SMALLINT with dbInteger, so the server's type alone does not tell the
    // two apart when the column is read back.
    case dbBoolean:
    case dbInteger:
        return QStringLiteral("SMALLINT");
    case dbByte:
        return mssql ? QStringLiteral("TINYINT") : QStringLiteral("SMALLINT");
    case dbLong:
        return QStringLiteral("INTEGER");
    case dbCurrency:
        return mssql ? QStringLiteral("MONEY") : QStringLiteral("NUMERIC(19,4)");
    case dbSingle:
        return QStringLiteral("REAL");
    case dbDouble:
    case dbFloat:
        return pg ? QStringLiteral("DOUBLE PRECISION") : mssql ? QStringLiteral("FLOAT") : QStringLiteral("DOUBLE");
    case dbDate:
    case dbTimeOfDay:
        return pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME");
    case dbMemo:
        if (pg)
            return postgresTextDomain(0);
        return mssql ? QStringLiteral("VARCHAR(MAX)") : QStringLiteral("TEXT");
    case dbBinary:
        return pg ? QStringLiteral("BYTEA") : lite ? QStringLiteral("BLOB")
                                                   : QStringLiteral("VARBINARY(%1)").arg(textSize);
    case dbLongBinary:
        return pg ? QStringLiteral("BYTEA") : lite ? QStringLiteral("BLOB") : QStringLiteral("VARBINARY(MAX)");
    default:
        return pg ? postgresTextDomain(textSize) : QStringLiteral("VARCHAR(%1)").arg(textSize);
    }
}

QString OdbcDatabase::columnDeclaration(const ColumnDef &c) const
{
    QString text = c.name + QLatin1Char(' ') + typeName(c);
    // A counter is numbered by the server and is a primary key, so neither a default nor NOT NULL
    // is added.
    if (c.type == dbCounter || c.autoIncrement)
        return text;
    // The default goes in as SQL text, so a text default must bring its own quotes: "NAME
    // VARCHAR(50) DEFAULT 'x' NOT NULL".
    if (!c.defaultValue.isNull() && !c.defaultValue.isEmpty())
        text += QStringLiteral(" DEFAULT ") + c.defaultValue.toString();
    if (c.required)
        text += QStringLiteral(" NOT NULL");
    return text;
}

bool OdbcDatabase::createTable(const QString &table, const QList<ColumnDef> &columns)
{
    QStringList names{table};
    QStringList declared;
    for (const ColumnDef &c : columns) {
        names.append(c.name);
        declared.append(columnDeclaration(c));
    }
    // The names are checked together before anything is sent, and the text types are made before
    // the table that uses them.
    if (!plainNames(names) || !ensureColumnTypes(columns))
        return false;
    return schemaChange(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, declared.join(QStringLiteral(", "))));
}

// Works on PostgreSQL only; other servers get a "not supported" error after the column has been
// looked up. Type, NOT NULL, default and name are changed by separate steps in one transaction, so
// a value that does not fit the new type leaves the column as it was.
bool OdbcDatabase::alterColumn(const QString &table, const QString &column, const ColumnDef &definition)
{
    TableRef ref;
    QString stored;
    if (!findColumn(table, column, &ref, &stored))
        return false;
    if (!m_conn->isPostgres()) {
        errorList().set(err::NotSupported, QStringLiteral("Operation is not supported for this type of object."),
                        kSource);
        return false;
    }
    if (!plainNames({definition.name}) || !ensureColumnTypes({definition}))
        return false;
    const QString t = m_conn->quoteName(ref.name);
    const QString c = m_conn->quoteName(stored);
    ColumnDef plain = definition;
    if (plain.type == dbCounter || plain.autoIncrement) {
        plain.type = dbLong;  // a column that exists does not become a counter
        plain.autoIncrement = false;
    }
    // The old default may not fit the new type: it goes first.
    QStringList steps = {
        QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 DROP DEFAULT").arg(t, c),
        QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING %2::%3").arg(t, c, typeName(plain)),
        QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 %3 NOT NULL")
            .arg(t, c, definition.required ? QStringLiteral("SET") : QStringLiteral("DROP")),
    };
    if (!definition.defaultValue.isNull() && !definition.defaultValue.isEmpty())
        steps.append(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT %3")
                         .arg(t, c, definition.defaultValue.toString()));
    // The renaming comes last because the steps before it use the old name. A name that differs
    // only in letter case is no change.
    if (definition.name.compare(stored, Qt::CaseInsensitive) != 0)
        steps.append(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                         .arg(t, c, definition.name));
    return schemaSteps(steps);
}

bool OdbcDatabase::createIndex(const QString &table, const IndexDef &index)
{
    TableRef ref;
    errorList().clear();
    if (!m_conn->resolveTable(table, &ref))
        return false;
    QStringList names{index.name};
    QStringList cols;
    for (const QString &f : index.fields) {
        const bool descending = f.startsWith(QLatin1Char('-'));
        // "-A" gives "A DESC", while "+A" and "A" give "A". The bare name is what the name check
        // sees, since the sign would fail it.
        const QString bare = (f.startsWith(QLatin1Char('-')) || f.startsWith(QLatin1Char('+'))) ? f.mid(1) : f;
        names.append(bare);
        cols.append(bare + (descending ? QStringLiteral(" DESC") : QString()));
    }
    if (!plainNames(names))
        return false;
    // A primary index is made as a constraint, so the server treats its columns as the table's key
    // and primaryKey finds it later.
    if (index.primary)
        return schemaChange(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (%3)")
                                .arg(m_conn->quoteName(ref.name), index.name,
                                     cols.join(QLatin1Char(','))));
    return schemaChange(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                            .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), index.name,
                                 m_conn->quoteName(ref.name), cols.join(QLatin1Char(','))));
}

// Opens a table by name or runs a query, and hands the open statement to a new recordset. The
// steps are: settle the type, tell a table name from a query, run it, describe the result columns,
// and look for a base table and key that allow writing. A result without them still opens, but
// read-only. Null means failure, with the error listed.
std::unique_ptr<Recordset> OdbcDatabase::openRecordset(const QString &source, int type, int options)
{
    errorList().clear();
    if (!m_conn->isOpen()) {
        m_conn->failClosed();
        return nullptr;
    }
    // The forward-only option wins over the type, and a type that is not known here becomes a
    // dynaset.
    if ((options & dbForwardOnly) || type == dbOpenForwardOnly)
        type = dbOpenForwardOnly;
    else if (type != dbOpenTable && type != dbOpenSnapshot)
        type = dbOpenDynaset;
    const QString src = source.trimmed();
    if (src.isEmpty()) {
        m_conn->failBlank();
        return nullptr;
    }
    QString table;
    const bool named = tableNameOf(src, &table);
    TableRef base;
    bool haveBase = false;
    if (named) {
        if (!m_conn->resolveTable(table, &base))
            return nullptr;
        haveBase = true;
    } else if (type == dbOpenTable || changesData(src)) {
        errorList().set(err::InvalidOperation, QStringLiteral("Invalid operation."), kSource);
        return nullptr;
    }
    // A table name is selected with its catalogue spelling and needs no rewriting; other text goes
    // through the server's dialect.
    const QString sql = named ? QStringLiteral("SELECT * FROM ") + m_conn->quoteName(base.name) : serverStatement(src);
    if (sql.isNull())
        return nullptr;

    // Held by pointer because the recordset takes the statement over with its cursor open.
    auto stmt = std::make_unique<StatementHandle>();
    if (!m_conn->newStatement(*stmt))
        return nullptr;
    const StatementGuard guard(*m_conn);
    // On a failure the guard has already rolled back when the diagnostics are read; that is
    // possible because they sit on this statement's handle and the guard uses others.
    if (!guard.done(succeeded(SQLPrepareW(stmt->get(), const_cast<SQLWCHAR *>(wide(sql)), SQL_NTS)) &&
                    succeeded(SQLExecute(stmt->get())))) {
        m_conn->fail(SQL_HANDLE_STMT, stmt->get());
        return nullptr;
    }
    SQLSMALLINT n = 0;
    SQLNumResultCols(stmt->get(), &n);
    // The statement ran but produced no result columns, so there is nothing to read.
    if (n <= 0) {
        errorList().set(err::InvalidOperation, QStringLiteral("Invalid operation."), kSource);
        return nullptr;
    }

    QList<FieldInfo> fields;
    std::vector<int> kinds;
    WriteTarget target;
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(n); ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        ColumnShape shape;
        SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
        SQLDescribeColW(stmt->get(), i, name, SQLSMALLINT(std::size(name)), &nameLength, &shape.sqlType, &shape.size,
                        &shape.digits, &nullable);
        shape.name = QString::fromUtf16(reinterpret_cast<const char16_t *>(name),
                                        std::min<qsizetype>(nameLength, qsizetype(std::size(name)) - 1));
        shape.nullable = nullable != SQL_NO_NULLS;
        SQLLEN autoUnique = 0;
        SQLColAttributeW(stmt->get(), i, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoUnique);
        FieldInfo f;
        f.name = shape.name;
        const int kind = fieldTypeOf(shape.sqlType, shape.size, shape.digits);
        // The field shows a time of day as a date, while `kinds` keeps the exact type for reading
        // the values.
        f.type = kind == dbTimeOfDay ? dbDate : kind;
        f.size = (kind == dbText || kind == dbBinary) ? int(shape.size) : 0;
        f.required = nullable == SQL_NO_NULLS;
        f.autoIncrement = autoUnique == SQL_TRUE;
        fields.append(f);
        kinds.push_back(kind);
        target.shapes.push_back(shape);
    }

    // Rows can be written back when they are rows of one table whose key
    // of one column is among the fields.
    const bool wantUpdatable = (type == dbOpenDynaset || type == dbOpenTable) && !(options & dbReadOnly) &&
                               !(options & dbSQLPassThrough) && !m_conn->readOnly;
    bool updatable = false;
    // PostgreSQL does not tell the length of a case-insensitive text: it
    // comes from the table's definition.
    if ((wantUpdatable || m_conn->isPostgres()) && !haveBase && baseTableOf(src, &table)) {
        haveBase = m_conn->resolveTable(table, &base);
        // A base table that cannot be found only costs the recordset its updating, so the error is
        // not shown.
        errorList().clear();
    }
    if (haveBase) {
        const QList<ColumnDef> columns = columnDefs(base.name);
        errorList().clear();
        const QStringList key = wantUpdatable ? primaryKey(base, nullptr) : QStringList();
        for (qsizetype i = 0; i < fields.size(); ++i) {
            FieldInfo &f = fields[i];
            QString column;
            for (const ColumnDef &c : columns) {
                // Fields are matched to columns by name. A renamed field, such as A AS B, finds no
                // column unless the table has one named B, and an unmatched field gets an empty
                // entry that refuses writing.
                if (c.name.compare(f.name, Qt::CaseInsensitive) == 0) {
                    column = c.name;
                    f.sourceTable = base.name;
                    f.sourceField = c.name;
                    f.autoIncrement = f.autoIncrement || c.autoIncrement;
                    if (m_conn->isPostgres() && (c.type == dbText || c.type == dbMemo) &&
                        (f.type == dbText || f.type == dbMemo)) {
                        f.type = c.type;
                        f.size = c.size;
                    }
                    break;
                }
            }
            target.columns.append(column.isEmpty() ? QString() : m_conn->quoteName(column));
            // Keys travel as 64-bit integers, so only a single key column of a whole-number type
            // will do. A table with a key of two columns, or a text key, opens without updating.
            if (key.size() == 1 && !column.isEmpty() && column == key.first() &&
                (kinds[size_t(i)] == dbLong || kinds[size_t(i)] == dbInteger || kinds[size_t(i)] == dbByte))
                target.keyField = int(i);
        }
        target.table = m_conn->quoteName(base.name);
        updatable = wantUpdatable && target.keyField >= 0;
    }

    auto rs = std::make_unique<OdbcRecordset>(m_conn, std::move(stmt), type, fields, std::move(kinds), updatable,
                                              std::move(target));
    if (!rs->begin())
        return nullptr;
    return rs;
}

class OdbcBackend : public Backend {
public:
    QString name() const override { return QStringLiteral("ODBC"); }
    // Accepts "ODBC" alone or "ODBC;" followed by more, in any letter case; "ODBCX" is left to
    // other backends.
    bool handles(const QString &, const QString &connect) const override
    {
        const QString c = connect.trimmed();
        return c.startsWith(QLatin1String("ODBC;"), Qt::CaseInsensitive) ||
               c.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0;
    }
    std::unique_ptr<BackendDatabase> open(const OpenRequest &request) override
    {
        // A server's database cannot be created through a connect string, so the request ends
        // here.
        if (request.create) {
            request.errors->set(err::NotSupported,
                                QStringLiteral("Operation is not supported for this type of object."), kSource);
            return nullptr;
        }
        // The connection keeps the request's own connect text, while the driver gets the string
        // that odbcConnectString builds from it.
        auto conn = std::make_shared<Connection>(request.errors, request.name, request.connect, request.readOnly);
        if (!conn->open(odbcConnectString(request.name, request.connect)))
            return nullptr;
        return std::make_unique<OdbcDatabase>(std::move(conn));
    }
};

}  // namespace

std::shared_ptr<Backend> createOdbcBackend()
{
    return std::make_shared<OdbcBackend>();
}

bool makeTextCaseInsensitive(Database &database, const QStringList &tables)
{
    // A database of another backend is not an OdbcDatabase; nothing needs changing there and the
    // answer is true.
    auto *odbc = dynamic_cast<OdbcDatabase *>(&database);
    return !odbc || odbc->makeTextCaseInsensitive(tables);
}


// Replaces the value of PWD or PASSWORD, in any letter case, by five stars and keeps the rest:
// "DSN=a;PWD=b;UID=c" becomes "DSN=a;PWD=*****;UID=c". A braced value is taken up to its closing
// brace, or to the end of the text when the brace is missing.
QString maskConnectSecrets(const QString &text)
{
    // A value in braces may hold ";" and a doubled "}".
    static const QRegularExpression secret(
        QStringLiteral("\\b(PWD|PASSWORD)(\\s*=\\s*)(\\{(?:\\}\\}|[^}])*\\}?|[^;\\r\\n]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString masked = text;
    masked.replace(secret, QStringLiteral("\\1\\2*****"));
    return masked;
}

// Puts a value in braces and doubles each closing brace, as ODBC connect strings require: a}b;c
// becomes {a}}b;c}. The ";" then belongs to the value and does not end the item.
QString connectSecret(const QString &value)
{
    QString doubled = value;
    doubled.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + doubled + QLatin1Char('}');
}

QString connectValue(const QString &value)
{
    // psqlODBC keeps braces around a name as part of it, so a name goes bare
    // wherever it can; only one that would end its item or open a braced
    // value is braced, which keeps it from adding an item.
    static const QRegularExpression special(QStringLiteral("[;\\x00-\\x1f]|^\\{"));
    // "Sales" stays as it is, while "a;b" becomes "{a;b}".
    return value.contains(special) ? connectSecret(value) : value;
}

// Takes off the leading "ODBC" and one semicolon, then adds the name as data source unless the
// text already names a source. The name "Shop" with "ODBC;UID=u" gives "DSN=Shop;UID=u"; with
// "ODBC;DRIVER=x" the name is ignored. When both are blank the result is empty.
QString odbcConnectString(const QString &name, const QString &connect)
{
    QString c = connect.trimmed();
    if (c.startsWith(QLatin1String("ODBC"), Qt::CaseInsensitive))
        c = c.mid(4);
    if (c.startsWith(QLatin1Char(';')))
        c = c.mid(1);
    static const QRegularExpression source(QStringLiteral("(^|;)\\s*(DSN|DRIVER|FILEDSN)\\s*="),
                                           QRegularExpression::CaseInsensitiveOption);
    if (!source.match(c).hasMatch() && !name.trimmed().isEmpty())
        c = QStringLiteral("DSN=") + name.trimmed() + (c.isEmpty() ? QString() : QStringLiteral(";") + c);
    return c;
}

}  // namespace db
