#pragma once

// A program on a terminal of its own, as an administrator runs it: the test
// holds the terminal's other side, reads what the program shows there and
// sees how the program leaves the terminal.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>

#include <functional>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

// Starts `program` with `args` on a new terminal; `inChild` runs first in the
// program's process (to set its environment). The test's side of the
// terminal goes to `terminal`. A stop by Ctrl+\ writes no core file.
inline pid_t startOnTerminal(const QByteArray &program, const QStringList &args, const std::function<void()> &inChild,
                             int &terminal)
{
    QList<QByteArray> words{program};
    for (const QString &a : args)
        words.append(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        if (inChild)
            inChild();
        const struct rlimit noCore = {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::execv(program.constData(), argv.data());
        ::_exit(127);
    }
    return child;
}

// What the terminal shows until it shows `until` or the program ends.
inline QByteArray readTerminal(int terminal, const QByteArray &until)
{
    QByteArray shown;
    char buffer[256];
    while (!shown.contains(until)) {
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n <= 0)
            break;
        shown.append(buffer, n);
    }
    return shown;
}

}  // namespace testsupport
