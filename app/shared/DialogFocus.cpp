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
        window.setProperty(kOpening, true);
        if (!window.isModal()) return;
        openers_[&window] = OpenerOf(window);
    }

    void Activated(QWidget& window, WindowKind) override { window.setProperty(kOpening, false); }

    void Hidden(QWidget& window, WindowKind) override {
        const auto found = openers_.find(&window);
        if (found == openers_.end()) return;
        const QPointer<QWidget> from = found->second;
        openers_.erase(found);
        // Once the dialog has left the screen: the window manager, which hands the focus on as a
        // window it focused goes, would otherwise hand it on after this and over it.
        QMetaObject::invokeMethod(
            qApp,
            [from] {
                // A window of the program's that the window manager frames: not a splash or a menu.
                if (!from || !from->isVisible() || !IsFramedWindow(*from)) return;
                // A dialog over the window (the one this dialog was opened from, or another, opened
                // meanwhile) keeps the focus it has.
                if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != from->window()) return;
                from->raise();
                from->activateWindow();
            },
            Qt::QueuedConnection);
    }

private:
    // A window shown and not yet activated by the window system.
    static constexpr const char* kOpening = "qvWindowOpening";

    // The window the user opened dialog from. The window system activates the dialog only after it
    // shows: what is active now is, as a rule, that window. But a window that asks something as it
    // opens (the telephone look-up of a new entry, the missing dictionaries) opens its dialog before
    // the window manager has activated it, while the window the user left is still the active one:
    // such a dialog belongs to its owner, where the user goes on once it closes.
    static QWidget* OpenerOf(const QWidget& dialog) {
        QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
        if (owner && owner->property(kOpening).toBool()) return owner;
        return QApplication::activeWindow();
    }

    std::map<const QWidget*, QPointer<QWidget>> openers_;
};

}  // namespace

void GiveFocusBackAfterModalDialogs() {
    static FocusGiverBack giver;
    FollowWindows(giver);
}

}  // namespace qv
