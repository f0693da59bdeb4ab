#include "app/shared/WidgetKinds.h"

#include <QByteArray>
#include <QWidget>

namespace qv {

QWidget* FocusEnd(QWidget* w) {
    while (w && w->focusProxy()) w = w->focusProxy();
    return w;
}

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

bool IsFramedWindow(const QWidget& w) {
    if (!w.isWindow()) return false;
    const Qt::WindowType type = w.windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

}  // namespace qv
