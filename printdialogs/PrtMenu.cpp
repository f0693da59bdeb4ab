/*
 * Builds the small modal menu that asks how a print editor should start, and reports the answer.
 * The constructor makes three radio buttons, a check box and the OK and Cancel row. The caller
 * then words the menu with SetKind, preselects an entry with SetChoice, runs the dialog and reads
 * GetChoice and GetShowMenu. Nothing is stored here; the answers live in the controls.
 */
#include "printdialogs/PrtMenu.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/shared/EnterKey.h"
#include "printdialogs/core/PrtEdits.h"

namespace qv {

namespace {
// Both tables are indexed by the kind, 0 to 3, and must stay in the same order. They differ at 0,
// where the caption and the new-file choice use different words.
const char* const kPrefixes[] = {"宛名", "ラベル", "名刺", "文面"};
const char* const kNewParts[] = {"宛名面", "ラベル", "名刺", "文面"};
}  // namespace

TPrintMenuDialog::TPrintMenuDialog(QWidget* owner) : QDialog(owner) {
    setObjectName("PrintMenuDialog");
    setWindowTitle(QStringLiteral("印刷　メニュー"));
    FixDialogBorder(*this);
    auto* v = new QVBoxLayout(this);
    auto* box = new QGroupBox(this);
    auto* b = new QVBoxLayout(box);
    rbNew_ = new QRadioButton(QStringLiteral("新規に作成する"), box);
    rbOpen_ = new QRadioButton(QStringLiteral("既存のファイルを開く"), box);
    rbContinue_ = new QRadioButton(QStringLiteral("前回編集したファイルを開く"), box);
    rbNew_->setObjectName("rbNew");
    rbOpen_->setObjectName("rbOpen");
    rbContinue_->setObjectName("rbContinue");
    auto* group = new QButtonGroup(this);
    for (QRadioButton* r : {rbNew_, rbOpen_, rbContinue_}) {
        group->addButton(r);
        b->addWidget(r);
        ShowCheckedInBlue(r);
    }
    rbNew_->setChecked(true);
    v->addWidget(box);
    ckbShowMenu_ = new QCheckBox(QStringLiteral("次回もこの画面を表示する"), this);
    ckbShowMenu_->setObjectName("ckbShowMenu");
    ckbShowMenu_->setChecked(true);
    ShowCheckedInBlue(ckbShowMenu_);
    v->addWidget(ckbShowMenu_);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    auto* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    ok->setObjectName("btnOK");
    cancel->setObjectName("btnCancel");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
    // The two buttons get no filter, so Enter is redirected just on the radio buttons and the
    // check box.
    for (QWidget* w : {static_cast<QWidget*>(rbNew_), static_cast<QWidget*>(rbOpen_),
                       static_cast<QWidget*>(rbContinue_), static_cast<QWidget*>(ckbShowMenu_)})
        w->installEventFilter(this);
    setProperty("helpContext", kHelpContext);
}

void TPrintMenuDialog::SetKind(std::uint8_t kind) {
    const int k = std::min<int>(kind, 3);
    setProperty("helpContext", kHelpContext);
    setWindowTitle(QString::fromUtf8(kPrefixes[k]) + QStringLiteral("印刷　メニュー"));
    rbNew_->setText(QStringLiteral("新規に") + QString::fromUtf8(kNewParts[k]) + QStringLiteral("を作成する"));
}

void TPrintMenuDialog::SetChoice(std::uint8_t choice) {
    QRadioButton* const choices[] = {rbNew_, rbOpen_, rbContinue_};
    choices[std::min<int>(choice, 2)]->setChecked(true);
    // Must follow the check above: the last-file entry stays enabled just when it was the one
    // passed in. After SetChoice(0) it is greyed out and the user can pick between the first two.
    rbContinue_->setEnabled(rbContinue_->isChecked());
}

// Anything but the first two buttons counts as 2, the inverse of SetChoice.
std::uint8_t TPrintMenuDialog::GetChoice() const { return rbNew_->isChecked() ? 0 : rbOpen_->isChecked() ? 1 : 2; }

bool TPrintMenuDialog::GetShowMenu() const { return ckbShowMenu_->isChecked(); }

bool TPrintMenuDialog::eventFilter(QObject* watched, QEvent* event) {
    // Enter steps to the next control, and swallowing it keeps the default OK button from closing
    // the menu.
    if (IsEnterKey(event)) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qv
