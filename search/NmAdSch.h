// "名称住所検索": the companies of the whole directory by name, with the kind of match, names
// searched together with the name (targets) and names whose hits are left out (exclusions), and
// the telephone-kind, legal-form, period, page-size and area conditions of the category search.
// One modeless instance, made by the list window.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "search/DirSchForm.h"
#include "search/NmAdSchModel.h"
#include "search/conditions/SearchCond.h"
#include "search/TgtExcpt.h"

class QLabel;
class QListWidget;
class QRadioButton;

namespace qv {

class TNameAdrsSearch : public TDirectorySearchForm {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 17;
    static constexpr int kExportItemHelpContext = 26;
    static constexpr const char* kSection = "NAMEADRS SEARCH";

    // tables: the search-name tables; by default the data module's, opened for the window's life.
    // conditionFile: the saved conditions; by default NmAd.shc of the data folder.
    explicit TNameAdrsSearch(TAddressList* list, std::unique_ptr<IKanaAreaDictionary> areaDic = nullptr,
                             std::optional<TSearchNameTables> tables = std::nullopt,
                             std::filesystem::path conditionFile = {});
    ~TNameAdrsSearch() override;

    int MatchKind() const { return matchKind_; }
    void MatchKindClicked(int kind);
    const std::string& CurrentName() const { return currentName_; }
    // The names listed under the name box (CP932).
    const ShownTargetNames& Shown() const { return shown_; }
    void RefreshTargetLists();
    // 名称一覧 and 対象除外選択.
    void NameListClick();
    void TargetExceptionClick();
    // The conditions the controls hold (the name cleaned).
    CategoryConditions Conditions() const;

protected:
    bool CheckJob(SearchJobKind kind) override;
    bool PrepareJob(SearchJobKind kind) override;
    std::unique_ptr<TSearchWorker> MakeWorker() override;
    void SetOwnConditionsEnabled(bool on) override;
    void AddOwnConditions(TSearchConditionEntry& e) const override;
    void LoadOwnConditions(const TSearchConditionEntry& e) override;
    std::string EntryName() const override { return Conditions().name; }
    QString ExtraPanelText() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillList(QListWidget* box, const std::vector<std::string>& names);

    bool moduleTables_ = false;
    TSearchNameTables tables_;
    int matchKind_ = -1;
    std::string currentName_;  // CP932, cleaned
    ShownTargetNames shown_;

public:
    QRadioButton *rbFront = nullptr, *rbAmbiguous = nullptr, *rbRear = nullptr, *rbFull = nullptr;
    QPushButton *bbtnNameList = nullptr, *bbtnTargetException = nullptr;
    QListWidget *lbxTarget = nullptr, *lbxException = nullptr;
};

// The window for the list window's factory.
QWidget* MakeNameAdrsSearch(QWidget* listWindow);

}  // namespace qv
