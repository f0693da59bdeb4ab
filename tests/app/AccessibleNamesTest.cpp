// Captions linked to their controls by where they stand, as a screen reader then names the
// controls, on a small form laid out as the program's forms are.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QMessageBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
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
        // A list under its caption (with a mnemonic and a line break in it).
        top->addWidget(new QLabel(U("&対象に追加する\n名称："), &window));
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
        // A button that shows only its icon: its text is not a caption it shares with 「編集」.
        auto* editIcon = Make<QToolButton>(&window, "btnEditIcon");
        editIcon->setText(U("編集"));
        editIcon->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        editIcon->setToolTip(U("グループの編集"));
        row->addWidget(editIcon);
        // Two buttons of one caption and one tip: the tip tells them apart no better.
        for (const char* name : {"btnDetail1", "btnDetail2"}) {
            auto* b = Make<QToolButton>(&window, name);
            b->setText(U("詳細"));
            b->setToolTip(U("詳細設定"));
            row->addWidget(b);
        }
        // A caption before a field, a sign between two fields, a caption before a button.
        auto* period = new QHBoxLayout;
        top->addLayout(period);
        period->addWidget(new QLabel(U("期間"), &window));
        period->addWidget(Make<QLineEdit>(&window, "edtFrom"));
        period->addWidget(new QLabel(QStringLiteral("/"), &window));
        period->addWidget(Make<QLineEdit>(&window, "edtTo"));
        period->addWidget(new QLabel(U("操作"), &window));
        auto* run = Make<QPushButton>(&window, "btnRun");
        run->setText(U("実行"));
        period->addWidget(run);
        // A caption that the form linked to its field itself, made before the caption laid out
        // by that field.
        auto* spare = new QLabel(U("予備"), &window);
        auto* unitB = Make<QLineEdit>(&window, "edtUnitB");
        auto* unit = new QLabel(U("単位"), &window);
        unit->setBuddy(unitB);
        auto* units = new QGridLayout;
        top->addLayout(units);
        units->addWidget(unit, 0, 0);
        units->addWidget(Make<QLineEdit>(&window, "edtUnitA"), 0, 1);
        units->addWidget(spare, 1, 0);
        units->addWidget(unitB, 1, 1);
        // A caption with markup, beside a drop-down.
        units->addWidget(new QLabel(U("<b>並び順</b>"), &window), 2, 0);
        auto* order = Make<QComboBox>(&window, "cbxOrder");
        order->addItem(U("登録順"));
        units->addWidget(order, 2, 1);
        // A row of its own: a caption, then captions inside the row, each before its field.
        units->addWidget(new QLabel(U("期間2"), &window), 3, 0);
        units->addWidget(Row(&window, {new QLabel(U("自")), Make<QLineEdit>(nullptr, "edtFrom2"), new QLabel(U("至")),
                                       Make<QLineEdit>(nullptr, "edtTo2")}),
                         3, 1);
        // A heading over one field, no caption on the field's row.
        units->addWidget(new QLabel(U("住所"), &window), 4, 2);
        units->addWidget(Make<QLineEdit>(&window, "edtAddress"), 5, 2);
        // A caption beside a list that runs further down than it: the list is not its.
        units->addWidget(new QLabel(U("候補一覧"), &window), 6, 0);
        units->addWidget(Make<QListWidget>(&window, "lbxTall"), 6, 1, 2, 1);
        // A caption linked beside its own field heads nothing below it.
        units->addWidget(new QLabel(U("部門"), &window), 8, 0);
        units->addWidget(Make<QComboBox>(&window, "cbxSection"), 8, 1);
        units->addWidget(Make<QLineEdit>(&window, "edtUnderSection"), 9, 0);
        // A row heading that names a field of its own heads no single character below it.
        units->addWidget(new QLabel(U("幅："), &window), 10, 0);
        units->addWidget(Make<QLineEdit>(&window, "edtWide"), 10, 1);
        units->addWidget(new QLabel(U("高"), &window), 11, 1);
        units->addWidget(Make<QLineEdit>(&window, "edtHigh"), 11, 2);
        // Headings over one row of fields that has a caption of its own.
        units->addWidget(new QLabel(U("氏名"), &window), 12, 1);
        units->addWidget(new QLabel(U("敬称"), &window), 12, 2);
        units->addWidget(new QLabel(U("担当者"), &window), 13, 0);
        units->addWidget(Make<QLineEdit>(&window, "edtPerson"), 13, 1);
        units->addWidget(Make<QComboBox>(&window, "cbxPersonHonor"), 13, 2);
        // A number under a heading, a field of another kind between them: the heading is not its.
        units->addWidget(new QLabel(U("項目"), &window), 14, 1);
        units->addWidget(Make<QComboBox>(&window, "cbxItemKind"), 15, 1);
        units->addWidget(new QLabel(QStringLiteral("3"), &window), 16, 0);
        units->addWidget(Make<QLineEdit>(&window, "edtItem3"), 16, 1);
        // A field first in a row of its own, beside its caption (the accessibility code does not
        // find a caption outside the field's row); a box that takes no focus itself and hands it
        // to its edit.
        units->addWidget(new QLabel(U("電話"), &window), 17, 0);
        units->addWidget(Row(&window, {Make<QLineEdit>(nullptr, "edtPhone"), new QPushButton(U("検索"))}), 17, 1);
        units->addWidget(new QLabel(U("数量"), &window), 18, 0);
        auto* amount = Make<QFrame>(&window, "pnlAmount");
        auto* amountEdit = Make<QLineEdit>(amount, "edtAmount");
        (new QHBoxLayout(amount))->addWidget(amountEdit);
        amount->setFocusProxy(amountEdit);
        units->addWidget(amount, 18, 1);
        // A number box: its field, and the arrows that step it, which show no word.
        units->addWidget(new QLabel(U("間隔："), &window), 19, 0);
        auto* interval = Make<QWidget>(&window, "pnlInterval");
        auto* intervalRow = new QHBoxLayout(interval);
        auto* intervalEdit = Make<QLineEdit>(interval, "edtInterval");
        intervalRow->addWidget(intervalEdit);
        interval->setFocusProxy(intervalEdit);
        for (const auto& [name, arrow] : {std::pair{"btnIntervalUp", Qt::UpArrow}, std::pair{"btnIntervalDown", Qt::DownArrow}}) {
            auto* step = Make<QToolButton>(interval, name);
            step->setArrowType(arrow);
            step->setFocusPolicy(Qt::NoFocus);
            intervalRow->addWidget(step);
        }
        units->addWidget(interval, 19, 1);
        // A form layout's row.
        auto* form = new QFormLayout;
        top->addLayout(form);
        form->addRow(new QLabel(U("備考"), &window), Make<QLineEdit>(&window, "edtRemark"));
        // Group boxes: a list alone named by its title, two lists not; numbers by the title; a
        // drop-down alone named by the title.
        auto* lists = new QHBoxLayout;
        top->addLayout(lists);
        auto* candidates = new QGroupBox(U("候補"), &window);
        (new QVBoxLayout(candidates))->addWidget(Make<QListWidget>(candidates, "lbxCandidate"));
        auto* both = new QGroupBox(U("対象"), &window);
        auto* bothColumn = new QVBoxLayout(both);
        bothColumn->addWidget(Make<QListWidget>(both, "lbxTarget1"));
        bothColumn->addWidget(Make<QListWidget>(both, "lbxTarget2"));
        auto* contacts = new QGroupBox(U("連絡先"), &window);
        auto* contactGrid = new QGridLayout(contacts);
        contactGrid->addWidget(new QLabel(QStringLiteral("1"), contacts), 0, 0);
        contactGrid->addWidget(Make<QLineEdit>(contacts, "edtContactA"), 0, 1);
        contactGrid->addWidget(new QLabel(QStringLiteral("2"), contacts), 1, 0);
        contactGrid->addWidget(Make<QLineEdit>(contacts, "edtContactB"), 1, 1);
        auto* sorting = new QGroupBox(U("並べ替え"), &window);
        auto* sort = Make<QComboBox>(sorting, "cbxSort");
        sort->addItem(U("名前順"));
        (new QVBoxLayout(sorting))->addWidget(sort);
        for (QGroupBox* g : {candidates, both, contacts, sorting}) lists->addWidget(g);
        // A dialog of the form's own, with a button of a caption the form's buttons show: not one
        // of the form's.
        auto* own = new QDialog(&window);
        auto* ownExclude = Make<QToolButton>(own, "sbtnOwnExclude");
        ownExclude->setText(U("除外"));
        ownExclude->setToolTip(U("別の除外"));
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
        {"lbxTarget", "対象に追加する 名称："},  // a list, under its caption: said, not shown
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
        {"sbtnExclude", "除外"},             // its caption its own (another window's button is not the form's)
        {"ckbPrint2", "印刷"},               // check boxes name their own choices
        {"btnEditIcon", "編集"},             // an icon shows no caption to share
        {"btnDetail1", "詳細"},              // one tip for both tells them apart no better
        {"edtFrom", "期間"},                 // a caption before its field in a row
        {"edtTo", ""},                       // a sign is no caption
        {"edtUnitA", ""},                    // the form linked that caption elsewhere
        {"edtUnitB", "単位"},                // the form's caption, not the one laid out before it
        {"cbxOrder", "並び順"},              // without its markup
        {"edtFrom2", "自"},                  // the row's caption is not its: one inside the row is
        {"edtTo2", "至"},
        {"edtAddress", "住所"},              // a heading over one field
        {"lbxTall", ""},                     // a caption beside what runs further down
        {"edtUnderSection", ""},             // a caption linked beside heads nothing
        {"edtHigh", "高"},                   // under a heading that names a field of its own
        {"edtPerson", "担当者"},
        {"cbxPersonHonor", "担当者 敬称"},   // its row's caption and the heading over it
        {"edtItem3", "3"},                   // another kind of field parts it from the heading
        {"edtRemark", "備考"},               // a form layout's row
        {"edtPhone", "電話"},                // first in a row of its own
        {"edtAmount", "数量"},               // the edit a box hands the focus to
        {"btnIntervalUp", "間隔を増やす"},      // a number box's arrows, by its field and their step
        {"btnIntervalDown", "間隔を減らす"},
        {"lbxCandidate", "候補"},            // a list alone in a group box, by its title
        {"lbxTarget1", ""},                  // not one of two
        {"edtContactB", "連絡先2"},          // a number, with its group box's title
        {"cbxSort", "並べ替え"},             // a drop-down alone in a group box, by its title
    };
    for (const auto& [name, spoken] : cases) {
        QWidget* w = f.window.findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(SpokenName(w), U(spoken)) << name;
    }
    // A button shows its own text: a caption before it is not its label.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(f.window.findChild<QWidget*>(QStringLiteral("btnRun")))
                    ->relations(QAccessible::Label)
                    .isEmpty());
    // The heading over one field is its label (its mnemonic moves there), not only its name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.window.findChild<QWidget*>(QStringLiteral("edtAddress")))
                  ->relations(QAccessible::Label)
                  .size(),
              1);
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
    const std::vector<std::pair<const char*, const char*>> given = {
        {"edtCode", "お客様の番号"},     // a field beside its caption
        {"lbxTarget", "候補の一覧"},     // a list under its caption
        {"sbtnPrint2", "二人目の印刷"},  // a button of a shared caption
    };
    for (const auto& [name, spoken] : given) f.window.findChild<QWidget*>(QLatin1String(name))->setAccessibleName(U(spoken));
    LinkCaptions(f.window);
    LinkCaptions(f.window);
    for (const auto& [name, spoken] : given) EXPECT_EQ(SpokenName(f.window.findChild<QWidget*>(QLatin1String(name))), U(spoken)) << name;
    EXPECT_EQ(SpokenName(f.window.findChild<QWidget*>(QStringLiteral("cbxJointHonor1"))), U("連名1 敬称"));
    EXPECT_EQ(SpokenName(f.window.findChild<QWidget*>(QStringLiteral("edtJoint1"))), U("連名1")) << "linked again";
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
    // Qt's own windows say what they are themselves; a tool window is no window of its own.
    QMessageBox box;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&box)->role(), QAccessible::AlertMessage) << "Qt's message box";
    QWidget tool(nullptr, Qt::Tool);
    EXPECT_NE(QAccessible::queryAccessibleInterface(&tool)->role(), QAccessible::Window) << "a tool window";
}

}  // namespace
}  // namespace qv
