/*
 * Mirrors an AreaChoiceModel in a drop-down and three list boxes and sends the user's clicks back
 * to it. A click is copied into the model, the model's handler decides what it means, and Sync
 * then rewrites the controls, since one click can alter several lists. The flag syncing_ keeps
 * those rewrites from being taken as clicks, and pending_ folds several selection signals of one
 * list into one queued call.
 */
#include "search/AreaChoiceView.h"

#include <QComboBox>
#include <QListWidget>
#include <QPainter>

#include "app/shared/WorkArea.h"
#include "platform/QtText.h"
#include "platform/WaitCursor.h"

namespace qv {

// A selected row keeps the active highlight colour even when the list is disabled; just its text
// takes the inactive colour. Before DPI scaling the heading runs from x 2 to 24 and the name
// begins at 26.
void AreaItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    // Without a TAB the whole text is the name (the prefecture list).
    const QString heading = tab < 0 ? QString() : text.left(tab);
    const QString name = tab < 0 ? text : text.mid(tab + 1);
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    painter->save();
    QColor fore;
    if (selected) {
        painter->fillRect(option.rect, pal.color(QPalette::Active, QPalette::Highlight));
        fore = enabled ? pal.color(QPalette::Active, QPalette::HighlightedText) : pal.color(QPalette::Inactive, QPalette::HighlightedText);
    } else {
        painter->fillRect(option.rect, pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Base));
        fore = enabled ? pal.color(QPalette::Active, QPalette::Text) : QColor(Qt::gray);
    }
    painter->setPen(fore);
    painter->setFont(option.font);
    const int inset = ScaleByDpi(2, true);
    const int column = ScaleByDpi(24, true);
    const QRect r = option.rect;
    painter->drawText(QRect(r.left() + inset, r.top(), column - inset, r.height()), Qt::AlignLeft | Qt::AlignVCenter, heading);
    painter->drawText(QRect(r.left() + column + inset, r.top(), r.width() - column - inset, r.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, name);
    painter->restore();
}

QSize AreaItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    // Without a TAB indexOf gives -1, so mid starts at 0 and takes the whole text. In the width
    // below, 24 is the heading column and 4 stands for an inset of 2 on both sides of the name.
    const QString name = text.mid(text.indexOf(QLatin1Char('\t')) + 1);
    const QFontMetrics fm(option.font);
    return {ScaleByDpi(24 + 4, true) + fm.horizontalAdvance(name), fm.height() + 2};
}

AreaChoiceView::AreaChoiceView(AreaChoiceModel& model, QComboBox* cbxArea, QListWidget* lbxTdfkn, QListWidget* lbxCity,
                               QListWidget* lbxOhaza, QObject* parent)
    : QObject(parent), model_(model), cbxArea_(cbxArea), boxes_{lbxTdfkn, lbxCity, lbxOhaza} {
    cbxArea_->clear();
    for (int i = 0; i < kAreaRegionCount; ++i) cbxArea_->addItem(QString::fromUtf8(kAreaRegionTexts[i]), i);
    // activated is sent for the user's choice and not for setCurrentIndex, so Sync does not lead
    // back here.
    connect(cbxArea_, &QComboBox::activated, this, [this](int index) {
        if (syncing_) return;
        {
            WaitCursor wait;
            model_.ClickRegion(cbxArea_->itemData(index).toInt());
        }
        Sync();
    });
    for (int i = 0; i < 3; ++i) {
        QListWidget* box = boxes_[i];
        box->setSelectionMode(QAbstractItemView::ExtendedSelection);
        box->setUniformItemSizes(true);
        // The box is made the delegate's parent because setItemDelegate does not take ownership.
        box->setItemDelegate(new AreaItemDelegate(box));
        // The list moves its current item after its selection: the click is taken up once both are set.
        connect(box, &QListWidget::itemSelectionChanged, this, [this, i] {
            if (syncing_ || pending_[i]) return;
            pending_[i] = true;
            QMetaObject::invokeMethod(this, [this, i] { ListClicked(i); }, Qt::QueuedConnection);
        });
    }
    Sync();
}

void AreaChoiceView::ListClicked(int list) {
    // Cleared first, so that a selection the user changes from here on queues a new call.
    pending_[list] = false;
    QListWidget* box = boxes_[list];
    AreaList& items = list == 0 ? model_.Prefectures() : list == 1 ? model_.Cities() : model_.Districts();
    for (int i = 0; i < box->count() && static_cast<std::size_t>(i) < items.items.size(); ++i)
        items.items[static_cast<std::size_t>(i)].selected = box->item(i)->isSelected();
    items.current = box->currentRow();
    {
        WaitCursor wait;
        if (list == 0)
            model_.ClickPrefecture();
        else if (list == 1)
            model_.ClickCity();
        else
            model_.ClickDistrict();
    }
    Sync();
}

void AreaChoiceView::SyncList(QListWidget* box, AreaList& list) {
    // Rows are rebuilt only when a text or the count differs, so an unchanged list keeps its items
    // and scroll position while the user works in it.
    bool same = box->count() == static_cast<int>(list.items.size());
    for (int i = 0; same && i < box->count(); ++i)
        same = box->item(i)->text() == FromCp932(list.items[static_cast<std::size_t>(i)].Text());
    if (!same) {
        box->clear();
        for (const AreaItem& item : list.items) box->addItem(FromCp932(item.Text()));
    }
    for (int i = 0; i < box->count(); ++i) box->item(i)->setSelected(list.items[static_cast<std::size_t>(i)].selected);
    // NoUpdate moves the current row without touching the selection; the default would select that
    // row alone and undo the line above.
    if (list.current >= 0) box->setCurrentRow(list.current, QItemSelectionModel::NoUpdate);
    box->setEnabled(list.enabled);
    if (list.scrollTo >= 0 && list.scrollTo < box->count()) {
        QListWidgetItem* item = box->item(list.scrollTo);
        const QRect r = box->visualItemRect(item);
        // A row cut off at the edge counts as hidden, since contains() needs its full rectangle
        // inside the viewport.
        if (!box->viewport()->rect().contains(r)) box->scrollToItem(item, QAbstractItemView::PositionAtTop);
    }
    list.scrollTo = -1;  // once per fill
}

void AreaChoiceView::Sync() {
    syncing_ = true;
    // Without the dictionaries every region's lists stay empty and the search covers the whole
    // country: the box shows that and offers no region.
    const bool regions = !model_.NoDictionary();
    cbxArea_->setCurrentIndex(regions ? model_.RegionIndex() : 0);
    // Can switch the box off but not on, so a box disabled by the form stays disabled.
    cbxArea_->setEnabled(regions && cbxArea_->isEnabled());
    cbxArea_->setToolTip(regions ? QString() : QStringLiteral("住所辞書がインストールされていないため、地域は指定できません。検索は全国が対象です。"));
    SyncList(boxes_[0], model_.Prefectures());
    SyncList(boxes_[1], model_.Cities());
    SyncList(boxes_[2], model_.Districts());
    syncing_ = false;
}

}  // namespace qv
