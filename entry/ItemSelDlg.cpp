/*
 * Shows a list of items that can be ticked and reordered. The order and the ticks live in order_,
 * and row r of the widget stands for position r there, so the two must never get out of step. A
 * tick goes into order_ at once through itemChanged, while a move or a restore changes order_
 * first and Fill then rebuilds the rows from it. Before such a rebuild, and before OK is judged,
 * TakeChecks copies the ticks shown into order_. The opener calls SetItemList before showing the
 * dialog and reads ItemList after it is accepted.
 */
#include "entry/ItemSelDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/MessageBoxService.h"
#include "app/shared/OkCancelRow.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"
#include "app/shared/FormNames.h"

namespace qv {
namespace {

using ::qv::forms::U;

}  // namespace

// noneMessage is kept as a pointer, not copied, so the text has to outlive the dialog, as a string
// literal does.
TItemSelectDialog::TItemSelectDialog(QWidget* owner, const char* caption, int helpContext,
                                     std::vector<std::string> captions, const char* checkAllCaption,
                                     const char* noneMessage)
    : QDialog(owner), captions_(std::move(captions)), noneMessage_(noneMessage) {
    setWindowTitle(U(caption));
    setProperty("helpContext", helpContext);
    FixDialogBorder(*this);

    lvItem = new QListWidget(this);
    lvItem->setObjectName("lvItem");
    lvItem->setAccessibleName(QString::fromUtf8("項目の一覧"));
    lvItem->setMinimumSize(220, 300);
    connect(lvItem, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!filling_) order_.SetChecked(lvItem->row(item), item->checkState() == Qt::Checked);
    });
    // Toggling the check state emits itemChanged, so the handler above carries the new tick into
    // order_.
    connect(lvItem, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem* item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });

    auto tool = [this](const char* name, const char* text, QStyle::StandardPixmap icon, int tag) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(U(text));
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Without a focus policy a click leaves the keyboard focus in the list.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, tag] { MoveClick(tag); });
        return b;
    };
    sbtnTop = tool("sbtnTop", "最上段", QStyle::SP_MediaSkipBackward, 0);
    sbtnUp = tool("sbtnUp", "上", QStyle::SP_ArrowUp, 1);
    sbtnDown = tool("sbtnDown", "下", QStyle::SP_ArrowDown, 2);
    sbtnBottom = tool("sbtnBottom", "最下段", QStyle::SP_MediaSkipForward, 3);
    sbtnTop->setIcon(style()->standardIcon(QStyle::SP_TitleBarShadeButton));
    sbtnBottom->setIcon(style()->standardIcon(QStyle::SP_TitleBarUnshadeButton));
    btnAllCheck = new QPushButton(U(checkAllCaption), this);
    btnAllCheck->setObjectName("btnAllCheck");
    btnResort = new QPushButton(U("並びを戻す"), this);
    btnResort->setObjectName("btnResort");
    for (QPushButton* b : {btnAllCheck, btnResort}) b->setAutoDefault(false);
    connect(btnAllCheck, &QPushButton::clicked, this, &TItemSelectDialog::CheckAllClick);
    connect(btnResort, &QPushButton::clicked, this, &TItemSelectDialog::RestoreClick);

    auto* side = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{sbtnTop, sbtnUp, sbtnDown, sbtnBottom}) side->addWidget(w);
    side->addSpacing(12);
    side->addWidget(btnAllCheck);
    side->addWidget(btnResort);
    side->addStretch();

    const OkCancelRow row = MakeOkCancelRow(this);
    btnOk = row.ok;
    btnCancel = row.cancel;
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TItemSelectDialog::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The options under the list stand on a row of their own, below the buttons beside the list:
    // read (and gone through with Tab) after them.
    auto* body = new QHBoxLayout;
    body->addWidget(lvItem, 1);
    body->addLayout(side);
    // Stays empty, and takes up no row, unless a derived dialog adds widgets through OptionArea.
    options_ = new QVBoxLayout;
    auto* all = new QVBoxLayout(this);
    all->addLayout(body, 1);
    all->addLayout(options_);
    all->addLayout(row.row);
    AddEnterStep(lvItem, btnOk);
}

// Replaces the order and ticks held so far; nothing from an earlier list is merged in.
void TItemSelectDialog::SetItemList(const TOutputItems& items) {
    order_ = OutputItemOrder(items);
    Fill(0);
}

// A focusRow that does not exist, as with an empty list, simply leaves no row focused.
void TItemSelectDialog::Fill(int focusRow) {
    // setFlags already emits itemChanged while the new row has no check state. Unmuted, the
    // handler would record the item as unchecked before its own tick is read below.
    filling_ = true;
    lvItem->clear();
    for (const TOutputItem& item : order_.Items()) {
        const std::size_t i = static_cast<std::size_t>(item.Index);
        // Index is the item's place in the caption table, not its row, so a caption follows its
        // item: an item with Index 3 moved to the top still shows captions_[3]. An Index outside
        // the table, negative ones included since the cast makes them huge, gives an empty
        // caption.
        auto* row = new QListWidgetItem(i < captions_.size() ? FromCp932(captions_[i]) : QString(), lvItem);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(item.Output ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
    if (QListWidgetItem* row = lvItem->item(focusRow)) {
        lvItem->setCurrentItem(row);
        row->setSelected(true);
        lvItem->scrollToItem(row);
    }
}

void TItemSelectDialog::TakeChecks() {
    for (int r = 0; r < lvItem->count(); ++r) order_.SetChecked(r, lvItem->item(r)->checkState() == Qt::Checked);
}

// With no current row the call does nothing. The row number returned by order_ says where the item
// now stands; if it equals the old one, the list is not rebuilt and keeps its scroll position.
void TItemSelectDialog::MoveClick(int tag) {
    const int row = lvItem->currentRow();
    if (row < 0) return;
    TakeChecks();
    int to = row;
    switch (tag) {
        case 0: to = order_.MoveToTop(row); break;
        case 1: to = order_.MoveUp(row); break;
        case 2: to = order_.MoveDown(row); break;
        default: to = order_.MoveToBottom(row); break;
    }
    if (to != row) Fill(to);
    lvItem->setFocus();
}

// order_ is set in one go and the rows are ticked in place with the handler muted, so the focused
// row and the scroll position stay.
void TItemSelectDialog::CheckAllClick() {
    order_.CheckAll();
    filling_ = true;
    for (int r = 0; r < lvItem->count(); ++r) lvItem->item(r)->setCheckState(Qt::Checked);
    filling_ = false;
}

void TItemSelectDialog::RestoreClick() {
    WaitCursor wait;
    // Fill draws the ticks from order_, so those on screen are taken over before the rows are
    // rebuilt.
    TakeChecks();
    order_.RestoreOrder();
    Fill(0);
}

// Taking the ticks first makes the test judge exactly what the user sees. After a refusal the
// dialog stays open with the focus in the list.
void TItemSelectDialog::OkClick() {
    TakeChecks();
    if (!order_.AnyChecked()) {
        ShowMsgBoxPos(this, text::Sjis(noneMessage_), "", MB_OK | MB_ICONINFORMATION);
        lvItem->setFocus();
        return;
    }
    accept();
}

// Each source widget has a single target. A second call for the same one replaces it, so a derived
// dialog can send Enter in the list somewhere other than btnOk, which the constructor sets.
void TItemSelectDialog::AddEnterStep(QWidget* from, QWidget* to) {
    for (auto& step : enterSteps_)
        if (step.first == from) {
            step.second = to;
            return;
        }
    enterSteps_.emplace_back(from, to);
    from->installEventFilter(this);
}

// Consuming the key keeps Enter from reaching the dialog and its default button. Other keys, and
// Enter in a widget without a step, take the normal path.
bool TItemSelectDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            for (const auto& step : enterSteps_)
                if (step.first == watched) {
                    step.second->setFocus();
                    return true;
                }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qv
