// The frame-choice list of the editors (選択枠): which objects can be chosen by name, in which
// order, which of them is the current object, what choosing one does to the selection, and which
// object commands the current object offers. Free of widgets: the canvas mirrors the document's
// list into its combo box.
#pragma once

#include <string>
#include <vector>

#include "editors/document/PrintDocument.h"

namespace qv {

// Fills doc.ViewRectList: "なし" first, then the fixed frames the editor shows (by the frames' print
// flags, the layout set and the sides shown), then every free object ("イラスト1", "文章2", ...),
// and in the design editor the sender block ("差出人") last.
void RebuildViewRectList(PrintDocument& doc);

// The list position of the current object; 0 ("なし") when nothing is current or the current object
// has no entry.
int ViewRectIndexOf(const PrintDocument& doc);

// Choosing entry index: "なし" empties the selection; another entry makes its object current,
// keeping the selection when the object is already in it, else selecting that object alone.
// An index outside the list changes nothing. True when something changed.
bool ChooseViewRect(PrintDocument& doc, int index);

// The object commands of the pop-up menu and whether the current object offers them, in a fixed
// order (picture, text edit, text, figure, QR code, and in the design editor the four sender-block
// commands).
struct ObjectActionState {
    const char* name;
    bool visible;
};
std::vector<ObjectActionState> ObjectActionStates(const PrintDocument& doc);

}  // namespace qv
