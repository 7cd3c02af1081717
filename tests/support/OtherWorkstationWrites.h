#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace testsupport {

// Another workstation's write under way: `sqlite3` in a process of its own
// holds a write transaction on the file until it is let go.
class OtherWorkstationWrites {
public:
    // "EXCLUSIVE" keeps the others from reading too where the file is in
    // rollback mode (a share).
    explicit OtherWorkstationWrites(const QString &file, const char *begin = "IMMEDIATE")
    {
        process.start(QStringLiteral("sqlite3"), {file});
        process.write(QByteArray("BEGIN ") + begin +
                      "; INSERT INTO MV_HAEUFIGKEIT (HAE_CODE, HAE_BEZEICH) VALUES ('ANDERS', "
                      "'Anderswo'); SELECT 'held';\n");
        while (!process.canReadLine() && process.waitForReadyRead(20000)) {
        }
        held = process.readLine().trimmed() == "held";
    }
    ~OtherWorkstationWrites() { letGo(); }
    // Rolls its write back and ends.
    void letGo()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.write("ROLLBACK;\n");
        process.closeWriteChannel();
        if (!process.waitForFinished(20000))
            process.kill();
    }
    QProcess process;
    bool held = false;
};

}  // namespace testsupport
