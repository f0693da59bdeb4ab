// A named pipe where a reader expects a file, for tests of readers that must never wait for a
// writer. Header-only and Qt-free, so the table layer's tests use it too.
//
//     qv::NamedPipeInPlace pipe(dir / "Adrs.DB");
//     EXPECT_TRUE(pipe.ReturnsWithin([&] { OpenIt(); }, std::chrono::seconds(10)));
#pragma once

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

// Runs fn on a thread of its own; true when it returned within limit. A reader that waits in the
// open of the named pipe at pipe is set free by opening the pipe's other end, so that a failing
// test still ends; fn's exceptions are fn's business (catch them inside it).
template <class Fn>
bool ReturnsWithin(Fn fn, std::chrono::milliseconds limit, const std::filesystem::path& pipe) {
    auto done = std::async(std::launch::async, std::move(fn));
    if (done.wait_for(limit) == std::future_status::ready) return true;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
    return false;
}

class NamedPipeInPlace {
public:
    // Makes the pipe (mode 0600); throws std::system_error when it cannot be made.
    explicit NamedPipeInPlace(std::filesystem::path path) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0)
            throw std::system_error(errno, std::generic_category(), "mkfifo " + path_.string());
    }

    const std::filesystem::path& path() const { return path_; }

    template <class Fn>
    bool ReturnsWithin(Fn fn, std::chrono::milliseconds limit) const {
        return qv::ReturnsWithin(std::move(fn), limit, path_);
    }

private:
    std::filesystem::path path_;
};

}  // namespace qv
