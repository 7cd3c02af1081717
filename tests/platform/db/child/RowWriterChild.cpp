// row_writer_child <database file> <writer> <rows>: opens the file through
// the program's engine, prints "ready", waits for a line on its standard
// input and then inserts the rows into table T one commit each, as a
// workstation saving one record after the other.

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <memory>

#include "platform/db/Engine.h"

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    QCoreApplication app(argc, argv);
    const QString writer = QString::fromLocal8Bit(argv[2]);
    const int rows = QString::fromLocal8Bit(argv[3]).toInt();
    std::unique_ptr<db::Database> d = db::engine().workspace(0)->openDatabase(QString::fromLocal8Bit(argv[1]));
    if (!d) {
        std::fprintf(stderr, "open: %s\n", db::engine().errors().description().toLocal8Bit().constData());
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (std::getchar() == EOF)
        return 2;
    for (int i = 1; i <= rows; ++i) {
        if (!d->execute(QStringLiteral("INSERT INTO T (W, N) VALUES ('%1', %2)").arg(writer).arg(i))) {
            std::fprintf(stderr, "row %d: %s\n", i, d->errors().description().toLocal8Bit().constData());
            return 1;
        }
    }
    d->close();
    return 0;
}
