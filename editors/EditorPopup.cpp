/*
 * Decides which pop-up menu items an editor shows and which command the settings item runs. Both
 * answers depend only on the arguments, so the menu can ask again whenever the current object
 * changes. The settings item of the design editor is shown exactly when ViewSetAction knows a
 * command for the kind, which keeps the two in step.
 */
#include "editors/EditorPopup.h"

#include <algorithm>
#include <initializer_list>

namespace qv {

namespace {

bool In(std::string_view item, std::initializer_list<std::string_view> items) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Relies on the four free kinds being consecutive, 10 to 13; the sender block, 14, is not one of
// them.
bool IsFree(int kind) { return kind >= kPopupIllust && kind <= kPopupQRCode; }

}  // namespace

const char* ViewSetAction(int kind) {
    switch (kind) {
    case kPopupIllust: return "actIllustSet";
    case kPopupWord: return "actWordSet";
    case kPopupFigure: return "actFigureSet";
    case kPopupQRCode: return "actQRCodeSet";
    case kPopupSender: return "actSenderSet";
    default: return nullptr;
    }
}

bool PopupItemVisible(EditorIdentity id, int kind, std::string_view item) {
    if (id.kind == EditorKind::Design) {
        // These items belong to the empty paper, so any current object hides them.
        if (In(item, {"pmiBackImage", "pmiBackClear", "pmiBackBorder", "pmiIllust", "pmiWord", "pmiFigure",
                      "pmiQRCode", "pmiSender"}))
            return kind == kNoCurrentObject;
        if (item == "pmiViewSet") return ViewSetAction(kind) != nullptr;
        if (item == "pmiIllustDef") return kind == kPopupIllust;
        if (In(item, {"pmiSenderDef", "pmiDetail", "pmiDataForm", "pmiSenderEdit"})) return kind == kPopupSender;
        return true;
    }
    // The label and card editor show their additional-data item where the address editor has the
    // sender and barcode items.
    const bool label = id.kind == EditorKind::Label;
    // With nothing current the kind is -1, which is not free, so these items also show on empty
    // paper.
    if (In(item, {"pmiFont", "pmiDetail", "pmiDataForm", "pmiBorder1", "pmiEditData", "pmiSenderEdit", "pmiBorder2"}))
        return !IsFree(kind);
    if (In(item, {"pmiSender", "pmiBarcode"})) return !label && !IsFree(kind);
    if (item == "pmiAddition") return label && !IsFree(kind);
    if (In(item, {"pmiIllust", "pmiIllustDef"})) return kind == kPopupIllust;
    if (item == "pmiViewSet") return IsFree(kind);
    return true;
}

}  // namespace qv
