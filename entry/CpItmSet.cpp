/*
 * Lets the user choose the address items to copy and whether a line break follows at the end. The
 * captions come from the export items, with names from the settings put over some of them. The
 * base dialog keeps the item list, while this class adds the check box and passes both settings in
 * and out.
 */
#include "entry/CpItmSet.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/books/DBInfo.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

std::vector<std::string> CopyItemCaptions(const std::string& myNumberLabel, const std::array<std::string, 8>& keywords,
                                          const std::array<std::string, 10>& protectMemos) {
    std::vector<std::string> captions;
    for (const TAdrsExportItem& item : AdrsExportItems()) captions.push_back(item.Caption);
    // The highest index written below is 56 + 9 = 65, so a shorter list is returned unchanged.
    if (captions.size() < 66) return captions;
    captions[2] = myNumberLabel.empty() ? text::Sjis("共通マイナンバー") : myNumberLabel;
    // The eight keywords fill 47 to 54 and the ten memos 56 to 65; 55 between them keeps its
    // export caption.
    for (std::size_t k = 0; k < keywords.size(); ++k) captions[47 + k] = keywords[k];
    for (std::size_t k = 0; k < protectMemos.size(); ++k) captions[56 + k] = protectMemos[k];
    return captions;
}

TCopyItemSet::TCopyItemSet(QWidget* owner)
    : TCopyItemSet(owner, CopyItemCaptions(G().gMyNumberLabel, G().gKeywordNames, G().gProtectMemoNames)) {}

TCopyItemSet::TCopyItemSet(QWidget* owner, std::vector<std::string> captions)
    : TItemSelectDialog(owner, "コピーする項目の設定", kHelpContext, std::move(captions), "すべてコピー",
                        "コピーする項目は１つ以上選択してください  ") {
    setObjectName("CopyItemSet");
    chkLastReturn = new QCheckBox(QString::fromUtf8("末尾に改行を入れる"), this);
    chkLastReturn->setObjectName("chkLastReturn");
    connect(chkLastReturn, &QCheckBox::toggled, this, &TCopyItemSet::ShowLastReturnColour);
    OptionArea()->addWidget(chkLastReturn);
    // Enter goes from the list to the check box and from there to OK.
    AddEnterStep(lvItem, chkLastReturn);
    AddEnterStep(chkLastReturn, btnOk);
}

void TCopyItemSet::ShowLastReturnColour() {
    MarkChecked(*chkLastReturn);
}

void TCopyItemSet::SetItems(const TOutputItems& items, bool lastReturn) {
    SetItemList(items);
    chkLastReturn->setChecked(lastReturn);
    // setChecked sends toggled only when the state changes, so the colour is also set by hand.
    ShowLastReturnColour();
}

void TCopyItemSet::GetItems(TOutputItems& items, bool& lastReturn) const {
    items = ItemList();
    lastReturn = chkLastReturn->isChecked();
}

}  // namespace qv
