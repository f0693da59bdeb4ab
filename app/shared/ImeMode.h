// The input-method mode of an edit. The program keeps the original's stored numbers (in its
// settings and its item tables); Qt has no such modes, so an edit keeps the number and gives the
// input method the nearest hints. The close mode switches the input method off for the edit.
#pragma once

class QWidget;

namespace qv {

// Stored values that the windows give edits themselves.
inline constexpr int kImeHiragana = 6;
inline constexpr int kImeClose = 1;

// Sets the input-method mode of an edit: kept as its "imeMode" property (the stored value), and
// given to the input method as the nearest hints. Closed (direct input, Latin only), the edit
// takes no input method at all (CloseInputMethod, platform/InputMethod.h); another mode given
// later opens it again.
void SetImeMode(QWidget* edit, int storedValue);
int ImeModeOf(const QWidget* edit);

}  // namespace qv
