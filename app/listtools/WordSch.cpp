/*
 * Asks for a search word and hands it back; the search is left to the caller. SetWord fills the
 * edit before the dialog is shown, and GetWord reads the same edit after it was accepted.
 * Searching and clearing both end with accept, so the caller can tell a clear only by the empty
 * word.
 */
#include "app/listtools/WordSch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/shared/EnterKey.h"
#include "app/shared/FieldText.h"
#include "app/shared/ImeMode.h"
#include "platform/QtText.h"

namespace qv {

TWordSearch::TWordSearch(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("WordSearch"));
    setProperty("helpContext", kHelpContext);
    setWindowTitle(QString::fromUtf8("一覧内のワード検索"));
    FixDialogBorder(*this);

    edtWord = new QLineEdit(this);
    edtWord->setObjectName(QStringLiteral("edtWord"));
    SetImeMode(edtWord, kImeHiragana);
    edtWord->installEventFilter(this);
    btnSearch = new QPushButton(QString::fromUtf8("検索"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnClear = new QPushButton(QString::fromUtf8("検索の解除"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnCancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("表示しているアドレス帳一覧の内容を、指定した文字列で検索します"), this));
    layout->addWidget(new QLabel(QString::fromUtf8("該当する文字列のある行が見つかれば、その行に移動します"), this));
    layout->addWidget(edtWord);
    layout->addWidget(new QLabel(QString::fromUtf8("※アドレス帳の件数が多い場合、検索に時間がかかる場合があります"), this));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnClear);
    bottom->addStretch();
    bottom->addWidget(btnSearch);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);

    // A refused word keeps the dialog open and returns the focus to the edit for correction.
    connect(btnSearch, &QPushButton::clicked, this, [this] {
        // The list shows CP932 text: a character it lacks can never be found, so it is said.
        if (CheckCp932Field(this, edtWord->text(), "検索する文字列", false)) accept();
        else edtWord->setFocus();
    });
    connect(btnClear, &QPushButton::clicked, this, &TWordSearch::btnClearClick);
    connect(btnCancel, &QPushButton::clicked, this, &TWordSearch::reject);
    edtWord->setFocus();
}

// With everything selected, the first character typed replaces the earlier word.
void TWordSearch::SetWord(const QString& text) {
    edtWord->setText(text);
    edtWord->end(false);
    edtWord->selectAll();
}

// The conversion to CP932 and back is made on each call and leaves the edit's own text unchanged.
QString TWordSearch::GetWord() const {
    // As the list shows it: "−" typed with an input method is the "－" of a stored entry.
    return FromCp932(ToCp932(TrimBlanks(edtWord->text())));
}

// The edit is emptied before accept because GetWord reads it afterwards. The character check is
// skipped, so even a word that it would refuse can be cleared.
void TWordSearch::btnClearClick() {
    edtWord->clear();
    accept();
}

bool TWordSearch::eventFilter(QObject* watched, QEvent* event) {
    // The first Enter only moves to the search button and a second one presses it. Passed on, the
    // key would reach the dialog, which could press its default button at once.
    if (watched == edtWord && IsEnterKey(event)) {
        btnSearch->setFocus();  // without pressing it
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qv
