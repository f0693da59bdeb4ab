// The outside-link dialog: 登録 only with an address, URL取り込み from the browser, Enter in the
// field; and the manual pages and Enter keys of the entry editor's link dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "entry/AddURL.h"
#include "tests/entry/FakeAddressReader.h"
#include "entry/QRMap.h"
#include "app/settings/Settings.h"
#include "platform/testing/TempDir.h"
#include "entry/WebSch.h"

namespace qv {
namespace {

QString UrlText(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(AddExtURL, RegistersOnlyAnAddress) {
    // A null url means that the dialog must not accept. Blank text counts as empty and outer
    // blanks are cut off, but the form is not checked: a plain file name is registered too.
    const std::pair<const char*, const char*> cases[] = {
        {"", nullptr}, {"   ", nullptr}, {" https://example.jp/a ", "https://example.jp/a"}, {"ファイル名", "ファイル名"}};
    for (auto [typed, url] : cases) {
        TAddExtURL dialog(nullptr);
        dialog.edtURL->setText(UrlText(typed));
        dialog.btnRegister->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, url != nullptr) << typed;
        if (url) {
            EXPECT_EQ(dialog.GetURL(), UrlText(url)) << typed;
        }
    }
}

TEST(AddExtURL, TakesTheBrowsersAddressOrNothing) {
    // The dialog is not handed this reader, so the fake has to be in place before the button is
    // clicked.
    testing::FakeAddressReader reader;
    TAddExtURL dialog(nullptr);
    dialog.edtURL->setText(UrlText("typed"));
    reader.address = UrlText(" https://example.jp/page ");
    dialog.btnGetURL->click();
    EXPECT_EQ(dialog.edtURL->text(), UrlText("https://example.jp/page"));
    EXPECT_EQ(dialog.edtURL->cursorPosition(), dialog.edtURL->text().size());
    // An empty answer from the browser clears the field and does not keep the old text.
    reader.address.clear();
    dialog.btnGetURL->click();
    EXPECT_TRUE(dialog.edtURL->text().isEmpty());
}

TEST(AddExtURL, EnterInTheFieldGoesToRegisterOrCancel) {
    TAddExtURL dialog(nullptr);
    dialog.show();
    // Focus is tracked within the active window, so the dialog is shown and activated before the
    // key is sent.
    QApplication::setActiveWindow(&dialog);
    // With text in the field Enter leads to the register button, without it to cancel. It moves
    // the focus and presses nothing.
    for (auto [typed, next] : {std::pair{"http://x", "btnRegister"}, std::pair{"", "btnCancel"}}) {
        dialog.edtURL->setText(UrlText(typed));
        dialog.edtURL->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(dialog.edtURL, &enter);
        ASSERT_NE(dialog.focusWidget(), nullptr);
        EXPECT_EQ(dialog.focusWidget()->objectName().toStdString(), next) << typed;
        EXPECT_TRUE(dialog.isVisible());  // Enter in the field never closes the dialog
    }
}

TEST(EntryLinkDialogs, OpenTheirManualPages) {
    TempDir settings;  // the QR map and the web search read and write their settings there
    // The slash is added because file names are appended directly to this path.
    G().gUserPath = settings.path().string() + "/";
    {
        // The inner block destroys the dialogs while the settings folder and its path are still
        // valid.
        TAddExtURL url(nullptr);
        TQRCodeMap qr(nullptr);
        TWebSearch web(nullptr);
        const std::pair<QWidget*, int> cases[] = {{&url, 57}, {&qr, 53}, {&web, 53}};
        for (auto [dialog, page] : cases)
            EXPECT_EQ(dialog->property("helpContext").toInt(), page) << dialog->windowTitle().toStdString();
    }
    ResetGlobals();
}

void PressEnter(QWidget* w) {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
}
// Without a focused widget this gives an empty string, so a check fails with a message and does
// not crash.
std::string Focused(const QDialog& d) { return d.focusWidget() ? d.focusWidget()->objectName().toStdString() : ""; }

TEST(EntryLinkDialogs, EnterMovesOn) {
    TempDir settings;
    G().gUserPath = settings.path().string() + "/";
    {
        TWebSearch web(nullptr);
        web.show();
        QApplication::setActiveWindow(&web);
        // Enter walks from the search word to the engine list and on to the button, without
        // starting a search.
        PressEnter(web.findChild<QLineEdit*>("edtWord"));
        EXPECT_EQ(Focused(web), "lstEngine");
        PressEnter(web.findChild<QListWidget*>("lstEngine"));
        EXPECT_EQ(Focused(web), "btnSearch");
        EXPECT_TRUE(web.isVisible());

        TQRCodeMap qr(nullptr);
        qr.show();
        QApplication::setActiveWindow(&qr);
        auto* size = qr.findChild<QSpinBox*>("spnSize");
        size->setFocus();
        // Goes through the spin box's inner line edit, as typing does; setValue would skip the
        // step where Enter takes over the text.
        size->findChild<QLineEdit*>()->setText("5");
        PressEnter(size);  // a new size: applied, the field keeps the focus
        EXPECT_EQ(qr.Size(), 5);
        EXPECT_EQ(Focused(qr), "spnSize");
        // Not a number, so the size stays 5 and Enter has nothing to apply.
        size->findChild<QLineEdit*>()->setText("a");
        PressEnter(size);  // no new size: on to 閉じる
        EXPECT_EQ(qr.Size(), 5);
        EXPECT_EQ(Focused(qr), "btnClose");
        EXPECT_TRUE(qr.isVisible());
    }
    ResetGlobals();
}

}  // namespace
}  // namespace qv
