#include "NameDicEdits.h"

#include "NameEdit.h"
#include "TntNMDEdit.h"
#include "TntNMDic.h"

namespace qv {

void InstallNameDicEdits() {
    SetNameEditFactory([](NameEditKind kind, QWidget* parent) -> QLineEdit* {
        if (kind == NameEditKind::CorpName) return new TNMDEdit(parent);
        auto* edit = new TTntNMDEdit(parent);
        edit->SetInputType(kind == NameEditKind::Reading ? itKana : itKanji);
        ConnectNameDic(edit);
        return edit;
    });
}

}  // namespace qv
