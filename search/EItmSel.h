// "出力項目の設定": the items of the search-result text output and their order.
#pragma once

#include "entry/ItemSelDlg.h"

namespace qv {

class TExportItemSelect final : public TItemSelectDialog {
    Q_OBJECT
public:
    // helpContext: the opener's (32 from the business-category search, 26 from the
    // name-and-address search).
    TExportItemSelect(QWidget* owner, int helpContext);

    void SetItems(const TOutputItems& items) { SetItemList(items); }
    // After OK: the order shown and the checks, into the opener's array.
    void GetItems(TOutputItems& items) const { items = ItemList(); }
};

}  // namespace qv
