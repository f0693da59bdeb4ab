#include "FailingFileOpen.h"

#include <utility>

namespace qv {

FailingFileOpen::FailingFileOpen(std::filesystem::path file, int error)
    : file_(std::filesystem::absolute(file).lexically_normal()), error_(error) {
    previous_ = seam::SetOpenHook([this](const std::filesystem::path& path, int flags) -> std::optional<int> {
        if (std::filesystem::absolute(path).lexically_normal() == file_) {
            ++hits_;
            return error_;
        }
        return previous_ ? previous_(path, flags) : std::nullopt;
    });
}

FailingFileOpen::~FailingFileOpen() { seam::SetOpenHook(std::move(previous_)); }

}  // namespace qv
