// What a shown message box cuts of its text: a box narrower than its lines shows the start of each
// and hides the rest beyond its right edge.
#pragma once

#include <string>
#include <vector>

class QMessageBox;

namespace qv {

// The lines of box's text that it does not show whole, each with the widths that tell why (empty
// when every line is whole). A line wrapped because it is wider than the box allows counts as whole
// while the wrapped text has the height it needs.
std::vector<std::string> CutMessageLines(const QMessageBox& box);

}  // namespace qv
