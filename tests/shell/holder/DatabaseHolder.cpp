// Another workstation holding a database file: opens it with SQLite as the
// program does (write-ahead log), commits a row so that the log has content,
// then either stays inside a write transaction ("write"), stays idle after
// a read ("read"), or keeps the file to itself after a write ("exclusive"),
// as a connection in exclusive locking mode does: no other can read it.
// With "save" it leaves the file's journal as it is and stays inside a
// write that holds the file alone, as a save on a share (rollback journal)
// does while it writes: no other can read it either. Prints "held" when it
// holds the file and lets go when its standard input ends.

#include <cstdio>
#include <cstring>
#include <sqlite3.h>

static int fail(sqlite3 *db, const char *what)
{
    std::fprintf(stderr, "database_holder: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    sqlite3_close(db);
    return 2;
}

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[2], "write") != 0 && std::strcmp(argv[2], "read") != 0 &&
                      std::strcmp(argv[2], "exclusive") != 0 && std::strcmp(argv[2], "save") != 0)) {
        std::fprintf(stderr, "usage: database_holder <file> write|read|exclusive|save\n");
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
