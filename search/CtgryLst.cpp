/*
 * Shows the names of one kind from a name table in a dialog, where the user can choose, add,
 * change or delete them. Reload is the centre: it reads the current kind, resets the list model
 * and selects a row, and the selection in turn fills the edit fields. Store and DeleteClick write
 * to the table and call Reload after a success, so row positions taken before that no longer hold.
 * ChooseClick keeps the chosen name in chosen_ and closes the dialog. An event filter leads Enter
 * through the controls.
 */
#include "search/CtgryLst.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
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

namespace qv {

namespace {
using ::qv::forms::U;
}  // namespace

// The list's rows: column 0 the kana head shown once per group, column 1 the name. The texts are
// made as rows are first drawn, so a kana row of many thousand names shows at once.
class TNameListModel : public QAbstractTableModel {
public:
    // The head cache is renewed together with the rows: it has one slot per row, and an old head
    // would otherwise show beside a new name. The begin and end calls make attached views drop
    // their old indexes.
    void Reset(std::vector<TNameRow> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        heads_.assign(rows_.size(), std::nullopt);
        endResetModel();
    }
    const std::vector<TNameRow>& Rows() const { return rows_; }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const std::size_t row = std::size_t(index.row());
        if (index.column() == 1) return FromCp932(rows_[row].Kanji);
        // The head depends on the row above as well; row 0 is given an empty previous kana. The
        // result is kept in heads_, which is mutable because data() is const.
        if (!heads_[row]) heads_[row] = FromCp932(ShownKanaHead(rows_[row].Kana, row ? rows_[row - 1].Kana : std::string()));
        return *heads_[row];
    }

private:
    std::vector<TNameRow> rows_;
    mutable std::vector<std::optional<QString>> heads_;
};

// A table passed in is used as it is and left open. Without one the dialog opens the shared
// category table and notes in ownOpen_ that it must close it again. BuildControls comes last
// because it ends with a Reload, which reads table_.
TCategoryList::TCategoryList(QWidget* owner, table::Table* category) : QDialog(owner), model_(std::make_unique<TNameListModel>()) {
    setObjectName(QStringLiteral("CategoryList"));
    setWindowTitle(U("名称一覧"));
    setProperty("helpContext", kHelpContext);
    if (category) {
        table_ = category;
    } else if (DMQuvarn215) {
        DMQuvarn215->OpenCategory();
        ownOpen_ = true;
        table_ = DMQuvarn215->CategoryTable.get();
    }
    BuildControls();
}

TCategoryList::~TCategoryList() {
    if (ownOpen_ && DMQuvarn215) DMQuvarn215->CloseCategory();
}

void TCategoryList::BuildControls() {
    const auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    cbxKind = named(new QComboBox(this), "cbxKind");
    for (int k = 0; k < kNameListKinds; ++k) cbxKind->addItem(U(NameKindCaption(k)));
    cbxKind->setMaxVisibleItems(kNameListKinds);
    lvName = named(new QTreeView(this), "lvName");
    lvName->setAccessibleName(QString::fromUtf8("名称の一覧"));
    lvName->setModel(model_.get());
    lvName->setHeaderHidden(true);
    lvName->setRootIsDecorated(false);
    lvName->setUniformRowHeights(true);
    lvName->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvName->setTextElideMode(Qt::ElideRight);
    lvName->header()->setStretchLastSection(true);
    lvName->setColumnWidth(0, ScaleByDpi(40, true));
    lvName->setMinimumWidth(ScaleByDpi(360, true));

    pnlEdit = named(new QWidget(this), "pnlEdit");
    edtKana = named(new QLineEdit(pnlEdit), "edtKana");
    edtKanji = named(new QLineEdit(pnlEdit), "edtKanji");
    chkOriginal = named(new QCheckBox(U("「独自」欄に登録する"), pnlEdit), "chkOriginal");
    btnEntry = named(new QPushButton(U("登録"), pnlEdit), "btnEntry");
    btnChange = named(new QPushButton(U("変更"), pnlEdit), "btnChange");
    auto* g = new QGridLayout(pnlEdit);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(new QLabel(U("カナ"), pnlEdit), 0, 0);
    g->addWidget(edtKana, 0, 1);
    g->addWidget(new QLabel(U("漢字"), pnlEdit), 1, 0);
    g->addWidget(edtKanji, 1, 1);
    g->addWidget(chkOriginal, 2, 1);
    auto* editButtons = new QHBoxLayout;
    editButtons->addStretch();
    editButtons->addWidget(btnEntry);
    editButtons->addWidget(btnChange);
    g->addLayout(editButtons, 3, 0, 1, 2);

    btnDelete = named(new QPushButton(U("削除"), this), "btnDelete");
    btnPanel = named(new QPushButton(U("編集画面を表示"), this), "btnPanel");
    btnOk = named(new QPushButton(U("決定"), this), "btnOk");
    btnCancel = named(new QPushButton(U("キャンセル"), this), "btnCancel");
    // Enter would press an auto-default button of a dialog; switching that off leaves the key to
    // eventFilter.
    for (QPushButton* b : {btnEntry, btnChange, btnDelete, btnPanel, btnOk, btnCancel}) b->setAutoDefault(false);

    auto* top = new QVBoxLayout(this);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(U("種類"), this));
    kindRow->addWidget(cbxKind, 1);
    top->addLayout(kindRow);
    top->addWidget(lvName, 1);
    top->addWidget(pnlEdit);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnDelete);
    bottom->addWidget(btnPanel);
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    top->addLayout(bottom);
    resize(ScaleByDpi(420, true), ScaleByDpi(420, true));

    connect(cbxKind, &QComboBox::activated, this, [this](int index) {
        // The same kind chosen again is ignored, which keeps the selection and any text typed in
        // the fields.
        if (index != kind_) SetKind(index);
    });
    // setModel above creates the selection model, so this connection must come after it; another
    // setModel would need the connection made again.
    connect(lvName->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
    connect(lvName, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) ChooseClick();
    });
    connect(btnEntry, &QPushButton::clicked, this, &TCategoryList::EntryClick);
    connect(btnChange, &QPushButton::clicked, this, &TCategoryList::ChangeClick);
    connect(btnDelete, &QPushButton::clicked, this, &TCategoryList::DeleteClick);
    connect(btnOk, &QPushButton::clicked, this, &TCategoryList::ChooseClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPanel, &QPushButton::clicked, this, &TCategoryList::TogglePanel);
    connect(chkOriginal, &QCheckBox::toggled, this, [this](bool on) { ShowCaptionChecked(*chkOriginal, on); });
    CutBytesOnLeave(*edtKana, 30);
    CutBytesOnLeave(*edtKanji, 50);
    for (QWidget* w : std::initializer_list<QWidget*>{cbxKind, lvName, edtKana, edtKanji, chkOriginal}) w->installEventFilter(this);

    pnlEdit->hide();
    // setCurrentIndex does not send activated, so the first Reload is called by hand.
    cbxKind->setCurrentIndex(kNameKindHistory);
    Reload();
}

const std::vector<TNameRow>& TCategoryList::Rows() const { return model_->Rows(); }

void TCategoryList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!lvName->selectionModel()->hasSelection()) FocusEmpty();
    else lvName->setFocus();
}

void TCategoryList::SetKind(int kind) {
    if (kind < 0 || kind >= kNameListKinds) return;
    kind_ = kind;
    cbxKind->setCurrentIndex(kind);
    Reload();
}

// Selects the row that equals the given name in kana, kanji and original mark. Row 0 is taken when
// there is none, for example when a name just stored does not belong to the shown kind.
void TCategoryList::Reload(const std::optional<TNameEdit>& select) {
    WaitCursor wait;
    std::vector<TNameRow> rows;
    if (table_ && table_->Active()) {
        try {
            rows = LoadNameKind(*table_, kind_);
        } catch (const table::TableError&) {
            rows.clear();  // the table's own failure was told when it was opened
        }
    }
    model_->Reset(std::move(rows));
    // A model reset clears the selection without a selectionChanged signal, so for an empty list
    // the fields and the button are reset here.
    if (Rows().empty()) {
        edtKana->clear();
        edtKanji->clear();
        chkOriginal->setChecked(false);
        btnChange->setEnabled(false);
        btnCancel->setFocus();
        return;
    }
    int row = 0;
    if (select)
        for (std::size_t i = 0; i < Rows().size(); ++i)
            if (Rows()[i].Kana == select->Kana && Rows()[i].Kanji == select->Kanji && Rows()[i].Original == select->Original) {
                row = int(i);
                break;
            }
    SelectRows({row});
    lvName->setFocus();
}

void TCategoryList::SelectRows(const std::vector<int>& rows) {
    QItemSelection sel;
    for (int r : rows)
        if (r >= 0 && r < int(Rows().size())) sel.select(model_->index(r, 0), model_->index(r, 1));
    lvName->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    if (!rows.empty() && rows.front() >= 0 && rows.front() < int(Rows().size())) {
        lvName->selectionModel()->setCurrentIndex(model_->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
        lvName->scrollTo(model_->index(rows.front(), 0));
    }
    // Called directly too, since select() signals only a real change; a second run just writes the
    // same texts again.
    SelectionChanged();
}

std::vector<int> TCategoryList::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : lvName->selectionModel()->selectedRows()) rows.push_back(i.row());
    // The selection model returns rows in the order of its ranges, so they are sorted to match the
    // list.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The edit fields stand for exactly one name: with none or several selected they are emptied and
// changing is switched off. Text typed but not yet stored is overwritten when the selection
// changes.
void TCategoryList::SelectionChanged() {
    const std::vector<int> rows = SelectedRows();
    const bool one = rows.size() == 1;
    btnChange->setEnabled(one);
    if (!one) {
        edtKana->clear();
        edtKanji->clear();
        chkOriginal->setChecked(false);
        return;
    }
    const TNameRow& r = Rows()[std::size_t(rows.front())];
    edtKana->setText(FromCp932(r.Kana));
    edtKanji->setText(FromCp932(r.Kanji));
    chkOriginal->setChecked(r.Original);
}

// isHidden() tells the panel's own state; isVisible() would also be false while the dialog itself
// is not on screen.
bool TCategoryList::PanelShown() const { return !pnlEdit->isHidden(); }

void TCategoryList::TogglePanel() {
    const bool show = !PanelShown();
    const int h = pnlEdit->sizeHint().height();
    pnlEdit->setVisible(show);
    btnPanel->setText(U(show ? "編集画面を隠す" : "編集画面を表示"));
    resize(width(), height() + (show ? h : -h));
    if (show && screen()) {
        const QRect work = screen()->availableGeometry();
        // A window that now passes the lower edge of the work area moves up by the excess, but not
        // above its top. A bottom at 1100 with the edge at 1040 moves it up by 60 pixels.
        if (frameGeometry().bottom() > work.bottom()) move(x(), std::max(work.top(), y() - (frameGeometry().bottom() - work.bottom())));
    }
}

int TCategoryList::Tell(const char* utf8, unsigned icon) {
    return ShowMsgBoxPos(this, ToCp932(U(utf8)), kProductTitle, MB_OK | icon);
}

void TCategoryList::EntryClick() { Store(false); }

void TCategoryList::ChangeClick() {
    // Store(true) takes the first selected row without a test of its own, so exactly one must be
    // selected here.
    if (SelectedRows().size() == 1) Store(true);
}

// An empty target adds a name; otherwise the record with that number is changed. A refusal returns
// before Reload, so the typed text stays in the fields for another try, and where one field is the
// cause it gets the focus.
void TCategoryList::Store(bool change) {
    if (!table_) return;
    TNameEdit edit{ToCp932(edtKana->text()), ToCp932(edtKanji->text()), chkOriginal->isChecked()};
    std::optional<std::int32_t> target;
    if (change) target = Rows()[std::size_t(SelectedRows().front())].RecNo;
    NameRefusal r;
    {
        WaitCursor wait;
        r = StoreName(*table_, edit, target);
    }
    switch (r) {
    case NameRefusal::None: break;
    case NameRefusal::Unchanged: return;
    case NameRefusal::EmptyKana:
    case NameRefusal::KanaOutOfRange:
        Tell(NameRefusalText(r), MB_ICONINFORMATION);
        edtKana->setFocus();
        edtKana->end(false);
        return;
    case NameRefusal::EmptyKanji:
        Tell(NameRefusalText(r), MB_ICONINFORMATION);
        edtKanji->setFocus();
        return;
    case NameRefusal::Gone: Tell(NameRefusalText(r), MB_ICONERROR); return;
    case NameRefusal::WriteFailed: ShowSaveFailed(this, table_->FileName()); return;
    case NameRefusal::Duplicate:
    case NameRefusal::Full: Tell(NameRefusalText(r), MB_ICONINFORMATION); return;
    }
    // Reload compares the texts exactly, so blanks around the typed ones are cut before the stored
    // row is looked up.
    edit.Kana = std::string(TrimBlanks(edit.Kana));
    edit.Kanji = std::string(TrimBlanks(edit.Kanji));
    Reload(edit);
}

void TCategoryList::FocusEmpty() {
    if (Rows().empty()) btnCancel->setFocus();
    else lvName->setFocus();
}

void TCategoryList::DeleteClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty() || !table_) {
        FocusEmpty();
        return;
    }
    // MB_DEFBUTTON2 makes No the default, so a stray Enter deletes nothing.
    if (ShowMsgBoxPos(this, RemoveQuestion(kind_, int(rows.size())), kProductTitle,
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    std::vector<std::int32_t> recNos;
    for (int r : rows) recNos.push_back(Rows()[std::size_t(r)].RecNo);
    std::optional<int> removed;
    {
        WaitCursor wait;
        removed = RemoveNames(*table_, kind_, recNos);
    }
    if (!removed) {
        // Nothing of the removal stays; the dialog stays open on the rows as they were.
        ShowSaveFailed(this, table_->FileName());
        return;
    }
    // The number told is the one RemoveNames returned, not the count of selected rows.
    ShowMsgBoxPos(this, std::to_string(*removed) + ToCp932(U("件のデータを削除しました  ")), kProductTitle,
                  MB_OK | MB_ICONINFORMATION);
    Reload();
}

// Also reached by a double click and by Enter in the list. With several rows selected a message is
// shown and the dialog stays open. The name is kept in chosen_ as CP932, before accept() ends the
// dialog.
void TCategoryList::ChooseClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty() || !table_) {
        FocusEmpty();
        return;
    }
    if (rows.size() > 1) {
        Tell("決定するには１件だけ選択してください  ", MB_ICONINFORMATION);
        return;
    }
    const TNameRow& r = Rows()[std::size_t(rows.front())];
    // A history that cannot be kept is no reason to refuse the choice.
    MarkNameChosen(*table_, r.RecNo, NowDateTime());
    chosen_ = r.Kanji;
    accept();
}

bool TCategoryList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == lvName && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteClick();
        return true;
    }
    // Enter goes from the kind box to the list, and from kana to kanji to the check box to the
    // register button; in the list it chooses. Returning true ends the key here, so neither the
    // control nor the dialog acts on it as well.
    if (IsEnterKey(event)) {
        if (watched == cbxKind) lvName->setFocus();
        else if (watched == lvName) ChooseClick();
        else if (watched == edtKana) {
            edtKanji->setFocus();
            edtKanji->end(false);
        } else if (watched == edtKanji) chkOriginal->setFocus();
        else if (watched == chkOriginal) btnEntry->setFocus();
        else return QDialog::eventFilter(watched, event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qv
