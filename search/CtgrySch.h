// "カテゴリ検索": the companies of one business sub-category, narrowed by name, telephone kinds,
// legal form, first-publication period and area, shown a page at a time and taken over into the
// entry editor for registration. One modeless instance, made by the list window.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "AreaChoice.h"
#include "CtgrySchModel.h"
#include "EntryEditorModel.h"
#include "OutputItems.h"
#include "ListWindowForms.h"
#include "SearchWorker.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;

namespace qv {

class AreaChoiceView;
class TAddressList;
class TKanaAdrsSearch;
class TSearchCategoryThread;

class TCategorySearch : public QWidget,
                        public IDirectorySearchForm,
                        public TSearchWorkerOwner,
                        public IEntrySource {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 27;
    static constexpr int kExportItemHelpContext = 32;
    static constexpr const char* kSection = "CATEGORY SEARCH";
    static constexpr int kStatusPanels = 10;

    // list: the list window (its entry editor and other search); may be null in tests. areaDic: the
    // area lists' dictionary, by default the kana-address dictionary of the program folder.
    explicit TCategorySearch(TAddressList* list, std::unique_ptr<IKanaAreaDictionary> areaDic = nullptr);
    ~TCategorySearch() override;

    // ---- IDirectorySearchForm ----
    void ApplyHistoryLimit() override {}
    void UpdateResultColor() override;
    void EnableSearchButtons(bool enable);
    bool IsSearching() const;

    // ---- jobs ----
    void CountClick();
    // tag: 0 new search, 1 next, 2 prior, 3 repeat.
    void SearchClick(int tag);
    void StopClick();
    void InquiryClick();
    // The worker's completions.
    void PageSearchFinished() override;
    void CountFinished() override;
    void OutputFinished() override;

    // ---- text output of the results ----
    // 項目設定: the output items in their dialog; both item keys are stored on OK.
    void ExportItemSelectClick();
    // 選択出力: the selected rows of the page shown, on this thread.
    void SelectedOutputClick();
    // ファイル出力: every hit of the conditions, by the worker.
    void FileExportClick();
    const TOutputItems& OutputItems() const { return outputItems_; }
    const std::filesystem::path& ExportFile() const { return exportFile_; }

    // ---- results ----
    bool SelectResult(int index, TTelSearchResult& rec);
    std::int32_t FetchResultRecord(const std::string& tel, int index, TTelSearchResult& rec);
    int GetResultCount() const { return static_cast<int>(rows_.size()); }
    const std::vector<TAreaSearchRow>& Rows() const { return rows_; }
    int PageShown() const { return pageShown_; }
    QString StatusText(int panel) const;

    // ---- IEntrySource ----
    bool IsFirst() const override { return rows_.empty() || current_ <= 0; }
    bool IsLast() const override { return rows_.empty() || current_ >= GetResultCount() - 1; }
    int Count() const override { return GetResultCount(); }
    int CurrentIndex() const override { return current_; }
    void SetCurrentIndex(int index) override;
    bool ReadEntry(int, TAdrsRecord&) override { return false; }

    // The conditions the controls hold.
    CategoryConditions Conditions() const;
    const CategoryTable& Categories() const { return categories_; }
    void SetCategoryTable(CategoryTable table);
    // The worker a test puts in place of the library's.
    void SetWorker(std::unique_ptr<TSearchWorker> worker);
    TSearchWorker* Worker() const { return worker_.get(); }

    // The result list's keys: Page Up on the first row and Page Down on the last row of a full page
    // turn the page; Enter opens the inquiry. True when the key was taken.
    bool ResultKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ReadCategoryFile();
    void FillMainList();
    void FillSubList();
    void TelKindClicked(QCheckBox* box, int tag);
    void StartJob(const QString& jobText);
    void EndJob();
    void SetStatus(int panel, const QString& text);
    void ResetStatus();
    void ClearResults();
    void ShowRows();
    void SetConditionsEnabled(bool on);
    TCategorySearch* Other() const { return nullptr; }
    IDirectorySearchForm* OtherForm() const;
    void SetNextButton(bool repeat);

    TAddressList* list_;
    CategoryTable categories_;
    int mainCode_ = -1, subCode_ = 0;
    int telMask_ = 1;
    std::unique_ptr<TKanaAdrsSearch> dic_;
    std::unique_ptr<IKanaAreaDictionary> areaDic_;
    std::unique_ptr<AreaChoiceModel> area_;
    AreaChoiceView* areaView_ = nullptr;
    CategoryJob job_;
    std::string dicFolder_;
    std::string prefix_;
    std::unique_ptr<TSearchWorker> worker_;
    std::vector<TAreaSearchRow> rows_;
    int pageShown_ = -1;
    int current_ = -1;
    bool savedPrior_ = false, savedNext_ = false;
    QString status_[kStatusPanels];
    TOutputItems outputItems_;
    std::filesystem::path exportFile_;
    std::filesystem::path exportFileBefore_;  // restored after a failed output of all hits

public:
    QLineEdit* nmedtName = nullptr;
    QListWidget *lbxMain = nullptr, *lbxSub = nullptr;
    QComboBox *cbxGetCount = nullptr, *cbxCorpDiv = nullptr;
    QComboBox *cbxPubFromYear = nullptr, *cbxPubFromMonth = nullptr, *cbxPubToYear = nullptr, *cbxPubToMonth = nullptr;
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
    QLabel* stPanels[kStatusPanels] = {};
};

// The window for the list window's factory.
QWidget* MakeCategorySearch(QWidget* listWindow);

}  // namespace qv
