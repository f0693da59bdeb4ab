// Writing the data files: whole or not at all, and block by block.
//
// OutputFileSet writes each file under a temporary name in the target folder and renames them all
// into place only when every file was written: a run that fails leaves the folder as it was (files
// of an earlier run stay; no half-written file replaces one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qv::dirwriter {

class OutputFile {
public:
    OutputFile(std::filesystem::path finalPath, std::filesystem::path tempPath, std::FILE* handle);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Throws DirWriterError when the bytes cannot be written (disk full, ...).
    void Write(std::span<const std::uint8_t> bytes);
    std::uint64_t Size() const { return size_; }
    const std::filesystem::path& FinalPath() const { return finalPath_; }

private:
    friend class OutputFileSet;
    void Finish();  // flushes and closes; throws on failure
    void Commit();  // renames into place
    void Discard();

    std::filesystem::path finalPath_;
    std::filesystem::path tempPath_;
    std::FILE* handle_;
    std::uint64_t size_ = 0;
    bool committed_ = false;
};

class OutputFileSet {
public:
    // Creates the folder when it does not exist.
    explicit OutputFileSet(std::filesystem::path folder);
    ~OutputFileSet();  // discards every file not committed
    OutputFileSet(const OutputFileSet&) = delete;
    OutputFileSet& operator=(const OutputFileSet&) = delete;

    // A new file of the set; its name is the data file's name (corpam, ...), or a sub-folder and
    // the name ("13001/corpam"; the sub-folder is made). Each name once.
    OutputFile& Create(const std::string& name);
    // Renames every file into place.
    void CommitAll();
    std::size_t Count() const { return files_.size(); }

private:
    std::filesystem::path folder_;
    std::vector<std::unique_ptr<OutputFile>> files_;
};

// Fixed-size blocks: each block is written whole, zero-filled behind its data and, for the
// scrambled masters, scrambled by itself (searchlib/Scramble.h).
class BlockWriter {
public:
    BlockWriter(OutputFile& file, std::size_t blockSize, bool scrambled);

    // Writes data (at most blockSize bytes) as the next block; returns its block number.
    std::uint32_t WriteBlock(std::span<const std::uint8_t> data);
    std::uint32_t BlockCount() const { return count_; }
    std::size_t BlockSize() const { return blockSize_; }

private:
    OutputFile& file_;
    std::size_t blockSize_;
    bool scrambled_;
    std::uint32_t count_ = 0;
    std::vector<std::uint8_t> buffer_;
};

// Appending integers to a byte buffer in the orders the files use.
void PutBe16(std::vector<std::uint8_t>& out, std::uint16_t value);
void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t value);
void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t value);

}  // namespace qv::dirwriter
