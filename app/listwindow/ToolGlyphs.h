// The list window's button pictures, drawn by the program itself (DrawnIcon.h): the tool bar's
// 32-pixel images, one per button, and the 16-pixel pencil of the group-name button.
//
// They are drawn rather than taken from the desktop's icon theme or the style's standard icons:
// the window looks the same on every desktop, and the start does not wait on the theme's index
// and on decoding every size of a dozen pictures it never shows.
#pragma once

#include <string_view>

#include <QIcon>

namespace qv {

// The picture of the tool-bar button of that object name; a null icon for any other name.
QIcon ToolBarGlyph(std::string_view button);

// The group-name button's pencil.
QIcon EditGlyph();

}  // namespace qv
