// The address-code search of the entry editor (its button that fills the address codes) over the
// continuation dictionary: the program calls this once at its start.
#pragma once

namespace qv {

void InstallEntryAddressCodeSearch();

}  // namespace qv
