// Another workstation holding a database file: opens it with SQLite as the
// program does (write-ahead log), commits a row so that the log has content,
// then either stays inside a write transaction ("write"), stays idle after
// a read ("read"), or keeps the file to itself after a write ("exclusive"),
// as a connection in exclusive locking mode does: no other can read it.
// With "save" it leaves the file's journal as it is and stays inside a
// write that holds the file alone, as a save on a share (rollback journal)
// does while it writes: no other can read it either.
// "idle" is the program's own engine on the file in rollback mode, as on a
// share, after a save and a read whose recordset is closed: it holds none of
// SQLite's locks while it waits. Prints "held" when it holds the file and
// lets go when its standard input ends.
// "replace <replacement>" is another workstation's export or print copy onto
// the file: it replaces the file by <replacement> as every copy does and
// prints "replaced", or "refused <number>" with the engine's error number.

#include <cstdio>
#include <cstring>
#include <sqlite3.h>

#include <QString>
#include <memory>

#include "platform/db/Compact.h"
#include "platform/db/Engine.h"

static int fail(sqlite3 *db, const char *what)
{
    std::fprintf(stderr, "database_holder: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    sqlite3_close(db);
    return 2;
}

static int holdIdle(const char *file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(db, "rollback mode");
    sqlite3_close(db);
    std::unique_ptr<db::Database> d = db::engine().workspace(0)->openDatabase(QString::fromLocal8Bit(file));
    if (!d || !d->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS holder_rows (n INTEGER)")) ||
        !d->execute(QStringLiteral("INSERT INTO holder_rows VALUES (4)"))) {
        std::fprintf(stderr, "database_holder: idle: %s\n", db::engine().errors().description().toLocal8Bit().constData());
        return 2;
    }
    d->openRecordset(QStringLiteral("SELECT count(*) FROM holder_rows"), db::dbOpenSnapshot).reset();
    std::printf("held\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    d->close();
    return 0;
}

static int replaceFile(const char *target, const char *replacement)
{
    db::ErrorList errors;
    if (db::replaceDatabaseFile(QString::fromLocal8Bit(replacement), QString::fromLocal8Bit(target), errors))
        std::printf("replaced\n");
    else
        std::printf("refused %d\n", errors.number());
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[2], "idle") == 0)
        return holdIdle(argv[1]);
    if (argc == 4 && std::strcmp(argv[2], "replace") == 0)
        return replaceFile(argv[1], argv[3]);
    if (argc != 3 || (std::strcmp(argv[2], "write") != 0 && std::strcmp(argv[2], "read") != 0 &&
                      std::strcmp(argv[2], "exclusive") != 0 && std::strcmp(argv[2], "save") != 0)) {
        std::fprintf(stderr, "usage: database_holder <file> write|read|exclusive|save|idle\n");
        return 2;
    }
    const bool save = std::strcmp(argv[2], "save") == 0;
    const bool write = save || std::strcmp(argv[2], "write") == 0;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail(db, "open");
    sqlite3_busy_timeout(db, 5000);
    if (save) {
        if (sqlite3_exec(db,
                         "CREATE TABLE IF NOT EXISTS holder_rows (n INTEGER); BEGIN EXCLUSIVE; "
                         "INSERT INTO holder_rows VALUES (4)",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(db, "hold");
        std::printf("held\n");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return 0;
    }
    // The log keeps its content while this connection is open.
    if (sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                     "CREATE TABLE IF NOT EXISTS holder_rows (n INTEGER); INSERT INTO holder_rows VALUES (1)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(db, "prepare");
    const char *hold = write ? "BEGIN IMMEDIATE; INSERT INTO holder_rows VALUES (2)"
                       : std::strcmp(argv[2], "exclusive") == 0
                           ? "PRAGMA locking_mode=EXCLUSIVE; INSERT INTO holder_rows VALUES (3)"
                           : "SELECT count(*) FROM holder_rows";
    if (sqlite3_exec(db, hold, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(db, "hold");
    std::printf("held\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    if (write)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}
