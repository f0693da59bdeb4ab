/*
 * Adapts the address list to the row interface by forwarding each question to it.
 */
#include "app/listwindow/ListWindowRows.h"

#include <QPointer>

#include "app/listwindow/AdrsList.h"

namespace qv {
namespace {

class ListWindowRows final : public IAdrsCopyRows {
public:
    explicit ListWindowRows(TAddressList* list) : list_(list) {}
    int RowCount() const override { return list_ ? list_->GetRecordCount() : 0; }
    int SelCount() const override { return list_ ? list_->GetSelCount() : 0; }
    int FirstSelected() const override { return list_ ? list_->GetSelectedIndex() : -1; }
    int LastSelected() const override { return list_ ? list_->GetLastSelectedIndex() : -1; }
    bool IsSelected(int row) const override { return list_ && list_->IsSelected(row); }
    int RecNo(int row) const override { return list_ ? list_->GetRecNo(row) : -1; }

private:
    // Does not own the list and turns null when it is destroyed, which is why each method tests it
    // first and falls back to 0, -1 or false.
    QPointer<TAddressList> list_;
};

}  // namespace

std::unique_ptr<IAdrsCopyRows> ListWindowRowsOf(TAddressList* list) { return std::make_unique<ListWindowRows>(list); }

}  // namespace qv
