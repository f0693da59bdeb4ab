/*
 * Writes output files under temporary names and moves them to their final names at the end.
 * OutputFileSet::Create opens a file, which is filled through OutputFile::Write directly or in
 * fixed-size blocks through BlockWriter; CommitAll then closes, opens up the permissions of and
 * renames the whole set. A file that was not committed is removed by its destructor. The set owns
 * the files, and a BlockWriter only refers to one, so the set must outlive it.
 */
#include "tools/dirwriter/OutputFiles.h"

#include "tools/dirwriter/DirectoryEntry.h"

#include "searchlib/Scramble.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qv::dirwriter {
namespace {

std::string Describe(const std::filesystem::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

}  // namespace

OutputFile::OutputFile(std::filesystem::path finalPath, std::filesystem::path tempPath, std::FILE* handle)
    : finalPath_(std::move(finalPath)), tempPath_(std::move(tempPath)), handle_(handle) {}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Write(std::span<const std::uint8_t> bytes) {
    if (!handle_) throw DirWriterError(finalPath_.string() + ": written after it was finished");
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), handle_) != bytes.size())
        throw DirWriterError("cannot write " + Describe(tempPath_, errno));
    size_ += bytes.size();
}

void OutputFile::Finish() {
    if (!handle_) return;
    std::FILE* handle = handle_;
    // Cleared before anything can throw, so that Discard does not close the handle a second time
    // and a repeated Finish does nothing.
    handle_ = nullptr;
    // fflush passes the stdio buffer to the system and fsync passes it on to the disk, so the data
    // is stored before the rename gives it the final name.
    const bool ok = std::fflush(handle) == 0 && ::fsync(::fileno(handle)) == 0;
    const int error = errno;
    // fclose stands first in the condition so that the handle is closed even when flushing failed.
    if (std::fclose(handle) != 0 || !ok) throw DirWriterError("cannot write " + Describe(tempPath_, error));
}

void OutputFile::Commit() {
    std::error_code ec;
    std::filesystem::rename(tempPath_, finalPath_, ec);
    if (ec) throw DirWriterError("cannot put " + finalPath_.string() + " in place: " + ec.message());
    // From here on Discard leaves the disk alone; the temporary name no longer exists.
    committed_ = true;
}

void OutputFile::Discard() {
    if (handle_) {
        std::fclose(handle_);
        handle_ = nullptr;
    }
    if (!committed_) {
        // Discard runs in the destructor, so removal uses the overload that reports through an
        // error code instead of throwing.
        std::error_code ignored;
        std::filesystem::remove(tempPath_, ignored);
    }
}

OutputFileSet::OutputFileSet(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec || !std::filesystem::is_directory(folder_))
        throw DirWriterError("cannot make the folder " + folder_.string() + (ec ? ": " + ec.message() : ""));
}

OutputFileSet::~OutputFileSet() = default;

OutputFile& OutputFileSet::Create(const std::string& name) {
    const auto finalPath = folder_ / name;
    // Whole paths are compared, so corpam in the root and 13001/corpam can both be in the set.
    for (const auto& f : files_)
        if (f->FinalPath() == finalPath) throw DirWriterError(name + " is written twice");
    // A name may lie in a sub-folder (a category folder "13001/corpam"); the temporary file lies
    // beside its final place, so the rename stays inside one folder.
    const auto parent = finalPath.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) throw DirWriterError("cannot make the folder " + parent.string() + ": " + ec.message());
    std::string pattern = (parent / ("." + finalPath.filename().string() + ".tmp-XXXXXX")).string();
    // mkstemp replaces the six X in place, so pattern holds the real temporary name afterwards.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw DirWriterError("cannot create a file in " + Describe(folder_, errno));
    std::FILE* handle = ::fdopen(fd, "wb");
    if (!handle) {
        // Saved first because the cleanup calls may change errno. No OutputFile owns the
        // descriptor and the file yet, so both are released by hand.
        const int error = errno;
        ::close(fd);
        std::filesystem::remove(pattern);
        throw DirWriterError("cannot create " + Describe(pattern, error));
    }
    // Each file is allocated on its own, so the returned reference stays valid when the vector
    // grows.
    files_.push_back(std::make_unique<OutputFile>(finalPath, pattern, handle));
    return *files_.back();
}

void OutputFileSet::CommitAll() {
    // All files are finished before the first rename, so a full disk shows up while the final
    // names are still untouched.
    for (auto& f : files_) f->Finish();
    for (auto& f : files_) {
        // The data files are read by every user of the machine, like the installed data.
        std::error_code ignored;
        // mkstemp creates files that only the owner can read. This has to run before Commit, after
        // which the temporary path is gone.
        std::filesystem::permissions(f->tempPath_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                       std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                     ignored);
    }
    for (auto& f : files_) f->Commit();
}

BlockWriter::BlockWriter(OutputFile& file, std::size_t blockSize, bool scrambled)
    : file_(file), blockSize_(blockSize), scrambled_(scrambled), buffer_(blockSize) {}

std::uint32_t BlockWriter::WriteBlock(std::span<const std::uint8_t> data) {
    if (data.size() > blockSize_)
        throw DirWriterError(file_.FinalPath().filename().string() + ": a block of " + std::to_string(data.size()) +
                             " bytes does not fit the block size " + std::to_string(blockSize_));
    std::copy(data.begin(), data.end(), buffer_.begin());
    // The buffer is reused and still holds the previous block, so the tail is cleared each time:
    // 2000 bytes of data in a 2048-byte block leave 48 zeros.
    std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(data.size()), buffer_.end(), 0);
    // Runs after the fill and over the full block, so the padding is transformed along with the
    // data.
    if (scrambled_) zelmot::DescrambleBlock(buffer_.data(), buffer_.size());
    file_.Write(buffer_);
    // Numbers start at 0, so the value returned is one less than BlockCount afterwards.
    return count_++;
}

void PutBe16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Highest byte first: 0x01020304 is appended as 01 02 03 04; the cast keeps the low eight bits of
// each shift.
void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Lowest byte first: 0x01020304 is appended as 04 03 02 01.
void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift <= 24; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace qv::dirwriter
