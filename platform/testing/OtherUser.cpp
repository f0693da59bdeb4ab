#include "OtherUser.h"

#include <cerrno>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv {

bool CanRunAsOtherUser() { return ::geteuid() == 0; }

int RunAsOtherUser(const std::function<int()>& fn) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Groups first: once the uid is gone the rights to change them are gone too.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGroupId) != 0 || ::setuid(kOtherUserId) != 0 ||
            ::getuid() != kOtherUserId || ::geteuid() != kOtherUserId || ::setuid(0) == 0)
            ::_exit(kCannotSwitchUser);
        ::_exit(fn());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qv
