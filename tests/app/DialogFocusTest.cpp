// Where the focus goes as a modal dialog closes: back to the window the user opened it from, not to
// the window that owns it, and not past another dialog that still stands over that window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "app/shared/DialogFocus.h"

namespace qv {

// Windows and dialogs of the program's, by classes of their own.
class TFocusWindow : public QWidget {
public:
    TFocusWindow() : QWidget(nullptr, Qt::Window) { resize(300, 200); }
};
class TFocusDialog : public QDialog {
public:
    explicit TFocusDialog(QWidget* owner) : QDialog(owner) {
        setModal(true);
        resize(200, 100);
    }
};

namespace {

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

void Activate(QWidget& w) {
    w.show();
    w.raise();
    w.activateWindow();
    Settle();
}

std::string ActiveName() {
    QWidget* active = QApplication::activeWindow();
    return active ? active->objectName().toStdString() : std::string("none");
}

TEST(DialogFocus, ADialogGivesTheFocusBackToTheWindowItWasOpenedFrom) {
    GiveFocusBackAfterModalDialogs();
    TFocusWindow owner, user;
    owner.setObjectName(QStringLiteral("owner"));
    user.setObjectName(QStringLiteral("user"));
    Activate(owner);
    Activate(user);
    ASSERT_EQ(ActiveName(), "user");

    // A dialog the owner makes, opened while the user works in the other window, and a box opened
    // over that dialog: the box gives the focus back to the dialog, which stands over the window.
    auto* dialog = new TFocusDialog(&owner);
    dialog->setObjectName(QStringLiteral("dialog"));
    Activate(*dialog);
    ASSERT_EQ(ActiveName(), "dialog");
    auto* box = new TFocusDialog(dialog);
    box->setObjectName(QStringLiteral("box"));
    Activate(*box);
    ASSERT_EQ(ActiveName(), "box");
    box->reject();
    Settle();
    EXPECT_EQ(ActiveName(), "dialog") << "a box over a dialog gives the focus to the dialog";

    dialog->reject();
    Settle();
    EXPECT_EQ(ActiveName(), "user") << "the dialog gives the focus to its owner, not to where the user was";

    // A window the user closed while the dialog stood is not shown again for the focus.
    auto* another = new TFocusDialog(&owner);
    another->setObjectName(QStringLiteral("another"));
    Activate(*another);
    user.hide();
    another->reject();
    Settle();
    EXPECT_FALSE(user.isVisible());
    delete box;
    delete dialog;
    delete another;
}

}  // namespace
}  // namespace qv
