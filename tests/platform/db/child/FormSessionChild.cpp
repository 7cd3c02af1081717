// form_session_child <database file> <name>: a workstation's program with a
// form open. It opens the file through the program's engine, keeps a dynaset
// of table T open at its first row as a form does, prints "ready" and waits in
// its event loop for lines on its standard input:
//   save <n>  inserts the row (<name>, n) into T; prints "saved" or
//             "refused <error>";
//   quit      closes the database and ends.
// As the program does, it looks every 50 ms whether the path still names its
// file; when it doesn't, it leaves the files gone, prints "noticed <log kept>"
// ("-" when none) and, as while its message box shows, waits for its
// standard input to end before it closes the database and ends.

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "platform/db/Engine.h"
#include "platform/db/SqliteBackend.h"

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    QCoreApplication app(argc, argv);
    const QString name = QString::fromLocal8Bit(argv[2]);
    std::unique_ptr<db::Database> d = db::engine().workspace(0)->openDatabase(QString::fromLocal8Bit(argv[1]));
    if (!d) {
        std::fprintf(stderr, "open: %s\n", db::engine().errors().description().toLocal8Bit().constData());
        return 2;
    }
    std::unique_ptr<db::Recordset> form = d->openRecordset(QStringLiteral("SELECT * FROM T"), db::dbOpenDynaset);
    if (!form) {
        std::fprintf(stderr, "form: %s\n", d->errors().description().toLocal8Bit().constData());
        return 2;
    }
    auto end = [&] {
        form.reset();
        d->close();
        app.quit();
    };

    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (db::movedDatabaseFile(*d).isEmpty())
            return;
        watch.stop();
        const QStringList kept = db::leaveMovedDatabaseFiles(*d);
        say(QStringLiteral("noticed ") + (kept.isEmpty() ? QStringLiteral("-") : kept.join(QLatin1Char(','))));
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        end();
    });
    watch.start();

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line) || line == "quit") {
            input.setEnabled(false);
            end();
            return;
        }
        const QString command = QString::fromStdString(line);
        if (!command.startsWith(QLatin1String("save ")))
            return;
        const int n = command.mid(5).toInt();
        if (d->execute(QStringLiteral("INSERT INTO T (W, N) VALUES ('%1', %2)").arg(name).arg(n)))
            say(QStringLiteral("saved"));
        else
            say(QStringLiteral("refused ") + d->errors().description());
    });

    say(QStringLiteral("ready"));
    return app.exec();
}
