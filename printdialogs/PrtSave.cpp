/*
 * Asks for the title under which a layout is saved, beside the list of files that exist. Selecting
 * a file copies its title into the edit, and the edit, not the selection, is what GetTitle
 * returns. Closing goes through accept, which checks the title and asks before an overwrite;
 * writing the file is left to the caller.
 */
#include "printdialogs/PrtSave.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shared/AppSubMsgBox.h"
#include "app/shared/EnterKey.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

TPrintDataSaveDialog::TPrintDataSaveDialog(QWidget* owner) : TPrintDataFileDialog(owner) {
    setObjectName("PrintDataSaveDialog");
    setWindowTitle(QStringLiteral("名前を付けて保存"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(BuildFileList(), 1);
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("タイトル："), this));
    edTitle_ = new QLineEdit(this);
    edTitle_->setObjectName("edTitle");
    // The limit counts QString characters, not CP932 bytes, where a kanji takes two.
    edTitle_->setMaxLength(100);
    edTitle_->installEventFilter(this);
    h->addWidget(edTitle_, 1);
    v->addLayout(h);
    v->addWidget(MakeFileDialogButtons(*this, &btnOK_));
    connect(btnOK_, &QPushButton::clicked, this, &TPrintDataSaveDialog::accept);
}

void TPrintDataSaveDialog::SetCurrentTitle(const std::string& title) {
    TPrintDataFileDialog::SetCurrentTitle(title);
    // For a listed title the base call selects its row, and SelectionChanged fills the edit; the
    // caret then goes to the end of that text.
    if (files_.IndexOf(title) >= 0) edTitle_->setCursorPosition(int(edTitle_->text().size()));
}

std::string TPrintDataSaveDialog::GetTitle() const {
    std::string text;
    // When the strict conversion fails, the text is trimmed as Unicode first and then converted
    // with ToCp932. accept refuses such a title, so this matters for callers that ask before the
    // dialog is accepted.
    if (!TryToCp932(edTitle_->text(), text)) return ToCp932(TrimBlanks(edTitle_->text()));
    return std::string(TrimBlanks(text));
}

void TPrintDataSaveDialog::SelectionChanged() {
    const int index = SelectedIndex();
    // Losing the selection leaves the typed title alone.
    if (index >= 0) edTitle_->setText(FromCp932(files_.Entries()[std::size_t(index)].title));
}

void TPrintDataSaveDialog::accept() {
    std::string title;
    // The result is kept for later, because a blank title has to return silently before the
    // message about forbidden characters can appear.
    const bool convertible = TryToCp932(edTitle_->text(), title);
    title = std::string(TrimBlanks(title));
    if (TrimBlanks(edTitle_->text()).isEmpty()) return;
    // A character that a title cannot keep is refused as the forbidden ones are.
    if (!convertible || !PrintDataPath(files_.Kind(), title)) {
        ShowInfo(ForbiddenTitleCharsMessage());
        edTitle_->setFocus();
        edTitle_->setCursorPosition(int(edTitle_->text().size()));
        return;
    }
    // -1 is no row's index, so no listed file is exempt from the comparison. Any answer but Yes
    // returns to the dialog with the title still there.
    if (files_.HasOther(title, -1) &&
        ShowMsgBoxPos(this, text::Sjis("同名のファイルが存在します．上書きしますか？  "), "", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QDialog::accept();
}

bool TPrintDataSaveDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edTitle_ && IsEnterKey(event)) {
        // Moves to OK without saving yet.
        btnOK_->setFocus();
        return true;
    }
    return TPrintDataFileDialog::eventFilter(watched, event);
}

}  // namespace qv
