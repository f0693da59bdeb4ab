// Closes every modal window that opens while it lives, and counts them: a form that should not
// have opened fails its test instead of waiting for a user.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace qv::testing_support {

class ModalWatch {
public:
    ModalWatch() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                ++opened;
                w->close();
            }
        });
        timer_.start();
    }
    int opened = 0;

private:
    QTimer timer_;
};

}  // namespace qv::testing_support
