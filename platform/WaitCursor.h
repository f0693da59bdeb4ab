// The hourglass over the whole program while a long step runs; taken back on leaving the scope,
// by a return or an exception alike.
#pragma once

#include <QApplication>

namespace qv {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace qv
