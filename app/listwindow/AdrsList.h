// The address-book list window, the visible main window of the program. The hidden main form
// shows it modally once the start is done; when it closes, the run ends.
//
// It shows the open book in its list (AdrsListView.h), keeps the row index and serves the other
// windows as their record access, and its menus, tool bar and pop-up menus open every other
// function. It owns the registry of the modeless windows (ListWindowForms.h).
//
// Settings it keeps:
//   Quvarn215.ini  ADRS LIST     Left, Top, Width, Height   96-dpi units; default 960 x 572 centred
//                  DUPLI SEARCH  Item1, Item2               0..4 (compared unsigned), Item2 0 when Item1 is
//                  BASE          Info                       news at start (default true)
//                                AdrsName                   written whenever a book is chosen
//                  UPDATE        UpdateCheck                written with Info after the start
//   AdrsList.ini (data folder)   columns, group and sort choice (AdrsListDefs.h)
//   Search.lst (data folder)     the narrow-down condition (NarrowDown.h)
//   AdrsMng.ini (Adrs folder)    the book order (AdrsFolders.h)
// All but BASE and UPDATE are written when the window is destroyed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "app/books/AdrsListDefs.h"
#include "app/listwindow/ListWindowForms.h"
#include "app/books/NarrowDown.h"
#include "app/books/RecordAccess.h"
#include "app/books/RowIndex.h"
#include "app/books/WordSearchTexts.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QToolBar;
class QTimer;
class QToolButton;
class QWidget;

namespace qv {

class IniFile;

struct TAdrsRecord;
class TAdrsListView;
class TBookCopy;
class TStatusBar;

namespace table {
class Table;
class TableError;
}

class TAddressList : public QDialog {
    Q_OBJECT
public:
    // The window's help context.
    static constexpr int kHelpContext = 38;

    // FormCreate. factory makes the windows the list window opens.
    explicit TAddressList(QWidget* parent = nullptr, TFormFactory& factory = ProgramFormFactory());
    // FormDestroy: keeps the settings and closes the book's table.
    ~TAddressList() override;

    // ---- the window ----

    // The start continued once the window is on the screen: news and update check, the first-start
    // and data-folder messages, the remembered book.
    void ContinueStartup();
    // Opens the book named gAdrsName, after letting the user choose one when chooseFirst.
    void OpenBook(bool chooseFirst);
    bool CloseAllForms() { return windows_.CloseAllForms(); }
    // Before the settings switch to another data folder: keeps the narrow-down condition in the
    // old folder, closes the modeless windows, then keeps the list settings there too. False, with
    // nothing else done, when a window stayed open.
    bool PrepareDataPathSwitch();
    bool ClosePrintEditors(int keep) { return windows_.ClosePrintEditors(keep); }
    void LoadGroupNames();
    // The settings writes of the user's choices answer false, after the message, when the file
    // could not be written.
    bool SaveBookName();
    void SaveBookOrder();
    bool SaveNewsSetting();
    bool SaveDupliItems();
    // The placement and the duplicate choice into an ini about to be written.
    void WritePlacement(IniFile& ini) const;
    void WriteDupliItems(IniFile& ini) const;
    // The window may close only when every modeless window did.
    bool FormCloseQuery();
    // Closing with cancel (actExit, Esc, the main form's close) goes through the close query.
    void reject() override;

    TModelessWindows& Windows() { return windows_; }
    TFormFactory& Factory() { return factory_; }
    // Runs a modal dialog and gives its result; exec() unless a test puts its own runner.
    int RunModal(QDialog& dialog);
    void SetModalRunner(std::function<int(QDialog&)> runner) { modalRunner_ = std::move(runner); }

    // The action of that object name ("actInquiry"), nullptr when there is none.
    QAction* Action(const QString& name) const;
    // Whether the command of an action has its handler in this build; the others stay disabled.
    void SetCommandAvailable(QAction* action, bool available);
    bool IsCommandAvailable(const QAction* action) const;
    // Enables every action by availability and, for the row-dependent ones, by the list's rows.
    void UpdateActionStates();

    // ---- the list's settings and choices ----

    void LoadListSettings();
    void SaveListSettings();
    void FillGroupCombo();
    void FillSortCombo();
    void UpdateSortButton();
    void cbxGroupClick(int index);
    void cbxSortClick(int index);
    void sbtnSortDirectionClick();
    TAdrsListSettings& ListSettings() { return settings_; }

    // ---- rows and record access ----

    // Rebuilds the columns (or only their fit widths), when reload the row index, and resets the list.
    void RefreshList(bool rebuildColumns, bool reload, bool keepScroll);
    void SelectRow(int index, bool exclusive, bool makeVisible);
    bool ReadRecord(int index, TAdrsRecord& data);
    bool ReadRecordByRecNo(int recNo, TAdrsRecord& data);
    bool ReadFirst(TAdrsRecord& data);
    bool ReadPrior(TAdrsRecord& data);
    bool ReadNext(TAdrsRecord& data);
    bool ReadLast(TAdrsRecord& data);
    int IndexOfRecNo(int recNo) const;
    void LoadSenderList();
    void SetSender(int recNo, int senderRecNo);
    void NotifyRecordsChanged(const std::vector<std::int32_t>& recNos) { windows_.RecordsChanged(recNos); }
    void NotifyRecordsDeleted(const std::vector<std::int32_t>& recNos) { windows_.RecordsDeleted(recNos); }
    void UpdateListColor();

    bool IsFirst() const;
    bool IsLast() const;
    int CurrentIndex() const;
    void SetCurrentIndex(int index);
    int GetRecordCount() const;
    int GetSelCount() const;
    bool IsSelected(int index) const;
    void SetSelected(int index, bool select);
    int GetRecNo(int index) const;
    int GetFocusedIndex() const;
    int GetSelectedIndex() const;
    int GetLastSelectedIndex() const;
    int GetSenderCount() const;
    void GetSenderTitle(int index, std::string& title) const;
    int GetSenderRecNo(int index) const;
    int GetColumnCount() const;
    int GetColumnItem(int index) const;

    TRowIndex& Rows() { return *rows_; }
    const std::vector<TSenderItem>& Senders() const { return senders_; }

    // The status panels 3 and 4: selected and shown rows.
    void UpdateStatusCounts();

    // ---- state the commands share ----

    std::array<int, 2> DupliItems{0, 0};
    TNarrowDownCondition NarrowDown;
    QString SearchWord;  // set through SetSearchWord
    int WordSearchStart = -1;
    // The word of the word search: the list draws its occurrences in colour and the next-word
    // command follows it.
    void SetSearchWord(const QString& word);

    // ---- the commands: one handler per action (AdrsListCmd.cpp) ----

    // actCreate (mode 0) and actOpen (mode 1): the book dialog, then the chosen book.
    void actAddressSelectExecute(int mode);
    void actEditGroupExecute();
    void actAdrsCopyExecute();
    void actImportFileExecute();
    void actExportFileExecute();
    void actMarkExportExecute();
    void actInquiryExecute();
    void actDeleteExecute();
    void actBatchChangeExecute();
    void actNameAdrsSearchExecute();
    void actCategorySearchExecute();
    void actNumerSearchExecute();
    void actWordSearchExecute();
    void actWordNextExecute();
    void actAdrsSearchExecute();
    void actDuplicateSearchExecute();
    void actDisableSearchExecute();
    void actCancelSearchExecute();
    void actKeywordEditExecute();
    void actProtectMemoEditExecute();
    void actViewColumnExecute();
    void actInitColumnExecute();
    void actReloadExecute();
    void actLayoutPrintExecute();
    void actLabelPrintExecute();
    void actCardPrintExecute();
    void actDesignPrintExecute();
    void actListPrintExecute();
    void actEnvironmentExecute();
    void actBackupExecute();
    void actRestoreExecute();
    void actOptimizeExecute();
    void actConvertKykbnExecute();
    void actConvertAdrsPosExecute();
    void actRepairIndexExecute();
    void actSwitchAdminModeExecute();
    void actTopicExecute();
    void actInfoExecute();
    void actVersionExecute();

    // The word search over the shown rows from WordSearchStart (WordSearchTexts.h); true on a hit.
    bool FindWord();
    // The texts the word search reads in a row: its shown cells without the symbol column, the
    // My Number columns empty while they are masked; nullopt when the entry cannot be read.
    std::optional<std::vector<std::u16string>> WordSearchCells(int row);
    // The same texts kept for every entry between searches (read again when the book, the columns
    // or what the cells show changed); false when the book cannot be read, and the search then
    // reads row by row.
    bool PrepareWordSearch();
    std::optional<bool> WordSearchContains(int row, std::u16string_view word);

    // ---- controls (object names as the program names them) ----

    QMenuBar* mmMain = nullptr;
    QWidget* pnlTool = nullptr;  // the tool bar's row: tbarTool, pnlSpacer, tbtnExit
    QToolBar* tbarTool = nullptr;
    QToolButton* tbtnNameAdrsSearch = nullptr;
    QToolButton* tbtnCategorySearch = nullptr;
    QToolButton* tbtnNew = nullptr;
    QToolButton* tbtnInquiry = nullptr;
    QToolButton* tbtnDelete = nullptr;
    QToolButton* tbtnAdrsSearch = nullptr;
    QToolButton* tbtnPrint = nullptr;
    QToolButton* tbtnExit = nullptr;
    QWidget* pnlSpacer = nullptr;
    QComboBox* cbxGroup = nullptr;
    QToolButton* sbtnEditGroup = nullptr;
    QComboBox* cbxSort = nullptr;
    QToolButton* sbtnSortDirection = nullptr;
    TAdrsListView* lvAddress = nullptr;
    TStatusBar* stbarInfo = nullptr;
    QMenu* pmColumn = nullptr;
    QMenu* pmPrint = nullptr;
    QMenu* pmSearch = nullptr;
    QMenu* pmAdrs = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The window's parts (AdrsListMenus.cpp).
    void CreateActions();
    void SetTitleCaptions();
    // "Short|Long" into the tool tip and the status tip of an action or a control; one text without
    // "|" serves as both.
    static void SetHint(QAction* action, const QString& hint);
    static void SetHint(QWidget* widget, const QString& hint);
    void CreateMenus();
    void CreateToolBar();
    void CreateListAndStatus();
    void RestorePlacement();
    void LoadDupliItems();
    void ShowHint(const QString& longHint);
    void ChoiceChanged();
    void SelectionChanged(bool hasSelection);
    TRowQuery Query() const;
    // Connects every action to its handler; an action whose window this build lacks stays
    // unavailable.
    void ConnectCommands();
    // Makes the data module's address table for book index and opens it; false when it did not
    // open (the data module has said why).
    bool OpenBookTable(int index);
    // Closes the open book after a reading of it failed: it stays closed, its list empty, until
    // the user chooses a book.
    void CloseFailedBook();
    // The same, with the copy and the rows emptied and the error told.
    void BookFailed(const table::TableError& e);
    // A part of the rows of the open book read after its open (TBookCopy::ReadRows), while the
    // reading timer runs.
    void ReadBookRows();
    // The refreshes the commands share. s is a row to select again.
    void ReloadList();
    void ReloadKeepingView(int s, bool makeVisible);
    void Relayout(int s);
    void NarrowDownChanged(bool repaintStatus);
    // The sort choice and direction work unless the duplicate display is in force.
    void UpdateSortControls();
    void FocusList();
    // A modal window of a later part of the program: made by the factory, centred on the list
    // window when centre, shown and given back for its answers (nullptr: this build has none).
    struct ModalRun {
        std::unique_ptr<QWidget> window;
        int result = 0;
    };
    ModalRun RunModalForm(FormKind kind, bool centre);
    // The open modeless window of kind, made when none is; nullptr when this build has none.
    QWidget* ModelessForm(FormKind kind, bool* made = nullptr);
    // Shows a modeless window: restored when minimised (restore), else brought to the front.
    void ShowModeless(QWidget* window, bool restore);
    // Frees the data module's tables and database after a change of data folder and takes the
    // new folders.
    void DropDataModule();
    bool ListTinted() const;
    // The open book's address table, nullptr when no book is open.
    table::Table* AdrsTable() const;
    bool DuplicateDisplayOn() const { return DupliItems[0] > 0; }

    TFormFactory& factory_;
    TModelessWindows windows_;
    std::function<int(QDialog&)> modalRunner_;
    std::map<QString, QAction*> actions_;
    std::vector<const QAction*> available_;
    TAdrsListSettings settings_;
    std::unique_ptr<TBookCopy> copy_;
    std::unique_ptr<TRowIndex> rows_;
    TWordSearchTexts wordTexts_;
    std::vector<TSenderItem> senders_;
    // The start's continuation: posted after the window's first paint, or after this wait.
    enum class StartState { NotShown, WaitingForPaint, PostedAfterPaint, PostedUnpainted };
    static constexpr int kStartPaintWaitMs = 1000;
    void PostStartup(bool painted);
    StartState startState_ = StartState::NotShown;
    QTimer* rowReading_ = nullptr;
};

// The one list window of the run; nullptr while there is none.
extern TAddressList* AddressList;

}  // namespace qv
