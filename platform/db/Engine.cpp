/*
 * Keeps the process-wide engine state and implements the default engine, whose workspaces hand
 * each open to a backend and spread transactions over their databases. An open goes from the
 * engine to a workspace, then to the first backend that accepts the name and connect string, and
 * the database that comes back joins the workspace's registry. That shared registry holds the
 * transaction level, so begin, commit and rollback walk its databases, and a late joiner catches
 * up on the levels already open. Failures go into one error list that the engine shares with its
 * workspaces and passes along with each open. At the end of the program the engine must go before
 * the backends.
 */
#include "platform/db/Engine.h"

#include <QCoreApplication>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/db/Backend.h"
#include "platform/db/EngineState.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/OdbcBackend.h"
#include "platform/db/SqliteBackend.h"

namespace db {

namespace {

const QString kSource = QStringLiteral("Workspace");
constexpr int kMaxTransactionLevels = 5;

// Held by pointer, not as a static object: its end must not depend on the
// order in which static objects are destroyed.
EngineState *g_state = nullptr;

std::vector<std::shared_ptr<Backend>> &backends()
{
    return engineState().backends;
}

std::unique_ptr<Engine> &currentEngine()
{
    return engineState().engine;
}

}  // namespace

// The order of the backends is the order in which an open asks them: ODBC first, then SQLite.
EngineState::EngineState()
    : rewriter(rewriteJetStatement), backends{createOdbcBackend(), createSqliteBackend()}
{
}

EngineState::~EngineState()
{
    // Breaks the connection while the state still exists, so that the hook cannot fire after it.
    QObject::disconnect(idleHook);
}

EngineState &engineState()
{
    // Also builds a fresh state when endEngine() has already removed an earlier one.
    if (!g_state) {
        g_state = new EngineState;
        // Normally the state ends with the application object; a program
        // that ends through exit() (or has no application object) ends it
        // before the static objects made after it are gone.
        static const bool atExit = std::atexit(endEngine) == 0;
        Q_UNUSED(atExit);
        // Needed for each new state, since endEngine() takes the routine off again; the exit
        // handler above is registered once and serves later states too.
        qAddPostRoutine(endEngine);
    }
    return *g_state;
}

void endEngine()
{
    // Both the application's end and the program's exit can call this; whichever comes second
    // finds nothing left to do.
    if (!g_state)
        return;
    // g_state stays set until the engine and the backends are gone: code that asks for
    // engineState() while they close gets this state, where a null pointer would make it build a
    // new one.
    qRemovePostRoutine(endEngine);
    // The engine goes first: it closes its connections into the tables.
    g_state->engine.reset();
    g_state->backends.clear();
    delete std::exchange(g_state, nullptr);
}

void ErrorList::set(int number, const QString &description, const QString &source)
{
    set(DbError{number, description, source});
}

const vb::Variant &Recordset::value(QStringView name) const
{
    const int index = fieldIndex(name);
    if (index < 0) {
        // The function returns a reference, so the empty value must outlive the call.
        static const vb::Variant empty;
        errorList().set(err::ItemNotFound, QStringLiteral("Item not found in this collection."),
                        QStringLiteral("Fields"));
        return empty;
    }
    return value(index);
}

bool Recordset::setValue(QStringView name, const vb::Variant &v)
{
    const int index = fieldIndex(name);
    if (index < 0) {
        errorList().set(err::ItemNotFound, QStringLiteral("Item not found in this collection."),
                        QStringLiteral("Fields"));
        return false;
    }
    return setValue(index, v);
}

namespace {
// Returns false so that the bool defaults below can report and fail in one expression.
bool notSupported(ErrorList &errors)
{
    errors.set(err::NotSupported, QStringLiteral("Operation is not supported for this type of object."),
               QStringLiteral("Database"));
    return false;
}
}  // namespace

// An empty list alone does not tell a refusal from a table without columns; the error list does.
QList<ColumnDef> Database::columnDefs(const QString &)
{
    notSupported(errorList());
    return {};
}

QList<IndexDef> Database::indexDefs(const QString &)
{
    notSupported(errorList());
    return {};
}

bool Database::createTable(const QString &, const QList<ColumnDef> &) { return notSupported(errorList()); }
bool Database::dropTable(const QString &) { return notSupported(errorList()); }
bool Database::appendColumn(const QString &, const ColumnDef &) { return notSupported(errorList()); }
bool Database::alterColumn(const QString &, const QString &, const ColumnDef &) { return notSupported(errorList()); }
bool Database::dropColumn(const QString &, const QString &) { return notSupported(errorList()); }
bool Database::createIndex(const QString &, const IndexDef &) { return notSupported(errorList()); }
bool Database::dropIndex(const QString &, const QString &) { return notSupported(errorList()); }

std::unique_ptr<Database> Engine::openDatabase(const QString &name, int options, bool readOnly,
                                               const QString &connect)
{
    // Relies on every engine having a workspace 0; the pointer is not checked.
    return workspace(0)->openDatabase(name, options, readOnly, connect);
}

// The databases of one workspace and its transaction depth. Shared between the
// workspace and its databases, so either may go first.
class WorkspaceRegistry {
public:
    // Null once the workspace is destroyed; databases that outlive it then report no workspace.
    Workspace *owner = nullptr;
    // Not owned: each database takes itself out in detach(), at the latest in its destructor.
    QList<BackendDatabase *> databases;
    // Depth of the open transactions, 0 when there is none.
    int level = 0;
};

BackendDatabase::~BackendDatabase()
{
    detach();
}

Workspace *BackendDatabase::workspace() const
{
    return m_registry ? m_registry->owner : nullptr;
}

// Moves the database into a registry, leaving its former one first. Inside a transaction it begins
// the levels already open, outermost first: at level 2 it begins 1, then 2, so that a later commit
// or rollback of level 2 finds a matching level here.
void BackendDatabase::attachTo(std::shared_ptr<WorkspaceRegistry> registry)
{
    detach();
    m_registry = std::move(registry);
    m_registry->databases.append(this);
    for (int level = 1; !m_aside && level <= m_registry->level; ++level)
        beginTransaction(level);
}

void BackendDatabase::setAside(bool aside)
{
    if (aside == m_aside)
        return;
    const int level = m_registry ? m_registry->level : 0;
    // The database has these levels open itself; marked aside, it would be passed over by the
    // commit or rollback that has to end them.
    if (aside && level > 0)
        return;
    m_aside = aside;
    // Taken back at level 2, it begins levels 1 and 2, as a newly attached database does.
    for (int l = 1; !aside && l <= level; ++l)
        beginTransaction(l);
}

void setAsideFromTransactions(Database &database, bool aside)
{
    // A database that is not a BackendDatabase is left as it is, without an error.
    if (auto *d = dynamic_cast<BackendDatabase *>(&database))
        d->setAside(aside);
}

void BackendDatabase::detach()
{
    if (m_registry) {
        m_registry->databases.removeAll(this);
        m_registry.reset();
    }
}

void registerBackend(std::shared_ptr<Backend> backend)
{
    // Goes to the front, so the backend registered last is asked first and can take names that the
    // built-in ones would also accept.
    backends().insert(backends().begin(), std::move(backend));
}

namespace {

class DefaultWorkspace : public Workspace {
public:
    DefaultWorkspace(ErrorListPtr errors, QString name, QString user, int type)
        : Workspace(std::move(errors)), m_name(std::move(name)), m_user(std::move(user)), m_type(type),
          m_registry(std::make_shared<WorkspaceRegistry>())
    {
        m_registry->owner = this;
    }
    ~DefaultWorkspace() override { m_registry->owner = nullptr; }

    QString name() const override { return m_name; }
    QString userName() const override { return m_user; }
    int type() const override { return m_type; }

    std::unique_ptr<Database> openDatabase(const QString &name, int options, bool readOnly,
                                           const QString &connect) override
    {
        // The two flags tell the kinds of open apart: false, false opens an existing database,
        // true, false creates one, and false, true makes a direct connection.
        return open(OpenRequest{name, options, readOnly, connect, false, false, m_errors});
    }
    std::unique_ptr<Database> createDatabase(const QString &name, int options) override
    {
        return open(OpenRequest{name, options, false, QString(), true, false, m_errors});
    }
    std::unique_ptr<Database> openConnection(const QString &name, int options, bool readOnly,
                                             const QString &connect) override
    {
        return open(OpenRequest{name, options, readOnly, connect, false, true, m_errors});
    }

    // Begins the next level on all databases that take part, or on none. With A, B and C, if B
    // fails at level 1, A is rolled back, C is not asked and the level stays 0.
    bool beginTrans() override
    {
        m_errors->clear();
        // Level 5 is the deepest: at level 4 a begin still passes, at 5 it is refused before any
        // database is touched.
        if (m_registry->level >= kMaxTransactionLevels) {
            m_errors->set(err::TooManyTransactions,
                          QStringLiteral("Could not start transaction; too many transactions already nested."),
                          kSource);
            return false;
        }
        const int level = m_registry->level + 1;
        QList<BackendDatabase *> begun;
        for (BackendDatabase *d : m_registry->databases) {
            if (d->isAside())
                continue;
            if (!d->beginTransaction(level)) {
                for (BackendDatabase *b : begun)
                    b->rollbackTransaction(level);
                return false;
            }
            begun.append(d);
        }
        m_registry->level = level;
        return true;
    }

    bool commitTrans() override { return finish(true); }
    bool rollback() override { return finish(false); }
    int transactionLevel() const override { return m_registry->level; }

    void close() override
    {
        // Rolls back from the innermost level outwards, 3, 2, 1. The loop ends even if a database
        // fails, because a rollback lowers the level in any case.
        while (m_registry->level > 0)
            finish(false);
        // Walks a copy, since a database that detaches while it closes would change the list under
        // the loop.
        for (BackendDatabase *d : QList<BackendDatabase *>(m_registry->databases))
            d->close();
    }

private:
    std::unique_ptr<Database> open(const OpenRequest &request)
    {
        m_errors->clear();
        for (const auto &backend : backends()) {
            if (!backend->handles(request.name, request.connect))
                continue;
            std::unique_ptr<BackendDatabase> d = backend->open(request);
            // The first backend that accepts the request decides; its failure is final and no
            // other backend is tried.
            if (!d)
                return nullptr;
            d->attachTo(m_registry);
            return d;
        }
        m_errors->set(err::InvalidArgument, QStringLiteral("No database driver serves this connection."), kSource);
        return nullptr;
    }

    // Ends the innermost level on the databases that take part; a rollback at level 2 leaves level
    // 1 open.
    bool finish(bool commit)
    {
        m_errors->clear();
        const int level = m_registry->level;
        if (level == 0) {
            m_errors->set(err::NoTransaction,
                          QStringLiteral("You tried to commit or rollback a transaction without first beginning "
                                         "a transaction."),
                          kSource);
            return false;
        }
        bool ok = true;
        for (BackendDatabase *d : m_registry->databases) {
            // The same test as in beginTrans(): a database set aside has begun no level that could
            // be ended here.
            if (d->isAside())
                continue;
            // Called before the result is combined, so a failure in one database does not keep the
            // later ones from their turn.
            const bool done = commit ? d->commitTransaction(level) : d->rollbackTransaction(level);
            ok = ok && done;
        }
        // A failed commit leaves the transaction open, as the engine does;
        // a rollback always ends it.
        if (ok || !commit)
            m_registry->level = level - 1;
        return ok;
    }

    QString m_name;
    QString m_user;
    int m_type;
    std::shared_ptr<WorkspaceRegistry> m_registry;
};

class DefaultEngine : public Engine {
public:
    DefaultEngine()
    {
        // m_user already holds its default here, as member initializers run before the
        // constructor's body. The workspace keeps its own copy, so setDefaultUser() does not
        // rename it.
        m_workspaces.push_back(std::make_unique<DefaultWorkspace>(m_errors, QStringLiteral("#Default Workspace#"),
                                                                  m_user, dbUseJet));
    }
    ~DefaultEngine() override
    {
        // Open transactions are rolled back and databases closed while the workspaces still exist;
        // callers own the Database objects and may keep them longer.
        for (auto &w : m_workspaces)
            w->close();
    }

    Workspace *workspace(int index) override
    {
        if (index < 0 || index >= int(m_workspaces.size())) {
            m_errors->set(err::ItemNotFound, QStringLiteral("Item not found in this collection."),
                          QStringLiteral("Workspaces"));
            return nullptr;
        }
        return m_workspaces[size_t(index)].get();
    }
    int workspaceCount() const override { return int(m_workspaces.size()); }
    Workspace *createWorkspace(const QString &name, const QString &user, const QString &,
                               int type) override
    {
        // The vector holds pointers, so workspaces handed out earlier stay valid when it grows.
        m_workspaces.push_back(std::make_unique<DefaultWorkspace>(m_errors, name, user, type));
        return m_workspaces.back().get();
    }

    QString systemDB() const override { return m_systemDB; }
    void setSystemDB(const QString &path) override { m_systemDB = path; }
    QString defaultUser() const override { return m_user; }
    void setDefaultUser(const QString &user) override { m_user = user; }
    // Database files carry no user security; the password is not kept.
    void setDefaultPassword(const QString &) override {}

private:
    std::vector<std::unique_ptr<Workspace>> m_workspaces;
    QString m_systemDB;
    QString m_user = QStringLiteral("admin");
};

}  // namespace

std::unique_ptr<Engine> createDefaultEngine()
{
    return std::make_unique<DefaultEngine>();
}

// The reference holds only while this engine stays installed.
Engine &engine()
{
    if (!currentEngine())
        currentEngine() = createDefaultEngine();
    return *currentEngine();
}

// Hands the previous engine to the caller, who then owns it; it is null if none was made yet.
// Installing null is allowed: the next engine() call creates a default one.
std::unique_ptr<Engine> installEngine(std::unique_ptr<Engine> e)
{
    std::unique_ptr<Engine> previous = std::move(currentEngine());
    currentEngine() = std::move(e);
    return previous;
}

}  // namespace db
