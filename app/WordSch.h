// Word search in the address list: the dialog "一覧内のワード検索" that takes the word, and the
// search itself, which finds the next shown row with a shown cell that contains the word and
// selects it. The search sees the list only through IWordSearchList, so that it runs without the
// list window.
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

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
    // Selects row alone, focuses it and scrolls it into view.
    virtual void SelectRow(int row) = 0;
};

// The list window's FindWord: visits every row once, from start (wordSearchStart, or the focused
// row when it is -1, or the first row when none is focused) to the end and on from the first row,
// and selects the first row with a cell that contains word (exact, case- and width-sensitive).
// A hit sets wordSearchStart to the row after it and answers true. A row that cannot be read ends
// the search with "アドレス帳が読み出せませんでした  " (error icon, over owner) and false; no hit, no
// rows or an empty word answer false and leave the selection. The wait cursor shows meanwhile.
bool FindWord(IWordSearchList& list, const std::u16string& word, int& wordSearchStart, QWidget* owner);

}  // namespace qv
