// log_holder_child <database file>: another workstation's program on the
// file at that path. It opens the file with SQLite, reads it (which opens the
// write-ahead log and its index at the path), writes "ready" and keeps the
// connection open until its standard input ends.

#include <cstdio>
#include <sqlite3.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(argv[1], &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "log_holder_child: %s\n", sqlite3_errmsg(handle));
        return 2;
    }
    std::puts("ready");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    sqlite3_close_v2(handle);
    return 0;
}
