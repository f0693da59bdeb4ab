// Fault injection for readers that open through the file-open seam (FileOpenSeam.h): while a
// FailingFileOpen lives, opening the one file it names fails with the errno it was given (EACCES
// by default), as it would for a user without read rights, even when the tests run as root.
//
//     qv::FailingFileOpen refused(dir.path() / "registry.ini");
//     EXPECT_EQ(qv::RegistryStore(dir.path() / "registry.ini").State(), qv::RegistryState::Unreadable);
//     EXPECT_GT(refused.Hits(), 0) << "the reader really met the refusal";
#pragma once

#include <cerrno>
#include <filesystem>

#include "FileOpenSeam.h"

namespace qv {

class FailingFileOpen {
public:
    explicit FailingFileOpen(std::filesystem::path file, int error = EACCES);
    ~FailingFileOpen();
    FailingFileOpen(const FailingFileOpen&) = delete;
    FailingFileOpen& operator=(const FailingFileOpen&) = delete;

    // How many opens of the file were refused so far.
    int Hits() const { return hits_; }

private:
    std::filesystem::path file_;
    int error_;
    int hits_ = 0;
    seam::OpenHook previous_;
};

}  // namespace qv
