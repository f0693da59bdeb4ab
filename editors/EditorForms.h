// Makes the three print editors known to the list window.
#pragma once

namespace qv {

// Registers the makers of the address, label (and card) and design editors.
void RegisterEditorForms();

}  // namespace qv
