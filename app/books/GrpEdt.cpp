// Group.dat: a CP932 ini file in the book's folder.
//   [GROUP]  Group1=<name> ... Group10=<name>
// A missing file or key gives the default name "グループ" followed by the number in full-width
// digits. A stored name is cut to 20 bytes without splitting a double-byte character.
#include "app/books/GrpEdt.h"

#include <array>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/books/AdrsFolders.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/text/Cp932.h"
#include "app/shared/EnterKey.h"
#include "app/shared/FieldText.h"
#include "platform/text/SjisLiteral.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "app/shared/OkCancelRow.h"
#include "platform/QtText.h"
#include "platform/text/TrimBlanks.h"
#include "platform/text/WidthConvert.h"
#include "platform/WaitCursor.h"

namespace fs = std::filesystem;

namespace qv {

namespace {

constexpr const char* kGroupFile = "Group.dat";
constexpr const char* kGroupEditSection = "GROUP";

using text::Sjis;
using width::FullWidthNumber;

std::string GroupKey(int n) { return "Group" + std::to_string(n); }

// What the window calls the field of group n, in its messages and to a screen reader (its caption
// is only the number).
std::string GroupItem(int n) { return Sjis("グループ項目") + FullWidthNumber(n); }

}  // namespace

GroupNames ReadGroupNames(const fs::path& bookFolder) {
    const IniFile ini(FileInFolder(bookFolder, kGroupFile));
    GroupNames names;
    names[0] = Sjis("指定なし");
    for (int n = 1; n <= 10; ++n) {
        const std::string def = Sjis("グループ") + FullWidthNumber(n);
        names[n] = cp932::CutBytes(ini.ReadString(kGroupEditSection, GroupKey(n), def), kGroupNameBytes);
    }
    return names;
}

bool SaveGroupNames(const fs::path& bookFolder, const GroupNames& names) {
    IniFile ini(FileInFolder(bookFolder, kGroupFile));
    for (int n = 1; n <= 10; ++n) ini.WriteString(kGroupEditSection, GroupKey(n), names[n]);
    return ini.UpdateFile();
}

TGruopEdit::TGruopEdit(QWidget* parent, GroupNames& names, fs::path bookFolder)
    : QDialog(parent), names_(names), bookFolder_(std::move(bookFolder)) {
    setObjectName(QStringLiteral("GruopEdit"));
    setProperty("helpContext", kHelpContext);
    setWindowTitle(QString::fromUtf8("グループ名の設定"));
    FixDialogBorder(*this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("アドレス帳のグループ項目の名称を設定します："), this));
    // Two columns of five, numbered down each column: each column a grid of its own, so that Tab
    // reads a column through before the next, as the numbers run.
    auto* columns = new QHBoxLayout;
    std::array<QGridLayout*, 2> grids = {new QGridLayout, new QGridLayout};
    for (QGridLayout* grid : grids) columns->addLayout(grid);
    for (int n = 1; n <= 10; ++n) {
        auto* label = new QLabel(FromCp932(FullWidthNumber(n)) + QString::fromUtf8("："), this);
        auto* edit = new QLineEdit(FromCp932(names_[n]), this);
        edit->setObjectName(QStringLiteral("edtGroup%1").arg(n));
        edit->setAccessibleName(FromCp932(GroupItem(n)));
        edit->setMaxLength(20);
        edit->installEventFilter(this);
        label->setBuddy(edit);
        QGridLayout* grid = grids[std::size_t((n - 1) / 5)];
        grid->addWidget(label, (n - 1) % 5, 0);
        grid->addWidget(edit, (n - 1) % 5, 1);
        edtGroup[n] = edit;
    }
    layout->addLayout(columns);
    const OkCancelRow buttons = MakeOkCancelRow(this);
    btnOk = buttons.ok;
    btnCancel = buttons.cancel;
    layout->addLayout(buttons.row);

    connect(btnOk, &QPushButton::clicked, this, &TGruopEdit::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TGruopEdit::reject);

    edtGroup[1]->setFocus();
    edtGroup[1]->end(false);
}

int TGruopEdit::Tell(const std::string& text) {
    return ShowMsgBoxPos(this, text, kProductTitle, MB_ICONINFORMATION);
}

void TGruopEdit::FocusEnd(QLineEdit* edit) {
    edit->setFocus();
    edit->deselect();
    edit->end(false);
}

void TGruopEdit::CutEdit(int n) {
    QLineEdit* edit = edtGroup[n];
    const QString cut = CutToCp932Bytes(edit->text(), kGroupNameBytes);
    if (cut.size() != edit->text().size()) edit->setText(cut);
}

bool TGruopEdit::eventFilter(QObject* watched, QEvent* event) {
    for (int n = 1; n <= 10; ++n) {
        if (watched != edtGroup[n]) continue;
        if (event->type() == QEvent::FocusOut) {
            CutEdit(n);
        } else if (event->type() == QEvent::FocusIn) {
            // No select-all on entry (the edit selects after the filters have run).
            QTimer::singleShot(0, edtGroup[n], [edit = edtGroup[n]] { edit->deselect(); });
        } else if (IsEnterKey(event)) {
            focusNextChild();
            if (auto* next = qobject_cast<QLineEdit*>(focusWidget())) FocusEnd(next);
            return true;
        }
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TGruopEdit::btnOkClick() {
    WaitCursor wait;

    GroupNames edited = names_;
    for (int n = 1; n <= 10; ++n) {
        CutEdit(n);
        edited[n] = std::string(TrimBlanks(ToCp932(edtGroup[n]->text())));
        if (edited[n].empty()) {
            Tell(GroupItem(n) + Sjis("が未入力です  "));
            edtGroup[n]->setFocus();
            return;
        }
    }
    // A character CP932 lacks would be stored as '?': refused, naming the group.
    for (int n = 1; n <= 10; ++n) {
        if (!CheckCp932Field(this, edtGroup[n]->text(), FromCp932(GroupItem(n)).toStdString(), true)) {
            FocusEnd(edtGroup[n]);
            return;
        }
    }
    for (int j = 1; j <= 9; ++j) {
        for (int k = j + 1; k <= 10; ++k) {
            if (edited[j] == edited[k]) {
                Tell(Sjis("同じグループ名は設定できません  "));
                FocusEnd(edtGroup[k]);
                return;
            }
        }
    }
    bool changed = false;
    for (int n = 1; n <= 10; ++n) changed = changed || edited[n] != names_[n];
    // Written on every OK; the table changes only once the file holds the names.
    if (!SaveGroupNames(bookFolder_, edited)) {
        Tell(Sjis("グループ名を保存できませんでした  "));
        return;
    }
    names_ = edited;
    changed_ = changed;
    accept();
}

}  // namespace qv
