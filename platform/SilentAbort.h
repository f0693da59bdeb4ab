// The class library's silent abort: an exception that ends the current operation without any
// message. It is caught in exactly two places: the application's event dispatch
// (QvApplication::notify) and the entry of worker threads (RunSwallowingSilentAbort).
#pragma once

#include <exception>
#include <functional>

namespace qv {

class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "operation aborted"; }
};

[[noreturn]] inline void Abort() { throw SilentAbort(); }

// Runs fn and swallows a SilentAbort; for thread entry functions.
void RunSwallowingSilentAbort(const std::function<void()>& fn);

}  // namespace qv
