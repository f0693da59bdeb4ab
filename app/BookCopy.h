// The in-memory copy of the open book that the address list sorts and narrows down: for every entry
// its RecNo, group, the sort keys of the sixteen sort kinds and the fields the narrow-down items and
// the duplicate display read. Walking 100,000 rows of the table for every change of group, sort or
// condition would be slow; the copy is read once and again only when the table has changed.
//
// Orders are those of the table's indexes, which the copy reproduces: the CP932 bytes of the key
// fields one after the other (a-z folded for a case-insensitive index), ties by RecNo.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AdrsListDefs.h"
#include "EntryFields.h"

namespace qv {

namespace table {
class Table;
}

// What tells whether a table changed since it was read: the engine's change counter of the file
// (moved by every commit of any connection) and the writes of the table's own connection.
struct TBookStamp {
    std::uint32_t FileCounter = 0;
    std::int64_t OwnChanges = 0;
    bool operator==(const TBookStamp&) const = default;
};

// Memory for the copy's large arrays. A book of 100,000 entries takes tens of megabytes that are
// written once, page by page; big blocks ask the system for huge pages, which saves most of the
// cost of touching them the first time.
void* AllocateBlock(std::size_t bytes);
void FreeBlock(void* block, std::size_t bytes);

template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { FreeBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BlockAllocator<U>&) const {
        return true;
    }
};

class TBookCopy {
public:
    class Entry final : public TEntryView {
    public:
        Entry(const TBookCopy& copy, std::size_t row) : copy_(&copy), row_(row) {}
        std::int32_t RecNo() const override { return copy_->recNo_[row_]; }
        std::int32_t Group() const override { return copy_->group_[row_]; }
        std::int32_t TelDiv() const override { return copy_->telDiv_[row_]; }
        bool PrivCorp() const override { return copy_->privCorp_[row_] != 0; }
        std::string_view Text(EntryText field) const override {
            return copy_->texts_[static_cast<std::size_t>(field)].At(row_);
        }

    private:
        const TBookCopy* copy_;
        std::size_t row_;
    };

    void Clear();
    // Reads every entry of the open address table in primary order; the table is left on its
    // primary index. Table errors pass to the caller, with the copy left empty.
    void Load(table::Table& adrs);
    // True when the copy was read from this table and the table has not changed since.
    bool IsCurrent(const table::Table& adrs) const;
    // Adds one entry at the end (the copy keeps primary order only when entries come in it).
    void Append(const TEntryView& entry);

    std::size_t Size() const { return recNo_.size(); }
    Entry At(std::size_t row) const { return Entry(*this, row); }
    std::int32_t RecNoAt(std::size_t row) const { return recNo_[row]; }

    // Copy rows in the ascending order of a sort kind (0..15), worked out once per copy.
    const std::vector<std::uint32_t>& Order(int sortType);

    static std::optional<TBookStamp> StampOf(const table::Table& adrs);

private:
    struct TextColumn {
        std::basic_string<char, std::char_traits<char>, BlockAllocator<char>> bytes;
        std::vector<std::uint32_t, BlockAllocator<std::uint32_t>> ends;
        std::string_view At(std::size_t row) const {
            const std::uint32_t b = row ? ends[row - 1] : 0;
            return std::string_view(bytes).substr(b, ends[row] - b);
        }
        void Push(std::string_view s) {
            bytes += s;
            ends.push_back(static_cast<std::uint32_t>(bytes.size()));
        }
    };

    bool LoadDirect(table::Table& adrs);
    void LoadByWalk(table::Table& adrs);
    static void AppendCp932(TextColumn& column, std::string_view utf8);

    std::vector<std::int32_t> recNo_, group_, telDiv_;
    std::vector<std::uint8_t> privCorp_;
    std::array<TextColumn, kEntryTextCount> texts_;
    std::array<std::optional<std::vector<std::uint32_t>>, kAdrsListSortCount> orders_;
    std::string file_;
    std::optional<TBookStamp> stamp_;
};

}  // namespace qv
