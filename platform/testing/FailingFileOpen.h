// A file-open double: while it lives it is the installed FileOpener, and every open of one of the
// given paths fails with the given errno (EACCES unless told), as it would for a user without
// rights to the file. Root reads any file whatever its mode, so tests that must see a file they
// cannot read use this. Other paths open as usual. Refusals() counts the opens it refused, so a
// test can make sure the fault really happened.
//
//     qv::FailingFileOpen unreadable({dir / "Quvarn215.ini"});
//     qv::IniFile ini(dir / "Quvarn215.ini");
//     ASSERT_GT(unreadable.Refusals(), 0);
#pragma once

#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include "platform/FileOpen.h"

namespace qv {

class FailingFileOpen final : public FileOpener {
public:
    explicit FailingFileOpen(std::initializer_list<std::filesystem::path> paths, int error = EACCES);
    ~FailingFileOpen() override;
    FailingFileOpen(const FailingFileOpen&) = delete;
    FailingFileOpen& operator=(const FailingFileOpen&) = delete;

    int Open(const std::filesystem::path& file, int flags, mode_t mode) override;
    int Refusals() const { return refusals_; }

private:
    FileOpener* previous_;
    std::vector<std::filesystem::path> paths_;
    int error_;
    int refusals_ = 0;
};

}  // namespace qv
