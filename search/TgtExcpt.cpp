/*
 * Two dialogs for the current search name. The choice dialog moves entries between a chosen list
 * and a candidate list in two groups, and the item creator adds or deletes the user's own entries.
 * The choice dialog edits its four in-memory lists and redraws the boxes from them after every
 * change, writing to the tables only when 設定 is clicked. The creator writes to the user's table at
 * once, then tells its opener which names were deleted; the opener picks up new ones when the
 * creator closes. SetSearchName has to be called before either dialog has anything to show.
 */
#include "search/TgtExcpt.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/AppInfo.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "app/books/DBInfo.h"
#include "app/shared/EnterKey.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/table/Table.h"
#include "platform/text/TrimBlanks.h"
#include "platform/WaitCursor.h"
#include "app/shared/FormNames.h"
#include "platform/InputMethod.h"

namespace qv {

namespace {

using ::qv::forms::U;

// A list that takes drops only from its partner: the drop moves the partner's selected entry.
class TPartnerList : public QListWidget {
public:
    // Set by the dialog's constructor to move the entry in the dialog's lists; the drop itself
    // carries no data that is read.
    std::function<void()> DroppedFromPartner;
    // The only widget whose drags are taken; drags from elsewhere, including this list itself, are
    // ignored.
    QListWidget* Partner = nullptr;

    explicit TPartnerList(QWidget* parent) : QListWidget(parent) {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
        setUniformItemSizes(true);
    }

protected:
    // Enter and move need the same test: Qt asks again while the drag moves over the list, and a
    // move left to the base class would follow other rules.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->source() == Partner) event->acceptProposedAction();
        else event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (event->source() == Partner) event->acceptProposedAction();
        else event->ignore();
    }
    // With IgnoreAction as the result, the source view does not remove its selected rows when the
    // drag ends. With MoveAction it would, and by then the handler has refilled the source box and
    // selected another entry, so a second row would vanish from view.
    void dropEvent(QDropEvent* event) override {
        if (event->source() != Partner) return event->ignore();
        // The lists are refilled from the dialog's own lists; Qt's own copy of the item is not kept.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (DroppedFromPartner) DroppedFromPartner();
    }
};

}  // namespace

// The pointers are borrowed from the data module, which keeps ownership. Without a data module all
// three are null, and the dialogs then show empty lists and store nothing.
TSearchNameTables TSearchNameTables::Program() {
    if (!DMQuvarn215) return {};
    return {DMQuvarn215->TargetTable.get(), DMQuvarn215->ExceptionTable.get(), DMQuvarn215->OriginalTable.get()};
}

// ----- the choice ----------------------------------------------------------------------------------

TTargetException::TTargetException(QWidget* owner, TSearchNameTables tables) : QDialog(owner), tables_(tables) {
    setObjectName(QStringLiteral("TargetException"));
    setWindowTitle(U("対象除外選択"));
    setProperty("helpContext", kHelpContext);

    edtSearchName = new QLineEdit(this);
    edtSearchName->setObjectName(QStringLiteral("edtSearchName"));
    SetReadOnly(*edtSearchName, true);
    auto* top = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(U("検索名称"), this));
    nameRow->addWidget(edtSearchName, 1);
    top->addLayout(nameRow);

    // Names and captions stand in the order of the enum List, so group * 2 + side indexes them,
    // lbx and lists_ alike: group 1, side 1 gives 3, the exclusion candidates.
    const char* listNames[4] = {"lbxTarget", "lbxTargetCandidate", "lbxException", "lbxExceptionCandidate"};
    const char* listCaptions[4] = {"対象に追加する名称", "追加名称の候補", "対象から除外する名称", "除外名称の候補"};
    const char* groupCaptions[2] = {"対象", "除外"};
    const std::pair<const char*, QStyle::StandardPixmap> moves[4] = {
        {"追加", QStyle::SP_ArrowLeft}, {"削除", QStyle::SP_ArrowRight}, {"すべて追加", QStyle::SP_MediaSeekBackward},
        {"すべて削除", QStyle::SP_MediaSeekForward}};
    for (int group = 0; group < 2; ++group) {
        auto* box = new QGroupBox(U(groupCaptions[group]), this);
        auto* g = new QGridLayout(box);
        for (int side = 0; side < 2; ++side) {
            const int l = group * 2 + side;
            auto* list = new TPartnerList(box);
            list->setObjectName(QString::fromLatin1(listNames[l]));
            lbx[std::size_t(l)] = list;
            // The lists take grid columns 0 and 2, leaving column 1 for the move buttons between
            // them.
            g->addWidget(new QLabel(U(listCaptions[l]), box), 0, side * 2);
            g->addWidget(list, 1, side * 2);
        }
        auto* buttons = new QVBoxLayout;
        buttons->addStretch();
        // The order of moves fixes the button indexes that UpdateButtons relies on: even ones add,
        // odd ones remove, and 2 and 3 act on the whole list.
        for (int m = 0; m < 4; ++m) {
            auto* b = new QPushButton(style()->standardIcon(moves[m].second), U(moves[m].first), box);
            b->setObjectName(QStringLiteral("btnMove%1%2").arg(group).arg(m));
            // In a QDialog a push button is auto-default unless told otherwise, and Enter could
            // then press it; here Enter steps the focus through eventFilter.
            b->setAutoDefault(false);
            btnMove[std::size_t(group)][std::size_t(m)] = b;
            buttons->addWidget(b);
            // 追加 and すべて追加 take from the candidates, 削除 and すべて削除 from the chosen list.
            const List from = static_cast<List>(group * 2 + (m % 2 == 0 ? 1 : 0));
            const bool all = m >= 2;
            connect(b, &QPushButton::clicked, this, [this, from, all] { Move(from, all); });
        }
        buttons->addStretch();
        auto* original = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogNewFolder), U("項目の作成"), box);
        original->setObjectName(QStringLiteral("btnOriginal%1").arg(group));
        original->setAutoDefault(false);
        btnOriginal[std::size_t(group)] = original;
        connect(original, &QPushButton::clicked, this, [this, group] { OriginalClick(group); });
        buttons->addWidget(original);
        g->addLayout(buttons, 1, 1);
        top->addWidget(box, 1);
    }
    // A second loop, because each list needs its partner and all four must exist first. l ^ 1
    // pairs 0 with 1 and 2 with 3.
    for (int l = 0; l < 4; ++l) {
        auto* list = static_cast<TPartnerList*>(lbx[std::size_t(l)]);
        list->Partner = lbx[std::size_t(l ^ 1)];
        const List partner = PartnerOf(static_cast<List>(l));
        // A drop on this list brings an entry out of the partner, so the partner is the list to
        // move from.
        list->DroppedFromPartner = [this, partner] { Move(partner); };
        // Move works on the current row, so the clicked row is selected first. Item must not be
        // used after Move, which clears the box and so deletes it.
        connect(list, &QListWidget::itemDoubleClicked, this, [this, l](QListWidgetItem* item) {
            Select(static_cast<List>(l), lbx[std::size_t(l)]->row(item));
            Move(static_cast<List>(l));
        });
        // This also fires while Show refills a box. That does no harm, since UpdateButtons reads
        // lists_, which is changed before Show is called, and not the boxes.
        connect(list, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
        list->installEventFilter(this);
    }

    btnSet = new QPushButton(U("設定"), this);
    btnSet->setObjectName(QStringLiteral("btnSet"));
    btnCancel = new QPushButton(U("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnSet, btnCancel}) b->setAutoDefault(false);
    connect(btnSet, &QPushButton::clicked, this, &TTargetException::SetClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnSet);
    bottom->addWidget(btnCancel);
    top->addLayout(bottom);
    resize(560, 520);
}

// Reloads from the tables, so moves not yet stored with 設定 are dropped. The name is kept as CP932
// bytes for the table calls and converted only for display.
void TTargetException::SetSearchName(const std::string& name) {
    searchName_ = name;
    edtSearchName->setText(FromCp932(name));
    Load();
}

// A missing table or a table error gives four empty lists instead of a message; the dialog stays
// usable.
void TTargetException::Load() {
    TTargetLists loaded;
    if (tables_.Target && tables_.Exception && tables_.Original) {
        try {
            loaded = LoadTargetLists(*tables_.Target, *tables_.Exception, *tables_.Original, searchName_);
        } catch (const table::TableError&) {
            loaded = {};
        }
    }
    // The order must match the enum List, which is used as the index everywhere else.
    lists_ = {std::move(loaded.Targets), std::move(loaded.TargetCandidates), std::move(loaded.Exclusions),
              std::move(loaded.ExclusionCandidates)};
    for (int l = 0; l < 4; ++l) Show(static_cast<List>(l), lists_[std::size_t(l)].empty() ? -1 : 0);
}

// Refills the whole box so that row i is always lists_[list][i]; Move and ForgetItem depend on
// that match. Selected is the row to make current, -1 for none.
void TTargetException::Show(List list, int selected) {
    QListWidget* box = lbx[list];
    box->clear();
    for (const TKeyedName& n : lists_[list]) box->addItem(FromCp932(n.Name));
    box->setCurrentRow(selected);
    UpdateButtons();
}

// Adding needs a candidate and removing needs a chosen entry. With candidates but nothing chosen,
// buttons 0 and 2 are enabled and 1 and 3 are not.
void TTargetException::UpdateButtons() {
    for (int group = 0; group < 2; ++group) {
        const bool candidates = !lists_[std::size_t(group * 2 + 1)].empty();
        const bool chosen = !lists_[std::size_t(group * 2)].empty();
        btnMove[std::size_t(group)][0]->setEnabled(candidates);
        btnMove[std::size_t(group)][2]->setEnabled(candidates);
        btnMove[std::size_t(group)][1]->setEnabled(chosen);
        btnMove[std::size_t(group)][3]->setEnabled(chosen);
    }
}

void TTargetException::Select(List list, int row) { lbx[list]->setCurrentRow(row); }
int TTargetException::Selected(List list) const { return lbx[list]->currentRow(); }

// Both vectors are changed before either box is redrawn. InsertByKey gives the entry's place in
// the destination, which becomes the selected row there.
void TTargetException::Move(List from, bool all) {
    std::vector<TKeyedName>& source = lists_[from];
    const List to = PartnerOf(from);
    std::vector<TKeyedName>& dest = lists_[to];
    if (all) {
        if (source.empty()) return;
        int at = -1;
        // Taken from the back, so pop_back shifts nothing. The last entry moved is the source's
        // first, and at ends as its place, still valid because no insertion follows.
        while (!source.empty()) {
            at = InsertByKey(dest, source.back());
            source.pop_back();
        }
        Show(from, -1);
        Show(to, at);
        lbx[to]->setFocus();
        return;
    }
    const int row = Selected(from);
    // The row is -1 when nothing is selected; buttons, double-clicks and drops all come through
    // this check.
    if (row < 0 || row >= int(source.size())) return;
    // Inserted before the erase, because the entry is read from source by reference.
    const int at = InsertByKey(dest, source[std::size_t(row)]);
    source.erase(source.begin() + row);
    // The next entry moves up into the same row and is selected. At the end the row steps back:
    // moving row 2 of 3 leaves 2 entries, and min(2, 1) selects row 1.
    Show(from, source.empty() ? -1 : std::min(row, int(source.size()) - 1));
    Show(to, at);
    // An emptied list has nothing more to move, so the keyboard focus follows the entry.
    if (source.empty()) lbx[to]->setFocus();
}

// Closes the dialog only after a successful store. A name that is both target and exclusion is
// refused first, and after a refusal or failed write the lists stay as chosen for another try.
void TTargetException::SetClick() {
    const TTargetLists chosen{lists_[Targets], lists_[TargetCandidates], lists_[Exclusions], lists_[ExclusionCandidates]};
    if (TargetedAndExcluded(chosen)) {
        ShowMsgBoxPos(this,
                      ToCp932(U("「対象に追加する名称」と「対象から除外する名称」に  \r\n同じ名称があります  \r\n"
                                "どちらかの名称を外してください  ")),
                      kProductTitle, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!tables_.Target || !tables_.Exception || !tables_.Original) return;
    bool stored;
    {
        // The inner block ends the wait cursor before a failure message can appear.
        WaitCursor wait;
        stored = StoreTargetChoice(*tables_.Target, *tables_.Exception, *tables_.Original, searchName_, chosen);
    }
    if (!stored) {
        ShowSaveFailed(this, tables_.Target->FileName());
        return;
    }
    changed_ = true;
    accept();
}

// Whatever the creator changed is already in the table, so changed_ stays true even if this dialog
// is then cancelled.
void TTargetException::OriginalClick(int kind) {
    TOriginalEdit edit(this, tables_, this);
    CenterFormOnOwner(&edit, this);
    // The kind goes first: SetSearchName loads the items, and SetItemKind alone does not reload.
    edit.SetItemKind(kind);
    edit.SetSearchName(searchName_);
    edit.exec();
    if (!edit.Changed()) return;
    changed_ = true;
    if (!tables_.Original) return;
    // Both groups are brought up to date, whichever one the creator was opened for. New items are
    // appended at the end of the chosen list, not placed by key.
    for (int group = 0; group < 2; ++group) {
        const List chosen = static_cast<List>(group * 2), candidates = static_cast<List>(group * 2 + 1);
        for (TKeyedName& n : NewChosenItems(*tables_.Original, searchName_, group, lists_[chosen], lists_[candidates]))
            lists_[chosen].push_back(std::move(n));
        // The row is read before Show clears the box, so the selection is kept; with none, the
        // first entry is selected if there is one.
        Show(chosen, lbx[chosen]->currentRow() >= 0 ? lbx[chosen]->currentRow() : (lists_[chosen].empty() ? -1 : 0));
    }
}

// Changes only the lists in memory; the creator has already deleted the item from the table. Kind
// 1 covers lists 2 and 3.
void TTargetException::ForgetItem(int kind, const std::string& name) {
    for (const List l : {static_cast<List>(kind * 2), static_cast<List>(kind * 2 + 1)}) {
        auto& list = lists_[l];
        const auto it = std::find_if(list.begin(), list.end(), [&](const TKeyedName& n) { return n.Name == name; });
        if (it == list.end()) continue;
        list.erase(it);
        // No selection counts as row 0, and a row past the end steps back: row 4 of 5 becomes
        // min(4, 3) = 3.
        Show(l, list.empty() ? -1 : std::min(std::max(lbx[l]->currentRow(), 0), int(list.size()) - 1));
    }
}

// Enter walks through the four lists in enum order and then to 設定. Returning true keeps the key
// from the list and the dialog.
bool TTargetException::eventFilter(QObject* watched, QEvent* event) {
    if (IsEnterKey(event)) {
        for (int l = 0; l < 4; ++l)
            if (watched == lbx[std::size_t(l)]) {
                if (l < 3) lbx[std::size_t(l + 1)]->setFocus();
                else btnSet->setFocus();
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

// ----- the item creator ----------------------------------------------------------------------------

TOriginalEdit::TOriginalEdit(QWidget* owner, TSearchNameTables tables, TTargetException* opener)
    : QDialog(owner), tables_(tables), opener_(opener) {
    setObjectName(QStringLiteral("OriginalEdit"));
    setWindowTitle(U("項目の作成"));
    setProperty("helpContext", kHelpContext);
    edtItem = new QLineEdit(this);
    edtItem->setObjectName(QStringLiteral("edtItem"));
    edtItem->setAccessibleName(QString::fromUtf8("項目名"));
    lbxItem = new QListWidget(this);
    lbxItem->setObjectName(QStringLiteral("lbxItem"));
    // Several items can be selected and deleted together.
    lbxItem->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btnEntry = new QPushButton(U("登録"), this);
    btnDelete = new QPushButton(U("削除"), this);
    btnClose = new QPushButton(U("閉じる"), this);
    btnEntry->setObjectName(QStringLiteral("btnEntry"));
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {btnEntry, btnDelete, btnClose}) b->setAutoDefault(false);
    auto* top = new QVBoxLayout(this);
    auto* itemRow = new QHBoxLayout;
    itemRow->addWidget(edtItem, 1);
    itemRow->addWidget(btnEntry);
    top->addLayout(itemRow);
    top->addWidget(new QLabel(U("登録済み項目一覧"), this));
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(lbxItem, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(btnDelete);
    side->addStretch();
    side->addWidget(btnClose);
    listRow->addLayout(side);
    top->addLayout(listRow, 1);
    resize(380, 320);
    connect(btnEntry, &QPushButton::clicked, this, &TOriginalEdit::EntryClick);
    connect(btnDelete, &QPushButton::clicked, this, &TOriginalEdit::DeleteClick);
    // Closing always accepts; the opener asks Changed() and not the dialog result.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    CutBytesOnLeave(*edtItem, 60);
    edtItem->installEventFilter(this);
    lbxItem->installEventFilter(this);
}

// Anything but 1 counts as 0, the target kind. Call it before SetSearchName, which does the
// loading.
void TOriginalEdit::SetItemKind(int kind) { kind_ = kind == 1 ? 1 : 0; }

void TOriginalEdit::SetSearchName(const std::string& name) {
    searchName_ = name;
    Reload();
}

void TOriginalEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    edtItem->setFocus();
}

// Items_ is emptied first, so a missing table or a table error leaves an empty list and not the
// old one. Rows of lbxItem match the indexes of items_, which DeleteClick relies on.
void TOriginalEdit::Reload() {
    // Read before the box is cleared, since clearing loses the current row.
    const int previous = lbxItem->currentRow();
    items_.clear();
    if (tables_.Original) {
        try {
            items_ = LoadOriginalItems(*tables_.Original, searchName_, kind_);
        } catch (const table::TableError&) {
        }
    }
    lbxItem->clear();
    for (const std::string& item : items_) lbxItem->addItem(FromCp932(item));
    // The first load has previous -1 and selects row 0; after deleting row 3 of 4, clamp(3, 0, 2)
    // selects row 2. The empty case is kept out because std::clamp needs an upper bound not below
    // the lower one.
    if (!items_.empty()) lbxItem->setCurrentRow(std::clamp(previous, 0, int(items_.size()) - 1));
    btnDelete->setEnabled(!items_.empty());
}

// Rows without an item are skipped. NoUpdate makes the first row current without reducing the
// selection to it; DeleteClick needs both a selection and a current row.
void TOriginalEdit::SelectItems(const std::vector<int>& rows) {
    lbxItem->clearSelection();
    for (int r : rows)
        if (QListWidgetItem* item = lbxItem->item(r)) item->setSelected(true);
    if (!rows.empty()) lbxItem->setCurrentRow(rows.front(), QItemSelectionModel::NoUpdate);
}

// The typed text stays, with the cursor at its end, so it can be corrected.
void TOriginalEdit::Refuse(const char* utf8) {
    ShowMsgBoxPos(this, ToCp932(U(utf8)), kProductTitle, MB_OK | MB_ICONINFORMATION);
    edtItem->setFocus();
    edtItem->end(false);
}

void TOriginalEdit::EntryClick() {
    // The new item is checked in with the table of its own kind: Exception for 1, Target for 0.
    table::Table* shipped = kind_ == 1 ? tables_.Exception : tables_.Target;
    if (!tables_.Original || !shipped) return;
    ItemRefusal r;
    {
        WaitCursor wait;
        r = AddOriginalItem(*tables_.Original, *shipped, searchName_, kind_, ToCp932(edtItem->text()));
    }
    // A failed write has its own message naming the table's file; the other refusals share
    // ItemRefusalText. In both cases the typed text is kept, and only success clears it.
    if (r == ItemRefusal::WriteFailed) {
        ShowSaveFailed(this, tables_.Original->FileName());
        return;
    }
    if (r != ItemRefusal::None) {
        Refuse(ItemRefusalText(r));
        return;
    }
    changed_ = true;
    edtItem->clear();
    Reload();
}

void TOriginalEdit::DeleteClick() {
    std::vector<int> rows;
    for (QListWidgetItem* item : lbxItem->selectedItems()) rows.push_back(lbxItem->row(item));
    if (rows.empty() || lbxItem->currentRow() < 0 || !tables_.Original) return;
    // Qt gives selected items in no promised order, so the rows are sorted. Selected as 3, 1, they
    // become 1, 3, and the names are then collected from the bottom up: items_[3], items_[1].
    std::sort(rows.begin(), rows.end());
    const std::string question = std::to_string(rows.size()) + ToCp932(U("件の項目を削除します  \r\nよろしいですか？  "));
    // The second button, No, is the default, so a stray Enter deletes nothing.
    if (ShowMsgBoxPos(this, question, kProductTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
    std::vector<std::string> names;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) names.push_back(items_[std::size_t(*it)]);
    std::optional<int> deleted;
    {
        WaitCursor wait;
        deleted = DeleteOriginalItems(*tables_.Original, searchName_, kind_, names);
    }
    // No value means the write failed; a value of 0 means nothing was deleted, and then the lists
    // and changed_ stay as they are.
    if (!deleted) {
        ShowSaveFailed(this, tables_.Original->FileName());
        return;
    }
    // The opener drops the names from its lists now, so a later 設定 there does not hand deleted
    // items to the store.
    if (*deleted > 0) {
        if (opener_)
            for (const std::string& name : names) opener_->ForgetItem(kind_, name);
        changed_ = true;
        Reload();
    }
    if (!items_.empty()) {
        edtItem->setFocus();
        edtItem->end(false);
    } else {
        btnClose->setFocus();
    }
}

// Enter registers the item only from the edit field and only when it holds more than blanks. An
// empty field, or Enter in the list, moves the focus to 閉じる.
bool TOriginalEdit::eventFilter(QObject* watched, QEvent* event) {
    if (IsEnterKey(event)) {
        if (watched == edtItem && !TrimBlanks(edtItem->text()).isEmpty()) EntryClick();
        else btnClose->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qv
