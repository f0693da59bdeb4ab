// The address-book selection dialog: create a book, open another one, and delete, rename and
// reorder books. It works on the program's book list directly: moves change the list at once,
// deletions and renames mark the book in it and are recorded in AdrsOp.ini at once (carried out
// by the folder scan at the next start); all of this stays in effect when the dialog is then
// cancelled. Creating a book creates its folder and its empty table; opening the chosen book is
// the caller's work.
#pragma once

#include <QDialog>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/books/AdrsFolders.h"

class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace qv {

class TAddressSelect : public QDialog {
    Q_OBJECT
public:
    enum Mode { ModeCreate = 0, ModeSwitch = 1, ModeStartUp = 9 };
    static constexpr int kHelpContext = 40;

    // folders is the program's book list (kept by reference and changed in place), adrsPath the
    // data folder's Adrs folder.
    TAddressSelect(QWidget* parent, std::vector<TAdrsFolderInfo>& folders, std::filesystem::path adrsPath);

    // In: the open or proposed book's name. Out: the chosen or created book's name (CP932).
    const std::string& AdrsName() const { return adrsName_; }
    void SetAdrsName(std::string name);
    // After OK: whether a book other than AdrsName's was chosen or created.
    bool Changed() const { return changed_; }

    void SetMode(int mode);
    int ShownMode() const { return shownMode_; }
    void FillList();

    // The dialog's commands, callable without a screen.
    void FormShow();
    void actDeleteExecute();
    void actRenameExecute();
    // Editing of row's caption ended with text. Returns the text the caption goes back into
    // editing with, or nothing when editing is over.
    std::optional<QString> EndRename(int row, const QString& text);
    void actUpExecute();
    void actDownExecute();
    void btnOkClick();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int Ask(const std::string& text, unsigned flags);
    int SelectedRow() const;
    TAdrsFolderInfo* EntryOf(int row);
    void SelectRow(int row);
    void UpdateActions();
    void ChooseRadio(bool newBook);
    void PaintRadios();
    void FocusEditEnd();
    // The name proposed for a new book, selected in edtNew as the dialog opens, so that what the
    // user types replaces it.
    void ProposeName();
    void MoveSelected(int step);
    void OkNewBook();
    void OkOpenBook();

    std::vector<TAdrsFolderInfo>& folders_;
    std::filesystem::path adrsPath_;
    std::string adrsName_;
    bool changed_ = false;
    int mode_ = ModeCreate;
    int shownMode_ = ModeCreate;
    bool showing_ = false;
    // The proposed name stands selected until the user types, or leaves or re-enters the field.
    bool proposing_ = false;

    QRadioButton* rbNew = nullptr;
    QLineEdit* edtNew = nullptr;
    QRadioButton* rbOpen = nullptr;
    QListWidget* lvAdrs = nullptr;
    QAction* actDelete = nullptr;
    QAction* actRename = nullptr;
    QAction* actUp = nullptr;
    QAction* actDown = nullptr;
    QToolButton* bbtnDelete = nullptr;
    QToolButton* bbtnRename = nullptr;
    QToolButton* bbtnUp = nullptr;
    QToolButton* bbtnDown = nullptr;
    QMenu* pmAdrs = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    class RenameDelegate* delegate_ = nullptr;
};

}  // namespace qv
