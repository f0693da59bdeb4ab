#include "QvApplication.h"

#include "SilentAbort.h"

namespace qv {

QvApplication::QvApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QvApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const SilentAbort&) {
        return true;  // the operation ends without a word, as the user asked or a message already said
    }
}

}  // namespace qv
