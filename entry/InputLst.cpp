/*
 * Lets the user edit six lists of input names, one per tab, and writes the changed ones back to
 * their histories. The history texts are copied into the model's tabs, the button handlers run the
 * model's rules on the current tab, and ShowRows then redraws the list widget from the model. The
 * widget's selection travels the other way, through SelectionFromList. While code rather than the
 * user changes the widgets, filling_ keeps their signals from writing back into the model. The
 * name field belongs to the tab shown, so StoreTab has to run before the kind changes and LoadTab
 * after it. OkClick passes changed rows to WriteInputList, list by list.
 */
#include "entry/InputLst.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "platform/AppInfo.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/books/DBInfo.h"
#include "app/shared/FieldText.h"
#include "app/bookdata/HisInfo.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"
#include "platform/WaitCursor.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

using ::qv::forms::U;

}  // namespace

// ----- the rules ------------------------------------------------------------------------------------

TInputListModel::TInputListModel(std::array<std::vector<std::string>, kInputListKinds> lists,
                                 std::array<std::string, kInputListKinds> captions)
    : captions_(std::move(captions)) {
    for (std::size_t k = 0; k < tabs_.size(); ++k) tabs_[k].Rows = std::move(lists[k]);
}

// An unknown kind yields 0 instead of reading past the table.
int TInputListModel::NameLimit(int kind) {
    return kind >= 0 && kind < kInputListKinds ? kInputListNameBytes[std::size_t(kind)] : 0;
}

// Ignoring values out of range keeps kind_ a valid index at all times, and the unchecked
// tabs_[kind_] lookups throughout the model depend on that.
void TInputListModel::SetKind(int kind) {
    if (kind >= 0 && kind < kInputListKinds) kind_ = kind;
}

// Leaves the selection in range, ascending and without duplicates. Delete, Move, CanUp and CanDown
// all rely on this. With 5 rows, {4, 1, 1, 7} becomes {1, 4}: 7 is dropped, the rest sorted, and
// the second 1 removed.
void TInputListModel::SetSelection(std::vector<int> rows) {
    const int n = static_cast<int>(Rows().size());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [n](int r) { return r < 0 || r >= n; }), rows.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    tabs_[std::size_t(kind_)].Selection = std::move(rows);
}

// Duplicates are found by exact comparison of the trimmed text within the current tab only, so the
// same name may stand in two tabs. A refusal leaves rows, selection and the Changed flag as they
// were.
InputListRefusal TInputListModel::Add(std::string_view name) {
    const std::string text(TrimBlanks(name));
    if (text.empty()) return InputListRefusal::EmptyName;
    Tab& tab = tabs_[std::size_t(kind_)];
    if (std::find(tab.Rows.begin(), tab.Rows.end(), text) != tab.Rows.end()) return InputListRefusal::Duplicate;
    tab.Rows.insert(tab.Rows.begin(), text);
    // The insertion shifted the existing rows down by one, so the old indexes would now point at
    // the wrong rows. They are replaced, not adjusted.
    tab.Selection = {0};
    tab.Changed = true;
    return InputListRefusal::None;
}

// The checks run in a fixed order, and the first that fails decides the message: an empty name is
// reported before a missing or multiple selection, and a duplicate last.
InputListRefusal TInputListModel::Change(std::string_view name) {
    const std::string text(TrimBlanks(name));
    if (text.empty()) return InputListRefusal::EmptyName;
    Tab& tab = tabs_[std::size_t(kind_)];
    if (tab.Selection.empty()) return InputListRefusal::NoneSelected;
    if (tab.Selection.size() > 1) return InputListRefusal::SeveralSelected;
    const std::size_t row = std::size_t(tab.Selection.front());
    // The selected row is left out of the comparison, so giving a row its own name again is
    // accepted. That also marks the tab as changed.
    for (std::size_t i = 0; i < tab.Rows.size(); ++i)
        if (i != row && tab.Rows[i] == text) return InputListRefusal::Duplicate;
    tab.Rows[row] = text;
    tab.Changed = true;
    return InputListRefusal::None;
}

bool TInputListModel::Delete() {
    Tab& tab = tabs_[std::size_t(kind_)];
    if (tab.Selection.empty()) return false;
    // Erasing from the highest index down keeps the remaining indexes valid. For selection {1, 3},
    // row 3 goes first and then row 1. In the other order, erasing row 1 would shift the rows and
    // index 3 would hit the row that used to be 4.
    for (auto it = tab.Selection.rbegin(); it != tab.Selection.rend(); ++it)
        tab.Rows.erase(tab.Rows.begin() + *it);
    tab.Selection.clear();
    tab.Changed = true;
    return true;
}

// The selection is ascending, so its front is the topmost selected row. If that row is already at
// the top, the whole move is off: with {0, 2} selected, row 2 does not move up either.
bool TInputListModel::CanUp() const {
    const auto& sel = Selection();
    return !sel.empty() && sel.front() > 0;
}

// Mirror of CanUp: the back of the selection is the lowest selected row, and it needs a row below
// it.
bool TInputListModel::CanDown() const {
    const auto& sel = Selection();
    return !sel.empty() && sel.back() < static_cast<int>(Rows().size()) - 1;
}

bool TInputListModel::Up() { return CanUp() && Move(-1); }
bool TInputListModel::Down() { return CanDown() && Move(+1); }

// Has no range check of its own. Up and Down call it only after CanUp or CanDown has shown that
// row + step exists for each selected row.
bool TInputListModel::Move(int step) {
    Tab& tab = tabs_[std::size_t(kind_)];
    // Taken from the end the rows move toward, so that a block of selected rows moves as one.
    auto moveOne = [&](int& row) {
        std::swap(tab.Rows[std::size_t(row)], tab.Rows[std::size_t(row + step)]);
        row += step;
    };
    // Rows A B C D with {1, 2} selected and step -1: swapping 1 with 0 gives B A C D, swapping 2
    // with 1 gives B C A D, and the selection becomes {0, 1}. Starting with row 2 would give C A B
    // D and break up the block. The selection stays ascending either way the rows move.
    if (step < 0) std::for_each(tab.Selection.begin(), tab.Selection.end(), moveOne);
    else std::for_each(tab.Selection.rbegin(), tab.Selection.rend(), moveOne);
    tab.Changed = true;
    return true;
}

bool TInputListModel::AnyChanged() const {
    return std::any_of(tabs_.begin(), tabs_.end(), [](const Tab& t) { return t.Changed; });
}

// The set is ordered, so OkClick goes through the lists in tab order.
std::set<int> TInputListModel::ChangedKinds() const {
    std::set<int> kinds;
    for (int k = 0; k < kInputListKinds; ++k)
        if (tabs_[std::size_t(k)].Changed) kinds.insert(k);
    return kinds;
}

// The captions are already CP932, so the fixed sentences are converted before being joined to
// them; the result has one encoding throughout.
std::string TInputListModel::CancelQuestion() const {
    std::string text;
    for (int k = 0; k < kInputListKinds; ++k)
        if (Changed(k)) text += captions_[std::size_t(k)] + "  \r\n";
    text += "\r\n";
    text += text::Sjis("以上のリストが変更されています  ") + "\r\n";
    text += text::Sjis("このままキャンセルすると変更内容が破棄されますが  ") + "\r\n";
    text += text::Sjis("よろしいですか？  ");
    return text;
}

// The order here is the kind order, shared with ProgramHistories and kInputListNameBytes; all
// three have to change together. Indexes 5 to 7 are the zero-based places of keyword names 6 to 8.
std::array<std::string, kInputListKinds> InputListCaptions() {
    const auto& names = G().gKeywordNames;
    return {text::Sjis(" 部署 "), text::Sjis(" 役職 "), text::Sjis(" 敬称 "), " " + names[5] + " ", " " + names[6] + " ",
            " " + names[7] + " "};
}

// Whatever the load brings in is cleared before the rows are added, so a failed load does not stop
// the write. On saving, only EHistoryDataError becomes false; other exceptions reach the caller.
bool WriteInputList(THistoryData& history, const std::vector<std::string>& rows) {
    if (!history.Loaded()) {
        try {
            history.LoadFromFile();
        } catch (const std::exception&) {
            // A damaged list is replaced whole below.
        }
    }
    history.Clear();
    const int n = static_cast<int>(rows.size());
    // Three rows get the stamps 3, 2 and 1. The stamps only express the order and are not real
    // times.
    for (int i = 0; i < n; ++i) history.Add(rows[std::size_t(i)], TDateTime(n - i));
    try {
        return history.SaveToFile();
    } catch (const EHistoryDataError&) {
        return false;
    }
}

// ----- the dialog -----------------------------------------------------------------------------------

namespace {

// Without the data module all six pointers stay null, and the dialog then opens with empty lists.
std::array<THistoryData*, kInputListKinds> ProgramHistories() {
    std::array<THistoryData*, kInputListKinds> h{};
    if (!DMQuvarn215) return h;
    h = {DMQuvarn215->DptmntHistory.get(), DMQuvarn215->PostHistory.get(), DMQuvarn215->HonorHistory.get(),
         DMQuvarn215->KeywordHistory[0].get(), DMQuvarn215->KeywordHistory[1].get(),
         DMQuvarn215->KeywordHistory[2].get()};
    return h;
}

// A null history leaves its list empty but keeps its place, so the index still equals the kind.
std::array<std::vector<std::string>, kInputListKinds> HistoryTexts(const std::array<THistoryData*, kInputListKinds>& h) {
    std::array<std::vector<std::string>, kInputListKinds> lists;
    for (std::size_t k = 0; k < h.size(); ++k) {
        if (!h[k]) continue;
        for (int i = 0; i < h[k]->Count(); ++i) {
            std::string text;
            h[k]->GetText(i, text);
            lists[k].push_back(std::move(text));
        }
    }
    return lists;
}

// The texts are UTF-8, as Tell expects. None gives an empty string; the click handlers test for it
// before asking for a text.
const char* RefusalText(InputListRefusal r) {
    switch (r) {
    case InputListRefusal::EmptyName: return "名称を入力してください  ";
    case InputListRefusal::Duplicate: return "既に同じ名称が登録されています  ";
    case InputListRefusal::NoneSelected: return "変更するデータを選択してください  ";
    case InputListRefusal::SeveralSelected: return "変更するデータを１件だけ選択してください  ";
    case InputListRefusal::None: break;
    }
    return "";
}

}  // namespace

// One non-null pointer is enough for the passed array to be used as it is, with its null entries
// left null. histories_ is declared before model_ and so is initialized first, which matters
// because the model is built from it.
TInputList::TInputList(QWidget* owner, std::array<THistoryData*, kInputListKinds> histories)
    : QDialog(owner),
      histories_(std::any_of(histories.begin(), histories.end(), [](auto* h) { return h != nullptr; })
                     ? histories
                     : ProgramHistories()),
      model_(HistoryTexts(histories_), InputListCaptions()) {
    setObjectName(QStringLiteral("InputList"));
    setWindowTitle(U("入力リストの編集"));
    setProperty("helpContext", kHelpContext);

    tabList = new QTabBar(this);
    tabList->setObjectName(QStringLiteral("tabList"));
    for (int k = 0; k < kInputListKinds; ++k) tabList->addTab(FromCp932(model_.Caption(k)));
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setAccessibleName(QString::fromUtf8("項目"));
    lbxList = new QListWidget(this);
    lbxList->setObjectName(QStringLiteral("lbxList"));
    lbxList->setAccessibleName(QString::fromUtf8("項目の一覧"));
    lbxList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbxList->setUniformItemSizes(true);

    const auto button = [this](const char* name, const char* text, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(style()->standardIcon(icon), U(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // An auto-default button would become the dialog's default while it has the focus. With
        // this off for all buttons, OK remains the default set below.
        b->setAutoDefault(false);
        return b;
    };
    btnAdd = button("btnAdd", "追加", QStyle::SP_FileDialogNewFolder);
    btnUpdate = button("btnUpdate", "変更", QStyle::SP_DialogApplyButton);
    btnDelete = button("btnDelete", "削除", QStyle::SP_TrashIcon);
    btnUp = button("btnUp", "上", QStyle::SP_ArrowUp);
    btnDown = button("btnDown", "下", QStyle::SP_ArrowDown);
    btnOk = new QPushButton(U("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(U("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    btnOk->setDefault(true);

    auto* top = new QVBoxLayout(this);
    top->addWidget(tabList);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(edtName, 1);
    nameRow->addWidget(btnAdd);
    nameRow->addWidget(btnUpdate);
    top->addLayout(nameRow);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(lbxList, 1);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {btnDelete, btnUp, btnDown}) side->addWidget(b);
    side->addStretch();
    listRow->addLayout(side);
    top->addLayout(listRow, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    top->addLayout(bottom);
    resize(420, 360);
    FixDialogBorder(*this);

    connect(btnAdd, &QPushButton::clicked, this, &TInputList::AddClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TInputList::UpdateClick);
    connect(btnDelete, &QPushButton::clicked, this, &TInputList::DeleteClick);
    connect(btnUp, &QPushButton::clicked, this, &TInputList::UpClick);
    connect(btnDown, &QPushButton::clicked, this, &TInputList::DownClick);
    connect(btnOk, &QPushButton::clicked, this, &TInputList::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TInputList::CancelClick);
    connect(tabList, &QTabBar::currentChanged, this, [this](int index) {
        if (filling_) return;
        // The order matters: StoreTab files the typed name under the model's current kind, so it
        // has to run before SetKind moves on to the new tab.
        StoreTab();
        model_.SetKind(index);
        LoadTab();
    });
    connect(lbxList, &QListWidget::itemSelectionChanged, this, [this] {
        if (!filling_) SelectionFromList();
    });
    connect(lbxList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        edtName->setText(item->text());
        FocusName();
    });
    // Typed text beyond the limit of the tab shown is cut as it comes, in bytes.
    connect(edtName, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited comes only from the user's typing, not from setText, so putting the cut text
        // back does not call this handler again. For honorifics the limit is 10 bytes, which is
        // five full-width characters.
        const QString cut = CutToCp932Bytes(text, std::size_t(TInputListModel::NameLimit(model_.Kind())));
        if (cut.size() != text.size()) edtName->setText(cut);
    });
    edtName->installEventFilter(this);
    lbxList->installEventFilter(this);
    tabList->installEventFilter(this);
    LoadTab();
}

void TInputList::SetListKind(int kind) {
    if (kind < 0 || kind >= kInputListKinds) return;
    StoreTab();
    model_.SetKind(kind);
    // The model has already switched. If the tab bar's handler ran now, its StoreTab would file
    // the old tab's text under the new kind.
    filling_ = true;
    tabList->setCurrentIndex(kind);
    filling_ = false;
    LoadTab();
}

// The text is kept as typed, not trimmed; Add and Change do the trimming.
void TInputList::StoreTab() { model_.NameText() = ToCp932(edtName->text()); }

void TInputList::LoadTab() {
    edtName->setText(FromCp932(model_.NameText()));
    ShowRows();
    FocusName();
}

// Rebuilds the widget from the model. Clearing and selecting items emit itemSelectionChanged;
// without filling_ the handler would overwrite the model's selection while the loop below is still
// reading it.
void TInputList::ShowRows() {
    filling_ = true;
    lbxList->clear();
    for (const std::string& row : model_.Rows()) lbxList->addItem(FromCp932(row));
    for (int row : model_.Selection()) lbxList->item(row)->setSelected(true);
    // NoUpdate moves only the current item. The default would select this row alone and undo a
    // multiple selection just restored.
    if (!model_.Selection().empty()) lbxList->setCurrentRow(model_.Selection().front(), QItemSelectionModel::NoUpdate);
    filling_ = false;
    UpdateButtons();
}

// Qt promises no order for selectedItems; SetSelection sorts the rows.
void TInputList::SelectionFromList() {
    std::vector<int> rows;
    for (QListWidgetItem* item : lbxList->selectedItems()) rows.push_back(lbxList->row(item));
    model_.SetSelection(std::move(rows));
    UpdateButtons();
}

void TInputList::UpdateButtons() {
    btnUp->setEnabled(model_.CanUp());
    btnDown->setEnabled(model_.CanDown());
}

void TInputList::FocusName() {
    edtName->setFocus();
    edtName->setCursorPosition(static_cast<int>(edtName->text().size()));
}

// The message box takes CP932, so the UTF-8 literal is converted on the way.
void TInputList::Tell(const char* utf8) {
    ShowMsgBoxPos(this, ToCp932(U(utf8)), kProductTitle, MB_ICONINFORMATION);
}

// Has to pass before the handlers call ToCp932 on the text. The caption is trimmed because tab
// captions carry a blank on either side.
bool TInputList::NameStorable() {
    const std::string caption = FromCp932(TrimBlanks(model_.Caption(model_.Kind()))).toStdString();
    if (CheckCp932Field(this, edtName->text(), caption, true)) return true;
    FocusName();
    return false;
}

// After a refusal the typed text stays in the field for correction; it is cleared only once the
// row is in the list.
void TInputList::AddClick() {
    if (!NameStorable()) return;
    const InputListRefusal r = model_.Add(ToCp932(edtName->text()));
    if (r != InputListRefusal::None) {
        Tell(RefusalText(r));
        FocusName();
        return;
    }
    edtName->clear();
    ShowRows();
    FocusName();
}

void TInputList::UpdateClick() {
    if (!NameStorable()) return;
    const InputListRefusal r = model_.Change(ToCp932(edtName->text()));
    if (r != InputListRefusal::None) {
        Tell(RefusalText(r));
        // The focus goes where the user has to act: to the list when the selection is at fault,
        // otherwise to the name.
        if (r == InputListRefusal::NoneSelected || r == InputListRefusal::SeveralSelected) lbxList->setFocus();
        else FocusName();
        return;
    }
    edtName->clear();
    ShowRows();
    FocusName();
}

// Without a selection nothing happens and no message appears. There is no question first, since
// the histories are untouched until OK.
void TInputList::DeleteClick() {
    if (!model_.Delete()) return;
    ShowRows();
    FocusName();
}

// Unlike adding or deleting, a move does not send the focus to the name field.
void TInputList::UpClick() {
    if (model_.Up()) ShowRows();
}

void TInputList::DownClick() {
    if (model_.Down()) ShowRows();
}

// Text still in the name field is stored with its tab but does not become a row. The first list
// that cannot be saved ends the loop, so later kinds are not written in that pass.
void TInputList::OkClick() {
    WaitCursor wait;
    StoreTab();
    for (int kind : model_.ChangedKinds()) {
        THistoryData* history = histories_[std::size_t(kind)];
        if (!history || written_.count(kind)) continue;
        if (!WriteInputList(*history, model_.Rows(kind))) {
            ShowSaveFailed(this, history->FileName());
            return;  // the dialog stays; the lists written so far are reported as changed
        }
        written_.insert(kind);
    }
    accept();
}

// Also reached through the reject override, so Esc and closing the window ask the same question.
// No is the preselected answer, and any answer but Yes keeps the dialog open. The base class is
// named explicitly because a plain reject() would come straight back here.
void TInputList::CancelClick() {
    if (model_.AnyChanged() &&
        ShowMsgBoxPos(this, model_.CancelQuestion(), kProductTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    QDialog::reject();
}

// Redrawing here makes changes made through Model() before the dialog is shown visible.
void TInputList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ShowRows();
    FocusName();
}

// Enter is consumed in the name field and the list because it would otherwise reach the dialog and
// press the default button, OK.
bool TInputList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && watched == edtName) {
            // With text, Enter adds it. On an empty field it moves on to the likely next button:
            // OK if something changed, Cancel if not.
            if (!edtName->text().isEmpty()) AddClick();
            else (model_.AnyChanged() ? btnOk : btnCancel)->setFocus();
            return true;
        }
        if (enter && watched == lbxList) {
            FocusName();
            return true;
        }
    }
    if (event->type() == QEvent::Wheel && watched == tabList) {
        // Toward the user the next tab, away the previous one, round the ends.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta != 0) {
            const int n = tabList->count();
            // Adding n - 1 steps back without a negative operand for %. With six tabs, going back
            // from tab 0 gives (0 + 5) % 6 = 5, and going forward from tab 5 gives 6 % 6 = 0. The
            // change of index then runs the currentChanged handler, which swaps the name text and
            // rows.
            tabList->setCurrentIndex((tabList->currentIndex() + (delta < 0 ? 1 : n - 1)) % n);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qv
