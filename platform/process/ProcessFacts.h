// What the program knows of processes: which machine this is, when a process started, and whether
// the process a record names still runs.
//
// A process number alone names no process for long: once its process ends the number is handed to
// the next one that starts. A process is therefore named by its number and its start time (clock
// ticks after boot, /proc/<pid>/stat), which a later process of the same number does not share.
// /proc gives each reader that time moved by the boot time offset of the reader's time namespace
// (a container's, a checkpoint restored): StartTime and OwnStartTime take the offset back out, so
// that every namespace's process tells a start time in the host's clock. A
// record that outlives its process (a run's note, a peer taken as it connected) keeps both, and asks
// IsRunning with both.
//
// A number counts in one process namespace (a sandbox or a container has its own): the same number
// in another names another process. A record made where the namespace is told keeps it too
// (OwnPidSpace), and a number of another namespace is looked for only where this process sees into
// that namespace (one below its own, by the numbers /proc/<n>/status gives in each).
//
// The rule (Judge): a process of a namespace this process cannot look into is taken as running: its
// end cannot be proven. Otherwise a process runs when a process of the number exists and
//   - the system tells start times and the noted one is known: the start times agree (the number
//     taken by another process, or a process that has ended and waits for its parent: not running);
//   - otherwise (no start time noted, no /proc of this namespace's numbers): it is taken as running,
//     so that a caller that acts on a dead process's leftovers leaves a live one's alone.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qv::process {

// This machine's whole host name; empty when the system gives none.
const std::string& HostName();
// Its machine id (/etc/machine-id, or D-Bus's older place for it); empty where there is none.
const std::string& MachineId();
// The host name and the machine id hashed into 16 hex digits that fit into a file's name: two
// machines whose names share a beginning, or have no letter in them, get tags of their own.
const std::string& HostTag();
// The tag of the machine of this host name and machine id (HostTag is this machine's).
std::string HostTagOf(std::string_view hostName, std::string_view machineId);

// The start time a /proc/<pid>/stat text gives (field 22, after the name in parentheses, which may
// hold blanks and parentheses of its own); nullopt for a process that has ended and waits for its
// parent (state Z or X) and for a text that is not such a line.
std::optional<std::uint64_t> StartTimeFromStat(std::string_view stat);
// When process pid started, in the host's clock; nullopt when no process has the number, it has
// ended, or the system does not say.
std::optional<std::uint64_t> StartTime(pid_t pid);
// A process's number in its own namespace, as a /proc/<pid>/status text gives it (the last number of
// its NSpid line, the numbers in each namespace from /proc's down to its own); nullopt where the
// text has none.
std::optional<pid_t> NumberInOwnSpace(std::string_view status);
// This process's own start time in the host's clock (0 when the system does not say), read once in
// each process.
std::uint64_t OwnStartTime();
// The process namespace this process's numbers count in: the inode of /proc/self/ns/pid; 0 when
// the system does not say.
std::uint64_t OwnPidSpace();

// What the system shows of the process that has a number now.
struct Seen {
    bool exists = false;                 // a process has the number (kill(pid, 0) is not ESRCH)
    bool startTimesTold = false;         // the system tells start times (/proc is there)
    std::optional<std::uint64_t> start;  // the start time of the one that has it, when told and running
    bool hidden = false;                 // the number counts in a namespace this process cannot look into
};
// The number as the namespace noted (0: this one's, or not noted) gives it.
Seen Look(pid_t pid, std::uint64_t notedSpace = 0);

// The rule above: whether the process noted as (pid, noted start; 0: not noted) is the one seen.
bool Judge(const Seen& seen, std::uint64_t notedStart);
// Judge(Look(pid, notedSpace), notedStart); false for a number that is not a process's (0 or below).
bool IsRunning(pid_t pid, std::uint64_t notedStart = 0, std::uint64_t notedSpace = 0);

// Look for many numbers in a row (a sweep over many names of processes): a number of another
// namespace is looked for in one walk over /proc, made at the first such question and kept for
// the rest, so that a thousand names of a namespace cost one walk and not a thousand. A number of
// this process's own namespace is asked of the system each time, as Look asks it. What the walk
// shows is of its moment: a process that started after it is not in it (WalkBegan tells when).
class ProcessWalk {
public:
    Seen Look(pid_t pid, std::uint64_t notedSpace = 0);
    // When the walk began (the system clock); nullopt before any walk.
    std::optional<std::chrono::system_clock::time_point> WalkBegan() const { return began_; }

private:
    void Walk();
    std::optional<std::chrono::system_clock::time_point> began_;
    std::set<std::uint64_t> spaces_;  // the namespaces the walk saw processes of
    std::map<std::pair<std::uint64_t, pid_t>, std::optional<std::uint64_t>> processes_;  // start times
};

}  // namespace qv::process
