// Waiting in a test for something that the event loop brings about: a window state, a socket's
// message, another thread's lock.
#pragma once

#include <QApplication>

#include <chrono>
#include <functional>
#include <thread>

namespace qv::testing_support {

// Processes events until done() or the time runs out; false when the time ran out.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace qv::testing_support
