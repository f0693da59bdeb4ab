// Group names of an address book: every entry belongs to one of ten groups or to none. The names
// are kept per book in the book folder's Group.dat; in memory they are the program's group-name
// table (index 0 "指定なし", 1 to 10 the open book's groups). TGruopEdit is the dialog in which
// the user renames the ten groups.
#pragma once

#include <QDialog>

#include <array>
#include <filesystem>
#include <string>

class QLineEdit;
class QPushButton;

namespace qv {

// 11 CP932 texts: [0] "指定なし", [1]..[10] the group names.
using GroupNames = std::array<std::string, 11>;

inline constexpr std::size_t kGroupNameBytes = 20;

// The group names of the book in bookFolder (its Group.dat); defaults グループ１..グループ１０.
GroupNames ReadGroupNames(const std::filesystem::path& bookFolder);

// Writes names[1]..[10] into bookFolder's Group.dat. False when it could not be saved.
bool SaveGroupNames(const std::filesystem::path& bookFolder, const GroupNames& names);

class TGruopEdit : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 43;  // shared with the keyword items' names

    // names is the program's group-name table, changed in place after OK; bookFolder the open
    // book's folder.
    TGruopEdit(QWidget* parent, GroupNames& names, std::filesystem::path bookFolder);

    // After OK: whether any name differs from what the table held before.
    bool Changed() const { return changed_; }

    // The dialog's commands, callable without a screen.
    void btnOkClick();
    // Leaving edit n (1..10): a text longer than 20 bytes is cut.
    void CutEdit(int n);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int Tell(const std::string& text);
    void FocusEnd(QLineEdit* edit);

    GroupNames& names_;
    std::filesystem::path bookFolder_;
    bool changed_ = false;
    std::array<QLineEdit*, 11> edtGroup{};  // [1]..[10]
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

}  // namespace qv
