#include "app/widgets/SortListView.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>

namespace qv {

// The rows are only a count; every text comes from the view's OnData.
class TSortListModel : public QAbstractTableModel {
public:
    explicit TSortListModel(TSortListView* view) : QAbstractTableModel(view), view_(view) {}

    struct Column {
        QString caption;
        Qt::Alignment alignment;
    };

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole)
            return view_->OnData ? view_->OnData(index.row(), index.column()) : QString();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(columns_[static_cast<std::size_t>(index.column())].alignment | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size())) return {};
        const Column& c = columns_[static_cast<std::size_t>(section)];
        if (role == Qt::DisplayRole) return c.caption;
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(c.alignment | Qt::AlignVCenter);
        return {};
    }

    void AddColumn(Column c) {
        const int n = static_cast<int>(columns_.size());
        beginInsertColumns({}, n, n);
        columns_.push_back(std::move(c));
        endInsertColumns();
    }
    void ClearColumns() {
        beginResetModel();
        columns_.clear();
        endResetModel();
    }
    void SetRows(int rows) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    int Rows() const { return rows_; }
    int Columns() const { return static_cast<int>(columns_.size()); }
    void Changed(int first, int last) {
        if (columns_.empty() || rows_ == 0) return;
        emit dataChanged(index(first, 0), index(last, static_cast<int>(columns_.size()) - 1));
    }

private:
    TSortListView* view_;
    std::vector<Column> columns_;
    int rows_ = 0;
};

TSortListView::TSortListView(QWidget* parent) : QTableView(parent), model_(new TSortListModel(this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(0);
    ApplyRowHeight();
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header()->setHighlightSections(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    // A divider double click is the owner's (OnDividerDblClick), and a header click moves the sort,
    // not the list's own fitting and column selection. (The table view makes those connections by
    // their signatures, so they are undone the same way.)
    disconnect(header(), SIGNAL(sectionHandleDoubleClicked(int)), this, SLOT(resizeColumnToContents(int)));
    disconnect(header(), SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    disconnect(header(), SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    connect(header(), &QHeaderView::sectionHandleDoubleClicked, this, &TSortListView::HeaderDividerDblClick);
    connect(header(), &QHeaderView::sectionClicked, this, &TSortListView::ColClick);
    connect(header(), &QHeaderView::sectionResized, this, &TSortListView::SectionResized);
    // The table view answers a resized column on a timer, which after a rebuild of the list (its
    // columns made and sized with the updates off) fires after the list was painted and paints it
    // all once more: the list lays itself out at once instead while its updates are off.
    disconnect(header(), SIGNAL(sectionResized(int,int,int)), this, SLOT(columnResized(int,int,int)));
    connect(header(), &QHeaderView::sectionResized, this, [this](int column, int oldSize, int newSize) {
        if (updatesEnabled()) columnResized(column, oldSize, newSize);
        else updateGeometries();
    });
    header()->viewport()->installEventFilter(this);
    UpdateColumns();
}

TSortListView::~TSortListView() = default;

void TSortListView::AddColumn(const QString& caption, int width, Qt::Alignment alignment) {
    model_->AddColumn({caption, alignment});
    knownWidths_.push_back(width);
    settingWidth_ = true;
    header()->resizeSection(model_->Columns() - 1, width);
    settingWidth_ = false;
    UpdateColumns();
}

void TSortListView::ClearColumns() {
    model_->ClearColumns();
    knownWidths_.clear();
    UpdateColumns();
}

int TSortListView::ColumnCount() const { return model_->Columns(); }

int TSortListView::ColumnWidth(int column) const { return header()->sectionSize(column); }

void TSortListView::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= ColumnCount()) return;
    knownWidths_[static_cast<std::size_t>(column)] = width;
    settingWidth_ = true;
    header()->resizeSection(column, width);
    settingWidth_ = false;
}

void TSortListView::SetItemCount(int count) { model_->SetRows(std::max(count, 0)); }

int TSortListView::ItemCount() const { return model_->Rows(); }

void TSortListView::SettleLayout() {
    executeDelayedItemsLayout();
    QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
    // The queued showing or hiding of the scroll bars asks for a layout of its own.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
    // A scroll bar shown meanwhile asks to be painted later; the paint of the list paints it anyway.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        QCoreApplication::sendPostedEvents(bar, QEvent::UpdateLater);
        if (QWidget* container = bar->parentWidget()) QCoreApplication::sendPostedEvents(container, QEvent::UpdateLater);
    }
}

void TSortListView::InvalidateRows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, ItemCount() - 1);
    if (first <= last) model_->Changed(first, last);
}

// ---- sorting ----

void TSortListView::SetSortIndex(int value) {
    if (value >= ColumnCount()) value = 0;
    if (value == sortIndex_) return;
    const int old = sortIndex_;
    sortIndex_ = value;
    sortDir_ = sortDirs_.First();
    if (OnSortChange) OnSortChange(this, old, value);
    UpdateColumns();
}

void TSortListView::SetSortDir(TSortDir value) {
    if (value == sortDir_ || !sortDirs_.Has(value)) return;
    sortDir_ = value;
    if (OnSortChange) OnSortChange(this, sortIndex_, sortIndex_);
    UpdateColumns();
}

void TSortListView::SetSortDirs(TSortDirs value) {
    if (value == sortDirs_ || value.Empty()) return;
    sortDirs_ = value;
    if (!sortDirs_.Has(sortDir_)) SetSortDir(sortDirs_.First());
}

void TSortListView::ColClick(int column) {
    if (column == sortIndex_) {
        // The next allowed direction of the cycle ascending, descending, none.
        TSortDir next = sortDir_;
        for (int step = 1; step <= 3; ++step) {
            const auto d = static_cast<TSortDir>((sortDir_ + static_cast<unsigned>(step)) % 3);
            if (sortDirs_.Has(d)) {
                next = d;
                break;
            }
        }
        if (next != sortDir_) {
            sortDir_ = next;
            if (OnSortChange) OnSortChange(this, sortIndex_, sortIndex_);
        }
    } else {
        const int old = sortIndex_;
        sortIndex_ = column;
        sortDir_ = sortDirs_.First();
        if (OnSortChange) OnSortChange(this, old, column);
    }
    // Also when nothing changed: the header turns its own mark on a click.
    UpdateColumns();
    if (OnColumnClick) OnColumnClick(this, column);
}

void TSortListView::UpdateColumns() {
    const bool shown = (sortDir_ == sdAsc || sortDir_ == sdDesc) && sortIndex_ >= 0 && sortIndex_ < ColumnCount();
    header()->setSortIndicatorShown(shown);
    if (shown) header()->setSortIndicator(sortIndex_, sortDir_ == sdAsc ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// ---- header notices ----

void TSortListView::HeaderDividerDblClick(int column) {
    if (OnDividerDblClick) OnDividerDblClick(this, column);
}

void TSortListView::HeaderBeginTrack(int column) { trackWidth_ = ColumnWidth(column); }

void TSortListView::HeaderTrack(int column) {
    if (OnDividerMouseDown) OnDividerMouseDown(this, column);
}

void TSortListView::HeaderEndTrack(int column) {
    if (ColumnWidth(column) != trackWidth_) {
        trackWidth_ = -1;
        if (OnColumnWidthChange) OnColumnWidthChange(this, column, ColumnWidth(column));
    }
    if (OnDividerMouseUp) OnDividerMouseUp(this, column);
}

void TSortListView::HeaderWidthChanging(int column, int newWidth) {
    if (column < 0 || column >= ColumnCount()) return;
    if (trackWidth_ == -1 && knownWidths_[static_cast<std::size_t>(column)] != newWidth) {
        // Whether a handler may veto the change is not settled: its answer is not used.
        bool allowChange = true;
        if (OnColumnWidthChanging) OnColumnWidthChanging(this, column, newWidth, allowChange);
    }
}

void TSortListView::HeaderWidthChanged(int column, int width) {
    if (column < 0 || column >= ColumnCount()) return;
    int& known = knownWidths_[static_cast<std::size_t>(column)];
    const bool report = trackWidth_ == -1 && known != width;
    known = width;
    if (report && OnColumnWidthChange) OnColumnWidthChange(this, column, ColumnWidth(column));
}

void TSortListView::SectionResized(int column, int /*oldSize*/, int newSize) {
    if (settingWidth_) return;
    if (column == tracking_) HeaderTrack(column);
    HeaderWidthChanging(column, newSize);
    HeaderWidthChanged(column, newSize);
}

int TSortListView::DividerAt(int x) const {
    const QHeaderView* h = header();
    const int grip = h->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, h);
    for (int visual = h->count() - 1; visual >= 0; --visual) {
        const int logical = h->logicalIndex(visual);
        if (h->isSectionHidden(logical)) continue;
        const int right = h->sectionViewportPosition(logical) + h->sectionSize(logical);
        if (x >= right - grip && x <= right + grip) return logical;
    }
    return -1;
}

bool TSortListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* e = static_cast<QMouseEvent*>(event);
            const int column = e->button() == Qt::LeftButton ? DividerAt(e->position().toPoint().x()) : -1;
            if (column >= 0) {
                tracking_ = column;
                HeaderBeginTrack(column);
            }
        } else if (event->type() == QEvent::MouseButtonRelease && tracking_ >= 0) {
            const int column = tracking_;
            tracking_ = -1;
            HeaderEndTrack(column);
        }
    }
    return QTableView::eventFilter(watched, event);
}

int TSortListView::RowHeight() const { return fontMetrics().height() + 4; }

void TSortListView::ApplyRowHeight() { verticalHeader()->setDefaultSectionSize(RowHeight()); }

void TSortListView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) ApplyRowHeight();
}

// Row by row, each row across the whole width: OnDrawRow draws it, or the row's cells are drawn as
// the table draws them.
void TSortListView::paintEvent(QPaintEvent* event) {
    if (!OnDrawRow) {
        QTableView::paintEvent(event);
        return;
    }
    const int rows = model_->Rows();
    if (rows == 0 || model_->Columns() == 0) return;
    const QRect area = event->rect();
    const int first = rowAt(area.top());
    if (first < 0) return;  // below the last row
    const int bottom = rowAt(area.bottom());
    const int last = bottom < 0 ? rows - 1 : bottom;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    for (int row = first; row <= last; ++row) {
        QStyleOptionViewItem rowOption = option;
        rowOption.rect = QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
        const bool selected = selectionModel()->isRowSelected(row, QModelIndex());
        if (selected) rowOption.state |= QStyle::State_Selected;
        if (hasFocus() && current.isValid() && current.row() == row) rowOption.state |= QStyle::State_HasFocus;
        if (OnDrawRow(&painter, rowOption, row)) continue;
        for (int column = 0; column < model_->Columns(); ++column) {
            if (isColumnHidden(column)) continue;
            const QModelIndex index = model_->index(row, column);
            QStyleOptionViewItem cell = rowOption;
            cell.rect = visualRect(index);
            if (!cell.rect.intersects(area)) continue;
            itemDelegateForIndex(index)->paint(&painter, cell, index);
        }
    }
}

// The keys of a report list: Left and Right scroll the columns, Home and End go to the first and
// last row in the same column (a table's would stay in the row and go to its first and last cell).
QModelIndex TSortListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    switch (action) {
    case MoveLeft:
    case MoveRight: {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() + (action == MoveLeft ? -bar->singleStep() : bar->singleStep()));
        return currentIndex();
    }
    case MoveHome:
    case MoveEnd: {
        const int rows = model_->Rows();
        if (rows == 0) return {};
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return model_->index(action == MoveHome ? 0 : rows - 1, column);
    }
    default:
        return QTableView::moveCursor(action, modifiers);
    }
}

// The focus frame goes round the whole row: the rows the current index left and reached are drawn
// again whole, where the table view would draw only their cells.
void TSortListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    for (const QModelIndex& index : {previous, current}) {
        if (index.isValid())
            viewport()->update(QRect(0, rowViewportPosition(index.row()), viewport()->width(), rowHeight(index.row())));
    }
}

void TSortListView::startDrag(Qt::DropActions supportedActions) {
    if (showDragImage_) {
        QTableView::startDrag(supportedActions);
        return;
    }
    // The same drag without the picture of the dragged rows.
    QMimeData* data = model()->mimeData(selectedIndexes());
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(supportedActions, defaultDropAction());
}

}  // namespace qv
