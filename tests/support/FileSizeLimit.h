#pragma once

// A write that fails half way, as on a full disk: part of a test runs in a
// child process, or in a scope, whose files may not grow past a given size.

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Within its scope this process's files may not grow past `limit` bytes
// (SIGXFSZ ignored, so a write past the limit fails with EFBIG); only the
// soft limit is lowered, so the old one comes back at the end. Root is held
// to it as well.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t limit)
    {
        m_read = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit size = {limit, m_read ? m_old.rlim_max : limit};
        m_set = ::setrlimit(RLIMIT_FSIZE, &size) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        if (m_read)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;
    bool set() const { return m_set; }

private:
    struct rlimit m_old = {};
    bool m_read = false;
    bool m_set = false;
    void (*m_handler)(int) = SIG_DFL;
};

struct ChildRun {
    bool finished = false;  // the child ran `body` to its end
    QByteArray report;      // what `body` returned
};

// Forks; the child limits its files to `limit` bytes (SIGXFSZ ignored, so a
// write past the limit fails with EFBIG instead of ending the child), runs
// `body` and hands its report back through a pipe. The child leaves with
// _exit: no test output, no clean-up of the parent's objects.
inline ChildRun runWithFileSizeLimit(rlim_t limit, const std::function<QByteArray()> &body)
{
    ChildRun run;
    int channel[2];
    if (::pipe(channel) != 0)
        return run;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        const ScopedFileSizeLimit limited(limit);
        if (!limited.set())
            ::_exit(2);
        const QByteArray report = body();
        for (qsizetype sent = 0; sent < report.size();) {
            const ssize_t n = ::write(channel[1], report.constData() + sent, size_t(report.size() - sent));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(3);
            sent += n;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    char buffer[4096];
    for (ssize_t n; pid > 0 && ((n = ::read(channel[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR));)
        if (n > 0)
            run.report.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    if (pid > 0) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return run;
}

}  // namespace testsupport
