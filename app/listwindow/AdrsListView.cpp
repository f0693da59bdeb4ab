/*
 * Draws two widgets: a status bar with bevelled panels and an address list that paints its own
 * rows. The list fetches a row's texts from a callback on first need, caches them with their pixel
 * widths and widens the per-column fit widths as it goes. Column widths live in external slots; a
 * guard flag keeps the code's own width changes from being written back there. Selection changes
 * from Qt are passed on to a row index, which painting then asks for a row's state. A change of
 * columns, rows or font empties the text cache, because the cached entries follow the column
 * order, the row numbers and the font.
 */
#include "app/listwindow/AdrsListView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QItemSelection>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

#include "app/shared/AppSubForm.h"
#include "app/shared/WorkArea.h"
#include "platform/QtText.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

using ::qv::forms::U;

}  // namespace

int TextExtent(const QFontMetrics& metrics, const QString& text) {
    // Whole pixels rounded up: the rounded advance can be a fraction short of the drawn text, and
    // a text given exactly its rounded advance is cut by a character.
    return static_cast<int>(std::ceil(QFontMetricsF(metrics).horizontalAdvance(text)));
}

// Measures a run of each digit and keeps the widest, since digits need not be equally wide in a
// proportional font. For three digits it tries "000", "111" and so on up to "999".
int DigitsExtent(const QFontMetrics& metrics, int digits) {
    int widest = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d) widest = std::max(widest, TextExtent(metrics, QString(digits, QChar(d))));
    return widest;
}

namespace {

// Panel widths at 96 dpi; panel 0 takes what the others leave, less the size grip's corner.
constexpr std::array<int, TStatusBar::kPanelCount> kPanelWidths = {0, 76, 84, 108, 108, 50};
constexpr int kGripCorner = 16;
constexpr int kPanelGap = 2;
// Between a panel's edge and its text: the gap, the bevel on both sides and the text's own air.
constexpr int kPanelTextFrame = kPanelGap + 2 + 4;

// The widest texts a panel shows: the coloured panels' words, the counts' captions followed by up to
// six digits. A panel is never narrower than these in the font in use.
struct PanelContent {
    std::vector<const char*> texts;  // UTF-8
    int digits;                      // digits that follow each text
};

// The entries stand in panel order, parallel to kPanelWidths. An entry without texts sets no
// minimum, so MinimumPanelWidth falls back to the scaled table width.
const std::array<PanelContent, TStatusBar::kPanelCount>& PanelContents() {
    static const std::array<PanelContent, TStatusBar::kPanelCount> contents = {{
        {{}, 0},
        {{"管理者モード"}, 0},
        {{"重複表示無効", "絞り込み無効", "重複表示中", "絞り込み中"}, 0},
        {{"選択件数： "}, 6},
        {{"表示件数： "}, 6},
        {{}, 0},
    }};
    return contents;
}

// Colour of a symbol's cached "mark,$BBGGRR" text (the BGR integer as eight hex digits).
QColor SymbolColor(const QString& cell) {
    // The colour starts two characters after the comma, past the "$". For "A,$000000FF" the hex
    // part reads 0xFF; the lowest byte is red, so the result is QColor(255, 0, 0). A cell without
    // a comma or with unreadable digits gives black.
    const int comma = cell.indexOf(u',');
    bool ok = false;
    const unsigned bgr = comma >= 0 ? cell.mid(comma + 2).toUInt(&ok, 16) : 0;
    if (!ok) return QColor(Qt::black);
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

// The part before the first comma is what gets drawn and measured; a cell without a comma is taken
// whole as the mark.
QString SymbolMark(const QString& cell) {
    const int comma = cell.indexOf(u',');
    return comma >= 0 ? cell.left(comma) : cell;
}

// Gives the horizontal part only; DrawRow adds the vertical centring. An unknown code falls back
// to left.
Qt::Alignment AlignmentOf(int code) {
    switch (code) {
        case kAlignCenter: return Qt::AlignHCenter;
        case kAlignRight: return Qt::AlignRight;
        default: return Qt::AlignLeft;
    }
}

}  // namespace

// ----- Status bar ---------------------------------------------------------------------------------

std::optional<TStatusBar::PanelLook> AdminModePanel(bool adminMode) {
    // An empty optional stands for a panel without fill or text: paintEvent then leaves just the
    // bevel and PanelText returns an empty string.
    if (!adminMode) return std::nullopt;
    return TStatusBar::PanelLook{QColor(255, 191, 191), U("管理者モード")};
}

// duplicateOn matters only for whether anything is shown at all; the row is then picked by the
// other two flags. With duplicateOn alone set, the lookup is for disabled = false, items = false,
// which gives the third row.
std::optional<TStatusBar::PanelLook> NarrowDownPanel(bool disableChecked, bool hasItems, bool duplicateOn) {
    if (!hasItems && !duplicateOn && !disableChecked) return std::nullopt;
    struct Row {
        bool disabled, items;
        int r, g, b;
        const char* text;
    };
    static constexpr Row kRows[] = {
        {true, false, 143, 191, 191, "重複表示無効"},
        {true, true, 143, 191, 143, "絞り込み無効"},
        {false, false, 175, 255, 255, "重複表示中"},
        {false, true, 175, 255, 175, "絞り込み中"},
    };
    for (const Row& row : kRows) {
        if (row.disabled == disableChecked && row.items == hasItems)
            return TStatusBar::PanelLook{QColor(row.r, row.g, row.b), U(row.text)};
    }
    // Not reached in practice: the four rows cover both values of both flags.
    return std::nullopt;
}

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {
    setObjectName("stbarInfo");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    LayoutPanels();
}

// An index out of range is ignored, and an unchanged text causes no repaint. Text stored for
// panels 1 and 2 is not displayed, because those two take their content from Look.
void TStatusBar::SetPanelText(int panel, const QString& text) {
    if (panel < 0 || panel >= kPanelCount || texts_[static_cast<std::size_t>(panel)] == text) return;
    texts_[static_cast<std::size_t>(panel)] = text;
    update();
}

QString TStatusBar::PanelText(int panel) const {
    if (panel < 0 || panel >= kPanelCount) return {};
    if (panel == 1 || panel == 2) {
        const auto look = Look(panel);
        return look ? look->text : QString();
    }
    return texts_[static_cast<std::size_t>(panel)];
}

// The callback is asked on every call and its answer is not kept, so a change of the state behind
// it becomes visible only with the next repaint.
std::optional<TStatusBar::PanelLook> TStatusBar::Look(int panel) const {
    if ((panel != 1 && panel != 2) || !ownerDraw_) return std::nullopt;
    return ownerDraw_(panel);
}

// Takes the larger of the scaled table width and the widest text with its digits and frame. At 96
// dpi, a caption of 100 pixels with digits of 42 needs 142 + 8 = 150, which wins over a table
// width of 108.
int TStatusBar::MinimumPanelWidth(int panel) const {
    if (panel < 0 || panel >= kPanelCount) return 0;
    const PanelContent& content = PanelContents()[static_cast<std::size_t>(panel)];
    const int digits = content.digits > 0 ? DigitsExtent(fontMetrics(), content.digits) : 0;
    int widest = 0;
    for (const char* text : content.texts) widest = std::max(widest, TextExtent(fontMetrics(), U(text)) + digits);
    const int scaled = ScaleByDpi(kPanelWidths[static_cast<std::size_t>(panel)], true);
    return widest > 0 ? std::max(scaled, widest + kPanelTextFrame) : scaled;
}

int TStatusBar::PanelWidth(int panel) const {
    return panel >= 0 && panel < kPanelCount ? widths_[static_cast<std::size_t>(panel)] : 0;
}

QSize TStatusBar::sizeHint() const { return QSize(200, fontMetrics().height() + 8); }

// Panels 1 to 4 get their minimum, panel 0 the rest less the grip corner, and panel 5 whatever
// remains. At 96 dpi with a width of 600 and minimums of 76, 84, 108 and 108, fixed is 376, panel
// 0 gets 600 - 376 - 16 = 208 and panel 5 gets 16. In a bar too narrow for the fixed panels,
// panels 0 and 5 shrink to zero and the others run past the right edge.
void TStatusBar::LayoutPanels() {
    int fixed = 0;
    for (int p = 1; p <= 4; ++p) {
        widths_[static_cast<std::size_t>(p)] = MinimumPanelWidth(p);
        fixed += widths_[static_cast<std::size_t>(p)];
    }
    widths_[0] = std::max(0, width() - fixed - ScaleByDpi(kGripCorner, true));
    // Needs widths_[0] to be set already, as the last panel is the remainder after all the others.
    widths_[5] = std::max(0, width() - widths_[0] - fixed);
}

void TStatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutPanels();
}

void TStatusBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The minimum widths are measured in the current font, so they have to be worked out again
    // before the repaint.
    if (event->type() == QEvent::FontChange) {
        LayoutPanels();
        update();
    }
}

void TStatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    int x = 0;
    for (int panel = 0; panel < kPanelCount; ++panel) {
        const int w = widths_[static_cast<std::size_t>(panel)];
        const QRect outer(x, 1, std::max(0, w - kPanelGap), height() - 2);
        // Advanced before the break and the continue below, so that a panel that ends its pass
        // early still moves the next one along.
        x += w;
        if (panel == kPanelCount - 1) break;  // blank, no bevel
        qDrawShadePanel(&p, outer, palette(), true, 1);
        const QRect inner = outer.adjusted(1, 1, -1, -1);
        if (panel == 1 || panel == 2) {
            if (const auto look = Look(panel)) {
                // Fills only the area inside the one-pixel bevel, which would otherwise be painted
                // over.
                p.fillRect(inner, look->fill);
                p.setPen(palette().color(QPalette::WindowText));
                p.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, look->text);
            }
            continue;
        }
        p.setPen(palette().color(QPalette::WindowText));
        const QRect textRect = inner.adjusted(2, 0, -2, 0);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(texts_[static_cast<std::size_t>(panel)], Qt::ElideRight, textRect.width()));
    }
}

// ----- The list -----------------------------------------------------------------------------------

TAdrsListView::TAdrsListView(QWidget* parent) : TSortListView(parent) {
    setObjectName("lvAddress");
    ApplyRowHeight();
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // TopRow and PutRowOnTop use the vertical scroll bar's value as a row number, which holds only
    // while scrolling goes by item.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setDragEnabled(false);
    setTextElideMode(Qt::ElideRight);
    // No sorting by the header: no mark, no reaction to a click.
    SetSortDirs({sdNone});
    header()->setSectionsClickable(false);
    // Without this the header would hold columns at the style's minimum size, and a narrower width
    // stored in a slot could not be shown.
    header()->setMinimumSectionSize(0);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit columnMenuRequested(header()->mapToGlobal(pos)); });

    // Both the text callback and the drawing callback end in FetchRow, so whichever runs first for
    // a row fills the cache for the other.
    OnData = [this](int row, int column) { return DisplayText(row, column); };
    OnDrawRow = [this](QPainter* painter, const QStyleOptionViewItem& option, int row) {
        DrawRow(painter, option, row);
        return true;
    };
    OnColumnWidthChange = [this](TSortListView*, int column, int width) { ColumnWidthChanged(column, width); };
    OnDividerDblClick = [this](TSortListView*, int column) { FitColumn(column); };
}

TAdrsListView::~TAdrsListView() = default;

int TAdrsListView::Margin() const { return ScaleByDpi(6, true); }

// A line of text with a little air above and below, as the system's report lists have it.
int TAdrsListView::RowHeight() const { return fontMetrics().height() + ScaleByDpi(4, true); }

int TAdrsListView::TextWidth(const QString& text) const { return TextExtent(fontMetrics(), text); }

// Only the row number column has a floor: room for kRowNumberDigits of the widest digit plus a
// margin on both sides. Other columns may shrink to zero.
int TAdrsListView::MinimumColumnWidth(int columnId) const {
    return columnId == kColRowNumber ? DigitsExtent(fontMetrics(), kRowNumberDigits) + 2 * Margin() : 0;
}

// Raises the width for display only. With 20 stored and a minimum of 44 the column appears 44 wide
// while the slot keeps 20, so a smaller font can bring the narrower width back.
int TAdrsListView::ShownWidth(int columnId, int storedWidth) const {
    return std::max(storedWidth, MinimumColumnWidth(columnId));
}

void TAdrsListView::SetSearchWord(const QString& word) {
    if (searchWord_ == word) return;
    searchWord_ = word;
    viewport()->update();
}

void TAdrsListView::SetTinted(bool tinted, QColor tint) {
    tinted_ = tinted;
    tint_ = tint;
    viewport()->update();
}

// Rebuilds the columns from the visible slots, together with four vectors that run parallel to
// them. These are indexed by shown column, not by slot: if slot 1 is hidden, shown column 1
// belongs to slot 2, and shownColumns_ holds that mapping. The vectors must stay equally long,
// since FetchRow and DrawRow use one index for several of them.
void TAdrsListView::BuildColumns() {
    // Read before the columns are cleared, because the count is set to zero further down and the
    // row index still has to hear of the lost selection.
    const bool hadSelection = selectedCount_ > 0;
    // While set, ColumnWidthChanged returns at once, so widths raised by ShownWidth or set in
    // passing do not overwrite the slots.
    applyingWidths_ = true;
    ClearColumns();
    shownColumns_.clear();
    columnIds_.clear();
    alignments_.clear();
    fitWidths_.clear();
    if (slots_) {
        for (int slot = 0; slot < kAdrsListColumnCount; ++slot) {
            const TAdrsListColumn& c = (*slots_)[static_cast<std::size_t>(slot)];
            if (!c.Visible) continue;
            const TAdrsListColumnDef* def = AdrsListColumn(c.Item);
            const QString caption = FromCp932(ColumnCaption(c.Item));
            shownColumns_.push_back(slot);
            columnIds_.push_back(c.Id);
            alignments_.push_back(def ? def->Alignment : kAlignLeft);
            // The fit width starts at the caption's and only grows from there, as FetchRow meets
            // wider texts.
            fitWidths_.push_back(TextWidth(caption) + 2 * Margin());
            AddColumn(caption, ShownWidth(c.Id, c.Width), AlignmentOf(alignments_.back()));
        }
    }
    applyingWidths_ = false;
    // Clearing the columns emptied Qt's selection without a word: the cache follows.
    selectedCount_ = 0;
    rowCache_.clear();
    if (hadSelection && rows_) rows_->SelectItemChanged(-1, false);
}

// Sets the fit widths back to the captions alone. Rows still in the cache do not widen them again,
// because FetchRow skips those; after ClearCellTexts they are measured anew.
void TAdrsListView::MeasureColumns() {
    for (std::size_t col = 0; col < fitWidths_.size(); ++col) {
        const QString caption = model()->headerData(static_cast<int>(col), Qt::Horizontal, Qt::DisplayRole).toString();
        fitWidths_[col] = TextWidth(caption) + 2 * Margin();
    }
}

// The texts are fetched again when the next paint or query needs them. The fit widths stay as they
// are.
void TAdrsListView::ClearCellTexts() {
    rowCache_.clear();
    viewport()->update();
}

void TAdrsListView::ApplyWidths() {
    if (!slots_) return;
    applyingWidths_ = true;
    for (std::size_t col = 0; col < shownColumns_.size(); ++col)
        SetColumnWidth(static_cast<int>(col),
                       ShownWidth(columnIds_[col], (*slots_)[static_cast<std::size_t>(shownColumns_[col])].Width));
    applyingWidths_ = false;
}

// The user's change of a width: the slot keeps it.
void TAdrsListView::ColumnWidthChanged(int column, int width) {
    // The last test also covers a column for which shownColumns_ has no entry, which would
    // otherwise be read out of bounds.
    if (applyingWidths_ || !slots_ || column < 0 || column >= static_cast<int>(shownColumns_.size())) return;
    (*slots_)[static_cast<std::size_t>(shownColumns_[static_cast<std::size_t>(column)])].Width = width;
    viewport()->update();
}

// Fits to the widest text among the rows fetched so far, not among all rows, so the result can
// grow after scrolling.
void TAdrsListView::FitColumn(int column) {
    if (column < 0 || column >= static_cast<int>(fitWidths_.size())) return;
    const int width = fitWidths_[static_cast<std::size_t>(column)];
    SetColumnWidth(column, width);
    // Called directly so that the slot gets the width whether or not SetColumnWidth reports the
    // change itself.
    ColumnWidthChanged(column, width);
}

void TAdrsListView::changeEvent(QEvent* event) {
    TSortListView::changeEvent(event);
    // The No. column's least width follows the font, and so do the widths of the texts kept.
    if (event->type() == QEvent::FontChange) {
        rowCache_.clear();
        ApplyWidths();
    }
}

bool TAdrsListView::IsRowCached(int row) const {
    return row >= 0 && row < rowCount_ && rowCache_.contains(row);
}

// Fills the cache for one row and does nothing if it is already there, so callers may call it
// freely. The source gets the column ids and must return its cells in that order; if it returns
// fewer, the remaining columns are empty.
void TAdrsListView::FetchRow(int row) {
    if (row < 0 || row >= rowCount_ || IsRowCached(row) || !rows_ || !cellSource_) return;
    const auto cells = cellSource_(rows_->GetRecNo(row), row, columnIds_);
    // Nothing is cached in this case, so the source is asked again the next time the row is
    // needed.
    if (!cells) return;  // the entry is gone: the row is drawn empty
    std::vector<CachedCell> texts;
    texts.reserve(columnIds_.size());
    for (std::size_t col = 0; col < columnIds_.size(); ++col) {
        QString text = col < cells->size() ? QString::fromStdU16String((*cells)[col]) : QString();
        // A symbol is measured by its mark alone, since the colour part behind the comma is never
        // drawn.
        const int width = TextWidth(columnIds_[col] == kColSymbol ? SymbolMark(text) : text);
        // With a margin of 6, a text of 50 pixels needs 62; a fit width of 40 is raised to that,
        // one of 80 stays.
        if (width + 2 * Margin() > fitWidths_[col]) fitWidths_[col] = width + 2 * Margin();
        texts.push_back({std::move(text), width});
    }
    rowCache_[row] = std::move(texts);
}

// Returns the cell as cached, so a symbol still carries its colour part; DisplayText is the one
// that strips it. A row that cannot be fetched or a column out of range gives an empty string.
QString TAdrsListView::CellText(int row, int column) {
    FetchRow(row);
    if (!IsRowCached(row)) return {};
    const auto& texts = rowCache_.at(row);
    return column >= 0 && column < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(column)].text : QString();
}

QString TAdrsListView::DisplayText(int row, int column) {
    const QString text = CellText(row, column);
    const bool symbol = column >= 0 && column < static_cast<int>(columnIds_.size()) &&
                        columnIds_[static_cast<std::size_t>(column)] == kColSymbol;
    return symbol ? SymbolMark(text) : text;
}

// Paints the whole row in one go: background, then the cells, then the focus frame on top. If the
// row could not be fetched, the background and the frame are still drawn.
void TAdrsListView::DrawRow(QPainter* painter, const QStyleOptionViewItem& option, int row) {
    FetchRow(row);

    // The row index decides when there is one; selectionChanged keeps it in step with Qt's
    // selection.
    const bool selected = rows_ ? rows_->IsSelected(row) : selectionModel()->isRowSelected(row, QModelIndex());
    // Spans all columns, not just the visible part or one cell. Scrolled right by 30 with columns
    // 500 wide in total, it runs from -30 to 470, so the frame's left and right edges scroll along
    // with the columns.
    const QRect bounds(-horizontalOffset(), option.rect.top(), header()->length(), option.rect.height());
    const QPalette& pal = palette();
    const QColor under = selected ? pal.color(QPalette::Highlight) : tinted_ ? tint_ : pal.color(QPalette::Base);
    painter->fillRect(bounds, under);

    if (IsRowCached(row)) {
        const auto& texts = rowCache_.at(row);
        const int margin = Margin();
        // The palette's text colour is made for its base, not for the tint (light text of a dark
        // palette on the pale green): the row's text keeps a colour that reads on what it lies on.
        const QColor plain = selected ? pal.color(QPalette::HighlightedText) : ReadableColour(pal.color(QPalette::Text), under);
        const QColor marked = selected ? QColor(255, 255, 0) : ReadableColour(QColor(0, 0, 255), under);
        for (std::size_t col = 0; col < texts.size(); ++col) {
            const QString& text = texts[col].text;
            if (text.isEmpty()) continue;
            const int c = static_cast<int>(col);
            const int left = header()->sectionViewportPosition(c);
            const QRect textRect(left + margin, bounds.top(), header()->sectionSize(c) - 2 * margin, bounds.height());
            QString shown = text;
            QColor colour;
            // A symbol keeps its own colour on a selected row too and takes no part in the search
            // marking.
            if (columnIds_[col] == kColSymbol) {
                shown = SymbolMark(text);
                colour = SymbolColor(text);
            } else {
                // One case-sensitive match anywhere in the cell colours the whole cell, not just
                // the matching part.
                colour = !searchWord_.isEmpty() && text.contains(searchWord_, Qt::CaseSensitive) ? marked : plain;
            }
            painter->setPen(colour);
            const int room = std::max(0, textRect.width());
            // The cached width spares eliding a text that fits. It is valid only for the font it
            // was measured in, which is why a font change empties the cache.
            painter->drawText(textRect, AlignmentOf(alignments_[col]) | Qt::AlignVCenter | Qt::TextSingleLine,
                              texts[col].width <= room ? shown : fontMetrics().elidedText(shown, Qt::ElideRight, room, Qt::TextSingleLine));
        }
    }

    if (hasFocus() && currentIndex().isValid() && currentIndex().row() == row) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = bounds;
        focus.backgroundColor = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
}

void TAdrsListView::mousePressEvent(QMouseEvent* event) {
    // A press while no row is selected selects the focused row first.
    if (ItemCount() > 0 && selectedCount_ == 0) {
        const int focused = FocusedRow();
        if (focused >= 0) SetRowSelected(focused, true);
    }
    TSortListView::mousePressEvent(event);
    // Emitted after the base handler, so that the selection already reflects the press when the
    // menu is asked for.
    if (event->button() == Qt::RightButton) emit rowMenuRequested(event->globalPosition().toPoint());
}

void TAdrsListView::mouseDoubleClickEvent(QMouseEvent* event) {
    TSortListView::mouseDoubleClickEvent(event);
    const QModelIndex at = indexAt(event->position().toPoint());
    // A double click below the last row has no valid index and is not reported.
    if (at.isValid() && event->button() == Qt::LeftButton) emit rowDoubleClicked(at.row());
}

// Hands every change of the selection to the row index as row ranges: deselected ones first, so
// that the cache ends exactly as the selection is.
void TAdrsListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    TSortListView::selectionChanged(selected, deselected);
    if (!rows_) {
        // Without a row index there is nothing to compare old states with, so the count comes
        // straight from Qt.
        selectedCount_ = static_cast<int>(selectionModel()->selectedRows().size());
        return;
    }
    // Turns a selection into sorted row ranges that do not overlap or touch, so that each row is
    // counted once even if Qt reports it in several ranges. (3,5), (0,2), (4,7) are sorted to
    // (0,2), (3,5), (4,7) and merged to (0,7).
    auto rowRanges = [](const QItemSelection& selection) {
        std::vector<std::pair<int, int>> ranges;
        for (const QItemSelectionRange& r : selection) ranges.emplace_back(r.top(), r.bottom());
        std::sort(ranges.begin(), ranges.end());
        std::vector<std::pair<int, int>> merged;
        for (const auto& r : ranges) {
            if (!merged.empty() && r.first <= merged.back().second + 1) merged.back().second = std::max(merged.back().second, r.second);
            else merged.push_back(r);
        }
        return merged;
    };
    for (const auto& [top, bottom] : rowRanges(deselected)) {
        // Counts before StateRangeChanged, while IsSelected still gives the old state. Only rows
        // that really change count: selecting 2 to 5 with row 3 already selected adds 3, not 4.
        for (int i = top; i <= bottom; ++i) selectedCount_ -= rows_->IsSelected(i) ? 1 : 0;
        rows_->StateRangeChanged(top, bottom, false);
    }
    for (const auto& [top, bottom] : rowRanges(selected)) {
        for (int i = top; i <= bottom; ++i) selectedCount_ += rows_->IsSelected(i) ? 0 : 1;
        rows_->StateRangeChanged(top, bottom, true);
    }
}

int TAdrsListView::TopRow() const {
    return ItemCount() > 0 ? verticalScrollBar()->value() : -1;
}

// A row out of range is clamped to the first or last one, and an empty list is left alone. The
// scroll bar limits the value to its own maximum, so a row near the end may come to stand below
// the top.
void TAdrsListView::PutRowOnTop(int row) {
    const int count = ItemCount();
    if (count == 0) return;
    verticalScrollBar()->setValue(std::clamp(row, 0, count - 1));
}

// Starts over with a new number of rows; a negative count is taken as zero. The cache and
// rowCount_ are renewed before SetItemCount, so that a text asked for during the reset is not
// answered from the old rows.
void TAdrsListView::ResetRows(int count) {
    selectedCount_ = 0;
    rowCache_.clear();
    rowCount_ = std::max(0, count);
    // A reset of the rows puts the header back to default sizes: the slots' widths come back.
    applyingWidths_ = true;
    SetItemCount(std::max(0, count));
    applyingWidths_ = false;
    ApplyWidths();
    SettleLayout();
    // Clears a selection the row index still holds from before the reset, since Qt's own selection
    // is gone by now.
    if (rows_ && rows_->GetSelectedIndex() >= 0) rows_->SelectItemChanged(-1, false);
}

int TAdrsListView::FocusedRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Adds or removes one whole row and leaves the other rows' selection as it is. The change reaches
// the row index and the count through selectionChanged. A row that does not exist is ignored.
void TAdrsListView::SetRowSelected(int row, bool selected) {
    const QModelIndex at = model()->index(row, 0);
    if (!at.isValid()) return;
    selectionModel()->select(at, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                     QItemSelectionModel::Rows);
}

void TAdrsListView::FocusRow(int row) {
    const QModelIndex at = model()->index(row, 0);
    // NoUpdate moves the focus without touching the selection.
    if (at.isValid()) selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
}

void TAdrsListView::ScrollIntoView(int row) {
    const QModelIndex at = model()->index(row, 0);
    if (!at.isValid()) return;
    // scrollTo aims at the cell in column 0 and could scroll the view sideways to reach it;
    // putting the old value back leaves only the vertical move.
    const int h = horizontalScrollBar()->value();
    scrollTo(at, QAbstractItemView::EnsureVisible);
    horizontalScrollBar()->setValue(h);
}

}  // namespace qv
