/*
 * Classifies widgets by their Qt meta-object and window flags, holding no state. KindOfWindow
 * rests on QtBaseClass, and both window predicates rest on KindOfWindow.
 */
#include "app/shared/WidgetKinds.h"

#include <QByteArray>
#include <QDialog>
#include <QMainWindow>
#include <QWidget>

namespace qv {

QWidget* FocusEnd(QWidget* w) {
    while (w && w->focusProxy()) w = w->focusProxy();
    return w;
}

// Climbs from the widget's own class towards QObject and stops at the first name that passes, so a
// qv dialog derived from QDialog gives QDialog.
const QMetaObject* QtBaseClass(const QWidget& w) {
    const QMetaObject* qtClass = w.metaObject();
    // Qt's classes begin with Q and are outside any namespace; the program's are in qv.
    const auto isQts = [](const QMetaObject& m) {
        const QByteArray name(m.className());
        return name.startsWith('Q') && !name.contains("::");
    };
    while (qtClass && !isQts(*qtClass)) qtClass = qtClass->superClass();
    return qtClass;
}

WindowKind KindOfWindow(const QWidget& w) {
    if (!w.isWindow()) return WindowKind::None;
    const Qt::WindowType type = w.windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) return WindowKind::None;
    const QMetaObject* qtClass = QtBaseClass(w);
    // Compared for identity, not inheritance: a QMessageBox is a QDialog too, but its nearest Qt
    // class is QMessageBox, so it counts as Qts.
    return qtClass == &QWidget::staticMetaObject || qtClass == &QDialog::staticMetaObject ||
                   qtClass == &QMainWindow::staticMetaObject
               ? WindowKind::Program
               : WindowKind::Qts;
}

bool IsProgramWindow(const QWidget& w) { return KindOfWindow(w) == WindowKind::Program; }

bool IsFramedWindow(const QWidget& w) {
    constexpr Qt::WindowFlags unframed = Qt::FramelessWindowHint | Qt::BypassWindowManagerHint;
    // Either flag alone is enough to rule a window out.
    return KindOfWindow(w) != WindowKind::None && !(w.windowFlags() & unframed);
}

}  // namespace qv
