/*
 * Asks for one text value in a dialog, typed by hand or filled in from the current date or time.
 * GetConstValue is the single reading of the edit: the OK button, the Enter key and the caller all
 * see the trimmed text. The dialog is accepted only with a value that is not empty.
 */
#include "dataexchange/ConstIn.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/shared/EnterKey.h"
#include "app/shared/FormNames.h"
#include "app/shared/ImeMode.h"
#include "platform/QtText.h"

namespace qv {

namespace {

using forms::Named;
using forms::U;

}  // namespace

TConstantInput::TConstantInput(QWidget* owner, int maxBytes) : QDialog(owner), maxBytes_(maxBytes) {
    setObjectName(QStringLiteral("ConstantInput"));
    setProperty("helpContext", kHelpContext);
    setWindowTitle(U("固定値の入力"));
    FixDialogBorder(*this);

    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(U("固定値を入力してください。"), this));
    edtConst = Named(new QLineEdit(this), "edtConst");
    SetImeMode(edtConst, kImeClose);
    // Without the filter, Enter in the edit would go on to the dialog and press its default button
    // at once.
    edtConst->installEventFilter(this);
    top->addWidget(edtConst);
    top->addWidget(new QLabel(U("入力された値は、取り込むすべてのデータにセットされます。"), this));
    auto* stamps = new QHBoxLayout;
    bbtnDate = Named(new QPushButton(U("現在の日付をセット（年月日）"), this), "bbtnDate");
    bbtnTime = Named(new QPushButton(U("現在の時刻をセット（時分秒）"), this), "bbtnTime");
    stamps->addWidget(bbtnDate);
    stamps->addWidget(bbtnTime);
    top->addLayout(stamps);
    auto* row = new QHBoxLayout;
    row->addStretch();
    btnOk = Named(new QPushButton(U("OK"), this), "btnOk");
    btnCancel = Named(new QPushButton(U("キャンセル"), this), "btnCancel");
    // Push buttons in a QDialog are auto-default, so Cancel would otherwise become the default
    // button whenever it got the focus.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    btnOk->setDefault(true);
    row->addWidget(btnOk);
    row->addWidget(btnCancel);
    top->addLayout(row);

    // The limit counts CP932 bytes, as the field the value lands in does.
    if (maxBytes_ > 0) {
        // textEdited reports the user's edits but not setText, so writing the cut text back does
        // not call this again. The text is set only when something was cut, because setText moves
        // the cursor to the end.
        connect(edtConst, &QLineEdit::textEdited, this, [this](const QString& text) {
            const QString cut = CutToCp932Bytes(text, static_cast<std::size_t>(maxBytes_));
            if (cut.size() != text.size()) edtConst->setText(cut);
        });
    }
    connect(bbtnDate, &QPushButton::clicked, this, &TConstantInput::bbtnDateClick);
    connect(bbtnTime, &QPushButton::clicked, this, &TConstantInput::bbtnTimeClick);
    connect(btnOk, &QPushButton::clicked, this, &TConstantInput::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TConstantInput::GetConstValue() const { return TrimBlanks(edtConst->text()); }

// Replaces the whole text; the digits are year, month and day without separators, so 5 March ends
// in 0305.
void TConstantInput::bbtnDateClick() {
    edtConst->setText(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    edtConst->setFocus();
}

// Uses the 24-hour clock with leading zeros: 9:05:07 gives 090507.
void TConstantInput::bbtnTimeClick() {
    edtConst->setText(QTime::currentTime().toString(QStringLiteral("HHmmss")));
    edtConst->setFocus();
}

void TConstantInput::btnOkClick() {
    // OK on an empty or blank text counts as cancelling, so an accepted dialog has a value.
    if (GetConstValue().isEmpty()) reject();
    else accept();
}

bool TConstantInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtConst && IsEnterKey(event)) {
        // Enter only moves the focus to the button that fits the text; the dialog stays open until
        // that button is used.
        if (GetConstValue().isEmpty()) btnCancel->setFocus();
        else btnOk->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qv
