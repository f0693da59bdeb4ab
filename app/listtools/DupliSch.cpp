/*
 * Lets the user pick one or two address items and turns the choice into a pair of numbers for the
 * list window. SetCondition has to come before showing: it fills the combo boxes from the pair in
 * force and remembers it. btnViewClick compares the new choice with that pair and accepts only a
 * real change, while btnClearClick sets a flag that makes GetCondition report 0 and 0. The caller
 * reads GetCondition after an accepted dialog; the search for duplicates itself is not done here.
 */
#include "app/listtools/DupliSch.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/books/DupliData.h"
#include "app/shared/EnterKey.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

TDuplicateSearch::TDuplicateSearch(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DuplicateSearch"));
    setProperty("helpContext", kHelpContext);
    setWindowTitle(QString::fromUtf8("重複データの表示"));
    FixDialogBorder(*this);

    cbxItem1 = new QComboBox(this);
    cbxItem1->setObjectName(QStringLiteral("cbxItem1"));
    cbxItem2 = new QComboBox(this);
    cbxItem2->setObjectName(QStringLiteral("cbxItem2"));
    // This extra first entry shifts the second list by one: item n is at index n here but at index
    // n - 1 in cbxItem1. The conversions in SetCondition, GetCondition and btnViewClick all depend
    // on it.
    cbxItem2->addItem(QString::fromUtf8("（指定しない）"));
    for (const auto& name : DupliItemNames()) {
        cbxItem1->addItem(FromCp932(name));
        cbxItem2->addItem(FromCp932(name));
    }
    cbxItem1->installEventFilter(this);
    cbxItem2->installEventFilter(this);

    btnView = new QPushButton(QString::fromUtf8("表示"), this);
    btnView->setObjectName(QStringLiteral("btnView"));
    btnClear = new QPushButton(QString::fromUtf8("重複データ表示の解除"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnCancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("指定した項目が重複しているデータのみを表示します"), this));
    layout->addWidget(
        new QLabel(QString::fromUtf8("項目を２つ指定した場合、両方の項目内容が重複しているデータが対象になります"), this));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QString::fromUtf8("項目１："), this), 0, 0);
    grid->addWidget(cbxItem1, 0, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("項目２："), this), 1, 0);
    grid->addWidget(cbxItem2, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(
        QString::fromUtf8("※重複データを表示している間、アドレス帳一覧画面の並び順の指定は無効になります"), this));
    layout->addWidget(new QLabel(
        QString::fromUtf8("※指定した項目内容が空白（２つ指定した場合両方空白）のデータは表示されません"), this));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnClear);
    bottom->addStretch();
    bottom->addWidget(btnView);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);

    connect(btnView, &QPushButton::clicked, this, &TDuplicateSearch::btnViewClick);
    connect(btnClear, &QPushButton::clicked, this, &TDuplicateSearch::btnClearClick);
    connect(btnCancel, &QPushButton::clicked, this, &TDuplicateSearch::reject);
    // Comes last because it uses the combo boxes and btnClear; it starts the dialog with the
    // display off.
    SetCondition({0, 0});
}

// Resets the cleared flag, so a dialog used again does not report the earlier clearing. The pair
// {2, 3} selects index 1 in the first list and index 3 in the second.
void TDuplicateSearch::SetCondition(const std::array<int, 2>& items) {
    remembered_ = items;
    cleared_ = false;
    // A first number of 0 means the display is off; the second number is then ignored and there is
    // nothing to clear.
    const bool on = items[0] > 0;
    // A value beyond the lists (only a hand-edited settings file has one) shows no choice.
    cbxItem1->setCurrentIndex(on ? items[0] - 1 : 0);
    cbxItem2->setCurrentIndex(on ? items[1] : 0);
    btnClear->setEnabled(on);
}

// The reverse of SetCondition: indexes 1 and 3 give {2, 3}, and index 0 in the second list gives
// 0, no second item.
std::array<int, 2> TDuplicateSearch::GetCondition() const {
    if (cleared_) return {0, 0};
    return {cbxItem1->currentIndex() + 1, cbxItem2->currentIndex()};
}

void TDuplicateSearch::btnViewClick() {
    // Compares item numbers, not indexes: index 1 in the first list and index 2 in the second both
    // mean item 2 and are refused.
    if (cbxItem2->currentIndex() == cbxItem1->currentIndex() + 1) {
        ShowMsgBoxPos(this, text::Sjis("同じ項目を指定できません  "), kProductTitle, MB_OK | MB_ICONINFORMATION);
        cbxItem2->setFocus();
        return;
    }
    if (GetCondition() == remembered_) {
        reject();  // the choice in force: nothing to rebuild
        return;
    }
    accept();
}

void TDuplicateSearch::btnClearClick() {
    // Set before accept() so that GetCondition already answers 0 and 0 to whoever reacts to the
    // closing; the combo boxes keep their choice.
    cleared_ = true;
    accept();
}

bool TDuplicateSearch::eventFilter(QObject* watched, QEvent* event) {
    // Enter moves from the first list to the second and from there to btnView. Returning true
    // keeps the key from the dialog, where it would press a button at once.
    if ((watched == cbxItem1 || watched == cbxItem2) && IsEnterKey(event)) {
        (watched == cbxItem1 ? static_cast<QWidget*>(cbxItem2) : btnView)->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qv
