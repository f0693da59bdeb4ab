/*
 * Sorts a document's fixed frames into named slots, so that filling code can address them by role.
 * The layout's definition table runs parallel to the frame list, and each definition's class and
 * side decide where the frame goes. The set only borrows the frames, and an unmatched slot stays
 * null. AddressLine hides whether address lines share a frame.
 */
#include "editors/FrameSet.h"

#include "editors/document/PrintDocument.h"

namespace qv {

// Being const protects only the pointers; the frames themselves are emptied.
void FrameSet::Clear() const {
    if (pos) pos->ClearContents();
    for (TAddressRect* a : address)
        if (a) a->ClearContents();
    for (TCorpRect* c : {corp, dptmnt, post})
        if (c) c->ClearContents();
    if (name) name->ClearContents();
    for (TAdditionRect* item : items)
        if (item) item->ClearContents();
    if (barcode) barcode->ClearBarcode();
}

TAddressRect* FrameSet::AddressLine(int i, int& lineInFrame) const {
    if (i < 0 || i > 2) return nullptr;
    if (manual) {
        lineInFrame = 0;
        return address[std::size_t(i)];
    }
    lineInFrame = i;
    return address[0];
}

namespace {

FrameSet FramesOf(const PrintDocument& doc, bool sender) {
    FrameSet set;
    set.manual = doc.ManualLayout != 0;
    const std::vector<FixedFrameDef>& defs =
        set.manual ? ManualFrameDefs(doc.Kind(), doc.LabelMode) : AutoFrameDefs(doc.Kind(), doc.LabelMode);
    int addressLines = 0, corpLines = 0;
    // Definition and frame are paired by index, so both lists must keep the same order.
    for (std::size_t i = 0; i < defs.size() && i < doc.FixedFrames.size(); ++i) {
        const FixedFrameDef& def = defs[i];
        // The address editor's contact items belong to the sender.
        const bool senderFrame = def.sender || (doc.Kind() == EditorKind::Address && def.cls == FrameClass::Addition);
        if (senderFrame != sender) continue;
        TDrawRect* f = doc.FixedFrames[i];
        switch (def.cls) {
        case FrameClass::Pos: set.pos = dynamic_cast<TPosRect*>(f); break;
        case FrameClass::Address:
            if (addressLines < 3) set.address[std::size_t(addressLines++)] = dynamic_cast<TAddressRect*>(f);
            break;
        case FrameClass::Corp: {
            auto* c = dynamic_cast<TCorpRect*>(f);
            (corpLines == 0 ? set.corp : corpLines == 1 ? set.dptmnt : set.post) = c;
            // Corporate lines are told apart only by order: company, department, post.
            ++corpLines;
            break;
        }
        case FrameClass::Name: set.name = dynamic_cast<TNameRect*>(f); break;
        // A failed cast adds a null entry, which Clear skips.
        case FrameClass::Addition: set.items.push_back(dynamic_cast<TAdditionRect*>(f)); break;
        case FrameClass::Barcode: set.barcode = dynamic_cast<TBarcodeRect*>(f); break;
        }
    }
    return set;
}

}  // namespace

FrameSet AddresseeFrames(const PrintDocument& doc) { return FramesOf(doc, false); }
FrameSet SenderFrames(const PrintDocument& doc) { return FramesOf(doc, true); }

}  // namespace qv
