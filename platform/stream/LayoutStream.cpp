/*
 * Moves integers, rectangles, strings and raw records through an in-memory byte stream whose
 * single position advances with each read or write. On the reading side Need compares a field's
 * size with the bytes left before they are taken, and Fail turns a shortfall into an exception.
 * Rectangles and strings are built from the integer and byte primitives, and the writer mirrors
 * the reader. Nothing in the stream marks which field comes next, so fields must be read in the
 * order they were written.
 */
#include "platform/stream/LayoutStream.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qv {

// Each edge is clamped on its own, so a rectangle wholly outside collapses to an empty one: Left
// 3000 and Right 4000 both become 2245.
TRect ClampedToLayout(const TRect& r) {
    const auto in = [](std::int32_t v) { return std::clamp(v, -kLayoutCoordinateLimit, kLayoutCoordinateLimit); };
    return {in(r.Left), in(r.Top), in(r.Right), in(r.Bottom)};
}

// A short read is no error here: the caller gets what is left, and 0 at the end. StreamReader
// calls Need first, which is why it can ignore the count.
std::size_t TStream::Read(void* out, std::size_t n) {
    const std::size_t k = n < Left() ? n : Left();
    if (k) std::memcpy(out, bytes_.data() + pos_, k);
    pos_ += k;
    return k;
}

void TStream::Write(const void* data, std::size_t n) {
    if (n == 0) return;
    // Grows only by what reaches past the end: with 10 bytes and the position at 8, writing 4
    // gives 12 bytes. Bytes beyond a shorter write stay until Truncate.
    if (pos_ + n > bytes_.size()) bytes_.resize(pos_ + n);
    std::memcpy(bytes_.data() + pos_, data, n);
    pos_ += n;
}

TStream TStream::FromFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) throw LayoutStreamError("ファイルを読めません: " + file.string());
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LayoutStreamError("ファイルを読めません: " + file.string());
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw LayoutStreamError("ファイルを読めません: " + file.string());
    return TStream(std::move(bytes));
}

void StreamReader::Fail(std::string_view field) const {
    throw LayoutStreamError("レイアウトのデータが壊れています（" + kind_ + "の" + std::string(field) + "を読めません）。");
}

void StreamReader::Need(std::size_t n, std::string_view field) const {
    // Comparing with the bytes left, not adding to the position, keeps a huge n from overflowing.
    if (n > s_.Left()) Fail(field);
}

std::int32_t StreamReader::Int32(std::string_view field) {
    Need(4, field);
    unsigned char b[4];
    s_.Read(b, 4);
    // Assembled by shifts, so the host's byte order does not matter; FE FF FF FF gives -2.
    // Widening first keeps the top byte's shift out of signed arithmetic.
    return static_cast<std::int32_t>(std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
                                     (std::uint32_t(b[3]) << 24));
}

std::uint8_t StreamReader::Byte(std::string_view field) {
    Need(1, field);
    std::uint8_t b = 0;
    s_.Read(&b, 1);
    return b;
}

TRect StreamReader::Rect(std::string_view field) {
    // Checked as a whole, so a truncated rectangle fails before any coordinate is consumed.
    Need(16, field);
    TRect r;
    r.Left = Int32(field);
    r.Top = Int32(field);
    r.Right = Int32(field);
    r.Bottom = Int32(field);
    return ClampedToLayout(r);
}

std::string StreamReader::Bytes(std::size_t n, std::string_view field) {
    Need(n, field);
    std::string out(n, '\0');
    s_.Read(out.data(), n);
    return out;
}

void StreamReader::Record(void* out, std::size_t n, std::string_view field) {
    Need(n, field);
    s_.Read(out, n);
}

std::string StreamReader::InvertedString(std::string_view field) {
    const std::int32_t n = Int32(field);
    if (n < 0) Fail(field);
    std::string text = Bytes(static_cast<std::size_t>(n), field);
    for (char& c : text) c = static_cast<char>(~static_cast<unsigned char>(c));
    return text;
}

std::u16string StreamReader::InvertedWideString(std::string_view field) {
    const std::int32_t n = Int32(field);
    // Dividing the bytes left avoids doubling an unchecked length: with 7 left, at most 3
    // characters fit.
    if (n < 0 || static_cast<std::size_t>(n) > s_.Left() / 2) Fail(field);
    const std::string raw = Bytes(static_cast<std::size_t>(n) * 2, field);
    std::u16string text(static_cast<std::size_t>(n), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Low byte first: BE FF gives 0xFFBE, whose complement is 0x0041, 'A'. The uint8_t casts
        // prevent sign extension.
        const auto u = static_cast<char16_t>(std::uint8_t(raw[2 * i]) | (std::uint8_t(raw[2 * i + 1]) << 8));
        text[i] = static_cast<char16_t>(~u);
    }
    return text;
}

void StreamWriter::Int32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u >> 16),
                                static_cast<unsigned char>(u >> 24)};
    s_.Write(b, 4);
}

void StreamWriter::Rect(const TRect& r) {
    // An object can grow past the limit after it was read (a QR code takes its symbol's size when
    // drawn); the file holds the rectangle as it will read back, so a second save writes the same.
    const TRect kept = ClampedToLayout(r);
    Int32(kept.Left);
    Int32(kept.Top);
    Int32(kept.Right);
    Int32(kept.Bottom);
}

void StreamWriter::InvertedString(std::string_view text) {
    Int32(static_cast<std::int32_t>(text.size()));
    std::string copy(text);
    for (char& c : copy) c = static_cast<char>(~static_cast<unsigned char>(c));
    Bytes(copy);
}

void StreamWriter::InvertedWideString(std::u16string_view text) {
    // The length counts 16-bit units, not bytes; an empty text is just this zero.
    Int32(static_cast<std::int32_t>(text.size()));
    std::string raw(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<char16_t>(~text[i]);
        raw[2 * i] = static_cast<char>(u & 0xFF);
        raw[2 * i + 1] = static_cast<char>(u >> 8);
    }
    Bytes(raw);
}

}  // namespace qv
