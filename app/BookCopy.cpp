/*
 * Holds the open address table as column arrays in RecNo order, where one row number means the
 * same entry in each loaded column. Load reads just RecNo and group; Require and Prepare add
 * further fields and sort orders when they are first asked for, by one SQL statement or by walking
 * the table. The stamp taken at the start of a read tells later calls whether the table has
 * changed, and if it has, LoadBase drops the columns and orders and begins again.
 */
#include "BookCopy.h"

#include <sqlite3.h>
#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <stdexcept>

#include "Cp932.h"
#include "Table.h"

namespace qv {

namespace {

// The codec's CP932 code of every code point of the basic plane (0: none), asked once, so that the
// conversion of a whole book is a table lookup per character.
const std::uint16_t* EncodeTable() {
    static const std::unique_ptr<std::uint16_t[]> table = [] {
        auto t = std::make_unique<std::uint16_t[]>(0x10000);
        for (char32_t cp = 0; cp < 0x10000; ++cp) t[cp] = cp932::EncodeCodePoint(cp);
        return t;
    }();
    return table.get();
}

// Appends a stored UTF-8 text in CP932, as the table gives it: a character CP932 lacks, or a
// broken sequence (one byte at a time), becomes '?'. CP932 never takes more bytes than UTF-8.
template <class String>
void AppendCp932Text(String& out, std::string_view utf8) {
    const std::uint16_t* encode = EncodeTable();
    const std::size_t start = out.size();
    // Grown to the upper bound first, so that the loop can write through a plain pointer; the last
    // resize cuts off what was not used. The three UTF-8 bytes of あ, for example, need two in
    // CP932.
    out.resize(start + utf8.size());
    char* d = out.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    // Tests the end before it reads, and the conditions below ask for the bytes from left to
    // right, so a sequence cut off at the end of the text is never read past it.
    auto more = [&](std::size_t i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    while (p < end) {
        const unsigned b0 = *p;
        if (b0 < 0x80) {
            *d++ = static_cast<char>(b0);
            ++p;
            continue;
        }
        char32_t cp = 0;
        std::size_t n = 0;
        if ((b0 & 0xE0) == 0xC0 && more(1)) {
            cp = ((b0 & 0x1F) << 6) | (p[1] & 0x3F);
            // An overlong form is refused by leaving n at 0: C0 80 would decode to 0, so each of
            // its two bytes becomes a '?' of its own.
            n = cp >= 0x80 ? 2 : 0;
        } else if ((b0 & 0xF0) == 0xE0 && more(1) && more(2)) {
            // E3 81 82 gives 0x3000 | 0x40 | 0x02 = 0x3042, whose code 0x82A0 is written below as
            // the bytes 82 and A0.
            cp = ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            n = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
        } else if ((b0 & 0xF8) == 0xF0 && more(1) && more(2) && more(3)) {
            cp = ((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            n = cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0;
        }
        // The table ends with the basic plane, so a higher code point must not index it. Its n
        // stays 4, which turns the whole character into one '?' instead of four.
        const std::uint16_t code = n && cp < 0x10000 ? encode[cp] : 0;
        if (code == 0) {
            *d++ = '?';
        } else {
            if (code > 0xFF) *d++ = static_cast<char>(code >> 8);
            *d++ = static_cast<char>(code & 0xFF);
        }
        p += n ? n : 1;
    }
    out.resize(static_cast<std::size_t>(d - out.data()));
}

// Appends one text to a column.
template <class Column>
void PushText(Column& column, std::string_view cp932) {
    column.bytes += cp932;
    // An end is pushed for an empty text too, or the later rows would shift. The texts "ab", ""
    // and "c" give the ends 2, 2 and 3; each text starts where the one before it ended.
    column.ends.push_back(static_cast<std::uint32_t>(column.bytes.size()));
}

// The name under which the table file keeps its rows (TableFile.cpp: the qv_meta row 'table');
// empty when the file does not say, or says something no statement should be built from.
std::string RowTableName(sqlite3* db) {
    std::string name;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM qv_meta WHERE key = 'table'", -1, &s, nullptr) != SQLITE_OK) return name;
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) == SQLITE_TEXT)
        name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    // A table name cannot be bound as a parameter and has to be pasted into the SQL. An empty
    // result makes LoadFieldsDirect give up, and the walk takes over.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return {};
    return name;
}

// Puts the table back on its primary index after a walk of another one, also on an error.
struct PrimaryAgain {
    table::Table& t;
    ~PrimaryAgain() {
        try {
            // This may run while a table error is already unwinding the stack; an exception that
            // left the destructor would end the program.
            if (!t.IndexName().empty()) t.SetIndexName("");
        } catch (...) {
        }
    }
};

}  // namespace

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

void* AllocateBlock(std::size_t bytes) {
    if (bytes < kHugePage / 2) return ::operator new(bytes);
    // Rounds up to whole huge pages, as the size should be a multiple of the alignment: 3,000,000
    // bytes become 4,194,304.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (!block) throw std::bad_alloc();
    ::madvise(block, rounded, MADV_HUGEPAGE);  // a hint: without it the block works the same
    return block;
}

void FreeBlock(void* block, std::size_t bytes) {
    // The size must be the one given to AllocateBlock, and the threshold the same, because
    // together they decide which allocator the block came from.
    if (bytes < kHugePage / 2)
        ::operator delete(block);
    else
        std::free(block);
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
    // Counts the rows this connection has written, including those whose transaction has not yet
    // reached the file's counter.
    stamp.OwnChanges = sqlite3_total_changes64(adrs.Handle());
    return stamp;
}

bool TBookCopy::IsCurrent(const table::Table& adrs) const {
    // Without the test of stamp_, two stamps that could not be read would compare equal and pass
    // for an unchanged table.
    return table_ == &adrs && stamp_ && StampOf(adrs) == stamp_;
}

void TBookCopy::ClearData() {
    recNo_.clear();
    group_.clear();
    telDiv_.clear();
    privCorp_.clear();
    for (auto& c : texts_) {
        c.bytes.clear();
        c.ends.clear();
    }
    // Orders are lists of row numbers and mean nothing once the rows are gone.
    for (auto& o : orders_) o.reset();
    loaded_ = TFieldNeeds{};
    stamp_.reset();
}

void TBookCopy::Clear() {
    ClearData();
    table_ = nullptr;
}

void TBookCopy::Load(table::Table& adrs, LoadPath path) {
    Clear();
    table_ = &adrs;
    path_ = path;
    try {
        LoadBase();
    } catch (...) {
        Clear();
        throw;
    }
}

void TBookCopy::LoadBase() {
    ClearData();
    table::Table& t = *table_;
    // Taken before the rows are read: a change during the reading then leaves an outdated stamp,
    // which the next check notices. Taken afterwards, it would hide that change.
    stamp_ = StampOf(t);
    // Every index holds each entry once: the group index gives RecNo and group without the rows.
    std::vector<std::pair<std::int32_t, std::int32_t>> entries;
    if (const int count = t.RecordCount(); count > 0) entries.reserve(static_cast<std::size_t>(count));
    {
        // The inner block ends the guard's life as soon as the walk is over, so the table is back
        // on its primary index before the sorting starts.
        PrimaryAgain primary{t};
        t.SetIndexName("Group");
        const int fRecNo = t.FieldNo("RecNo"), fGroup = t.FieldNo("Group");
        for (t.First(); !t.Eof(); t.Next()) entries.emplace_back(t.GetInteger(fRecNo), t.GetInteger(fGroup));
    }
    // The walk delivers the entries by group. RowOf's binary search and the row checks of the
    // field loaders rely on ascending RecNo: (7,1), (3,2) becomes the RecNos 3, 7 with the groups
    // 2, 1.
    std::sort(entries.begin(), entries.end());
    recNo_.reserve(entries.size());
    group_.reserve(entries.size());
    for (const auto& [recNo, group] : entries) {
        recNo_.push_back(recNo);
        group_.push_back(group);
    }
}

void TBookCopy::Revalidate() {
    if (table_ && StampOf(*table_) != stamp_) LoadBase();
}

std::int64_t TBookCopy::RowOf(std::int32_t recNo) const {
    // lower_bound stops at the first RecNo not below the wanted one, so equality is checked as
    // well: in 3, 7, 9 the RecNo 7 is row 1, while 8 stops at 9 and gives -1.
    const auto it = std::lower_bound(recNo_.begin(), recNo_.end(), recNo);
    return it != recNo_.end() && *it == recNo ? it - recNo_.begin() : -1;
}

TBookCopy::Read TBookCopy::ReadMissing(const TFieldNeeds& needs) {
    if (!table_) return Read::Done;
    TFieldNeeds missing;
    missing.Texts = needs.Texts & ~loaded_.Texts;
    missing.TelDiv = needs.TelDiv && !loaded_.TelDiv;
    missing.PrivCorp = needs.PrivCorp && !loaded_.PrivCorp;
    if (missing.Texts.none() && !missing.TelDiv && !missing.PrivCorp) return Read::Done;
    const Read r = LoadFields(missing);
    // Marked only after a complete read. The loaders append to the columns, so a field marked too
    // early would be missing rows, and one read twice would have them double.
    if (r == Read::Done) loaded_ |= missing;
    return r;
}

void TBookCopy::Require(const TFieldNeeds& needs) {
    if (!table_) return;
    // A table that changes under the reading is read again from the start, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A reload also drops fields that earlier calls had loaded, and only those in needs are
        // read again. Callers therefore have to name all the fields they are about to use, not
        // just the new ones.
        Revalidate();
        if (ReadMissing(needs) == Read::Done) return;
        LoadBase();
    }
    throw std::runtime_error("the address table changed while it was read");
}

const std::vector<std::uint32_t>& TBookCopy::Prepare(int sortType, const TFieldNeeds& needs) {
    if (sortType < 0 || sortType >= kAdrsListSortCount) sortType = 0;
    // The reference stays good across LoadBase, which empties the slot in place. The list handed
    // to the caller lasts only until the next reload or Clear.
    auto& cached = orders_[static_cast<std::size_t>(sortType)];
    for (int attempt = 0; attempt < 2; ++attempt) {
        Revalidate();
        const auto stamp = stamp_;
        if (!cached) {
            std::vector<std::uint32_t> order;
            if (LoadOrder(sortType, order) == Read::Done) cached = std::move(order);
        }
        // The order and the fields come from separate reads, so the stamp is compared once more
        // after both; a change in between would pair an order with fields of another state of the
        // table.
        if (cached && ReadMissing(needs) == Read::Done && (!table_ || StampOf(*table_) == stamp)) return *cached;
        if (table_) LoadBase();
    }
    throw std::runtime_error("the address table changed while it was read");
}

TBookCopy::Read TBookCopy::LoadFields(const TFieldNeeds& fields) {
    if (path_ == LoadPath::Direct) {
        const Read r = LoadFieldsDirect(fields);
        // Only Failed leads on to the walk. Changed goes back to the caller, since the rows no
        // longer match recNo_ and the base has to be read anew.
        if (r != Read::Failed) return r;
    }
    return LoadFieldsByWalk(fields);
}

// One statement over the fields' columns in RecNo order (the rowid's). Reading them through the
// table's walk works too, but a row object per entry makes it several times slower.
TBookCopy::Read TBookCopy::LoadFieldsDirect(const TFieldNeeds& fields) {
    sqlite3* db = table_->Handle();
    const std::string name = db ? RowTableName(db) : std::string();
    if (name.empty()) return Read::Failed;
    // RecNo is always column 0, for the row check. The fields follow in the order TelDiv,
    // PrivCorp, texts, and the reading loop must take them in that same order.
    std::string sql = "SELECT \"RecNo\"";
    std::vector<std::size_t> texts;
    if (fields.TelDiv) sql += ", \"TelDiv\"";
    if (fields.PrivCorp) sql += ", \"PrivCorp\"";
    for (std::size_t i = 0; i < kEntryTextCount; ++i)
        if (fields.Texts.test(i)) {
            texts.push_back(i);
            sql += std::string(", \"") + kEntryTextFieldNames[i] + "\"";
        }
    sql += " FROM \"" + name + "\" ORDER BY \"RecNo\"";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return Read::Failed;
    }
    const std::size_t n = Size();
    if (fields.TelDiv) telDiv_.reserve(n);
    if (fields.PrivCorp) privCorp_.reserve(n);
    for (std::size_t f : texts) texts_[f].ends.reserve(n);
    std::size_t row = 0;
    int rc;
    bool same = true;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        // Both sides ascend by RecNo, so the first difference shows a change: with 3, 7 in the
        // copy and 3, 5, 7 in the table, row 1 reads 5 instead of 7.
        if (row >= n || sqlite3_column_int(s, 0) != recNo_[row]) {
            same = false;
            break;
        }
        // Counts only the columns that were asked for: with TelDiv and two texts, TelDiv is column
        // 1 and the texts are 2 and 3.
        int col = 1;
        if (fields.TelDiv) telDiv_.push_back(sqlite3_column_int(s, col++));
        if (fields.PrivCorp) privCorp_.push_back(sqlite3_column_int(s, col++) ? 1 : 0);
        for (std::size_t f : texts) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
            TextColumn& c = texts_[f];
            // The length is asked for after the text, so that it is the length of the UTF-8 form.
            // A NULL value has a null pointer and length 0 and is stored as an empty text.
            AppendCp932Text(c.bytes, std::string_view(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, col))));
            c.ends.push_back(static_cast<std::uint32_t>(c.bytes.size()));
            ++col;
        }
        ++row;
    }
    sqlite3_finalize(s);
    const bool done = same && rc == SQLITE_DONE && row == n;
    // A partial column must be emptied, because the walk that may follow appends from row 0.
    if (!done) {
        if (fields.TelDiv) telDiv_.clear();
        if (fields.PrivCorp) privCorp_.clear();
        for (std::size_t f : texts) {
            texts_[f].bytes.clear();
            texts_[f].ends.clear();
        }
    }
    // Another RecNo, a surplus row or an early end means that the table changed; an error from the
    // engine means only that this way of reading failed.
    if (!same || (rc == SQLITE_DONE && row != n)) return Read::Changed;
    return done ? Read::Done : Read::Failed;
}

TBookCopy::Read TBookCopy::LoadFieldsByWalk(const TFieldNeeds& fields) {
    table::Table& t = *table_;
    PrimaryAgain primary{t};
    // The rows are compared with recNo_ one by one, which works only in primary order.
    if (!t.IndexName().empty()) t.SetIndexName("");
    const int fRecNo = t.FieldNo("RecNo");
    const int fTelDiv = t.FieldNo("TelDiv"), fPrivCorp = t.FieldNo("PrivCorp");
    std::vector<std::pair<std::size_t, int>> texts;
    for (std::size_t i = 0; i < kEntryTextCount; ++i)
        if (fields.Texts.test(i)) texts.emplace_back(i, t.FieldNo(kEntryTextFieldNames[i]));
    std::size_t row = 0;
    bool same = true;
    for (t.First(); !t.Eof(); t.Next(), ++row) {
        if (row >= Size() || t.GetInteger(fRecNo) != recNo_[row]) {
            same = false;
            break;
        }
        if (fields.TelDiv) telDiv_.push_back(t.GetInteger(fTelDiv));
        if (fields.PrivCorp) privCorp_.push_back(t.GetBoolean(fPrivCorp) ? 1 : 0);
        for (const auto& [f, field] : texts) PushText(texts_[f], t.GetString(field));
    }
    if (same && row == Size()) return Read::Done;
    if (fields.TelDiv) telDiv_.clear();
    if (fields.PrivCorp) privCorp_.clear();
    for (const auto& [f, field] : texts) {
        texts_[f].bytes.clear();
        texts_[f].ends.clear();
    }
    return Read::Changed;
}

TBookCopy::Read TBookCopy::LoadOrder(int sortType, std::vector<std::uint32_t>& order) {
    order.clear();
    order.reserve(Size());
    const TAdrsListSortItem* item = AdrsListSortItem(sortType);
    if (!table_ || !item || item->IndexName.empty()) {
        // The primary index: the copy's own order.
        for (std::size_t i = 0; i < Size(); ++i) order.push_back(static_cast<std::uint32_t>(i));
        return Read::Done;
    }
    table::Table& t = *table_;
    PrimaryAgain primary{t};
    t.SetIndexName(item->IndexName);
    const int fRecNo = t.FieldNo("RecNo");
    for (t.First(); !t.Eof(); t.Next()) {
        // Turns the index's sequence of RecNos into row numbers: with 3, 7, 9 in the copy, a walk
        // giving 9, 3, 7 yields 2, 0, 1.
        const std::int64_t row = RowOf(t.GetInteger(fRecNo));
        if (row < 0) return Read::Changed;
        order.push_back(static_cast<std::uint32_t>(row));
    }
    // A shorter list means that entries have left the table since the base was read. Prepare keeps
    // the list only on Done, so an incomplete order is never cached.
    return order.size() == Size() ? Read::Done : Read::Changed;
}

}  // namespace qv
