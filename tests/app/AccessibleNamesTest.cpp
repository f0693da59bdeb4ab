// Captions linked to their controls by where they stand, as a screen reader then names the
// controls, on a small form laid out as the program's forms are.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shared/AccessibleNames.h"

namespace qv {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

template <class W>
W* Make(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// A row of controls in one grid cell, in a plain widget of its own.
QWidget* Row(QWidget* parent, std::initializer_list<QWidget*> widgets) {
    auto* box = new QWidget(parent);
    auto* h = new QHBoxLayout(box);
    for (QWidget* w : widgets) {
        w->setParent(box);
        h->addWidget(w);
    }
    return box;
}

// A form with a caption beside each of its fields in a grid, a row of controls, captions over
// columns of fields, captions that say too little alone, a caption above a list, a caption in a
// row before its field, a note before a stretch, an icon button, a button showing a sign and
// buttons showing one caption.
struct Form {
    Form() {
        auto* top = new QVBoxLayout(&window);
        auto* g = new QGridLayout;
        top->addLayout(g);
        g->addWidget(new QLabel(U("顧客コード"), &window), 0, 0);
        g->addWidget(Make<QLineEdit>(&window, "edtCode"), 0, 1);
        g->addWidget(new QLabel(U("部署"), &window), 1, 0);
        auto* dept = Make<QComboBox>(&window, "cbxDept");
        dept->addItem(U("営業部"));
        g->addWidget(Row(&window, {dept, new QPushButton(U("編集"))}), 1, 1);
        g->addWidget(new QLabel(U("敬称"), &window), 2, 0);
        g->addWidget(Row(&window, {new QCheckBox(U("様を付ける")), Make<QLineEdit>(&window, "edtAfterCheck")}), 2, 1);
        g->addWidget(new QLabel(U("&メモ"), &window), 3, 0);
        g->addWidget(Make<QPlainTextEdit>(&window, "mmoNote"), 3, 1);
        // Captions over columns: a field under a heading, on a row with a caption of its own.
        g->addWidget(new QLabel(U("連名"), &window), 4, 1);
        g->addWidget(new QLabel(U("敬称"), &window), 4, 2);
        for (int n = 1; n <= 2; ++n) {
            g->addWidget(new QLabel(U("連名") + QString::number(n), &window), 4 + n, 0);
            g->addWidget(Make<QLineEdit>(&window, n == 1 ? "edtJoint1" : "edtJoint2"), 4 + n, 1);
            auto* honor = Make<QComboBox>(&window, n == 1 ? "cbxJointHonor1" : "cbxJointHonor2");
            honor->addItem(U("様"));
            g->addWidget(honor, 4 + n, 2);
        }
        // A check box that lets a field change, beside the field; a column of fields under a
        // heading, with no captions of their rows.
        auto* more = new QGridLayout;
        top->addLayout(more);
        more->addWidget(new QCheckBox(U("差出人"), &window), 0, 0);
        more->addWidget(Make<QComboBox>(&window, "cbxSender"), 0, 1);
        more->addWidget(new QLabel(U("連絡先"), &window), 1, 0);
        more->addWidget(Make<QLineEdit>(&window, "edtContact1"), 2, 0);
        more->addWidget(Make<QLineEdit>(&window, "edtContact2"), 3, 0);
        // Captions that say too little alone: a sign, numbers under a heading, single
        // characters after a heading of their rows.
        auto* terse = new QGridLayout;
        top->addLayout(terse);
        terse->addWidget(new QLabel(U("〒"), &window), 0, 0);
        terse->addWidget(Make<QLineEdit>(&window, "edtPos"), 0, 1);
        terse->addWidget(new QLabel(U("連名"), &window), 1, 1);
        terse->addWidget(new QLabel(U("備考"), &window), 1, 2);
        for (int n = 1; n <= 2; ++n) {
            terse->addWidget(new QLabel(QString::number(n), &window), 1 + n, 0);
            terse->addWidget(Make<QLineEdit>(&window, n == 1 ? "edtName1" : "edtName2"), 1 + n, 1);
            terse->addWidget(Make<QLineEdit>(&window, n == 1 ? "edtNote1" : "edtNote2"), 1 + n, 2);
        }
        terse->addWidget(new QLabel(U("余白："), &window), 4, 0);
        terse->addWidget(new QLabel(U("左"), &window), 4, 1);
        terse->addWidget(Make<QLineEdit>(&window, "edtLeft"), 4, 2);
        terse->addWidget(new QLabel(U("上"), &window), 5, 1);
        terse->addWidget(Make<QLineEdit>(&window, "edtTop"), 5, 2);
        terse->addWidget(new QLabel(U("項目"), &window), 6, 1);
        for (int n = 1; n <= 2; ++n) {
            terse->addWidget(new QLabel(QString::number(n) + U("："), &window), 6 + n, 0);
            terse->addWidget(Make<QLineEdit>(&window, n == 1 ? "edtItem1" : "edtItem2"), 6 + n, 1);
        }
        // Buttons of one caption, told apart by their tips; a caption no other button shows, and
        // check boxes, which are the captions of their own choices.
        auto* toggles = new QHBoxLayout;
        top->addLayout(toggles);
        const struct {
            const char *name, *caption, *tip;
        } shown[] = {{"sbtnPrint1", "印刷", "連名1を印刷"}, {"sbtnPrint2", "印刷", "連名2を印刷"}, {"sbtnExclude", "除外", "印刷除外"}};
        for (const auto& [name, caption, tip] : shown) {
            auto* b = Make<QToolButton>(&window, name);
            b->setText(U(caption));
            b->setCheckable(true);
            b->setToolTip(U(tip));
            toggles->addWidget(b);
        }
        for (const char* name : {"ckbPrint1", "ckbPrint2"}) {
            auto* check = new QCheckBox(U("印刷"), &window);
            check->setObjectName(QLatin1String(name));
            check->setToolTip(QLatin1String(name));
            toggles->addWidget(check);
        }
        top->addWidget(new QLabel(U("対象に追加する名称："), &window));
        top->addWidget(Make<QListWidget>(&window, "lbxTarget"));
        auto* row = new QHBoxLayout;
        top->addLayout(row);
        row->addWidget(new QLabel(U("件数"), &window));
        row->addSpacing(6);
        auto* count = Make<QComboBox>(&window, "cbxCount");
        count->addItem(U("20 件"));
        row->addWidget(count);
        row->addWidget(new QLabel(U("並べ替えの結果はすぐに一覧に出ます"), &window));
        row->addStretch();
        row->addWidget(Make<QLineEdit>(&window, "edtAfterStretch"));
        auto* pencil = Make<QToolButton>(&window, "btnPencil");
        pencil->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        pencil->setToolTip(U("グループ名の設定"));
        row->addWidget(pencil);
        auto* next = Make<QToolButton>(&window, "sbtnNext");
        next->setText(U("＞"));
        next->setToolTip(U("次のデータ"));
        row->addWidget(next);
    }
    QWidget window;
};

QString SpokenName(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); }

TEST(AccessibleNames, EachControlIsNamedByTheCaptionItStandsBy) {
    ExposeWindowsToScreenReaders();
    Form f;
    f.window.show();
    QApplication::processEvents();
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"edtCode", "顧客コード"},           // beside it in the grid
        {"cbxDept", "部署"},                 // first of a row of controls: a combo box, not its item
        {"edtAfterCheck", ""},               // the caption is the check box's place, which has its own text
        {"mmoNote", "メモ"},                 // without its mnemonic mark
        {"edtJoint1", "連名1"},              // its row's caption before the heading over it
        {"cbxJointHonor2", "連名2 敬称"},    // no caption beside it: its row's and its column's
        {"cbxSender", "差出人"},             // by the check box that lets it change
        {"edtContact2", "連絡先 2"},         // by the heading over its column and its place there
        {"lbxTarget", "対象に追加する名称："},  // a list, under its caption
        {"cbxCount", "件数"},                // a fixed gap does not part caption and control
        {"edtAfterStretch", ""},             // a stretch does
        {"btnPencil", "グループ名の設定"},   // an icon, by its tip
        {"sbtnNext", "次のデータ"},          // a sign, by its tip
        {"edtPos", "郵便番号"},              // a sign of a word, by the word
        {"edtName2", "連名2"},               // a number, with the heading over its field
        {"edtNote2", "連名2 備考"},          // so is the heading's column beside it
        {"edtLeft", "左余白"},               // a character, with its row's heading
        {"edtTop", "上余白"},                // under that heading
        {"edtItem2", "項目2"},               // a number with a colon, as a number
        {"sbtnPrint1", "連名1を印刷"},       // toggles of one caption, by their tips
        {"sbtnPrint2", "連名2を印刷"},
        {"sbtnExclude", "除外"},             // its caption its own: as it shows
        {"ckbPrint2", "印刷"},               // check boxes name their own choices
    };
    for (const auto& [name, spoken] : cases) {
        QWidget* w = f.window.findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(SpokenName(w), U(spoken)) << name;
    }
    // The caption is the field's buddy: its mnemonic moves there, and a screen reader finds it as
    // the field's label wherever it lies.
    auto* dept = f.window.findChild<QComboBox*>(QStringLiteral("cbxDept"));
    const auto labels = QAccessible::queryAccessibleInterface(dept)->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->text(QAccessible::Name), U("部署"));
    // The item a combo box shows is its value.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dept)->text(QAccessible::Value), U("営業部"));
}

// A name the form gives a control is kept, and linking again changes nothing.
TEST(AccessibleNames, ANameGivenByTheFormIsKept) {
    ExposeWindowsToScreenReaders();
    Form f;
    auto* code = f.window.findChild<QLineEdit*>(QStringLiteral("edtCode"));
    code->setAccessibleName(U("お客様の番号"));
    LinkCaptions(f.window);
    LinkCaptions(f.window);
    EXPECT_EQ(SpokenName(code), U("お客様の番号"));
    EXPECT_EQ(SpokenName(f.window.findChild<QWidget*>(QStringLiteral("cbxJointHonor1"))), U("連名1 敬称"));
}

// A window of its own says it is a window, whatever it is built on; a dialog that it is a dialog.
TEST(AccessibleNames, AWindowSaysWhatKindItIs) {
    ExposeWindowsToScreenReaders();
    const std::vector<std::pair<Qt::WindowType, QAccessible::Role>> cases = {
        {Qt::Window, QAccessible::Window},
        {Qt::Dialog, QAccessible::Dialog},
    };
    for (const auto& [type, role] : cases) {
        QWidget plain(nullptr, type);
        QDialog dialog(nullptr, type);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&plain)->role(), role) << "a widget of type " << type;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&dialog)->role(), role) << "a dialog of type " << type;
    }
}

}  // namespace
}  // namespace qv
