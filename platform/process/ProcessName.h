// A process as the names of its files spell it. A run's note and copy and every temporary file
// name the process that made them, so that a start tells whose they are without opening them:
//
//     <host>-<number>.<namespace>-<unique>
//
// <host> the machine's tag (HostTag; the builds before wrote up to 24 letters and digits of the
// host name), <number> the process's number, <namespace> the process namespace that number counts
// in (OwnPidSpace; left out, with its dot, where the system does not tell it, and by the builds
// before), <unique> 8 hex digits that tell one process's names apart. Written here alone and read
// here alone (ReadProcessName): what one reader takes for a process's name, every reader does.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::process {

// What a name tells of the process it is of.
struct NamedProcess {
    std::string host;
    pid_t pid = 0;
    std::uint64_t space = 0;  // the process namespace pid counts in; 0: not told
    bool operator==(const NamedProcess&) const = default;
};

// A fresh name of this process: this machine's tag, its number and namespace, and a unique part
// that no earlier call of this process gave.
std::string FreshProcessName();

// The process the whole of name tells, as FreshProcessName spells it; nullopt for anything else (a
// number of no process, a sign, a leading zero, a namespace of 0, another character anywhere).
std::optional<NamedProcess> ReadProcessName(std::string_view name);

}  // namespace qv::process
