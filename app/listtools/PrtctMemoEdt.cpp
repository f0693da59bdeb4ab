/*
 * Supplies the protect-memo texts, ini section and global arrays to TItemNameEdit, which does all
 * the work; the row count follows from the names array.
 */
#include "app/listtools/PrtctMemoEdt.h"

#include "app/settings/Settings.h"

namespace qv {

namespace {
constexpr TItemNameEdit::Kind kProtectMemoKind = {
    "ProtectMemoEdit", "保護メモ項目の設定", TProtectMemoEdit::kHelpContext,
    "ProtectMemo",     "保護メモ項目",       "PROTECT MEMO",
};
}  // namespace

TProtectMemoEdit::TProtectMemoEdit(QWidget* parent)
    : TItemNameEdit(parent, kProtectMemoKind, G().gProtectMemoNames, G().gProtectMemoModes) {
    setProperty("helpContext", kHelpContext);
}

}  // namespace qv
