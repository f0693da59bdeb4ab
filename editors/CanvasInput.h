// The mouse and keyboard on the card, free of widgets: picking, Ctrl toggling and the rubber band,
// the move and resize drags with their outlines, the arrow keys, the hover cursors, Shift during a
// drag, the wheel and the double click. The canvas hands its events over as card points (pixels
// at the document's zoom); what must happen on the screen comes back through the host.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <Qt>

#include "editors/EditGeometry.h"
#include "editors/document/PrintDocument.h"

namespace qv {

struct CanvasInputHost {
    // The grid pitch in card pixels while the grid is shown and snapping is on; 0 otherwise.
    std::function<int()> snapPitch;
    // The selection or the objects changed: frame chooser and repaint.
    std::function<void()> selectionChanged;
    // Only the outlines changed.
    std::function<void()> outlinesChanged;
    std::function<void(Qt::CursorShape)> setCursor;
    // Runs an action of the window by name (settings on a double click, Delete).
    std::function<void(const char*)> runAction;
    std::function<void()> takeFocus;
    // The document was marked modified (caption).
    std::function<void()> modified;
    // The design's sender block went back to whole-block handling.
    std::function<void()> senderBlockWhole;
};

// Selects by a click at point: the frontmost object under it; Ctrl toggles it (and keeps the
// selection on empty paper).
void PickAt(PrintDocument& doc, TPoint point, bool ctrl);
// Adds the objects the band touches, the frontmost last (and current). Without Ctrl the click
// that started the band has emptied the selection.
void SelectInBand(PrintDocument& doc, TRect band);
// The arrow key step of every selected object (the sender block's item while the block is handled
// item by item), one undoable action. False when nothing is current.
bool StepSelection(PrintDocument& doc, ArrowKey key, bool shift, bool ctrl, int pitch);
// The action a double click opens for the current object; nullptr for none.
const char* DoubleClickAction(const PrintDocument& doc);

class CanvasInput {
public:
    CanvasInput(PrintDocument& doc, CanvasInputHost host);

    void MouseDown(Qt::MouseButton button, TPoint point, Qt::KeyboardModifiers modifiers);
    void MouseMove(Qt::MouseButtons buttons, TPoint point, Qt::KeyboardModifiers modifiers);
    void MouseUp(Qt::MouseButton button, TPoint point, Qt::KeyboardModifiers modifiers);
    // Comes before the mouse down of the second click.
    void DoubleClick();
    // True when the card used the key.
    bool KeyDown(int qtKey, Qt::KeyboardModifiers modifiers);
    // Shift pressed or released; a running drag follows at once.
    void ShiftChanged(bool down);
    void MouseLeft();
    // The pixels by which the scroll bar's position goes down for a wheel delta; small deltas add
    // up until they make a notch.
    int WheelScroll(int delta, int wheelLines);

    // For painting: the band (one rectangle) or the drag outlines, card pixels.
    bool OutlineShown() const { return outlineShown_; }
    const std::vector<TRect>& Outlines() const { return outlines_; }
    Qt::CursorShape Cursor() const { return cursor_; }
    bool Dragging() const { return dragging_; }

private:
    bool ItemMode() const;
    std::vector<TDrawRect*> DragObjects() const;
    void SetCursor(Qt::CursorShape cursor);
    void DragOver(TPoint point);
    void EndDrag();
    void Call(const std::function<void()>& f) const {
        if (f) f();
    }

    PrintDocument& doc_;
    CanvasInputHost host_;
    TPoint origin_{-1, -1};
    TPoint last_{-1, -1};
    std::vector<TRect> outlines_;
    bool outlineShown_ = false;
    bool band_ = false;
    std::uint16_t hitZone_ = 0;
    bool shiftDown_ = false;
    bool doubleClicked_ = false;
    bool dragArmed_ = false;
    bool dragging_ = false;
    bool itemDrag_ = false;
    Qt::CursorShape cursor_ = Qt::ArrowCursor;
    Qt::CursorShape dragCursor_ = Qt::ArrowCursor;
    int wheelRest_ = 0;
};

}  // namespace qv
