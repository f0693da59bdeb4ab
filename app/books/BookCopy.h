// The in-memory copy of the open book that the address list sorts and narrows down, so that a
// change of group, sort order or condition does not walk 100,000 rows of the table:
//
//   - every entry's RecNo and group, read when the copy is loaded;
//   - the order of each sort kind as RecNos in the order of its index, read from that index by the
//     table (so the order is the index's by construction) the first time it is asked;
//   - the fields that narrow-down items and the duplicate display read, each read the first time a
//     condition needs it: every field that one condition lacks comes in one reading of the table.
//     (Reading every field when the book opens would make the open several times slower; the list
//     window reads them ahead in parts instead, once it shows: see ReadAhead.)
//
// Whatever the copy holds belongs to one state of the table: before it reads more, it checks that
// the table has not changed since it was loaded, and when it has, it starts again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/books/AdrsListDefs.h"
#include "app/books/BlockMemory.h"
#include "app/books/EntryFields.h"
#include "platform/table/Table.h"

namespace qv {

// What tells whether a table changed since it was read (the table layer's change stamp).
using TBookStamp = table::Table::ChangeStamp;

class TBookCopy {
public:
    // One entry of the copy. A field the copy has not read reads as empty (0 for the numbers).
    class Entry final : public TEntryView {
    public:
        Entry(const TBookCopy& copy, std::size_t row) : copy_(&copy), row_(row) {}
        std::int32_t RecNo() const override { return copy_->recNo_[row_]; }
        std::int32_t Group() const override { return copy_->group_[row_]; }
        std::int32_t TelDiv() const override { return copy_->telDiv_.empty() ? 0 : copy_->telDiv_[row_]; }
        bool PrivCorp() const override { return !copy_->privCorp_.empty() && copy_->privCorp_[row_] != 0; }
        std::string_view Text(EntryText field) const override {
            const TextPlace place = copy_->places_[static_cast<std::size_t>(field)];
            return place.pass == kNotRead ? std::string_view() : copy_->passes_[place.pass].At(row_, place.slot);
        }

    private:
        const TBookCopy* copy_;
        std::size_t row_;
    };

    // Forgets everything, the table too.
    void Clear();
    // Reads the RecNos and groups of the open address table and keeps the table for what is asked
    // later. The table is left on its primary index. Table errors pass to the caller, with the
    // copy left empty.
    void Load(table::Table& adrs);
    // True when the copy was read from this table and the table has not changed since.
    bool IsCurrent(const table::Table& adrs) const;
    // The load reads the group index alone, not the rows, which are the whole file. This reads
    // the rows themselves (as the load once did), up to `rows` of them a call, so that a damaged
    // page is found soon after the load all the same: the table's error passes to the caller.
    // True once every row of the table has been read (a load again of the same table keeps what
    // was read; Clear forgets it).
    bool ReadRows(std::size_t rows);
    // Makes sure the copy holds the fields; when the table has changed, loads it again first.
    void Require(const TFieldNeeds& needs);
    // Reads, up to `rows` entries a call, the fields of needs that the copy lacks, so that a later
    // Require finds them at hand; a change of the table between calls starts the reading again.
    // True once they are all at hand. Table errors pass to the caller.
    bool ReadAhead(const TFieldNeeds& needs, std::size_t rows);
    // Copy rows in the ascending order of a sort kind (0..15), the order of the table's index
    // (ties by RecNo), with the fields of needs at hand; all of one state of the table.
    const TBlockVector<std::uint32_t>& Prepare(int sortType, const TFieldNeeds& needs);
    const TBlockVector<std::uint32_t>& Order(int sortType) { return Prepare(sortType, TFieldNeeds{}); }

    std::size_t Size() const { return recNo_.size(); }
    Entry At(std::size_t row) const { return Entry(*this, row); }
    std::int32_t RecNoAt(std::size_t row) const { return recNo_[row]; }

    static std::optional<TBookStamp> StampOf(const table::Table& adrs);

private:
    // The texts that one reading of the table brought, row after row, so that the fields a
    // condition tests sit side by side: per row, per field of the reading, a length byte (255: a
    // four-byte length follows) and the CP932 bytes.
    struct TextPass {
        std::basic_string<char, std::char_traits<char>, BlockAllocator<char>> bytes;
        TBlockVector<std::uint32_t> starts;  // of each row's texts
        static std::size_t Length(const char*& p) {
            std::size_t n = static_cast<unsigned char>(*p++);
            if (n == 255) {
                n = 0;
                for (int i = 0; i < 4; ++i) n |= std::size_t{static_cast<unsigned char>(*p++)} << (8 * i);
            }
            return n;
        }
        std::string_view At(std::size_t row, std::size_t slot) const {
            const char* p = bytes.data() + starts[row];
            for (std::size_t i = 0; i < slot; ++i) p += Length(p);
            const std::size_t n = Length(p);
            return std::string_view(p, n);
        }
        void Append(std::string_view text);
    };
    static constexpr std::uint8_t kNotRead = 0xFF;
    struct TextPlace {
        std::uint8_t pass = kNotRead;
        std::uint8_t slot = 0;
    };

    enum class Read { Done, Changed };

    // A reading of fields that may go on over several calls, every part one statement of its own.
    struct FieldReading {
        TFieldNeeds fields;
        std::vector<int> columns;        // RecNo, then TelDiv, PrivCorp and the texts asked for
        std::size_t telDivColumn = 0, privCorpColumn = 0, firstText = 0;
        std::vector<std::size_t> texts;  // the EntryText of each text column
        std::vector<std::int32_t> telDiv;
        std::vector<std::uint8_t> privCorp;
        TextPass pass;
        std::size_t row = 0;  // the copy's rows read so far
    };
    FieldReading StartReading(const TFieldNeeds& fields) const;
    // Reads on up to maxRows rows; Changed when the table's rows are not the copy's.
    Read ContinueReading(FieldReading& reading, std::size_t maxRows);
    // Takes a finished reading's fields into the copy.
    void KeepReading(FieldReading&& reading);

    // Reads what needs asks and the copy lacks; Changed when the table's rows are not the copy's.
    Read ReadMissing(const TFieldNeeds& needs);

    void ClearData();
    // Loads again when the table changed since the copy was read.
    void Revalidate();
    void LoadBase();
    // What of needs the copy has not read.
    TFieldNeeds MissingOf(const TFieldNeeds& needs) const;
    Read LoadOrder(int sortType, TBlockVector<std::uint32_t>& order);
    // The row of a RecNo; -1 when the copy has none.
    std::int64_t RowOf(std::int32_t recNo) const;

    table::Table* table_ = nullptr;
    std::optional<TBookStamp> stamp_;
    std::optional<std::int64_t> rowsFrom_;  // the key at which ReadRows goes on; none: all read
    TBlockVector<std::int32_t> recNo_, group_;
    std::vector<std::int32_t> telDiv_;
    std::vector<std::uint8_t> privCorp_;
    std::vector<TextPass> passes_;
    std::array<TextPlace, kEntryTextCount> places_{};
    std::array<std::optional<TBlockVector<std::uint32_t>>, kAdrsListSortCount> orders_;
    TFieldNeeds loaded_;
    std::optional<FieldReading> ahead_;  // ReadAhead's reading under way
};

}  // namespace qv
