// The colour dialog of the list printing window's background colours (the program's own, with the
// custom colours in CstmClr.ini), behind one function so that tests can answer it.
#pragma once

#include <optional>

#include <QPoint>

#include "platform/draw/DrawTypes.h"

class QWidget;

namespace qv {

// The user's colour, starting at initial, with the dialog's top-left at pos; none when cancelled.
std::optional<TColor> ChooseListPrintColor(QWidget* owner, TColor initial, QPoint pos);

// Tests answer the dialog: the function replaces it while installed (empty: the dialog again).
using ListPrintColorChooser = std::optional<TColor> (*)(TColor initial);
void SetListPrintColorChooser(ListPrintColorChooser chooser);

}  // namespace qv
