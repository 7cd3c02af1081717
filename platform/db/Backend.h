#pragma once

// How a database backend plugs into the default engine: the engine's
// workspaces ask each registered backend whether it serves a name and connect
// string and let it open the database. Transactions of a workspace reach the
// backend's databases through BackendDatabase.

#include <QString>
#include <memory>

#include "platform/db/Engine.h"

namespace db {

class WorkspaceRegistry;

class BackendDatabase : public Database {
public:
    using Database::Database;
    ~BackendDatabase() override;

    // One step of the workspace's transaction on this connection; `level` is
    // the nesting depth after BeginTrans (1 for the outermost) and before
    // Commit/Rollback. Errors go to the error list.
    virtual bool beginTransaction(int level) = 0;
    virtual bool commitTransaction(int level) = 0;
    virtual bool rollbackTransaction(int level) = 0;

    Workspace *workspace() const override;
    // Called by the workspace that opened the database; joins a running
    // transaction of the workspace.
    void attachTo(std::shared_ptr<WorkspaceRegistry> registry);
    // Out of the workspace's transactions while set aside (see
    // setAsideFromTransactions); joins a running one when it comes back.
    void setAside(bool aside);
    bool isAside() const { return m_aside; }

protected:
    // Leaves the workspace; a backend's close() calls it.
    void detach();

private:
    std::shared_ptr<WorkspaceRegistry> m_registry;
    bool m_aside = false;
};

struct OpenRequest {
    QString name;          // file name or data source name
    int options = 0;       // exclusive flag of a file; DriverPrompt of a data source
    bool readOnly = false;
    QString connect;       // connect string; empty for a file
    bool create = false;   // create a new database (a file must not exist)
    bool connection = false;  // a direct connection rather than a database object
    ErrorListPtr errors;   // the engine's error list
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual QString name() const = 0;
    virtual bool handles(const QString &name, const QString &connect) const = 0;
    // nullptr with the error in request.errors on failure.
    virtual std::unique_ptr<BackendDatabase> open(const OpenRequest &request) = 0;
};

// Backends that engines made by createDefaultEngine() use, newest first. The
// SQLite backend is always there and serves every open with an empty connect
// string.
void registerBackend(std::shared_ptr<Backend> backend);

}  // namespace db
