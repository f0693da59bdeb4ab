// Fault injection for what a user who is not the administrator meets: root, who runs the tests,
// reads files of any mode and writes into any folder. RunAsOtherUser runs a function in a child
// process that has dropped to the unprivileged "nobody" user (uid and gid 65534) and answers
// the function's result as the child's exit code.
//
// The child is forked from the test process: the function should keep to plain system calls and
// the program's own file code (no Qt, no threads).
//
//     if (!qv::CanRunAsOtherUser()) GTEST_SKIP() << "needs root";
//     const int rc = qv::RunAsOtherUser([&] { return ::access(file.c_str(), R_OK) == 0 ? 0 : 1; });
//
// A file shared in an office: two users (kGroupMemberA, kGroupMemberB) of one group
// (kSharedGroupId), besides their own groups. A test gives the file to one of them (chown) and
// writes it as the other, so that root's rights hide nothing.
//
//     ::chown(file.c_str(), kGroupMemberA.uid, kSharedGroupId);
//     const int rc = qv::RunAsUser(qv::kGroupMemberB, [&] { return Append(file) ? 0 : 1; });
#pragma once

#include <functional>

#include <sys/types.h>

namespace qv {

inline constexpr uid_t kOtherUserId = 65534;
inline constexpr gid_t kOtherGroupId = 65534;
// Exit code of a child that could not become the other user.
inline constexpr int kCannotSwitchUser = 125;

inline constexpr gid_t kSharedGroupId = 65530;

// A user a test runs as: the user, its own group, and whether it is a member of kSharedGroupId.
struct TestUser {
    uid_t uid;
    gid_t gid;
    bool shared;
};
inline constexpr TestUser kOtherUser{kOtherUserId, kOtherGroupId, false};
inline constexpr TestUser kGroupMemberA{65531, 65531, true};
inline constexpr TestUser kGroupMemberB{65532, 65532, true};

// True when this process may switch users (it runs as root).
bool CanRunAsOtherUser();

// The child's exit code: fn's result (0..124), kCannotSwitchUser, or -1 when no child could be
// made or it did not end normally.
int RunAsOtherUser(const std::function<int()>& fn);
// The same as user.
int RunAsUser(const TestUser& user, const std::function<int()>& fn);

}  // namespace qv

namespace qv {

// A process of the other user that keeps something (a lock, an open file) while the test looks:
// the child runs setup, reports its result, and then waits until Release() or the end of this
// object before it ends with that result.
class HeldAsOtherUser {
public:
    explicit HeldAsOtherUser(const std::function<int()>& setup, const TestUser& user = kOtherUser);
    ~HeldAsOtherUser();
    HeldAsOtherUser(const HeldAsOtherUser&) = delete;
    HeldAsOtherUser& operator=(const HeldAsOtherUser&) = delete;

    // setup's result (0..124), kCannotSwitchUser, or -1 when no child could be made.
    int SetupResult() const { return setupResult_; }
    // Lets the child end and returns its exit code (as RunAsOtherUser does).
    int Release();

private:
    pid_t pid_ = -1;
    int release_ = -1;  // the child ends when this end of its pipe is closed
    int setupResult_ = -1;
};

}  // namespace qv
