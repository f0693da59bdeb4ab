// Small pieces that every reader of the directory data shares: paths, digits, BCD and the
// dictionary file object.
//
// Folders in the boundary records end in "/" (the Linux path delimiter); a folder without it is
// joined with one added, so both spellings name the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zelmot {

inline constexpr char kPathDelimiter = '/';

// folder, "/" and name; no "/" added when folder already ends in one; name alone when folder is
// empty. Empty when name is empty (the file helpers then report a missing file).
std::string JoinPath(std::string_view folder, std::string_view name);

// Whether the joined path is a regular file.
bool FileExistsIn(std::string_view name, std::string_view folder);

// Size in bytes of the joined path; -1 when it cannot be read.
std::int64_t FileSizeIn(std::string_view name, std::string_view folder);

// The digits of text (half-width, or full-width "０"-"９" given as their half-width digit), at
// most limit of them.
std::string ExtractDigits(std::string_view text, std::size_t limit);

// Two characters per byte: high nibble = low 4 bits of the first, low nibble = low 4 bits of the
// second; an odd last character gives a byte whose low nibble is 0. ("123" -> 12 30)
std::string PackBcd(std::string_view digits);

// Two characters per byte, '0' + high nibble then '0' + low nibble (nibbles 10-15 give the six
// characters after '9'). (47 -> "47")
std::string UnpackBcd(const std::uint8_t* bytes, std::size_t count);

// How an exact read went.
enum class ReadStatus {
    Whole,      // every byte asked for
    EndOfFile,  // nothing: the position is at or after the end of the file
    Short,      // some bytes but not all, or a read error: the file is damaged or unreadable
};

// Reads up to size bytes at position of the descriptor, as many as the file holds there, going on
// after an interruption. failed: a read error (the bytes before it are counted).
std::size_t ReadUpTo(int fd, std::int64_t position, void* buffer, std::size_t size, bool& failed);

// A dictionary or data file opened for shared binary reading, with the base position that offsets
// stored inside a dictionary are relative to. A file it opened itself is closed by Close or by its
// destruction; an attached handle belongs to the caller and is never closed here.
class TDicFile {
public:
    TDicFile() = default;
    ~TDicFile();
    TDicFile(const TDicFile&) = delete;
    TDicFile& operator=(const TDicFile&) = delete;

    // Keeps handle without owning it; base 0.
    void Attach(std::FILE* handle);
    // Joins the path, closes any file held and opens it; base 0. False when it cannot be opened.
    bool Open(std::string_view folder, std::string_view name);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    // The open file's descriptor (for fstat), or -1.
    int Descriptor() const;

    // As the C library's fread: the number of whole elements read.
    std::size_t Read(void* buffer, std::size_t size, std::size_t count);
    // Positions the file from its start (the base is not added).
    bool Seek(std::int64_t position);
    std::int64_t Tell() const;
    // Length of the file in bytes; -1 when unknown.
    std::int64_t Length() const;
    // Sets the base; a negative position takes the current position.
    void SetBase(std::int64_t position);
    std::int64_t GetBase() const { return base_; }

    // Reads size bytes at position (from the start of the file).
    ReadStatus ReadAt(std::int64_t position, void* buffer, std::size_t size);

private:
    std::FILE* handle_ = nullptr;
    bool owned_ = false;
    std::int64_t base_ = 0;
};

}  // namespace zelmot
