// Hooks the editing commands (undo and redo, copy, paste and delete, the arrangement commands)
// into an editor window.
#pragma once

namespace qv {

class TEditorWindow;

void InstallEditing(TEditorWindow& window);

}  // namespace qv
