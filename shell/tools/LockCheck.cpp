#include "shell/tools/LockCheck.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <string>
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

// The hold notes in the test file who holds it: the computer, the process
// and when its hold ends at the latest. A hold that was killed leaves its
// file; the note then tells a later hold or check that nobody holds it.
constexpr char kNoteTag[] = "meravo-lock-check-hold";
// Clocks of two computers may differ by this much.
constexpr time_t kClockSlack = 60;

struct Holder {
    bool noted = false;
    char host[256] = {};
    long pid = 0;
    long long until = 0;
};

std::string thisHost()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}

Holder readNote(int fd)
{
    Holder holder;
    char text[512] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return holder;
    text[n] = '\0';
    char tag[64] = {};
    holder.noted = std::sscanf(text, "%63s host=%255s pid=%ld until=%lld", tag, holder.host, &holder.pid,
                               &holder.until) == 4 &&
                   std::strcmp(tag, kNoteTag) == 0;
    return holder;
}

bool writeNote(int fd, int seconds)
{
    char text[512];
    const int n = std::snprintf(text, sizeof text, "%s host=%s pid=%ld until=%lld\n", kNoteTag, thisHost().c_str(),
                                long(::getpid()), static_cast<long long>(std::time(nullptr)) + seconds);
    return n > 0 && ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text, size_t(n), 0) == n;
}

// Whether the holder the note names has ended: its process on this
// computer is gone, or its hold's time is over (with room for another
// computer's clock). A file without a note says nothing.
bool holderGone(const Holder &holder)
{
    if (!holder.noted)
        return false;
    if (thisHost() == holder.host && holder.pid > 0 && ::kill(pid_t(holder.pid), 0) != 0 && errno == ESRCH)
        return true;
    return static_cast<long long>(std::time(nullptr)) > holder.until + kClockSlack;
}

// Removes the file at `file`, open at `fd`, when its holder has ended and
// it is still the same file; true when it was such a leftover.
bool clearLeftover(const char *file, int fd, Holder *holder)
{
    *holder = readNote(fd);
    if (!holderGone(*holder))
        return false;
    struct stat opened = {}, now = {};
    if (::fstat(fd, &opened) == 0 && ::lstat(file, &now) == 0 && opened.st_dev == now.st_dev &&
        opened.st_ino == now.st_ino)
        ::unlink(file);
    return true;
}

int hold(const char *file, int seconds)
{
    bool made = true;
    int fd = ::open(file, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0660);
    if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = ::open(file, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        // The file of a hold that was killed is cleared and made anew.
        Holder gone;
        if (fd >= 0 && clearLeftover(file, fd, &gone)) {
            ::close(fd);
            std::printf("removed the test file that an ended hold (%s, process %ld) left\n", gone.host, gone.pid);
            made = true;
            fd = ::open(file, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0660);
        }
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
    if (made && !writeNote(fd, seconds)) {
        std::fprintf(stderr, "NOT PASSED: the test file %s cannot be written: %s\n", file, std::strerror(errno));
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
    // A file that a killed hold left: nobody holds it, and nothing can be
    // checked; it is cleared so that the next hold works.
    Holder gone;
    if (clearLeftover(file, fd, &gone)) {
        ::close(fd);
        std::fprintf(stderr,
                     "NOT PASSED: nobody holds the test file %s: the hold that made it (on %s, process %ld) has "
                     "ended without removing it. The file has been removed; run the first command again, then this "
                     "one. Nothing was checked.\n",
                     file, gone.host, gone.pid);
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
