// The hidden link window: runs a link while the caller waits as for a modal window, and follows an
// outside program that is still running. The calling form's window takes no input meanwhile;
// other windows (an outside map window of our own process among them) keep working.
//
// Every wait is bounded: the wait for an answer (an outside program that is starting) and the
// following of a running program each end at their limit.
#pragma once

#include <chrono>
#include <functional>

#include "app/shared/AppSubSystem.h"

class QWidget;

namespace qv {

struct LinkLimits {
    // How long a link waits for an outside program to answer; past it the link reports that the
    // map could not be shown.
    std::chrono::milliseconds answer{30'000};
    // How long a link follows a running map program.
    std::chrono::milliseconds follow = std::chrono::duration_cast<std::chrono::milliseconds>(kProgramWaitLimit);
};

class LinkRunner {
public:
    static constexpr std::chrono::milliseconds kPollInterval{100};

    explicit LinkRunner(QWidget* owner, LinkLimits limits = {});

    const LinkLimits& Limits() const { return limits_; }

    // Runs link on the next turn of a local event loop, as the window's run message did, and
    // returns when it has finished (also when it threw; the exception goes on to the caller).
    void Run(const std::function<void()>& link);

    // Calls poll every 100 ms, keeping the interface alive in between, until it returns false or
    // the follow limit passes. True when the program went (poll said so).
    bool Follow(const std::function<bool()>& poll);

    // Calls answered every 100 ms, first at once, until it returns true or the answer limit
    // passes. True when it answered.
    bool WaitForAnswer(const std::function<bool()>& answered);

private:
    // Polls until step returns false or limit passes; true when step ended it.
    bool Poll(const std::function<bool()>& step, std::chrono::milliseconds limit);

    QWidget* owner_;
    LinkLimits limits_;
};

// Runs work (a map window of the program's own) with the dispatch's hourglass put away: the user
// works in that window meanwhile.
void RunWithoutHourglass(const std::function<void()>& work);

}  // namespace qv
