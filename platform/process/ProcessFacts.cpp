#include "platform/process/ProcessFacts.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>

namespace qv::process {
namespace {

std::string MakeHostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// At most limit bytes of file (what /proc gives in one read or more).
std::string ReadSmallFile(const char* file, std::size_t limit = 1023) {
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    std::string text;
    char buffer[1024];
    while (text.size() < limit) {
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - text.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, std::size_t(got));
    }
    ::close(fd);
    return text;
}

std::string MakeMachineId() {
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::string text = ReadSmallFile(file);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        if (!text.empty()) return text;
    }
    return {};
}

std::string StatOf(pid_t pid) { return ReadSmallFile(("/proc/" + std::to_string(pid) + "/stat").c_str()); }

// How far the boot time of this process's time namespace is ahead of the host's, in clock ticks
// (/proc/self/timens_offsets; 0 where there is none), read once in each process.
std::int64_t BoottimeOffsetTicks() {
    static std::atomic<pid_t> readFor{0};
    static std::atomic<std::int64_t> offset{0};
    const pid_t self = ::getpid();
    if (readFor.load(std::memory_order_acquire) != self) {
        std::istringstream lines(ReadSmallFile("/proc/self/timens_offsets"));
        std::int64_t ticks = 0;
        std::string clock;
        long long seconds = 0, nanoseconds = 0;
        const long perSecond = ::sysconf(_SC_CLK_TCK);
        while (perSecond > 0 && lines >> clock >> seconds >> nanoseconds)
            if (clock == "boottime" || clock == "7")  // CLOCK_BOOTTIME, by name or by number
                ticks = seconds * perSecond + nanoseconds * perSecond / 1000000000;
        offset.store(ticks, std::memory_order_relaxed);
        readFor.store(self, std::memory_order_release);
    }
    return offset.load(std::memory_order_relaxed);
}

// A start time as /proc gives it to this process, which the kernel moves by the boot time offset
// of this process's time namespace, in the host's clock: the same for every namespace's reader.
std::optional<std::uint64_t> InHostClock(std::optional<std::uint64_t> shown) {
    if (!shown) return shown;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(*shown) - BoottimeOffsetTicks());
}

// Whether the /proc mounted here numbers processes as this process's namespace does: one of another
// namespace's (a sandbox that kept its parent's) names other processes by these numbers.
bool ProcNumbersOurs() {
    char link[32] = {};
    const ssize_t n = ::readlink("/proc/self", link, sizeof link - 1);
    return n > 0 && std::string(link, std::size_t(n)) == std::to_string(::getpid());
}

std::uint64_t SpaceOf(const std::string& proc) {
    struct stat st {};
    return ::stat((proc + "/ns/pid").c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
}

}  // namespace

const std::string& HostName() {
    static const std::string name = MakeHostName();
    return name;
}

const std::string& MachineId() {
    static const std::string id = MakeMachineId();
    return id;
}

const std::string& HostTag() {
    static const std::string tag = HostTagOf(HostName(), MachineId());
    return tag;
}

std::string HostTagOf(std::string_view hostName, std::string_view machineId) {
    // FNV-1a, 64 bits, over the host name, a zero byte and the machine id: the zero byte keeps a
    // name's end from being taken for the id's beginning.
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::string_view part : {hostName, std::string_view("\0", 1), machineId})
        for (const char c : part) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(hash));
    return tag;
}

std::optional<std::uint64_t> StartTimeFromStat(std::string_view stat) {
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::istringstream fields{std::string(stat.substr(close + 1))};
    std::string field;
    if (!(fields >> field)) return std::nullopt;
    if (field == "Z" || field == "X") return std::nullopt;
    for (int i = 4; i < 22; ++i)
        if (!(fields >> field)) return std::nullopt;
    std::uint64_t start = 0;
    if (!(fields >> start)) return std::nullopt;
    return start;
}

std::optional<std::uint64_t> StartTime(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    return InHostClock(StartTimeFromStat(StatOf(pid)));
}

std::optional<pid_t> NumberInOwnSpace(std::string_view status) {
    constexpr std::string_view kKey = "\nNSpid:";
    const std::size_t at = status.find(kKey);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t end = status.find('\n', at + kKey.size());
    if (end == std::string_view::npos) return std::nullopt;
    std::istringstream numbers{std::string(status.substr(at + kKey.size(), end - at - kKey.size()))};
    long long number = 0, last = 0;
    while (numbers >> number) last = number;
    if (!numbers.eof() || last <= 0 || last > std::numeric_limits<pid_t>::max()) return std::nullopt;
    return static_cast<pid_t>(last);
}

std::uint64_t OwnStartTime() {
    // Read again in a child that fork made: it is a process of its own, started then. By /proc's
    // own name of this process, which names it whichever namespace's numbers /proc gives.
    static std::atomic<pid_t> readFor{0};
    static std::atomic<std::uint64_t> start{0};
    const pid_t self = ::getpid();
    if (readFor.load(std::memory_order_acquire) != self) {
        start.store(InHostClock(StartTimeFromStat(ReadSmallFile("/proc/self/stat"))).value_or(0), std::memory_order_relaxed);
        readFor.store(self, std::memory_order_release);
    }
    return start.load(std::memory_order_relaxed);
}

std::uint64_t OwnPidSpace() { return SpaceOf("/proc/self"); }

Seen Look(pid_t pid, std::uint64_t notedSpace) { return ProcessWalk().Look(pid, notedSpace); }

void ProcessWalk::Walk() {
    began_ = std::chrono::system_clock::now();
    // Where /proc numbers processes as another namespace does, it shows none of another namespace's
    // by numbers this process could compare.
    if (!ProcNumbersOurs()) return;
    // Owned as it is here: UniqueDir (tempfiles/FdIo.h) lies in a room that uses this one.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), &::closedir);
    if (!dir) return;
    const std::uint64_t own = OwnPidSpace();
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string name = e->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string proc = "/proc/" + name;
        const std::uint64_t space = SpaceOf(proc);
        if (space == 0 || space == own) continue;
        spaces_.insert(space);
        const std::optional<pid_t> number = NumberInOwnSpace(ReadSmallFile((proc + "/status").c_str(), 16384));
        if (number)
            processes_.emplace(std::pair(space, *number), InHostClock(StartTimeFromStat(ReadSmallFile((proc + "/stat").c_str()))));
    }
}

Seen ProcessWalk::Look(pid_t pid, std::uint64_t notedSpace) {
    Seen seen;
    if (pid <= 0) return seen;
    // A namespace this process's own numbering cannot be proven to be (its own not told) is another:
    // its numbers are looked for among the processes of that namespace that /proc shows; where it
    // shows none, this process does not see into it (or it has ended, which cannot be told apart).
    if (notedSpace != 0 && notedSpace != OwnPidSpace()) {
        if (!began_) Walk();
        seen.hidden = spaces_.count(notedSpace) == 0;
        if (seen.hidden) return seen;
        seen.startTimesTold = true;
        const auto found = processes_.find({notedSpace, pid});
        seen.exists = found != processes_.end();
        if (seen.exists) seen.start = found->second;
        return seen;
    }
    seen.exists = ::kill(pid, 0) == 0 || errno == EPERM;
    // /proc tells start times when it tells this process's own, by this namespace's numbers.
    seen.startTimesTold = OwnStartTime() != 0 && ProcNumbersOurs();
    if (seen.exists && seen.startTimesTold) seen.start = StartTime(pid);
    return seen;
}

bool Judge(const Seen& seen, std::uint64_t notedStart) {
    if (seen.hidden) return true;
    if (!seen.exists) return false;
    if (seen.startTimesTold && notedStart != 0) return seen.start == notedStart;
    return true;
}

bool IsRunning(pid_t pid, std::uint64_t notedStart, std::uint64_t notedSpace) {
    return pid > 0 && Judge(Look(pid, notedSpace), notedStart);
}

}  // namespace qv::process
