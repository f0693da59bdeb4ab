// Word search in the address list: the dialog "一覧内のワード検索" that takes the word, and the
// search itself, which finds the next shown row with a shown cell that contains the word and
// selects it. The search sees the list only through IWordSearchList, so that it runs without the
// list window.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BookCopy.h"
#include "Table.h"

class QLineEdit;
class QPushButton;

namespace qv {

class TWordSearch : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 45;

    explicit TWordSearch(QWidget* parent = nullptr);

    // The word shown when the dialog opens: caret at its end, the whole text selected.
    void SetWord(const QString& text);
    // After OK: the edit's text without blanks (U+0020 and below) at either end; empty after
    // "検索の解除".
    QString GetWord() const;

    // "検索の解除": empties the word and ends with OK.
    void btnClearClick();

    QLineEdit* edtWord = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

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
    void Prepare(table::Table& adrs, const std::vector<int>& columnIds,
                 const std::function<bool(std::size_t, std::size_t)>& step = {});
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

    std::optional<Basis> basis_;
    bool rowNumber_ = false;
    std::vector<std::int32_t> recNo_;   // ascending
    std::vector<std::size_t> start_;    // of each entry's texts in text_, and the end
    // Every cell text followed by a NUL, in memory that takes big blocks well.
    using TextBlock = std::basic_string<char16_t, std::char_traits<char16_t>, BlockAllocator<char16_t>>;
    TextBlock text_;
};

// The list window's FindWord: visits every row once, from start (wordSearchStart, or the focused
// row when it is -1, or the first row when none is focused) to the end and on from the first row,
// and selects the first row with a cell that contains word (exact, case- and width-sensitive).
// A hit sets wordSearchStart to the row after it and answers true. A row that cannot be read ends
// the search with "アドレス帳が読み出せませんでした  " (error icon, over owner) and false; no hit, no
// rows or an empty word answer false and leave the selection. The wait cursor shows meanwhile.
bool FindWord(IWordSearchList& list, const std::u16string& word, int& wordSearchStart, QWidget* owner);

}  // namespace qv
