// The card's mouse and keys in a running editor window: the card's presses, moves, releases,
// double clicks, keys and leaving, and the wheel over the scroll box, go to one CanvasInput per
// window; what it asks for comes back to the canvas (repainting the changed rectangles, the drag
// and band outlines, the cursor, the frame-choice list) and to the window (its commands by name,
// their enabling, the caption). A right click picks before the card's pop-up opens; while the
// print preview is shown the pop-up stays shut.
#pragma once

namespace qv {

class CanvasInput;
class TEditorWindow;

// Once per window, after the canvas is in; a second call returns the first one's input.
CanvasInput& InstallCanvasEditing(TEditorWindow& window);

}  // namespace qv
