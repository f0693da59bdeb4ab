// "コピーする項目の設定": the items of an entry that the entry editor copies to the clipboard, their
// order, and whether the copy ends with a line break.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "entry/ItemSelDlg.h"

class QCheckBox;

namespace qv {

// The captions of the copy's 73 items by table row: the table's own, except the user's names for
// the common My Number (item 2; "共通マイナンバー" when the label is empty), the keywords (47-54)
// and the protected memos (56-65). All CP932.
std::vector<std::string> CopyItemCaptions(const std::string& myNumberLabel, const std::array<std::string, 8>& keywords,
                                          const std::array<std::string, 10>& protectMemos);

class TCopyItemSet final : public TItemSelectDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 60;

    // The captions come from the program's settings.
    explicit TCopyItemSet(QWidget* owner);
    TCopyItemSet(QWidget* owner, std::vector<std::string> captions);

    void SetItems(const TOutputItems& items, bool lastReturn);
    void GetItems(TOutputItems& items, bool& lastReturn) const;

    QCheckBox* chkLastReturn = nullptr;

private:
    void ShowLastReturnColour();
};

}  // namespace qv
