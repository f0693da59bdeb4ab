// The window checks themselves: each finds the fault it is there for, and a sound dialog passes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "tests/shell/WindowFit.h"

namespace qv::windowfit {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A dialog with a field, a label and OK / キャンセル; each case spoils one thing.
struct Dialog {
    // The order of creation is also the order of Tab: field, 全て選択, OK, キャンセル. That matches how
    // they are laid out, and the tab order cases rely on it.
    explicit Dialog(QWidget* owner = nullptr) : dialog(owner) {
        auto* column = new QVBoxLayout(&dialog);
        label = new QLabel(U("取り込む項目を選択してください"), &dialog);
        column->addWidget(label);
        field = new QLineEdit(&dialog);
        column->addWidget(field);
        auto* row = new QHBoxLayout;
        other = new QPushButton(U("全て選択"), &dialog);
        ok = new QPushButton(QStringLiteral("OK"), &dialog);
        auto* cancel = new QPushButton(U("キャンセル"), &dialog);
        row->addWidget(other);
        row->addWidget(ok);
        row->addWidget(cancel);
        column->addLayout(row);
        ok->setDefault(true);
    }
    void Show() {
        dialog.show();
        // Several rounds, since handling one event (show, layout) can post others; the checks
        // measure sizes that are final only after these.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    QDialog dialog;
    QLabel* label;
    QLineEdit* field;
    QPushButton* other;
    QPushButton* ok;
};

// The baseline for the cases below: as the unspoiled dialog gives no faults, a count of exactly
// one there comes from the one thing changed.
TEST(WindowChecks, ASoundDialogPasses) {
    Dialog d;
    d.Show();
    EXPECT_TRUE(SizeFaults(d.dialog).empty());
    EXPECT_TRUE(CutTextFaults(d.dialog).empty());
    EXPECT_TRUE(ToolBarFaults(d.dialog).empty());
    EXPECT_TRUE(DefaultButtonFaults(d.dialog).empty());
    EXPECT_TRUE(TabOrderFaults(d.dialog).empty());
}

TEST(WindowChecks, FindWhatIsWrong) {
    {
        Dialog d;
        // The width is exactly at the limit and passes, as only a larger size is a fault; the one
        // extra pixel of height is what gets reported.
        d.dialog.resize(kMaxClient.width(), kMaxClient.height() + 1);
        d.Show();
        EXPECT_EQ(SizeFaults(d.dialog).size(), 1u) << "too tall";
    }
    {
        Dialog d;
        d.label->setFixedWidth(40);
        d.Show();
        const auto faults = CutTextFaults(d.dialog);
        ASSERT_EQ(faults.size(), 1u) << "a label cut short";
        EXPECT_NE(faults[0].find("QLabel"), std::string::npos) << faults[0];
    }
    {
        Dialog d;
        d.ok->setFixedWidth(12);
        d.Show();
        EXPECT_EQ(CutTextFaults(d.dialog).size(), 1u) << "a button cut short";
    }
    {
        Dialog d;
        d.ok->setDefault(false);
        // Both flags go: Qt may make an auto-default button the default by itself, which would
        // hide the missing setDefault.
        d.ok->setAutoDefault(false);
        d.Show();
        EXPECT_EQ(DefaultButtonFaults(d.dialog).size(), 1u) << "Enter in the field does not press OK";
    }
    {
        Dialog d;
        auto* bar = new QToolBar(&d.dialog);
        for (const char* t : {"フォント", "詳細", "書式", "削除", "用紙", "データ"}) bar->addAction(U(t));
        bar->setFixedWidth(90);
        d.dialog.layout()->addWidget(bar);
        d.Show();
        // One fault for each bar, however many of its six buttons are hidden.
        EXPECT_EQ(ToolBarFaults(d.dialog).size(), 1u) << "buttons behind the arrow";
    }
    {
        // Set once shown: the program orders a window as it shows.
        Dialog d;
        d.Show();
        // Tab now goes field, OK, 全て選択, キャンセル. Only 全て選択 comes after a control to its right, so
        // there is one fault and it names that button.
        QWidget::setTabOrder(d.ok, d.other);
        const auto faults = TabOrderFaults(d.dialog);
        ASSERT_EQ(faults.size(), 1u) << "a button left of another reached after it";
        EXPECT_NE(faults[0].find("全て選択"), std::string::npos) << faults[0];
    }
    {
        Dialog d;
        d.Show();
        // Tab now goes 全て選択, OK, field, キャンセル. The field comes after two buttons it stands above,
        // but the check stops at the first such pair for each control, so the count is one.
        QWidget::setTabOrder(d.ok, d.field);
        EXPECT_EQ(TabOrderFaults(d.dialog).size(), 1u) << "a field above the buttons reached after one";
    }
}

TEST(WindowChecks, FindAWindowOffTheScreenOrAwayFromItsOwner) {
    QWidget owner;
    owner.setGeometry(300, 200, 600, 400);
    owner.show();
    const QRect work(0, 0, 1366, 728);
    // Declared after owner so that it is destroyed first; the other way round, owner would delete
    // a child that is not on the heap.
    Dialog d(&owner);
    d.Show();
    EXPECT_TRUE(PlacementFaults(d.dialog, work).empty()) << "Qt centres a dialog on its owner";
    // The check allows 10 px sideways for the frame Qt guesses. A dialog that passed above is
    // still at least 50 px off after this move.
    d.dialog.move(d.dialog.x() + 60, d.dialog.y());
    EXPECT_EQ(PlacementFaults(d.dialog, work).size(), 1u) << "off-centre";
    d.dialog.move(-10, 700);
    // Leaving the work area on the left and at the bottom counts as one fault; the distance from
    // the owner's centre is the second.
    EXPECT_EQ(PlacementFaults(d.dialog, work).size(), 2u) << "off the screen and off-centre";
}

}  // namespace
}  // namespace qv::windowfit
