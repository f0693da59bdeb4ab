// The directory search windows' file output: the choice of output items, the selected rows, and
// the whole search written to a CSV file.
#include "search/DirSchForm.h"

#include <QPushButton>
#include <QTreeWidget>


#include "app/listwindow/AdrsList.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "app/shared/AppSubText.h"
#include "search/AreaChoiceView.h"
#include "app/settingsdialog/ColorDlg.h"
#include "app/books/DBInfo.h"
#include "dictionaries/DicSch.h"
#include "app/install/DirData.h"
#include "entry/DtInqiry.h"
#include "search/EItmSel.h"
#include "entry/EntryFills.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "dictionaries/KanaAdrsDic.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/SaveDialog.h"
#include "search/SearchCondBox.h"
#include "search/SchOutput.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "app/shared/TelHyphen.h"
#include "platform/WaitCursor.h"
#include "dictionaries/Zelmot17.h"
#include "app/shared/FormNames.h"

namespace qv {

using text::Sjis;

namespace {

using ::qv::forms::U;

void OutputMessage(QWidget* owner, const char* utf8, unsigned flags) { ShowMsgBoxPos(owner, Sjis(utf8), "", flags); }

}  // namespace

// The dialog edits its own set of items, and outputItems_ changes only when it is accepted. From
// then on both output paths, the selected rows and the whole search, use the new choice. The
// choice is also stored under this window's own section; if that fails, the message appears but
// the choice still holds while the window is open.
void TDirectorySearchForm::ExportItemSelectClick() {
    TExportItemSelect dialog(this, traits_.exportItemHelpContext);
    dialog.SetItems(outputItems_);
    CenterFormOnOwner(&dialog, this);
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.GetItems(outputItems_);
    IniFile ini(SettingsFilePath());
    WriteResultOutputItems(ini, traits_.section, outputItems_);
    if (!ini.UpdateFile()) ShowSaveFailed(this, SettingsFilePath());
}

// Row i of lvResult stands for rows_[i], so the loop stops at the shorter of the list and the
// result count. The three callbacks given to OutputSelectedRows fetch a full record, show the
// start and show the end.
void TDirectorySearchForm::SelectedOutputClick() {
    std::vector<const TAreaSearchRow*> rows;
    for (int i = 0; i < lvResult->topLevelItemCount() && i < GetResultCount(); ++i)
        if (lvResult->topLevelItem(i)->isSelected()) rows.push_back(&rows_[static_cast<std::size_t>(i)]);
    if (rows.empty() || !CheckSearchDataReady()) return;
    // Declared outside the callbacks because one creates the hourglass and the next drops it. On a
    // path that never reaches the second, it ends with this method.
    std::unique_ptr<WaitCursor> wait;
    // An output that wrote nothing (the file dialog cancelled, the file not written) leaves the
    // status as it was: the job panel alone would make the last result read as if written.
    const QString jobBefore = StatusText(4);
    const std::int64_t written = OutputSelectedRows(
        this, rows, outputItems_, exportFile_, UserFileFolder(exportFile_.parent_path()), CurrentSaveDialog(),
        [this](const TAreaSearchRow& row, TTelSearchResult& rec) {
            // Tel is a fixed-size array that may be filled to its last byte without a terminator,
            // so strnlen bounds the read by the array's size.
            const std::string tel(row.Tel, strnlen(row.Tel, sizeof row.Tel));
            return FetchResultRecord(tel.substr(0, 14), row.Index, rec) == 0;
        },
        [this, &wait] {
            SetStatus(4, U("ファイル出力"));
            repaint();
            wait = std::make_unique<WaitCursor>();
        },
        [this, &wait](std::int64_t lines) {
            SetStatus(5, U(" 件数： ") + QString::number(lines));
            SetStatus(6, U("出力完了"));
            wait.reset();
        });
    if (written < 0) SetStatus(4, jobBefore);
}

// Starts the whole search as a job on the worker; the result is handled later by OutputFinished.
// The present result list is cleared only after the question, the file choice and PrepareJob have
// gone through, so cancelling leaves it on screen.
void TDirectorySearchForm::FileExportClick() {
    if (!CheckSearchDataReady() || !ConditionsReady(kOutputJob)) return;
    if (ShowMsgBoxPos(this,
                      Sjis("検索条件に該当するデータを  \r\nCSV形式でテキストファイルに出力します  \r\nよろしいですか？  "),
                      "", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Kept before the file dialog can change exportFile_, so that OutputFinished can go back to it
    // when the file could not be written.
    exportFileBefore_ = exportFile_;
    const OutputFileChoice choice =
        ChooseOutputFile(this, exportFile_, UserFileFolder(exportFile_.parent_path()), CurrentSaveDialog());
    if (choice.kind == OutputFileChoice::Cancelled) return;
    if (!PrepareJob(kOutputJob) || job_.requests.empty()) return;
    ClearResults();
    SetNextButton(false);
    EnsureWorker();
    worker_->SetRequests(job_.requests, job_.include, job_.exclude);
    worker_->SetJobKind(kOutputJob);
    worker_->SetPageMove(kNewSearch);
    // The requests are read from job_, so PrepareJob must have run and left at least one of them;
    // requests[0] supplies the dictionary path for the record fetch.
    worker_->SetOutput(std::make_shared<TSearchResultFileOutput>(
        choice, outputItems_, LibraryRecordFetch(RecordRoot(), job_.requests[0].DicPath, dicFolder_)));
    StartJob(U("ファイル出力"));
}

// Result 0 is a finished output, 1 means nothing was found and 100 means the user stopped it. For
// these three the conditions count as used; other codes are errors.
void TDirectorySearchForm::OutputFinished() {
    const std::int32_t rc = worker_->ResultCode();
    const std::int32_t lines = worker_->LinesWritten();
    EndJob();
    bbtnPrior->setEnabled(false);
    bbtnNext->setEnabled(false);
    if (rc == 0 || rc == 1 || rc == 100) ConditionsUsed();
    if (rc == 0) {
        SetStatus(5, U(" 件数： ") + QString::number(lines));
        SetStatus(6, U("出力完了"));
        ShowMsgBoxPos(this, ResultOutputDoneText(lines, worker_->ReplacedValues()), "", MB_OK | MB_ICONINFORMATION);
    } else if (rc == 1) {
        SetStatus(6, U("該当無し"));
        OutputMessage(this, "該当するデータが見つかりませんでした  ", MB_OK | MB_ICONINFORMATION);
    } else if (rc == 100) {
        SetStatus(5, U(" 件数： ") + QString::number(lines));
        SetStatus(6, U("検索中断"));
        OutputMessage(this, "中断しました  ", MB_OK | MB_ICONINFORMATION);
    } else if (rc == kOutputFileError || rc == kOutputFileBusy) {
        // Why the file could not be written, as the other outputs say it (another output writing
        // it, the disk full...).
        const TLineFile* written = worker_->OutputWritten() ? worker_->OutputWritten()->Written() : nullptr;
        if (written) ShowOutputFailed(this, exportFile_, *written);
        else if (rc == kOutputFileBusy) ShowOutputBusy(this, exportFile_);
        else ShowSaveFailed(this, exportFile_);
    } else {
        ShowMsgBoxPos(this, Sjis("ファイル出力エラー  \r\nRC = ") + std::to_string(rc) + "  ", "", MB_OK | MB_ICONHAND);
    }
    // The output is let go only after the branches above, since the error message reads the
    // TLineFile that is reached through it.
    worker_->CloseOutputFile();
    worker_->SetOutput(nullptr);
    // After an error the next output offers the earlier file again, not the one that failed.
    if (rc != 0 && rc != 1 && rc != 100) exportFile_ = exportFileBefore_;
    if (auto* o = OtherForm()) o->EnableSearchButtons(true);
}

}  // namespace qv
