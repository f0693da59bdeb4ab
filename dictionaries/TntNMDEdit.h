// The name edit of the person names (entry editor, sender editor, QR-code settings): the name edit
// of NMDEdit.h, and it takes the name picked in the name pop-up.
#pragma once

#include "dictionaries/NMDEdit.h"

namespace qv {

class TTntNMDEdit : public TNameLineEdit {
public:
    using TNameLineEdit::TNameLineEdit;

    // Puts a picked name into the field: the written form into the kanji edit and the reading into
    // its associate (the reverse for a reading edit), replacing the selection. A surname picked at
    // the start of the field gets the blank that separates it from the given name.
    void InsertDicName(const QString& kanji, const QString& kana, TNameDicKind kind);
};

}  // namespace qv
