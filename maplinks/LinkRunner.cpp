/*
 * Lets a caller wait on an outside program while the interface stays alive, by means of nested
 * event loops. Run executes a link with the owner's window disabled; Follow and WaitForAnswer
 * share Poll and differ in their limit and in what the callback's true means.
 */
#include "maplinks/LinkRunner.h"

#include <exception>
#include <vector>

#include <QApplication>
#include <QCursor>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qv {
namespace {

// Keeps input away from the calling form's window for the run, as the modal link window did.
class OwnerDisabled {
public:
    explicit OwnerDisabled(QWidget* owner) : window_(owner ? owner->window() : nullptr) {
        // Only a window found enabled is disabled and later enabled again, so a nested run does
        // not release it early.
        if (window_ && window_->isEnabled()) {
            window_->setEnabled(false);
            disabled_ = true;
        }
    }
    ~OwnerDisabled() {
        if (disabled_ && window_) window_->setEnabled(true);
    }
    OwnerDisabled(const OwnerDisabled&) = delete;
    OwnerDisabled& operator=(const OwnerDisabled&) = delete;

private:
    // Becomes null if the window is destroyed during the run, so the destructor leaves it alone.
    QPointer<QWidget> window_;
    bool disabled_ = false;
};

// While a running map program is followed, the user works in that program: the hourglass of the
// dispatch is put away until the following ends.
class CursorPutAway {
public:
    CursorPutAway() {
        while (const QCursor* cursor = QApplication::overrideCursor()) {
            saved_.push_back(*cursor);
            QApplication::restoreOverrideCursor();
        }
    }
    ~CursorPutAway() {
        // The cursors were saved from the top of the stack down, so they go back in reverse: saved
        // C, B, A, pushed A, B, C.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) QApplication::setOverrideCursor(*it);
    }
    CursorPutAway(const CursorPutAway&) = delete;
    CursorPutAway& operator=(const CursorPutAway&) = delete;

private:
    std::vector<QCursor> saved_;
};

}  // namespace

LinkRunner::LinkRunner(QWidget* owner, LinkLimits limits) : owner_(owner), limits_(limits) {}

void LinkRunner::Run(const std::function<void()>& link) {
    OwnerDisabled disabled(owner_);
    QEventLoop loop;
    std::exception_ptr failure;
    // The zero timer fires only inside exec, so quit reaches a loop that is already running.
    QTimer::singleShot(0, &loop, [&] {
        try {
            link();
        } catch (...) {
            // An exception must not pass through Qt's event loop; it is held and thrown again
            // after exec.
            failure = std::current_exception();
        }
        loop.quit();
    });
    loop.exec();
    if (failure) std::rethrow_exception(failure);
}

bool LinkRunner::Poll(const std::function<bool()>& step, std::chrono::milliseconds limit) {
    if (!step()) return true;
    QEventLoop loop;
    bool ended = false;
    QTimer poll;
    poll.setInterval(kPollInterval);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!step()) {
            ended = true;
            poll.stop();
            loop.quit();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    // Leaves ended false, which is how the caller tells the limit from a finished step.
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { loop.quit(); });
    poll.start();
    deadline.start(limit);
    loop.exec();
    return ended;
}

bool LinkRunner::Follow(const std::function<bool()>& poll) {
    CursorPutAway cursor;
    return Poll(poll, limits_.follow);
}

void RunWithoutHourglass(const std::function<void()>& work) {
    CursorPutAway cursor;
    work();
}

bool LinkRunner::WaitForAnswer(const std::function<bool()>& answered) {
    // Poll goes on while its step returns true, so the answer is negated.
    return Poll([&] { return !answered(); }, limits_.answer);
}

}  // namespace qv
