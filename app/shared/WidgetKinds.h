// What kind of widget a window or a control is, as the shared rules for all windows (the Tab
// order, the screen reader's names, the work area) tell them apart.
#pragma once

class QWidget;
struct QMetaObject;

namespace qv {

// A control built of parts hands the focus on to the part that takes it (a spin box to its edit,
// an editable combo box to its edit): that part is where the focus ends, and what a screen reader
// meets. w itself when it hands the focus to none; null for null.
QWidget* FocusEnd(QWidget* w);

// The Qt class w is built on: the nearest of its classes that is Qt's own (QDialog for the
// program's dialogs, QMessageBox for Qt's message box).
const QMetaObject* QtBaseClass(const QWidget& w);

// A window the window manager frames and the user moves: not a menu, a tool tip or the splash.
bool IsFramedWindow(const QWidget& w);

}  // namespace qv
