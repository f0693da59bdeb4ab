// The address list's widgets: the list lvAddress, a virtual report over the row index whose every
// row the program draws itself, and the six-panel status bar stbarInfo.
//
// The list holds no entries: it knows the row count, asks for a row's cell texts the first time
// the row is needed and keeps them until the next refresh (RowCache). Its columns are the visible
// slots of the user's column settings, in slot order; a width the user drags goes back into the
// slot. Qt's selection model is the list's selection; every change of it is handed to the row
// index as exact ranges, so the row index's selection cache is always the selection itself.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QString>
#include <QWidget>

#include "app/books/AdrsListDefs.h"
#include "app/books/RowIndex.h"
#include "app/widgets/SortListView.h"

class QFontMetrics;
class QItemSelection;

namespace qv {

// Width in whole pixels that shows text uncut in the font of metrics.
int TextExtent(const QFontMetrics& metrics, const QString& text);
// Width of the widest number of that many digits.
int DigitsExtent(const QFontMetrics& metrics, int digits);

// ----- Status bar ---------------------------------------------------------------------------------

class TStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanelCount = 6;

    // What an owner-drawn panel shows: a fill colour and a centred text.
    struct PanelLook {
        QColor fill;
        QString text;
        bool operator==(const PanelLook&) const = default;
    };
    // Asked at every paint for the owner-drawn panels 1 and 2; nullopt leaves the panel blank.
    using OwnerDraw = std::function<std::optional<PanelLook>(int panel)>;

    explicit TStatusBar(QWidget* parent = nullptr);

    void SetPanelText(int panel, const QString& text);
    QString PanelText(int panel) const;
    void SetOwnerDraw(OwnerDraw draw) { ownerDraw_ = std::move(draw); }
    std::optional<PanelLook> Look(int panel) const;
    int PanelWidth(int panel) const;
    // The width a panel has at least: its stored width, or more when its widest text needs more in
    // the font in use (the counts up to six digits).
    int MinimumPanelWidth(int panel) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void LayoutPanels();

    std::array<QString, kPanelCount> texts_;
    std::array<int, kPanelCount> widths_{};
    OwnerDraw ownerDraw_;
};

// Panel 1: the administrator mode.
std::optional<TStatusBar::PanelLook> AdminModePanel(bool adminMode);
// Panel 2: the narrow-down state; blank unless a condition has items, the duplicate display is on
// or the two are switched off.
std::optional<TStatusBar::PanelLook> NarrowDownPanel(bool disableChecked, bool hasItems, bool duplicateOn);

// ----- The list -----------------------------------------------------------------------------------

// The cell texts of one row for the given column Ids; nullopt when the entry is not found.
using CellSource = std::function<std::optional<std::vector<std::u16string>>(std::int32_t recNo, int row,
                                                                            const std::vector<int>& columnIds)>;

// The address list on the sortable list view, with its sorting switched off: the rows come in the
// order of the row index, and a header click does nothing.
class TAdrsListView : public TSortListView, public IRowView {
    Q_OBJECT
public:
    explicit TAdrsListView(QWidget* parent = nullptr);
    ~TAdrsListView() override;

    // What the list shows: the row index, the column slots (widths written back on user changes)
    // and where the cell texts come from.
    void SetRowIndex(TRowIndex* rows) { rows_ = rows; }
    void SetColumnSlots(std::array<TAdrsListColumn, kAdrsListColumnCount>* columns) { slots_ = columns; }
    void SetCellSource(CellSource source) { cellSource_ = std::move(source); }
    // The word whose occurrences are drawn in colour; empty marks nothing.
    void SetSearchWord(const QString& word);
    // Whether unselected rows take the list colour gBGColor (the entry editor shows a list row).
    void SetTinted(bool tinted, QColor tint);

    // Rebuilds the columns from the visible slots, with their widths and captions.
    void BuildColumns();
    // Recomputes the fit widths from the captions, keeping the columns.
    void MeasureColumns();
    // Forgets every fetched row, so that each is fetched again.
    void ClearCellTexts();

    // The slot of each list column, in display order.
    const std::vector<int>& ShownColumns() const { return shownColumns_; }
    // For each list column the width a divider double click gives.
    const std::vector<int>& FitWidths() const { return fitWidths_; }
    // Text of a cell as cached; the row is fetched when it is not yet.
    QString CellText(int row, int column);
    // The text a cell shows: the symbol column's mark without its colour.
    QString DisplayText(int row, int column);
    bool IsRowCached(int row) const;
    // The margin on each side of a cell text, in screen pixels.
    int Margin() const;
    // Digits the No. column always has room for.
    static constexpr int kRowNumberDigits = 6;
    // The least width a column of that Id is shown with in the font in use (0: no least width).
    int MinimumColumnWidth(int columnId) const;
    // The width a column is shown with: the stored width, or its least width when that is more.
    int ShownWidth(int columnId, int storedWidth) const;
    // The height of every row.
    int RowHeight() const override;

    // The first row the list shows, -1 when empty; PutRowOnTop brings row back to the top.
    int TopRow() const;
    void PutRowOnTop(int row);
    // The divider double click of a column: its fit width, which its slot takes too.
    void FitColumn(int column);

    // IRowView
    void ResetRows(int count) override;
    int SelectedCount() const override { return selectedCount_; }
    int FocusedRow() const override;
    void SetRowSelected(int row, bool selected) override;
    void FocusRow(int row) override;
    void ScrollIntoView(int row) override;

signals:
    void rowMenuRequested(const QPoint& globalPos);
    void columnMenuRequested(const QPoint& globalPos);
    void rowDoubleClicked(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void FetchRow(int row);
    void DrawRow(QPainter* painter, const QStyleOptionViewItem& option, int row);
    void ColumnWidthChanged(int column, int width);
    void ApplyWidths();
    int TextWidth(const QString& text) const;

    TRowIndex* rows_ = nullptr;
    std::array<TAdrsListColumn, kAdrsListColumnCount>* slots_ = nullptr;
    CellSource cellSource_;
    std::vector<int> shownColumns_;
    std::vector<int> columnIds_;
    std::vector<int> alignments_;
    std::vector<int> fitWidths_;
    // A cell of a drawn row: its text, and the width of what it shows in the list's font, so that
    // a text that fits is drawn without being measured again to be cut short.
    struct CachedCell {
        QString text;
        int width = 0;
    };
    // The cells of the rows drawn so far, by row; only those rows, since a book of 100,000 rows
    // would otherwise fill megabytes of fresh memory at every reset that no one looks at.
    std::unordered_map<int, std::vector<CachedCell>> rowCache_;
    int rowCount_ = 0;
    QString searchWord_;
    bool tinted_ = false;
    QColor tint_;
    int selectedCount_ = 0;
    bool applyingWidths_ = false;
};

}  // namespace qv
