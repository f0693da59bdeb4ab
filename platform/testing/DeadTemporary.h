// A temporary as a killed process leaves it: a file under the name that TempFiles.h gives a
// temporary of target, made by a process of this machine that no longer runs (a child that has
// already ended), in target's folder (made when missing). And names of temporaries of a process
// namespace this process cannot look into, as many as a test or a bench asks for. Header-only.
//
//     const auto left = qv::LeaveDeadTemporary(folder / "Adrs.DB");
//     RunSomething(folder);
//     EXPECT_FALSE(std::filesystem::exists(left));
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/tempfiles/TempFiles.h"
#include "platform/process/ProcessFacts.h"

namespace qv {

inline std::filesystem::path LeaveDeadTemporary(const std::filesystem::path& target) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::filesystem::path temp = target.parent_path() / ("." + target.filename().string() + ".qvtmp-" +
                                                                process::HostTag() + "-" + std::to_string(child) + "-0badf00d");
    std::filesystem::create_directories(temp.parent_path());
    std::ofstream(temp, std::ios::binary) << "left by a killed process";
    return temp;
}

// Empty files in folder, count of them, named as this machine's temporaries of processes of a
// process namespace no process here has (a sandbox beside this one, whose numbers cannot be
// looked for), as anybody may lay them in a folder every user writes to; given to owner (chown)
// where one is given. The files made.
inline std::vector<std::filesystem::path> LeaveNamesOfAnUnseenNamespace(const std::filesystem::path& folder, int count,
                                                                       std::optional<uid_t> owner = std::nullopt) {
    // Namespaces are numbered from 0xEFFFFFFC up: this number is never one's.
    constexpr unsigned long long kUnseen = 4242;
    std::vector<std::filesystem::path> names;
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path name = folder / (".Quvarn215.ini.qvtmp-" + process::HostTag() + "-" +
                                                     std::to_string(1000 + i) + "." + std::to_string(kUnseen) + "-89abcdef");
        std::ofstream{name};
        if (owner) (void)!::chown(name.c_str(), *owner, static_cast<gid_t>(-1));
        names.push_back(name);
    }
    return names;
}

}  // namespace qv
