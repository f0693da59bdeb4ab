// The name dictionary's edits in the name fields of the entry editor: the program calls this once
// at its start, and MakeNameEdit (entry/NameEdit.h) makes them from then on.
//   company name: TNMDEdit (its reading edit is the form's to set as Associate)
//   name: TTntNMDEdit for the written name, TTntNMDEdit with itKana for its reading
//   joint names: TTntNMDEdit (given names)
// The person names come with the name pop-up connected (ConnectNameDic). A name and the reading
// edit made after it on the same page are each other's Associate; the company name's reading edit
// is a plain edit, which the form gives it as Associate.
#pragma once

namespace qv {

void InstallNameDicEdits();

}  // namespace qv
