// The list window's commands of its print, option and help menus: the print editors and the list
// printing, the settings, the data maintenance, administrator mode, the manual, the news and the
// version (the others: AdrsListCmd.cpp).
#include "app/listwindow/AdrsList.h"

#include <filesystem>

#include <QAction>
#include <QApplication>

#include "app/books/AdrsFolders.h"
#include "app/listwindow/AdrsListView.h"
#include "app/books/BookCopy.h"
#include "app/books/DBInfo.h"
#include "app/listwindow/ListWindowHost.h"
#include "app/settings/Settings.h"
#include "platform/WaitCursor.h"

namespace qv {

namespace {

// The path is built from gDataPath at each call, so it follows a change of the data folder;
// actEnvironmentExecute counts on this when it loads the search list after such a change.
std::filesystem::path ListDataFile(const char* name) { return std::filesystem::path(G().gDataPath) / name; }

}  // namespace

// ----- Print menu ------------------------------------------------------------------------------------

void TAddressList::actLayoutPrintExecute() {
    WaitCursor wait;
    // The argument names the kind of editor this command is about to show. A false result ends the
    // command before a window is fetched or shown.
    if (!ClosePrintEditors(TModelessWindows::kKeepLayout)) return;
    ShowModeless(ModelessForm(FormKind::LayoutForm), true);
}

void TAddressList::actLabelPrintExecute() {
    WaitCursor wait;
    if (!ClosePrintEditors(TModelessWindows::kKeepLabel)) return;
    ShowModeless(ModelessForm(FormKind::LabelForm), true);
}

void TAddressList::actCardPrintExecute() {
    WaitCursor wait;
    // Cards share FormKind::LabelForm with labels but pass a keep value of their own, so
    // ClosePrintEditors can tell the two uses of that form apart.
    if (!ClosePrintEditors(TModelessWindows::kKeepCard)) return;
    bool made = false;
    QWidget* window = ModelessForm(FormKind::LabelForm, &made);
    // Card mode is set only on a window that ModelessForm reports as newly made, and before it is
    // shown; a window that was already there is shown as it stands.
    if (made)
        if (auto* editor = dynamic_cast<ILabelEditor*>(window)) editor->SetCardMode(true);
    ShowModeless(window, true);
}

void TAddressList::actDesignPrintExecute() {
    WaitCursor wait;
    if (!ClosePrintEditors(TModelessWindows::kKeepDesign)) return;
    ShowModeless(ModelessForm(FormKind::DesignForm), true);
}

// The printer service always offers its PDF printer, so there is no "no printer" case to report.
void TAddressList::actListPrintExecute() {
    WaitCursor wait;
    ShowModeless(ModelessForm(FormKind::ListPrint), true);
}

// ----- Option menu -----------------------------------------------------------------------------------

void TAddressList::actEnvironmentExecute() {
    // The run is declared outside the block so that its window outlives the wait cursor: the
    // answers below are read from the form after its dialog has ended.
    ModalRun run;
    {
        WaitCursor wait;
        run = RunModalForm(FormKind::Environment, false);
    }
    const auto* env = dynamic_cast<const IEnvironment*>(run.window.get());
    if (!env) return;
    // This is tested before the dialog's result, so a close for an update ends the list window
    // even if the dialog was not accepted.
    if (env->CloseForUpdate()) {
        // The reset destroys the form that env points into, so env must not be used from here on.
        // The pending events are handled before the list window itself is ended.
        run.window.reset();
        QApplication::processEvents();
        reject();
        return;
    }
    if (run.result != QDialog::Accepted) return;
    WaitCursor wait;
    // A change of folder reloads the settings and opens the book anew, then returns; the single
    // changes further down are handled only when the folder stayed the same.
    if (env->DataPathChanged()) {
        NarrowDown.Clear();
        Action("actDisableSearch")->setChecked(false);
        LoadSearchList(ListDataFile(kSearchListFile), NarrowDown);
        // Copy, row index and cell texts still describe the book of the former folder, so they are
        // emptied before the data module is dropped and OpenBook fills the list again.
        copy_->Clear();
        rows_->Clear();
        lvAddress->ClearCellTexts();
        if (IListWindowHost* host = ListWindowHost()) {
            host->CopyHistoryFiles();
            host->ScanAdrsFolders(false);
        }
        DropDataModule();
        LoadListSettings();
        FillSortCombo();
        UpdateSortButton();
        UpdateSortControls();
        UpdateActionStates();
        UpdateStatusCounts();
        OpenBook(true);
        stbarInfo->update();
        return;
    }
    // Both search forms are visited by kind. As gives null for a form that cannot be had, so that
    // one is skipped.
    const auto searches = {FormKind::NameAdrsSearch, FormKind::CategorySearch};
    if (env->HisCountChanged())
        for (FormKind kind : searches)
            if (auto* search = windows_.As<IDirectorySearchForm>(kind)) search->ApplyHistoryLimit();
    if (env->ListColorChanged()) {
        for (FormKind kind : searches)
            if (auto* search = windows_.As<IDirectorySearchForm>(kind)) search->UpdateResultColor();
        UpdateListColor();
    }
    // The entry editor may be null, hence the test in both conditions below.
    IEntryEditor* editor = windows_.DataInquiry();
    if (env->LinkSoftChanged() && editor) editor->UpdateLinkHints();
    if (env->MyNumberChanged() && editor) editor->ShowCommonMyNumber();
}

void TAddressList::actBackupExecute() {
    WaitCursor wait;
    RunModalForm(FormKind::BackupData, false);
}

void TAddressList::actRestoreExecute() {
    WaitCursor wait;
    ModalRun run = RunModalForm(FormKind::RestoreData, false);
    if (run.result != QDialog::Accepted) return;
    // The scan comes first on both ways out of this method: the lookup of gAdrsIndex further down
    // needs the folder list as it stands after the restore.
    if (IListWindowHost* host = ListWindowHost()) host->ScanAdrsFolders(false);
    const auto* restore = dynamic_cast<const IRestoreData*>(run.window.get());
    if (restore && restore->GetChangeDataPath()) {
        if (IListWindowHost* host = ListWindowHost()) host->CopyHistoryFiles();
        DropDataModule();
        OpenBook(true);
        return;
    }
    // The connection is closed and opened again before ReloadList reads, so that no state from
    // before the restore is carried over. Without a data module there is nothing to reconnect.
    if (DMQuvarn215) {
        DMQuvarn215->Disconnect();
        DMQuvarn215->Connect();
    }
    // The index is only a position in gAdrsFolders, which the scan may have changed, so it is
    // looked up again by the book's name.
    G().gAdrsIndex = BookIndexOf(G().gAdrsFolders, G().gAdrsName);
    ReloadList();
}

void TAddressList::actOptimizeExecute() {
    WaitCursor wait;
    // Only an accepted run reloads the list, but the focus goes back to the list either way; the
    // conversions below follow the same pattern.
    if (RunModalForm(FormKind::OptimizeData, true).result == QDialog::Accepted) ReloadList();
    FocusList();
}

void TAddressList::actConvertKykbnExecute() {
    WaitCursor wait;
    if (RunModalForm(FormKind::ConvertKykbn, true).result == QDialog::Accepted) {
        ReloadList();
        // This conversion refreshes the sender list as well as the rows, unlike the address
        // conversion below.
        LoadSenderList();
    }
    FocusList();
}

void TAddressList::actConvertAdrsPosExecute() {
    WaitCursor wait;
    if (RunModalForm(FormKind::ConvertAdrsPos, true).result == QDialog::Accepted) ReloadList();
    FocusList();
}

void TAddressList::actRepairIndexExecute() {
    WaitCursor wait;
    ModalRun run = RunModalForm(FormKind::RepairIndex, true);
    const auto* repair = dynamic_cast<const IRepairIndex*>(run.window.get());
    // Acceptance alone does not cause a reload; the form must also report that it repaired
    // something. The null test has to stand before the call of Repaired.
    if (run.result == QDialog::Accepted && repair && repair->Repaired()) ReloadList();
    FocusList();
}

void TAddressList::actSwitchAdminModeExecute() {
    ProgramGlobals& g = G();
    QAction* action = Action("actSwitchAdminMode");
    // Leaving the mode takes effect at once, while entering it needs an accepted dialog. A refused
    // dialog returns before the caption or the flag is touched, so the two stay in step.
    if (g.gAdminMode) {
        action->setText(QString::fromUtf8("管理者モードへの移行(&A)..."));
        g.gAdminMode = false;
    } else {
        {
            WaitCursor wait;
            if (RunModalForm(FormKind::SwitchAdminMode, false).result != QDialog::Accepted) return;
        }
        action->setText(QString::fromUtf8("管理者モードを終了(&A)"));
        g.gAdminMode = true;
    }
    // The flag is already switched here, so the reload, the status bar's mode panel and an open
    // entry editor all work with the new mode.
    Action("actReload")->trigger();
    stbarInfo->update();
    if (IEntryEditor* editor = windows_.DataInquiry()) editor->UpdateProtectMemoAccess();
}

// ----- Help menu -------------------------------------------------------------------------------------

void TAddressList::actTopicExecute() {
    if (IListWindowHost* host = ListWindowHost()) host->AppHelp(0);
}

void TAddressList::actInfoExecute() {
    // The window has this list window as its parent but is owned here. Deleting a QWidget takes it
    // out of its parent's children, so it is not deleted a second time.
    std::unique_ptr<QWidget> window;
    {
        WaitCursor wait;
        window.reset(factory_.Create(FormKind::InfoDialog, this));
    }
    auto* info = dynamic_cast<IInfoDialog*>(window.get());
    // A failed connection ends the command before anything is shown or saved, so the stored check
    // settings keep their values.
    if (!info || !info->Connect(false)) return;
    info->ShowNews(false);
    info->ShowModalOver(this);
    ProgramGlobals& g = G();
    // Both choices are read after the dialog has run and while its window still exists, then go
    // through the globals into SaveNewsSetting.
    g.gInfoCheck = info->GetInfoCheck();
    g.gUpdateCheck = info->GetUpdateCheck();
    SaveNewsSetting();
}

void TAddressList::actVersionExecute() {
    WaitCursor wait;
    RunModalForm(FormKind::VersionInfo, false);
}

}  // namespace qv
