/*
 * Hands the captions of SearchExportItems(), in that table's order, to the general item dialog, so
 * a new entry there appears here without a change.
 */
#include "search/EItmSel.h"

#include "app/books/DBInfo.h"

namespace qv {
namespace {

std::vector<std::string> SearchItemCaptions() {
    std::vector<std::string> captions;
    for (const TSearchExportItem& item : SearchExportItems()) captions.push_back(item.Caption);
    return captions;
}

}  // namespace

TExportItemSelect::TExportItemSelect(QWidget* owner, int helpContext)
    : TItemSelectDialog(owner, "出力項目の設定", helpContext, SearchItemCaptions(), "すべて出力",
                        "出力する項目は１つ以上選択してください  ") {
    setObjectName("ExportItemSelect");
}

}  // namespace qv
