#pragma once

// All module state of this library in one owner, for platform/db's own
// sources (and their tests) only. It is made on first use and ends in
// endEngine(), before the program's static objects are destroyed.

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QPair>
#include <QSet>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/db/SqliteBackend.h"

namespace db {

struct EngineState {
    EngineState();
    ~EngineState();
    EngineState(const EngineState &) = delete;
    EngineState &operator=(const EngineState &) = delete;

    // The SQLite backend's tables: files this program holds open, by key, with
    // their connection count; files checked in full in this run.
    QHash<QString, int> openFiles;
    QSet<QString> checkedFiles;
    // The same files by device and inode, each file of a connection (its own
    // and those attached) counted once.
    QHash<QPair<quint64, quint64>, int> openFileIds;
    // The SQLite backend's open connections (of its own type), whose
    // statements end whenever the program waits for a person: the hook on
    // the application's event dispatcher sees to that.
    QSet<void *> sqliteConnections;
    QPointer<QObject> idleDispatcher;
    QMetaObject::Connection idleHook;
    StatementRewriter rewriter;
    DatabaseGoneHandler databaseGone;
    PathLookupHook pathLookup;
    OpenedHook openedHook;
    QString lockTable;
    std::atomic<int> busyTimeout{kSqliteBusyTimeoutMs};
    // The ODBC driver manager's environment while a connection uses it.
    std::weak_ptr<void> odbcEnvironment;

    // Declared last, so ended first: closing the engine's connections
    // updates the tables above.
    std::vector<std::shared_ptr<Backend>> backends;
    std::unique_ptr<Engine> engine;
};

EngineState &engineState();

// Closes the engine's connections and frees all state of this library: the
// engine, the registered backends and the tables of open and checked files.
// Runs by itself as the application object ends or the program exits; a later
// use starts afresh.
void endEngine();

}  // namespace db
