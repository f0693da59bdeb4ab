// Which items of the card's pop-up menu an editor shows, by the kind of the current object: the
// fixed frames' items for a fixed frame or for nothing, the settings item of a free object bound to
// that object's settings command, and in the design editor the background and new-object items on
// empty paper and the sender block's items for the sender block.
#pragma once

#include <string_view>

#include "editors/document/EditorSettings.h"

namespace qv {

// The kinds of the free objects as the pop-up menu tells them apart; kNoCurrentObject when
// nothing is current.
enum : int {
    kNoCurrentObject = -1,
    kPopupIllust = 10,
    kPopupWord = 11,
    kPopupFigure = 12,
    kPopupQRCode = 13,
    kPopupSender = 14,  // the design editor's sender block
};

// Whether item (pmiFont, pmiViewSet, pmiBackImage ...) is shown. Items the tables do not name
// (copy, paste, delete, the arrangement sub-menus) are always shown.
bool PopupItemVisible(EditorIdentity id, int currentKind, std::string_view item);

// The command pmiViewSet runs for an object kind (actIllustSet, actWordSet, actFigureSet,
// actQRCodeSet, actSenderSet); nullptr for any other kind.
const char* ViewSetAction(int currentKind);

}  // namespace qv
