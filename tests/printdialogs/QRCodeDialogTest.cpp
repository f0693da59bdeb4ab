// The QR-code settings dialog: the kind and carrier of a copy, the phone-book page filled from a
// stored sender, the size edit, the prefix at the caret, the sender list without senders, the
// stored dialog size, emptied numbers, and the symbol read back with zbarimg.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QComboBox>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTextCursor>

#include <gtest/gtest.h>

#include "tests/printmodel/ZbarRead.h"

#include "platform/IniFile.h"
#include "printdialogs/ObjSetCommon.h"
#include "printdialogs/QRCode.h"
#include "platform/QtText.h"
#include "tests/printdialogs/SenderTestFixture.h"
#include "tests/support/SingleByteFields.h"

namespace {

using namespace qv;
using text::Sjis;

// Text expected in a widget is written in UTF-8 and decoded here, while text stored in the rect or
// the sender table goes through Sjis, so the two kinds of literal cannot be swapped.
QString QrText(const char* utf8) { return QString::fromUtf8(utf8); }

// Looks a control up by object name and by type, so a control of that name but another class also
// counts as absent. The failure is recorded without stopping the test and null is returned;
// callers that use the result at once then crash just after the message that names the control.
template <class W>
W* FindQrWidget(QWidget& form, const char* name) {
    W* w = form.findChild<W*>(QString::fromLatin1(name));
    if (!w) ADD_FAILURE() << "no control " << name;
    return w;
}

using qv::testing_support::ZbarRead;

using QRDialogFixture = SenderFixture;

// Each row is kind, carrier, expected code. Kind 0 gives code 0 with either carrier, so that code
// cannot be turned back into one carrier; the round trip through QRKindControls therefore runs
// over 1 to 4 alone.
TEST(QRRules, KindCodesFollowTheKindAndTheCarrier) {
    const int table[][3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 2}, {2, 0, 3}, {2, 1, 4}};
    for (const auto& row : table) EXPECT_EQ(QRKindCode(row[0], row[1]), row[2]);
    for (int code = 1; code <= 4; ++code) {
        int kind = -1, carrier = -1;
        QRKindControls(code, kind, carrier);
        EXPECT_EQ(QRKindCode(kind, carrier), code);
    }
}

// The position is the value to fall back on when the text is not taken as a number. "7" and "0"
// are pulled to the nearest end, 5 and 1, and the blanks around " 2 " are ignored. "-1" is not
// pulled up to 1: like "x" and the empty text it gives back the position.
TEST(QRRules, TheSizeEditKeepsItsValueWithinOneToFive) {
    const struct {
        const char* text;
        int position, expected;
    } cases[] = {{"7", 3, 5}, {"x", 3, 3}, {" 2 ", 4, 2}, {"0", 3, 1}, {"-1", 3, 3}, {"", 4, 4}};
    for (const auto& c : cases) EXPECT_EQ(QRSizeAfterEdit(QString::fromLatin1(c.text), c.position), c.expected) << c.text;
}

TEST(QRRules, EmptiedNumbersAndAddressesEmptyTheirSlots) {
    TQRCodeRect rect;
    rect.SetTel(0, "0311112222");
    rect.SetTel(1, "09033334444");
    rect.SetMail(1, "b@example.jp");
    TQRContents c = QRContentsOf(rect);
    c.Tel = {QString(), QStringLiteral("090-5555-6666")};
    c.Mail = {QString(), QString()};
    ApplyQRContents(rect, c);
    EXPECT_EQ(rect.GetTel(0), "09055556666");
    EXPECT_EQ(rect.GetTel(1), "");
    EXPECT_EQ(rect.GetMail(0), "");
    EXPECT_EQ(rect.GetMail(1), "");
}

// A mailto object carries no separate carrier, so the dialog derives both radio buttons from the
// kind. Switching to plain text afterwards turns to page 0 and disables the carrier controls, in
// line with kind 0 having the same code for either carrier.
TEST_F(QRDialogFixture, ACopyOfAMailToOpensOnTheMailPageWithSoftBank) {
    TQRCodeRect source;
    source.SetKind(qkMailto);
    source.SetMailTo("a@example.jp");
    source.SetSubject(Sjis("ご案内"));
    TQRCodeSettingDialog dialog(nullptr, dm.get());
    dialog.LoadFromRect(source);
    dialog.ShowRect();
    EXPECT_TRUE(FindQrWidget<QRadioButton>(dialog, "rbMail")->isChecked());
    EXPECT_TRUE(FindQrWidget<QRadioButton>(dialog, "rbSoftBank")->isChecked());
    EXPECT_EQ(FindQrWidget<QStackedWidget>(dialog, "pgcContents")->currentIndex(), 2);
    EXPECT_EQ(FindQrWidget<QLineEdit>(dialog, "edtSubject")->text(), QrText("ご案内"));
    FindQrWidget<QRadioButton>(dialog, "rbText")->setChecked(true);
    EXPECT_FALSE(FindQrWidget<QRadioButton>(dialog, "rbDocomo")->isEnabled());
    EXPECT_FALSE(FindQrWidget<QRadioButton>(dialog, "rbSoftBank")->isEnabled());
    EXPECT_FALSE(FindQrWidget<QLabel>(dialog, "lblAu")->isEnabled());
    EXPECT_EQ(FindQrWidget<QStackedWidget>(dialog, "pgcContents")->currentIndex(), 0);
}

TEST_F(QRDialogFixture, TheSenderFillTakesTheMobilesAndMailsByTheirHeadings) {
    Add(1, "本社");
    T().Edit();
    T().SetString("Name", "@5C71@7530");  // 山田
    T().SetString("Tel", "0312345678");
    // Two additions share the mobile heading, but the telephone number already takes the first of
    // the two edits. The first mobile, 090-1111-2222, goes to edtTel2 and 080-3333-4444 finds no
    // place.
    T().SetString("Head2", Sjis("携帯"));
    T().SetString("Addition2", "090-1111-2222");
    T().SetString("Head3", Sjis("携帯"));
    T().SetString("Addition3", "080-3333-4444");
    T().SetString("Head4", "e-mail");
    T().SetString("Addition4", "yamada@example.jp");
    T().Post();
    // This sender is given no telephone number, mail address or name here, so both mobiles find a
    // place, and the second fill shows whether values left by the first sender are cleared.
    Add(2, "支店");
    T().Edit();
    T().SetString("Head1", Sjis("携帯"));
    T().SetString("Addition1", "070-5555-6666");
    T().SetString("Head2", Sjis("携帯"));
    T().SetString("Addition2", "090-7777-8888");
    T().Post();

    TQRCodeSettingDialog dialog(nullptr, dm.get());
    dialog.ShowRect();
    auto* list = FindQrWidget<QComboBox>(dialog, "cbxSender");
    // The count is asserted because the steps below select index 1, which has to exist for the
    // second fill.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), QrText("本社"));
    dialog.SenderFillClick();
    EXPECT_EQ(FindQrWidget<QLineEdit>(dialog, "nmedtName")->text(), QrText("山田"));
    EXPECT_EQ(FindQrWidget<QLineEdit>(dialog, "edtTel1")->text(), QStringLiteral("0312345678"));
    EXPECT_EQ(FindQrWidget<QLineEdit>(dialog, "edtTel2")->text(), QStringLiteral("09011112222"));
    EXPECT_EQ(FindQrWidget<QLineEdit>(dialog, "edtMail1")->text(), QStringLiteral("yamada@example.jp"));
    // Choosing an entry is followed by an explicit fill click. The fill replaces the whole page:
    // the mail and the name of the first sender become empty instead of staying under the numbers
    // of the second.
    list->setCurrentIndex(1);
    dialog.SenderFillClick();
    EXPECT_EQ(FindQrWidget<QLineEdit>(dialog, "edtTel1")->text(), QStringLiteral("07055556666"));
    EXPECT_EQ(FindQrWidget<QLineEdit>(dialog, "edtTel2")->text(), QStringLiteral("09077778888"));
    EXPECT_EQ(FindQrWidget<QLineEdit>(dialog, "edtMail1")->text(), QString());
    EXPECT_EQ(FindQrWidget<QLineEdit>(dialog, "nmedtName")->text(), QString());  // 支店 has no name
    EXPECT_EQ(dm->OpenCount(TDMQuvarn215::Sender), 1);  // the fixture's open alone

    // The phone-book symbol the dialog makes reads back as the object's data.
    FindQrWidget<QRadioButton>(dialog, "rbPhoneBook")->setChecked(true);
    // The second fill emptied the name, so it is typed again to have a name to look for in the
    // data.
    FindQrWidget<QLineEdit>(dialog, "nmedtName")->setText(QrText("山田"));
    dialog.ApplyContents();
    EXPECT_EQ(dialog.EditRect().Kind(), qkMecard);
    const std::string data = dialog.EditRect().DataText();
    EXPECT_NE(data.find(Sjis("山田")), std::string::npos);
    EXPECT_NE(data.find("07055556666"), std::string::npos);
    // A null picture ends the test here, since there would be nothing for the reader to decode.
    ASSERT_FALSE(dialog.PreviewImage().isNull());
    EXPECT_EQ(dialog.PreviewSize(), dialog.PreviewImage().size());
    // The decoded symbol is compared with the whole data text, byte for byte, so a wrong encoding
    // of the name shows up as well as a missing field.
    EXPECT_EQ(ZbarRead(dialog.PreviewImage(), tmp.path()), data);
}

// Each entry holds a field name, a full-width typing and the text expected from it. The first
// typing uses the full-width hyphen and the second the long-vowel mark, and both have to end as a
// plain hyphen.
TEST_F(QRDialogFixture, TheTelephoneNumbersTakeNoInputMethod) {
    TQRCodeSettingDialog dialog(nullptr, dm.get());
    ExpectSingleByteFields(dialog, {{"edtTel1", "０３－１２３４－５６７８", "03-1234-5678"}, {"edtTel2", "０９０ー１１１１ー２２２２", "090-1111-2222"}});
}

// The list is filled on construction, without ShowRect. Its single entry is a placeholder, so a
// count of 1 does not prove that a sender exists; the disabled button is what tells the two cases
// apart.
TEST_F(QRDialogFixture, WithoutSendersTheListSaysNone) {
    TQRCodeSettingDialog dialog(nullptr, dm.get());
    auto* list = FindQrWidget<QComboBox>(dialog, "cbxSender");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), QrText("なし"));
    EXPECT_FALSE(FindQrWidget<QPushButton>(dialog, "btnSender")->isEnabled());
}

TEST_F(QRDialogFixture, SizeEditAndPrefixAtTheCaret) {
    TQRCodeSettingDialog dialog(nullptr, dm.get());
    dialog.ShowRect();
    auto* size = FindQrWidget<QLineEdit>(dialog, "edtSize");
    size->setText("7");
    dialog.SizeEdited();
    EXPECT_EQ(size->text(), "5");
    // The unreadable text falls back to the 5 left by the previous edit, not to the size the
    // dialog opened with.
    size->setText("x");
    dialog.SizeEdited();
    EXPECT_EQ(size->text(), "5");
    EXPECT_EQ(dialog.Contents().Size, 5);

    auto* memo = FindQrWidget<QPlainTextEdit>(dialog, "memText");
    memo->setPlainText(QrText("電話あいう"));
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(2);
    // textCursor() returns a copy, so moving it has no effect on the edit until it is set back.
    memo->setTextCursor(cursor);
    dialog.PrefixClick(0);
    EXPECT_EQ(memo->toPlainText(), QrText("電話TEL:あいう"));
    // The caret ends behind the inserted text: position 2 plus the four characters of "TEL:" is 6.
    // The second prefix is therefore added after the first and not in front of it.
    EXPECT_EQ(memo->textCursor().position(), 6);
    dialog.PrefixClick(1);
    EXPECT_EQ(memo->toPlainText(), QrText("電話TEL:http://あいう"));
}

TEST_F(QRDialogFixture, AStoredWidthAloneLeavesTheDesignedSize) {
    QSize designed;
    {
        // The size is read from a dialog opened before the test writes any size, and the scope
        // ends that dialog before the settings file is changed.
        TQRCodeSettingDialog dialog(nullptr, dm.get());
        designed = dialog.size();
    }
    {
        IniFile ini(SettingsFilePath());
        ini.WriteInteger("DESIGN", "QRWidth", 900);
        // The height is removed so that the width of 900 stands alone. The pair counts only when
        // both are present, so the designed size is expected and not a 900 wide dialog.
        ini.DeleteKey("DESIGN", "QRHeight");
        ASSERT_TRUE(ini.UpdateFile());
    }
    {
        TQRCodeSettingDialog dialog(nullptr, dm.get());
        EXPECT_EQ(dialog.size(), designed);
    }
    {
        IniFile ini(SettingsFilePath());
        // With both values stored the size is used, but 100 is raised to kMinWidth while 700 is
        // taken as it stands.
        ini.WriteInteger("DESIGN", "QRWidth", 100);
        ini.WriteInteger("DESIGN", "QRHeight", 700);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TQRCodeSettingDialog dialog(nullptr, dm.get());
    EXPECT_EQ(dialog.size(), QSize(TQRCodeSettingDialog::kMinWidth, 700));
}

}  // namespace

namespace {

// The chosen colour waits in the dialog until ApplyContents writes it to the object, so the object
// is still black straight after the choice.
TEST_F(QRDialogFixture, TheChosenColourReachesTheObjectWhenApplied) {
    TQRCodeSettingDialog dialog(nullptr, dm.get());
    dialog.ShowRect();
    SetObjectColorChooser([](TColor, bool shared) -> std::optional<TColor> {
        EXPECT_TRUE(shared);
        return TColor(0x800000);
    });
    dialog.ChooseColor();
    // The chooser is set through a free function and not on the dialog, so it has to be put back
    // or it would go on answering for later tests.
    SetObjectColorChooser({});
    EXPECT_EQ(dialog.EditRect().Color(), kBlack);  // not before the contents are applied
    dialog.ApplyContents();
    EXPECT_EQ(dialog.EditRect().Color(), TColor(0x800000));
}

}  // namespace
