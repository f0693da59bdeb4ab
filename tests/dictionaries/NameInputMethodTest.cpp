// The name pop-up and the number fields under a real input method: the entry editor's 氏名,
// 電話番号 and 郵便番号 fields on X11 with IBus and Mozc, typed into with real key events
// (xdotool). run_name_input_method_test.sh starts the X server, the session bus and IBus with
// Mozc; without them the test is skipped and says why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>

#include <cstdlib>
#include <functional>

#include "entry/DtInqiry.h"
#include "tests/app/ListWindowFixture.h"
#include "dictionaries/NameDicEdits.h"
#include "tests/dictionaries/NameDicFixture.h"
#include "entry/NameEdit.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "dictionaries/TntNMDic.h"
#include "tests/support/RealKeys.h"

namespace qv::list_window_testing {
namespace {

using testing_support::NameDicFolder;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

using realkeys::Type;
using realkeys::WaitFor;

class NameInputMethod : public ListWindow {
protected:
    void SetUp() override {
        if (!realkeys::UnderIBus())
            GTEST_SKIP() << "needs X11 and IBus: run through run_name_input_method_test.sh";
        G().gExePath = names.Exe();
        InstallNameDicEdits();
        RegisterFormMaker(FormKind::DataInquiry, MakeDataInquiry);
        window = std::make_unique<TAddressList>(nullptr, ProgramFormFactory());
        window->show();
        ASSERT_TRUE(WaitFor([&] { return window->GetRecordCount() > 0; })) << "the book did not open";
        window->Action("actNumerSearch")->trigger();
        editor = dynamic_cast<TDataInquiry*>(window->Windows().Get(FormKind::DataInquiry));
        ASSERT_NE(editor, nullptr);
        name = editor->findChild<QLineEdit*>(QStringLiteral("nmedtNameKanji"));
        kana = editor->findChild<QLineEdit*>(QStringLiteral("nmedtNameKana"));
        ASSERT_TRUE(name && kana);
        // The page with the person's name in front, the field focused in the active window.
        ShowPageOf(name);
        editor->raise();
        editor->activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == editor; })) << "the editor is not active";
        name->setFocus();
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == name; }));
        // Mozc for the field's input context, and its input switched on with the 半角/全角 key.
        realkeys::PickMozc();
        if (HasFatalFailure()) return;
        realkeys::SwitchMozcOn(*name);
    }

    // The entry editor's page that holds field, in front.
    static void ShowPageOf(QWidget* field) {
        for (QWidget* w = field->parentWidget(); w; w = w->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                if (tabs->indexOf(w) >= 0) tabs->setCurrentWidget(w);
    }

    void TearDown() override {
        if (editor) editor->SetSkipSaveCheck(true);
        if (window) window->Windows().CloseAllForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetNameEditFactory({});
    }

    // The pop-up's rows: the reading and the names beside it.
    std::vector<QStringList> PopupRows() const {
        std::vector<QStringList> rows;
        for (int r = 0; TntNameDic && r < TntNameDic->sgNameList->rowCount(); ++r) {
            rows.emplace_back();
            for (int c = 0; c < TntNameDic->sgNameList->columnCount(); ++c) rows.back() << TntNameDic->CellText(r, c);
        }
        return rows;
    }

    ScriptedMessageBox boxes;
    NameDicFolder names;
    TDataInquiry* editor = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* kana = nullptr;
};

bool PopupShown() { return TntNameDic && TntNameDic->isVisible(); }


// さとう typed as romaji: the pop-up lists the surnames read サトウ while the reading is
// composed; converting hides it, and the converted word lands in 氏名 with its reading in
// フリガナ.
TEST_F(NameInputMethod, SatouShowsTheSurnamesThenConvertsWithItsReading) {
    Type({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("satou")});
    ASSERT_TRUE(WaitFor(PopupShown)) << "no pop-up after さとう; 氏名 holds \"" << name->text().toStdString() << "\"";
    EXPECT_EQ(TntNameDic->Field, name);
    EXPECT_TRUE(TntNameDic->rbLineage->isChecked()) << "an empty field asks for surnames";
    const auto rows = PopupRows();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_GE(rows[0].size(), 3);
    EXPECT_EQ(rows[0][0], U("ｻﾄｳ"));
    EXPECT_EQ(rows[0][1], U("佐藤"));
    EXPECT_EQ(rows[0][2], U("佐東"));
    EXPECT_FALSE(TntNameDic->isActiveWindow()) << "the pop-up must not take the focus";
    EXPECT_EQ(QApplication::focusWidget(), name);

    Type({QStringLiteral("key"), QStringLiteral("space")});
    EXPECT_TRUE(WaitFor([] { return !PopupShown(); })) << "the converted reading still shows candidates";
    Type({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(WaitFor([&] { return !name->text().isEmpty(); })) << "nothing was committed";
    // Whichever word the input method chose first (砂糖 on a fresh Mozc), with the reading typed.
    EXPECT_NE(name->text(), U("さとう"));
    EXPECT_EQ(kana->text(), U("ｻﾄｳ"));
}

// A name picked from the pop-up with the mouse, while the reading is still composed, replaces the
// composition: the surname and an ideographic space, its reading and a blank.
TEST_F(NameInputMethod, ADoubleClickedNameReplacesTheComposition) {
    Type({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("satou")});
    ASSERT_TRUE(WaitFor(PopupShown));
    QTableWidget* grid = TntNameDic->sgNameList;
    const QPoint cell = grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(0, 2)).center());
    Type({QStringLiteral("mousemove"), QString::number(cell.x()), QString::number(cell.y()), QStringLiteral("click"),
          QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
    ASSERT_TRUE(WaitFor([&] { return !name->text().isEmpty(); })) << "the pick did not reach the field";
    EXPECT_EQ(name->text(), U("佐東　"));
    EXPECT_EQ(kana->text(), U("ｻﾄｳ "));
    EXPECT_EQ(QApplication::focusWidget(), name);
    // The input method's composition went with the pick: nothing of さとう comes after it.
    WaitFor([] { return false; }, 500);
    EXPECT_EQ(name->text(), U("佐東　"));
    EXPECT_EQ(kana->text(), U("ｻﾄｳ "));
}

// Mozc left on, as an office user leaves it: the number fields take the digits and hyphens the keys
// type, half-width and whole (not ０３１２３４, cut at the byte limit), and 氏名 still composes
// Japanese afterwards.
TEST_F(NameInputMethod, NumberFieldsTakeWhatTheKeysTypeWhileMozcIsOn) {
    const struct {
        const char* field;
        const char* keys;
    } cases[] = {
        {"edtTel", "0312345678"},
        {"edtFax", "03-1234-5678"},
        {"edtPos", "1000005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        auto* edit = editor->findChild<QLineEdit*>(QString::fromLatin1(c.field));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == edit; }));
        Type({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), QString::fromLatin1(c.keys)});
        EXPECT_TRUE(WaitFor([&] { return edit->text() == QString::fromLatin1(c.keys); }, 3000))
            << "holds \"" << edit->text().toStdString() << "\"";
    }

    name->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == name; }));
    name->clear();  // what the set-up left composed came in when the focus left
    Type({QStringLiteral("key"), QStringLiteral("a")});
    WaitFor([&] { return !name->text().isEmpty(); }, 600);
    EXPECT_TRUE(name->text().isEmpty()) << "Mozc composes あ, it does not type a";
    Type({QStringLiteral("key"), QStringLiteral("Escape")});
}

// Mozc left on: the fields the user cannot change (JISコード, 掲載年月, the common My Number on サブ)
// take neither the keys nor what the input method composes and commits (登録 stores what they show).
// With QV_WINDOW_SHOT_DIR set the screen after typing into JISコード is saved there.
TEST_F(NameInputMethod, ReadOnlyFieldsTakeNothingWhileMozcIsOn) {
    for (const char* field : {"edtJisCode", "edtPubDate", "edtEnvMyNumber"}) {
        SCOPED_TRACE(field);
        auto* edit = editor->findChild<QLineEdit*>(QString::fromLatin1(field));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isReadOnly());
        const QString before = edit->text();
        ShowPageOf(edit);
        edit->setFocus();
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == edit; }));
        Type({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("ab")});
        if (const char* dir = std::getenv("QV_WINDOW_SHOT_DIR"); dir && edit->objectName() == QStringLiteral("edtJisCode"))
            editor->screen()->grabWindow(0).save(QString::fromLocal8Bit(dir) + QStringLiteral("/shot-fields-readonly.png"));
        Type({QStringLiteral("key"), QStringLiteral("Return")});
        WaitFor([] { return false; }, 500);
        EXPECT_EQ(edit->text(), before) << "took \"" << edit->text().toStdString() << "\"";
    }
}

}  // namespace
}  // namespace qv::list_window_testing
