// The commands of the address-book list window: one handler per action of its menus, tool bar and
// pop-ups, and the refreshes of the list they share.
//
// Every command shows the hourglass while it makes a window or works. A modal dialog is made with
// the list window as owner, centred on it unless said otherwise, and freed when it closed; a
// modeless window is made once and then only brought to the front. The windows of the later parts
// of the program come from the form factory; a command whose window this build cannot make stays
// disabled (UpdateActionStates). The tools' dialogs come from the tool registry (ListWindowTools.h),
// and the manual and the book folders from the run's host (ListWindowHost.h).
#include "app/listwindow/AdrsList.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QToolButton>

#include "app/books/AdrsFolders.h"
#include "app/listwindow/AdrsListView.h"
#include "app/books/AdrsSel.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "app/books/BookCopy.h"
#include "app/books/DBInfo.h"
#include "app/books/DeleteEntries.h"
#include "app/books/GrpEdt.h"
#include "app/listwindow/ListWindowHost.h"
#include "app/listwindow/ListWindowTools.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "app/books/RecordAccess.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/table/TableError.h"
#include "platform/WaitCursor.h"
#include "app/books/WordSearchTexts.h"

namespace fs = std::filesystem;

namespace qv {

namespace {

using text::Sjis;

// What a command needs besides its handler: nothing, a window of the factory, or the manual.
enum class Need : std::uint8_t { Nothing, Form, Manual };

// One row ties an action's object name to its handler and to what must exist for it to work.
// ConnectCommands looks the name up as text, so a row whose name matches no action is skipped
// without a message.
struct CommandDef {
    const char* action;
    void (TAddressList::*execute)();  // nullptr: actCreate and actOpen, which pass their tag on
    Need need;
    // Read only when need is Need::Form. The other rows carry kNoForm, which is not passed to the
    // factory.
    FormKind form;
};

constexpr FormKind kNoForm = FormKind::Count;

// Two actions may share a window: actInquiry and actNumerSearch both need DataInquiry,
// actLabelPrint and actCardPrint both need LabelForm. They then become available or unavailable
// together, while their handlers stay separate.
constexpr CommandDef kCommands[] = {
    {"actCreate", nullptr, Need::Nothing, kNoForm},
    {"actOpen", nullptr, Need::Nothing, kNoForm},
    {"actEditGroup", &TAddressList::actEditGroupExecute, Need::Nothing, kNoForm},
    {"actAdrsCopy", &TAddressList::actAdrsCopyExecute, Need::Form, FormKind::AddressCopy},
    {"actImportFile", &TAddressList::actImportFileExecute, Need::Form, FormKind::FileImport},
    {"actExportFile", &TAddressList::actExportFileExecute, Need::Form, FormKind::FileExport},
    {"actMarkExport", &TAddressList::actMarkExportExecute, Need::Form, FormKind::MarkExport},
    {"actExit", nullptr, Need::Nothing, kNoForm},  // connected at creation
    {"actInquiry", &TAddressList::actInquiryExecute, Need::Form, FormKind::DataInquiry},
    {"actDelete", &TAddressList::actDeleteExecute, Need::Nothing, kNoForm},
    {"actBatchChange", &TAddressList::actBatchChangeExecute, Need::Form, FormKind::BatchChange},
    {"actNameAdrsSearch", &TAddressList::actNameAdrsSearchExecute, Need::Form, FormKind::NameAdrsSearch},
    {"actCategorySearch", &TAddressList::actCategorySearchExecute, Need::Form, FormKind::CategorySearch},
    {"actNumerSearch", &TAddressList::actNumerSearchExecute, Need::Form, FormKind::DataInquiry},
    {"actWordSearch", &TAddressList::actWordSearchExecute, Need::Nothing, kNoForm},
    {"actWordNext", &TAddressList::actWordNextExecute, Need::Nothing, kNoForm},
    {"actAdrsSearch", &TAddressList::actAdrsSearchExecute, Need::Nothing, kNoForm},
    {"actDuplicateSearch", &TAddressList::actDuplicateSearchExecute, Need::Nothing, kNoForm},
    {"actDisableSearch", &TAddressList::actDisableSearchExecute, Need::Nothing, kNoForm},
    {"actCancelSearch", &TAddressList::actCancelSearchExecute, Need::Nothing, kNoForm},
    {"actKeywordEdit", &TAddressList::actKeywordEditExecute, Need::Nothing, kNoForm},
    {"actProtectMemoEdit", &TAddressList::actProtectMemoEditExecute, Need::Nothing, kNoForm},
    {"actViewColumn", &TAddressList::actViewColumnExecute, Need::Nothing, kNoForm},
    {"actInitColumn", &TAddressList::actInitColumnExecute, Need::Nothing, kNoForm},
    {"actReload", &TAddressList::actReloadExecute, Need::Nothing, kNoForm},
    {"actLayoutPrint", &TAddressList::actLayoutPrintExecute, Need::Form, FormKind::LayoutForm},
    {"actLabelPrint", &TAddressList::actLabelPrintExecute, Need::Form, FormKind::LabelForm},
    {"actCardPrint", &TAddressList::actCardPrintExecute, Need::Form, FormKind::LabelForm},
    {"actDesignPrint", &TAddressList::actDesignPrintExecute, Need::Form, FormKind::DesignForm},
    {"actListPrint", &TAddressList::actListPrintExecute, Need::Form, FormKind::ListPrint},
    {"actEnvironment", &TAddressList::actEnvironmentExecute, Need::Form, FormKind::Environment},
    {"actBackup", &TAddressList::actBackupExecute, Need::Form, FormKind::BackupData},
    {"actRestore", &TAddressList::actRestoreExecute, Need::Form, FormKind::RestoreData},
    {"actOptimize", &TAddressList::actOptimizeExecute, Need::Form, FormKind::OptimizeData},
    {"actConvertKykbn", &TAddressList::actConvertKykbnExecute, Need::Form, FormKind::ConvertKykbn},
    {"actConvertAdrsPos", &TAddressList::actConvertAdrsPosExecute, Need::Form, FormKind::ConvertAdrsPos},
    {"actRepairIndex", &TAddressList::actRepairIndexExecute, Need::Form, FormKind::RepairIndex},
    {"actSwitchAdminMode", &TAddressList::actSwitchAdminModeExecute, Need::Form, FormKind::SwitchAdminMode},
    {"actTopic", &TAddressList::actTopicExecute, Need::Manual, kNoForm},
    {"actInfo", &TAddressList::actInfoExecute, Need::Form, FormKind::InfoDialog},
    {"actVersion", &TAddressList::actVersionExecute, Need::Form, FormKind::VersionInfo},
};

// Without a host there is no manual, so the command counts as unavailable.
bool ManualAvailable() {
    const IListWindowHost* host = ListWindowHost();
    return host && host->ManualAvailable();
}

// A tool's dialog over the list window and the interface its answers come through; both empty
// when this build has none.
template <class Answers>
std::pair<std::unique_ptr<QDialog>, Answers*> ToolDialog(ListTool tool, QWidget* listWindow) {
    std::unique_ptr<QDialog> dialog = MakeListTool(tool, listWindow);
    // The cast goes sideways, from the dialog to an interface the same object implements, and
    // gives null for a null dialog too. The returned pointer points into the dialog, so the caller
    // must keep the first of the pair for as long as it uses the second.
    auto* answers = dynamic_cast<Answers*>(dialog.get());
    if (!answers) dialog.reset();
    return {std::move(dialog), answers};
}


}  // namespace

// ----- Wiring ----------------------------------------------------------------------------------------

void TAddressList::ConnectCommands() {
    // The handlers are connected whatever the availability turns out to be; only
    // SetCommandAvailable records the difference. The handlers therefore still cope with a window
    // that could not be made.
    for (const CommandDef& def : kCommands) {
        QAction* action = Action(QString::fromLatin1(def.action));
        if (!action) continue;
        const bool available = def.need == Need::Nothing    ? true
                               : def.need == Need::Manual ? ManualAvailable()
                                                          : factory_.Has(def.form);
        if (def.execute) {
            // The member pointer is copied into the lambda, so the connection does not depend on
            // the loop variable.
            connect(action, &QAction::triggered, this, [this, execute = def.execute] { (this->*execute)(); });
        } else if (action != Action("actExit")) {
            // The mode is read from the action's data when it is triggered: 0 for actCreate, 1 for
            // actOpen. actExit has no handler in the table either and is kept out of this branch,
            // or closing the window would open the book dialog as well.
            connect(action, &QAction::triggered, this, [this, action] { actAddressSelectExecute(action->data().toInt()); });
        }
        SetCommandAvailable(action, available);
    }
}

// ----- Shared steps --------------------------------------------------------------------------------------

void TAddressList::ReloadList() {
    // For changes after which the old row positions mean nothing, such as an import: the rows are
    // read again, the scroll position is dropped and the selection goes to the top.
    RefreshList(false, true, false);
    SelectRow(0, false, false);
}

void TAddressList::ReloadKeepingView(int s, bool makeVisible) {
    // s is a row position, not a record number, and is applied to the rows as they are after the
    // reload. With rows 4 and 5 deleted and s = 4, the entry that stood in row 6 is selected.
    RefreshList(false, true, true);
    SelectRow(s, false, makeVisible);
}

void TAddressList::Relayout(int s) {
    // The row index is not read again, so s still names the same entry. This is enough when only
    // the columns or the names shown in them changed.
    RefreshList(true, false, true);
    SelectRow(s, false, false);
}

void TAddressList::NarrowDownChanged(bool repaintStatus) {
    RefreshList(false, true, false);
    // CurrentIndex is asked after the refresh, not before it, so the value used belongs to the new
    // rows.
    SelectRow(CurrentIndex(), false, true);
    // The modeless windows are told last, when the list they may read from already holds the new
    // rows.
    windows_.ListChanged();
    if (repaintStatus) stbarInfo->update();
}

void TAddressList::UpdateSortControls() {
    // With DupliItems {2, 0} the sort controls are locked while actDisableSearch is unchecked and
    // free once it is checked. With a first item of 0 they are free either way. Callers must
    // therefore set both before calling this.
    const bool enabled = !DuplicateDisplayOn() || Action("actDisableSearch")->isChecked();
    cbxSort->setEnabled(enabled);
    sbtnSortDirection->setEnabled(enabled);
}

void TAddressList::FocusList() { lvAddress->setFocus(); }

TAddressList::ModalRun TAddressList::RunModalForm(FormKind kind, bool centre) {
    ModalRun run;
    // Set before the window is made, so a caller that compares with Accepted needs no separate
    // test for a window that could not be made.
    run.result = QDialog::Rejected;
    // The window has the list window as parent and is also held by the unique_ptr. Whichever goes
    // first is fine with Qt: a child deleted early takes itself off its parent's list.
    run.window.reset(factory_.Create(kind, this));
    auto* dialog = qobject_cast<QDialog*>(run.window.get());
    if (!dialog) return run;
    if (centre) CenterFormOnOwner(dialog, this);
    run.result = RunModal(*dialog);
    // The window is handed back still alive so that its answers can be read. A caller that takes
    // only .result from the temporary destroys the window at the end of that condition, before the
    // refresh that follows.
    return run;
}

QWidget* TAddressList::ModelessForm(FormKind kind, bool* made) {
    // made is written on each path: false for a window already open or one that could not be made,
    // true only for a new one.
    if (made) *made = false;
    if (QWidget* open = windows_.Get(kind)) return open;
    QWidget* window = factory_.Create(kind, this);
    if (!window) return nullptr;
    // Registering is what makes the next call find this window instead of making a second one.
    // Nothing is shown here; the caller fills the window first where it has to and then calls
    // ShowModeless.
    windows_.Set(kind, window);
    if (made) *made = true;
    return window;
}

void TAddressList::ShowModeless(QWidget* window, bool restore) {
    // Null is accepted, so the result of ModelessForm can be passed on unchecked.
    if (!window) return;
    if (restore && window->isMinimized()) {
        window->showNormal();
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void TAddressList::DropDataModule() {
    TDMQuvarn215* dm = DMQuvarn215;
    if (!dm) return;
    // The order runs from the dependent parts to what they rest on: the tables, then the
    // connection, then the database. The data module object itself stays.
    dm->FreeCategoryTables();
    dm->FreeSenderTable();
    dm->CloseAdrs();
    dm->FreeAdrsTable();
    dm->Disconnect();
    dm->FreeDatabase();
    // Comes last, when nothing is open in the old folders any more. The globals must already hold
    // the new folders when this method is called.
    dm->SetSettings(DataModuleSettingsFromGlobals());
}

// ----- File menu --------------------------------------------------------------------------------------

// The old book stays open and shown until the new one has opened: a book that cannot be opened
// leaves the user where they were instead of before a closed table under the new book's name.
void TAddressList::actAddressSelectExecute(int mode) {
    ProgramGlobals& g = G();
    WaitCursor wait;
    std::string chosen;
    bool proceed = false;
    {
        // The block ends the dialog's life before any table is closed; the chosen name is copied
        // out first.
        TAddressSelect select(this, g.gAdrsFolders, fs::path(g.gAdrsPath));
        CenterFormOnOwner(&select, this);
        select.SetAdrsName(g.gAdrsName);
        select.SetMode(mode);
        proceed = RunModal(select) == QDialog::Accepted && select.Changed();
        chosen = select.AdrsName();
    }
    // The dialog may have reordered the book list: the open book's entry moved with it.
    if (const int open = BookIndexOf(g.gAdrsFolders, g.gAdrsName); open >= 0) g.gAdrsIndex = open;
    // Stands after the index correction, because a cancelled dialog may have reordered the books
    // too. The modeless windows are asked to close only when there is a book to change to, and one
    // that stays open calls the change off.
    if (!proceed || !CloseAllForms()) return;

    TDMQuvarn215* dm = DMQuvarn215;
    if (!dm) return;
    // Taken after the correction above, so it still leads to the old book if the dialog moved its
    // entry.
    const int oldIndex = g.gAdrsIndex;
    const int found = BookIndexOf(g.gAdrsFolders, chosen);
    const int newIndex = found >= 0 ? found : oldIndex;
    // The old table is closed and freed before the new one is made. The name, the index and the
    // rows on the screen stay untouched until the opening succeeds, so the way back is to open
    // oldIndex again.
    dm->CloseAdrs();
    dm->FreeAdrsTable();
    if (!OpenBookTable(newIndex)) {
        // What the failed attempt left in the data module is cleared before the old book is opened
        // again.
        dm->CloseAdrs();
        dm->FreeAdrsTable();
        // The rows of the old book are still those shown; without its table they cannot stay.
        if (!OpenBookTable(oldIndex)) ReloadList();
        return;
    }
    // The globals change only now, with the new table open. SaveBookName, the title and the group
    // names below all follow from them, so they have to come after.
    g.gAdrsName = chosen;
    g.gAdrsIndex = newIndex;
    SaveBookName();
    setWindowTitle(QString::fromLatin1(kProductTitle) + QStringLiteral(" - ") + FromCp932(g.gAdrsName));
    // The names must be loaded before the combo box is filled, or it would offer the groups of the
    // previous book.
    LoadGroupNames();
    FillGroupCombo();
    // Another book shares nothing with the old view: columns and rows are both rebuilt and the
    // scroll position is dropped.
    RefreshList(true, true, false);
    SelectRow(0, false, false);
    FocusList();
}

void TAddressList::actEditGroupExecute() {
    ProgramGlobals& g = G();
    // Without a valid book index there is no folder to edit groups in, and a negative index cast
    // to size_t would reach far outside the list.
    if (g.gAdrsIndex < 0 || g.gAdrsIndex >= static_cast<int>(g.gAdrsFolders.size())) return;
    const fs::path folder = BookFolderPath(fs::path(g.gAdrsPath), g.gAdrsFolders[static_cast<std::size_t>(g.gAdrsIndex)].Folder);
    if (folder.empty()) return;
    WaitCursor wait;
    const int s = GetSelectedIndex();
    // Noted before the dialog opens, since the dialog takes the activation. It decides both where
    // the dialog is centred and who gets the focus afterwards.
    const bool listActive = isActiveWindow();
    TGruopEdit edit(this, g.gGroupNames, folder);
    // The command can also be running while the entry editor is the active window; the dialog is
    // then centred on that. When neither is active it is not centred here.
    QWidget* editor = windows_.Get(FormKind::DataInquiry);
    if (listActive) CenterFormOnOwner(&edit, this);
    else if (editor && editor->isActiveWindow()) CenterFormOnOwner(&edit, editor);
    if (RunModal(edit) == QDialog::Accepted && edit.Changed()) {
        FillGroupCombo();
        // The rows stay the same entries, only the group names shown for them may differ, so no
        // reload is needed.
        Relayout(s);
        if (IEntryEditor* e = windows_.DataInquiry()) e->RefreshGroupList();
        if (auto* print = windows_.As<IListPrint>(FormKind::ListPrint)) print->RefreshPreview();
    }
    // If the list was not active at the start, the focus is left alone rather than taken from the
    // window the user was working in.
    if (listActive) FocusList();
}

void TAddressList::actAdrsCopyExecute() {
    WaitCursor wait;
    ShowModeless(ModelessForm(FormKind::AddressCopy), true);
}

void TAddressList::actImportFileExecute() {
    WaitCursor wait;
    // The import brings the rows out of step with what the modeless windows show, so they go
    // first. One that stays open cancels the import before its dialog appears.
    if (!CloseAllForms()) return;
    if (RunModalForm(FormKind::FileImport, false).result == QDialog::Accepted) ReloadList();
    FocusList();
}

void TAddressList::actExportFileExecute() {
    WaitCursor wait;
    ShowModeless(ModelessForm(FormKind::FileExport), true);
}

void TAddressList::actMarkExportExecute() {
    WaitCursor wait;
    ShowModeless(ModelessForm(FormKind::MarkExport), true);
}

// ----- Edit menu -------------------------------------------------------------------------------------

void TAddressList::actInquiryExecute() {
    if (GetRecordCount() == 0 || GetSelCount() == 0) return;
    WaitCursor wait;
    // One entry is shown: the focused row, else the first selected one.
    const int focused = GetFocusedIndex();
    // Deselects from the bottom up until one row is left. With rows 2, 5 and 7 selected and the
    // focus on 5, rows 7 and 2 are dropped and 5 stays. With the focus on an unselected row, 7 and
    // 5 are dropped and 2 stays.
    for (int row = GetRecordCount() - 1; row >= 0 && GetSelCount() >= 2; --row)
        if (row != focused && IsSelected(row)) SetSelected(row, false);
    const int first = GetSelectedIndex();

    bool refresh = false;
    if (IEntryEditor* editor = windows_.DataInquiry()) {
        // The editor already shows this entry from the list, so it only comes to the front; its
        // unsaved changes are neither written nor overwritten.
        if (first == CurrentIndex() && editor->SourceMode() == IEntryEditor::kSourceAddressList) {
            ShowModeless(windows_.Get(FormKind::DataInquiry), false);
            return;
        }
        // The editor is about to take another entry, so its changes are settled before the record
        // is read below. A cancelled save leaves the editor and its entry as they are.
        const int saved = editor->SaveIfModified(false, false);
        if (saved == IEntryEditor::kSaveCancelled) return;
        // The refresh is only noted here. Reloading at once could move the rows, and first would
        // then name a different entry when it is read.
        refresh = saved == IEntryEditor::kSaveWritten;
    }
    TAdrsRecord rec;
    if (ReadRecord(first, rec)) {
        QWidget* window = ModelessForm(FormKind::DataInquiry);
        if (auto* editor = dynamic_cast<IEntryEditor*>(window)) {
            if (window->isMinimized()) window->showNormal();
            editor->SetSourceMode(IEntryEditor::kSourceAddressList);
            editor->ShowForInquiry(rec);
            ClearAdrsRecord(rec);
            ShowModeless(window, false);
        }
    }
    // Shows what the save above wrote. It runs even when the new record could not be read, because
    // the written entry has changed all the same.
    if (refresh) {
        RefreshList(false, true, true);
        SelectRow(CurrentIndex(), false, false);
    }
}

// The selection goes in one transaction: all of it or, on any failure, none of it. Deleting row
// by row and skipping the rows that failed would leave part of a selection the user can no longer
// tell from the rest. A long delete shows its progress, and cancelling it puts every entry back.
void TAddressList::actDeleteExecute() {
    if (GetSelCount() == 0) return;
    // The second button, No, is the default, so pressing Enter straight away deletes nothing.
    if (ShowMsgBoxPos(this, Sjis("選択したデータを削除します  \r\nよろしいですか？  "), kProductTitle,
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDNO)
        return;
    table::Table* adrs = AdrsTable();
    if (!adrs) return;
    WaitCursor wait;
    // The first selected row serves twice: the scan for the selection starts there, and after the
    // delete it is the position to select again.
    const int s = GetSelectedIndex();
    std::vector<std::int32_t> selected;
    // Record numbers are collected, not rows, because row positions shift once entries are gone.
    // If rows 3 and 4 hold records 12 and 7, the delete gets {12, 7}. A negative s leaves the list
    // empty.
    for (int row = s; row >= 0 && row < GetRecordCount(); ++row)
        if (IsSelected(row)) selected.push_back(GetRecNo(row));
    // The current entry is remembered by its record number, to be compared with what was really
    // deleted; -1 means there is none.
    const std::int32_t currentRecNo = CurrentIndex() >= 0 ? GetRecNo(CurrentIndex()) : -1;
    TDeleteResult result;
    try {
        // Lives inside the try block, so on an error the progress display is gone before the
        // message box in the handler appears.
        TLongWork work(this, DeleteWorkOptions());
        // An entry another window deleted meanwhile is gone already.
        result = DeleteEntries(*adrs, selected, StepsOf(work));
    } catch (const table::TableError&) {
        ShowMsgBoxPos(this, Sjis("選択したデータを削除できませんでした  "), kProductTitle, MB_ICONERROR);
        return;
    }
    // Nothing was changed, so the rows, the selection and the other windows can stay as they are.
    if (result.Cancelled) return;
    const std::vector<std::int32_t>& deleted = result.Deleted;
    const bool currentDeleted =
        currentRecNo >= 0 && std::find(deleted.begin(), deleted.end(), currentRecNo) != deleted.end();
    adrs->FlushBuffers();
    if (currentDeleted) {
        // Done before the reload: the old index would otherwise point to whichever entry moves
        // into that row.
        SetCurrentIndex(-1);
        if (IEntryEditor* editor = windows_.DataInquiry(); editor && editor->SourceMode() == IEntryEditor::kSourceAddressList) {
            // Must precede Close. The entry no longer exists, so the editor must not offer to save
            // it or stay open because of unsaved changes.
            editor->SetSkipSaveCheck(true);
            windows_.Close(FormKind::DataInquiry);
        }
    }
    if (deleted.empty()) return;
    ReloadKeepingView(s, true);
    // Comes after the reload, so a window that asks the list for its rows in response finds the
    // deleted entries gone.
    NotifyRecordsDeleted(deleted);
}

void TAddressList::actBatchChangeExecute() {
    WaitCursor wait;
    // Batch change writes the entries itself: an editor with changes of its own must go first.
    if (!windows_.Close(FormKind::DataInquiry)) return;
    const int s = GetSelectedIndex();
    if (RunModalForm(FormKind::BatchChange, true).result == QDialog::Accepted) {
        ReloadKeepingView(s, true);
        // The changed entries may be on show in other windows, which are told once the list has
        // been read again.
        windows_.ListChanged();
    }
    FocusList();
}

// ----- Search menu -----------------------------------------------------------------------------------

void TAddressList::actNameAdrsSearchExecute() {
    WaitCursor wait;
    ShowModeless(ModelessForm(FormKind::NameAdrsSearch), false);
}

void TAddressList::actCategorySearchExecute() {
    WaitCursor wait;
    ShowModeless(ModelessForm(FormKind::CategorySearch), false);
}

void TAddressList::actNumerSearchExecute() {
    WaitCursor wait;
    QWidget* window = ModelessForm(FormKind::DataInquiry);
    // The cast gives null both for a window that could not be made and for one that is not an
    // entry editor, so one test covers both.
    auto* editor = dynamic_cast<IEntryEditor*>(window);
    if (!editor) return;
    if (window->isMinimized()) window->showNormal();
    // This action opens the entry editor on a new entry. The entry is started before the window is
    // brought to the front.
    editor->StartNewEntry();
    ShowModeless(window, false);
}

void TAddressList::actWordSearchExecute() {
    auto [dialog, search] = ToolDialog<IWordSearchDialog>(ListTool::WordSearch, this);
    if (!search) return;
    CenterFormOnOwner(dialog.get(), this);
    search->SetWord(SearchWord);
    if (RunModal(*dialog) != QDialog::Accepted) return;
    // Set even when the word is empty, which ends the colouring of the previous word. The repaint
    // that follows shows this before the search moves the selection.
    SetSearchWord(search->GetWord());
    lvAddress->viewport()->update();
    if (SearchWord.isEmpty()) return;
    // Back to the initial value, so a new word does not continue from where the previous search
    // stopped.
    WordSearchStart = -1;
    if (!FindWord())
        ShowMsgBoxPos(this, Sjis("指定した文字列は見つかりませんでした  "), kProductTitle, MB_ICONINFORMATION);
}

// WordSearchStart is not reset here, unlike in actWordSearchExecute, so the search goes on from
// its last state. The result is not used.
void TAddressList::actWordNextExecute() { FindWord(); }

namespace {

// The list as the word search reads it.
class WordSearchRows final : public IWordSearchList {
public:
    // prepared: the list keeps every entry's texts at hand.
    WordSearchRows(TAddressList& list, bool prepared) : list_(list), prepared_(prepared) {}
    int RowCount() const override { return list_.GetRecordCount(); }
    int FocusedRow() const override { return list_.GetFocusedIndex(); }
    std::optional<std::vector<std::u16string>> ShownCells(int row) override { return list_.WordSearchCells(row); }
    std::optional<bool> RowContains(int row, std::u16string_view word) override {
        // The qualified call runs the base class version and not this override, which would
        // otherwise call itself without end.
        return prepared_ ? list_.WordSearchContains(row, word) : IWordSearchList::RowContains(row, word);
    }
    // A hit replaces the whole selection and is scrolled into view.
    void SelectRow(int row) override { list_.SelectRow(row, true, true); }

private:
    TAddressList& list_;
    bool prepared_;
};

}  // namespace

bool TAddressList::FindWord() {
    const std::u16string word = SearchWord.toStdU16String();
    // The conditions are tested from left to right, so for an empty list or an empty word the
    // texts of the book are not read at all.
    WordSearchRows rows(*this, GetRecordCount() > 0 && !word.empty() && PrepareWordSearch());
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // arguments.
    return qv::FindWord(rows, word, WordSearchStart, this);
}

bool TAddressList::PrepareWordSearch() {
    table::Table* adrs = AdrsTable();
    if (!adrs) return false;
    WaitCursor wait;
    TLongWork::Options options;
    options.Caption = FromCp932(kProductTitle);
    options.Label = QString::fromUtf8("一覧内を検索しています...");
    TLongWork work(this, options);
    try {
        // Uses the same column choice as WordSearchCells, so the kept texts and a row read singly
        // cover the same columns.
        wordTexts_.Prepare(*adrs, WordSearchColumns(settings_, lvAddress->ShownColumns()), StepsOf(work));
    } catch (const table::TableError&) {
        // Texts read before the error are dropped, so a later search cannot answer from half a
        // book.
        wordTexts_.Clear();
        return false;
    }
    // With no texts kept the answer is false as well, and FindWord then has the rows read one by
    // one.
    return wordTexts_.Size() > 0;
}

std::optional<bool> TAddressList::WordSearchContains(int row, std::u16string_view word) {
    // The kept texts are asked by record number as well as by row, because a row holds another
    // entry after sorting or narrowing down.
    return wordTexts_.Contains(GetRecNo(row), row, word);
}

std::optional<std::vector<std::u16string>> TAddressList::WordSearchCells(int row) {
    table::Table* adrs = AdrsTable();
    if (!adrs) return std::nullopt;
    // ids and the cells read below run in parallel: the text at position i belongs to column
    // ids[i]. The masking further down relies on this.
    const std::vector<int> ids = WordSearchColumns(settings_, lvAddress->ShownColumns());
    std::optional<std::vector<std::u16string>> cells;
    try {
        cells = ReadRowCells(*adrs, GetRecNo(row), row, ids);
    } catch (const table::TableError&) {
        // An entry that cannot be read gives no cells instead of an error, so the exception does
        // not reach the search.
        return std::nullopt;
    }
    // The list shows a masked number as asterisks; the search must not find the number behind them.
    if (cells && !G().gAdminPassword.empty() && !G().gAdminMode) {
        // Masking applies while a password is set and the admin mode is off. The cell is emptied,
        // not removed: with a number column at position 3, cells[3] becomes empty and cells[4]
        // still belongs to ids[4].
        for (std::size_t i = 0; i < ids.size() && i < cells->size(); ++i)
            if (IsMyNumberColumn(ids[i])) (*cells)[i].clear();
    }
    return cells;
}

// ----- View menu -------------------------------------------------------------------------------------

void TAddressList::actAdrsSearchExecute() {
    WaitCursor wait;
    auto [dialog, search] = ToolDialog<INarrowDownDialog>(ListTool::NarrowDown, this);
    if (!search) return;
    search->SetCondition(NarrowDown);
    if (RunModal(*dialog) == QDialog::Accepted) {
        search->GetCondition(NarrowDown);
        // setChecked does not emit triggered, so actDisableSearchExecute does not run and the list
        // is refreshed only once, at the end.
        Action("actDisableSearch")->setChecked(false);
        // Narrowing down and the duplicate display exclude each other.
        if (DuplicateDisplayOn()) DupliItems = {0, 0};
        // Reads the duplicate choice and the check mark, so both have to be in their new state by
        // now.
        UpdateSortControls();
        UpdateActionStates();
        NarrowDownChanged(true);
    }
    FocusList();
}

void TAddressList::actDuplicateSearchExecute() {
    WaitCursor wait;
    auto [dialog, search] = ToolDialog<IDuplicateDialog>(ListTool::DuplicateSearch, this);
    if (!search) return;
    CenterFormOnOwner(dialog.get(), this);
    search->SetCondition(DupliItems);
    if (RunModal(*dialog) == QDialog::Accepted) {
        DupliItems = search->GetCondition();
        Action("actDisableSearch")->setChecked(false);
        // Only a duplicate choice that is really on clears the narrow-down condition. Accepting
        // the dialog with a first item of 0 leaves the condition in force.
        if (DuplicateDisplayOn() && !NarrowDown.Items.empty()) NarrowDown.Clear();
        UpdateSortControls();
        UpdateActionStates();
        NarrowDownChanged(true);
    }
    FocusList();
}

// The action's check mark has already turned when this runs.
void TAddressList::actDisableSearchExecute() {
    WaitCursor wait;
    // Neither condition is touched here, so turning the check mark off again brings back the same
    // narrowing or duplicate display.
    UpdateSortControls();
    NarrowDownChanged(true);
}

void TAddressList::actCancelSearchExecute() {
    WaitCursor wait;
    NarrowDown.Clear();
    DupliItems = {0, 0};
    QAction* disable = Action("actDisableSearch");
    // Read before the check mark is cleared, since it tells whether the conditions were shaping
    // the rows until now.
    const bool wasDisabled = disable->isChecked();
    disable->setChecked(false);
    UpdateSortControls();
    UpdateActionStates();
    // While switched off the list already showed every row.
    if (!wasDisabled) NarrowDownChanged(false);
    // The status bar is repainted on both paths, which is why the refresh above is told to leave
    // it out.
    stbarInfo->update();
}

void TAddressList::actKeywordEditExecute() {
    WaitCursor wait;
    const int s = GetSelectedIndex();
    auto [dialog, edit] = ToolDialog<IItemNameDialog>(ListTool::KeywordEdit, this);
    if (!edit) return;
    CenterFormOnOwner(dialog.get(), this);
    if (RunModal(*dialog) == QDialog::Accepted) {
        // Keyword names appear in the sort choice and in the column headings, so both are rebuilt.
        // The other windows are updated only if they are open.
        if (edit->NamesChanged()) {
            FillSortCombo();
            Relayout(s);
            if (IEntryEditor* editor = windows_.DataInquiry()) editor->UpdateKeywordLabels();
            for (FormKind kind : {FormKind::FileExport, FormKind::ListPrint})
                if (auto* w = windows_.As<IItemNameWindow>(kind)) w->UpdateKeywordNames();
        }
        if (edit->ModesChanged())
            if (IEntryEditor* editor = windows_.DataInquiry()) editor->UpdateKeywordImeModes();
    }
    FocusList();
}

void TAddressList::actProtectMemoEditExecute() {
    WaitCursor wait;
    auto [dialog, edit] = ToolDialog<IItemNameDialog>(ListTool::ProtectMemoEdit, this);
    if (!edit) return;
    CenterFormOnOwner(dialog.get(), this);
    if (RunModal(*dialog) == QDialog::Accepted) {
        // Unlike the keyword names, these lead to no change in the sort choice or the list; only
        // the open editor, export and list print windows are told.
        if (edit->NamesChanged()) {
            if (IEntryEditor* editor = windows_.DataInquiry()) editor->UpdateProtectMemoLabels();
            for (FormKind kind : {FormKind::FileExport, FormKind::ListPrint})
                if (auto* w = windows_.As<IItemNameWindow>(kind)) w->UpdateProtectMemoNames();
        }
        if (edit->ModesChanged())
            if (IEntryEditor* editor = windows_.DataInquiry()) editor->UpdateProtectMemoImeModes();
    }
    FocusList();
}

void TAddressList::actViewColumnExecute() {
    WaitCursor wait;
    const int s = GetSelectedIndex();
    auto [dialog, select] = ToolDialog<IColumnDialog>(ListTool::ColumnSelect, this);
    if (!select) return;
    CenterFormOnOwner(dialog.get(), this);
    select->SetColumns(settings_.Columns);
    if (RunModal(*dialog) == QDialog::Accepted) {
        // The list's own columns are overwritten only on acceptance; until then the dialog works
        // on what SetColumns gave it.
        select->GetColumns(settings_.Columns);
        Relayout(s);
        // Follows the relayout, so the list print window takes over the columns when they are
        // already in force.
        if (auto* print = windows_.As<IListPrint>(FormKind::ListPrint)) print->UpdateListLayoutTemplate();
    }
    FocusList();
}

void TAddressList::actInitColumnExecute() {
    const std::vector<int>& shown = lvAddress->ShownColumns();
    for (std::size_t column = 0; column < shown.size(); ++column) {
        // shown maps a column of the list to its slot in the settings. With shown = {2, 5, 7},
        // list column 1 takes its width from and stores it in Columns[5]. Hidden columns are not
        // visited and keep their widths.
        TAdrsListColumn& slot = settings_.Columns[static_cast<std::size_t>(shown[column])];
        const TAdrsListColumnDef* def = AdrsListColumn(slot.Item);
        // A slot whose item has no definition has no default to return to and keeps its width.
        if (!def) continue;
        slot.Width = ScaleByDpi(def->DefaultWidth, true);
        // The width goes to the slot and to the list, so the settings agree with what is on the
        // screen.
        lvAddress->SetColumnWidth(static_cast<int>(column), slot.Width);
    }
}

void TAddressList::actReloadExecute() {
    WaitCursor wait;
    // The selected row is read before the reload begins, as the argument of the call. The scroll
    // position is kept, and the row is not brought into view if it lies outside.
    ReloadKeepingView(GetSelectedIndex(), false);
}

}  // namespace qv
