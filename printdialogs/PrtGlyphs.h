// The button pictures of the print dialogs, found by the names the dialogs ask for ("SAVE",
// "LINETOP", "DELETEPRINT" ...). The program draws them itself; a name it does not know gives no
// picture, and the button keeps its caption alone.
#pragma once

#include <string_view>

#include <QIcon>

class QAbstractButton;

namespace qv {

QIcon PrintGlyph(std::string_view name);
// Puts the picture name on button, beside its caption when it has one.
void SetPrintGlyph(QAbstractButton* button, std::string_view name);

}  // namespace qv
