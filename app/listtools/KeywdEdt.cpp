/*
 * Builds a table of numbered rows, each with a name edit and a mode list, over two arrays that the
 * dialog refers to but does not own. Typing changes only the widgets. btnOkClick checks all rows,
 * writes the ini file and then copies the values back through the spans, so Cancel leaves the
 * program's values as they were. InputModeNames and ImeModeValues run in parallel: a list index is
 * the link between a shown mode and its stored value. TKeywordEdit only supplies the texts and the
 * arrays.
 */
#include "app/listtools/KeywdEdt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/books/AdrsListDefs.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "app/shared/EnterKey.h"
#include "app/shared/FieldText.h"
#include "app/books/EntryFields.h"
#include "app/shared/ImeMode.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "app/shared/OkCancelRow.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"

namespace fs = std::filesystem;

namespace qv {

namespace {

using text::Sjis;

}  // namespace

// ---- input modes ----

const std::array<std::string, kInputModeCount>& InputModeNames() {
    // The order must stay that of ImeModeValues, because the constructor fills the mode lists from
    // here and btnOkClick uses the chosen index to pick the stored value.
    static const std::array<std::string, kInputModeCount> names = {
        Sjis("全角ひらがな"), Sjis("全角カタカナ"), Sjis("全角英数"), Sjis("半角カタカナ"), Sjis("半角英数"),
    };
    return names;
}

// A stored 5 is found at index 2. A value outside the table, such as 0, gives -1, which leaves the
// mode list without a choice.
int InputModeIndex(int storedValue) {
    for (int i = 0; i < kInputModeCount; ++i)
        if (ImeModeValues[static_cast<std::size_t>(i)] == storedValue) return i;
    return -1;
}

// ---- the dialogs ----

TItemNameEdit::TItemNameEdit(QWidget* parent, const Kind& kind, std::span<std::string> names,
                             std::span<std::uint8_t> modes)
    : QDialog(parent), kind_(kind), names_(names), modes_(modes) {
    setObjectName(QString::fromUtf8(kind.objectName));
    setWindowTitle(QString::fromUtf8(kind.caption));
    FixDialogBorder(*this);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    QStringList modeNames;
    for (const auto& name : InputModeNames()) modeNames << FromCp932(name);
    // The number of names decides the number of rows, so the modes span must be at least as long
    // as the names span.
    for (std::size_t i = 0; i < names_.size(); ++i) {
        // The number is 1-based in the label and the object names, as in the Name and Mode keys
        // that btnOkClick writes, while edits_ and modeLists_ are 0-based.
        const int n = static_cast<int>(i) + 1;
        auto* label = new QLabel(FromCp932(ToFullWidth(std::to_string(n))), this);
        auto* edit = new QLineEdit(FromCp932(names_[i]), this);
        edit->setObjectName(QStringLiteral("edt%1%2").arg(QString::fromUtf8(kind.controlName)).arg(n));
        SetImeMode(edit, kImeHiragana);
        edit->installEventFilter(this);
        auto* modeList = new QComboBox(this);
        modeList->setObjectName(QStringLiteral("cbx%1%2").arg(QString::fromUtf8(kind.controlName)).arg(n));
        modeList->addItems(modeNames);
        modeList->setCurrentIndex(InputModeIndex(modes_[i]));
        // The lists are watched as well as the edits, so that Enter moves on from either.
        modeList->installEventFilter(this);
        // A number alone says nothing to a screen reader: 「キーワード項目１」 is what a user calls it.
        const QString item = QString::fromUtf8(kind.messagePrefix) + label->text();
        edit->setAccessibleName(item);
        modeList->setAccessibleName(item + QString::fromUtf8(" 入力モード"));
        label->setBuddy(edit);
        grid->addWidget(label, static_cast<int>(i), 0);
        grid->addWidget(edit, static_cast<int>(i), 1);
        grid->addWidget(modeList, static_cast<int>(i), 2);
        edits_.push_back(edit);
        modeLists_.push_back(modeList);
    }
    layout->addLayout(grid);
    const OkCancelRow buttons = MakeOkCancelRow(this);
    btnOk = buttons.ok;
    btnCancel = buttons.cancel;
    layout->addLayout(buttons.row);

    connect(btnOk, &QPushButton::clicked, this, &TItemNameEdit::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TItemNameEdit::reject);
    if (!edits_.empty()) FocusEnd(edits_.front());
}

// Passing false to end() moves the caret without marking the text it passes.
void TItemNameEdit::FocusEnd(QLineEdit* edit) {
    edit->setFocus();
    edit->deselect();
    edit->end(false);
}

// The limit counts CP932 bytes, not characters: seven full-width characters take 14 bytes, so the
// last is dropped and 12 remain. The text is set only when something was cut, because setText also
// moves the caret and clears the undo history.
void TItemNameEdit::CutEdit(int row) {
    QLineEdit* edit = Edit(row);
    const QString cut = CutToCp932Bytes(edit->text(), kItemNameBytes);
    if (cut.size() != edit->text().size()) edit->setText(cut);
}

bool TItemNameEdit::eventFilter(QObject* watched, QEvent* event) {
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        QLineEdit* edit = edits_[i];
        if (watched == edit) {
            if (event->type() == QEvent::FocusOut) {
                CutEdit(static_cast<int>(i));
            } else if (event->type() == QEvent::FocusIn) {
                // The edits never select their text on entry (the selection comes after the filters).
                QTimer::singleShot(0, edit, [edit] { edit->deselect(); });
            }
        }
        // Enter is consumed here and goes to the next control; passed on, it would reach the
        // dialog and could press its default button.
        if ((watched == edit || watched == modeLists_[i]) && IsEnterKey(event)) {
            focusNextChild();
            // The cast gives null when the focus landed on a mode list or a button, which needs no
            // caret placement.
            if (auto* next = qobject_cast<QLineEdit*>(focusWidget())) FocusEnd(next);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Runs in stages: empty names, characters that cannot be stored, comparison with the old values,
// file, program values. A failure in the checks or the file write returns with the dialog still
// open and the arrays untouched.
void TItemNameEdit::btnOkClick() {
    WaitCursor wait;
    const std::size_t count = edits_.size();
    std::vector<std::string> trimmed(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Cut again, since OK can be called without the edit having lost the focus.
        CutEdit(static_cast<int>(i));
        // Blanks are removed after the cut, so leading ones count towards the 12 bytes, and a name
        // made only of blanks is refused as empty.
        trimmed[i] = std::string(TrimBlanks(ToCp932(edits_[i]->text())));
        if (trimmed[i].empty()) {
            ShowMsgBoxPos(this, Sjis(std::string(kind_.messagePrefix)) + ToFullWidth(std::to_string(i + 1)) +
                                    Sjis("が未入力です  "),
                          kProductTitle, MB_OK | MB_ICONINFORMATION);
            edits_[i]->setFocus();
            return;
        }
    }
    // A character CP932 lacks would be stored as "?": refused, naming the row.
    for (std::size_t i = 0; i < count; ++i) {
        // Built as UTF-8, unlike the CP932 message above; hence the number's way back through
        // FromCp932. This check has its own loop, so an empty name in any row is reported before
        // an unsuitable character.
        const std::string caption =
            std::string(kind_.messagePrefix) + FromCp932(ToFullWidth(std::to_string(i + 1))).toStdString();
        if (!CheckCp932Field(this, edits_[i]->text(), caption, true)) {
            FocusEnd(edits_[i]);
            return;
        }
    }
    std::vector<std::uint8_t> chosen(count);
    bool namesChanged = false, modesChanged = false;
    for (std::size_t i = 0; i < count; ++i) {
        const int index = modeLists_[i]->currentIndex();
        // A mode list without a choice keeps the item's mode.
        chosen[i] = index >= 0 ? ImeModeValues[static_cast<std::size_t>(index)] : modes_[i];
        // Compared before the arrays are overwritten below; afterwards no difference could be
        // seen.
        namesChanged = namesChanged || trimmed[i] != names_[i];
        modesChanged = modesChanged || chosen[i] != modes_[i];
    }

    // Written on every OK, names first, then modes; the other sections stay as they are. The
    // program-wide values change only once the file holds them, so that a failed write leaves the
    // program as the file is.
    const fs::path file = fs::path(G().gDataPath) / kAdrsListIniFile;
    IniFile ini(file);
    for (std::size_t i = 0; i < count; ++i) ini.WriteString(kind_.section, "Name" + std::to_string(i + 1), trimmed[i]);
    for (std::size_t i = 0; i < count; ++i) ini.WriteInteger(kind_.section, "Mode" + std::to_string(i + 1), chosen[i]);
    // On failure the entries stay in the dialog, so the user can press OK again.
    if (!ini.UpdateFile()) {
        ShowSaveFailed(this, file);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        names_[i] = trimmed[i];
        modes_[i] = chosen[i];
    }
    // Set only after a successful save, so both stay false after Cancel. An OK that alters nothing
    // also leaves them false, although the file was written.
    namesChanged_ = namesChanged;
    modesChanged_ = modesChanged;
    accept();
}

namespace {
// The values follow the field order of Kind. "Keyword" gives the object names edtKeyword1 and
// cbxKeyword1, and "KEYWORD" is the ini section.
constexpr TItemNameEdit::Kind kKeywordKind = {
    "KeywordEdit", "キーワード項目の設定", TKeywordEdit::kHelpContext, "Keyword", "キーワード項目", "KEYWORD",
};
}  // namespace

// The base class keeps spans over these global arrays, so they must outlive the dialog and not be
// resized while it exists.
TKeywordEdit::TKeywordEdit(QWidget* parent)
    : TItemNameEdit(parent, kKeywordKind, G().gKeywordNames, G().gKeywordModes) {
    setProperty("helpContext", kHelpContext);
}

}  // namespace qv
