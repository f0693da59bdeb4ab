// The edits of the name fields (company name, name, reading, joint names). The name dictionary's
// own edit takes their place once it is there: it is made through the factory below, which the
// program sets at its start; until then a plain edit serves.
#pragma once

#include <functional>

#include <QLineEdit>

namespace qv {

// The dictionary kinds of the name edits.
enum class NameEditKind { CorpName, Surname, Reading, GivenName };

using NameEditFactory = std::function<QLineEdit*(NameEditKind kind, QWidget* parent)>;

// A new name edit of kind.
QLineEdit* MakeNameEdit(NameEditKind kind, QWidget* parent);
// Puts the factory that MakeNameEdit uses; an empty one brings back the plain edit.
void SetNameEditFactory(NameEditFactory factory);

// Gives a name edit the plain edit that takes its reading (the company name's), when the factory's
// edits keep one; nothing with plain edits.
using NameEditAssociateSetter = std::function<void(QLineEdit* name, QLineEdit* reading)>;
void SetNameEditAssociate(QLineEdit* name, QLineEdit* reading);
void SetNameEditAssociateSetter(NameEditAssociateSetter setter);

// Whether the name dictionary's pop-up is showing: the keys of a name edit (Enter among them) are
// then the pop-up's. False with plain edits.
bool NameEditPopupShowing();
void SetNameEditPopupCheck(std::function<bool()> check);

}  // namespace qv
