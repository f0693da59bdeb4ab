// "テキストファイルの取り込み": brings entries from a comma-separated text file into the open
// address book. This window chooses the file, reads its first line as the list of its columns and
// lets the user assign columns and fixed values to the 79 import items (ImportAssignment.h holds
// the rules; the window shows them and forwards the commands). The run itself is handed to the
// import run installed with SetImportRun; the window ends with OK only after a completed run.
//
// Settings, section FILE IMPORT of the settings file: Left and Top (96-dpi units, written when the
// window goes) and the choices of ImportSettings, written only after a completed run.
#pragma once

#include <QColor>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>

#include "dataexchange/textmodel/ImportAssignment.h"
#include "dataexchange/textmodel/ImportSource.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace qv {

class TFileImport : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 66;

    explicit TFileImport(QWidget* owner);
    // The filters of the file choice: text and CSV files together first, as most files to import
    // are one or the other, then each of them and every file.
    static QStringList FileFilters();
    ~TFileImport() override;

    const ImportAssignment& Assignment() const { return assign_; }
    // The file whose first line was last read (empty until one was).
    const QString& ImportFile() const { return importFile_; }
    bool FileLoaded() const { return assign_.FileLoaded(); }

    // The import run: called by 取り込み; answers true when the run completed, and the window
    // then keeps its choices and ends with OK. None installed: the button does nothing.
    using ImportRun = std::function<bool(TFileImport&)>;
    void SetImportRun(ImportRun run) { importRun_ = std::move(run); }
    // The choices as the controls give them, the file being the edit's trimmed text.
    ImportSettings CurrentSettings() const;
    // Writes CurrentSettings to FILE IMPORT; false when the settings file could not be written.
    bool SaveImportSettings();

    // The dialogs the window opens, replaceable by tests. constantInput answers the value (trimmed)
    // or nothing for Cancel; chooseFile the chosen file or an empty text.
    std::function<std::optional<QString>(int maxBytes)> constantInput;
    std::function<void(const QStringList& parts)> partsView;
    std::function<QString(const QString& folder, const QString& file)> chooseFile;

    // ---- the commands ----
    bool LoadSourceFile(const QString& name);
    void edtFileEnter();
    void bbtnBrowseFileClick();
    void bbtnSetClick();
    void bbtnAddClick();
    void bbtnConstClick();
    void bbtnDeleteClick();
    void bbtnRowClearClick();
    void bbtnAllClearClick();
    void bbtnUpClick();
    void bbtnDownClick();
    void bbtnAllSetClick();
    void pmiSetViewClick();
    void btnImportClick();
    // The source list's current column onto the current item: Set or Add, whichever is shown.
    void SetOrAddCurrentColumn();
    // Makes item (1-79) the item grid's current row.
    void SelectItem(int item);
    // Makes column (0-based) the source list's current row.
    void SelectColumn(int column);
    // A column dropped on an item row.
    void DropColumn(int column, int item);

    QLineEdit* edtFile = nullptr;
    QPushButton* bbtnBrowseFile = nullptr;
    QRadioButton* rbImportUpdate = nullptr;
    QRadioButton* rbImportAdd = nullptr;
    QTableWidget* sgDest = nullptr;
    QTableWidget* sgSrc = nullptr;
    QPushButton* bbtnSet = nullptr;
    QPushButton* bbtnAdd = nullptr;
    QPushButton* bbtnConst = nullptr;
    QPushButton* bbtnDelete = nullptr;
    QPushButton* bbtnRowClear = nullptr;
    QPushButton* bbtnAllClear = nullptr;
    QPushButton* bbtnUp = nullptr;
    QPushButton* bbtnDown = nullptr;
    QPushButton* bbtnAllSet = nullptr;
    QRadioButton* rbCustomCode = nullptr;
    QRadioButton* rbRecNo = nullptr;
    QComboBox* cbxMatchingFileItem = nullptr;
    QCheckBox* chkSkipRecord = nullptr;
    QCheckBox* chkNotAutoSupplement = nullptr;
    QCheckBox* chkSetCorp = nullptr;
    QRadioButton* rbAll = nullptr;
    QRadioButton* rbNoName = nullptr;
    QCheckBox* chkPriorityClass = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnCancel = nullptr;
    QProgressBar* pgbarImport = nullptr;
    QMenu* pmDest = nullptr;
    QAction* pmiSetView = nullptr;
    QAction* pmiRowClear = nullptr;
    QAction* pmiAllClear = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void LoadImportPosition();
    void SaveImportPosition();
    void LoadImportSettings();
    void DisableMatching();
    void ShowAssignment();
    void ShowButtons();
    void SelectMatchingColumn();
    void rbImportTypeClick();
    void rbMatchingItemClick();
    void chkSetCorpClick();
    void UpdateCaptionColours();
    void RestoreFileEdit();
    void ShowDestMenu(const QPoint& pos);
    int Message(const std::string& text, unsigned flags);

    ImportAssignment assign_;
    QString importFile_;
    // The folder of the file chosen last, here or in an earlier run (the settings' file, even when
    // it is gone): where the file choice starts when the file edit names no folder that is there.
    std::filesystem::path lastFolder_;
    bool syncing_ = false;
    ImportRun importRun_;
};

// The colour a part's text is drawn in on the item grid (selected: in the selected row), or
// nothing for the grid's own colour: fixed values blue (aqua), unnamed columns red (yellow).
std::optional<QColor> ImportPartTextColour(ImportPartKind kind, bool selected);

// The window over the program's list window (what the form factory makes).
QWidget* MakeFileImport(QWidget* owner);

}  // namespace qv
