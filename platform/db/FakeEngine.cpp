/*
 * Stands in for a real database engine: it runs no SQL, logs the operations asked of it and plays
 * back scripted results and failures. Workspaces open databases and databases open recordsets,
 * while these objects keep a plain pointer to the one engine and report through its shared error
 * list. An operation that can be made to fail builds a FakeCall, passes it to record() and then
 * asks takeFailure() whether to fail, so a failed call is in the log too. Results and failures
 * have to be scripted before the call that is to meet them.
 */
#include "platform/db/FakeEngine.h"

#include "platform/db/RowRecordset.h"

namespace db {

// Empty parts and zero numbers are left out. An execute with options 128 on database a.db in
// workspace W gives "W/database a.db: execute DELETE FROM t options=128".
QString FakeCall::toString() const
{
    QString s = workspace + QLatin1Char('/') + object;
    if (!name.isEmpty())
        s += QLatin1Char(' ') + name;
    s += QStringLiteral(": ") + operation;
    if (!text.isEmpty())
        s += QLatin1Char(' ') + text;
    if (type != 0)
        s += QStringLiteral(" type=") + QString::number(type);
    if (options != 0)
        s += QStringLiteral(" options=") + QString::number(options);
    return s;
}

namespace {

// Serves the rows of one scripted result. The rows are copied on construction, so a later
// setResult() for the same source leaves an open recordset as it was.
class FakeRecordset : public RowRecordset {
public:
    FakeRecordset(FakeEngine *engine, QString workspace, QString source, int type, int options,
                  const FakeResult *result)
        : RowRecordset(engine->sharedErrors(), type, (options & dbReadOnly) == 0, fieldsOf(result)),
          m_engine(engine), m_workspace(std::move(workspace)), m_source(std::move(source)),
          m_rows(result ? result->rows : QList<QList<vb::Variant>>())
    {
        // Called here and not by the base constructor: fetchRow() needs m_rows and m_next, which
        // don't exist until the base part is built.
        start();
    }

protected:
    // Keys are row positions counted from 1: with m_next at 0 the first row gets key 1, and m_next
    // then points at the second row.
    Fetch fetchRow(vb::Variant *row, qint64 *key) override
    {
        if (m_next >= m_rows.size())
            return Fetch::End;
        const QList<vb::Variant> &r = m_rows[m_next];
        // A scripted row may be shorter than the column list: with three columns and two values
        // the third becomes Null. Surplus values are ignored.
        for (int i = 0; i < fieldCount(); ++i)
            row[i] = i < r.size() ? r[i] : vb::Variant::null();
        *key = ++m_next;
        return Fetch::Row;
    }
    // The new values are dropped and m_rows doesn't grow. Key 0 can't clash with a fetched row,
    // whose keys start at 1. On failure both outputs stay untouched.
    bool writeInsert(std::vector<vb::Variant> &, const std::vector<bool> &, qint64 *key, qint64 *insertId) override
    {
        if (!write(QStringLiteral("update"), QStringLiteral("insert")))
            return false;
        *key = 0;
        *insertId = m_engine->scriptedLastInsertId();
        return true;
    }
    bool writeUpdate(qint64, std::vector<vb::Variant> &, const std::vector<bool> &) override
    {
        // Inserts and edits share the operation "update" and differ in the text, so a failure
        // scripted for "update" can be narrowed with "insert" or "edit".
        return write(QStringLiteral("update"), QStringLiteral("edit"));
    }
    bool writeDelete(qint64) override
    {
        return write(QStringLiteral("delete"), QString());
    }
    // Logged as "edit", so a failure scripted for that operation strikes here. Otherwise the row
    // is reported unchanged and the output values are left alone.
    bool reread(qint64, const std::vector<vb::Variant> &, std::vector<vb::Variant> &, bool *changed) override
    {
        *changed = false;
        return write(QStringLiteral("edit"), QString());
    }

private:
    // Static because it runs while the base class arguments are being built, before there is an
    // object. A null result gives no fields.
    static QList<FieldInfo> fieldsOf(const FakeResult *result)
    {
        QList<FieldInfo> fields;
        if (result) {
            for (const QString &c : result->columns)
                fields.append(FieldInfo{c, dbText, 0, false, false, {}, {}});
            // Fields take any value; the fake knows no column types.
            for (FieldInfo &f : fields)
                f.type = 0;
        }
        return fields;
    }
    bool write(const QString &operation, const QString &text)
    {
        // The source goes in as the call's name, which lets failNext() single out one recordset by
        // a piece of its SQL.
        const FakeCall call{m_workspace, QStringLiteral("recordset"), m_source, operation, text, type(), 0};
        m_engine->record(call);
        return !m_engine->takeFailure(call);
    }

    FakeEngine *m_engine;
    QString m_workspace;
    QString m_source;
    QList<QList<vb::Variant>> m_rows;
    qsizetype m_next = 0;
};

class FakeDatabase : public Database {
public:
    // The connect argument has been moved from by the time m_exclusive is set, hence the test on
    // m_connect, which must stay declared before m_exclusive. Non-zero options mean exclusive only
    // when there is no connect string.
    FakeDatabase(FakeEngine *engine, Workspace *workspace, QString object, QString name, QString connect,
                 int options, bool readOnly)
        : Database(engine->sharedErrors()), m_engine(engine), m_workspace(workspace), m_object(std::move(object)),
          m_name(std::move(name)), m_connect(std::move(connect)), m_exclusive(options != 0 && m_connect.isEmpty()),
          m_readOnly(readOnly)
    {
    }

    QString name() const override { return m_name; }
    QString connect() const override { return m_connect; }
    bool isOpen() const override { return m_open; }
    void close() override
    {
        // Only the first close is logged. A scripted failure fills the error list but doesn't keep
        // the database open.
        if (m_open)
            call(QStringLiteral("close"));
        m_open = false;
    }
    bool readOnly() const override { return m_readOnly; }
    bool exclusive() const override { return m_exclusive; }

    bool execute(const QString &sql, int options, qint64 *recordsAffected) override
    {
        // Both counts are zeroed first, so a failed statement never shows the count of the one
        // before.
        m_recordsAffected = 0;
        if (recordsAffected)
            *recordsAffected = 0;
        if (!call(QStringLiteral("execute"), sql, 0, options))
            return false;
        // Tested after the call is logged, so blank SQL still appears in the log, and a scripted
        // failure takes precedence over this error.
        if (sql.trimmed().isEmpty()) {
            errorList().set(err::InvalidStatement, QStringLiteral("Invalid SQL statement."),
                            QStringLiteral("Database"));
            return false;
        }
        m_recordsAffected = m_engine->scriptedRecordsAffected();
        if (recordsAffected)
            *recordsAffected = m_recordsAffected;
        return true;
    }
    qint64 recordsAffected() const override { return m_recordsAffected; }
    std::unique_ptr<Recordset> openRecordset(const QString &source, int type, int options) override
    {
        if (!call(QStringLiteral("openRecordset"), source, type, options))
            return nullptr;
        // Changed after logging: the log keeps the type the caller asked for, while the recordset
        // is built as forward-only.
        if (options & dbForwardOnly)
            type = dbOpenForwardOnly;
        // A source with no scripted result is no error: result() gives null and the recordset
        // opens without fields or rows.
        return std::make_unique<FakeRecordset>(m_engine, m_workspace->name(), source, type, options,
                                               m_engine->result(source));
    }
    int recordsetCount() const override { return 0; }
    qint64 lastInsertId() const override { return m_engine->scriptedLastInsertId(); }
    int queryTimeout() const override { return m_timeout; }
    void setQueryTimeout(int seconds) override
    {
        // The new value is kept even if a scripted failure is used up by this call.
        m_timeout = seconds;
        call(QStringLiteral("setQueryTimeout"), QString::number(seconds));
    }
    // False means either a scripted failure or a table that isn't listed; only the failure can
    // leave errors in the list. Case is ignored in the name.
    bool tableExists(const QString &table) override
    {
        if (!call(QStringLiteral("tableExists"), table))
            return false;
        return m_engine->existingTables().contains(table, Qt::CaseInsensitive);
    }
    QStringList tableNames() override
    {
        call(QStringLiteral("tableNames"));
        return m_engine->existingTables();
    }
    QList<FieldInfo> tableFields(const QString &table) override
    {
        call(QStringLiteral("tableFields"), table);
        return {};
    }
    Workspace *workspace() const override { return m_workspace; }

private:
    // The old errors go first, since takeFailure() puts the scripted ones in the list and clearing
    // afterwards would lose them.
    bool call(const QString &operation, const QString &text = QString(), int type = 0, int options = 0)
    {
        errorList().clear();
        const FakeCall c{m_workspace->name(), m_object, m_name, operation, text, type, options};
        m_engine->record(c);
        return !m_engine->takeFailure(c);
    }

    FakeEngine *m_engine;
    Workspace *m_workspace;
    QString m_object;
    QString m_name;
    QString m_connect;
    bool m_exclusive;
    bool m_readOnly;
    bool m_open = true;
    qint64 m_recordsAffected = 0;
    int m_timeout = 60;
};

// Opens databases and keeps the transaction level as a bare counter; no data is saved or restored
// on commit or rollback.
class FakeWorkspace : public Workspace {
public:
    FakeWorkspace(FakeEngine *engine, QString name, QString user, int type)
        : Workspace(engine->sharedErrors()), m_engine(engine), m_name(std::move(name)), m_user(std::move(user)),
          m_type(type)
    {
    }

    QString name() const override { return m_name; }
    QString userName() const override { return m_user; }
    int type() const override { return m_type; }

    std::unique_ptr<Database> openDatabase(const QString &name, int options, bool readOnly,
                                           const QString &connect) override
    {
        return open(QStringLiteral("openDatabase"), QStringLiteral("database"), name, options, readOnly, connect);
    }
    std::unique_ptr<Database> createDatabase(const QString &name, int options) override
    {
        return open(QStringLiteral("createDatabase"), QStringLiteral("database"), name, options, false, QString());
    }
    std::unique_ptr<Database> openConnection(const QString &name, int options, bool readOnly,
                                             const QString &connect) override
    {
        return open(QStringLiteral("openConnection"), QStringLiteral("connection"), name, options, readOnly,
                    connect);
    }

    bool beginTrans() override
    {
        if (!call(QStringLiteral("beginTrans")))
            return false;
        // Raised only after success, so a begin that is made to fail needs no matching commit or
        // rollback.
        ++m_level;
        return true;
    }
    bool commitTrans() override { return finish(QStringLiteral("commitTrans")); }
    bool rollback() override { return finish(QStringLiteral("rollback")); }
    int transactionLevel() const override { return m_level; }
    void close() override { call(QStringLiteral("close")); }

private:
    // Shared path of the three ways to open; they differ in the logged operation and the object
    // kind that the database's own calls will carry. The database keeps a plain pointer to this
    // workspace, which must outlive it.
    std::unique_ptr<Database> open(const QString &operation, const QString &object, const QString &name,
                                   int options, bool readOnly, const QString &connect)
    {
        errorList().clear();
        // The connect string may hold a password: it is never recorded.
        const FakeCall c{m_name, QStringLiteral("workspace"), QString(), operation, name, 0, options};
        m_engine->record(c);
        if (m_engine->takeFailure(c))
            return nullptr;
        return std::make_unique<FakeDatabase>(m_engine, this, object, name, connect, options, readOnly);
    }
    bool call(const QString &operation)
    {
        errorList().clear();
        const FakeCall c{m_name, QStringLiteral("workspace"), QString(), operation, QString(), 0, 0};
        m_engine->record(c);
        return !m_engine->takeFailure(c);
    }
    // Commit and rollback both step down one level: after two begins, one commit leaves level 1. A
    // scripted failure leaves the level unchanged.
    bool finish(const QString &operation)
    {
        if (!call(operation))
            return false;
        if (m_level == 0) {
            errorList().set(err::NoTransaction,
                            QStringLiteral("You tried to commit or rollback a transaction without first "
                                           "beginning a transaction."),
                            QStringLiteral("Workspace"));
            return false;
        }
        --m_level;
        return true;
    }

    FakeEngine *m_engine;
    QString m_name;
    QString m_user;
    int m_type;
    int m_level = 0;
};

}  // namespace

FakeEngine::FakeEngine()
{
    // The default workspace has index 0 and isn't logged. It copies the user name now, so a later
    // setDefaultUser() doesn't alter it.
    m_workspaces.push_back(
        std::make_unique<FakeWorkspace>(this, QStringLiteral("#Default Workspace#"), m_defaultUser, dbUseJet));
}

FakeEngine::~FakeEngine() = default;

Workspace *FakeEngine::workspace(int index)
{
    if (index < 0 || index >= int(m_workspaces.size())) {
        m_errors->set(err::ItemNotFound, QStringLiteral("Item not found in this collection."),
                      QStringLiteral("Workspaces"));
        return nullptr;
    }
    return m_workspaces[size_t(index)].get();
}

int FakeEngine::workspaceCount() const
{
    return int(m_workspaces.size());
}

// The password parameter is unnamed and so can't reach the log. Scripted failures aren't consulted
// here, and a repeated name simply adds another workspace.
Workspace *FakeEngine::createWorkspace(const QString &name, const QString &user, const QString &, int type)
{
    record(FakeCall{name, QStringLiteral("engine"), QString(), QStringLiteral("createWorkspace"), user, type, 0});
    // The engine owns the workspace. Growth of the vector moves the owning pointers, not the
    // workspaces, so pointers handed out earlier stay valid.
    m_workspaces.push_back(std::make_unique<FakeWorkspace>(this, name, user, type));
    return m_workspaces.back().get();
}

void FakeEngine::setSystemDB(const QString &path)
{
    m_systemDB = path;
    record(FakeCall{QString(), QStringLiteral("engine"), QString(), QStringLiteral("setSystemDB"), path, 0, 0});
}

void FakeEngine::setDefaultUser(const QString &user)
{
    m_defaultUser = user;
    record(FakeCall{QString(), QStringLiteral("engine"), QString(), QStringLiteral("setDefaultUser"), user, 0, 0});
}

void FakeEngine::setDefaultPassword(const QString &)
{
    // Recorded without the value: a password never lands in a log.
    m_passwordSet = true;
    record(FakeCall{QString(), QStringLiteral("engine"), QString(), QStringLiteral("setDefaultPassword"), QString(),
                    0, 0});
}

QStringList FakeEngine::callTexts() const
{
    QStringList out;
    for (const FakeCall &c : m_calls)
        out.append(c.toString());
    return out;
}

// Returns copies in call order; the operation must match exactly, including case.
QList<FakeCall> FakeEngine::callsOf(const QString &operation) const
{
    QList<FakeCall> out;
    for (const FakeCall &c : m_calls) {
        if (c.operation == operation)
            out.append(c);
    }
    return out;
}

// Keeps one result per source, so setting the same source twice replaces the first result.
void FakeEngine::setResult(const QString &source, const FakeResult &result)
{
    for (auto &entry : m_results) {
        if (entry.first == source) {
            entry.second = result;
            return;
        }
    }
    m_results.append({source, result});
}

// Failures queue up in the order given. One with times 2 fails the next two matching calls and is
// then gone; zero or less acts like 1.
void FakeEngine::failNext(const QString &operation, const QList<DbError> &errors, const QString &textContains,
                          int times)
{
    m_failures.append(Failure{operation, textContains, errors, times});
}

void FakeEngine::record(const FakeCall &call)
{
    m_calls.append(call);
}

// The earliest queued match wins. With two one-time failures for "execute", the first execute gets
// the first one's errors and the second execute the other's.
bool FakeEngine::takeFailure(const FakeCall &call)
{
    for (qsizetype i = 0; i < m_failures.size(); ++i) {
        Failure &f = m_failures[i];
        if (f.operation != call.operation)
            continue;
        // An empty filter fits any call of the operation; otherwise the piece, case-sensitive,
        // must occur in the call's text or name.
        if (!f.textContains.isEmpty() && !call.text.contains(f.textContains) &&
            !call.name.contains(f.textContains))
            continue;
        m_errors->clear();
        for (const DbError &e : f.errors)
            m_errors->add(e);
        // Removal ends the life of f and shifts later entries, which does no harm as the loop is
        // left straight after.
        if (--f.times <= 0)
            m_failures.removeAt(i);
        return true;
    }
    return false;
}

// The pointer leads into m_results, and a later setResult() may change or move what it points to,
// so callers should copy at once, as FakeRecordset does.
const FakeResult *FakeEngine::result(const QString &source) const
{
    for (const auto &entry : m_results) {
        if (entry.first == source)
            return &entry.second;
    }
    return nullptr;
}

}  // namespace db
