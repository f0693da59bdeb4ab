// The outside-link dialog: 登録 only with an address, URL取り込み from the browser, Enter in the
// field; and the manual pages of the entry editor's link dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "AddURL.h"
#include "FakeAddressReader.h"
#include "QRMap.h"
#include "WebSch.h"

namespace qv {
namespace {

// Decodes the literal as UTF-8, so the Japanese texts compare equal to what the widgets hold.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(AddExtURL, RegistersOnlyAnAddress) {
    // A null url marks input that must not be accepted. Blanks alone count as empty, blanks around
    // an address are cut, and plain text such as a file name passes, so no URL form is demanded.
    const std::pair<const char*, const char*> cases[] = {
        {"", nullptr}, {"   ", nullptr}, {" https://example.jp/a ", "https://example.jp/a"}, {"ファイル名", "ファイル名"}};
    for (auto [typed, url] : cases) {
        // A new dialog for each case keeps an earlier Accepted from showing up in result().
        TAddExtURL dialog(nullptr);
        dialog.edtURL->setText(Q(typed));
        dialog.btnRegister->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, url != nullptr) << typed;
        if (url) EXPECT_EQ(dialog.GetURL(), Q(url)) << typed;
    }
}

TEST(AddExtURL, TakesTheBrowsersAddressOrNothing) {
    testing::FakeAddressReader reader;
    TAddExtURL dialog(nullptr);
    dialog.edtURL->setText(Q("typed"));
    reader.address = Q(" https://example.jp/page ");
    dialog.btnGetURL->click();
    EXPECT_EQ(dialog.edtURL->text(), Q("https://example.jp/page"));
    EXPECT_EQ(dialog.edtURL->cursorPosition(), dialog.edtURL->text().size());
    // An empty answer from the reader clears the field; the address fetched before must not stay.
    reader.address.clear();
    dialog.btnGetURL->click();
    EXPECT_TRUE(dialog.edtURL->text().isEmpty());
}

TEST(AddExtURL, EnterInTheFieldGoesToRegisterOrCancel) {
    TAddExtURL dialog(nullptr);
    dialog.show();
    // Focus inside a window takes full effect only while that window is active.
    QApplication::setActiveWindow(&dialog);
    for (auto [typed, next] : {std::pair{"http://x", "btnRegister"}, std::pair{"", "btnCancel"}}) {
        dialog.edtURL->setText(Q(typed));
        dialog.edtURL->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the focus can be checked at once.
        QApplication::sendEvent(dialog.edtURL, &enter);
        ASSERT_NE(dialog.focusWidget(), nullptr);
        EXPECT_EQ(dialog.focusWidget()->objectName().toStdString(), next) << typed;
        EXPECT_TRUE(dialog.isVisible());  // Enter in the field never closes the dialog
    }
}

TEST(EntryLinkDialogs, OpenTheirManualPages) {
    TAddExtURL url(nullptr);
    TQRCodeMap qr(nullptr);
    TWebSearch web(nullptr);
    // The QR and web search dialogs share page 53.
    const std::pair<QWidget*, int> cases[] = {{&url, 57}, {&qr, 53}, {&web, 53}};
    for (auto [dialog, page] : cases) EXPECT_EQ(dialog->property("helpContext").toInt(), page) << dialog->windowTitle().toStdString();
}

}  // namespace
}  // namespace qv
