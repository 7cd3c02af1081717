#pragma once

// Running processes, starting a program and ending processes, behind one
// service that tests replace. Programs are always started from a program
// name and an argument list, never through a shell.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace win {

struct ProcessInfo {
    qint64 pid = 0;
    // The executable's file name without folder ("meravo", "plan.exe").
    QString name;
    // The login session the process belongs to; 0 when unknown.
    qint64 session = 0;
};

class Processes {
public:
    virtual ~Processes() = default;

    // A snapshot of the running processes; `ok` is false when none could be read.
    virtual QList<ProcessInfo> list(bool *ok = nullptr) const;
    virtual qint64 currentProcessId() const;
    // Asks the process to end. True when the request was delivered.
    virtual bool terminate(qint64 pid);
    // Starts the program with its arguments. With `wait` the call returns when
    // the program has ended and runs `whileWaiting` regularly meanwhile.
    // False, with the reason in `error`, when the program could not be started.
    virtual bool start(const QString &program, const QStringList &arguments, bool wait,
                       const std::function<void()> &whileWaiting = {}, QString *error = nullptr);

    static Processes &instance();
    static void install(Processes *processes);  // not owned; nullptr restores the real one
};

// A process table and program starter that a test fills and inspects.
class FakeProcesses : public Processes {
public:
    struct Started {
        QString program;
        QStringList arguments;
        bool wait = false;
    };

    QList<ProcessInfo> processes;
    bool listFails = false;
    qint64 ownPid = 1;
    bool startFails = false;
    QList<Started> started;
    QList<qint64> terminated;

    QList<ProcessInfo> list(bool *ok = nullptr) const override;
    qint64 currentProcessId() const override { return ownPid; }
    bool terminate(qint64 pid) override;
    bool start(const QString &program, const QStringList &arguments, bool wait,
               const std::function<void()> &whileWaiting = {}, QString *error = nullptr) override;
};

}  // namespace win
