/*
 * Makes and handles the lists of the route forms, colours radio button captions and ties a handler
 * to the Enter key. Rows are addressed by their top-level index, which AddRouteRow returns,
 * SelectedRow reads and SelectRow takes, with -1 for no selection.
 */
#include "maplinks/RouteWidgets.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>

#include "app/shared/EnterKey.h"
#include "platform/QtText.h"

namespace qv {
namespace {

class EnterFilter final : public QObject {
public:
    EnterFilter(QObject* parent, std::function<void()> handler) : QObject(parent), handler_(std::move(handler)) {}

    // Returning true stops the key here, so the watched widget does not see it and a dialog's
    // default button is not pressed by it.
    bool eventFilter(QObject*, QEvent* event) override {
        if (!IsEnterKey(event)) return false;
        handler_();
        return true;
    }

private:
    std::function<void()> handler_;
};

}  // namespace

QTreeWidget* MakeRouteList(QWidget* parent, const char* name, std::initializer_list<std::pair<const char*, int>> columns,
                           bool header) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAllColumnsShowFocus(true);
    list->setColumnCount(static_cast<int>(columns.size()));
    QStringList captions;
    for (const auto& c : columns) captions << QString::fromUtf8(c.first);
    list->setHeaderLabels(captions);
    list->setHeaderHidden(!header);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(false);
    int column = 0;
    int total = 0;
    for (const auto& c : columns) {
        // Fixed widths, at least wide enough for the caption in the font in use.
        const int caption = list->fontMetrics().horizontalAdvance(QString::fromUtf8(c.first)) + 16;
        const int width = std::max(c.second, caption);
        list->header()->setSectionResizeMode(column, QHeaderView::Fixed);
        list->setColumnWidth(column, width);
        total += width;
        ++column;
    }
    // Every column stays in sight, with room for the scroll bar.
    list->setMinimumWidth(total + 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
    return list;
}

int AddRouteRow(QTreeWidget* list, std::initializer_list<std::string_view> cp932Texts) {
    // The constructor appends the item to the list, which owns it from then on.
    auto* item = new QTreeWidgetItem(list);
    int column = 0;
    for (std::string_view t : cp932Texts) item->setText(column++, FromCp932(t));
    return list->indexOfTopLevelItem(item);
}

int SelectedRow(const QTreeWidget* list) {
    const QList<QTreeWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.front());
}

void SelectRow(QTreeWidget* list, int row) {
    // topLevelItem gives null for a row past the end, so such a row clears the selection just as
    // -1 does.
    QTreeWidgetItem* item = row >= 0 ? list->topLevelItem(row) : nullptr;
    if (!item) {
        list->clearSelection();
        return;
    }
    list->setCurrentItem(item);
    item->setSelected(true);
    list->scrollToItem(item);
}

// The colours are set once from the present state, so this has to be called again after the choice
// changes. Both text roles are set because styles differ in which one they draw the caption with.
void PaintRadioCaptions(const QList<QRadioButton*>& group, const QColor& checked, const QColor& unchecked) {
    for (QRadioButton* b : group) {
        QPalette p = b->palette();
        p.setColor(QPalette::WindowText, b->isChecked() ? checked : unchecked);
        p.setColor(QPalette::ButtonText, b->isChecked() ? checked : unchecked);
        b->setPalette(p);
    }
}

void OnEnterKey(QWidget* watched, std::function<void()> handler) {
    // The filter is a child of the watched widget and is deleted with it. A second call adds
    // another filter, which Qt asks first; as it consumes Enter, the earlier handler no longer
    // runs.
    watched->installEventFilter(new EnterFilter(watched, std::move(handler)));
}

}  // namespace qv
