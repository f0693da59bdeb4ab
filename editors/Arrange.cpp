/*
 * Rearranges the selected objects of a document: position, spacing, alignment, size, drawing order
 * and default places. The layout commands compute a new rectangle per object and set it inside
 * RectChangeRecording::Change, so that the change can be undone; Finish closes the recording
 * before the document is marked modified. The drawing order builds its own undo action out of
 * single list moves. The functions at the end tell the menus which commands make sense for the
 * present selection.
 */
#include "editors/Arrange.h"

#include <algorithm>

#include "editors/EditGeometry.h"
#include "editors/document/UndoReplay.h"

namespace qv {

namespace {

// Compares pointers, so it asks for this very object and not for an equal one.
bool IsSelected(const PrintDocument& doc, const TDrawRect* object) {
    return std::find(doc.Selection.begin(), doc.Selection.end(), object) != doc.Selection.end();
}

// Start, far edge and size of a rectangle on one axis, and the rectangle with another start.
struct Axis {
    // Lets SpaceEqually be written once for both directions.
    bool horizontal;
    int Start(const TRect& r) const { return horizontal ? r.Left : r.Top; }
    int Far(const TRect& r) const { return horizontal ? r.Right : r.Bottom; }
    int Size(const TRect& r) const { return horizontal ? r.Width() : r.Height(); }
    // Moves the rectangle without changing its size; the other axis stays as it is.
    TRect WithStart(const TRect& r, int start) const {
        return horizontal ? Offset(r, start - r.Left, 0) : Offset(r, 0, start - r.Top);
    }
};

}  // namespace

// Horizontal leaves the top alone and Vertical leaves the left alone. On paper 1000 high, an
// object 300 high gets top 350; one larger than the paper gets a negative start and sticks out
// equally on both sides.
void CentreOnPaper(PrintDocument& doc, PaperCentre how) {
    RectChangeRecording recording(doc);
    for (TDrawRect* object : doc.Selection) {
        recording.Change(*object, -1, [&] {
            TRect r = object->GetLayoutRect();
            // The size is taken before Left and Top change, because it would no longer be right
            // afterwards.
            const int w = r.Width(), h = r.Height();
            if (how != PaperCentre::Horizontal) r.Top = (doc.PaperPixelHeight - h) / 2;
            if (how != PaperCentre::Vertical) r.Left = (doc.PaperPixelWidth - w) / 2;
            object->SetLayoutRect({r.Left, r.Top, r.Left + w, r.Top + h});
        });
    }
    recording.Finish();
    MarkModified(doc);
}

// The paper modes spread the objects over the whole paper with equal space outside as well; the
// end modes keep the first object's start and the last one's far edge and even out what lies
// between.
void SpaceEqually(PrintDocument& doc, EqualSpacing how) {
    const Axis axis{how == EqualSpacing::PaperH || how == EqualSpacing::EndsH};
    const bool withinPaper = how == EqualSpacing::PaperH || how == EqualSpacing::PaperV;
    const int paperExtent = axis.horizontal ? doc.PaperPixelWidth : doc.PaperPixelHeight;

    std::vector<TDrawRect*> sorted(doc.Selection.begin(), doc.Selection.end());
    // Spacing follows position, not the order of selecting; objects with the same start keep their
    // selection order.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const TDrawRect* a, const TDrawRect* b) {
        return axis.Start(a->GetLayoutRect()) < axis.Start(b->GetLayoutRect());
    });
    const int n = static_cast<int>(sorted.size());
    RectChangeRecording recording(doc);
    recording.Start();
    if (n > 0) {
        int total = 0;
        for (const TDrawRect* object : sorted) total += axis.Size(object->GetLayoutRect());
        const int a = withinPaper ? 0 : axis.Start(sorted.front()->GetLayoutRect());
        const int b = withinPaper ? paperExtent : axis.Far(sorted.back()->GetLayoutRect());
        // Negative when the objects need more room than there is; the gap then turns into an equal
        // overlap.
        const int free = b - a - total;
        int gap = 0;
        // Three objects of 200 on paper of 1000 leave 400, which makes four gaps of 100 and starts
        // of 100, 400 and 700. Three of 400 leave -200, which makes two gaps of -100 and starts of
        // 0, 300 and 600, so the last still ends at 1000.
        if (withinPaper && free > 0)
            gap = free / (n + 1);
        else if (n > 1)
            gap = free / (n - 1);
        int p = withinPaper ? std::max(gap, 0) : a;
        for (TDrawRect* object : sorted) {
            recording.Change(*object, -1, [&] {
                TRect r = axis.WithStart(object->GetLayoutRect(), p);
                // An object that would lie wholly before the paper is put at its start, and one
                // beginning beyond it is put against its far edge. The next position follows from
                // the corrected rectangle.
                if (axis.Far(r) < 0)
                    r = axis.WithStart(r, 0);
                else if (axis.Start(r) > paperExtent)
                    r = axis.WithStart(r, paperExtent - axis.Size(r));
                object->SetLayoutRect(r);
                p = axis.Far(r) + gap;
            });
        }
    }
    recording.Finish();
    MarkModified(doc);
}

// The current object is the model and stays as it is; without one nothing moves. Width, Height and
// Size keep each object's left and top.
void AlignToCurrent(PrintDocument& doc, AlignTo how) {
    TDrawRect* current = doc.CurrentObject();
    RectChangeRecording recording(doc);
    if (current) {
        const TRect R = current->GetLayoutRect();
        const int W = R.Width(), H = R.Height();
        for (TDrawRect* object : doc.Selection) {
            if (object == current) continue;
            recording.Change(*object, -1, [&] {
                TRect r = object->GetLayoutRect();
                const int w = r.Width(), h = r.Height();
                int left = r.Left, top = r.Top, width = w, height = h;
                switch (how) {
                case AlignTo::Top: top = R.Top; break;
                case AlignTo::Bottom: top = R.Bottom - h; break;
                case AlignTo::Right: left = R.Right - w; break;
                case AlignTo::Left: left = R.Left; break;
                // For a model at top 100 with height 50, an object 20 high gets top 100 + 15 =
                // 115.
                case AlignTo::CentreV: top = R.Top + (H - h) / 2; break;
                case AlignTo::CentreH: left = R.Left + (W - w) / 2; break;
                case AlignTo::Centre:
                    top = R.Top + (H - h) / 2;
                    left = R.Left + (W - w) / 2;
                    break;
                case AlignTo::Width: width = W; break;
                case AlignTo::Height: height = H; break;
                case AlignTo::Size:
                    width = W;
                    height = H;
                    break;
                }
                object->SetLayoutRect({left, top, left + width, top + height});
            });
        }
    }
    recording.Finish();
    MarkModified(doc);
}

// Index 0 of ZOrderList is the front. The selection is stored before the moves (0) and after them
// (1), so the action holds both states.
void MoveInDrawingOrder(PrintDocument& doc, StackMove how) {
    auto action = std::make_unique<TUndoDatas>(ukZOrder);
    StoreSelection(doc, *action, 0);
    FrameRefs& list = doc.ZOrderList;
    const int n = static_cast<int>(list.size());
    auto move = [&](int from, int to) {
        // A move to the same place would only leave an empty step in the undo action.
        if (from == to) return;
        MoveZOrderEntry(list, from, to);
        action->AddZOrder(ZOrderMove{.oldIndex = from, .newIndex = to}, 0);
    };
    auto selected = [&](int i) { return IsSelected(doc, list[static_cast<std::size_t>(i)]); };
    switch (how) {
    case StackMove::Front:
        // Selected entries go to 0, 1, 2 and so on, which keeps their order among themselves: with
        // B and D selected, A B C D becomes B A C D and then B D A C. A move only shifts entries
        // already visited, so i stays valid.
        for (int i = 0, k = 0; i < n; ++i)
            if (selected(i)) move(i, k++);
        break;
    case StackMove::Forward:
        // Going upwards lets neighbours step together: with B and C selected, A B C becomes B A C
        // and then B C A.
        for (int i = 1; i < n; ++i)
            if (selected(i)) move(i, i - 1);
        break;
    case StackMove::Backward:
        // Mirrors Forward, so it has to run from the back to the front.
        for (int i = n - 2; i >= 0; --i)
            if (selected(i)) move(i, i + 1);
        break;
    case StackMove::Back:
        for (int i = n - 1, k = n - 1; i >= 0; --i)
            if (selected(i)) move(i, k--);
        break;
    }
    if (action->GetCount() > 0) {
        StoreSelection(doc, *action, 1);
        doc.UndoHistory.Add(std::move(action));
    }
    MarkModified(doc);
}

void DefaultLayout(PrintDocument& doc) {
    if (doc.Kind() == EditorKind::Design) return;
    const bool manual = doc.ManualLayout == 1;
    const TPaperFormat& paper = doc.PaperFormat;
    // Frames beyond the paper's own areas have no default rectangle to go back to.
    const int areas = manual ? std::clamp<int>(paper.ManualAreaCount, 0, std::size(paper.ManualAreas))
                             : std::clamp<int>(paper.AutoAreaCount, 0, std::size(paper.AutoAreas));
    const bool all = doc.SelectionIndex < 0;
    RectChangeRecording recording(doc);
    recording.Start();
    // Frame i belongs to area i, so both lists limit the loop: with 12 frames and 10 areas, frames
    // 10 and 11 stay where they are.
    for (int i = 0; i < static_cast<int>(doc.FixedFrames.size()) && i < areas; ++i) {
        TDrawRect* frame = doc.FixedFrames[static_cast<std::size_t>(i)];
        if (!all && !IsSelected(doc, frame)) continue;
        recording.Change(*frame, i, [&] {
            TRect d = manual ? paper.ManualAreas[i] : paper.AutoAreas[i];
            // A barcode starts where its present size would sit centred in the area: with an area
            // at left 100, 200 wide, and a barcode 120 wide, the left becomes 140.
            if (frame->GetKind() == dkBarcode) {
                const TRect now = frame->GetLayoutRect();
                d = Offset(d, (d.Width() - now.Width()) / 2, (d.Height() - now.Height()) / 2);
            }
            frame->SetLayoutRect(d);
        });
    }
    recording.Finish();
    MarkModified(doc);
}

bool RectPosEnabled(const PrintDocument& doc) { return doc.SelectionIndex >= 0; }
bool RectUniteEnabled(const PrintDocument& doc) { return doc.Selection.size() > 1; }
bool ZOrderEnabled(const PrintDocument& doc) { return doc.SelectionIndex >= 0; }

// Serves one step forward too: once the front entry is selected, neither command is offered.
bool ZOrderFrontEnabled(const PrintDocument& doc) {
    return ZOrderEnabled(doc) && !doc.ZOrderList.empty() && !IsSelected(doc, doc.ZOrderList.front());
}

bool ZOrderBackEnabled(const PrintDocument& doc) {
    return ZOrderEnabled(doc) && !doc.ZOrderList.empty() && !IsSelected(doc, doc.ZOrderList.back());
}

// No current object is fine, as DefaultLayout then resets all frames; an object of a free kind has
// no default area.
bool DefaultLayoutEnabled(const PrintDocument& doc) {
    if (doc.Kind() == EditorKind::Design || !doc.LayoutReady) return false;
    const TDrawRect* current = doc.CurrentObject();
    return !current || !IsFreeKind(current->GetKind());
}

}  // namespace qv
