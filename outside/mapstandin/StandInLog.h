// The stand-ins of the outside map programs report what they were asked: one line per start or
// call, appended to the file that QUVARN_STANDIN_LOG names (nothing when it is not set). Fields
// are separated by tabs: who was asked (a program's name or an object's class), then what.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace qv::standin {

inline void AppendLog(const std::vector<std::string>& fields) {
    const char* file = std::getenv("QUVARN_STANDIN_LOG");
    if (!file || !*file) return;
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line.push_back('\t');
        line += fields[i];
    }
    line.push_back('\n');
    // One write of the whole line: lines of stand-ins running side by side do not mix.
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace qv::standin
