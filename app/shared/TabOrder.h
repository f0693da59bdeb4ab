// Tab moves through a window's controls as the eye reads the window: row by row, each row from
// left to right. The forms make their controls in whatever order their code finds convenient (a
// button after the next field of its row, a row of controls put together after the grid it sits
// in), and Qt's Tab follows the order in which the controls were made; so the order is set from
// where the controls stand, once for all windows.
#pragma once

class QWidget;

namespace qv {

// Sets the Tab order of window's controls from their places. The controls of one box of the
// window's layouts (a group box, a page, a plain widget holding a row of controls, a row or column
// layout inside a grid) are read together where the box stands, and within each box its parts row
// by row (parts whose tops lie within half a part's height of each other share a row), each row
// from left to right. A tab widget's pages follow its tabs, the pages in their order; a
// scroll area's contents follow it. Hidden controls go last in their box: a control is placed once
// it shows. A compound control (a spin box, a tab widget) is met at the part it hands the focus to.
void OrderTabsByPlace(QWidget& window);

// From now on every window the program builds orders its Tab stops by their places as it shows
// (OrderTabsByPlace), and again once a part of it shows later (a page of a tab widget or a stack
// is laid out only when it shows; a body moved into a scroll area shows anew). Qt's own dialogs
// (message boxes, file dialogs) keep their own order. Call once, after the application object
// exists.
void OrderTabsAsTheScreenReads();

}  // namespace qv
