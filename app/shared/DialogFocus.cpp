#include "app/shared/DialogFocus.h"
#include "app/shared/WindowWatch.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <map>

namespace qv {

namespace {

class FocusGiverBack final : public WindowFollower {
public:
    void Shown(QWidget& window, WindowKind) override {
        if (!window.isModal()) return;
        // The window system activates the dialog only after it shows: what is active now is the
        // window the user opened it from.
        QWidget* from = QApplication::activeWindow();
        if (from && from != &window) openers_[&window] = from;
        else openers_.erase(&window);
    }

    void Hidden(QWidget& window, WindowKind) override {
        const auto found = openers_.find(&window);
        if (found == openers_.end()) return;
        const QPointer<QWidget> from = found->second;
        openers_.erase(found);
        // A window of the program's that the window manager frames: not a splash or a menu.
        if (!from || !from->isVisible() || !IsFramedWindow(*from)) return;
        // A dialog still over the window (the one this dialog was opened from, or another) keeps
        // the focus it has.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != from->window()) return;
        from->raise();
        from->activateWindow();
    }

private:
    std::map<const QWidget*, QPointer<QWidget>> openers_;
};

}  // namespace

void GiveFocusBackAfterModalDialogs() {
    static FocusGiverBack giver;
    FollowWindows(giver);
}

}  // namespace qv
