/*
 * Runs the dialog in which the user creates, opens, deletes, renames or reorders address books.
 * List rows hold indexes into the caller's book vector, so edits go straight to that vector while
 * the list widget is only a view that FillList rebuilds. The current book's name, in CP932,
 * decides which book may not be deleted or renamed and whether OK counts as a change. Names typed
 * for a new book or a rename pass the same character checks, and what must survive until the next
 * start is written to disk before memory changes. SetAdrsName and SetMode belong before the dialog
 * is shown, because the first show picks the selected row and the focus from them.
 */
#include "app/books/AdrsSel.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include <system_error>

#include "app/shared/AppSubForm.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/text/Cp932.h"
#include "app/books/DBInfo.h"
#include "platform/text/SjisLiteral.h"
#include "platform/MessageBoxService.h"
#include "app/settings/Settings.h"
#include "platform/table/Table.h"
#include "app/shared/OkCancelRow.h"
#include "platform/QtText.h"

namespace fs = std::filesystem;

namespace qv {

namespace {

// Counted in CP932 bytes, not characters: 50 double-byte characters fill it, and so do 100
// single-byte ones.
constexpr std::size_t kMaxNameBytes = 100;

// Message box flags of the dialog.
constexpr unsigned kInfo = MB_ICONINFORMATION;
constexpr unsigned kError = MB_ICONERROR;
constexpr unsigned kAsk = unsigned{MB_YESNO} | unsigned{MB_ICONQUESTION};
// The second button, No, is the default, so a stray Enter does not confirm a deletion or an exit.
constexpr unsigned kAskNoFirst = kAsk | unsigned{MB_DEFBUTTON2};

using text::Sjis;

// The message texts go through Sjis() at the point of use, because Ask takes CP932 and some
// messages are joined with book names already in that encoding.
const char* const kMsgCannotDeleteOpen = "現在編集中のアドレス帳は削除できません  ";
const char* const kMsgRenameEmpty = "空白の名前に変更することはできません  ";
const char* const kMsgCreateEmpty = "作成するアドレス帳の名前を入力してください  ";
const char* const kMsgLeadingDot = "' . ' で始まる名前は指定できません  ";
const char* const kMsgForbiddenChar = "アドレス帳には次の文字は使えません\r\n \\ / : ; * ? \" < > |   ";
const char* const kMsgNotCp932 = "アドレス帳の名前に使用できない文字が含まれています  ";
const char* const kMsgCannotRenameOpen = "現在編集中のアドレス帳の名前は変更できません  ";
const char* const kMsgTooLong = "アドレス帳の名前の長さは全角で５０文字分までです  ";
const char* const kMsgExists = "指定された名前のアドレス帳は既に存在します  ";
const char* const kMsgCannotCreate = "アドレス帳を作成できませんでした  ";
const char* const kMsgCannotRecord = "アドレス帳の管理ファイルに書き込めませんでした  ";
const char* const kMsgSelect = "アドレス帳を選択してください  ";

// The ten characters a book name may not hold (besides control characters).
bool IsForbidden(char32_t c) {
    switch (c) {
    case '\\': case '/': case ':': case ';': case '*': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        // Control characters below 0x20 and DEL (0x7F) are refused along with the listed ones.
        return c < 0x20 || c == 0x7F;
    }
}

// Looks at UTF-16 units one by one. The halves of a surrogate pair start at 0xD800, so they cannot
// be mistaken for a forbidden character.
bool HasForbiddenChar(const QString& text) {
    for (QChar c : text) {
        if (IsForbidden(c.unicode())) return true;
    }
    return false;
}

// Walks characters, not bytes: the second byte of a double-byte character can be 0x5C or 0x7C.
bool HasForbiddenChar(std::string_view cp932) {
    // Steps by whole characters and tests only single-byte ones. 表 is 0x95 0x5C, for example: a
    // plain byte scan would take its second byte for a backslash and refuse the name.
    for (std::size_t i = 0; i < cp932.size(); i += cp932::CharLength(cp932, i)) {
        if (cp932::CharLength(cp932, i) == 1 && IsForbidden(static_cast<unsigned char>(cp932[i]))) return true;
    }
    return false;
}

// What is wrong with the characters of a book name; checked in the order the messages come.
enum class NameFault { None, Empty, LeadingDot, Forbidden, NotCp932 };

// Leaves the converted name in cp932 for the caller, who may use it only when the result is None;
// for Empty and LeadingDot it is not touched. Length is not judged here, so callers compare the
// size with kMaxNameBytes themselves.
NameFault CheckNameCharacters(const QString& text, std::string& cp932) {
    if (text.isEmpty()) return NameFault::Empty;
    if (text.startsWith(QLatin1Char('.'))) return NameFault::LeadingDot;
    const bool converted = TryToCp932(text, cp932) && cp932::IsValid(cp932);
    // Both forms are searched, so a forbidden character that appears only after conversion is
    // caught too. This test comes before the NotCp932 one: a name with both a '?' and an
    // unconvertible character is reported as Forbidden.
    if (HasForbiddenChar(text) || (converted && HasForbiddenChar(cp932))) return NameFault::Forbidden;
    if (!converted) return NameFault::NotCp932;
    return NameFault::None;
}

// For the name "A" and n = 2 this gives "A（2）", with full-width brackets.
QString NumberedFolder(const QString& name, int n) {
    return name + QString::fromUtf8("（") + QString::number(n) + QString::fromUtf8("）");
}

// edtNew takes at most 100 bytes of CP932.
class ByteLengthValidator : public QValidator {
public:
    ByteLengthValidator(std::size_t maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
    // Invalid makes the line edit refuse the keystroke at once. OkNewBook measures the trimmed
    // name again, so the limit does not rest on this check alone.
    State validate(QString& input, int&) const override {
        return ToCp932(input).size() <= maxBytes_ ? Acceptable : Invalid;
    }

private:
    std::size_t maxBytes_;
};

}  // namespace

// Caption editing of lvAdrs: the dialog decides what an edit ends in, so the model is written
// only by the dialog.
class RenameDelegate : public QStyledItemDelegate {
public:
    explicit RenameDelegate(TAddressSelect* owner) : QStyledItemDelegate(owner), owner_(owner) {}

    // Sets the text the next editor opens with in place of the item's caption; nullopt drops a
    // leftover one.
    void EditAgainWith(std::optional<QString> text) { again_ = std::move(text); }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (edit && again_) {
            edit->setText(*again_);
            // Used once: without the reset, a later edit of another row would open with this text.
            again_.reset();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    // Leaves the model alone. EndRename writes the caption itself when it accepts the name, so
    // after a refusal the old caption is still there.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit) return;
        const int row = index.row();
        const std::optional<QString> again = owner_->EndRename(row, edit->text());
        if (again) {
            again_ = again;
            // The list is private to the dialog and is looked up by object name, so the name given
            // in the constructor has to stay "lvAdrs".
            auto* list = owner_->findChild<QListWidget*>(QStringLiteral("lvAdrs"));
            // The current editor is still closing while this runs, so the next one is opened from
            // the event loop. The list as context object cancels the call if it is destroyed
            // first, and the row is looked up again in case it has gone.
            QTimer::singleShot(0, list, [list, row] {
                if (QListWidgetItem* item = list->item(row)) list->editItem(item);
            });
        }
    }

private:
    TAddressSelect* owner_;
    // Mutable because Qt calls both editor functions as const.
    mutable std::optional<QString> again_;
};

// folders is held by reference and must outlive the dialog. While the constructor runs showing_ is
// false, so the radio handlers triggered by SetMode repaint but do not move the focus.
TAddressSelect::TAddressSelect(QWidget* parent, std::vector<TAdrsFolderInfo>& folders, fs::path adrsPath)
    : QDialog(parent), folders_(folders), adrsPath_(std::move(adrsPath)) {
    setObjectName(QStringLiteral("AddressSelect"));
    // F1 here opens its own page, not the list window's behind it.
    setProperty("helpContext", kHelpContext);
    FixDialogBorder(*this);

    rbNew = new QRadioButton(QString::fromUtf8("新しいアドレス帳を作成する："), this);
    rbNew->setObjectName(QStringLiteral("rbNew"));
    edtNew = new QLineEdit(this);
    edtNew->setObjectName(QStringLiteral("edtNew"));
    edtNew->setAccessibleName(QString::fromUtf8("新しいアドレス帳の名前"));
    edtNew->setValidator(new ByteLengthValidator(kMaxNameBytes, edtNew));
    rbOpen = new QRadioButton(QString::fromUtf8("既存のアドレス帳を開く："), this);
    rbOpen->setObjectName(QStringLiteral("rbOpen"));

    lvAdrs = new QListWidget(this);
    lvAdrs->setAccessibleName(QString::fromUtf8("アドレス帳の一覧"));
    lvAdrs->setObjectName(QStringLiteral("lvAdrs"));
    lvAdrs->setSelectionMode(QAbstractItemView::SingleSelection);
    // No click or key of the list itself starts caption editing; it begins through editItem, in
    // actRenameExecute or when the delegate reopens an editor.
    lvAdrs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvAdrs->setContextMenuPolicy(Qt::CustomContextMenu);
    lvAdrs->setIconSize(QSize(16, 16));
    delegate_ = new RenameDelegate(this);
    lvAdrs->setItemDelegate(delegate_);

    // One row per command: the loop below creates the action, its tool button and its menu item,
    // and stores the first two through the pointers to the members.
    struct ActionDef {
        QAction** action;
        QToolButton** button;
        const char* name;
        const char* buttonName;
        const char* menuName;
        const char* hint;
        QStyle::StandardPixmap glyph;
        void (TAddressSelect::*run)();
    };
    const ActionDef defs[] = {
        {&actDelete, &bbtnDelete, "actDelete", "bbtnDelete", "pmDelete", "削除", QStyle::SP_TrashIcon,
         &TAddressSelect::actDeleteExecute},
        {&actRename, &bbtnRename, "actRename", "bbtnRename", "pmRename", "名前の変更", QStyle::SP_FileDialogDetailedView,
         &TAddressSelect::actRenameExecute},
        {&actUp, &bbtnUp, "actUp", "bbtnUp", "pmUp", "上に移動", QStyle::SP_ArrowUp, &TAddressSelect::actUpExecute},
        {&actDown, &bbtnDown, "actDown", "bbtnDown", "pmDown", "下に移動", QStyle::SP_ArrowDown,
         &TAddressSelect::actDownExecute},
    };
    pmAdrs = new QMenu(this);
    pmAdrs->setObjectName(QStringLiteral("pmAdrs"));
    auto* buttons = new QVBoxLayout;
    for (const ActionDef& d : defs) {
        QAction* a = new QAction(style()->standardIcon(d.glyph), QString::fromUtf8(d.hint), this);
        a->setObjectName(QString::fromLatin1(d.name));
        a->setToolTip(QString::fromUtf8(d.hint));
        // run is copied into the lambda because defs is gone once the constructor returns.
        connect(a, &QAction::triggered, this, [this, run = d.run] { (this->*run)(); });
        *d.action = a;
        QToolButton* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(d.buttonName));
        b->setDefaultAction(a);
        *d.button = b;
        buttons->addWidget(b);
        // The pop-up's items are their own objects that follow their action.
        QAction* item = pmAdrs->addAction(QString::fromUtf8(d.hint));
        item->setObjectName(QString::fromLatin1(d.menuName));
        connect(item, &QAction::triggered, a, &QAction::trigger);
        // Connected before UpdateActions first runs at the end of the constructor, so the menu
        // items pick up the initial states as well.
        connect(a, &QAction::enabledChanged, item, &QAction::setEnabled);
    }
    buttons->addStretch();
    actRename->setShortcut(QKeySequence(Qt::Key_F2));
    // With this context F2 works only while a widget that carries the action has the focus. That
    // is why the action is also added to the list.
    actRename->setShortcutContext(Qt::WidgetShortcut);
    lvAdrs->addAction(actRename);

    const OkCancelRow bottom = MakeOkCancelRow(this);
    btnOk = bottom.ok;
    btnCancel = bottom.cancel;

    auto* grid = new QGridLayout(this);
    grid->addWidget(rbNew, 0, 0, 1, 2);
    grid->addWidget(edtNew, 1, 0, 1, 2);
    grid->addWidget(rbOpen, 2, 0, 1, 2);
    grid->addWidget(lvAdrs, 3, 0);
    grid->addLayout(buttons, 3, 1);
    grid->addLayout(bottom.row, 4, 0, 1, 2);

    connect(btnOk, &QPushButton::clicked, this, &TAddressSelect::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TAddressSelect::reject);
    // toggled also fires for the button being switched off, hence the test of on. showing_ keeps
    // the focus still until FormShow has finished.
    connect(rbNew, &QRadioButton::toggled, this, [this](bool on) {
        PaintRadios();
        if (on && showing_) FocusEditEnd();
    });
    connect(rbOpen, &QRadioButton::toggled, this, [this](bool on) {
        PaintRadios();
        if (on && showing_) lvAdrs->setFocus();
    });
    // textEdited reports typing only, not setText, so filling in the name from code does not end
    // the proposal.
    connect(edtNew, &QLineEdit::textEdited, this, [this] { proposing_ = false; });
    connect(lvAdrs, &QListWidget::itemSelectionChanged, this, &TAddressSelect::UpdateActions);
    connect(lvAdrs, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        if (rbOpen->isChecked() && SelectedRow() >= 0) btnOkClick();
    });
    connect(lvAdrs, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmAdrs->popup(lvAdrs->viewport()->mapToGlobal(pos)); });
    for (QObject* o : {static_cast<QObject*>(rbNew), static_cast<QObject*>(edtNew), static_cast<QObject*>(rbOpen),
                       static_cast<QObject*>(lvAdrs), static_cast<QObject*>(lvAdrs->viewport())}) {
        // The list and its viewport are both watched: focus and key events go to the list, mouse
        // presses to the viewport.
        o->installEventFilter(this);
    }

    // The rows must exist before UpdateActions, which works from the row count and the selection.
    FillList();
    SetMode(ModeCreate);
    UpdateActions();
}

// The field is filled only when the create view is shown, but the name is kept in either case
// because it also marks the current book.
void TAddressSelect::SetAdrsName(std::string name) {
    adrsName_ = std::move(name);
    if (shownMode_ == ModeCreate) edtNew->setText(FromCp932(adrsName_));
}

// mode_ keeps what was asked for, since reject() behaves differently at start-up, while shownMode_
// holds the view really used. ModeStartUp with two books gives mode_ 9 and shownMode_ 1; with no
// books shownMode_ is 0.
void TAddressSelect::SetMode(int mode) {
    mode_ = mode;
    shownMode_ = mode;
    if (mode == ModeSwitch && folders_.empty()) shownMode_ = ModeCreate;
    if (mode == ModeStartUp) shownMode_ = folders_.empty() ? ModeCreate : ModeSwitch;
    if (shownMode_ == ModeCreate) {
        setWindowTitle(QString::fromUtf8("アドレス帳の作成"));
        rbNew->setChecked(true);
        edtNew->setText(FromCp932(adrsName_));
    } else {
        setWindowTitle(QString::fromUtf8("アドレス帳の切り替え"));
        rbOpen->setChecked(true);
    }
    PaintRadios();
}

// Books waiting for deletion get no row, so row and index can differ. With A, B (delete pending)
// and C, row 1 is C and carries index 2. Clearing the list also loses the selection, which callers
// restore.
void TAddressSelect::FillList() {
    lvAdrs->clear();
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        if (folders_[i].State == kAdrsDeletePending) continue;
        auto* item = new QListWidgetItem(FromCp932(folders_[i].Name), lvAdrs);
        item->setData(Qt::UserRole, static_cast<int>(i));
        // List items are not editable by default, and editItem would not open an editor without
        // this flag.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

void TAddressSelect::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs once: showing_ is not reset, so hiding and showing the dialog again keeps the user's
    // selection.
    if (!showing_) FormShow();
}

void TAddressSelect::FormShow() {
    if (rbNew->isChecked()) ProposeName();
    else lvAdrs->setFocus();
    if (lvAdrs->count() > 0) {
        // The first row is selected when the current book is not in the list.
        int row = 0;
        for (int r = 0; r < lvAdrs->count(); ++r) {
            if (const TAdrsFolderInfo* e = EntryOf(r); e && SameBookName(e->Name, adrsName_)) {
                row = r;
                break;
            }
        }
        SelectRow(row);
    } else {
        rbOpen->setEnabled(false);
        lvAdrs->setEnabled(false);
        // With nothing to open, the list takes the button colour as its background so that it
        // looks disabled.
        QPalette p = lvAdrs->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        lvAdrs->setPalette(p);
    }
    UpdateActions();
    // Set last, so that radio changes from here on also move the focus.
    showing_ = true;
}

int TAddressSelect::Ask(const std::string& text, unsigned flags) {
    return ShowMsgBoxPos(this, text, kProductTitle, flags);
}

int TAddressSelect::SelectedRow() const {
    const QList<QListWidgetItem*> selected = lvAdrs->selectedItems();
    return selected.isEmpty() ? -1 : lvAdrs->row(selected.first());
}

// The book behind a row (item data = its index in the book list).
TAdrsFolderInfo* TAddressSelect::EntryOf(int row) {
    // item() gives null for -1, so the result of SelectedRow() can be passed in unchecked. The
    // returned pointer goes into the vector and is invalid once a book is appended.
    QListWidgetItem* item = lvAdrs->item(row);
    if (!item) return nullptr;
    const int index = item->data(Qt::UserRole).toInt();
    return index >= 0 && index < static_cast<int>(folders_.size()) ? &folders_[index] : nullptr;
}

void TAddressSelect::SelectRow(int row) {
    if (row < 0 || row >= lvAdrs->count()) {
        lvAdrs->clearSelection();
        // Called directly because the selection signal stays silent when the selection does not
        // change, even though the row count may have.
        UpdateActions();
        return;
    }
    QListWidgetItem* item = lvAdrs->item(row);
    lvAdrs->setCurrentItem(item);
    item->setSelected(true);
    lvAdrs->scrollToItem(item);
    UpdateActions();
}

void TAddressSelect::UpdateActions() {
    const int count = lvAdrs->count();
    const int row = SelectedRow();
    // Delete and Rename need only a listed book; their handlers return when none is selected. Up
    // and Down depend on the position: of three rows, row 0 cannot go up and row 2 cannot go down.
    actDelete->setEnabled(count > 0);
    actRename->setEnabled(count > 0);
    actUp->setEnabled(count > 0 && row > 0);
    actDown->setEnabled(count > 0 && row >= 0 && row < count - 1);
}

void TAddressSelect::PaintRadios() {
    for (QRadioButton* rb : {rbNew, rbOpen}) ShowCaptionChecked(*rb, rb->isChecked());
}

void TAddressSelect::FocusEditEnd() {
    // Cleared before setFocus, so the delayed step of the FocusIn handler puts the caret at the
    // end instead of selecting the text.
    proposing_ = false;
    edtNew->setFocus();
    edtNew->deselect();
    edtNew->end(false);
}

void TAddressSelect::ProposeName() {
    // Set before setFocus for the same delayed step, which would otherwise remove the selection
    // made here.
    proposing_ = true;
    edtNew->setFocus();
    edtNew->selectAll();
}

bool TAddressSelect::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == edtNew) {
            rbNew->setChecked(true);
            // No select-all on entry: the caret goes to the end, unless the dialog has just
            // proposed the name.
            QTimer::singleShot(0, edtNew, [this] {
                // Runs from the event loop, after the line edit's own focus handling has placed
                // its caret or selection, and reads proposing_ as it stands by then.
                if (proposing_) {
                    edtNew->selectAll();
                    return;
                }
                edtNew->deselect();
                edtNew->end(false);
            });
        } else if (watched == lvAdrs) {
            rbOpen->setChecked(true);
        }
        break;
    case QEvent::FocusOut: {
        // Left by the user (not for another window or a menu): the proposal is over.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched == edtNew && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) proposing_ = false;
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only the control's own Enter: the caption editor's Enter reaches the list as well.
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !static_cast<QWidget*>(watched)->hasFocus()) break;
        // Enter moves one step on: from a radio button to its field or list, and from there to OK,
        // where a further Enter presses the button.
        if (watched == rbNew) FocusEditEnd();
        else if (watched == rbOpen) lvAdrs->setFocus();
        else if (watched == edtNew || watched == lvAdrs) btnOk->setFocus();
        else break;
        // Swallowed, otherwise the dialog would also take the Enter as a press of its default
        // button.
        return true;
    }
    case QEvent::MouseButtonPress:
        // A press in a list without a selection first selects the current row, or row 0 if there
        // is none; the press then goes on to the list as usual.
        if (watched == lvAdrs->viewport() && lvAdrs->count() > 0 && SelectedRow() < 0) {
            SelectRow(std::max(0, lvAdrs->currentRow()));
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TAddressSelect::actDeleteExecute() {
    const int row = SelectedRow();
    TAdrsFolderInfo* entry = EntryOf(row);
    if (!entry) return;
    // The current book is recognised by name, so adrsName_ must be up to date.
    if (SameBookName(entry->Name, adrsName_)) {
        Ask(Sjis(kMsgCannotDeleteOpen), kInfo);
        return;
    }
    const std::string ask = Sjis("アドレス帳 '") + entry->Name + Sjis("' を削除します  \r\nよろしいですか？  ");
    if (Ask(ask, kAskNoFirst) != IDYES) return;
    // Recorded first: a deletion that is not in AdrsOp.ini would bring the book back at the next start.
    if (!AppendPendingDelete(adrsPath_, entry->Folder)) {
        Ask(Sjis(kMsgCannotRecord), kError);
        return;
    }
    // The entry stays in the vector: erasing it would shift the indexes stored in the rows. Its
    // Folder is kept too, since OkNewBook needs it to see that the folder is still taken.
    entry->Name.clear();
    entry->State = kAdrsDeletePending;
    // takeItem hands the item over to the caller, who has to delete it.
    delete lvAdrs->takeItem(row);
    // The next book moves up into the selection. Deleting row 2 of three leaves two rows, so row 1
    // is selected; deleting the only row passes -1, which clears the selection.
    SelectRow(row < lvAdrs->count() ? row : lvAdrs->count() - 1);
}

void TAddressSelect::actRenameExecute() {
    const int row = SelectedRow();
    if (row < 0) return;
    // Text left from an earlier refused edit must not show up in this one.
    delegate_->EditAgainWith(std::nullopt);
    lvAdrs->editItem(lvAdrs->item(row));
}

// Most refusals end the editing and keep the old caption. Only a name that is too long or already
// in use returns text, which makes the delegate open the editor again.
std::optional<QString> TAddressSelect::EndRename(int row, const QString& text) {
    TAdrsFolderInfo* entry = EntryOf(row);
    if (!entry) return std::nullopt;
    // Tested first, so leaving the editor without a change brings no message, not even for the
    // current book, whose renaming is refused below.
    if (std::string same; TryToCp932(text, same) && same == entry->Name) return std::nullopt;  // unchanged
    std::string name;
    const NameFault fault = CheckNameCharacters(text, name);

    const auto refuse = [&](const char* message) {
        Ask(Sjis(message), kInfo);
        return std::nullopt;
    };
    switch (fault) {
    case NameFault::Empty: return refuse(kMsgRenameEmpty);
    case NameFault::LeadingDot: return refuse(kMsgLeadingDot);
    case NameFault::Forbidden: return refuse(kMsgForbiddenChar);
    case NameFault::NotCp932: return refuse(kMsgNotCp932);
    case NameFault::None: break;
    }
    if (SameBookName(entry->Name, adrsName_)) return refuse(kMsgCannotRenameOpen);
    if (name.size() > kMaxNameBytes) {
        Ask(Sjis(kMsgTooLong), kInfo);
        // The editor reopens with the name cut to the limit, so the user can shorten it sensibly.
        return FromCp932(cp932::CutBytes(name, kMaxNameBytes));
    }
    for (int r = 0; r < lvAdrs->count(); ++r) {
        const TAdrsFolderInfo* other = EntryOf(r);
        // The row's own entry is skipped, so a new spelling that SameBookName treats as equal does
        // not clash with itself.
        if (r != row && other && SameBookName(other->Name, name)) {
            Ask(Sjis(kMsgExists), kInfo);
            return FromCp932(entry->Name);
        }
    }
    // Written before the entry changes, while entry->Name is still the old name; if it fails, the
    // entry and its caption stay as they were.
    if (!AppendPendingRename(adrsPath_, entry->Name, name)) return refuse(kMsgCannotRecord);
    entry->Name = name;
    // Folder keeps its old value. Together with this state it tells OkNewBook that the folder is
    // not free yet.
    entry->State = kAdrsRenamePending;
    lvAdrs->item(row)->setText(FromCp932(name));
    return std::nullopt;
}

void TAddressSelect::MoveSelected(int step) {
    const int row = SelectedRow();
    const int other = row + step;
    if (row < 0 || other < 0 || other >= lvAdrs->count()) return;
    // Swaps the entries behind two neighbouring rows, which need not be neighbours in the vector.
    // With A, B (delete pending) and C, moving C up swaps indexes 2 and 0 and gives C, B, A.
    const int a = lvAdrs->item(row)->data(Qt::UserRole).toInt();
    const int b = lvAdrs->item(other)->data(Qt::UserRole).toInt();
    std::swap(folders_[a], folders_[b]);
    FillList();
    // FillList has dropped the selection; the moved book is selected again at its new row, so
    // repeated moves carry on with it.
    SelectRow(other);
    lvAdrs->setFocus();
}

void TAddressSelect::actUpExecute() { MoveSelected(-1); }
void TAddressSelect::actDownExecute() { MoveSelected(+1); }

void TAddressSelect::btnOkClick() {
    if (rbNew->isChecked()) OkNewBook();
    else OkOpenBook();
}

// Works in stages: check the name, offer a listed book of that name, choose a folder, create
// folder and table, and only then extend the list. Each failure returns with the dialog still
// open.
void TAddressSelect::OkNewBook() {
    std::string name;
    const auto refuse = [&](const char* message) {
        Ask(Sjis(message), kInfo);
        FocusEditEnd();
    };
    // Blanks are trimmed first, so a name made only of them counts as Empty.
    switch (CheckNameCharacters(TrimBlanks(edtNew->text()), name)) {
    case NameFault::Empty: return refuse(kMsgCreateEmpty);
    case NameFault::LeadingDot: return refuse(kMsgLeadingDot);
    case NameFault::Forbidden: return refuse(kMsgForbiddenChar);
    case NameFault::NotCp932: return refuse(kMsgNotCp932);
    case NameFault::None: break;
    }
    if (name.size() > kMaxNameBytes) return refuse(kMsgTooLong);

    // The book the name leads to: a listed one, or a new entry.
    std::optional<std::size_t> existing;
    for (int r = 0; r < lvAdrs->count(); ++r) {
        const TAdrsFolderInfo* e = EntryOf(r);
        if (!e || !SameBookName(e->Name, name)) continue;
        const std::string ask = Sjis("アドレス帳 '") + e->Name + Sjis("' は存在します  \r\n開きますか？  ");
        if (Ask(ask, kAsk) != IDYES) {
            FocusEditEnd();
            return;
        }
        // The listed spelling replaces the typed one, and from here on the book is opened rather
        // than created.
        name = e->Name;
        existing = static_cast<std::size_t>(lvAdrs->item(r)->data(Qt::UserRole).toInt());
        break;
    }

    TAdrsFolderInfo created;
    if (!existing) {
        // A folder still held by a book whose deletion or rename is pending (also one whose
        // failed deletion left it behind without its table) is not reused: the new book waits in
        // a numbered folder and takes its own name at the first start after the folder is free.
        const bool taken =
            std::any_of(folders_.begin(), folders_.end(),
                        [&](const TAdrsFolderInfo& e) { return e.State != kAdrsNormal && SameBookName(e.Folder, name); }) ||
            IsDeletionPending(adrsPath_, name);
        created.Name = name;
        created.Folder = name;
        if (taken) {
            const QString base = FromCp932(name);
            // Takes the first number that is neither on disk nor claimed by an entry. If "A" is
            // taken and "A（1）" exists, the book gets the folder "A（2）" and keeps the name "A".
            for (int n = 1;; ++n) {
                const std::string folder = ToCp932(NumberedFolder(base, n));
                const bool used = BookFolderExists(adrsPath_, folder) ||
                                  std::any_of(folders_.begin(), folders_.end(),
                                              [&](const TAdrsFolderInfo& e) { return SameBookName(e.Folder, folder); });
                if (!used) {
                    created.Folder = folder;
                    break;
                }
            }
            // Name and folder differ now, and this state makes the code below record the rename
            // that is still due.
            created.State = kAdrsRenamePending;
        }
    }

    // The folder and its table first: nothing is listed or recorded for a book that could not be
    // made, and a folder made here for it goes again.
    const std::string& folder = existing ? folders_[*existing].Folder : created.Folder;
    const fs::path path = BookFolderPath(adrsPath_, folder);
    std::error_code ec;
    // Remembers whether the folder is missing now, so that undoFolder removes only one made here
    // and not one that already held data. A listed book whose folder has gone gets it back the
    // same way.
    const bool madeFolder = !path.empty() && !fs::is_directory(path, ec);
    if (path.empty() || (madeFolder && !fs::create_directories(path, ec))) {
        Ask(Sjis(kMsgCannotCreate), kInfo);
        lvAdrs->setFocus();
        return;
    }
    const auto undoFolder = [&]() {
        if (madeFolder) fs::remove_all(path, ec);
    };
    const fs::path tableFile = FileInFolder(path, kAdrsTableName);
    // A table that is already there is kept with its contents. symlink_status does not follow
    // links, so even a link to a missing target counts as present and is not written over.
    if (!fs::exists(fs::symlink_status(tableFile, ec))) {
        try {
            table::Table::Create(tableFile, AdrsTableDef(), G().gTablePassword);
        } catch (const std::exception&) {
            // A full disk, most likely: the book would be listed with an empty folder.
            undoFolder();
            ShowSaveFailed(this, tableFile);
            FocusEditEnd();
            return;
        }
    }
    if (!existing) {
        // A folder that was there already keeps its spelling on disk.
        if (auto onDisk = cp932::FromUtf8(path.filename().string())) created.Folder = std::move(*onDisk);
        // Only a book in a numbered folder needs this record. If it cannot be written, a folder
        // made here is removed and the list stays unchanged.
        if (created.State == kAdrsRenamePending && !AppendPendingRename(adrsPath_, created.Folder, created.Name)) {
            undoFolder();
            Ask(Sjis(kMsgCannotRecord), kError);
            FocusEditEnd();
            return;
        }
        // Appended last, when nothing can be refused any more. It may move the vector's storage,
        // so pointers from EntryOf are not to be used after it.
        folders_.push_back(created);
    }
    // Compared before adrsName_ is overwritten; the other way round it would always be false.
    changed_ = !SameBookName(name, adrsName_);
    adrsName_ = name;
    accept();
}

void TAddressSelect::OkOpenBook() {
    // Without a selection the row is -1 and EntryOf gives null, which leads to the message.
    const TAdrsFolderInfo* entry = EntryOf(SelectedRow());
    if (!entry) {
        Ask(Sjis(kMsgSelect), kInfo);
        lvAdrs->setFocus();
        return;
    }
    changed_ = !SameBookName(entry->Name, adrsName_);
    adrsName_ = entry->Name;
    accept();
}

// Esc and the Cancel button both end up here. The test uses mode_, because at start-up shownMode_
// holds only the create or switch view.
void TAddressSelect::reject() {
    if (mode_ == ModeStartUp) {
        const std::string ask = Sjis("キャンセルした場合アドレス帳が開けませんので  \r\n") + kProductTitle +
                                Sjis(" を終了することになります  \r\nよろしいですか？  ");
        if (Ask(ask, kAskNoFirst) != IDYES) return;
    }
    QDialog::reject();
}

}  // namespace qv
