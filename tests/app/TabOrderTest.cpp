// Tab pressed through small forms laid out as the program's forms are, their controls made and put
// into their layouts in another order than they stand: Tab reads them row by row, each row from
// left to right, a box's controls together, goes round to the first after the last and back with
// Shift+Tab, and leaves every control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <vector>

#include "app/shared/TabOrder.h"
#include "app/shared/WidgetKinds.h"
#include "app/shared/WorkArea.h"

namespace qv::tab_order_testing {
namespace {

template <class W>
W* Make(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// A control by its name: a part that takes the focus for a compound (a spin box's edit, a tab
// widget's tabs, a box's edit) by its compound's.
std::string StopName(const QWidget* w) {
    if (!w) return "(none)";
    while (w->parentWidget() && !w->isWindow() && w->parentWidget()->focusProxy()) {
        const QWidget* end = FocusEnd(w->parentWidget());
        if (end != w && !w->isAncestorOf(end)) break;
        w = w->parentWidget();
    }
    return w->objectName().toStdString();
}

// Tab (or Shift+Tab) as a user presses it: on the control that has the focus.
QWidget* Press(bool back) {
    QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::processEvents();
    return QApplication::focusWidget();
}

// The controls Tab reaches from the one named first, by name, until it is back there (at most
// fifty presses), and then as many presses of Shift+Tab.
struct Rounds {
    std::vector<std::string> tab, back;
};
Rounds TabRounds(QWidget& window, const char* first) {
    Rounds r;
    window.activateWindow();
    QWidget* start = window.findChild<QWidget*>(QLatin1String(first));
    if (!start) return r;
    start->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    start = QApplication::focusWidget();
    r.tab.push_back(StopName(start));
    for (int i = 0; i < 50; ++i) {
        QWidget* at = Press(false);
        if (at == start || !at) break;
        r.tab.push_back(StopName(at));
    }
    r.back.push_back(StopName(start));
    for (std::size_t i = 1; i < r.tab.size(); ++i) r.back.push_back(StopName(Press(true)));
    return r;
}

std::vector<std::string> Reversed(std::vector<std::string> round) {
    std::reverse(round.begin() + 1, round.end());
    return round;
}

// A form whose controls stand otherwise than they were made and laid out: a grid filled from its
// last cell, a row laid right to left, two columns side by side, controls placed by hand beside a
// caption, a tab widget whose pages are filled from their lower rows, a scroll area, and compounds
// (a box that takes no focus itself and hands it to its edit, made first and standing last; a spin
// box; an editable combo box).
struct Form {
    Form() {
        // A button box, made before all and standing last, which hands the focus to its OK and
        // takes none itself.
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
        buttons->setObjectName(QStringLiteral("bbxAnswer"));
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnAnswerOk"));
        buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnAnswerCancel"));
        auto* number = Make<QWidget>(&window, "numBox");
        auto* numberEdit = new QLineEdit(number);
        (new QHBoxLayout(number))->addWidget(numberEdit);
        number->setFocusProxy(numberEdit);
        auto* top = new QVBoxLayout(&window);
        top->setContentsMargins(0, 0, 0, 0);

        // At the window's top edge, a taller button and a field on one row, the field's top lower
        // than the button's; beside them a field that shows later.
        auto* row = new QHBoxLayout;
        row->setDirection(QBoxLayout::RightToLeft);
        row->setContentsMargins(0, 0, 0, 0);
        top->addLayout(row);
        auto* tall = Make<QPushButton>(&window, "btnTall");
        tall->setFixedHeight(32);
        auto* shortEdit = Make<QLineEdit>(&window, "edtShort");
        shortEdit->setFixedHeight(20);
        auto* later = Make<QLineEdit>(&window, "edtLater");
        later->hide();
        row->addWidget(later);
        row->addWidget(tall);
        row->addWidget(shortEdit);

        auto* grid = new QGridLayout;
        top->addLayout(grid);
        grid->addWidget(Make<QLineEdit>(&window, "edtD"), 1, 1);
        grid->addWidget(Make<QLineEdit>(&window, "edtC"), 1, 0);
        grid->addWidget(Make<QLineEdit>(&window, "edtB"), 0, 1);
        grid->addWidget(Make<QLineEdit>(&window, "edtA"), 0, 0);

        // Two columns: each read whole, the left one first.
        auto* columns = new QHBoxLayout;
        top->addLayout(columns);
        auto* left = new QVBoxLayout;
        auto* right = new QVBoxLayout;
        columns->addLayout(right);
        columns->addLayout(left);
        columns->setDirection(QBoxLayout::RightToLeft);
        left->addWidget(Make<QLineEdit>(&window, "edtLeftUpper"));
        left->addWidget(Make<QLineEdit>(&window, "edtLeftLower"));
        right->addWidget(Make<QPushButton>(&window, "btnRightUpper"));
        right->addWidget(Make<QPushButton>(&window, "btnRightLower"));

        // Placed by hand: a small caption left of two fields of one row, the right one made first
        // and standing a little higher.
        auto* hand = Make<QWidget>(&window, "pnlHand");
        hand->setFixedSize(320, 50);
        (new QLabel(QStringLiteral("C"), hand))->setGeometry(0, 0, 40, 12);
        Make<QLineEdit>(hand, "edtHandRight")->setGeometry(200, 4, 100, 30);
        Make<QLineEdit>(hand, "edtHandLeft")->setGeometry(60, 12, 100, 30);
        top->addWidget(hand);

        // Each page's controls made on their own and put into its layout (they join the window
        // as the page does), a list among them.
        auto page = [](const char* upper, const char* lower, const char* list) {
            auto* p = new QWidget;
            auto* rows = new QGridLayout(p);
            rows->addWidget(Make<QTreeWidget>(nullptr, list), 2, 0);
            rows->addWidget(Make<QLineEdit>(nullptr, lower), 1, 0);
            rows->addWidget(Make<QLineEdit>(nullptr, upper), 0, 0);
            return p;
        };
        auto* tabs = Make<QTabWidget>(&window, "tabPages");
        tabs->addTab(page("edtPage1Upper", "edtPage1Lower", "lvPage1"), QStringLiteral("1"));
        tabs->addTab(page("edtPage2Upper", "edtPage2Lower", "lvPage2"), QStringLiteral("2"));
        top->addWidget(tabs);

        auto* scroll = Make<QScrollArea>(&window, "scrBody");
        scroll->setWidgetResizable(true);
        auto* body = new QWidget;
        auto* b = new QHBoxLayout(body);
        b->setDirection(QBoxLayout::RightToLeft);
        b->addWidget(Make<QLineEdit>(body, "edtBodyRight"));
        b->addWidget(Make<QLineEdit>(body, "edtBodyLeft"));
        scroll->setWidget(body);
        top->addWidget(scroll);

        auto* compounds = new QHBoxLayout;
        compounds->setDirection(QBoxLayout::RightToLeft);
        top->addLayout(compounds);
        auto* name = Make<QComboBox>(&window, "cbxName");
        name->setEditable(true);
        compounds->addWidget(number);
        compounds->addWidget(name);
        compounds->addWidget(Make<QSpinBox>(&window, "spnCount"));
        top->addWidget(Make<QPushButton>(&window, "btnClose"));
        top->addWidget(buttons);

        // A window of its own, owned by the form and shown over it, built on one of Qt's classes
        // (as Qt's dialogs are): none of its controls is the form's, and it keeps the order its
        // controls were made in.
        own = new QFrame(&window, Qt::Window);
        auto* ownRow = new QHBoxLayout(own);
        ownRow->setDirection(QBoxLayout::RightToLeft);
        for (const char* name : {"edtOwn1", "edtOwn2", "edtOwn3"}) ownRow->addWidget(Make<QLineEdit>(own, name));
        window.resize(640, 760);
    }
    void Show() {
        window.show();
        own->show();
        own->move(window.pos() + QPoint(20, 20));
        QApplication::processEvents();
    }
    QFrame* own = nullptr;
    QWidget window;
};

const std::vector<std::string> kFormRound = {
    "edtShort", "btnTall",                       // a row: a lower top beside a taller button
    "edtA", "edtB", "edtC", "edtD",              // the grid row by row
    "edtLeftUpper", "edtLeftLower",              // a column whole, then the one beside it
    "btnRightUpper", "btnRightLower",
    "edtHandLeft", "edtHandRight",               // by hand: the caption makes no row
    "tabPages", "edtPage1Upper", "edtPage1Lower", "lvPage1",  // the tabs, then the page shown
    "scrBody", "edtBodyLeft", "edtBodyRight",    // a scroll area, then what it holds
    "spnCount", "cbxName", "numBox",             // compounds, met at their edits
    "btnClose",
    "bbxAnswer", "btnAnswerCancel",              // a button box: its OK, then the rest of it
};

TEST(TabOrder, ReadsTheFormRowByRowAndEachBoxWhole) {
    Form f;
    f.Show();
    const auto* tall = f.window.findChild<QWidget*>(QStringLiteral("btnTall"));
    const auto* shortEdit = f.window.findChild<QWidget*>(QStringLiteral("edtShort"));
    ASSERT_GT(shortEdit->y(), tall->y()) << "the form does not stand as the case needs";
    qv::OrderTabsByPlace(f.window);
    const Rounds r = TabRounds(f.window, "edtShort");
    EXPECT_EQ(r.tab, kFormRound) << "Tab";
    EXPECT_EQ(r.back, Reversed(kFormRound)) << "Shift+Tab";
    // With the focus on no control, the first Tab goes to the first one.
    QApplication::focusWidget()->clearFocus();
    QTest::keyClick(&f.window, Qt::Key_Tab);
    EXPECT_EQ(StopName(QApplication::focusWidget()), "edtShort") << "the first Tab";
}

// Once installed, a window is ordered as it shows, and again once a page of it shows; a window
// built on one of Qt's own classes (as Qt's dialogs are) keeps the order it was made in.
TEST(TabOrder, EveryWindowIsOrderedAsItAndItsPagesShow) {
    qv::OrderTabsAsTheScreenReads();
    Form f;
    f.Show();
    EXPECT_EQ(TabRounds(f.window, "edtShort").tab, kFormRound);
    f.window.findChild<QTabWidget*>(QStringLiteral("tabPages"))->setCurrentIndex(1);
    QApplication::processEvents();
    const std::vector<std::string> round = TabRounds(f.window, "tabPages").tab;
    ASSERT_GE(round.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(round.begin(), round.begin() + 4),
              (std::vector<std::string>{"tabPages", "edtPage2Upper", "edtPage2Lower", "lvPage2"}));

    // Its body moved into a scroll area (as a window too tall for the screen has it), the window
    // is ordered anew: the first Tab, with the focus on no control, goes to its first control.
    f.window.findChild<QTabWidget*>(QStringLiteral("tabPages"))->setCurrentIndex(0);
    ASSERT_TRUE(qv::ScrollBodyToFit(f.window, QSize(400, 300)));
    QApplication::processEvents();
    EXPECT_EQ(TabRounds(f.window, "edtShort").tab, kFormRound) << "scrolled";
    QApplication::focusWidget()->clearFocus();
    QTest::keyClick(&f.window, Qt::Key_Tab);
    EXPECT_EQ(StopName(QApplication::focusWidget()), "edtShort") << "the first Tab";

    EXPECT_EQ(TabRounds(*f.own, "edtOwn1").tab, (std::vector<std::string>{"edtOwn1", "edtOwn2", "edtOwn3"}))
        << "a window of Qt's own class";
}

// A window whose pages lie in a stack (the searches, then a list of several matches) shows its
// other page and comes back: with the focus on no control, the first Tab still goes to the first
// control, not to one the other page put first; moved into a scroll area (as on a small screen)
// and its pages shown again, Tab still goes round them, the lists' inner parts never moved on their
// own (that would break the chain Tab follows).
TEST(TabOrder, PagesShownInTurnKeepTheFirstTabAndTheRoundAlsoInAScrollArea) {
    qv::OrderTabsAsTheScreenReads();
    QDialog window;
    auto* root = new QVBoxLayout(&window);
    auto* stack = Make<QStackedWidget>(&window, "stkPages");
    root->addWidget(stack);
    // Each page and its controls made on their own, as the form makes them, then put in.
    auto* searches = new QWidget;
    auto* tabs = Make<QTabWidget>(nullptr, "tabSearches");
    (new QVBoxLayout(searches))->addWidget(tabs);
    stack->addWidget(searches);
    for (const char* name : {"edtTel", "edtPos"}) {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addWidget(Make<QLineEdit>(nullptr, name));
        column->addWidget(new QTreeWidget);
        tabs->addTab(page, QLatin1String(name));
    }
    auto* matches = new QWidget;
    (new QVBoxLayout(matches))->addWidget(Make<QTreeWidget>(nullptr, "lvMatches"));
    stack->addWidget(matches);
    root->addWidget(Make<QPushButton>(nullptr, "btnOk"));
    window.show();
    QApplication::processEvents();
    for (int page : {1, 0}) {
        stack->setCurrentIndex(page);
        QApplication::processEvents();
    }
    if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(StopName(QApplication::focusWidget()), "tabSearches");
    // Its body moved into a scroll area, as on a small screen, and its pages shown again.
    ASSERT_TRUE(qv::ScrollBodyToFit(window, QSize(200, 150)));
    QApplication::processEvents();
    for (int page : {1, 0}) {
        stack->setCurrentIndex(page);
        QApplication::processEvents();
    }
    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(TabRounds(window, "tabSearches").tab, (std::vector<std::string>{"tabSearches", "edtPos", "", "btnOk"}));
}

// Tab leaves a table, which it would otherwise take from cell to cell, and a multi-line field
// (plain, in a box of its own that hands it the focus, or rich), which would take it as a tab
// character.
TEST(TabOrder, LeavesTablesAndMultiLineFields) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* table = Make<QTableWidget>(&window, "grdItems");
    table->setRowCount(3);
    table->setColumnCount(2);
    column->addWidget(table);
    auto* note = Make<QFrame>(&window, "pnlNote");
    auto* memo = Make<QPlainTextEdit>(note, "mmoNote");
    (new QVBoxLayout(note))->addWidget(memo);
    note->setFocusProxy(memo);
    column->addWidget(note);
    auto* letter = Make<QTextEdit>(&window, "rtfLetter");
    column->addWidget(letter);
    column->addWidget(Make<QPushButton>(&window, "btnOk"));
    window.show();
    QApplication::processEvents();
    table->setCurrentCell(0, 0);
    qv::OrderTabsByPlace(window);
    EXPECT_EQ(TabRounds(window, "grdItems").tab, (std::vector<std::string>{"grdItems", "pnlNote", "rtfLetter", "btnOk"}));
    EXPECT_EQ(memo->toPlainText(), QString()) << "Tab typed into the memo";
    EXPECT_EQ(letter->toPlainText(), QString()) << "Tab typed into the rich field";
}

// Two groups of choices as the forms make them: a pair of auto-exclusive radio buttons in a box,
// and three of one button group, with a field before, between and after them; a field under them
// that shows once a choice is made (as a form shows a part for a choice), which orders the window
// anew.
struct Choices {
    Choices() {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(Make<QLineEdit>(&window, "edtName"));
        auto* kind = new QGroupBox(&window);
        auto* kindRow = new QHBoxLayout(kind);
        for (const char* name : {"rbPriv", "rbCorp"}) {
            kindRow->addWidget(Make<QRadioButton>(kind, name));
            Button(name)->setText(QLatin1String(name));
        }
        column->addWidget(kind);
        column->addWidget(Make<QLineEdit>(&window, "edtTel"));
        auto* modeRow = new QHBoxLayout;
        auto* group = new QButtonGroup(&window);
        // Made last first, as a form may make them.
        for (const char* name : {"rbMerge", "rbUpdate", "rbAdd"}) {
            auto* b = Make<QRadioButton>(&window, name);
            b->setText(QLatin1String(name));
            b->setAutoExclusive(false);
            group->addButton(b);
            modeRow->insertWidget(0, b);
        }
        column->addLayout(modeRow);
        later = Make<QLineEdit>(&window, "edtLater");
        later->hide();
        column->addWidget(later);
        column->addWidget(Make<QPushButton>(&window, "btnOk"));
        for (auto* b : window.findChildren<QRadioButton*>())
            QObject::connect(b, &QRadioButton::clicked, later, [this] { later->show(); });
    }
    QRadioButton* Button(const char* name) { return window.findChild<QRadioButton*>(QLatin1String(name)); }
    QDialog window;
    QLineEdit* later;
};

// An exclusive group is one stop of Tab, and the stop is its chosen button, whichever button had
// the focus last and however the choice was made (by the program, by the arrow keys, by a click);
// and the group keeps its place in the order by place after the choice (which orders the window
// anew). A Space there keeps the choice.
TEST(TabOrder, AChoiceGroupIsOneStopAtItsChosenButtonAndKeepsItsPlace) {
    qv::OrderTabsAsTheScreenReads();
    struct Case {
        const char* name;
        std::function<void(Choices&)> choose;
        std::vector<std::string> round;  // from edtName
    };
    const auto arrowTo = [](Choices& c, const char* from, Qt::Key key) {
        c.Button(from)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(c.Button(from), key);
    };
    const std::vector<Case> cases = {
        {"chosen by the program",
         [](Choices& c) {
             c.Button("rbCorp")->setChecked(true);
             c.Button("rbUpdate")->setChecked(true);
         },
         {"edtName", "rbCorp", "edtTel", "rbUpdate", "btnOk"}},
        {"moved to by the arrow keys",
         [&](Choices& c) {
             c.Button("rbPriv")->setChecked(true);
             c.Button("rbAdd")->setChecked(true);
             arrowTo(c, "rbPriv", Qt::Key_Right);
             arrowTo(c, "rbAdd", Qt::Key_Right);
         },
         {"edtName", "rbCorp", "edtTel", "rbUpdate", "edtLater", "btnOk"}},
        {"clicked, after the focus was on another",
         [](Choices& c) {
             c.Button("rbPriv")->setChecked(true);
             c.Button("rbAdd")->setChecked(true);
             c.Button("rbPriv")->setFocus(Qt::TabFocusReason);
             QTest::mouseClick(c.Button("rbCorp"), Qt::LeftButton);
             c.Button("rbAdd")->setFocus(Qt::TabFocusReason);
             c.Button("rbMerge")->setChecked(true);
         },
         {"edtName", "rbCorp", "edtTel", "rbMerge", "edtLater", "btnOk"}},
        {"the focus given to a button not chosen",
         [](Choices& c) {
             c.Button("rbCorp")->setChecked(true);
             c.Button("rbAdd")->setChecked(true);
             c.Button("rbPriv")->setFocus(Qt::OtherFocusReason);
             c.Button("rbUpdate")->setFocus(Qt::OtherFocusReason);
         },
         {"edtName", "rbCorp", "edtTel", "rbAdd", "btnOk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choices f;
        f.window.show();
        QApplication::processEvents();
        f.window.activateWindow();
        c.choose(f);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        const Rounds r = TabRounds(f.window, "edtName");
        EXPECT_EQ(r.tab, c.round) << "Tab";
        EXPECT_EQ(r.back, Reversed(c.round)) << "Shift+Tab";
        // Space on the stop Tab reached keeps what was chosen.
        f.window.findChild<QWidget*>(QStringLiteral("edtName"))->setFocus(Qt::TabFocusReason);
        QWidget* stop = Press(false);
        QTest::keyClick(stop, Qt::Key_Space);
        EXPECT_TRUE(f.Button(c.round[1].c_str())->isChecked()) << "Space changed the choice";
    }
}

// One Tab leaves a date field, whichever of its parts has the caret, and one Shift+Tab; Left and
// Right move from part to part within it, never out of it.
TEST(TabOrder, LeavesADateFieldInOnePressAndMovesAmongItsPartsByArrows) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->addWidget(Make<QLineEdit>(&window, "edtTitle"));
    auto* date = Make<QDateEdit>(&window, "dtDate");
    date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    date->setDate(QDate(2026, 12, 18));
    row->addWidget(date);
    row->addWidget(Make<QPushButton>(&window, "btnOk"));
    window.show();
    QApplication::processEvents();
    qv::OrderTabsByPlace(window);
    EXPECT_EQ(TabRounds(window, "edtTitle").tab, (std::vector<std::string>{"edtTitle", "dtDate", "btnOk"}));

    struct Case {
        int part;                      // where the caret is as the keys are pressed
        std::vector<Qt::Key> keys;
        int at;                        // the part then
        const char* focus;             // and the control with the focus
    };
    const std::vector<Case> cases = {
        {0, {Qt::Key_Right}, 1, "dtDate"},
        {0, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, 2, "dtDate"},
        {2, {Qt::Key_Left, Qt::Key_Left}, 0, "dtDate"},
        {0, {Qt::Key_Left}, 0, "dtDate"},
        {0, {Qt::Key_Tab}, -1, "btnOk"},
        {1, {Qt::Key_Tab}, -1, "btnOk"},
        {1, {Qt::Key_Backtab}, -1, "edtTitle"},
        {2, {Qt::Key_Backtab}, -1, "edtTitle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from part " + std::to_string(c.part) + ", " + std::to_string(c.keys.size()) + " keys");
        date->setFocus(Qt::TabFocusReason);
        date->setCurrentSectionIndex(c.part);
        QApplication::processEvents();
        for (Qt::Key k : c.keys)
            QTest::keyClick(QApplication::focusWidget(), k, k == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::processEvents();
        EXPECT_EQ(StopName(QApplication::focusWidget()), c.focus);
        if (c.at >= 0) {
            EXPECT_EQ(date->currentSectionIndex(), c.at);
        }
    }
    EXPECT_EQ(date->date(), QDate(2026, 12, 18)) << "the keys changed the date";
}

}  // namespace
}  // namespace qv::tab_order_testing
