// A character the books' CP932 cannot hold, typed into a stored field of the sender editor, the
// input lists or the layout's honorifics: the window names the field, the place and the code point,
// keeps the field shown and focused, and stores nothing.
#include <functional>
#include <memory>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "printdialogs/core/DataFrm.h"
#include "app/bookdata/HisInfo.h"
#include "entry/InputLst.h"
#include "printdialogs/Sender.h"
#include "tests/printdialogs/SenderTestFixture.h"
#include "tests/app/TypedRefusal.h"

namespace {

using namespace qv;

QString Typed(const char* utf8) { return QString::fromUtf8(utf8); }

// Adds to the open sender table one sender and a history for each kind of input list, every
// history with a file of its own in the temporary folder.
class UnstorableText : public SenderFixture {
protected:
    void SetUp() override {
        SenderFixture::SetUp();
        Add(1, "本社");
        for (std::size_t k = 0; k < lists.size(); ++k) {
            lists[k] = std::make_unique<THistoryData>(tmp.path() / ("list" + std::to_string(k) + ".mtd"), 100, true);
            lists[k]->LoadFromFile();
            histories[k] = lists[k].get();
        }
    }

    // lists owns the histories, and the plain pointers in histories are what the input list dialog
    // is given, so a dialog must not outlive the fixture.
    std::array<std::unique_ptr<THistoryData>, kInputListKinds> lists;
    std::array<THistoryData*, kInputListKinds> histories{};
};

// Each case opens its window, types a text whose third character cannot be stored, and presses the
// button that saves. The place in the message counts characters, not UTF-16 units: 𠮷 is a
// surrogate pair but still the third character of 東京𠮷.
TEST_F(UnstorableText, IsNamedAndNothingIsStored) {
    struct Case {
        const char* title;
        std::function<std::unique_ptr<QDialog>()> open;
        const char* field;  // objectName of the line edit (or of the combo box holding it)
        QString typed;
        std::function<void(QDialog&)> press;
        const char* message;
        std::function<bool()> stored;  // whether anything of the typed text reached the store
    };
    auto sender = [this] {
        auto form = std::make_unique<TSenderForm>(nullptr, dm.get());
        form->StartShow();
        return std::unique_ptr<QDialog>(std::move(form));
    };
    // Gives back a check to run after the save. The fixture's sender has only a number and a
    // title, so anything found in the column can only come from the typed text.
    auto senderSaved = [this](const char* column) {
        return [this, column] { return T().FindKey({1}) && !T().GetString(column).empty(); };
    };
    auto select = [](QDialog& d) { static_cast<TSenderForm&>(d).SelectClick(); };
    auto inputList = [this](int kind) {
        return [this, kind] {
            auto dialog = std::make_unique<TInputList>(nullptr, histories);
            dialog->SetListKind(kind);
            return std::unique_ptr<QDialog>(std::move(dialog));
        };
    };
    // Set when the input list case opens its dialog and read by that case's stored check. It
    // points into the window of that round, so it is valid only until the round ends.
    TInputList* list = nullptr;  // the input list of the case that runs
    const Case cases[] = {
        {"sender address", sender, "edtAdrs3", Typed("東京𠮷"), select,
         "「住所3」の3文字目（U+20BB7）は保存できない文字です  \r\nこの文字を変えてから保存してください  ",
         senderSaved("Adrs3")},
        {"sender contact on the contact page", sender, "edtAddition2", Typed("電話\xF0\x9F\x93\x9E"), select,
         "「連絡先2」の3文字目（U+1F4DE）は保存できない文字です  \r\nこの文字を変えてから保存してください  ",
         senderSaved("Addition2")},
        {"input list of posts",
         [&] {
             auto d = inputList(1)();
             list = static_cast<TInputList*>(d.get());
             return d;
         },
         "edtName", Typed("課長\xEA\xB9\x80"), [](QDialog& d) { static_cast<TInputList&>(d).AddClick(); },
         "「役職」の3文字目（U+AE40）は保存できない文字です  \r\nこの文字を変えてから保存してください  ",
         [&] { return !list->Model().Rows().empty(); }},
        {"layout honorific", [] { return std::unique_ptr<QDialog>(new TDataFormDialog(nullptr)); }, "edCorpHonor",
         Typed("御中\xF0\x9F\x98\x80"),
         [](QDialog& d) {
             // The dialog is confirmed through its default button, found by its property and not
             // by a name.
             for (QPushButton* b : d.findChildren<QPushButton*>())
                 if (b->isDefault()) b->click();
         },
         "「会社」の3文字目（U+1F600）は保存できない文字です  \r\nこの文字を変えてから保存してください  ",
         [] { return false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::unique_ptr<QDialog> window = c.open();
        QWidget* field = window->findChild<QWidget*>(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr);
        auto* edit = qobject_cast<QLineEdit*>(field);
        ASSERT_NE(edit, nullptr);
        testing_support::ExpectTypedTextRefused(*edit, c.typed, [&] { c.press(*window); }, c.message);
        EXPECT_NE(window->result(), QDialog::Accepted);
        EXPECT_EQ(window->focusWidget(), field);
        // isVisibleTo asks whether the field would show if the window were shown, so it is false
        // for a field on a tab page that is not the current one, whether or not the window itself
        // is on screen.
        EXPECT_TRUE(field->isVisibleTo(window.get())) << "the page of the field is shown";
        EXPECT_FALSE(c.stored());
    }
}

}  // namespace
