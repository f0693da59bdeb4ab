// What the program asks of mounts, and how long it waits for an answer. The mount table tells every
// mount's place, type and source without asking the mount itself; a question put to a mount
// (statfs, its volume label, its free space) goes to its file system, and a network share whose
// server has gone, or a FUSE driver that hangs, keeps such a question waiting for as long as it does
// not answer: minutes, or for ever. So the program picks the mounts a question is about from the
// table alone, and asks them in a thread of their own for a bounded time: a mount that has not
// answered by then is taken as not there, and its thread is left to end whenever the mount answers
// (never waited for: it may hold nothing the caller needs).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace qv {

// One mount, as /proc/self/mountinfo tells it.
struct MountEntry {
    std::string point;   // where it is mounted, its escapes undone
    std::string type;    // its file system type ("ext4", "iso9660", "nfs4", "fuse.sshfs" ...)
    std::string source;  // what is mounted ("/dev/sr0", "server:/export", "//server/share" ...)
};

// A mountinfo field with its escapes (\040 for a blank, \134 for a backslash ...) undone.
std::string Unescaped(std::string_view field);
// The mounts a mountinfo text lists, in its order (a mount over another comes after it).
std::vector<MountEntry> MountsFrom(std::string_view mountinfo);
// The mounts this process sees now; empty where the system does not say.
std::vector<MountEntry> MountTable();
// The mount of mounts that holds path (the last of the longest mount points path lies in, by name:
// links on the way are not followed); nullptr where none does.
const MountEntry* MountHolding(const std::vector<MountEntry>& mounts, const std::filesystem::path& path);

// How long a question to a mount is waited for: a disc or a share that answers at all answers by
// then, and the user meets no more than this when one does not.
inline constexpr std::chrono::milliseconds kMountAnswerLimit{1500};

// What the file system at a path tells of itself (statfs).
struct MountFacts {
    unsigned long long type = 0;  // f_type
    std::uint64_t size = 0;       // bytes in all
    std::uint64_t available = 0;  // bytes this user may still write
    std::uint32_t unit = 0;       // the unit of its sizes (fragment, or block where it tells none)
};
// The facts of the file system of each path, asked all at once and waited for until limit has gone
// by from the call: nullopt for one that fails or has not answered by then.
std::vector<std::optional<MountFacts>> FactsOfMounts(const std::vector<std::filesystem::path>& paths,
                                                     std::chrono::milliseconds limit = kMountAnswerLimit);
// The same of one path.
std::optional<MountFacts> FactsOfMount(const std::filesystem::path& path,
                                       std::chrono::milliseconds limit = kMountAnswerLimit);

// Whether the mount that holds path (MountHolding of the table now) answers within limit, whatever
// it answers; true where the table names none.
bool MountAnswers(const std::filesystem::path& path, std::chrono::milliseconds limit = kMountAnswerLimit);

// The volume label of the file system mounted at each point (UTF-8; empty where it has none), asked
// as FactsOfMounts asks: nullopt for one that is not ready or has not answered in time.
std::vector<std::optional<std::string>> VolumeLabels(const std::vector<std::string>& points,
                                                     std::chrono::milliseconds limit = kMountAnswerLimit);

// Each of asks run in a thread of its own, all at once, and waited for until limit has gone by
// from the call: the answers, in their order; nullopt for one that has not answered by then (its
// thread is left to end by itself) or that no thread could be started for. An ask must hold
// nothing of the caller's: it may outlive the call, and the caller.
template <class T>
std::vector<std::optional<T>> AskAllWithin(std::chrono::milliseconds limit,
                                           std::vector<std::function<std::optional<T>()>> asks) {
    struct Answer {
        std::mutex mutex;
        std::condition_variable told;
        bool done = false;
        std::optional<T> value;
    };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::shared_ptr<Answer>> answers;
    for (std::function<std::optional<T>()>& ask : asks) {
        auto answer = std::make_shared<Answer>();
        try {
            std::thread([answer, ask = std::move(ask)] {
                std::optional<T> value = ask();
                const std::lock_guard lock(answer->mutex);
                answer->value = std::move(value);
                answer->done = true;
                answer->told.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            answer = nullptr;
        }
        answers.push_back(std::move(answer));
    }
    std::vector<std::optional<T>> values;
    for (const std::shared_ptr<Answer>& answer : answers) {
        values.emplace_back();
        if (!answer) continue;
        std::unique_lock lock(answer->mutex);
        if (answer->told.wait_until(lock, deadline, [&] { return answer->done; })) values.back() = std::move(answer->value);
    }
    return values;
}
// One ask so.
template <class T>
std::optional<T> AskWithin(std::chrono::milliseconds limit, std::function<std::optional<T>()> ask) {
    std::vector<std::function<std::optional<T>()>> asks;
    asks.push_back(std::move(ask));
    return std::move(AskAllWithin<T>(limit, std::move(asks)).front());
}

}  // namespace qv
