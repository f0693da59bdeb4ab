#include "platform/table/Collation.h"

#include <sqlite3.h>

#include <cstdint>

#include "platform/text/Cp932.h"

namespace qv::table {
namespace {

// The CP932 bytes of a UTF-8 text, one at a time.
class Cp932Bytes {
public:
    Cp932Bytes(std::string_view s, bool noCase) : s_(s), noCase_(noCase) {}

    // The next byte (0-255), or -1 at the end. Characters that have no CP932 code give 0x100 followed
    // by their UTF-8 bytes, so that they sort after every CP932 byte and among themselves by code.
    int Next() {
        if (pending_ >= 0) {
            const int b = pending_;
            pending_ = -1;
            return b;
        }
        if (raw_ > 0) {
            --raw_;
            return 0x100 + static_cast<unsigned char>(s_[pos_++]);
        }
        if (pos_ >= s_.size()) return -1;
        const auto c = static_cast<unsigned char>(s_[pos_]);
        if (c < 0x80) {
            ++pos_;
            return (noCase_ && c >= 'a' && c <= 'z') ? c - 32 : c;
        }
        std::size_t len = 1;
        const auto cp = cp932::DecodeUtf8At(s_, pos_, len);
        const std::uint16_t code = cp ? cp932::EncodeCodePoint(*cp) : 0;
        if (code == 0) {
            raw_ = len - 1;
            return 0x100 + static_cast<unsigned char>(s_[pos_++]);
        }
        pos_ += len;
        if (code > 0xFF) {
            pending_ = code & 0xFF;
            return code >> 8;
        }
        return (noCase_ && code >= 'a' && code <= 'z') ? code - 32 : code;
    }

private:
    std::string_view s_;
    bool noCase_;
    std::size_t pos_ = 0;
    int pending_ = -1;
    std::size_t raw_ = 0;
};

int Compare(std::string_view a, std::string_view b, bool noCase) {
    // Equal leading bytes are equal characters: skip them, back to the start of the character in
    // which they end (a UTF-8 continuation byte is 10xxxxxx).
    std::size_t same = 0;
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    while (same < n && a[same] == b[same]) ++same;
    if (same == a.size() && same == b.size()) return 0;
    // A text that ends where the other goes on sorts first; two ASCII characters that differ are
    // their own CP932 bytes (the telephone numbers and postal codes of an index, most of the time).
    if (same == a.size()) return -1;
    if (same == b.size()) return 1;
    {
        unsigned x = static_cast<unsigned char>(a[same]), y = static_cast<unsigned char>(b[same]);
        if (x < 0x80 && y < 0x80) {
            if (noCase) {
                if (x >= 'a' && x <= 'z') x -= 32;
                if (y >= 'a' && y <= 'z') y -= 32;
            }
            if (x != y) return x < y ? -1 : 1;
        }
    }
    const std::string_view longer = same < a.size() ? a : b;
    while (same > 0 && (static_cast<unsigned char>(longer[same]) & 0xC0) == 0x80) --same;
    Cp932Bytes x(a.substr(same), noCase);
    Cp932Bytes y(b.substr(same), noCase);
    for (;;) {
        const int p = x.Next();
        const int q = y.Next();
        if (p != q) return p < q ? -1 : 1;
        if (p < 0) return 0;
    }
}

int Collate(void* noCase, int aLen, const void* a, int bLen, const void* b) {
    return Compare(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(aLen)),
                   std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(bLen)),
                   noCase != nullptr);
}

int kNoCaseTag;

}  // namespace

int CompareUtf8AsCp932(std::string_view a, std::string_view b, bool noCase) { return Compare(a, b, noCase); }

bool RegisterCollations(sqlite3* db) {
    return sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, nullptr, Collate, nullptr) == SQLITE_OK &&
           sqlite3_create_collation_v2(db, kCollationNoCase, SQLITE_UTF8, &kNoCaseTag, Collate, nullptr) ==
               SQLITE_OK;
}

}  // namespace qv::table
