// Tab moves through a window's controls as the eye reads the window: row by row, each row from
// left to right, round to the first after the last and back with Shift+Tab. The forms make their
// controls in whatever order their code finds convenient (a button after the next field of its
// row, a row of controls put together after the grid it sits in), and Qt's Tab follows the order
// in which the controls were made; so the order is set from where the controls stand, once for all
// windows.
#pragma once

class QWidget;

namespace qv {

// Sets the Tab order of window's controls from their places, and lets Tab leave every control.
// The rules:
// - The controls of one box of the window's layouts (a group box, a page, a plain widget holding a
//   row of controls, a row or column layout inside a grid, controls placed by hand) are read
//   together where the box stands, and within each box its parts row by row (parts whose tops lie
//   within half a part's height of each other share a row), each row from left to right. Only
//   what Tab stops at makes a row (a caption does not); a hidden part goes last in its box, and
//   does not part a row.
// - A compound control (a spin box, a tab widget, a box round an edit, a button box) is one stop,
//   met at the part it hands the focus to, whether it takes the focus itself or not, and moves
//   whole, so that the step after the last control is the first one; what it holds besides that
//   part (a tab widget's pages, a scroll area's body, a button box's other buttons) follows it. A
//   part of another control (an editable combo box's edit, a list's viewport) is never a stop.
// - The first control comes first after the window: with the focus on no control, the first Tab
//   goes there.
// - A group of exclusive choices (radio buttons, toggles of one button group) is one stop, at its
//   chosen button, whichever button last had the focus, and keeps its place whatever is chosen; a
//   group whose buttons stand apart, other controls between them, has a stop at each button.
// - Tab leaves a table (its cells are gone through with the arrow keys), a multi-line field (which
//   takes no tab character) and a date field (whose parts Left and Right move among), each in one
//   press, as the desktop's own do.
// - A window the window owns (a dialog over it) is none of its controls.
void OrderTabsByPlace(QWidget& window);

// From now on every window the program builds orders its Tab stops by their places as it shows
// (OrderTabsByPlace), and again once a part of it shows later (a page of a tab widget or a stack
// is laid out only when it shows; a body moved into a scroll area shows anew). Qt's own dialogs
// (message boxes, file dialogs) keep their own order. Call once, after the application object
// exists.
void OrderTabsAsTheScreenReads();

}  // namespace qv
