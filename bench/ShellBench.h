#pragma once

// What the shell's benchmarks share: an offscreen application, a sandbox of
// folders with the table registry and settings table, message boxes that
// answer themselves, and databases made from the schema description.

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "bench/BenchMain.h"
#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "data/DataSchema.h"
#include "platform/db/Engine.h"
#include "platform/db/SqliteBackend.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Environment.h"
#include "platform/win/PrivateProfile.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

class ShellBenchSandbox {
public:
    ShellBenchSandbox()
    {
        for (const char *sub : {"config", "prog", "db", "log"})
            QDir(dir.path()).mkpath(QLatin1String(sub));
        env.windowsDir = path("config/");
        env.programDir = path("prog/");
        env.variables.insert(QStringLiteral("XDG_STATE_HOME"), path("log"));
        win::Environment::install(&env);
        shell.setFolder(1, path("db/"));
        util::ShellServices::install(&shell);
        QFile ini(path("config/Meravo.INI"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[SQL Server]\n");
        win::PrivateProfile::clearCache();
        ui::MessageService::install(&messages);
        VBTools::InitGlobalValues(400);
        VBTools::SetGlobalValue(VBTools::GVEdition, vb::Variant(30));
        DBTOOLS::InitTabRegistry(400);
        DataInitialize::InitTabellen();
        DBTOOLS::SetServerDefinition(ServerDefinition());
    }
    ~ShellBenchSandbox()
    {
        DBTOOLS::CloseDB();
        ui::MessageService::install(nullptr);
        util::ShellServices::install(nullptr);
        win::Environment::install(nullptr);
    }

    QString path(const QString &relative) const { return dir.path() + QLatin1Char('/') + relative; }

    // A new data database of the current schema, left open as the current one.
    bool makeDatabase(const QString &file)
    {
        DataSchema::Description d;
        QString error;
        return DataSchema::Load(QStringLiteral(MERAVO_SCHEMA_FILE), d, error) &&
               DataSchema::CreateDatabaseFile(file, d, {}, true);
    }

    QTemporaryDir dir;
    win::FakeEnvironment env;
    util::ShellServices shell;
    ui::ScriptedMessageService messages;
};

// A raw connection to a database file of the program's schema: with the
// collation and functions its tables name, as every connection of ours has.
inline sqlite3 *rawOpen(const QString &file)
{
    sqlite3 *h = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &h) != SQLITE_OK || db::registerJetExtensions(h) != SQLITE_OK) {
        sqlite3_close(h);
        return nullptr;
    }
    return h;
}

// Runs statements on a raw connection; false at the first failure.
inline bool rawExec(sqlite3 *h, const QByteArray &sql)
{
    return sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

inline qint64 rawCount(sqlite3 *h, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &stmt, nullptr);
    const qint64 n = stmt && sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return n;
}

#define SHELL_BENCH_MAIN()                                                 \
    int main(int argc, char **argv)                                        \
    {                                                                      \
        qputenv("QT_QPA_PLATFORM", "offscreen");                           \
        QApplication app(argc, argv);                                      \
        ::benchmark::Initialize(&argc, argv);                              \
        return ::benchmain::runAll(argc, argv);                            \
    }
