// Where the focus goes as a modal dialog closes: back to the window the user opened it from, not to
// the window that owns it, and not past another dialog that still stands over that window; never to
// a splash, nor to a window that is gone or hidden meanwhile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "app/shared/DialogFocus.h"

namespace qv {

// Windows and dialogs of the program's, by classes of their own.
class TFocusWindow : public QWidget {
public:
    TFocusWindow() : QWidget(nullptr, Qt::Window) { resize(300, 200); }
};
class TFocusDialog : public QDialog {
public:
    // The owner becomes the Qt parent, so deleting the owner deletes the dialog too. Being modal
    // by flag, it can be opened with show(), which returns at once and lets a case go on while the
    // dialog stands.
    explicit TFocusDialog(QWidget* owner) : QDialog(owner) {
        setModal(true);
        resize(200, 100);
    }
};

namespace {

// Several passes, because handling one event can post others, and a change of the active window
// may take more than one round.
void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// activateWindow only asks for activation, so the events are run before the caller relies on it.
void Activate(QWidget& w) {
    w.show();
    w.raise();
    w.activateWindow();
    Settle();
}

// Gives "none" when no window of the program is active, which some cases expect as their result.
std::string ActiveName() {
    QWidget* active = QApplication::activeWindow();
    return active ? active->objectName().toStdString() : std::string("none");
}

// The list window, which owns the dialogs, and the window the user works in, active.
struct Stage {
    // The order matters: user is activated last, so the active window differs from list, which
    // owns most of the dialogs.
    Stage() {
        list.setObjectName(QStringLiteral("list"));
        user.setObjectName(QStringLiteral("user"));
        Activate(list);
        Activate(user);
    }
    ~Stage() {
        // Dialogs first: they belong to the windows.
        for (auto it = made.rbegin(); it != made.rend(); ++it) delete it->data();
    }
    // Only TFocusDialog uses the owner; for other types it is ignored. The choice is made at
    // compile time because TFocusWindow has no constructor that takes one.
    template <class T>
    T* Make(const char* name, QWidget* owner = nullptr) {
        T* w;
        if constexpr (std::is_same_v<T, TFocusDialog>) w = new T(owner);
        else w = new T();
        w->setObjectName(QString::fromLatin1(name));
        made.emplace_back(w);
        return w;
    }
    TFocusDialog* Dialog(const char* name, QWidget* owner) { return Make<TFocusDialog>(name, owner); }
    TFocusWindow* Window(const char* name) { return Make<TFocusWindow>(name); }

    TFocusWindow list, user;
    std::vector<QPointer<QWidget>> made;
};

TEST(DialogFocus, ADialogClosedGivesTheFocusToTheWindowTheUserGoesOnIn) {
    GiveFocusBackAfterModalDialogs();
    const struct {
        const char* what;
        std::function<void(Stage&)> play;
        const char* active;  // the active window's name afterwards
    } cases[] = {
        {"a dialog the list window owns, opened from the user's window, gives the focus back to the user's window",
         [](Stage& s) {
             auto* dialog = s.Dialog("dialog", &s.list);
             Activate(*dialog);
             dialog->reject();
         },
         "user"},
        {"a box over a dialog gives the focus back to the dialog",
         [](Stage& s) {
             auto* dialog = s.Dialog("dialog", &s.list);
             Activate(*dialog);
             auto* box = s.Dialog("box", dialog);
             Activate(*box);
             box->reject();
         },
         "dialog"},
        {"a dialog a window opens as it opens, before it is activated, gives the focus to that window",
         [](Stage& s) {
             auto* fresh = s.Window("fresh");
             // Shown but not activated, and no events run before the dialog is shown. The user's
             // window is thus still the active one, yet the focus must go to the dialog's owner.
             fresh->show();
             auto* dialog = s.Dialog("dialog", fresh);
             dialog->show();
             Settle();
             dialog->reject();
         },
         "fresh"},
        {"a modeless window that closes leaves the focus where the user went meanwhile",
         [](Stage& s) {
             auto* tool = s.Window("tool");
             Activate(*tool);
             Activate(*s.Window("other"));
             tool->hide();
         },
         "other"},
        {"a dialog still over the window keeps the focus as a dialog under it closes",
         [](Stage& s) {
             auto* progress = s.Dialog("progress", &s.list);
             Activate(*progress);
             auto* dialog = s.Dialog("dialog", &s.list);
             Activate(*dialog);
             // The dialog was opened later and still stands, so the focus must not pass it to
             // reach the user's window.
             progress->hide();
         },
         "dialog"},
        {"a splash the dialog was opened over is not given the focus",
         [](Stage& s) {
             auto* splash = s.Make<QWidget>("splash");
             // Set before the first show, since changing the flags of a visible widget hides it.
             splash->setWindowFlags(Qt::SplashScreen);
             Activate(*splash);
             auto* dialog = s.Dialog("dialog", &s.list);
             Activate(*dialog);
             dialog->reject();
         },
         "none"},
        {"a window the user closed while the dialog stood is not shown again for the focus",
         [](Stage& s) {
             auto* dialog = s.Dialog("dialog", &s.list);
             Activate(*dialog);
             s.user.hide();
             dialog->reject();
             Settle();
             // Activating a hidden window could bring it back on screen, so visibility is checked
             // apart from the focus.
             EXPECT_FALSE(s.user.isVisible());
         },
         "none"},
        {"a window gone while the dialog stood is let be",
         [](Stage& s) {
             auto* gone = s.Window("gone");
             Activate(*gone);
             auto* dialog = s.Dialog("dialog", &s.list);
             Activate(*dialog);
             // The window goes while the dialog stands, so a plain pointer kept to it would dangle
             // by the time the dialog closes.
             delete gone;
             dialog->reject();
         },
         "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stage for each case, so no window left from one case can take the focus in the
        // next.
        Stage stage;
        ASSERT_EQ(ActiveName(), "user");
        c.play(stage);
        // The focus may be handed back through queued events, so they are run before the active
        // window is read.
        Settle();
        EXPECT_EQ(ActiveName(), c.active);
    }
}

}  // namespace
}  // namespace qv
