#include "BookCopy.h"

#include <sqlite3.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <fstream>

#include "Cp932.h"
#include "DBInfo.h"
#include "Table.h"

namespace qv {

namespace {

struct SortKey {
    EntryText field;
    bool noCase;
};

std::optional<EntryText> TextFieldNamed(std::string_view name) {
    for (std::size_t i = 0; i < kEntryTextCount; ++i)
        if (table::EqualNoCase(name, kEntryTextFieldNames[i])) return static_cast<EntryText>(i);
    return std::nullopt;
}

// The key fields of a sort kind's index, as the table definition gives them; empty for the primary
// index (RecNo).
std::vector<SortKey> SortKeysOf(int sortType) {
    std::vector<SortKey> keys;
    const TAdrsListSortItem* item = AdrsListSortItem(sortType);
    if (!item || item->IndexName.empty()) return keys;
    const table::IndexDef* index = AdrsTableDef().FindIndex(item->IndexName);
    if (!index) return keys;
    for (const auto& name : index->fields)
        if (auto f = TextFieldNamed(name)) keys.push_back({*f, (index->options & table::ixCaseInsensitive) != 0});
    return keys;
}

// The first eight bytes of a key as a big-endian number (folded like the index), so that most
// comparisons of a sort need not look at the texts.
std::uint64_t Prefix(std::string_view s, bool noCase) {
    std::uint64_t v = 0;
    std::size_t i = 0;
    bool trail = false;
    for (; i < 8 && i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (trail) {
            trail = false;
        } else if (cp932::IsLeadByte(c)) {
            trail = true;
        } else if (noCase && c >= 'a' && c <= 'z') {
            c = static_cast<unsigned char>(c - 'a' + 'A');
        }
        v = (v << 8) | c;
    }
    return v << (8 * (8 - i));
}

int CompareKey(std::string_view a, std::string_view b, bool noCase) {
    return noCase ? cp932::CompareBytesNoCase(a, b) : cp932::CompareBytes(a, b);
}

// Appends a stored UTF-8 text in CP932, as the table gives it: a character CP932 lacks, or a
// broken sequence, becomes '?'.
template <class String>
void AppendCp932Text(String& out, std::string_view utf8) {
    bool ascii = true;
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        out += utf8;
        return;
    }
    if (auto converted = cp932::FromUtf8(utf8)) {
        out += *converted;
        return;
    }
    std::size_t len = 0;
    for (std::size_t pos = 0; pos < utf8.size(); pos += len) {
        const auto cp = cp932::DecodeUtf8At(utf8, pos, len);
        if (!cp) len = 1;
        const std::uint16_t code = cp ? cp932::EncodeCodePoint(*cp) : 0;
        if (code == 0 && !(cp && *cp == 0)) {
            out += '?';
        } else {
            if (code > 0xFF) out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        }
    }
}

}  // namespace

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

void* AllocateBlock(std::size_t bytes) {
    if (bytes < kHugePage / 2) return ::operator new(bytes);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (!block) throw std::bad_alloc();
    ::madvise(block, rounded, MADV_HUGEPAGE);  // a hint: without it the block works the same
    return block;
}

void FreeBlock(void* block, std::size_t bytes) {
    if (bytes < kHugePage / 2)
        ::operator delete(block);
    else
        std::free(block);
}

void TBookCopy::AppendCp932(TextColumn& column, std::string_view utf8) {
    AppendCp932Text(column.bytes, utf8);
    column.ends.push_back(static_cast<std::uint32_t>(column.bytes.size()));
}

void TBookCopy::Clear() {
    recNo_.clear();
    group_.clear();
    telDiv_.clear();
    privCorp_.clear();
    for (auto& c : texts_) {
        c.bytes.clear();
        c.ends.clear();
    }
    for (auto& o : orders_) o.reset();
    file_.clear();
    stamp_.reset();
}

std::optional<TBookStamp> TBookCopy::StampOf(const table::Table& adrs) {
    if (!adrs.Active()) return std::nullopt;
    // The engine's file change counter: 4 bytes, big-endian, at offset 24 of the file header.
    std::ifstream in(adrs.FileName(), std::ios::binary);
    unsigned char header[28];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
    TBookStamp stamp;
    stamp.FileCounter = (std::uint32_t{header[24]} << 24) | (std::uint32_t{header[25]} << 16) |
                        (std::uint32_t{header[26]} << 8) | header[27];
    stamp.OwnChanges = sqlite3_total_changes64(adrs.Handle());
    return stamp;
}

bool TBookCopy::IsCurrent(const table::Table& adrs) const {
    return stamp_ && adrs.FileName().string() == file_ && StampOf(adrs) == stamp_;
}

void TBookCopy::Load(table::Table& adrs) {
    Clear();
    try {
        const auto stamp = StampOf(adrs);
        if (!LoadDirect(adrs)) LoadByWalk(adrs);
        file_ = adrs.FileName().string();
        stamp_ = stamp;
    } catch (...) {
        Clear();
        throw;
    }
}

void TBookCopy::LoadByWalk(table::Table& adrs) {
    if (!adrs.IndexName().empty()) adrs.SetIndexName("");
    const int fRecNo = adrs.FieldNo("RecNo"), fGroup = adrs.FieldNo("Group"), fTelDiv = adrs.FieldNo("TelDiv"),
              fPrivCorp = adrs.FieldNo("PrivCorp");
    std::array<int, kEntryTextCount> fields{};
    for (std::size_t i = 0; i < kEntryTextCount; ++i) fields[i] = adrs.FieldNo(kEntryTextFieldNames[i]);
    for (adrs.First(); !adrs.Eof(); adrs.Next()) {
        recNo_.push_back(adrs.GetInteger(fRecNo));
        group_.push_back(adrs.GetInteger(fGroup));
        telDiv_.push_back(adrs.GetInteger(fTelDiv));
        privCorp_.push_back(adrs.GetBoolean(fPrivCorp) ? 1 : 0);
        for (std::size_t i = 0; i < kEntryTextCount; ++i) texts_[i].Push(adrs.GetString(fields[i]));
    }
}

// The table file keeps the rows in an engine table named by its qv_meta row 'table', one column
// per field under the field's name, text as UTF-8, the RecNo as the rowid (TableFile.cpp). One
// statement over the copy's columns reads them without a row object per entry. False when the
// file does not answer the statement; the caller then walks the table.
bool TBookCopy::LoadDirect(table::Table& adrs) {
    sqlite3* db = adrs.Handle();
    if (!db) return false;
    std::string name;
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM qv_meta WHERE key = 'table'", -1, &s, nullptr) != SQLITE_OK)
            return false;
        if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) == SQLITE_TEXT)
            name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    if (name.empty() || name.find('"') != std::string::npos) return false;
    std::string sql = "SELECT \"RecNo\", \"Group\", \"TelDiv\", \"PrivCorp\"";
    for (const char* field : kEntryTextFieldNames) sql += std::string(", \"") + field + "\"";
    sql += " FROM \"" + name + "\" ORDER BY \"RecNo\"";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return false;
    {
        sqlite3_stmt* c = nullptr;
        std::size_t rows = 0;
        if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM \"" + name + "\"").c_str(), -1, &c, nullptr) == SQLITE_OK &&
            sqlite3_step(c) == SQLITE_ROW)
            rows = static_cast<std::size_t>(sqlite3_column_int64(c, 0));
        sqlite3_finalize(c);
        recNo_.reserve(rows); group_.reserve(rows); telDiv_.reserve(rows); privCorp_.reserve(rows);
        for (std::size_t i = 0; i < kEntryTextCount; ++i) {
            texts_[i].ends.reserve(rows);
            const table::FieldDef& f = adrs.Definition().fields[static_cast<std::size_t>(adrs.FieldNo(kEntryTextFieldNames[i]))];
            texts_[i].bytes.reserve(rows * static_cast<std::size_t>(f.type == table::FieldType::Memo ? 16 : f.width));
        }
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        recNo_.push_back(sqlite3_column_int(s, 0));
        group_.push_back(sqlite3_column_int(s, 1));
        telDiv_.push_back(sqlite3_column_int(s, 2));
        privCorp_.push_back(sqlite3_column_int(s, 3) ? 1 : 0);
        for (std::size_t i = 0; i < kEntryTextCount; ++i) {
            const int col = static_cast<int>(i) + 4;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
            AppendCp932(texts_[i], std::string_view(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, col))));
        }
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        Clear();
        return false;
    }
    return true;
}

void TBookCopy::Append(const TEntryView& entry) {
    recNo_.push_back(entry.RecNo());
    group_.push_back(entry.Group());
    telDiv_.push_back(entry.TelDiv());
    privCorp_.push_back(entry.PrivCorp() ? 1 : 0);
    for (std::size_t i = 0; i < kEntryTextCount; ++i) texts_[i].Push(entry.Text(static_cast<EntryText>(i)));
    for (auto& o : orders_) o.reset();
    stamp_.reset();
}

const std::vector<std::uint32_t>& TBookCopy::Order(int sortType) {
    if (sortType < 0 || sortType >= kAdrsListSortCount) sortType = 0;
    auto& cached = orders_[static_cast<std::size_t>(sortType)];
    if (cached) return *cached;

    const std::vector<SortKey> keys = SortKeysOf(sortType);
    struct Row {
        std::uint64_t prefix;
        std::uint32_t row;
    };
    std::vector<Row> rows(Size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].row = static_cast<std::uint32_t>(i);
        rows[i].prefix = keys.empty() ? 0 : Prefix(texts_[static_cast<std::size_t>(keys[0].field)].At(i), keys[0].noCase);
    }
    std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        for (const SortKey& k : keys) {
            const TextColumn& col = texts_[static_cast<std::size_t>(k.field)];
            if (int c = CompareKey(col.At(a.row), col.At(b.row), k.noCase)) return c < 0;
        }
        return recNo_[a.row] < recNo_[b.row];
    });
    std::vector<std::uint32_t> order(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) order[i] = rows[i].row;
    cached = std::move(order);
    return *cached;
}

}  // namespace qv
