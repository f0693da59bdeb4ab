/*
 * Turns presses, moves, releases and keys on the card into selecting, moving and resizing objects.
 * A left press picks an object and arms a drag, moves only compute outlines, and the release
 * applies those outlines to the objects as one recorded change. A press that arms nothing leads to
 * a selection band instead. The state between events lies in a few flags and the outlines, and the
 * host is told after it has changed. While the print preview is shown, the input leaves the
 * document alone.
 */
#include "editors/CanvasInput.h"

#include <algorithm>

#include "editors/document/UndoReplay.h"

namespace qv {

namespace {

int SelectedAt(const PrintDocument& doc, const TDrawRect* object) {
    const auto it = std::find(doc.Selection.begin(), doc.Selection.end(), object);
    return it == doc.Selection.end() ? -1 : static_cast<int>(it - doc.Selection.begin());
}

// Rectangles that merely touch don't intersect, and a band without width or height catches
// nothing.
bool Intersects(const TRect& a, const TRect& b) {
    return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) && std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

bool Inside(const TRect& r, TPoint p) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }

// The design's sender block moved item by item.
bool SenderItems(const PrintDocument& doc) {
    return doc.Kind() == EditorKind::Design && doc.SenderBlock && doc.SenderBlock->BlockMode == 0;
}

}  // namespace

// Takes the frontmost object under the point. A plain click selects it alone, or just makes it
// current if it was already selected, so that a group can be dragged by any member. With Ctrl the
// click adds or removes the object.
void PickAt(PrintDocument& doc, TPoint point, bool ctrl) {
    int remembered = doc.SelectionIndex;
    doc.SelectionIndex = -1;
    for (TDrawRect* object : doc.ZOrderList) {
        if (!object->ContainsPoint(point.X, point.Y)) continue;
        const int at = SelectedAt(doc, object);
        if (at < 0) {
            if (!ctrl) doc.Selection.clear();
            doc.Selection.push_back(object);
            doc.SelectionIndex = static_cast<int>(doc.Selection.size()) - 1;
        } else if (!ctrl) {
            doc.SelectionIndex = at;
        } else {
            doc.Selection.erase(doc.Selection.begin() + at);
            // Keeps the current object the same after the removal: with A, B, C selected and C
            // current at 2, removing A leaves C current at 1.
            if (remembered >= at) --remembered;
        }
        break;
    }
    // Reached without a new current object by a click on nothing or a removal with Ctrl. A plain
    // click on nothing clears the selection; Ctrl keeps the rest and the former current index,
    // limited to the list's new length.
    if (doc.SelectionIndex >= 0) return;
    if (!ctrl)
        doc.Selection.clear();
    else
        doc.SelectionIndex = std::min(remembered, static_cast<int>(doc.Selection.size()) - 1);
}

// Adds to the selection rather than replacing it. Running from back to front makes the frontmost
// object caught the last one added, and so the current one.
void SelectInBand(PrintDocument& doc, TRect band) {
    band = Normalized(band);
    for (int i = static_cast<int>(doc.ZOrderList.size()) - 1; i >= 0; --i) {
        TDrawRect* object = doc.ZOrderList[static_cast<std::size_t>(i)];
        if (SelectedAt(doc, object) >= 0) continue;
        if (!Intersects(object->GetScreenRect(), band)) continue;
        doc.Selection.push_back(object);
        doc.SelectionIndex = static_cast<int>(doc.Selection.size()) - 1;
    }
}

// Returns false only when there is nothing to step, meaning a preview or no current object. In
// item mode without a selected item it returns true with nothing moved.
bool StepSelection(PrintDocument& doc, ArrowKey key, bool shift, bool ctrl, int pitch) {
    TDrawRect* current = doc.CurrentObject();
    if (doc.PreviewMetafile || !current) return false;
    const bool items = SenderItems(doc);
    std::vector<TDrawRect*> objects;
    if (items) {
        // Only the block's selected item moves; without one nothing does.
        if (!doc.SenderBlock->SelectedItem()) return true;
        current = doc.SenderBlock.get();
        objects.push_back(current);
    } else {
        objects.assign(doc.Selection.begin(), doc.Selection.end());
    }
    // One step is worked out from the current object and used for the whole selection; KeepOnPaper
    // then limits each object on its own.
    const EditOffset step = KeyStep(key, shift, ctrl, pitch, current->GetScreenRect(), doc.Zoom);
    RectChangeRecording recording(doc, items);
    for (TDrawRect* object : objects) {
        recording.Change(*object, -1, [&] {
            const TRect r = SteppedRect(object->GetLayoutRect(), step, ctrl);
            object->SetLayoutRect(KeepOnPaper(r, doc.PaperPixelWidth, doc.PaperPixelHeight));
        });
    }
    recording.Finish();
    MarkModified(doc);
    return true;
}

// Returns the name of the command that opens the settings of the current object. Without one only
// the design editor has an answer, its background image; the others get nullptr.
const char* DoubleClickAction(const PrintDocument& doc) {
    const TDrawRect* current = doc.CurrentObject();
    if (!current) return doc.Kind() == EditorKind::Design ? "actBackImage" : nullptr;
    switch (current->GetKind()) {
    case dkBarcode: return doc.Kind() == EditorKind::Label ? "actAdditionSet" : "actBarcodeSet";
    case dkIllust: return "actIllustSet";
    case dkWord: return "actWordSet";
    case dkFigure: return "actFigureSet";
    case dkQRCode: return "actQRCodeSet";
    case dkSender: return "actSenderSet";
    default: return "actFont";
    }
}

CanvasInput::CanvasInput(PrintDocument& doc, CanvasInputHost host) : doc_(doc), host_(std::move(host)) {}

bool CanvasInput::ItemMode() const { return SenderItems(doc_); }

// Moving an item of the sender block changes the block itself, so the block is then the only
// object dragged, whatever is selected.
std::vector<TDrawRect*> CanvasInput::DragObjects() const {
    if (itemDrag_ && doc_.SenderBlock) return {doc_.SenderBlock.get()};
    return {doc_.Selection.begin(), doc_.Selection.end()};
}

// The shape is also kept here because MouseDown reads it to tell grabbing a handle from clicking
// an object.
void CanvasInput::SetCursor(Qt::CursorShape cursor) {
    cursor_ = cursor;
    if (host_.setCursor) host_.setCursor(cursor);
}

void CanvasInput::MouseDown(Qt::MouseButton button, TPoint point, Qt::KeyboardModifiers modifiers) {
    if (doc_.PreviewMetafile || doubleClicked_) return;
    shiftDown_ = modifiers.testFlag(Qt::ShiftModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    Call(host_.takeFocus);
    bool blockPick = false;
    // Any other cursor means the pointer is on a handle: the selection then stays, so the object
    // can be resized even if another one lies in front of it.
    if (cursor_ == Qt::ArrowCursor || cursor_ == Qt::SizeAllCursor) {
        if (ItemMode()) {
            if (Inside(doc_.SenderBlock->GetBlockScreenRect(), point)) {
                doc_.SenderBlock->ContainsPoint(point.X, point.Y);  // picks the item under the point
                blockPick = true;
            } else {
                // A press outside the block ends the item mode. ItemMode() is false from here on,
                // so the press goes on as an ordinary pick.
                doc_.SenderBlock->BlockMode = 1;
                Call(host_.senderBlockWhole);
            }
        }
        if (!blockPick) PickAt(doc_, point, ctrl);
        Call(host_.selectionChanged);
    }
    itemDrag_ = ItemMode() && doc_.SenderBlock->SelectedItem() != nullptr;
    // Other buttons stop only here, after picking, so that a right click has already selected what
    // the pop-up will act on.
    if (button != Qt::LeftButton) return;
    origin_ = point;
    // Without an item or a current object, or with Ctrl held, no drag is armed, and moving with
    // the button down draws a band or, in item mode, nothing.
    if (ItemMode() ? !itemDrag_ : (doc_.SelectionIndex < 0 || ctrl)) return;
    outlineShown_ = false;
    band_ = false;
    if (cursor_ == Qt::ArrowCursor) SetCursor(Qt::SizeAllCursor);
    dragCursor_ = cursor_;
    if (dragCursor_ != Qt::SizeAllCursor) {
        for (const TDrawRect* object : DragObjects()) {
            // The zone packs two parts, one in the low byte and one above it. The first object hit
            // in both parts decides the zone for the whole gesture.
            hitZone_ = object->GetHitZone(point.X, point.Y);
            if ((hitZone_ & 0xFF) != kZoneElsewhere && (hitZone_ >> 8) != kZoneElsewhere) break;
        }
    }
    dragArmed_ = true;
}

void CanvasInput::MouseMove(Qt::MouseButtons buttons, TPoint point, Qt::KeyboardModifiers modifiers) {
    if (doc_.PreviewMetafile) return;
    last_ = point;
    const bool left = buttons.testFlag(Qt::LeftButton);
    // The hand shakes a little during the second click of a double click: that is neither a
    // band nor a move, the release opens the settings.
    if (doubleClicked_ && left) return;
    if (dragArmed_ && left) {
        // The first move away from the pressed point starts the drag, so a plain click changes no
        // rectangle. Coming back to that point doesn't stop it.
        if (!dragging_ && !(point == origin_)) dragging_ = true;
        if (dragging_) DragOver(point);
        return;
    }
    if (left) {
        if (ItemMode()) return;
        // (-1, -1) marks that no start point is set; the band then begins at the first move seen.
        if (origin_ == TPoint{-1, -1}) origin_ = point;
        band_ = true;
        outlineShown_ = true;
        // Dragging up or left gives a reversed rectangle, which SelectInBand puts right.
        outlines_ = {TRect{origin_.X, origin_.Y, point.X, point.Y}};
        Call(host_.outlinesChanged);
        return;
    }
    if (doc_.SelectionIndex < 0) {
        SetCursor(Qt::ArrowCursor);
        return;
    }
    if (modifiers.testFlag(Qt::ControlModifier)) return;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    // The first selected object that wants another cursor than the arrow wins.
    for (const TDrawRect* object : doc_.Selection) {
        const Qt::CursorShape c = object->GetCursor(point.X, point.Y);
        if (c != Qt::ArrowCursor) {
            cursor = c;
            break;
        }
    }
    SetCursor(cursor);
}

// A drag takes precedence over a band, and a band over a double click, so only one of them takes
// effect per release.
void CanvasInput::MouseUp(Qt::MouseButton, TPoint, Qt::KeyboardModifiers) {
    if (doc_.PreviewMetafile) return;
    if (dragging_) {
        EndDrag();
        dragging_ = dragArmed_ = false;
        doubleClicked_ = false;
        return;
    }
    dragArmed_ = false;
    if (band_ && outlineShown_ && !outlines_.empty()) {
        SelectInBand(doc_, outlines_.front());
        band_ = outlineShown_ = false;
        outlines_.clear();
        origin_ = {-1, -1};
        Call(host_.selectionChanged);
    } else if (doubleClicked_) {
        // The settings open on the release and not on the second press. doubleClicked_ is still
        // set while the command runs, so MouseDown ignores presses during that time.
        if (const char* action = DoubleClickAction(doc_); action && host_.runAction) host_.runAction(action);
    }
    doubleClicked_ = false;
}

void CanvasInput::DoubleClick() {
    if (doc_.PreviewMetafile) return;
    doubleClicked_ = true;
    // A second press that came before the double click armed a drag of its own.
    if (!dragging_) dragArmed_ = false;
}

// Starts each time from the objects' unchanged rectangles and the full distance from origin_, so
// snapping errors don't add up. From (100, 100) to (130, 90) the offset is (30, -10).
void CanvasInput::DragOver(TPoint point) {
    const std::vector<TDrawRect*> objects = DragObjects();
    if (objects.empty()) return;
    std::vector<TRect> rects;
    rects.reserve(objects.size());
    for (const TDrawRect* object : objects) rects.push_back(object->GetScreenRect());
    EditOffset d{point.X - origin_.X, point.Y - origin_.Y};
    const int pitch = host_.snapPitch ? host_.snapPitch() : 0;
    if (dragCursor_ == Qt::SizeAllCursor) {
        const TDrawRect* current = itemDrag_ ? objects.front() : doc_.CurrentObject();
        // The offset is fitted to the current object and then applied to all, which keeps their
        // distances from each other.
        d = DragMoveOffset(current ? current->GetScreenRect() : rects.front(), d, pitch, shiftDown_);
        for (TRect& r : rects) r = Offset(r, d.dx, d.dy);
        outlines_ = std::move(rects);
    } else {
        outlines_ = ResizeOutlines(rects, hitZone_, d, pitch, shiftDown_);
    }
    outlineShown_ = true;
    band_ = false;
    Call(host_.outlinesChanged);
}

void CanvasInput::EndDrag() {
    if (!outlineShown_ || band_) return;
    const std::vector<TDrawRect*> objects = DragObjects();
    // Outlines and objects belong together by index. If their numbers differ, the drag ends
    // without changing anything.
    if (objects.size() == outlines_.size()) {
        RectChangeRecording recording(doc_, itemDrag_);
        for (std::size_t k = 0; k < objects.size(); ++k) {
            recording.Change(*objects[k], -1, [&] {
                ApplyOutline(*objects[k], outlines_[k], doc_.Zoom, doc_.PaperPixelWidth, doc_.PaperPixelHeight);
            });
        }
        recording.Finish();
        if (itemDrag_ && doc_.DefaultSender) {
            // New sender blocks take the arrangement the user just made.
            doc_.DefaultSender->Assign(*doc_.SenderBlock);
            doc_.DefaultSender->Frame().Reset();
            doc_.DefaultsChanged = true;
        }
        MarkModified(doc_);
        Call(host_.modified);
    }
    // Cleared before the host is told, because it asks OutlineShown() and would otherwise draw the
    // finished outlines again.
    outlineShown_ = false;
    outlines_.clear();
    origin_ = {-1, -1};
    Call(host_.selectionChanged);
}

// Returns true when the key was used up. Without a current object no key is, so arrows can still
// scroll the view.
bool CanvasInput::KeyDown(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (doc_.PreviewMetafile || doc_.SelectionIndex < 0) return false;
    if (qtKey == Qt::Key_Delete) {
        if (host_.runAction) host_.runAction("actDelete");
        return true;
    }
    static const struct {
        int qtKey;
        ArrowKey key;
    } kArrows[] = {{Qt::Key_Left, ArrowKey::Left}, {Qt::Key_Up, ArrowKey::Up}, {Qt::Key_Right, ArrowKey::Right}, {Qt::Key_Down, ArrowKey::Down}};
    for (const auto& arrow : kArrows) {
        if (arrow.qtKey != qtKey) continue;
        const int pitch = host_.snapPitch ? host_.snapPitch() : 0;
        StepSelection(doc_, arrow.key, modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::ControlModifier), pitch);
        Call(host_.modified);
        Call(host_.selectionChanged);
        return true;
    }
    return false;
}

// Computes the outlines again at the last pointer position, so that pressing or releasing Shift
// shows at once without a mouse move.
void CanvasInput::ShiftChanged(bool down) {
    shiftDown_ = down;
    if (dragging_) DragOver(last_);
}

void CanvasInput::MouseLeft() { SetCursor(Qt::ArrowCursor); }

// Fine-grained wheels send parts of a notch, 120 being a whole one; the rest is carried over. With
// 3 lines per notch, deltas of 40, 40 and 40 give 0, 0 and 60 pixels, and 300 gives 120 with 60
// left over.
int CanvasInput::WheelScroll(int delta, int wheelLines) {
    wheelRest_ += delta;
    const int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    return notches * wheelLines * 20;
}

}  // namespace qv
