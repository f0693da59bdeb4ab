// The name dictionary's edits in the name fields of the entry editor: the program calls this once
// at its start, and MakeNameEdit (search/NameEdit.h) makes them from then on.
//   company name: TNMDEdit (its reading edit is the form's to set as Associate)
//   name: TTntNMDEdit for the written name, TTntNMDEdit with itKana for its reading
//   joint names: TTntNMDEdit (given names)
// The person names come with the name pop-up connected (ConnectNameDic); the form sets the
// Associate of the name and of its reading to each other.
#pragma once

namespace qv {

void InstallNameDicEdits();

}  // namespace qv
