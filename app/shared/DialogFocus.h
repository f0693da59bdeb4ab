// Where the focus goes once a modal dialog closes: back to the window the user was at when it
// opened. A dialog is made with an owner that is not always that window (the list window makes the
// group names' dialog, which the entry editor opens too), and the window system gives the focus to
// the owner as the dialog closes: the user's next key would go to a window they did not leave (the
// list window's Esc ends the program).
#pragma once

namespace qv {

// From now on a modal dialog that closes (the program's or Qt's own: a message box, a file dialog)
// gives the focus back to the window that was active as it opened, raised over its owner, when that
// window still shows and no other modal dialog stands over it; a dialog whose owner had shown and
// not yet been activated as the dialog opened (a window that asks something as it opens) gives it
// to its owner. Call once, after the application object exists.
void GiveFocusBackAfterModalDialogs();

}  // namespace qv
