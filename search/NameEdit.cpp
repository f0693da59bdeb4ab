/*
 * Makes name edits through one replaceable factory; while none is set, or when it returns null,
 * the caller gets a plain QLineEdit.
 */
#include "NameEdit.h"

namespace qv {

namespace {
NameEditFactory& Factory() {
    static NameEditFactory factory;
    return factory;
}
}  // namespace

QLineEdit* MakeNameEdit(NameEditKind kind, QWidget* parent) {
    if (const NameEditFactory& make = Factory()) {
        if (QLineEdit* edit = make(kind, parent)) return edit;
    }
    return new QLineEdit(parent);
}

void SetNameEditFactory(NameEditFactory factory) { Factory() = std::move(factory); }

}  // namespace qv
