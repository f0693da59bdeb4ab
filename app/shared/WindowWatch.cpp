#include "app/shared/WindowWatch.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace qv {

namespace {

class WindowWatch final : public QObject {
public:
    using QObject::QObject;

    void Add(WindowFollower& follower) {
        if (std::find(followers_.begin(), followers_.end(), &follower) == followers_.end()) followers_.push_back(&follower);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::WindowActivate && type != QEvent::Resize)
            return false;
        if (!watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        QWidget* window = w->window();
        const bool part = w != window;
        // What no follower hears of is let by before the window's kind is asked: the parts resize
        // and show and hide all the time. The parts show before their window does; after it, they
        // show later. A size the window system gives (the user's dragging) is the user's.
        if (part ? type != QEvent::Show || !window->property(kShown).toBool()
                 : type == QEvent::Resize && (event->spontaneous() || !window->isVisible()))
            return false;
        const WindowKind kind = KindOfWindow(*window);
        if (kind == WindowKind::None) return false;
        if (part) {
            for (WindowFollower* f : followers_) f->PartShown(*window, kind);
            return false;
        }
        switch (type) {
            case QEvent::Show:
                window->setProperty(kShown, true);
                for (WindowFollower* f : followers_) f->Shown(*window, kind);
                break;
            case QEvent::Hide:
                window->setProperty(kShown, false);
                for (WindowFollower* f : followers_) f->Hidden(*window, kind);
                break;
            case QEvent::WindowActivate:
                for (WindowFollower* f : followers_) f->Activated(*window, kind);
                break;
            default:
                for (WindowFollower* f : followers_) f->ResizedByProgram(*window, kind);
                break;
        }
        return false;
    }

private:
    static constexpr const char* kShown = "qvWindowShown";

    std::vector<WindowFollower*> followers_;
};

}  // namespace

void FollowWindows(WindowFollower& follower) {
    static QPointer<WindowWatch> watch;
    if (!qApp) return;
    if (!watch) {
        watch = new WindowWatch(qApp);
        qApp->installEventFilter(watch);
    }
    watch->Add(follower);
}

}  // namespace qv
