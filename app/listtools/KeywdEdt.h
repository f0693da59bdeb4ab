// The item-name dialogs: the names and input modes of the eight keyword items (TKeywordEdit, here)
// and of the ten protect-memo items (TProtectMemoEdit, PrtctMemoEdt.h), one design with a
// different row count. Both edit the program-wide names and modes and keep them in AdrsList.ini of
// the data folder (sections KEYWORD and PROTECT MEMO, AdrsListDefs.cpp describes the file).
//
// Also the input modes that the entry editor gives the fields.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "app/listwindow/ListWindowTools.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qv {

// ---- input modes ----

inline constexpr int kInputModeCount = 5;
// "全角ひらがな", "全角カタカナ", "全角英数", "半角カタカナ", "半角英数" (CP932).
const std::array<std::string, kInputModeCount>& InputModeNames();
// The stored values of the five modes, in the same order: 6, 8, 5, 7, 1.
inline constexpr std::array<std::uint8_t, kInputModeCount> ImeModeValues = {6, 8, 5, 7, 1};
// The index of a stored value, -1 when it is none of the five.
int InputModeIndex(int storedValue);

// ---- the dialogs ----

inline constexpr std::size_t kItemNameBytes = 12;

// One dialog of the design. The names and modes it edits are the program-wide arrays it is given;
// after OK they and AdrsList.ini hold the new values.
class TItemNameEdit : public QDialog, public IItemNameDialog {
    Q_OBJECT
public:
    // What differs between the two dialogs.
    struct Kind {
        const char* objectName;  // of the dialog
        const char* caption;     // UTF-8
        int helpContext;
        const char* controlName;  // edits edt<name>n, mode lists cbx<name>n
        const char* messagePrefix;  // UTF-8, "キーワード項目"
        const char* section;        // of AdrsList.ini
    };

    TItemNameEdit(QWidget* parent, const Kind& kind, std::span<std::string> names, std::span<std::uint8_t> modes);

    int HelpContext() const { return kind_.helpContext; }
    bool NamesChanged() const override { return namesChanged_; }
    bool ModesChanged() const override { return modesChanged_; }

    // The dialog's commands, callable without a screen.
    void btnOkClick();
    // Leaving edit row (0-based): a text longer than 12 bytes is cut, never inside a character.
    void CutEdit(int row);

    QLineEdit* Edit(int row) const { return edits_[static_cast<std::size_t>(row)]; }
    QComboBox* ModeList(int row) const { return modeLists_[static_cast<std::size_t>(row)]; }
    int RowCount() const { return static_cast<int>(edits_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FocusEnd(QLineEdit* edit);

    Kind kind_;
    std::span<std::string> names_;
    std::span<std::uint8_t> modes_;
    bool namesChanged_ = false;
    bool modesChanged_ = false;
    std::vector<QLineEdit*> edits_;
    std::vector<QComboBox*> modeLists_;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

// "キーワード項目の設定": gKeywordNames and gKeywordModes, section KEYWORD.
class TKeywordEdit : public TItemNameEdit {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 43;
    explicit TKeywordEdit(QWidget* parent = nullptr);
};

}  // namespace qv
