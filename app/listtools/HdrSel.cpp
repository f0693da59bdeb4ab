/*
 * Lets the user choose which columns the address list shows and in what order. SetColumns copies
 * the columns into columns_ and builds one checkable row for each; from then on row i and
 * columns_[i] must describe the same column, so moves and sorting change both. The ticks live in
 * the rows and may be ahead of the Visible fields until SyncChecks copies them over. After an
 * accepted dialog, GetColumns returns the order from columns_ with the ticks from the rows.
 */
#include "app/listtools/HdrSel.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/EnterKey.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

namespace {

QPushButton* MakeHeaderButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

}  // namespace

// Returns the CP932 caption of a column. Keyword columns are recognised by Id and take their names
// from gKeywordNames, so Id kColKeyword1 + 2 gives entry 2; the others are looked up by Item. An
// unknown item gives an empty caption.
std::string HeaderCaption(const TAdrsListColumn& column) {
    if (column.Id >= kColKeyword1 && column.Id <= kColKeyword8)
        return G().gKeywordNames[static_cast<std::size_t>(column.Id - kColKeyword1)];
    const TAdrsListColumnDef* def = AdrsListColumn(column.Item);
    return def ? def->Caption : std::string();
}

THeaderSelect::THeaderSelect(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HeaderSelect"));
    setProperty("helpContext", kHelpContext);
    setWindowTitle(QString::fromUtf8("表示項目の設定"));
    FixDialogBorder(*this);

    lvHeader = new QListWidget(this);
    lvHeader->setObjectName(QStringLiteral("lvHeader"));
    lvHeader->setSelectionMode(QAbstractItemView::SingleSelection);
    lvHeader->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvHeader->setFixedWidth(188 + 2 * lvHeader->frameWidth() + 20);
    lvHeader->installEventFilter(this);

    btnTop = MakeHeaderButton(this, "btnTop", "最上段");
    btnUp = MakeHeaderButton(this, "btnUp", "上");
    btnDown = MakeHeaderButton(this, "btnDown", "下");
    btnBottom = MakeHeaderButton(this, "btnBottom", "最下段");
    btnTop->setProperty("tag", 1);
    btnBottom->setProperty("tag", 1);
    btnAllView = MakeHeaderButton(this, "btnAllView", "すべて表示");
    btnResetView = MakeHeaderButton(this, "btnResetView", "表示を戻す");
    btnResetOrder = MakeHeaderButton(this, "btnResetOrder", "並びを戻す");
    btnOk = MakeHeaderButton(this, "btnOk", "OK");
    btnOk->setDefault(true);
    btnCancel = MakeHeaderButton(this, "btnCancel", "キャンセル");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("表示する項目を設定してください："), this));
    auto* middle = new QHBoxLayout;
    middle->addWidget(lvHeader);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {btnTop, btnUp, btnDown, btnBottom}) side->addWidget(b);
    side->addSpacing(12);
    for (QPushButton* b : {btnAllView, btnResetView, btnResetOrder}) side->addWidget(b);
    side->addStretch();
    middle->addLayout(side);
    layout->addLayout(middle);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);

    // Top and Up share one handler, as do Bottom and Down; the flag says whether to go all the
    // way.
    connect(btnTop, &QPushButton::clicked, this, [this] { btnUpClick(true); });
    connect(btnUp, &QPushButton::clicked, this, [this] { btnUpClick(false); });
    connect(btnDown, &QPushButton::clicked, this, [this] { btnDownClick(false); });
    connect(btnBottom, &QPushButton::clicked, this, [this] { btnDownClick(true); });
    connect(btnAllView, &QPushButton::clicked, this, &THeaderSelect::btnAllViewClick);
    connect(btnResetView, &QPushButton::clicked, this, &THeaderSelect::btnResetViewClick);
    connect(btnResetOrder, &QPushButton::clicked, this, &THeaderSelect::btnResetOrderClick);
    connect(btnOk, &QPushButton::clicked, this, &THeaderSelect::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &THeaderSelect::reject);
    connect(lvHeader, &QListWidget::itemDoubleClicked, this, [this] { ToggleFocusedRow(); });
    connect(lvHeader, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list has no current row, for instance while FillList empties it.
        if (row >= 0) lvHeader->scrollToItem(lvHeader->item(row));
    });
}

void THeaderSelect::SetColumns(std::span<const TAdrsListColumn> columns) {
    columns_.assign(columns.begin(), columns.end());
    FillList();
    FocusRow(0);
}

// Takes Visible from the ticks, since columns_ may still hold older values. Only as many entries
// as both sides have are written: a span of five with three columns held leaves the last two
// untouched.
void THeaderSelect::GetColumns(std::span<TAdrsListColumn> columns) const {
    const std::size_t n = std::min(columns.size(), columns_.size());
    for (std::size_t i = 0; i < n; ++i) {
        columns[i] = columns_[i];
        columns[i].Visible = lvHeader->item(static_cast<int>(i))->checkState() == Qt::Checked;
    }
}

// Rebuilds the rows from columns_, ticks included. Ticks changed since the last SyncChecks would
// be lost, so a caller with rows on screen must sync first.
void THeaderSelect::FillList() {
    lvHeader->clear();
    for (const auto& c : columns_) {
        // Giving the list as parent appends the row and makes the list its owner.
        auto* item = new QListWidgetItem(FromCp932(HeaderCaption(c)), lvHeader);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(c.Visible ? Qt::Checked : Qt::Unchecked);
    }
}

void THeaderSelect::FocusRow(int row) {
    // Also covers an empty list, for which SetColumns and btnResetOrderClick still ask for row 0.
    if (row < 0 || row >= lvHeader->count()) return;
    lvHeader->setFocus();
    lvHeader->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    lvHeader->scrollToItem(lvHeader->item(row));
}

// Needs one row for each column in the same order, so it must run before columns_ is rearranged.
void THeaderSelect::SyncChecks() {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        columns_[i].Visible = lvHeader->item(static_cast<int>(i))->checkState() == Qt::Checked;
}

// Moves the current row and its column to the place "to", counted after the removal. With A B C D,
// moving row 0 to 2 first leaves B C D and then gives B C A D. The row object itself is moved, so
// its tick goes with it.
void THeaderSelect::MoveFocused(int to) {
    const int from = lvHeader->currentRow();
    if (from < 0 || from == to) return;
    QListWidgetItem* item = lvHeader->takeItem(from);
    lvHeader->insertItem(to, item);
    // A copy, because erase() destroys the original before the insert.
    const auto moved = columns_[static_cast<std::size_t>(from)];
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + to, moved);
    // Taking the row out made another one current; this returns to the moved one, so repeated
    // clicks keep moving the same column.
    FocusRow(to);
}

void THeaderSelect::btnUpClick(bool toEnd) {
    const int row = lvHeader->currentRow();
    // Covers both no current row (-1) and a row that is already at the top.
    if (row <= 0) return;
    MoveFocused(toEnd ? 0 : row - 1);
}

void THeaderSelect::btnDownClick(bool toEnd) {
    const int row = lvHeader->currentRow();
    const int last = lvHeader->count() - 1;
    // The same for the other end; in an empty list the row is -1 and nothing happens.
    if (row < 0 || row >= last) return;
    MoveFocused(toEnd ? last : row + 1);
}

// Changes the ticks only. The Visible fields follow with SyncChecks or GetColumns, so キャンセル needs
// no undoing.
void THeaderSelect::btnAllViewClick() {
    for (int i = 0; i < lvHeader->count(); ++i) lvHeader->item(i)->setCheckState(Qt::Checked);
}

void THeaderSelect::btnResetViewClick() {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const TAdrsListColumnDef* def = AdrsListColumn(columns_[i].Item);
        // A column without a definition counts as hidden by default. The order stays as the user
        // set it.
        lvHeader->item(static_cast<int>(i))->setCheckState(def && def->DefaultVisible ? Qt::Checked : Qt::Unchecked);
    }
}

void THeaderSelect::btnResetOrderClick() {
    // Must come before the sort, while rows and columns still match; FillList then redraws the
    // user's ticks in the new order.
    SyncChecks();
    // Ascending Item is the standard order here; the stable sort keeps columns with equal Item in
    // their present order.
    std::stable_sort(columns_.begin(), columns_.end(),
                     [](const TAdrsListColumn& a, const TAdrsListColumn& b) { return a.Item < b.Item; });
    FillList();
    FocusRow(0);
}

// Accepts at the first ticked row. With none ticked the dialog stays open after the message, so
// the address list is never left without a column.
void THeaderSelect::btnOkClick() {
    for (int i = 0; i < lvHeader->count(); ++i) {
        if (lvHeader->item(i)->checkState() == Qt::Checked) {
            accept();
            return;
        }
    }
    ShowMsgBoxPos(this, text::Sjis("表示する項目は１つ以上選択してください  "), kProductTitle,
                  MB_OK | MB_ICONINFORMATION);
    lvHeader->setFocus();
}

void THeaderSelect::ToggleFocusedRow() {
    QListWidgetItem* item = lvHeader->currentItem();
    // There is no current item in an empty list.
    if (!item) return;
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

bool THeaderSelect::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the list only moves the focus to OK. Without this the key would reach the dialog
    // and press OK, its default button, straight away.
    if (watched == lvHeader && IsEnterKey(event)) {
        btnOk->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qv
