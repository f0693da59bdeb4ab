// What the two directory search windows share: the condition controls common to both (name box,
// page size, telephone kinds, legal form, period, area lists), the job buttons and paging, the
// result list with its tool bar, the status bar, the inquiry into the entry editor and the text
// outputs. A window adds its own conditions and says how a job's requests are made.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "search/AreaChoice.h"
#include "search/CtgrySchModel.h"
#include "entry/EntryEditorModel.h"
#include "app/listwindow/ListWindowForms.h"
#include "entry/OutputItems.h"
#include "search/conditions/SearchCond.h"
#include "search/SearchWorker.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QListWidget;
class QSplitter;

namespace qv {

class AreaChoiceView;
class IniFile;
class TAddressList;
class TKanaAdrsSearch;

// The window keys of a search window's section, unscaled as the settings file keeps them.
struct SearchWindowSettings {
    int width = 960, height = 727;
    std::optional<int> left, top;  // centred on the screen when not stored
    int topHeight = 357;           // the condition half
    int cityWidth = 188;
    bool omissionAdrs = true;
    std::array<int, 6> headerWidths = {48, 108, 48, 180, 260, 108};
};
// defaults: the window's own sizes; a stored column width below 1 falls back to its default.
SearchWindowSettings ReadSearchWindowSettings(const IniFile& ini, const char* section, const SearchWindowSettings& defaults);
void WriteSearchWindowSettings(IniFile& ini, const char* section, const SearchWindowSettings& s);

// How one window differs in its lower half.
struct DirectorySearchTraits {
    const char* section = "";        // its section of the settings file
    const char* errorText = "";      // the page search's error text before the code (UTF-8)
    int sourceMode = 0;              // the entry editor's source mode while it steps in these results
    FormKind otherKind{};            // the other search window
    int exportItemHelpContext = 0;
    bool dataPathIsCategory = false;  // the requests' data folder lies one level below the data root
    bool extraPanel = false;          // one more status panel after panel 0 (the match kind)
    bool showFileExport = false;      // the output of all hits
    int defaultHeight = 727, defaultTopHeight = 357;
};

class TDirectorySearchForm : public QWidget,
                             public IDirectorySearchForm,
                             public TSearchWorkerOwner,
                             public IEntrySource {
    Q_OBJECT
public:
    static constexpr int kStatusPanels = 10;  // without the extra panel

    ~TDirectorySearchForm() override;

    // ---- IDirectorySearchForm ----
    void ApplyHistoryLimit() override;
    void UpdateResultColor() override;
    // The entry editor steps in these results with its view active, and the list colour is on.
    bool ResultsTinted() const;
    void EnableSearchButtons(bool enable);
    bool IsSearching() const;

    // ---- jobs ----
    void CountClick();
    // tag: 0 new search, 1 next, 2 prior, 3 repeat.
    void SearchClick(int tag);
    void StopClick();
    void InquiryClick();
    void PageSearchFinished() override;
    void CountFinished() override;
    void OutputFinished() override;

    // ---- text output of the results ----
    void ExportItemSelectClick();
    void SelectedOutputClick();
    void FileExportClick();
    const TOutputItems& OutputItems() const { return outputItems_; }
    const std::filesystem::path& ExportFile() const { return exportFile_; }

    // ---- results ----
    bool SelectResult(int index, TTelSearchResult& rec);
    std::int32_t FetchResultRecord(const std::string& tel, int index, TTelSearchResult& rec);
    int GetResultCount() const { return static_cast<int>(rows_.size()); }
    const std::vector<TAreaSearchRow>& Rows() const { return rows_; }
    int PageShown() const { return pageShown_; }
    // The text of a status panel as the category search numbers them (the extra panel is -1).
    QString StatusText(int panel) const;
    const CategoryJob& Job() const { return job_; }

    // ---- IEntrySource ----
    bool IsFirst() const override { return rows_.empty() || current_ <= 0; }
    bool IsLast() const override { return rows_.empty() || current_ >= GetResultCount() - 1; }
    int Count() const override { return GetResultCount(); }
    int CurrentIndex() const override { return current_; }
    void SetCurrentIndex(int index) override;
    bool ReadEntry(int, TAdrsRecord&) override { return false; }
    bool ReadResult(int step, std::function<void(TEntryControls&)>& fill) override;
    // The row the step reaches, its record fetched and the row made current.
    bool StepResult(int step, TTelSearchResult& rec);

    // The conditions the common controls hold (name and category object are the window's).
    CategoryConditions CommonConditions() const;
    AreaChoiceModel& Area() { return *area_; }
    int TelKindMask() const;
    void SetWorker(std::unique_ptr<TSearchWorker> worker);
    TSearchWorker* Worker() const { return worker_.get(); }

    bool ResultKey(int key, Qt::KeyboardModifiers modifiers);

    // ---- saved conditions ----
    // The conditions in force as an entry of the saved conditions.
    TSearchConditionEntry CurrentEntry() const;
    // A saved entry into the controls.
    void LoadConditions(const TSearchConditionEntry& entry);
    const SearchConditionHistory& History() const { return *history_; }
    // The name as typed in whichever box shows: the drop-down of saved names with a history, the
    // plain edit without one.
    QString NameText() const;
    void FocusName();

protected:
    TDirectorySearchForm(TAddressList* list, std::unique_ptr<IKanaAreaDictionary> areaDic, DirectorySearchTraits traits);

    // The window's check of its conditions before a job is asked for; false refuses it (said).
    virtual bool CheckJob(SearchJobKind) { return true; }
    // The name condition is searched for as CP932: a character it lacks is said, not searched
    // for as "?"; then CheckJob.
    bool ConditionsReady(SearchJobKind kind);
    // The job's requests into job_ (and prefix_); false stops the job.
    virtual bool PrepareJob(SearchJobKind kind) = 0;
    virtual std::unique_ptr<TSearchWorker> MakeWorker() = 0;
    // The window's own condition controls enabled or disabled with the common ones.
    virtual void SetOwnConditionsEnabled(bool) {}
    // The window's own part of a saved entry: the match kind or the category codes.
    virtual void AddOwnConditions(TSearchConditionEntry&) const {}
    virtual void LoadOwnConditions(const TSearchConditionEntry&) {}
    // The name as a saved entry keeps it.
    virtual std::string EntryName() const = 0;
    // Reads the saved conditions of file and loads the newest into the controls.
    void InitConditions(std::filesystem::path file, ShcLayout layout);
    // The window keys as the window now stands (unscaled).
    SearchWindowSettings CurrentWindowSettings() const;
    void ApplyWindowSettings(const SearchWindowSettings& s);
    // The name edit and the drop-down of saved names in one place of the layout.
    QWidget* NameHolder() const { return nameHolder_; }
    // The extra panel's text when a job's results are shown (empty: cleared).
    virtual QString ExtraPanelText() const { return {}; }

    // The telephone kinds, the legal form and the first-publication period with their labels, and
    // the address omission: the rows under the area lists of both windows.
    QLayout* ConditionRows();
    // Puts the common condition controls into top (rows from row on) and assembles the window.
    void AssembleWindow(QGridLayout* top);
    void FinishConstruction();
    // The kinds' captions blue when checked (after the boxes were set from saved conditions).
    void PaintTelKinds();
    // The area lists shown again after the model changed.
    void SyncArea();
    void SetStatus(int panel, const QString& text);
    void ClearResults();
    TAddressList* List() const;
    const std::string& DicFolder() const { return dicFolder_; }

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    CategoryJob job_;
    std::string prefix_;

private:
    void BuildCommonControls();
    void TelKindClicked(QCheckBox* box, int tag);
    void StartJob(const QString& jobText);
    void EndJob();
    void ResetStatus();
    void ShowRows();
    void SetConditionsEnabled(bool on);
    void EnsureWorker();
    // A job of new conditions ended (found, none, stopped): they become the saved ones.
    void ConditionsUsed();
    TDirectorySearchForm* OtherForm() const;
    void SetNextButton(bool repeat);
    std::string RecordRoot() const;
    int PhysicalPanel(int panel) const { return panel <= 0 || !traits_.extraPanel ? panel : panel + 1; }

    // A search window closed by deleteLater may be destroyed after its list window.
    QPointer<TAddressList> list_;
    DirectorySearchTraits traits_;
    std::unique_ptr<TKanaAdrsSearch> dic_;
    std::unique_ptr<IKanaAreaDictionary> areaDic_;
    std::unique_ptr<AreaChoiceModel> area_;
    AreaChoiceView* areaView_ = nullptr;
    std::string dicFolder_;
    std::unique_ptr<TSearchWorker> worker_;
    std::vector<TAreaSearchRow> rows_;
    int pageShown_ = -1;
    int current_ = -1;
    bool savedPrior_ = false, savedNext_ = false;
    std::vector<QString> status_;
    TOutputItems outputItems_;
    std::filesystem::path exportFile_;
    std::filesystem::path exportFileBefore_;  // restored after a failed output of all hits
    std::unique_ptr<SearchConditionHistory> history_;
    class SearchConditionBox* conditionBox_ = nullptr;
    QWidget* nameHolder_ = nullptr;
    QSplitter* splitter_ = nullptr;
    bool shown_ = false;  // a window never shown leaves the stored window keys alone
    bool noDictionaryTold_ = false;

public:
    QLineEdit* nmedtName = nullptr;
    QComboBox* nmcbxName = nullptr;
    QComboBox *cbxGetCount = nullptr, *cbxCorpDiv = nullptr;
    QComboBox *cbxPubFromYear = nullptr, *cbxPubFromMonth = nullptr, *cbxPubToYear = nullptr, *cbxPubToMonth = nullptr;
    // The captions of the legal form and the period, which both start at 「指定しない」.
    QLabel *lblCorpDiv = nullptr, *lblPubDate = nullptr;
    QCheckBox *chkNormal = nullptr, *chkFax = nullptr, *chkFaxCombi = nullptr, *chkMainNumber = nullptr;
    QComboBox* cbxArea = nullptr;
    QListWidget *lbxTdfkn = nullptr, *lbxCity = nullptr, *lbxOhaza = nullptr;
    QCheckBox* chkOmissionAdrs = nullptr;
    QPushButton *bbtnCount = nullptr, *bbtnFileExport = nullptr, *bbtnSearch = nullptr, *bbtnPrior = nullptr,
                *bbtnNext = nullptr, *bbtnStop = nullptr, *bbtnClose = nullptr;
    QLabel* pnlSearch = nullptr;
    QToolButton* sbtnInquiry = nullptr;
    QToolButton *sbtnFileExport = nullptr, *sbtnExportItemSelect = nullptr;
    QLabel* pnlAdrs = nullptr;
    QTreeWidget* lvResult = nullptr;
    QStatusBar* stbarInfo = nullptr;
    std::vector<QLabel*> stPanels;
};

}  // namespace qv
