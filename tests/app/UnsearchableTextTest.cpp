// A character the books' CP932 cannot hold, typed as what the list window searches for (its word
// search and its narrow-down conditions): said, naming the field, the place and the code point,
// instead of a search for "?" or for a word no entry can hold.
#include <functional>
#include <memory>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "app/listtools/AdrsSch.h"
#include "tests/app/ListToolsFixture.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "tests/app/TypedRefusal.h"
#include "app/listtools/WordSch.h"

namespace {

using namespace qv;
using namespace qv::testing_support;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class UnsearchableText : public ListToolsTest {};

TEST_F(UnsearchableText, IsSaidAndNotSearchedFor) {
    struct Case {
        const char* title;
        std::function<std::unique_ptr<QDialog>()> open;
        // The edit typed into and the button pressed, from the open window.
        std::function<QLineEdit*(QDialog&)> field;
        std::function<void(QDialog&)> press;
        QString typed;
        const char* message;
        std::function<bool(QDialog&)> searched;  // whether the window went on with the text
    };
    auto narrowDown = [](int row) {
        return [row] {
            auto dlg = std::make_unique<TAddressSearch>();
            dlg->cbxItem->setCurrentIndex(row);
            return std::unique_ptr<QDialog>(std::move(dlg));
        };
    };
    auto add = [](QDialog& d) { static_cast<TAddressSearch&>(d).bbtnAddClick(); };
    auto conditionAdded = [](QDialog& d) { return !static_cast<TAddressSearch&>(d).Items().empty(); };
    const Case cases[] = {
        {"word search", [] { return std::unique_ptr<QDialog>(new TWordSearch); },
         [](QDialog& d) { return static_cast<TWordSearch&>(d).edtWord; },
         [](QDialog& d) { static_cast<TWordSearch&>(d).btnSearch->click(); }, U("山田\xF0\x9F\x98\x80"),
         "「検索する文字列」の3文字目（U+1F600）は検索できない文字です  \r\nこの文字を変えてから検索してください  ",
         [](QDialog& d) { return d.result() == QDialog::Accepted; }},
        {"narrow-down by address", narrowDown(8),
         [](QDialog& d) { return static_cast<TAddressSearch&>(d).edtContent; }, add, U("東京都𠮷"),
         "「住所」の4文字目（U+20BB7）は検索できない文字です  \r\nこの文字を変えてから検索してください  ",
         conditionAdded},
        {"narrow-down by post, from its history list", narrowDown(13),
         [](QDialog& d) { return static_cast<TAddressSearch&>(d).cbxContentRW->lineEdit(); }, add,
         U("\xEA\xB9\x80課長"),
         "「役職」の1文字目（U+AE40）は検索できない文字です  \r\nこの文字を変えてから検索してください  ",
         conditionAdded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::unique_ptr<QDialog> window = c.open();
        QLineEdit* edit = c.field(*window);
        ASSERT_NE(edit, nullptr);
        ExpectTypedTextRefused(*edit, c.typed, [&] { c.press(*window); }, c.message);
        EXPECT_TRUE(window->focusWidget() == edit || window->focusWidget() == edit->parentWidget());
        EXPECT_FALSE(c.searched(*window));
    }
    // A name typed in wide text is searched for as it is.
    TAddressSearch wide;
    wide.cbxItem->setCurrentIndex(15);
    wide.edtContentTnt->setText(U("𠮷野"));
    ScriptedMessageBox none;
    wide.bbtnAddClick();
    EXPECT_EQ(none.Count(), 0u);
    EXPECT_EQ(wide.Items().size(), 1u);
}

}  // namespace
