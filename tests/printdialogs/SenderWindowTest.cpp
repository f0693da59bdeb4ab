// The sender editor as a print editor opens it, over the list window and the entry editor: a
// sender added, its address taken from the dictionary search by postal code and two contact lines
// set; after the list window reloads its senders the entry editor offers it, and the QR-code
// dialog makes a phone-book symbol of it.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "tests/entry/EntryWindowFixture.h"
#include "printdialogs/QRCode.h"
#include "platform/QtText.h"
#include "printdialogs/Sender.h"

namespace qv::list_window_testing {
namespace {

// The dictionary search settling at once on a postal code.
class PostalSearch final : public IDicSearchDialog {
public:
    void SetListHelpContext(int) override {}
    void SetOptions(int, int, bool) override {}
    int StartSearch(int, const std::string&) override { return 1; }
    bool ExecModal() override { return false; }
    int ResultKind() const override { return kPostalCode; }
    void GetResult(TDicFillResult& r) const override {
        r.Pos = "1000001";
        r.Tdfkn = Sjis("東京都");
        r.Adrs1 = Sjis("千代田区");
        r.Adrs2 = Sjis("千代田");
    }
    int GetSelectedRecNo() const override { return 0; }
};

class SenderWindow : public EntryEditorWindow {
protected:
    SenderWindow() {
        factory.all = true;
        factory.make = [this](FormKind kind, QWidget* owner) -> QWidget* {
            if (kind == FormKind::DataInquiry) return new TDataInquiry(qobject_cast<TAddressList*>(owner));
            return new FakeWindow(log, FormName(kind));
        };
        gDefaultSender = 0;
    }
    ~SenderWindow() override { gDefaultSender = 0; }
};

TEST_F(SenderWindow, ASenderAddedInTheEditorReachesTheEntryEditorAndAQRCode) {
    TAddressList& list = Open();
    TDataInquiry* editor = Inquire(0);
    ASSERT_NE(editor, nullptr);

    QTimer::singleShot(0, [] {
        TSenderForm* form = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TSenderForm*>(w)) form = f;
        ASSERT_NE(form, nullptr);
        form->NewClick();
        form->findChild<QLineEdit*>("edtTitle")->setText(QString::fromUtf8("東京本社"));
        form->findChild<QLineEdit*>("nmedtName")->setText(QString::fromUtf8("山田太郎"));
        form->findChild<QLineEdit*>("edtTel")->setText(QStringLiteral("03-1234-5678"));
        form->SetDicSearchMaker([](QWidget*) { return std::make_unique<PostalSearch>(); });
        form->findChild<QLineEdit*>("edtPos")->setText(QStringLiteral("1000001"));
        form->LookupClick(1);
        form->findChild<QComboBox*>("cbxHead1")->setEditText(QString::fromUtf8("携帯"));
        form->findChild<QLineEdit*>("edtAddition1")->setText(QStringLiteral("090-1111-2222"));
        form->findChild<QComboBox*>("cbxHead2")->setEditText(QStringLiteral("E-Mail"));
        form->findChild<QLineEdit*>("edtAddition2")->setText(QStringLiteral("yamada@example.jp"));
        form->ContactPrintClick(0, true);
        form->ContactPrintClick(1, true);
        form->SelectClick();
    });
    const std::optional<int> chosen = RunSenderForm(&list, *DMQuvarn215, 0, [&list] { list.LoadSenderList(); });
    ASSERT_EQ(chosen, std::optional<int>(2));
    EXPECT_EQ(DMQuvarn215->OpenCount(TDMQuvarn215::Sender), 0);

    // The list window and the entry editor offer the new sender.
    ASSERT_EQ(list.GetSenderCount(), 2);
    std::string title;
    list.GetSenderTitle(1, title);
    EXPECT_EQ(title, Sjis("東京本社"));
    auto* senders = Child<QComboBox>("cbxSender");
    EXPECT_NE(senders->findText(QString::fromUtf8("東京本社")), -1);

    // Stored as the print objects read it.
    ASSERT_TRUE(DMQuvarn215->OpenSender());
    table::Table& t = *DMQuvarn215->SenderTable;
    ASSERT_TRUE(t.FindKey({2}));
    EXPECT_EQ(t.GetString("Pos"), "1000001");
    EXPECT_EQ(t.GetString("Adrs1"), Sjis("千代田区"));
    EXPECT_EQ(t.GetString("Addition1"), "090-1111-2222");
    EXPECT_TRUE(t.GetBoolean("AdditionPrint1"));
    EXPECT_TRUE(t.GetBoolean("AdditionPrint2"));
    DMQuvarn215->CloseSender();

    // The QR-code dialog takes the sender into a phone-book symbol.
    TQRCodeSettingDialog qr(&list);
    auto* qrSenders = qr.findChild<QComboBox*>("cbxSender");
    ASSERT_EQ(qrSenders->count(), 2);
    qrSenders->setCurrentIndex(1);
    qr.ShowRect();
    qr.findChild<QRadioButton*>("rbPhoneBook")->setChecked(true);
    qr.SenderFillClick();
    qr.ApplyContents();
    const std::string data = qr.EditRect().DataText();
    EXPECT_NE(data.find(Sjis("山田太郎")), std::string::npos) << data;
    EXPECT_NE(data.find("0312345678"), std::string::npos) << data;
    EXPECT_NE(data.find("09011112222"), std::string::npos) << data;
    EXPECT_NE(data.find("yamada@example.jp"), std::string::npos) << data;
    EXPECT_FALSE(qr.PreviewImage().isNull());
}

}  // namespace
}  // namespace qv::list_window_testing
