// The fields of digits of every window under a real input method: each window opened as the window
// tests open it (WindowCases.h), and each of its fields of digits (FieldsOfDigits, WindowFit.h)
// typed into with real keys (xdotool) while Mozc's input is on, as an office user leaves it. A field
// of digits added without the number input, or one that takes the input method, fails here.
// run_name_input_method_test.sh starts the X server, the session bus and IBus with Mozc; without
// them the test is skipped and says why.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/listwindow/AdrsList.h"
#include "entry/EntryFills.h"
#include "platform/InputMethod.h"
#include "platform/QtText.h"
#include "printdialogs/Sender.h"
#include "tests/shell/WindowCases.h"
#include "tests/shell/WindowFit.h"
#include "tests/support/RealKeys.h"
#include "tools/manual/ManualWindows.h"

namespace qv::numberfields {
namespace {

using realkeys::Type;
using realkeys::WaitFor;
using windowcases::WindowCase;

// The manual's stage with the program's windows, and a window of the test's own whose field takes
// the input method: Mozc's input is switched on there before the walk and found still on after it.
class NumberFieldsUnderMozc : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!realkeys::UnderIBus()) return;
        // The stage gives the process a home of its own, where the ibus tool would not find the
        // bus of the IBus that runs: its address goes to the tool directly.
        QProcess address;
        address.start(QStringLiteral("ibus"), {QStringLiteral("address")});
        address.waitForFinished(10000);
        qputenv("IBUS_ADDRESS", address.readAllStandardOutput().trimmed());
        stage_.Open();
    }
    static void TearDownTestSuite() { stage_.Close(); }

    void SetUp() override {
        if (!realkeys::UnderIBus()) GTEST_SKIP() << "needs X11 and IBus: run through run_name_input_method_test.sh";
        probeWindow = std::make_unique<QWidget>();
        probe = new QLineEdit(probeWindow.get());
        probeWindow->resize(300, 60);
        probeWindow->show();
        ASSERT_TRUE(Focus(*probe)) << "the test's own field does not take the focus";
        realkeys::PickMozc();
        if (HasFatalFailure()) return;
        realkeys::SwitchMozcOn(*probe);
    }

    // field in front, in its active window, with the keyboard focus.
    static bool Focus(QWidget& field) {
        QWidget* window = field.window();
        window->raise();
        window->activateWindow();
        if (!WaitFor([&] { return QApplication::activeWindow() == window; })) return false;
        field.setFocus(Qt::OtherFocusReason);
        return WaitFor([&] { return field.hasFocus(); });
    }

    // Whether Mozc's input is still on, in the test's own field.
    bool MozcStillOn() {
        if (!Focus(*probe)) return false;
        return realkeys::MozcComposesIn(*probe);
    }

    static manual::ManualStage& Stage() { return *stage_; }

    std::unique_ptr<QWidget> probeWindow;
    QLineEdit* probe = nullptr;

private:
    static inline windowcases::SuiteStage stage_;
};

// The page of tab widgets and stacks that holds field, in front.
void ShowPageOf(QWidget& field) {
    for (QWidget* w = &field; w && !w->isWindow(); w = w->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (!stack) continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
        else
            stack->setCurrentWidget(w);
    }
    QApplication::processEvents();
}

QString TextOf(const QWidget& field) {
    if (const auto* spin = qobject_cast<const QSpinBox*>(&field)) return spin->cleanText();
    if (const auto* edit = qobject_cast<const QLineEdit*>(&field)) return edit->text();
    return {};
}

// Digits the field can take in place of what it shows: a spin box's other end of its range, for an
// edit as many digits as it holds, up to seven.
QString DigitsFor(const QWidget& field) {
    if (const auto* spin = qobject_cast<const QSpinBox*>(&field))
        return QString::number(spin->value() == spin->maximum() ? spin->minimum() : spin->maximum());
    const auto* edit = qobject_cast<const QLineEdit*>(&field);
    const int room = edit ? std::min(edit->maxLength(), 7) : 7;
    const QString digits = QStringLiteral("1234567").left(room);
    return TextOf(field) == digits ? QStringLiteral("7654321").left(room) : digits;
}

void SelectAll(QWidget& field) {
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(&field)) spin->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(&field)) edit->selectAll();
}

bool Writable(const QWidget& field) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(&field)) return !edit->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&field)) return !spin->isReadOnly();
    return false;
}

// Types digits into field under Mozc: the fault, when the field does not then hold them.
std::string TypeDigits(QWidget& field) {
    const QString digits = DigitsFor(field);
    SelectAll(field);
    Type({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), digits});
    if (WaitFor([&] { return TextOf(field) == digits; }, 2000)) return {};
    const std::string held = TextOf(field).toStdString();
    // What Mozc still composes goes, so that it does not come into the next field.
    QGuiApplication::inputMethod()->reset();
    WaitFor([] { return false; }, 300);
    return "typed " + digits.toStdString() + ", holds \"" + held + "\"";
}

// Every field of digits of every window takes the digits the keys type, half-width and whole,
// while Mozc's input is on.
TEST_F(NumberFieldsUnderMozc, EveryFieldOfDigitsTakesTheDigitsTyped) {
    windowcases::ModalGuard guard;
    int typed = 0;
    for (const WindowCase& c : windowcases::ProgramWindows()) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> w;
        try {
            w = c.make(Stage());
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << " could not be made: " << e.what();
            continue;
        }
        if (!w) continue;
        const bool isList = w == Stage().List();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        if (!isList) w->show();
        for (int i = 0; i < 5 && w; ++i) QApplication::processEvents();
        if (!w) continue;
        windowfit::DigitFields found = windowfit::FieldsOfDigits(*w, c.name);
        for (QWidget* field : found.fields) {
            const QPointer<QWidget> alive = field;
            if (!w || !alive) break;
            ShowPageOf(*field);
            const auto typable = [field] {
                return field->isVisible() && field->isEnabled() && (field->focusPolicy() & Qt::ClickFocus) && Writable(*field);
            };
            if (!typable()) continue;
            if (!Focus(*field)) {
                // What was typed into the field before, applied as the focus left it, may have
                // left this one nothing to choose.
                if (!typable()) continue;
                const QWidget* active = QApplication::activeWindow();
                const QWidget* focus = QApplication::focusWidget();
                found.faults.push_back(field->objectName().toStdString() + " does not take the focus (active: " +
                                       (active ? active->metaObject()->className() : "none") + ", focus: " +
                                       (focus ? focus->objectName().toStdString() : "none") + ")");
                continue;
            }
            ++typed;
            std::string fault;
            try {
                fault = TypeDigits(*field);
            } catch (const std::exception& e) {
                fault = std::string("typing threw ") + e.what();
            }
            if (!fault.empty())
                found.faults.push_back((field->objectName().isEmpty() ? std::string(field->metaObject()->className())
                                                                     : field->objectName().toStdString()) +
                                       ": " + fault);
        }
        std::string all;
        for (const std::string& f : found.faults) all += "\n  " + f;
        EXPECT_TRUE(found.faults.empty()) << c.name << ":" << all;
        if (!isList && w) {
            w->hide();
            delete w.data();
        }
        Stage().ReleaseKept();
    }
    EXPECT_GT(typed, 20) << "the walk typed into few fields";
    EXPECT_TRUE(MozcStillOn()) << "Mozc's input went off during the walk: the fields were not typed into under it";
}

// 照会: 5kai typed in 住所3 under Mozc and left composed (「５かい」), then 電話番号 clicked. The
// composition is committed as the focus moves: 住所3 keeps it once, and the number field, which
// takes only what is typed into it, stays as it was; the digits typed next go in alone.
TEST_F(NumberFieldsUnderMozc, ACompositionCommittedAsTheFocusMovesStaysOutOfTheNumberField) {
    windowcases::ModalGuard guard;
    QWidget* made = nullptr;
    for (const WindowCase& c : windowcases::ProgramWindows())
        if (c.name == "TDataInquiry" && !made) made = c.make(Stage());
    QPointer<QWidget> editor = made;
    ASSERT_NE(editor, nullptr);
    editor->setAttribute(Qt::WA_DeleteOnClose, false);
    editor->show();
    auto* adrs3 = editor->findChild<QLineEdit*>(QStringLiteral("edtAdrs3"));
    auto* tel = editor->findChild<QLineEdit*>(QStringLiteral("edtTel"));
    ASSERT_NE(adrs3, nullptr);
    ASSERT_NE(tel, nullptr);
    ShowPageOf(*adrs3);
    const QString telBefore = tel->text();
    adrs3->clear();
    ASSERT_TRUE(Focus(*adrs3));
    Type({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("5kai")});
    ASSERT_TRUE(adrs3->text().isEmpty()) << "Mozc did not compose: \"" << adrs3->text().toStdString() << "\"";
    const QPoint at = tel->mapToGlobal(tel->rect().center());
    Type({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
          QStringLiteral("1")});
    ASSERT_TRUE(WaitFor([&] { return tel->hasFocus(); })) << "電話番号 did not take the focus";
    WaitFor([&] { return !adrs3->text().isEmpty(); }, 2000);
    WaitFor([] { return false; }, 500);  // whatever else the input method sends
    EXPECT_EQ(adrs3->text().toStdString(), "５かい");
    EXPECT_EQ(tel->text().toStdString(), telBefore.toStdString());
    tel->selectAll();
    Type({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("0312345678")});
    EXPECT_TRUE(WaitFor([&] { return tel->text() == QStringLiteral("0312345678"); }, 3000))
        << "holds \"" << tel->text().toStdString() << "\"";
    if (editor) {
        editor->hide();
        delete editor.data();
    }
    Stage().ReleaseKept();
}

// A sender's numbers as an office user types them with Mozc on, and the postal code handed on to
// the dictionary search of 郵便番号検索. With QV_WINDOW_SHOT_DIR set the screen after typing is saved
// there.
class PostalLookup final : public IDicSearchDialog {
public:
    explicit PostalLookup(std::string* text) : text_(text) {}
    void SetListHelpContext(int) override {}
    void SetOptions(int, int, bool) override {}
    int StartSearch(int kind, const std::string& text) override {
        if (kind == 1) *text_ = text;
        return 2;  // nothing to take
    }
    bool ExecModal() override { return false; }
    int ResultKind() const override { return 1; }
    void GetResult(TDicFillResult&) const override {}
    int GetSelectedRecNo() const override { return 0; }

private:
    std::string* text_;
};

TEST_F(NumberFieldsUnderMozc, TheSendersNumbersComeInWholeAndTheCodeGoesToTheLookup) {
    windowcases::ModalGuard guard;
    QWidget* made = nullptr;
    for (const WindowCase& c : windowcases::ProgramWindows())
        if (c.name == "TSenderForm") made = c.make(Stage());
    std::unique_ptr<TSenderForm> form(dynamic_cast<TSenderForm*>(made));
    ASSERT_NE(form, nullptr);
    std::string looked;
    form->SetDicSearchMaker([&looked](QWidget*) { return std::make_unique<PostalLookup>(&looked); });
    form->show();
    const struct {
        const char* field;
        const char* keys;
    } cases[] = {{"edtTel", "0312345678"}, {"edtFax", "0312345679"}, {"edtPos", "1000005"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        auto* edit = form->findChild<QLineEdit*>(QString::fromLatin1(c.field));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(Focus(*edit));
        edit->clear();
        Type({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), QString::fromLatin1(c.keys)});
        EXPECT_TRUE(WaitFor([&] { return edit->text() == QString::fromLatin1(c.keys); }, 3000))
            << "holds \"" << edit->text().toStdString() << "\"";
    }
    if (const char* dir = std::getenv("QV_WINDOW_SHOT_DIR"))
        form->screen()->grabWindow(0).save(QString::fromLocal8Bit(dir) + QStringLiteral("/sender-numbers.png"));
    auto* lookup = form->findChild<QAbstractButton*>(QStringLiteral("bbtnPosSearch"));
    ASSERT_NE(lookup, nullptr);
    lookup->click();
    EXPECT_EQ(FromCp932(looked), QStringLiteral("1000005"));
    form->hide();
    form.reset();
    Stage().ReleaseKept();
}

}  // namespace
}  // namespace qv::numberfields
