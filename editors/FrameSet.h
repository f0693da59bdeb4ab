// The frames an address-book or sender fill writes into, whoever holds them: the addressee or
// the sender frames of the address editor, the frames of the label and card editor, or the
// children of a design's sender block. The fills know only this set, so one set of text rules
// serves every editor.
#pragma once

#include <array>
#include <vector>

#include "editors/document/EditorObjects.h"

namespace qv {

class PrintDocument;

struct FrameSet {
    // The company lines have frames of their own (the manual sets, the detailed sender block);
    // otherwise the name frame draws them.
    bool manual = false;
    TPosRect* pos = nullptr;
    // Auto: address[0] holds the three lines. Manual: one line in each.
    std::array<TAddressRect*, 3> address{};
    TCorpRect* corp = nullptr;
    TCorpRect* dptmnt = nullptr;
    TCorpRect* post = nullptr;
    TNameRect* name = nullptr;
    // The additional items (label and card editor) or the sender's contact items, in set order.
    std::vector<TAdditionRect*> items;
    TBarcodeRect* barcode = nullptr;

    // Empties every text frame (a fixed-text item keeps its text) and the barcode's picture.
    void Clear() const;
    // The address frame of line i (0-2) and the index of the line inside it; nullptr when the set
    // has no frame for it.
    TAddressRect* AddressLine(int i, int& lineInFrame) const;
};

// The frames of the document's active set: the addressee's (the label editor: all of them, its
// additional items included) or, in the address editor, the sender's with its contact items.
FrameSet AddresseeFrames(const PrintDocument& doc);
FrameSet SenderFrames(const PrintDocument& doc);

}  // namespace qv
