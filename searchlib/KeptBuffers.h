// Buffers of finished scans kept for the next ones: fresh memory would be faulted in on every
// call, and given back to the system again when it is freed (which costs as much here).
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace zelmot {

// Keeps at most `kept` objects of type T; a scan that finds none kept makes a new one. Take and
// Give may be called from any thread.
template <typename T>
class TKeptBuffers {
public:
    explicit TKeptBuffers(std::size_t kept) : kept_(kept) {}
    TKeptBuffers(const TKeptBuffers&) = delete;
    TKeptBuffers& operator=(const TKeptBuffers&) = delete;

    std::unique_ptr<T> Take() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!free_.empty()) {
                std::unique_ptr<T> buffer = std::move(free_.back());
                free_.pop_back();
                return buffer;
            }
        }
        return std::unique_ptr<T>(new T);  // default-initialised: T decides what needs clearing
    }

    void Give(std::unique_ptr<T> buffer) {
        if (!buffer) return;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (free_.size() < kept_) free_.push_back(std::move(buffer));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> free_;
    std::size_t kept_;
};

}  // namespace zelmot
