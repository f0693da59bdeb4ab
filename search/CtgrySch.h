// "カテゴリ検索": the companies of one business sub-category, narrowed by name, telephone kinds,
// legal form, first-publication period and area, shown a page at a time and taken over into the
// entry editor for registration. One modeless instance, made by the list window.
#pragma once

#include <filesystem>
#include <memory>

#include "search/DirSchForm.h"

class QListWidget;

namespace qv {

class TCategorySearch : public TDirectorySearchForm {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 27;
    static constexpr int kExportItemHelpContext = 32;
    static constexpr const char* kSection = "CATEGORY SEARCH";

    // list: the list window (its entry editor and other search); may be null in tests. areaDic: the
    // area lists' dictionary, by default the kana-address dictionary of the program folder.
    // conditionFile: the saved conditions; by default Ctgry.shc of the data folder.
    explicit TCategorySearch(TAddressList* list, std::unique_ptr<IKanaAreaDictionary> areaDic = nullptr,
                             std::filesystem::path conditionFile = {});

    // The conditions the controls hold.
    CategoryConditions Conditions() const;
    const CategoryTable& Categories() const { return categories_; }
    void SetCategoryTable(CategoryTable table);

protected:
    bool PrepareJob(SearchJobKind kind) override;
    std::unique_ptr<TSearchWorker> MakeWorker() override;
    void SetOwnConditionsEnabled(bool on) override;
    void AddOwnConditions(TSearchConditionEntry& e) const override;
    void LoadOwnConditions(const TSearchConditionEntry& e) override;
    std::string EntryName() const override { return CutCategoryName(ToCp932Name()); }

private:
    void BuildControls();
    void ReadCategoryFile();
    void FillMainList();
    void FillSubList();
    std::string ToCp932Name() const;

    CategoryTable categories_;
    int mainCode_ = -1, subCode_ = 0;

public:
    QListWidget *lbxMain = nullptr, *lbxSub = nullptr;
};

// The window for the list window's factory.
QWidget* MakeCategorySearch(QWidget* listWindow);

}  // namespace qv
