// The byte streams of print layouts: print-data files, the object defaults, clipboard copies and
// undo snapshots all hold drawing objects in one little-endian layout (integers, colours as BGR
// integers, bit-inverted strings, fixed byte records). One stream type carries them in memory;
// files are read into it whole.
//
// Reading is checked: a stream that ends early, or a length that reaches beyond the bytes left,
// throws a LayoutStreamError naming the object kind and the field, before anything is allocated
// from that length. Readers fill their objects only after every field has been read, so a damaged
// stream never leaves a half-filled object.
//
// Qt-free: built in both build folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qv {

using TColor = std::uint32_t;

// A rectangle as the layouts store it: four int32, right and bottom exclusive.
struct TRect {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::int32_t Width() const { return Right - Left; }
    std::int32_t Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const TRect&) const = default;
};
struct TPoint {
    std::int32_t X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

// The farthest a stored coordinate lies from the paper's corner, in 1/96 inch: the longest side
// of the largest paper (594 mm). An object beyond it in either direction lies off every paper, so
// every rectangle read from a file is kept inside it, and sizes, scaling to a printer and turning
// about the paper stay far from the int limits.
inline constexpr std::int32_t kLayoutCoordinateLimit = 2245;
TRect ClampedToLayout(const TRect& r);

class LayoutStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A growable byte stream with a position.
class TStream {
public:
    TStream() = default;
    explicit TStream(std::string bytes) : bytes_(std::move(bytes)) {}

    const std::string& Bytes() const { return bytes_; }
    std::size_t Size() const { return bytes_.size(); }
    std::size_t Position() const { return pos_; }
    void SetPosition(std::size_t pos) { pos_ = pos < bytes_.size() ? pos : bytes_.size(); }
    std::size_t Left() const { return bytes_.size() - pos_; }
    // Drops everything after the position (a snapshot written again ends where it ends).
    void Truncate() { bytes_.resize(pos_); }
    void Clear() {
        bytes_.clear();
        pos_ = 0;
    }

    // Copies up to n bytes; returns how many.
    std::size_t Read(void* out, std::size_t n);
    // Writes at the position, overwriting and growing.
    void Write(const void* data, std::size_t n);

    // The whole file (which must be a regular file); throws LayoutStreamError naming it.
    static TStream FromFile(const std::filesystem::path& file);

private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

// Reads the fields of one object; errors name what and which field (kind: "住所枠", field: "文字色").
class StreamReader {
public:
    StreamReader(TStream& stream, std::string_view kind) : s_(stream), kind_(kind) {}

    std::int32_t Int32(std::string_view field);
    std::uint8_t Byte(std::string_view field);
    TColor Color(std::string_view field) { return static_cast<TColor>(Int32(field)); }
    TRect Rect(std::string_view field);  // kept inside kLayoutCoordinateLimit
    // n raw bytes.
    std::string Bytes(std::size_t n, std::string_view field);
    void Record(void* out, std::size_t n, std::string_view field);
    // Length (int32) and that many bytes, each complemented: CP932 text.
    std::string InvertedString(std::string_view field);
    // Length in characters (int32) and that many 16-bit units, each complemented.
    std::u16string InvertedWideString(std::string_view field);

    TStream& Stream() { return s_; }
    const std::string& Kind() const { return kind_; }

private:
    [[noreturn]] void Fail(std::string_view field) const;
    void Need(std::size_t n, std::string_view field) const;

    TStream& s_;
    std::string kind_;
};

class StreamWriter {
public:
    explicit StreamWriter(TStream& stream) : s_(stream) {}

    void Int32(std::int32_t v);
    void Byte(std::uint8_t v) { s_.Write(&v, 1); }
    void Color(TColor c) { Int32(static_cast<std::int32_t>(c)); }
    void Rect(const TRect& r);  // kept inside kLayoutCoordinateLimit, as it reads back
    void Bytes(std::string_view bytes) { s_.Write(bytes.data(), bytes.size()); }
    void Record(const void* data, std::size_t n) { s_.Write(data, n); }
    void InvertedString(std::string_view text);
    void InvertedWideString(std::u16string_view text);

    TStream& Stream() { return s_; }

private:
    TStream& s_;
};

}  // namespace qv

namespace qv {

// Anything that writes its state into a layout stream (drawing objects, the background): what an
// undo snapshot takes.
class IStreamSnapshot {
public:
    virtual ~IStreamSnapshot() = default;
    virtual void SaveToStream(TStream& stream) const = 0;
};

}  // namespace qv
