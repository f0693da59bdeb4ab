// "保護メモ項目の設定": the names and input modes of the ten protect-memo items, the keyword
// dialog's design with ten rows (KeywdEdt.h).
#pragma once

#include "app/listtools/KeywdEdt.h"

namespace qv {

// gProtectMemoNames and gProtectMemoModes, section PROTECT MEMO of AdrsList.ini.
class TProtectMemoEdit : public TItemNameEdit {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 44;
    explicit TProtectMemoEdit(QWidget* parent = nullptr);
};

}  // namespace qv
