#include "platform/process/ProcessFacts.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <sstream>

namespace qv::process {
namespace {

std::string MakeHostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string ReadSmallFile(const char* file) {
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    char buffer[1024];
    ssize_t got;
    do got = ::read(fd, buffer, sizeof buffer - 1);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    return got > 0 ? std::string(buffer, std::size_t(got)) : std::string();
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
    return StartTimeFromStat(StatOf(pid));
}

std::uint64_t OwnStartTime() {
    // Read again in a child that fork made: it is a process of its own, started then.
    static std::atomic<pid_t> readFor{0};
    static std::atomic<std::uint64_t> start{0};
    const pid_t self = ::getpid();
    if (readFor.load(std::memory_order_acquire) != self) {
        start.store(StartTime(self).value_or(0), std::memory_order_relaxed);
        readFor.store(self, std::memory_order_release);
    }
    return start.load(std::memory_order_relaxed);
}

Seen Look(pid_t pid) {
    Seen seen;
    if (pid <= 0) return seen;
    seen.exists = ::kill(pid, 0) == 0 || errno == EPERM;
    // /proc tells start times when it tells this process's own.
    seen.startTimesTold = OwnStartTime() != 0;
    if (seen.exists && seen.startTimesTold) seen.start = StartTime(pid);
    return seen;
}

bool Judge(const Seen& seen, std::uint64_t notedStart) {
    if (!seen.exists) return false;
    if (seen.startTimesTold && notedStart != 0) return seen.start == notedStart;
    return true;
}

bool IsRunning(pid_t pid, std::uint64_t notedStart) { return pid > 0 && Judge(Look(pid), notedStart); }

}  // namespace qv::process
