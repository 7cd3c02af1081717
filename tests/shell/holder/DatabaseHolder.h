#pragma once

// Another workstation that holds a database file until it is let go: the
// program database_holder, started on the file ("read" or "write").

#include <QProcess>
#include <QString>

namespace testsupport {

class DatabaseHolder {
public:
    DatabaseHolder(const QString &file, const char *how)
    {
        process.start(QStringLiteral(DATABASE_HOLDER), {file, QLatin1String(how)});
        held = process.waitForReadyRead(20000) && process.readLine().trimmed() == "held";
    }
    ~DatabaseHolder() { release(); }
    DatabaseHolder(const DatabaseHolder &) = delete;
    DatabaseHolder &operator=(const DatabaseHolder &) = delete;

    // Lets the file go; back once the holder has ended.
    void release()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.closeWriteChannel();
        if (!process.waitForFinished(20000))
            process.kill();
    }

    QProcess process;
    bool held = false;
};

}  // namespace testsupport
