// open_insert_child <database file>: for each number read from its standard
// input, opens the file through the program's engine, inserts the number
// into table T and closes it again, as a workstation starting, saving one
// row and ending. Answers "done <n> <saved>" with the monotonic time in
// nanoseconds at which the row was saved (before the close), or "failed <n>".

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/db/Engine.h"

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    QCoreApplication app(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[1]);
    long long n = 0;
    while (std::scanf("%lld", &n) == 1) {
        bool done = false;
        timespec end = {};
        if (std::unique_ptr<db::Database> d = db::engine().workspace(0)->openDatabase(file)) {
            done = d->execute(QStringLiteral("INSERT INTO T (N) VALUES (%1)").arg(n));
            // Until the close the file is signed: no replacement goes over it.
            ::clock_gettime(CLOCK_MONOTONIC, &end);
            d->close();
        }
        if (done)
            std::printf("done %lld %lld\n", n, (long long)end.tv_sec * 1000000000LL + end.tv_nsec);
        else
            std::printf("failed %lld\n", n);
        std::fflush(stdout);
    }
    return 0;
}
