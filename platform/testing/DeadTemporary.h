// A temporary as a killed process leaves it: a file under the name that TempFiles.h gives a
// temporary of target, made by a process of this machine that no longer runs (a child that has
// already ended), in target's folder (made when missing). Header-only.
//
//     const auto left = qv::LeaveDeadTemporary(folder / "Adrs.DB");
//     RunSomething(folder);
//     EXPECT_FALSE(std::filesystem::exists(left));
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace qv
