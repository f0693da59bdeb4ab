#include "app/shared/WorkArea.h"
#include "app/shared/WidgetKinds.h"
#include "app/shared/WindowWatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <QApplication>
#include <QBoxLayout>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "app/shared/AppSubText.h"
#include "platform/WindowPlaces.h"

namespace qv {

namespace {

// The work area of screen a window is kept on. On a screen Qt scales by a fraction (1.25 at 120 dots
// per inch) the window's place and size and each side of its frame are rounded to the screen's
// pixels apart, and together may carry the frame's far edges a pixel or two of the screen past
// where the program placed them: there the right and bottom edges keep two of the program's pixels
// free.
QRect KeepingArea(const QScreen* screen) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect work = WindowWorkArea(screen);
    const qreal scale = screen ? screen->devicePixelRatio() : 1.0;
    return scale == std::floor(scale) ? work : work.adjusted(0, 0, -2, -2);
}

// start kept on [workStart, workStart + workExtent): the far edge first, then the near edge, which
// wins for an extent larger than the work area.
int KeptOn(int start, int extent, int workStart, int workExtent) {
    if (start + extent > workStart + workExtent) start = workStart + workExtent - extent;
    return std::max(start, workStart);
}

}  // namespace

QPoint CenteredFormPos(const QSize& formSize, const QRect* owner, const QRect& workArea) {
    if (!owner)
        return {KeptOn(workArea.x() + (workArea.width() - formSize.width()) / 2, formSize.width(), workArea.x(),
                       workArea.width()),
                KeptOn(workArea.y() + (workArea.height() - formSize.height()) / 2, formSize.height(), workArea.y(),
                       workArea.height())};
    return {KeptOn(owner->x() + (owner->width() - formSize.width()) / 2, formSize.width(), workArea.x(),
                   workArea.width()),
            KeptOn(owner->y() + (owner->height() - formSize.height()) / 2, formSize.height(), workArea.y(),
                   workArea.height())};
}

QRect FrameOnWorkArea(const QRect& frame, const QSize& minimumFrame, const QRect& workArea) {
    const auto extent = [](int own, int work, int minimum) { return own > work ? std::max(work, minimum) : own; };
    const int width = extent(frame.width(), workArea.width(), minimumFrame.width());
    const int height = extent(frame.height(), workArea.height(), minimumFrame.height());
    return {KeptOn(frame.x(), width, workArea.x(), workArea.width()),
            KeptOn(frame.y(), height, workArea.y(), workArea.height()), width, height};
}

namespace {

void MoveCentred(QWidget& form, const QWidget* owner) {
    const QRect workArea = KeepingArea(form.screen());
    const QSize size = form.frameGeometry().size();
    QRect ownerRect;
    if (owner) ownerRect = owner->isWindow() ? owner->frameGeometry() : QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    form.move(CenteredFormPos(size, owner ? &ownerRect : nullptr, workArea));
}

// A form that is not shown yet has no size of its own: its layout gives it one only when it is
// shown, and the window manager adds its frame only when it maps the window. So the form is
// centred once more when it is shown (after the layout, before it appears) and when it is first
// activated (with its frame), and then left where the user puts it. A form that still has no size
// by then (one whose size the window system gives later) is centred again once it has one: placed
// for a size of nothing, its corner would stand where its middle belongs.
class CentreWhenShown final : public QObject {
public:
    CentreWhenShown(QWidget& form, const QWidget* owner) : QObject(&form), form_(form) { SetOwner(owner); }

    void SetOwner(const QWidget* owner) {
        owner_ = const_cast<QWidget*>(owner);
        hasOwner_ = owner != nullptr;
    }

    static CentreWhenShown* Of(QWidget& form) {
        for (QObject* child : form.children())
            if (auto* c = dynamic_cast<CentreWhenShown*>(child)) return c;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &form_) return false;
        switch (event->type()) {
            case QEvent::Show:
                shown_ = true;
                Centre();
                break;
            case QEvent::WindowActivate:
            case QEvent::Hide:
                if (shown_) Done();
                break;
            case QEvent::Resize:
                if (shown_ && centredForNothing_ && !form_.size().isEmpty()) {
                    Centre();
                    if (done_) Finish();
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    void Centre() {
        // An owner that went away meanwhile leaves the form where the last centring put it.
        if (hasOwner_ && !owner_) return;
        MoveCentred(form_, owner_.data());
        centredForNothing_ = form_.size().isEmpty();
    }
    void Done() {
        if (done_) return;
        done_ = true;
        Centre();
        if (!centredForNothing_) Finish();
    }
    void Finish() {
        form_.removeEventFilter(this);
        deleteLater();
    }

    QWidget& form_;
    QPointer<QWidget> owner_;
    bool hasOwner_ = false;
    bool shown_ = false;
    bool done_ = false;
    bool centredForNothing_ = false;
};

}  // namespace

void CenterFormOnOwner(QWidget* form, const QWidget* owner) {
    if (!form) return;
    MoveCentred(*form, owner);
    if (form->isVisible()) return;
    if (CentreWhenShown* pending = CentreWhenShown::Of(*form)) {
        pending->SetOwner(owner);
        return;
    }
    form->installEventFilter(new CentreWhenShown(*form, owner));
}

namespace {

constexpr const char* kBodyScrolls = "qvBodyScrolls";

// A button row or column (OK and キャンセル, 登録 ... 閉じる): buttons and blank space only, at least
// one push button among them, and the bar that shows how far a command has come (設定保存, the
// export's progress, 出力, 閉じる).
bool IsCommandRow(QLayoutItem& item) {
    const auto isCommand = [](const QWidget* w) {
        return qobject_cast<const QPushButton*>(w) || qobject_cast<const QDialogButtonBox*>(w);
    };
    if (QWidget* w = item.widget()) return isCommand(w);
    QLayout* row = item.layout();
    if (!row) return false;
    bool anyCommand = false;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* part = row->itemAt(i);
        if (part->spacerItem()) continue;
        const QWidget* w = part->widget();
        if (!w || !(isCommand(w) || qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QProgressBar*>(w)))
            return false;
        anyCommand = anyCommand || isCommand(w);
    }
    return anyCommand;
}

}  // namespace

bool ScrollBodyToFit(QWidget& window, const QSize& room) {
    if (window.property(kBodyScrolls).toBool()) return false;
    auto* main = qobject_cast<QMainWindow*>(&window);
    QWidget* host = main ? main->centralWidget() : &window;
    if (!host) return false;
    const QSize wasMinimum = window.minimumSize();
    const bool wasFixed = wasMinimum == window.maximumSize();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("qvBodyScroll"));
    // The widgets the window's new layout takes: the scroll area and the command rows' holders.
    std::vector<QWidget*> parts = {scroll};
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // It only holds the body: Tab goes from control to control, not to a stop without a name of its
    // own; the wheel and the scroll bars scroll it, and so does Tab to a control out of view.
    scroll->setFocusPolicy(Qt::NoFocus);
    QLayout* layout = host->layout();
    auto* box = qobject_cast<QBoxLayout*>(layout);
    if (!layout) {
        // Controls placed by hand: the whole of the body scrolls.
        if (!main) {
            delete scroll;
            return false;
        }
        scroll->setWidget(main->takeCentralWidget());
        main->setCentralWidget(scroll);
    } else {
        // The command rows at the far end of the window's row or column stay outside the scrolled
        // part, so that they are always on the screen.
        std::vector<QLayoutItem*> commands;
        while (box && box->count() > 1 && IsCommandRow(*box->itemAt(box->count() - 1)))
            commands.insert(commands.begin(), box->takeAt(box->count() - 1));
        const QMargins margins = layout->contentsMargins();
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("qvScrolledBody"));
        body->setLayout(layout);  // takes the layout and its controls from host
        scroll->setWidget(body);
        auto* outer = new QBoxLayout(box ? box->direction() : QBoxLayout::TopToBottom);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(layout->spacing());
        outer->addWidget(scroll, 1);
        for (QLayoutItem* item : commands) {
            // Each command row back on host, with the window's own margins round it.
            auto* holder = new QWidget;
            auto* row = new QBoxLayout(QBoxLayout::TopToBottom, holder);
            row->setContentsMargins(box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop
                                        ? QMargins(margins.left(), 0, margins.right(), margins.bottom())
                                        : QMargins(0, margins.top(), margins.right(), margins.bottom()));
            if (QWidget* w = item->widget()) {
                row->addWidget(w);
                delete item;
            } else {
                row->addLayout(item->layout());
            }
            outer->addWidget(holder);
            parts.push_back(holder);
        }
        host->setLayout(outer);
        // A layout that fixed the window's size now fixes the body's, which the scroll area shows
        // at that size.
        outer->setSizeConstraint(QLayout::SetDefaultConstraint);
    }
    // A layout shows the widgets it takes into a shown window only later, from the event loop, and
    // counts them only once they are shown: the window would take its final size (the scroll bar's
    // breadth included) after it has been put on the work area, and stand past its edge.
    if (window.isVisible())
        for (QWidget* part : parts) part->show();
    window.setProperty(kBodyScrolls, true);
    // The window may now be as small as the scrolled body lets it be, and no larger than it was but
    // for the scroll bars.
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    window.setMinimumSize(0, 0);
    if (wasFixed) window.setMaximumSize(window.size().expandedTo(wasMinimum) + QSize(bar, bar));
    if (QLayout* top = window.layout()) top->activate();
    // Where the room allows, the body scrolls one way only: in the other it keeps all it needs and
    // the scroll bar's breadth beside it, which would otherwise be taken from it and ask for a
    // second bar.
    QWidget* body = scroll->widget();
    const QSize bodyLeast = body->minimumSizeHint().expandedTo(body->minimumSize());
    // What the window needed beside its body: its command rows, bars and menus.
    const QSize rest = (wasMinimum - bodyLeast).expandedTo(QSize(0, 0));
    QSize least = scroll->minimumSizeHint();
    if (bodyLeast.width() + bar + rest.width() <= room.width()) least.setWidth(bodyLeast.width() + bar);
    if (bodyLeast.height() + bar + rest.height() <= room.height()) least.setHeight(bodyLeast.height() + bar);
    scroll->setMinimumSize(least);
    // The window's other parts may need more than was told: a way that no longer fits scrolls.
    if (QLayout* top = window.layout()) {
        top->invalidate();
        const QSize total = top->totalMinimumSize();
        if (total.width() > room.width()) least.setWidth(scroll->minimumSizeHint().width());
        if (total.height() > room.height()) least.setHeight(scroll->minimumSizeHint().height());
        scroll->setMinimumSize(least);
        top->activate();
    }
    return true;
}

namespace {

// What the window system adds round w's client area: its frame once it has one; before that, where
// the program draws the title bar itself, what that bar and border will take.
QSize FrameBorder(const QWidget& w) {
    const QWindow* window = w.windowHandle();
    const QMargins m = window ? window->frameMargins() : QMargins();
    const QSize border = window ? QSize(m.left() + m.right(), m.top() + m.bottom()) : w.frameGeometry().size() - w.size();
    return border.isEmpty() && ClientDrawsTitleBar() ? WindowFrameAllowance() : border;
}

constexpr const char* kAskedSize = "qvAskedSize";
constexpr const char* kCutSize = "qvCutSize";

// window, asked for asked, has been cut to cut.
void NoteCut(QWidget& window, const QSize& asked, const QSize& cut) {
    window.setProperty(kAskedSize, asked);
    window.setProperty(kCutSize, cut);
}

void KeepOnWorkArea(QWidget& w) {
    if (!w.isVisible() || (w.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect workArea = KeepingArea(screen);
    const QSize border = FrameBorder(w);
    const QSize least = w.minimumSize() + border;
    if (least.width() > workArea.width() || least.height() > workArea.height()) ScrollBodyToFit(w, workArea.size() - border);
    const QWindow* window = w.windowHandle();
    const QPoint corner = window ? w.geometry().topLeft() - QPoint(window->frameMargins().left(), window->frameMargins().top())
                                 : w.frameGeometry().topLeft();
    const QRect frame(corner, w.size() + border);
    const QRect kept = FrameOnWorkArea(frame, w.minimumSize() + border, workArea);
    // Moved first: a window manager that is asked for a new size of a window it has not placed yet
    // anew keeps the window's client where it was, frame or not.
    if (kept.topLeft() != frame.topLeft()) w.move(kept.topLeft());
    if (kept.size() != frame.size()) {
        const QSize asked = ChosenSize(w, w.size());
        w.resize(kept.size() - border);
        NoteCut(w, asked, w.size());
    }
}

// Shown: once the window's own showing has placed it (a queued call runs after it). Activated for
// the first time: the window manager has framed it, and the frame may have pushed it off the work
// area or made it too tall for it. Resized by the program while shown (its controls grew: another
// page, a longer text, a larger font): once the resizing is done, with the window's final size. A
// size the window system gives (the user's dragging) is left alone. Framed windows of every kind:
// Qt's message boxes and file dialogs too.
class WorkAreaKeeper final : public WindowFollower {
public:
    void Shown(QWidget& w, WindowKind) override {
        if (!IsFramedWindow(w)) return;
        w.setProperty(kFramePending, true);
        KeepLater(w);
    }
    void ResizedByProgram(QWidget& w, WindowKind) override {
        if (IsFramedWindow(w)) KeepLater(w);
    }
    void Activated(QWidget& w, WindowKind) override {
        if (!IsFramedWindow(w) || !w.property(kFramePending).toBool()) return;
        w.setProperty(kFramePending, false);
        KeepOnWorkArea(w);
        KeepWhileTheFrameSettles(w);
    }

private:
    static constexpr const char* kFramePending = "qvFramePending";
    static constexpr const char* kKeepQueued = "qvKeepQueued";

    // A window manager may change a window's frame after it has framed it: once the keeping has made
    // a window of fixed size resizable (its body scrolled), openbox gives it the grip along its foot,
    // and the frame it was kept with grows past the work area's edge. For a while after the window
    // is first activated, a frame that changes has the window kept again.
    static void KeepWhileTheFrameSettles(QWidget& window) {
        if (!window.windowHandle()) return;
        auto* watch = new QTimer(&window);
        watch->setInterval(50);
        QPointer<QWidget> w = &window;
        QObject::connect(watch, &QTimer::timeout, watch,
                         [watch, w, margins = window.windowHandle()->frameMargins(), deadline = QDeadlineTimer(1500)]() mutable {
                             if (!w || !w->windowHandle() || deadline.hasExpired()) {
                                 watch->stop();
                                 watch->deleteLater();
                                 return;
                             }
                             const QMargins now = w->windowHandle()->frameMargins();
                             if (now == margins) return;
                             margins = now;
                             KeepOnWorkArea(*w);
                         });
        watch->start();
    }

    // One keeping queued at a time, however many resizes come before it runs.
    static void KeepLater(QWidget& window) {
        if (window.property(kKeepQueued).toBool()) return;
        window.setProperty(kKeepQueued, true);
        QWidget* w = &window;
        QMetaObject::invokeMethod(
            w,
            [w] {
                w->setProperty(kKeepQueued, false);
                KeepOnWorkArea(*w);
            },
            Qt::QueuedConnection);
    }
};

}  // namespace

void PlaceOnWorkAreaThen(QWidget& window, std::function<void()> then) {
    const auto framed = [](QWidget& w) { return w.windowHandle() && !w.windowHandle()->frameMargins().isNull(); };
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || framed(window)) {
        KeepOnWorkArea(window);
        then();
        return;
    }
    auto* poll = new QTimer(&window);
    poll->setInterval(20);
    QPointer<QWidget> w = &window;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, w, framed, then = std::move(then), deadline = QDeadlineTimer(1000)] {
        if (!w) return;
        if (!framed(*w) && !deadline.hasExpired()) return;
        poll->stop();
        poll->deleteLater();
        KeepOnWorkArea(*w);
        then();
    });
    poll->start();
}

void KeepWindowsOnWorkArea() {
    static WorkAreaKeeper keeper;
    FollowWindows(keeper);
}

QSize MaxClientSize(const QWidget* form) {
    const QScreen* screen = form && form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    return KeepingArea(screen).size() - WindowFrameAllowance();
}

QSize WindowFrameAllowance() {
    // The bar and border the program draws itself, which it may not know of before the window is
    // shown.
    if (ClientDrawsTitleBar())
        return kWindowFrameAllowance.expandedTo({2 * kClientBorderAllowance, kClientTitleBarAllowance + kClientBorderAllowance});
    return kWindowFrameAllowance;
}

QSize FitClientSize(const QSize& wanted, const QWidget* form) { return wanted.boundedTo(MaxClientSize(form)); }

void ResizeWithinScreen(QWidget& window, const QSize& wanted) {
    window.resize(FitClientSize(wanted, &window));
    NoteCut(window, wanted, window.size());
}

QSize ChosenSize(const QWidget& window, const QSize& current) {
    const QSize asked = window.property(kAskedSize).toSize();
    const QSize cut = window.property(kCutSize).toSize();
    if (!asked.isValid() || !cut.isValid()) return current;
    return {current.width() == cut.width() ? asked.width() : current.width(),
            current.height() == cut.height() ? asked.height() : current.height()};
}

// Rounded half away from zero, as the platform's MulDiv rounds: adding one half and truncating would
// move negative values (a window on a monitor left of the primary one) a pixel on every round trip.
int ScaleByDpi(int value, bool toScreen, double screenDpi) {
    if (!(screenDpi > 0)) return value;
    const long double dpi = screenDpi;
    const long double scaled = toScreen ? value * dpi / 96.0L : value * 96.0L / dpi;
    const std::int64_t rounded = RoundHalfAway(scaled);
    return static_cast<int>(std::clamp<std::int64_t>(rounded, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int ScaleByDpi(int value, bool toScreen) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return ScaleByDpi(value, toScreen, screen ? screen->logicalDotsPerInch() : 96.0);
}

void ForceForegroundWindow(QWidget* wnd) {
    if (!wnd) return;
    QWidget* window = wnd->window();
    window->raise();
    window->activateWindow();
}

}  // namespace qv
