/*
 * Stops a SilentAbort at a thread's entry, where escaping would terminate the program.
 */
#include "platform/SilentAbort.h"

namespace qv {

void RunSwallowingSilentAbort(const std::function<void()>& fn) {
    try {
        // Other exceptions, such as std::bad_function_call from an empty fn, pass through.
        fn();
    } catch (const SilentAbort&) {
    }
}

}  // namespace qv
