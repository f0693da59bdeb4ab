// What kind of widget a window or a control is, as the shared rules for all windows (the Tab
// order, the screen reader's names, the captions' links, the work area) tell them apart. Each of
// those rules asks here, so that a window is the program's, or framed, by one rule alone.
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

// What a top-level widget is to the user.
enum class WindowKind {
    // No window of its own: a control, a menu, a tool tip, the splash.
    None,
    // A window the program builds on a plain widget, a dialog or a main window (a main window, a
    // dialog or a tool window, framed or not): its controls are the program's to order and name.
    Program,
    // A window built on another of Qt's classes: Qt's own dialogs (a message box, a file, colour
    // or progress dialog), which keep their own order and names.
    Qts,
};

// The kind of w: None unless w is a window of type Qt::Window, Qt::Dialog or Qt::Tool.
WindowKind KindOfWindow(const QWidget& w);
// KindOfWindow(w) is Program.
bool IsProgramWindow(const QWidget& w);

// A window the window manager frames and the user moves: a main window, a dialog or a tool window
// of any kind, not one that asks for no frame or passes the window manager by (a pop-up that places
// itself under a field), nor a menu, a tool tip or the splash.
bool IsFramedWindow(const QWidget& w);

}  // namespace qv
