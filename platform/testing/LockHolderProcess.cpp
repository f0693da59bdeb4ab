/*
 * Forks a child that locks the file, sends one byte of answer through the first pipe and then
 * blocks on the second. The parent waits for that byte, so the outcome is known when the
 * constructor ends. Closing the second pipe's write end lets the child go.
 */
#include "platform/testing/LockHolderProcess.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv {

LockHolderProcess::LockHolderProcess(const std::filesystem::path& file, bool exclusive) {
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    // Made before the fork, since building a string may allocate, which the child must not do.
    const std::string path = file.string();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls here: the test process may have other threads.
        ::close(ready[0]);
        ::close(release[1]);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        // LOCK_NB turns a conflicting lock into 'n' at once instead of a wait.
        const char answer = fd >= 0 && ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0 ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
        char c;
        while (::read(release[0], &c, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    // Stays 'n' when the fork fails or the child ends without writing.
    char answer = 'n';
    if (pid_ > 0) {
        while (::read(ready[0], &answer, 1) < 0 && errno == EINTR) {
        }
    }
    ::close(ready[0]);
    holding_ = answer == 'y';
}

LockHolderProcess::~LockHolderProcess() {
    if (release_ >= 0) ::close(release_);  // the process reads end of file and ends
    if (pid_ > 0) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace qv
