// Hooks the editing commands (undo and redo, the arrangement commands) into an editor window.
#pragma once

namespace qv {

class TEditorWindow;

void InstallEditing(TEditorWindow& window);

}  // namespace qv
