// A private temporary folder (mode 0700, under $TMPDIR or /tmp) that is removed with everything in
// it when the object goes away.
#pragma once

#include <filesystem>
#include <string_view>

namespace qv {

class TempDir {
public:
    TempDir();  // throws std::system_error when no folder can be made
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes bytes to relative (a path below the folder; missing folders are made) and returns
    // the full path. Throws std::system_error when the file cannot be written.
    std::filesystem::path WriteFile(const std::filesystem::path& relative, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

}  // namespace qv
