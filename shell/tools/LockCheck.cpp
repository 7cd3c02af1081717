#include "shell/tools/LockCheck.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace shell::tools {

namespace {

// The byte of the program's open sign, far beyond SQLite's lock bytes.
constexpr off_t kSignByte = 0x7FFFFF00;

struct flock signLock(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kSignByte;
    lock.l_len = 1;
    return lock;
}

int hold(const char *file, int seconds)
{
    bool made = true;
    int fd = ::open(file, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0660);
    if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = ::open(file, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        std::fprintf(stderr, "NOT PASSED: the test file %s cannot be made or opened for writing here: %s\n", file,
                     std::strerror(errno));
        return 1;
    }
    // Every member of the folder's group opens it for writing, whatever
    // umask made it.
    if (made && ::fchmod(fd, 0660) != 0) {
        std::fprintf(stderr, "NOT PASSED: the test file %s cannot be made writable by the group: %s\n", file,
                     std::strerror(errno));
        ::unlink(file);
        return 1;
    }
    struct flock lock = signLock(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        std::fprintf(stderr, "NOT PASSED: the lock on %s cannot be taken here: %s\n", file, std::strerror(errno));
        if (made)
            ::unlink(file);
        return 1;
    }
    std::printf("held: run \"meravo-install --lock-check %s\" on a second workstation within %d seconds\n", file,
                seconds);
    std::fflush(stdout);
    // Held until the time is up or the command is stopped; the file it made
    // goes either way.
    sigset_t stops;
    sigemptyset(&stops);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&stops, s);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    timespec left{seconds, 0};
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (sigtimedwait(&stops, nullptr, &left) >= 0 || errno != EINTR)
            break;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const time_t passed = now.tv_sec - start.tv_sec;
        if (passed >= seconds)
            break;
        left = {seconds - passed, 0};
    }
    if (made)
        ::unlink(file);
    ::close(fd);
    std::printf("released\n");
    return 0;
}

int attempt(const char *file)
{
    const int fd = ::open(file, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        std::fprintf(stderr,
                     "NOT PASSED: the test file %s cannot be opened for writing: %s\n"
                     "Is the first command still holding it, and is this user a member of the folder's group "
                     "(after being added, log in again)?\n",
                     file, std::strerror(error));
        return 1;
    }
    struct flock lock = signLock(F_RDLCK);
    const int result = ::fcntl(fd, F_OFD_SETLK, &lock);
    const int error = errno;
    ::close(fd);
    if (result == 0) {
        std::fprintf(stderr,
                     "NOT PASSED: the lock held on the other workstation did not refuse this one: this share does "
                     "not pass locks between workstations. Do not share the databases through it.\n");
        return 1;
    }
    if (error == EAGAIN || error == EACCES) {
        std::printf("PASSED: the lock held on the other workstation refused this one: this share passes locks.\n");
        return 0;
    }
    std::fprintf(stderr, "NOT PASSED: the lock on %s cannot be tried here: %s\n", file, std::strerror(error));
    return 1;
}

}  // namespace

int RunLockCheck(const char *mode, const char *file, int holdSeconds)
{
    if (std::strcmp(mode, "--lock-check-hold") == 0)
        return hold(file, holdSeconds);
    if (std::strcmp(mode, "--lock-check") == 0)
        return attempt(file);
    return -1;
}

}  // namespace shell::tools
