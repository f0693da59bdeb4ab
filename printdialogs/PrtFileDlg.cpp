/*
 * Shows the stored print files in a list and lets the user delete or rename them by button, menu
 * or key. Row numbers double as indexes into files_, so the list is refilled after changes to keep
 * the two in step. BuildFileList has to run before the functions that fill or select, as it makes
 * the widgets they use. A rename runs from the cell editor through ItemEdited to a delayed
 * RenameEntry, and filling_ mutes the list's signals while code, not the user, changes it.
 */
#include "printdialogs/PrtFileDlg.h"

#include <QAbstractItemDelegate>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/MessageBoxService.h"
#include "printdialogs/PrtGlyphs.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

TPrintDataFileDialog::TPrintDataFileDialog(QWidget* owner) : QDialog(owner) { FixDialogBorder(*this); }

QWidget* TPrintDataFileDialog::BuildFileList() {
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    lvFiles_ = new QTreeWidget(box);
    lvFiles_->setObjectName("lvFiles");
    lvFiles_->setAccessibleName(QString::fromUtf8("ファイルの一覧"));
    lvFiles_->setRootIsDecorated(false);
    lvFiles_->setColumnCount(2);
    lvFiles_->setHeaderLabels({QStringLiteral("タイトル"), QStringLiteral("日付")});
    lvFiles_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list never starts an edit by itself; editing begins only through editItem, where
    // editingRow_ is set first.
    lvFiles_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles_->setContextMenuPolicy(Qt::DefaultContextMenu);
    lvFiles_->header()->setStretchLastSection(false);
    lvFiles_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvFiles_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    lvFiles_->setMinimumSize(320, 260);
    lvFiles_->installEventFilter(this);
    // Keys arrive at the list but context menu events at its viewport, so the filter is needed on
    // both.
    lvFiles_->viewport()->installEventFilter(this);
    v->addWidget(lvFiles_, 1);

    auto* buttons = new QHBoxLayout;
    btnDelete_ = new QPushButton(PrintGlyph("DELETEPRINT"), QStringLiteral("削除"), box);
    btnRename_ = new QPushButton(PrintGlyph("RENAMEPRINT"), QStringLiteral("名前の変更"), box);
    btnDelete_->setObjectName("btnDelete");
    btnRename_->setObjectName("btnRename");
    // Otherwise a focused button would become the default one, and Enter could delete or rename
    // instead of confirming the dialog.
    for (QPushButton* b : {btnDelete_, btnRename_}) b->setAutoDefault(false);
    buttons->addWidget(btnDelete_);
    buttons->addWidget(btnRename_);
    buttons->addStretch(1);
    v->addLayout(buttons);
    connect(btnDelete_, &QPushButton::clicked, this, &TPrintDataFileDialog::DeleteSelected);
    connect(btnRename_, &QPushButton::clicked, this, &TPrintDataFileDialog::RenameSelected);

    popup_ = new QMenu(this);
    popup_->setObjectName("pmnFiles");
    connect(popup_->addAction(QStringLiteral("削除(&D)")), &QAction::triggered, this, &TPrintDataFileDialog::DeleteSelected);
    connect(popup_->addAction(QStringLiteral("名前の変更(&M)")), &QAction::triggered, this,
            &TPrintDataFileDialog::RenameSelected);

    connect(lvFiles_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (filling_) return;
        UpdateButtons();
        SelectionChanged();
    });
    connect(lvFiles_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (!filling_ && column == 0) ItemEdited(item);
    });
    // The editor closes after a cancelled edit as well as an accepted one, so this is the place
    // that covers both.
    connect(lvFiles_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { editingRow_ = -1; });
    // Has to follow the making of the buttons and the menu, since it goes through all of them.
    UpdateButtons();
    return box;
}

void TPrintDataFileDialog::SetPaperKind(std::uint8_t kind) { setProperty("helpContext", kind == 1 ? 84 : 78); }

void TPrintDataFileDialog::SetFileKind(std::uint8_t kind) {
    const PrintDataKind k = PrintDataKindOf(kind);
    constexpr int contexts[] = {0, 91, 99, 106};
    // A layout kind leaves the property alone, so a value given by SetPaperKind survives.
    if (k != PrintDataKind::Layout) setProperty("helpContext", contexts[int(k)]);
    files_.SetKind(k);
    FillList();
}

// The title is remembered even when no file bears it; the selection then stays as it was. The
// buttons are updated in either case, because whether a file may be changed can depend on the
// title.
void TPrintDataFileDialog::SetCurrentTitle(const std::string& title) {
    files_.CurrentTitle = title;
    const int index = files_.IndexOf(title);
    if (index >= 0) {
        SelectIndex(index);
        lvFiles_->setFocus();
    }
    UpdateButtons();
}

void TPrintDataFileDialog::FillList() {
    filling_ = true;
    lvFiles_->clear();
    for (const PrintDataEntry& e : files_.Entries()) {
        auto* item = new QTreeWidgetItem(lvFiles_, {FromCp932(e.title), QString::fromStdString(e.date)});
        // Changing the flags also reports a changed item, so this must happen while filling_ is
        // set.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    filling_ = false;
    UpdateButtons();
    // Stands in for the selection signals muted during the filling: the old selection is gone, and
    // derived dialogs hear of it once.
    SelectionChanged();
}

int TPrintDataFileDialog::SelectedIndex() const {
    const QList<QTreeWidgetItem*> items = lvFiles_->selectedItems();
    return items.isEmpty() ? -1 : lvFiles_->indexOfTopLevelItem(items.front());
}

void TPrintDataFileDialog::SelectIndex(int index) {
    QTreeWidgetItem* item = lvFiles_->topLevelItem(index);
    // An index without a row, such as -1 for an empty list, clears the selection.
    if (!item) {
        lvFiles_->clearSelection();
        return;
    }
    lvFiles_->setCurrentItem(item);
    item->setSelected(true);
    lvFiles_->scrollToItem(item);
}

void TPrintDataFileDialog::UpdateButtons() {
    const bool on = files_.CanChange(SelectedIndex());
    btnDelete_->setEnabled(on);
    btnRename_->setEnabled(on);
    for (QAction* a : popup_->actions()) a->setEnabled(on);
}

void TPrintDataFileDialog::ShowInfo(const std::string& text) { ShowMsgBoxPos(this, text, "", MB_ICONINFORMATION); }

void TPrintDataFileDialog::DeleteSelected() {
    const int index = SelectedIndex();
    if (index < 0) return;
    // Tested before the question, so the user is not asked to confirm a deletion that is then
    // refused.
    if (files_.Entries()[std::size_t(index)].title == files_.CurrentTitle) {
        ShowInfo(DeleteResultMessage(TPrintDataFiles::DeleteResult::IsCurrent));
        return;
    }
    if (ShowMsgBoxPos(this, text::Sjis("選択中のファイルを削除します  \r\nよろしいですか？"), "",
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDNO)
        return;
    const auto result = files_.Delete(index);
    // Refilled whatever the result, so the rows match files_ again also after a failure.
    FillList();
    // The next file moves up into the deleted row and is selected; after deleting row 2 of three,
    // row 1 is. When none is left the index is -1, which selects nothing.
    if (result == TPrintDataFiles::DeleteResult::Deleted) SelectIndex(std::min(index, files_.Count() - 1));
    else ShowInfo(DeleteResultMessage(result));
}

void TPrintDataFileDialog::RenameSelected() {
    const int index = SelectedIndex();
    if (index < 0 || Editing()) return;
    // Set before the editor opens, so Editing() already holds while it does.
    editingRow_ = index;
    lvFiles_->editItem(lvFiles_->topLevelItem(index), 0);
}

void TPrintDataFileDialog::ItemEdited(QTreeWidgetItem* item) {
    const int index = lvFiles_->indexOfTopLevelItem(item);
    if (index < 0 || index >= files_.Count()) return;
    const QString typed = item->text(0);
    // The caption shows the file's title until the file is renamed.
    filling_ = true;
    // This setText would report a changed item and call ItemEdited again without filling_ around
    // it.
    item->setText(0, FromCp932(files_.Entries()[std::size_t(index)].title));
    filling_ = false;
    std::string text;
    // A character the file names cannot hold is refused as a forbidden one.
    if (!TryToCp932(typed, text)) text.assign(1, '*');
    // The change is reported while the editor is still closing; a refill or a message at this
    // point would take the item away beneath it. Index and text are copied because the item may be
    // gone by then, and with this as context the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this, index, text] { RenameEntry(index, text); });
}

void TPrintDataFileDialog::RenameEntry(int index, const std::string& text) {
    // The new title can put the file in another row, so Rename reports where it went and that row
    // is selected.
    int newIndex = index;
    const auto result = files_.Rename(index, text, &newIndex);
    using R = TPrintDataFiles::RenameResult;
    switch (result) {
        case R::Unchanged: return;
        case R::Renamed:
            FillList();
            SelectIndex(newIndex);
            return;
        case R::IsCurrent: ShowInfo(RenameResultMessage(result)); return;
        case R::Forbidden:
        case R::Duplicate:
            ShowInfo(RenameResultMessage(result));
            // A refused name opens the editor again after the message; the cell shows the old
            // title, since ItemEdited put it back.
            EditAgain(index);
            return;
        case R::Failed:
            FillList();
            ShowInfo(RenameResultMessage(result));
            return;
    }
}

void TPrintDataFileDialog::EditAgain(int index) {
    // The row can have vanished since the edit; then the list is only refilled.
    if (!lvFiles_->topLevelItem(index)) {
        FillList();
        return;
    }
    SelectIndex(index);
    // A hidden dialog gets the selection but no editor.
    if (!isVisible()) return;
    editingRow_ = index;
    lvFiles_->editItem(lvFiles_->topLevelItem(index), 0);
}

bool TPrintDataFileDialog::eventFilter(QObject* watched, QEvent* event) {
    // While a title is being edited, Delete and F2 belong to the editor. The keys do not ask
    // whether the buttons are enabled, so Delete on the current file still brings the message that
    // explains the refusal.
    if (watched == lvFiles_ && event->type() == QEvent::KeyPress && !Editing()) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Delete && SelectedIndex() >= 0) {
            DeleteSelected();
            return true;
        }
        if (k->key() == Qt::Key_F2 && SelectedIndex() >= 0) {
            RenameSelected();
            return true;
        }
    }
    if (watched == lvFiles_->viewport() && event->type() == QEvent::ContextMenu) {
        auto* c = static_cast<QContextMenuEvent*>(event);
        if (QTreeWidgetItem* item = lvFiles_->itemAt(c->pos())) {
            // The row under the pointer is selected first, because the menu's actions work on the
            // selection. A click below the rows opens no menu but is consumed all the same.
            SelectIndex(lvFiles_->indexOfTopLevelItem(item));
            popup_->popup(c->globalPos());
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Only Cancel is connected here; the caller connects the button returned through ok, which must
// not be null. The row belongs to the dialog and the buttons to the row, so nobody has to delete
// them.
QWidget* MakeFileDialogButtons(QDialog& dialog, QPushButton** ok) {
    auto* row = new QWidget(&dialog);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch(1);
    *ok = new QPushButton(QStringLiteral("OK"), row);
    (*ok)->setObjectName("btnOK");
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), row);
    cancel->setObjectName("btnCancel");
    (*ok)->setDefault(true);
    // Keeps Enter on OK even while Cancel has the focus.
    cancel->setAutoDefault(false);
    h->addWidget(*ok);
    h->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return row;
}

}  // namespace qv
