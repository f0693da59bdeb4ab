// Tab through a small form laid out as the program's forms are, its controls made in another order
// than they stand: it reads row by row, each row from left to right, a box's controls together.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/shared/TabOrder.h"

namespace qv::tab_order_testing {
namespace {

template <class W>
W* Make(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// The object names of the shown controls Tab stops at, from the window on, as the chain runs: the
// part a compound hands the focus to (a spin box's edit, a tab widget's tabs) by its compound.
std::vector<std::string> TabChain(QWidget& window) {
    std::vector<std::string> names;
    for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !w->isVisibleTo(&window)) continue;
        QWidget* named = w;
        while (named->parentWidget() && named->parentWidget()->focusProxy() == named) named = named->parentWidget();
        names.push_back(named->objectName().toStdString());
    }
    return names;
}

// Each control is made before the ones it stands after on the screen: a field before the button
// left of it, the right column before the left one, a page's lower row before its upper one.
struct Form {
    Form() {
        auto* top = new QVBoxLayout(&window);
        // A box that takes no focus itself and hands it to its edit, made first, standing last.
        auto* number = Make<QWidget>(&window, "numBox");
        auto* numberEdit = new QLineEdit(number);
        (new QHBoxLayout(number))->addWidget(numberEdit);
        number->setFocusProxy(numberEdit);
        auto* grid = new QGridLayout;
        top->addLayout(grid);
        auto* code = Make<QLineEdit>(&window, "edtCode");
        auto* group = Make<QComboBox>(&window, "cbxGroup");
        auto* edit = Make<QPushButton>(&window, "btnEditGroup");
        // A row of controls in a widget of its own, as one grid cell.
        auto* row = new QWidget(&window);
        auto* h = new QHBoxLayout(row);
        h->addWidget(group);
        h->addWidget(edit);
        grid->addWidget(new QLabel(QStringLiteral("G"), &window), 0, 0);
        grid->addWidget(row, 0, 1);
        grid->addWidget(code, 0, 2);
        // A row as a layout in a grid cell, made after the row below it.
        auto* below = Make<QLineEdit>(&window, "edtBelow");
        auto* tel = Make<QLineEdit>(&window, "edtTel");
        auto* telSearch = Make<QPushButton>(&window, "btnTelSearch");
        auto* telRow = new QHBoxLayout;
        telRow->addWidget(tel);
        telRow->addWidget(telSearch);
        grid->addLayout(telRow, 1, 1, 1, 2);
        grid->addWidget(below, 2, 1, 1, 2);

        // A group box beside a column of buttons made before it; a spin box and an editable
        // combo box inside it.
        auto* middle = new QHBoxLayout;
        top->addLayout(middle);
        auto* buttons = new QVBoxLayout;
        auto* ok = Make<QPushButton>(&window, "btnOk");
        auto* cancel = Make<QPushButton>(&window, "btnCancel");
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        auto* box = new QGroupBox(QStringLiteral("box"), &window);
        auto* boxGrid = new QGridLayout(box);
        auto* count = Make<QSpinBox>(box, "spnCount");
        auto* name = Make<QComboBox>(box, "cbxName");
        name->setEditable(true);
        auto* first = Make<QLineEdit>(box, "edtBoxFirst");
        boxGrid->addWidget(first, 0, 0);
        boxGrid->addWidget(name, 0, 1);
        boxGrid->addWidget(count, 1, 0);
        middle->addWidget(box);
        middle->addLayout(buttons);

        // A tab widget, its pages' rows made bottom first, made after the scroll area that
        // stands below it.
        auto page = [](const char* upper, const char* lower) {
            auto* p = new QWidget;
            auto* rows = new QGridLayout(p);
            auto* below = Make<QLineEdit>(p, lower);
            rows->addWidget(Make<QLineEdit>(p, upper), 0, 0);
            rows->addWidget(below, 1, 0);
            return p;
        };
        auto* scroll = Make<QScrollArea>(&window, "scrBody");
        scroll->setWidgetResizable(true);
        auto* body = new QWidget;
        auto* b = new QHBoxLayout(body);
        auto* bodyRight = Make<QLineEdit>(body, "edtBodyRight");
        auto* bodyLeft = Make<QLineEdit>(body, "edtBodyLeft");
        b->addWidget(bodyLeft);
        b->addWidget(bodyRight);
        scroll->setWidget(body);
        auto* tabs = Make<QTabWidget>(&window, "tabPages");
        tabs->addTab(page("edtPage1Upper", "edtPage1Lower"), QStringLiteral("1"));
        tabs->addTab(page("edtPage2Upper", "edtPage2Lower"), QStringLiteral("2"));
        top->addWidget(tabs);
        top->addWidget(scroll);
        top->addWidget(number);
        auto* close = Make<QPushButton>(&window, "btnClose");
        top->addWidget(close);
    }
    QWidget window;
};

TEST(TabOrder, ReadsTheFormRowByRowAndEachBoxWhole) {
    Form f;
    f.window.resize(600, 700);
    f.window.show();
    QApplication::processEvents();
    qv::OrderTabsByPlace(f.window);
    const std::vector<std::string> expected = {
        "cbxGroup", "btnEditGroup", "edtCode",         // the button right after its field
        "edtTel", "btnTelSearch", "edtBelow",          // a row of a layout in a cell
        "edtBoxFirst", "cbxName", "spnCount",          // the box whole, then what stands beside it
        "btnOk", "btnCancel",
        "tabPages",                                    // the tabs, then each page in its order
        "edtPage1Upper", "edtPage1Lower",
        "scrBody", "edtBodyLeft", "edtBodyRight",      // a scroll area, then what it holds
        "numBox",                                      // met at its edit
        "btnClose",
    };
    EXPECT_EQ(TabChain(f.window), expected);

    // Shown, the second page is read in its turn, upper row first.
    f.window.findChild<QTabWidget*>(QStringLiteral("tabPages"))->setCurrentIndex(1);
    QApplication::processEvents();
    qv::OrderTabsByPlace(f.window);
    const std::vector<std::string> chain = TabChain(f.window);
    const auto at = std::find(chain.begin(), chain.end(), "tabPages");
    ASSERT_GE(std::distance(at, chain.end()), 4);
    EXPECT_EQ(std::vector<std::string>(at, at + 4),
              (std::vector<std::string>{"tabPages", "edtPage2Upper", "edtPage2Lower", "scrBody"}));
}

// Once installed, a window is ordered as it shows, and a page when it shows.
TEST(TabOrder, EveryWindowIsOrderedAsItAndItsPagesShow) {
    qv::OrderTabsAsTheScreenReads();
    Form f;
    f.window.resize(600, 700);
    f.window.show();
    QApplication::processEvents();
    std::vector<std::string> chain = TabChain(f.window);
    ASSERT_GE(chain.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(chain.begin(), chain.begin() + 3),
              (std::vector<std::string>{"cbxGroup", "btnEditGroup", "edtCode"}));
    f.window.findChild<QTabWidget*>(QStringLiteral("tabPages"))->setCurrentIndex(1);
    QApplication::processEvents();
    chain = TabChain(f.window);
    const auto upper = std::find(chain.begin(), chain.end(), "edtPage2Upper");
    ASSERT_NE(upper, chain.end());
    ASSERT_NE(std::next(upper), chain.end());
    EXPECT_EQ(*std::next(upper), "edtPage2Lower");
}

}  // namespace
}  // namespace qv::tab_order_testing
