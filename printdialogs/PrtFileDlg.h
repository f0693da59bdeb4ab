// What the open and save dialogs of the print-data files share: the list of one kind's files with
// their dates, and deleting and renaming them in place (buttons, pop-up menu, Delete and F2).
#pragma once

#include <cstdint>
#include <string>

#include <QDialog>

#include "printdialogs/core/EditorContracts.h"
#include "printdialogs/core/PrtData.h"

class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class TPrintDataFileDialog : public QDialog, public IPrintDataFileDialog {
    Q_OBJECT
public:
    // Shown modally (the editors' contract).
    int Execute() override { return exec(); }
    // Address-side editor only: 0 postcard, 1 envelope (the help context).
    void SetPaperKind(std::uint8_t kind);
    // Lists the files of kind 0-3.
    void SetFileKind(std::uint8_t kind);
    // The title open in the editor (CP932): remembered and selected when listed.
    virtual void SetCurrentTitle(const std::string& title);
    virtual std::string GetTitle() const = 0;
    bool FilesChanged() const { return files_.FilesChanged; }

    // Lists the kind's files from folder instead of the data folder's (tests).
    void SetFolder(const std::filesystem::path& folder) { files_.SetFolder(folder); }
    TPrintDataFiles& Files() { return files_; }
    QTreeWidget* List() const { return lvFiles_; }
    int SelectedIndex() const;
    void SelectIndex(int index);

    // The commands of the buttons, the pop-up menu and the keys.
    void DeleteSelected();
    void RenameSelected();
    // The end of a caption edit with text (CP932); the editor opens again after some refusals.
    void RenameEntry(int index, const std::string& text);

protected:
    explicit TPrintDataFileDialog(QWidget* owner);
    // Builds the list, its buttons and menu into the dialog's layout (called by the derived dialog).
    QWidget* BuildFileList();
    void FillList();
    virtual void SelectionChanged() {}
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ShowInfo(const std::string& text);
    bool Editing() const { return editingRow_ >= 0; }

    TPrintDataFiles files_;
    QTreeWidget* lvFiles_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
    QPushButton* btnRename_ = nullptr;

private:
    void UpdateButtons();
    void ItemEdited(QTreeWidgetItem* item);
    void EditAgain(int index);

    QMenu* popup_ = nullptr;
    int editingRow_ = -1;
    bool filling_ = false;
};

// Builds the OK and Cancel row of a file dialog; ok receives the OK button.
QWidget* MakeFileDialogButtons(QDialog& dialog, QPushButton** ok);

}  // namespace qv
