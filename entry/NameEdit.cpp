/*
 * Hands out the edits of name fields through three replaceable hooks: one makes the edit, one
 * links a name edit to its reading, one tells whether a pop-up is open. While a hook is empty, its
 * caller falls back to plain behaviour.
 */
#include "entry/NameEdit.h"

namespace qv {

namespace {
NameEditFactory& Factory() {
    static NameEditFactory factory;
    return factory;
}
NameEditAssociateSetter& AssociateSetter() {
    static NameEditAssociateSetter setter;
    return setter;
}
std::function<bool()>& PopupCheck() {
    static std::function<bool()> check;
    return check;
}
}  // namespace

bool NameEditPopupShowing() { return PopupCheck() && PopupCheck()(); }
void SetNameEditPopupCheck(std::function<bool()> check) { PopupCheck() = std::move(check); }

QLineEdit* MakeNameEdit(NameEditKind kind, QWidget* parent) {
    if (const NameEditFactory& make = Factory()) {
        // A null from the factory also ends in the plain edit, so no caller gets null.
        if (QLineEdit* edit = make(kind, parent)) return edit;
    }
    return new QLineEdit(parent);
}

void SetNameEditFactory(NameEditFactory factory) { Factory() = std::move(factory); }

void SetNameEditAssociate(QLineEdit* name, QLineEdit* reading) {
    if (const NameEditAssociateSetter& set = AssociateSetter()) set(name, reading);
}

void SetNameEditAssociateSetter(NameEditAssociateSetter setter) { AssociateSetter() = std::move(setter); }

}  // namespace qv
