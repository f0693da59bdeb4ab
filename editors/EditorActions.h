// The commands of the print layout editors as one table: each action's name (its objectName, by
// which the command code finds it), caption, shortcut and hint, the editors that have it and how
// it behaves (a plain command, a check mark of its own, a radio choice, or the parent of a
// sub-menu). The window makes its actions from this table; menus, tool bars and the card's pop-up
// menu only place them. What an action does and when it is enabled is hooked up by the command
// code through TEditorWindow::SetCommand.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "editors/document/EditorSettings.h"

namespace qv {

// Which editors have an action.
enum : std::uint8_t {
    kForAddress = 1,
    kForLabel = 2,  // the label and the card editor
    kForDesign = 4,
    kForAll = kForAddress | kForLabel | kForDesign,
    kForAddressLabel = kForAddress | kForLabel,
};

enum class ActionStyle : std::uint8_t {
    Command,  // disabled until its command is hooked up
    Check,    // toggles its own check mark; enabled from the start
    Radio,    // one of a group (the tag orders it); enabled from the start
    Parent,   // carries a sub-menu or a drop-down; does nothing itself
};

struct EditorActionDef {
    const char* name;
    const char* caption;   // UTF-8
    const char* shortcut;  // Qt portable text; "" for none
    const char* hint;      // UTF-8 "short|long"; the long part goes to the status bar
    std::uint8_t editors;
    ActionStyle style;
    const char* group;  // radio group; nullptr otherwise
    int tag;
};

const std::vector<EditorActionDef>& EditorActionDefs();
bool EditorHasAction(const EditorActionDef& def, EditorIdentity id);

// One item of the card's pop-up menu: the item's own name and the action it stands for (its
// caption and enabling come from there). A null action marks a separator; an item whose name is
// also an action of the table is that action itself; pmiViewSet's action is chosen when the menu
// opens.
struct PopupItemDef {
    const char* item;
    const char* action;
    const char* caption = nullptr;  // UTF-8; nullptr: the action's own
};
// The pop-up menu's items of an editor, in menu order; pmiViewSet is bound to the current
// object's settings command when the menu opens.
const std::vector<PopupItemDef>& PopupItems(EditorIdentity id);

// The small buttons of the command tool bar in order: action name and button text; a null
// action marks the place of the frame-choice list (label "選択枠" and cbxViewRect).
struct CommandButtonDef {
    const char* action;
    const char* text;  // UTF-8
};
const std::vector<CommandButtonDef>& CommandButtons(EditorIdentity id);

// The hint of a grid or zoom menu item and the zoom items in menu order (tags 0-7).
inline constexpr const char* kZoomItemNames[] = {"mmiPaperSize", "mmi200", "mmi175", "mmi150",
                                                 "mmi125",       "mmi100", "mmi75",  "mmi50"};
inline constexpr const char* kGridActionNames[] = {"actGridNone", "actGridSmall", "actGridNomal", "actGridBig"};

}  // namespace qv
