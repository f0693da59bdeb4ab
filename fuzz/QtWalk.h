// Goes through the choices of a window as a user would: every entry of each combo box and every row
// of each list, so that what the window made of a file is shown entry by entry.
#pragma once

class QWidget;

namespace qv::fuzz {

// At most limit entries of each box and list.
void WalkChoices(QWidget& window, int limit = 12);

}  // namespace qv::fuzz
