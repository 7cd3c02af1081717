// engine_end_child <database file> <return|exit|noapp> [removed]: opens the
// file through the program's engine, as the program does, keeps the database
// and a recordset open, and ends: by returning from main, through exit() (how
// the program's own end leaves) or with no application object at all. With
// "removed", the file is removed just before the end.

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>

#include "platform/db/Engine.h"

namespace {

// Made before the engine, as a module's state is: its end comes after the
// engine's.
struct Held {
    std::unique_ptr<db::Database> database;
    std::unique_ptr<db::Recordset> recordset;
};

Held &held()
{
    static Held h;
    return h;
}

int fail(const char *what)
{
    std::fprintf(stderr, "engine_end_child: %s: %s\n", what,
                 db::engine().errors().description().toLocal8Bit().constData());
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    const QString how = QString::fromLocal8Bit(argv[2]);
    std::optional<QCoreApplication> app;
    if (how != QLatin1String("noapp"))
        app.emplace(argc, argv);
    Held &h = held();
    h.database = db::engine().workspace(0)->createDatabase(QString::fromLocal8Bit(argv[1]));
    if (!h.database)
        return fail("create");
    if (!h.database->execute(QStringLiteral("CREATE TABLE T (A INTEGER)")) ||
        !h.database->execute(QStringLiteral("INSERT INTO T (A) VALUES (1)")))
        return fail("write");
    h.recordset = h.database->openRecordset(QStringLiteral("SELECT A FROM T"));
    if (!h.recordset)
        return fail("read");
    if (argc == 4 && ::unlink(argv[1]) != 0)
        return 2;
    if (how == QLatin1String("exit"))
        std::exit(0);
    return 0;
}
