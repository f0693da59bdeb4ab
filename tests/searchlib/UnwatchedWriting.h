// Test data written on the test's own thread outside ThreadSanitizer's watch.
//
// The sample-data writers are not what the ThreadSanitizer tree tests: they run on the test's
// thread before the library under test starts a scan, and watching their every access made
// writing the data most of that tree's test time (the split-scan tests' directory of 30,000
// entries took ten seconds, against one unwatched). The accesses made while an UnwatchedWriting
// lives go unrecorded, so they can neither report a race nor hide one of the library's: its own
// accesses afterwards, on every thread, are checked as before. In the other trees it does nothing.
#pragma once

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace qv::testing {

class UnwatchedWriting {
public:
    // Bodies even where they are empty: a scope guard with a trivial destructor counts as unused.
    UnwatchedWriting() {
#if defined(__SANITIZE_THREAD__)
        __tsan_ignore_thread_begin();
#endif
    }
    ~UnwatchedWriting() {
#if defined(__SANITIZE_THREAD__)
        __tsan_ignore_thread_end();
#endif
    }
    UnwatchedWriting(const UnwatchedWriting&) = delete;
    UnwatchedWriting& operator=(const UnwatchedWriting&) = delete;
};

}  // namespace qv::testing
