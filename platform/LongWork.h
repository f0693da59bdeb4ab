// Signs of life for work that keeps the window busy: the hourglass once it has taken half a second
// and a progress dialog once it has taken longer still, with キャンセル where stopping loses nothing.
// The work calls Step between its pieces; nothing shows for work that ends early.
//
//     TLongWork work(owner, TLongWork::Options{...});
//     for (...) { ...; if (!work.Step(done, total)) break; }  // false: the user cancelled
#pragma once

#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

class QWidget;

namespace qv {

// When each sign shows, by the time the work has taken so far (the rule without a screen).
struct TLongWorkTimes {
    using Duration = std::chrono::steady_clock::duration;
    Duration WaitCursorAfter = std::chrono::milliseconds(500);
    Duration ProgressAfter = std::chrono::seconds(2);

    enum class Sign { None, WaitCursor, Progress };
    Sign At(Duration elapsed) const {
        if (elapsed >= ProgressAfter) return Sign::Progress;
        if (elapsed >= WaitCursorAfter) return Sign::WaitCursor;
        return Sign::None;
    }
};

class TLongWork {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Options {
        TLongWorkTimes Times;
        QString Caption;          // the dialog's title
        QString Label;            // what the work does, shown above the bar
        bool CanCancel = false;   // offers キャンセル
        Clock Now;                // the steady clock when empty
    };

    TLongWork(QWidget* owner, Options options);
    ~TLongWork();
    TLongWork(const TLongWork&) = delete;
    TLongWork& operator=(const TLongWork&) = delete;

    // Shows what is due by now and lets the window repaint and take the cancel. False once the
    // user cancelled (and from then on).
    bool Step(std::size_t done, std::size_t total);
    bool Cancelled() const { return cancelled_; }
    // The dialog while it shows, else nullptr.
    QProgressDialog* Dialog() const { return dialog_.data(); }
    bool ShowsWaitCursor() const { return cursor_; }

private:
    QWidget* owner_;
    Options options_;
    std::chrono::steady_clock::time_point start_;
    bool cursor_ = false;
    bool cancelled_ = false;
    QPointer<QProgressDialog> dialog_;
};

// The step of a long work in the form the table layer asks for it.
inline std::function<bool(std::size_t, std::size_t)> StepsOf(TLongWork& work) {
    return [&work](std::size_t done, std::size_t total) { return work.Step(done, total); };
}

}  // namespace qv
