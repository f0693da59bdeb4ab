// A report list with sortable columns and header notices: the result lists of the directory
// searches and any list that sorts by its columns. Rows are virtual (the list holds a row count and
// asks its owner for the texts), the sort column shows a sort mark, and a click on a header moves
// the sort column or its direction without sorting anything: the owner sorts in OnSortChange.
//
// It is a table view with the looks and keys of a report list: whole rows of one height, no grid,
// no row headers; Left and Right scroll, Home and End go to the first and last row, and Tab goes
// on to the next control. A tree view would do the same but keeps an item for every row and lays
// them all out at each reset: 15-20 ms for a book of 100,000 entries, at the start and at every
// new order or narrow-down.
//
// The header's notices follow the list control the program was made for: a divider double click,
// a divider being dragged (OnDividerMouseDown, raised while it moves), released (OnDividerMouseUp)
// with OnColumnWidthChange when the width ended up different, and width changes that come from
// elsewhere (OnColumnWidthChanging, OnColumnWidthChange). The handlers of those notices are public
// so that the rules are tested without a mouse.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include <QString>
#include <QTableView>

class QAbstractTableModel;
class QHeaderView;
class QPainter;

namespace qv {

enum TSortDir : unsigned { sdAsc = 0, sdDesc = 1, sdNone = 2 };

// A set of TSortDir.
class TSortDirs {
public:
    constexpr TSortDirs() = default;
    constexpr TSortDirs(std::initializer_list<TSortDir> dirs) {
        for (TSortDir d : dirs) bits_ |= 1u << d;
    }
    constexpr bool Has(TSortDir d) const { return (bits_ >> d) & 1u; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr bool operator==(const TSortDirs&) const = default;
    // The first allowed of sdAsc, sdDesc, sdNone (sdNone when none is allowed).
    constexpr TSortDir First() const { return Has(sdAsc) ? sdAsc : Has(sdDesc) ? sdDesc : sdNone; }

private:
    unsigned bits_ = 0;
};

class TSortListModel;

class TSortListView : public QTableView {
    Q_OBJECT
public:
    explicit TSortListView(QWidget* parent = nullptr);
    ~TSortListView() override;

    // --- Columns (alignment: Qt::AlignLeft, AlignRight or AlignHCenter) ---
    void AddColumn(const QString& caption, int width, Qt::Alignment alignment = Qt::AlignLeft);
    void ClearColumns();
    int ColumnCount() const;
    int ColumnWidth(int column) const;
    // The program's own change: no width notice is raised for it.
    void SetColumnWidth(int column, int width);

    // --- Virtual rows ---
    void SetItemCount(int count);
    int ItemCount() const;
    // The text of a cell; asked whenever the cell is shown.
    std::function<QString(int row, int column)> OnData;
    // Draws a whole row instead of the list (true: drawn).
    std::function<bool(QPainter* painter, const QStyleOptionViewItem& option, int row)> OnDrawRow;
    // Rows whose texts changed: the list asks for them again.
    void InvalidateRows(int first, int last);
    // The height of every row: a line of the list's font with a little air.
    virtual int RowHeight() const;
    // The column header.
    QHeaderView* header() const { return horizontalHeader(); }

    // --- Sorting ---
    int SortIndex() const { return sortIndex_; }
    void SetSortIndex(int value);
    TSortDir SortDir() const { return sortDir_; }
    void SetSortDir(TSortDir value);
    TSortDirs SortDirs() const { return sortDirs_; }
    void SetSortDirs(TSortDirs value);
    bool ShowDragImage() const { return showDragImage_; }
    void SetShowDragImage(bool value) { showDragImage_ = value; }

    // --- Events ---
    std::function<void(TSortListView* sender, int oldIndex, int newIndex)> OnSortChange;
    std::function<void(TSortListView* sender, int column)> OnColumnClick;
    std::function<void(TSortListView* sender, int column, int newWidth)> OnColumnWidthChange;
    std::function<void(TSortListView* sender, int column, int newWidth, bool& allowChange)> OnColumnWidthChanging;
    std::function<void(TSortListView* sender, int column)> OnDividerDblClick;
    std::function<void(TSortListView* sender, int column)> OnDividerMouseDown;
    std::function<void(TSortListView* sender, int column)> OnDividerMouseUp;

    // --- The header's notices ---
    void ColClick(int column);
    void HeaderDividerDblClick(int column);
    void HeaderBeginTrack(int column);
    void HeaderTrack(int column);
    void HeaderEndTrack(int column);
    void HeaderWidthChanging(int column, int newWidth);
    void HeaderWidthChanged(int column, int width);
    // The column whose right divider lies under x (viewport coordinates of the header); -1 none.
    int DividerAt(int x) const;
    // The width when the divider drag began; -1 when none is in progress.
    int TrackWidth() const { return trackWidth_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void startDrag(Qt::DropActions supportedActions) override;
    // Gives the rows RowHeight() again (a subclass's, once it is made; the font's, on a change).
    void ApplyRowHeight();
    // Lays the list out now, scroll bars shown or hidden for their ranges. The table view and the
    // scroll area leave that to a timer, a posted event and a queued call, which after a rebuild of
    // the list come after the paint that shows the new rows, and paint the bars and the frame again.
    void SettleLayout();

private:
    void UpdateColumns();
    void SectionResized(int column, int oldSize, int newSize);

    TSortListModel* model_;
    int sortIndex_ = 0;
    TSortDir sortDir_ = sdAsc;
    TSortDirs sortDirs_{sdAsc, sdDesc};
    bool showDragImage_ = false;
    int trackWidth_ = -1;
    int tracking_ = -1;             // the column whose divider the mouse holds
    std::vector<int> knownWidths_;  // each column's width as last told
    bool settingWidth_ = false;
};

// The same list on the wide-text controls: here every list is.
using TTntSortListView = TSortListView;

}  // namespace qv
