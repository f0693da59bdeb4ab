/*
 * Runs a function in a forked child that has given up root, and brings its result back as an exit
 * code or a byte on a pipe. RunAsUser waits for the child to end; HeldAsOtherUser keeps it alive
 * after setup, with whatever it holds open, until Release. Both switch user through BecomeUser and
 * collect the child through Reap.
 */
#include "platform/testing/OtherUser.h"

#include <cerrno>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv {

bool CanRunAsOtherUser() { return ::geteuid() == 0; }

namespace {

// In the child: becomes user for good, or ends.
void BecomeUser(const TestUser& user) {
    // Groups first: once the uid is gone the rights to change them are gone too.
    const gid_t shared[] = {kSharedGroupId};
    // The last test wants setuid(0) to fail: a switch that can be undone counts as none.
    if (::setgroups(user.shared ? 1 : 0, user.shared ? shared : nullptr) != 0 || ::setgid(user.gid) != 0 ||
        ::setuid(user.uid) != 0 || ::getuid() != user.uid || ::geteuid() != user.uid || ::setuid(0) == 0)
        ::_exit(kCannotSwitchUser);
}

// A child ended by a signal gives -1, as does a failed wait.
int Reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int RunAsOtherUser(const std::function<int()>& fn) { return RunAsUser(kOtherUser, fn); }

int RunAsUser(const TestUser& user, const std::function<int()>& fn) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Returns only after a complete switch, so fn never runs with the parent's rights.
        BecomeUser(user);
        ::_exit(fn());
    }
    return Reap(pid);
}

HeldAsOtherUser::HeldAsOtherUser(const std::function<int()>& setup, const TestUser& user) {
    int report[2], release[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(report[0]);
        ::close(report[1]);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(report[0]);
        ::close(release[1]);
        BecomeUser(user);
        // Cut to one byte, as an exit code is: 256 would arrive as 0.
        const unsigned char result = static_cast<unsigned char>(setup());
        if (::write(report[1], &result, 1) != 1) ::_exit(kCannotSwitchUser);
        char ignored;
        while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {
        }
        ::_exit(result);
    }
    ::close(report[1]);
    ::close(release[0]);
    if (pid_ < 0) {
        ::close(report[0]);
        ::close(release[1]);
        return;
    }
    release_ = release[1];
    unsigned char result = 0;
    ssize_t n;
    while ((n = ::read(report[0], &result, 1)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // No byte means that the child ended before it could report.
    setupResult_ = n == 1 ? result : kCannotSwitchUser;
}

HeldAsOtherUser::~HeldAsOtherUser() { Release(); }

int HeldAsOtherUser::Release() {
    // A second call, such as the destructor's after an explicit Release, ends here.
    if (pid_ <= 0) return -1;
    ::close(release_);
    release_ = -1;
    // The close has to come first: it ends the child's read, without which this wait would not
    // return.
    const int code = Reap(pid_);
    pid_ = -1;
    return code;
}

}  // namespace qv
