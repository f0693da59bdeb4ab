#include "dictionaries/NameDicEdits.h"

#include <QPointer>
#include <QVariant>

#include "entry/NameEdit.h"
#include "dictionaries/TntNMDEdit.h"
#include "dictionaries/TntNMDic.h"

namespace qv {

namespace {
// The name edit last made on a page, waiting for its reading edit.
constexpr const char* kPendingName = "qvNameDicName";
}  // namespace

void InstallNameDicEdits() {
    SetNameEditFactory([](NameEditKind kind, QWidget* parent) -> QLineEdit* {
        if (kind == NameEditKind::CorpName) return new TNMDEdit(parent);
        auto* edit = new TTntNMDEdit(parent);
        edit->SetInputType(kind == NameEditKind::Reading ? itKana : itKanji);
        ConnectNameDic(edit);
        if (!parent) return edit;
        // The form makes the name and then its reading on one page: each is the other's partner.
        if (kind == NameEditKind::Surname) {
            parent->setProperty(kPendingName, QVariant::fromValue(QPointer<QObject>(edit)));
        } else if (kind == NameEditKind::Reading) {
            const auto name = parent->property(kPendingName).value<QPointer<QObject>>();
            if (auto* nameEdit = dynamic_cast<TTntNMDEdit*>(name.data())) {
                nameEdit->SetAssociate(edit);
                edit->SetAssociate(nameEdit);
            }
            parent->setProperty(kPendingName, QVariant());
        }
        return edit;
    });
    SetNameEditPopupCheck([] { return TntNameDic && TntNameDic->isVisible(); });
    SetNameEditAssociateSetter([](QLineEdit* name, QLineEdit* reading) {
        if (auto* corp = dynamic_cast<TNMDEdit*>(name)) corp->SetAssociate(reading);
    });
}

}  // namespace qv
