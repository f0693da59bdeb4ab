// A full disk for one process: while the object lives, a write that would make a file larger
// than limit bytes fails (EFBIG), for root as for anyone, and SIGXFSZ is ignored so that the
// writer sees the error instead of ending. Header-only and Qt-free.
//
//     { qv::FileSizeLimit full(1024); EXPECT_FALSE(SaveIt()); }
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace qv {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = limit;
        active_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set: the test cannot show the fault.
    bool Active() const { return active_; }

private:
    rlimit saved_{};
    void (*handler_)(int) = nullptr;
    bool active_ = false;
};

}  // namespace qv
