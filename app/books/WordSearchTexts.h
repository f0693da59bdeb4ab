// The list window's word search: it finds the next shown row with a shown cell that contains the
// word and selects it. The search sees the list only through IWordSearchList, so that it runs
// without the list window; the texts it looks through are kept for every entry of the open book
// between searches (TWordSearchTexts).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/books/AdrsListDefs.h"
#include "app/books/BookCopy.h"
#include "app/books/RecordAccess.h"
#include "platform/table/Table.h"

class QWidget;

namespace qv {

// The list as the search reads it.
class IWordSearchList {
public:
    virtual ~IWordSearchList() = default;
    virtual int RowCount() const = 0;
    // The focused row, -1 when none.
    virtual int FocusedRow() const = 0;
    // The texts the row shows in its shown columns, in the order the list shows them, without the
    // symbol column (never searched); nullopt when the row's entry cannot be read.
    virtual std::optional<std::vector<std::u16string>> ShownCells(int row) = 0;
    // Whether one of those texts contains word; nullopt when the row's entry cannot be read. A list
    // that keeps the texts at hand answers without building them for each row.
    virtual std::optional<bool> RowContains(int row, std::u16string_view word);
    // Selects row alone, focuses it and scrolls it into view.
    virtual void SelectRow(int row) = 0;
};

// Columns whose deciphered number the word search never sees while the numbers are masked.
bool IsMyNumberColumn(int id);

// The texts the word search looks through, for every entry of the open book: what the cells of
// the shown columns show, each entry's texts side by side. Building them takes one reading of the
// table; they are kept for the next search while the table, the columns and what the cells show
// (group names, masked numbers, the protect key) stay the same.
class TWordSearchTexts {
public:
    // Reads the texts of columnIds (Ids of the list's columns in the order shown; the symbol
    // column is never searched, the "No." column follows the row) unless they are at hand.
    // step(done, total) is called now and then; table errors pass to the caller and leave nothing.
    // A reading that ReadAhead left under way goes on where it stands.
    void Prepare(table::Table& adrs, const std::vector<int>& columnIds,
                 const std::function<bool(std::size_t, std::size_t)>& step = {});
    // Reads the same texts up to `rows` entries a call, so that they are read while the window
    // waits for the user; a change of the table or of what the cells show between calls starts
    // the reading again. True once they are at hand. Table errors pass to the caller.
    bool ReadAhead(table::Table& adrs, const std::vector<int>& columnIds, std::size_t rows);
    // Whether entry recNo, shown as row rowIndex, shows word in a cell; nullopt when the book as
    // read has no such entry.
    std::optional<bool> Contains(std::int32_t recNo, int rowIndex, std::u16string_view word) const;
    void Clear();
    std::size_t Size() const { return recNo_.size(); }

private:
    struct Basis {
        std::filesystem::path File;
        std::optional<table::Table::ChangeStamp> Stamp;
        std::vector<int> Columns;
        std::array<std::string, 11> GroupNames;
        bool Masked = false;
        std::string ProtectKey;
        bool operator==(const Basis&) const = default;
    };
    static Basis BasisOf(const table::Table& adrs, const std::vector<int>& columnIds);

    // Every cell text followed by a NUL, in memory that takes big blocks well.
    using TextBlock = std::basic_string<char16_t, std::char_traits<char16_t>, BlockAllocator<char16_t>>;
    // A reading of the texts that may go on over several calls, every part one statement of its own.
    struct Reading {
        Basis basis;
        bool rowNumber = false;
        std::vector<int> columns;   // the columns that come from the entry
        std::vector<int> read;      // RecNo and the fields they read
        std::vector<int> columnOf;  // by field number, its place in read
        TCellFields fields;
        std::size_t total = 0;      // entries of the table when the reading started
        std::int64_t next;          // the key the next part starts at
        std::vector<std::int32_t> recNos;
        std::vector<std::size_t> starts;
        TextBlock text;
    };
    enum class Part { More, Done, Stopped };
    static Reading StartReading(table::Table& adrs, const std::vector<int>& columnIds, Basis basis);
    static Part ContinueReading(table::Table& adrs, Reading& reading, std::size_t maxRows,
                                const std::function<bool(std::size_t, std::size_t)>& step);
    void KeepReading(Reading&& reading);
    // Starts a reading for basis unless one is under way for it; the texts kept for another
    // basis are let go.
    Reading& ReadingFor(table::Table& adrs, const std::vector<int>& columnIds, Basis basis);

    // Reads on up to maxRows entries; true when the texts are then at hand.
    bool ReadOn(table::Table& adrs, const std::vector<int>& columnIds, Basis basis, std::size_t maxRows,
                const std::function<bool(std::size_t, std::size_t)>& step);

    std::optional<Basis> basis_;
    bool rowNumber_ = false;
    std::vector<std::int32_t> recNo_;   // ascending
    std::vector<std::size_t> start_;    // of each entry's texts in text_, and the end
    TextBlock text_;
    std::optional<Reading> reading_;
};

// The Ids of the columns the word search looks through: the shown ones (slots of settings'
// columns, in the order shown) but the symbol column.
std::vector<int> WordSearchColumns(const TAdrsListSettings& settings, const std::vector<int>& shown);

// What the list window reads while it waits for the user, `rows` entries a call, so that the first
// search and narrow-down find it at hand: the rows themselves (a damaged page shows soon after the
// open), every field a narrow-down can test, and the word search's texts of columnIds. True once
// all of it is at hand. Table errors pass to the caller.
bool ReadListAhead(TBookCopy& copy, TWordSearchTexts& texts, table::Table& adrs, const std::vector<int>& columnIds,
                   std::size_t rows);

// The list window's FindWord: visits every row once, from start (wordSearchStart, or the focused
// row when it is -1, or the first row when none is focused) to the end and on from the first row,
// and selects the first row with a cell that contains word (exact, case- and width-sensitive).
// A hit sets wordSearchStart to the row after it and answers true. A row that cannot be read ends
// the search with "アドレス帳が読み出せませんでした  " (error icon, over owner) and false; no hit, no
// rows or an empty word answer false and leave the selection. The wait cursor shows meanwhile.
bool FindWord(IWordSearchList& list, const std::u16string& word, int& wordSearchStart, QWidget* owner);

}  // namespace qv
