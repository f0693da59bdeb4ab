// The colour dialog of the list printing window's background colours, behind one function so that
// the program's own colour dialog (with its stored custom colours) can take its place.
#pragma once

#include <optional>

#include <QPoint>

#include "DrawTypes.h"

class QWidget;

namespace qv {

// The user's colour, starting at initial, with the dialog's top-left at pos; none when cancelled.
std::optional<TColor> ChooseListPrintColor(QWidget* owner, TColor initial, QPoint pos);

// Tests answer the dialog: the function replaces it while installed (empty: the dialog again).
using ListPrintColorChooser = std::optional<TColor> (*)(TColor initial);
void SetListPrintColorChooser(ListPrintColorChooser chooser);

}  // namespace qv
