// The application object: a QApplication whose event dispatch swallows SilentAbort, the one
// place besides thread entry where the silent abort ends.
#pragma once

#include <QApplication>

namespace qv {

class QvApplication : public QApplication {
public:
    QvApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace qv
