/*
 * Reads a small binary file into the caller's record: a length-prefixed encoded header that must
 * equal the record's own, a count byte, then that many slot entries. ReadHdiFile walks the bytes
 * once, in order, through a bounds-checked cursor and returns a stage-specific code at the first
 * thing that does not fit. A failure up to the count leaves the record untouched; a later one
 * leaves it partly filled.
 */
#include "HdiRW.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace qv {
namespace {

// A cursor over the file's bytes that never reads past the end.
class Reader {
public:
    explicit Reader(std::string data) : data_(std::move(data)) {}
    bool Take(std::size_t n, std::string& out) {
        // pos_ never passes the size, so this subtraction cannot wrap, whereas pos_ + n could.
        if (data_.size() - pos_ < n) return false;
        out.assign(data_, pos_, n);
        pos_ += n;
        return true;
    }
    bool Byte(unsigned& out) {
        std::string b;
        if (!Take(1, b)) return false;
        out = static_cast<unsigned char>(b[0]);
        return true;
    }

private:
    std::string data_;
    std::size_t pos_ = 0;
};

}  // namespace

// Swaps the two halves of each byte and inverts the bits: 0x41 becomes 0x14, then 0xEB. A second
// pass turns 0xEB back into 0x41, so decoding is the same operation.
std::string EncodeHdiText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        c = static_cast<char>(~((b << 4) | (b >> 4)) & 0xFF);
    }
    return out;
}

std::string DecodeHdiText(std::string_view text) { return EncodeHdiText(text); }

int ReadHdiFile(THdiRecord& rec) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(rec.FileName, ec)) return HdiNoFile;
    std::ifstream in(rec.FileName, std::ios::binary);
    if (!in) return HdiNoFile;
    Reader r(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));

    unsigned headerLength = 0;
    std::string text;
    if (!r.Byte(headerLength)) return HdiNoHeaderLength;
    if (!r.Take(headerLength, text)) return HdiShortHeader;
    if (DecodeHdiText(text) != rec.Header) return HdiOtherProgram;

    unsigned count = 0;
    if (!r.Byte(count)) return HdiNoCount;
    rec.Count = static_cast<std::int32_t>(count);
    for (THdiEntry& e : rec.Entries) e = THdiEntry();

    for (unsigned i = 0; i < count; ++i) {
        unsigned slot = 0;
        if (!r.Byte(slot) || slot >= kHdiSlotCount) return HdiBadIndex;
        THdiEntry& e = rec.Entries[slot];
        if (!r.Take(kHdiReservedBytes, text)) return HdiShortReserved;
        e.Reserved = DecodeHdiText(text);
        unsigned lo = 0, hi = 0;
        if (!r.Byte(lo) || !r.Byte(hi)) return HdiNoPathLength;
        // Low byte first: 0x2C followed by 0x01 gives 300.
        const unsigned length = lo | hi << 8;
        e.PathLength = static_cast<std::int32_t>(length);
        // A slot number may occur twice, and a later entry without a path must not keep the
        // earlier one's.
        e.Path.clear();
        if (length > 0) {
            if (length > kHdiMaxPathBytes || !r.Take(length, text)) return HdiBadPath;
            e.Path = DecodeHdiText(text);
        }
    }
    return HdiOk;
}

}  // namespace qv
