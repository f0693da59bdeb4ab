// The directory search windows at work: conditions, the search and count jobs, the results and
// the entry editor fed from them. The controls as built are in DirSchFormPages.cpp, the file
// output in DirSchFormOutput.cpp.
#include "search/DirSchForm.h"

#include "app/shared/FieldText.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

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
#include "dictionaries/NoAddressDictionary.h"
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

// Runs the lower half of a directory search window, from checked conditions through a search job
// to a result list that feeds the entry editor. A click has PrepareJob fill job_, hands its
// requests to the worker and locks the controls through StartJob; the worker's end arrives in
// PageSearchFinished or CountFinished, which unlock them through EndJob and show the outcome. A
// page search fills rows_, and the editor then steps through those rows by current_, each record
// being fetched again by its telephone number. Paging reuses the requests the worker already
// holds, so a new search has to come first. Conditions of a job that ended without an error go
// into the saved history.
void Message(QWidget* owner, const char* utf8, unsigned flags) { ShowMsgBoxPos(owner, Sjis(utf8), "", flags); }

// The status texts of one panel when nothing is shown.
const char* const kNoPage = " 表示ページ： ---";
const char* const kNoTotal = " 検索総件数： -----";

}  // namespace

// Builds the parts both windows share and reads the stored output choices. Window sizes, status
// texts and the default area wait for FinishConstruction, because they need the assembled
// controls.
TDirectorySearchForm::TDirectorySearchForm(TAddressList* list, std::unique_ptr<IKanaAreaDictionary> areaDic,
                                           DirectorySearchTraits traits)
    : QWidget(nullptr, Qt::Window), list_(list), traits_(traits), areaDic_(std::move(areaDic)) {
    setAttribute(Qt::WA_DeleteOnClose);
    dicFolder_ = DictionaryFolder();
    // A dictionary passed in is taken over as it is and dic_ stays null. Otherwise the adapter is
    // built over *dic_, which is declared before areaDic_ and area_ and is therefore destroyed
    // after them; keep that member order.
    if (!areaDic_) {
        dic_ = std::make_unique<TKanaAdrsSearch>(folders::ProgramFolder().string() + "/", dicFolder_);
        areaDic_ = std::make_unique<KanaAreaDictionary>(*dic_);
    }
    area_ = std::make_unique<AreaChoiceModel>(*areaDic_);
    BuildCommonControls();
    {
        const IniFile ini(SettingsFilePath());
        outputItems_ = ReadResultOutputItems(ini, traits_.section);
        exportFile_ = ReadResultOutputFile(ini, traits_.section);
    }
}

TAddressList* TDirectorySearchForm::List() const { return list_; }

// Stores what the settings file should keep and detaches the entry editor from results that are
// about to vanish.
TDirectorySearchForm::~TDirectorySearchForm() {
    // The worker has this form as its owner. Left to the ordinary member destruction it would
    // outlive rows_, status_ and history_, which are declared after it and so go earlier.
    worker_.reset();
    {
        IniFile ini(SettingsFilePath());
        if (!exportFile_.empty()) WriteResultOutputFile(ini, traits_.section, exportFile_);
        if (shown_) WriteSearchWindowSettings(ini, traits_.section, CurrentWindowSettings());
        if (shown_ || !exportFile_.empty()) ini.UpdateFile();  // window places that could not be kept are not worth a message at close
    }
    // Only an editor that is stepping in this window's results is touched; one working from
    // another source keeps its navigation. list_ is a QPointer and is null here if the list window
    // went first.
    if (list_ && list_->Windows().DataInquiry() && list_->Windows().DataInquiry()->SourceMode() == traits_.sourceMode)
        if (auto* ed = dynamic_cast<TDataInquiry*>(list_->Windows().Get(FormKind::DataInquiry))) ed->ClearNavigation();
}

// Needs the status panels and area view to exist already: SetStatus silently drops a text whose
// panel is not there. The window's own two heights serve as defaults beneath the stored settings.
void TDirectorySearchForm::FinishConstruction() {
    {
        SearchWindowSettings defaults;
        defaults.height = traits_.defaultHeight;
        defaults.topHeight = traits_.defaultTopHeight;
        ApplyWindowSettings(ReadSearchWindowSettings(IniFile(SettingsFilePath()), traits_.section, defaults));
    }
    ResetStatus();
    area_->ApplyDefaultIfEmpty();
    areaView_->Sync();
}

// Bit i stands for box i in the order of the array, so chkNormal and chkFaxCombi checked give 1 |
// 4 = 5. LoadConditions lists the boxes in the same order.
int TDirectorySearchForm::TelKindMask() const {
    int mask = 0;
    const QCheckBox* boxes[4] = {chkNormal, chkFax, chkFaxCombi, chkMainNumber};
    for (int i = 0; i < 4; ++i)
        if (boxes[i]->isChecked()) mask |= 1 << i;
    return mask;
}

// Reads nmedtName even while the drop-down is the box on show, so the edit has to carry the name
// in both cases.
QString TDirectorySearchForm::NameText() const { return nmedtName->text(); }

void TDirectorySearchForm::FocusName() {
    if (nmcbxName->isHidden())
        nmedtName->setFocus();
    else
        nmcbxName->setFocus();
}

void TDirectorySearchForm::SyncArea() { areaView_->Sync(); }

// Runs after the box has changed: if unchecking it emptied the mask, the same box is checked
// again, and only then are the captions painted.
void TDirectorySearchForm::TelKindClicked(QCheckBox* box, int) {
    if (TelKindMask() == 0) box->setChecked(true);  // at least one kind stays chosen
    PaintTelKinds();
}

void TDirectorySearchForm::PaintTelKinds() {
    for (QCheckBox* b : {chkNormal, chkFax, chkFaxCombi, chkMainNumber}) MarkChecked(*b);
}

// The years, months and page size come from the data attached to the combo entries, not from their
// texts; the legal form alone is taken as the entry's index.
CategoryConditions TDirectorySearchForm::CommonConditions() const {
    CategoryConditions c;
    c.name = ToCp932(nmedtName->text());
    c.telKindMask = TelKindMask();
    c.corpForm = cbxCorpDiv->currentIndex();
    c.fromYear = cbxPubFromYear->currentData().toInt();
    c.fromMonth = cbxPubFromMonth->currentData().toInt();
    c.toYear = cbxPubToYear->currentData().toInt();
    c.toMonth = cbxPubToMonth->currentData().toInt();
    c.pageSize = cbxGetCount->currentData().toInt();
    c.areaCodes = area_->Codes();
    return c;
}

// Gives null when the list window is gone or the other search window is not open, so callers test
// the result each time.
TDirectorySearchForm* TDirectorySearchForm::OtherForm() const {
    return list_ ? dynamic_cast<TDirectorySearchForm*>(list_->Windows().Get(traits_.otherKind)) : nullptr;
}

// The other window calls this around its own job. Disabling remembers whether the paging buttons
// were usable and enabling puts that back, so calls must come in pairs: a second disabling would
// remember both as off.
void TDirectorySearchForm::EnableSearchButtons(bool enable) {
    if (!enable) {
        savedPrior_ = bbtnPrior->isEnabled();
        savedNext_ = bbtnNext->isEnabled();
        for (QWidget* w : std::initializer_list<QWidget*>{bbtnCount, bbtnFileExport, bbtnSearch, bbtnPrior, bbtnNext})
            w->setEnabled(false);
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{bbtnCount, bbtnFileExport, bbtnSearch}) w->setEnabled(true);
        bbtnPrior->setEnabled(savedPrior_);
        bbtnNext->setEnabled(savedNext_);
    }
}

// Asks isHidden, not isVisible, so a running job is still reported while the window itself is not
// on the screen.
bool TDirectorySearchForm::IsSearching() const { return !pnlSearch->isHidden(); }

bool TDirectorySearchForm::ResultsTinted() const {
    const IEntryEditor* editor = list_ ? list_->Windows().DataInquiry() : nullptr;
    return editor && editor->SourceMode() == traits_.sourceMode && editor->ViewActive() == 1 && G().gBGPaint;
}

void TDirectorySearchForm::UpdateResultColor() {
    // The rows the entry editor steps through share the list window's colour, so that the user sees
    // which list the editor's arrows move in.
    const QPalette normal = QApplication::palette(lvResult);
    // The plain colours come from the application's palette, since the list's own palette may
    // still hold the tint set by an earlier call.
    const QColor base = ResultsTinted() ? ColorFromBgr(G().gBGColor) : normal.color(QPalette::Base);
    QPalette p = lvResult->palette();
    p.setColor(QPalette::Base, base);
    // The palette's text is made for its own base: on the tint it keeps a colour that reads.
    p.setColor(QPalette::Text, ReadableColour(normal.color(QPalette::Text), base));
    lvResult->setPalette(p);
}

// Replacing the worker destroys the previous one together with the requests it held, so paging
// cannot continue across the change. Null is accepted; EnsureWorker then makes a new one when a
// job needs it.
void TDirectorySearchForm::SetWorker(std::unique_ptr<TSearchWorker> worker) {
    worker_ = std::move(worker);
    if (worker_) worker_->SetOwner(this);
}

void TDirectorySearchForm::EnsureWorker() {
    if (!worker_) SetWorker(MakeWorker());
}

// Callers use the numbering without the extra panel, which is addressed as -1 and sits at position
// 1. With it, panel 5 lands at position 6; without it, 5 stays 5 and -1 would hit panel 1, hence
// the callers' test of extraPanel. The range is checked against stPanels only, so status_ must be
// at least as long.
void TDirectorySearchForm::SetStatus(int panel, const QString& text) {
    const int p = panel < 0 ? 1 : PhysicalPanel(panel);
    if (p < 0 || p >= static_cast<int>(stPanels.size())) return;
    status_[p] = text;
    stPanels[p]->setText(text);
}

// Answers from status_, the copy SetStatus keeps, and gives an empty text for a panel out of
// range.
QString TDirectorySearchForm::StatusText(int panel) const {
    const int p = panel < 0 ? 1 : PhysicalPanel(panel);
    return p >= 0 && p < static_cast<int>(status_.size()) ? status_[p] : QString();
}

void TDirectorySearchForm::ResetStatus() {
    SetStatus(0, U("検索条件："));
    SetStatus(3, U("結果："));
    for (int p : {1, 2, 5, 6}) SetStatus(p, {});
    if (traits_.extraPanel) SetStatus(-1, {});
    SetStatus(8, U(kNoPage));
    SetStatus(9, U(kNoTotal));
}

void TDirectorySearchForm::SetConditionsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{nmedtName, nmcbxName, cbxGetCount, chkNormal, chkFax, chkFaxCombi,
                                                      chkMainNumber, cbxCorpDiv, cbxPubFromYear, cbxArea, lbxTdfkn,
                                                      lbxCity, lbxOhaza, chkOmissionAdrs, sbtnInquiry, sbtnFileExport,
                                                      sbtnExportItemSelect, lvResult})
        w->setEnabled(on);
    // Entry 0 of the from-year means that no period is set. The other three period boxes stay
    // disabled then, even when the rest is enabled.
    const bool period = on && cbxPubFromYear->currentIndex() > 0;
    for (QComboBox* c : {cbxPubFromMonth, cbxPubToYear, cbxPubToMonth}) c->setEnabled(period);
    if (on) areaView_->Sync();
    SetOwnConditionsEnabled(on);
}

// The tag uses the values of SearchClick, 3 for repeat and 1 for next, and PageSearchFinished
// reads it back when it decides whether the button is enabled.
void TDirectorySearchForm::SetNextButton(bool repeat) {
    bbtnNext->setProperty("tag", repeat ? 3 : 1);
    bbtnNext->setText(repeat ? U("再検索") : U("次頁"));
    bbtnNext->setToolTip(repeat ? U("中断した検索を再度行います") : U("次のページの検索を行います"));
}

// The rows and current_ are reset before the editor is told to update its navigation, so by then
// Count() is 0 and IsFirst() and IsLast() both hold. job_ and the worker are kept, because paging
// clears the list as well and still needs them.
void TDirectorySearchForm::ClearResults() {
    rows_.clear();
    pageShown_ = -1;
    current_ = -1;
    pnlAdrs->clear();
    pnlAdrs->hide();
    lvResult->clear();
    if (list_)
        if (IEntryEditor* ed = list_->Windows().DataInquiry(); ed && ed->SourceMode() == traits_.sourceMode)
            ed->UpdateNavigation();
}

// The job kind, the requests and, for a page search, the page move must already be set on the
// worker. Both windows' job buttons are locked, so neither can start a second job; only Stop
// remains usable here.
void TDirectorySearchForm::StartJob(const QString& jobText) {
    if (auto* o = OtherForm()) o->EnableSearchButtons(false);
    for (QWidget* w : std::initializer_list<QWidget*>{bbtnCount, bbtnFileExport, bbtnSearch, bbtnPrior, bbtnNext, bbtnClose})
        w->setEnabled(false);
    bbtnStop->setEnabled(true);
    SetConditionsEnabled(false);
    SetStatus(4, jobText);
    for (int p : {1, 2, 5, 6}) SetStatus(p, {});
    if (traits_.extraPanel) SetStatus(-1, {});
    SetStatus(8, U(kNoPage));
    SetStatus(9, U(kNoTotal));
    EnsureWorker();
    pnlSearch->show();
    // Prepare comes before Resume, which sets the job going. Everything the finishing calls will
    // undo has been locked and shown by this point.
    worker_->Prepare();
    worker_->Resume();
}

// Undoes the locking of StartJob except for two things left to the finishing methods: the paging
// buttons, whose state depends on the result, and the other window's buttons.
void TDirectorySearchForm::EndJob() {
    pnlSearch->hide();
    SetConditionsEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{bbtnCount, bbtnSearch, bbtnFileExport, bbtnClose})
        w->setEnabled(true);
    bbtnStop->setEnabled(false);
}

// Puts the focus back on the name when its text is refused; the window's own check runs only once
// the name has passed.
bool TDirectorySearchForm::ConditionsReady(SearchJobKind kind) {
    if (!CheckCp932Field(this, NameText(), "名称", false)) {
        FocusName();
        return false;
    }
    return CheckJob(kind);
}

// The old results are cleared only after the checks, the question and PrepareJob have all
// succeeded, so a refusal at any of these steps leaves the list on show.
void TDirectorySearchForm::CountClick() {
    if (!CheckSearchDataReady() || !ConditionsReady(kCountJob)) return;
    if (ShowMsgBoxPos(this, Sjis("検索条件に該当するデータの総件数を調べます  \r\nよろしいですか？  "), "",
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!PrepareJob(kCountJob) || job_.requests.empty()) return;
    ClearResults();
    SetNextButton(false);
    EnsureWorker();
    worker_->SetRequests(job_.requests, job_.include, job_.exclude);
    worker_->SetJobKind(kCountJob);
    StartJob(U("件数確認"));
}

// Only tag 0 reads the conditions from the controls. Next, prior and repeat go on with the
// requests the worker holds, so conditions edited since the search do not affect paging.
void TDirectorySearchForm::SearchClick(int tag) {
    if (!CheckSearchDataReady()) return;
    if (tag == 0) {
        if (!ConditionsReady(kPageSearchJob) || !PrepareJob(kPageSearchJob) || job_.requests.empty()) return;
        EnsureWorker();
        worker_->SetRequests(job_.requests, job_.include, job_.exclude);
    }
    // Reached without a worker when a paging move is asked for before any job has made one.
    if (!worker_) return;
    ClearResults();
    worker_->SetJobKind(kPageSearchJob);
    worker_->SetPageMove(tag);
    StartJob(U("検索"));
}

// Only asks the worker to stop. The controls stay locked until the worker reports its end through
// one of the finishing methods, which treat code 100 as stopped.
void TDirectorySearchForm::StopClick() {
    if (worker_) worker_->RequestStop();
}

void TDirectorySearchForm::ShowRows() {
    lvResult->clear();
    // The page size is the one the job was made with, not the one now chosen in cbxGetCount, so
    // the row numbers keep matching the page on show.
    const int pageSize = job_.requests.empty() ? 0 : job_.requests[0].MaxCount;
    const bool shorten = chkOmissionAdrs->isChecked();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TAreaSearchRow& r = rows_[i];
        // The record's fields are fixed character arrays; strnlen keeps the read inside the field
        // when no terminator is found in it.
        const std::string address(r.Address, strnlen(r.Address, sizeof r.Address));
        auto* item = new QTreeWidgetItem(lvResult);
        item->setText(0, QString::number(ResultRowNumber(static_cast<int>(i), pageSize, pageShown_)));
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(1, FromCp932(std::string(r.Tel, strnlen(r.Tel, sizeof r.Tel))));
        item->setText(2, QString::fromStdString(TelKindColumnText(r.TelKind)));
        item->setText(3, FromCp932(std::string(r.Name, strnlen(r.Name, sizeof r.Name))));
        // Shortening works against prefix_, which PageSearchFinished shows in pnlAdrs above the
        // rows, so the part left out can still be read there.
        item->setText(4, FromCp932(shorten ? ShortenAddress(address, prefix_) : address));
        item->setText(5, FromCp932(Sjis(PubDateColumnText(std::string(r.PubDate, strnlen(r.PubDate, sizeof r.PubDate))))));
    }
}

// Code 0 is a finished page, 100 a stopped one whose rows so far are still shown, 1 no hit, and
// anything else an error. The controls are unlocked first; the paging buttons are set last, once
// the outcome is known.
void TDirectorySearchForm::PageSearchFinished() {
    const std::int32_t rc = worker_->ResultCode();
    const bool newSearch = worker_->PageMove() == kNewSearch;
    EndJob();
    // Paging moves are left out because their conditions were kept when the search began, and a
    // search that failed with an error is not kept.
    if (newSearch && (rc == 0 || rc == 1 || rc == 100)) ConditionsUsed();
    if (rc == 0 || rc == 100) {
        pageShown_ = worker_->PageNo();
        rows_.clear();
        for (int i = 0; i < worker_->FoundCount(); ++i) {
            TAreaSearchRow row = worker_->GetRow(i);
            std::string tel(row.Tel, strnlen(row.Tel, sizeof row.Tel));
            // The number is cut to 14 characters and freed of trailing blanks before it is
            // hyphenated. The field is then zeroed and refilled up to one byte short of its size,
            // so no old characters remain and a terminator is left.
            tel = tel.substr(0, 14);
            while (!tel.empty() && tel.back() == ' ') tel.pop_back();
            GetTelHyphen(tel, dicFolder_);
            std::memset(row.Tel, 0, sizeof row.Tel);
            std::memcpy(row.Tel, tel.data(), std::min(tel.size(), sizeof row.Tel - 1));
            rows_.push_back(row);
        }
        pnlAdrs->setText(FromCp932(prefix_));
        pnlAdrs->setVisible(!prefix_.empty());
        if (traits_.extraPanel) SetStatus(-1, ExtraPanelText());
        SetStatus(1, FromCp932(Sjis(TelKindPanelText(job_.requests[0].TelKindMask))));
        // The mask holds the index between 0 and 7 whatever the request carries.
        SetStatus(2, U(kCorpFormTexts[job_.requests[0].CorpForm & 7]));
        SetStatus(5, U(" 件数： ") + QString::number(rows_.size()));
        SetStatus(6, rc == 0 ? U("検索完了") : U("検索中断"));
        if (!rows_.empty()) {
            SetStatus(8, U(" 表示ページ： ") + QString::number(pageShown_));
            // Counts the full pages before this one plus the rows on it: with 100 per page, page 3
            // holding 20 rows gives 100 * 2 + 20 = 220. It is thus the total up to this page, and
            // covers all hits only on the last one.
            SetStatus(9, U(" 検索総件数： ") +
                             QString::number(job_.requests[0].MaxCount * (pageShown_ - 1) + static_cast<int>(rows_.size())));
        }
        ShowRows();
        if (!rows_.empty()) {
            lvResult->setCurrentItem(lvResult->topLevelItem(0));
            lvResult->setFocus();
        }
        // The first row is highlighted in the list, yet no row counts as current for the editor.
        // Its first kNext step therefore reaches row 0 and not row 1.
        current_ = -1;
    } else if (rc == 1) {
        SetStatus(1, {});
        SetStatus(2, {});
        SetStatus(6, U("該当無し"));
        ClearResults();
        // A paging move that finds nothing reports it in the status bar alone.
        if (newSearch) Message(this, "該当するデータが見つかりませんでした  ", MB_OK | MB_ICONINFORMATION);
    } else {
        SetStatus(1, {});
        SetStatus(2, {});
        SetStatus(5, U(" 件数： "));
        SetStatus(6, U(" エラー"));
        ClearResults();
        ShowMsgBoxPos(this, Sjis(traits_.errorText) + std::to_string(rc) + "  ", "", MB_OK | MB_ICONHAND);
    }
    // A search stopped beyond page 1 turns the next button into a repeat button. This has to
    // precede the enabling below, which reads the tag set here.
    SetNextButton(rc == 100 && worker_->PageNo() > 1);
    const bool paged = rc == 0 || rc == 100;
    bbtnPrior->setEnabled(paged && !worker_->IsFirstPage());
    bbtnNext->setEnabled(paged && (!worker_->IsLastPage() || bbtnNext->property("tag").toInt() == 3));
    if (rc == 100 && worker_->PageNo() > 1) bbtnNext->setEnabled(true);
    if (auto* o = OtherForm()) o->EnableSearchButtons(true);
    if (rc == 1) FocusName();
}

// A count brings no rows, so both paging buttons go off and FoundCount is only reported. Unlike a
// page search, a stopped count shows no number.
void TDirectorySearchForm::CountFinished() {
    const std::int32_t rc = worker_->ResultCode();
    EndJob();
    bbtnPrior->setEnabled(false);
    bbtnNext->setEnabled(false);
    if (rc == 0 || rc == 1 || rc == 100) ConditionsUsed();
    if (rc == 0) {
        if (traits_.extraPanel) SetStatus(-1, ExtraPanelText());
        SetStatus(1, FromCp932(Sjis(TelKindPanelText(job_.requests[0].TelKindMask))));
        SetStatus(2, U(kCorpFormTexts[job_.requests[0].CorpForm & 7]));
        SetStatus(5, U(" 件数： ") + QString::number(worker_->FoundCount()));
        SetStatus(6, U("確認完了"));
        ShowMsgBoxPos(this, std::to_string(worker_->FoundCount()) + Sjis(" 件のデータが見つかりました  "), "",
                      MB_OK | MB_ICONINFORMATION);
    } else if (rc == 1) {
        SetStatus(1, {});
        SetStatus(2, {});
        SetStatus(6, U("該当無し"));
        Message(this, "該当するデータが見つかりませんでした  ", MB_OK | MB_ICONINFORMATION);
    } else if (rc == 100) {
        SetStatus(6, U("検索中断"));
        Message(this, "中断しました  ", MB_OK | MB_ICONINFORMATION);
    } else {
        ShowMsgBoxPos(this, Sjis("件数確認エラー  \r\nRC = ") + std::to_string(rc) + "  ", "", MB_OK | MB_ICONHAND);
    }
    if (auto* o = OtherForm()) o->EnableSearchButtons(true);
}

// The folder for fetching single records: where the requests point at a category folder, its
// parent is taken. Empty before any job was prepared.
std::string TDirectorySearchForm::RecordRoot() const {
    if (job_.requests.empty()) return {};
    const std::string folder(job_.requests[0].DataPath, strnlen(job_.requests[0].DataPath, sizeof job_.requests[0].DataPath));
    return traits_.dataPathIsCategory ? ParentDataFolder(folder) : folder;
}

// Fetches the full record behind a result row, using the folders of the job's first request;
// without a job it returns 103 and leaves rec untouched. Any code other than 0 means that no
// record was found or read.
std::int32_t TDirectorySearchForm::FetchResultRecord(const std::string& tel, int index, TTelSearchResult& rec) {
    if (job_.requests.empty()) return 103;
    TTelSearchRequest req{};
    std::memcpy(req.Tel, tel.data(), std::min(tel.size(), sizeof req.Tel - 1));
    req.AddAffix = 1;
    const std::string root = RecordRoot();
    std::memcpy(req.DataPath, root.data(), std::min(root.size(), sizeof req.DataPath - 1));
    // Copied whole, so the source field must be at least as large as the target's. The two copies
    // above stop one byte short to keep the zeroed request terminated.
    std::memcpy(req.DicPath, job_.requests[0].DicPath, sizeof req.DicPath);
    const std::int32_t rc = CorpSearchTelOne(req, rec, index);
    if (rc == 0) {
        // The number is reduced to its digits and hyphenated afresh, as the list does, so the
        // editor receives the grouping the list shows.
        std::string t = ExtractNumChars(std::string(rec.Tel, strnlen(rec.Tel, sizeof rec.Tel)), kNumDigits);
        GetTelHyphen(t, dicFolder_);
        std::memset(rec.Tel, 0, sizeof rec.Tel);
        std::memcpy(rec.Tel, t.data(), std::min(t.size(), sizeof rec.Tel - 1));
    }
    return rc;
}

// current_ and the selection move only after the record has been fetched; an index out of range,
// missing search data or a failed fetch leaves both as they were.
bool TDirectorySearchForm::SelectResult(int index, TTelSearchResult& rec) {
    if (index < 0 || index >= GetResultCount()) return false;
    if (!CheckSearchDataReady()) return false;
    const TAreaSearchRow& row = rows_[index];
    if (FetchResultRecord(std::string(row.Tel, strnlen(row.Tel, sizeof row.Tel)), row.Index, rec) != 0) return false;
    current_ = index;
    lvResult->clearSelection();
    if (QTreeWidgetItem* item = lvResult->topLevelItem(index)) {
        item->setSelected(true);
        lvResult->setCurrentItem(item);
        lvResult->scrollToItem(item);
    }
    return true;
}

// A target of -1 means the step leads nowhere. With 5 rows and current_ at 4, kNext gives -1 and
// false; with current_ at -1, kPrior fails and kNext reaches row 0.
bool TDirectorySearchForm::StepResult(int step, TTelSearchResult& rec) {
    const int count = GetResultCount();
    if (count == 0) return false;
    int target = -1;
    switch (step) {
    case kFirst: target = 0; break;
    case kPrior: target = current_ > 0 ? current_ - 1 : -1; break;
    case kNext: target = current_ < count - 1 ? current_ + 1 : -1; break;
    case kLast: target = count - 1; break;
    default: break;
    }
    return target >= 0 && SelectResult(target, rec);
}

bool TDirectorySearchForm::ReadResult(int step, std::function<void(TEntryControls&)>& fill) {
    TTelSearchResult rec{};
    if (!StepResult(step, rec)) return false;
    const TDicSchResult s = ResultFromDirectory(rec);
    // The result is captured by value because the caller runs fill after this method has returned
    // and rec is gone.
    fill = [s](TEntryControls& c) { FillFromDicResult(c, ToFillResult(s), IDicSearchDialog::kDirectoryByTel); };
    return true;
}

// -1 stands for no current row; an index outside the rows is ignored. The list's selection is not
// moved.
void TDirectorySearchForm::SetCurrentIndex(int index) {
    if (index >= -1 && index < GetResultCount()) current_ = index;
}

namespace {

// The RecNo of the book's newest row: the row that saving a new entry has just appended.
int NewestRecNo() {
    table::Table* t = DMQuvarn215 && DMQuvarn215->AdrsTable ? DMQuvarn215->AdrsTable.get() : nullptr;
    if (!t || !t->Active()) return -1;
    try {
        // Last() follows the index in force, so the index is set before it.
        t->SetIndexName("");
        t->Last();
        return t->IsEmpty() ? -1 : t->GetInteger("RecNo");
    } catch (const table::TableError&) {
        // A table error gives the same answer as a closed or empty table, so the inquiry carries
        // on without a record number.
        return -1;
    }
}

}  // namespace

// Shows the topmost selected result in the entry editor as a new entry. Saving comes first because
// filling the editor replaces its contents, and cancelling that save abandons the whole inquiry
// with the editor unchanged.
void TDirectorySearchForm::InquiryClick() {
    const auto selected = lvResult->selectedItems();
    if (selected.isEmpty() || !list_) return;
    WaitCursor wait;
    auto* editor = dynamic_cast<TDataInquiry*>(list_->Windows().Get(FormKind::DataInquiry));
    // What the editor holds unsaved is offered for saving first; the list window then shows the
    // entry it wrote.
    bool wrote = false;
    int writtenRecNo = -1;
    if (editor) {
        // Read before the save: an entry already in the book keeps its number, while a negative
        // one marks a new entry, whose number is looked up once it has been written.
        writtenRecNo = editor->GetRecNo();
        const int saved = editor->SaveIfModified(false, false);
        if (saved == IEntryEditor::kSaveCancelled) return;
        wrote = saved == IEntryEditor::kSaveWritten;
        if (wrote && writtenRecNo < 0) writtenRecNo = NewestRecNo();
    }
    // Starts one past the last row, so the smallest selected index wins: rows 7, 3 and 5 selected
    // give 3.
    int first = GetResultCount();
    for (QTreeWidgetItem* item : selected) first = std::min(first, lvResult->indexOfTopLevelItem(item));
    TTelSearchResult rec{};
    if (SelectResult(first, rec)) {
        if (!editor) {
            editor = dynamic_cast<TDataInquiry*>(MakeDataInquiry(list_));
            if (editor) list_->Windows().Set(FormKind::DataInquiry, editor);
        }
        if (editor) {
            if (editor->isMinimized()) editor->showNormal();
            editor->SetSourceMode(traits_.sourceMode);
            const TDicSchResult s = ResultFromDirectory(rec);
            // s is captured by reference, which relies on ShowForRegister running the callback
            // before it returns. ReadResult, whose callback leaves the method, copies instead.
            editor->ShowForRegister([&s](TEntryControls& c) {
                FillFromDicResult(c, ToFillResult(s), IDicSearchDialog::kDirectoryByTel);
            });
            editor->show();
            editor->raise();
            editor->activateWindow();
        }
    }
    // Done even if the result could not be fetched, since the save has already changed the book.
    // If the written entry is not in the list, its first row is selected.
    if (wrote) {
        list_->RefreshList(false, true, true);
        const int row = list_->IndexOfRecNo(writtenRecNo);
        if (row >= 0) list_->SelectRow(row, false, true);
        else list_->SelectRow(0, false, false);
    }
}

// Carries the page keys across result pages: PageUp on row 0 goes back, PageDown on the last row
// of a full page goes on, for example row 99 with 100 per page. On a shorter page, or with Shift,
// the key is not taken and the list handles it itself.
bool TDirectorySearchForm::ResultKey(int key, Qt::KeyboardModifiers modifiers) {
    const int row = lvResult->currentItem() ? lvResult->indexOfTopLevelItem(lvResult->currentItem()) : -1;
    const int pageSize = job_.requests.empty() ? 0 : job_.requests[0].MaxCount;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (key == Qt::Key_PageUp && !shift && row == 0 && bbtnPrior->isEnabled()) {
        bbtnPrior->click();
        return true;
    }
    if (key == Qt::Key_PageDown && !shift && row >= 0 && row + 1 == pageSize && bbtnNext->isEnabled()) {
        bbtnNext->click();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        sbtnInquiry->click();
        return true;
    }
    return false;
}

bool TDirectorySearchForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lvResult && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (ResultKey(key->key(), key->modifiers())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TDirectorySearchForm::showEvent(QShowEvent* event) {
    shown_ = true;
    QWidget::showEvent(event);
    // The flag is set before the timer runs, so showing the window again in the meantime does not
    // queue a second message.
    if (area_->NoDictionary() && !noDictionaryTold_) {
        noDictionaryTold_ = true;
        // Once the window is on the screen in its place, so that the box stands over it.
        QTimer::singleShot(0, this, [this] {
            PlaceOnWorkAreaThen(*this, [this] { TellNoAddressDictionary(this); });
        });
    }
}

// Stop is enabled from StartJob to EndJob, so it serves as the sign of a running job. Closing is
// refused then, since a closed window is deleted while its worker would still report to it.
void TDirectorySearchForm::closeEvent(QCloseEvent* event) {
    if (bbtnStop->isEnabled()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TDirectorySearchForm::InitConditions(std::filesystem::path file, ShcLayout layout) {
    history_ = std::make_unique<SearchConditionHistory>(std::move(file), layout);
    history_->Load(G().gHisCount);
    // Only an entry read from the file carries codes; without one the controls keep their defaults.
    if (history_->Current().CodeCount > 0) LoadConditions(history_->Current());
    // The box is handed *history_, so the history has to exist first. An entry chosen there takes
    // the same way into the controls as the newest one loaded above.
    conditionBox_ = new SearchConditionBox(*history_, nmcbxName, nmedtName, this);
    conditionBox_->onChoose = [this](const TSearchConditionEntry& e) { LoadConditions(e); };
    conditionBox_->ShowByHistory(G().gHisCount);
}

void TDirectorySearchForm::ApplyHistoryLimit() {
    if (conditionBox_) conditionBox_->ApplyHistoryLimit(G().gHisCount);
}

TSearchConditionEntry TDirectorySearchForm::CurrentEntry() const {
    TSearchConditionEntry e;
    const CategoryConditions c = CommonConditions();
    e.Name = EntryName();
    e.TelKindMask = c.telKindMask;
    e.CorpForm = c.corpForm;
    // Without a from-year both period texts stay empty. Otherwise each is year and month in six
    // digits, so 2005 and 4 become 200504.
    if (c.fromYear > 0) {
        char from[16], to[16];
        std::snprintf(from, sizeof from, "%04d%02d", c.fromYear, c.fromMonth);
        std::snprintf(to, sizeof to, "%04d%02d", c.toYear, c.toMonth);
        e.PubFrom = from;
        e.PubTo = to;
    }
    e.PageSize = c.pageSize;
    // The whole country is stored as one empty code.
    const std::vector<std::string> codes = area_->Codes().empty() ? std::vector<std::string>{""} : area_->Codes();
    e.SetArea(area_->AreaChoice(), codes, area_->CodeKind());
    AddOwnConditions(e);
    return e;
}

// Reads the controls again rather than the job. That works because they were disabled while the
// job ran and still hold what was searched for.
void TDirectorySearchForm::ConditionsUsed() {
    if (!history_) return;
    history_->AddCurrent(CurrentEntry(), G().gHisCount, this);
    if (conditionBox_) conditionBox_->Refill();
}

// The reverse of CurrentEntry: common controls, the window's own part, the name, then the area.
// The kinds are painted separately because their boxes were set here and not by a click.
void TDirectorySearchForm::LoadConditions(const TSearchConditionEntry& entry) {
    SearchConditionControls controls;
    controls.telKinds[0] = chkNormal;
    controls.telKinds[1] = chkFax;
    controls.telKinds[2] = chkFaxCombi;
    controls.telKinds[3] = chkMainNumber;
    controls.corpForm = cbxCorpDiv;
    controls.fromYear = cbxPubFromYear;
    controls.fromMonth = cbxPubFromMonth;
    controls.toYear = cbxPubToYear;
    controls.toMonth = cbxPubToMonth;
    controls.pageSize = cbxGetCount;
    LoadEntryIntoControls(entry, controls);
    PaintTelKinds();
    LoadOwnConditions(entry);
    nmedtName->setText(FromCp932(entry.Name));
    // CurrentEntry stores at least one code even for the whole country, so an entry with none says
    // nothing about the area and the present choice stays.
    if (!entry.Codes.empty()) {
        area_->Restore(entry.AreaChoice, entry.Codes, entry.CodeKind);
        areaView_->Sync();
    }
}

}  // namespace qv
