/*
 * Builds the two tables of the text import window and turns mouse, keyboard and drag events on
 * them into calls on the TFileImport form. A drag from the source grid carries a row number as its
 * data; the item grid reads that number back and hands it to the form with the item under the
 * pointer. The assignments themselves stay with the form, and the grids hold only the form pointer
 * and the place of the last press. The item grid needs SetupImportGrid before ResetImportDestGrid,
 * because the first hides the row header and the second shows it again.
 */
#include "dataexchange/ImportGrids.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <optional>

#include "app/shared/WorkArea.h"
#include "app/shared/EnterKey.h"
#include "dataexchange/FImport.h"
#include "app/shared/FormNames.h"
#include "app/shared/ImeMode.h"
#include "dataexchange/textmodel/ImportAssignment.h"
#include "platform/QtText.h"

namespace qv {
namespace {

using forms::U;

// The data under this format is the 0-based source row in decimal digits, so the fifth column
// travels as "4". Drags without the format are refused by the item grid.
const char* const kImportColumnMime = "application/x-quvarn-import-column";

// Fixed values in blue, unnamed columns in red; the selected row shows them in aqua and yellow.
class TImportPartDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call comes first because it fills the option, palette included, from the model and
    // would overwrite colours set earlier. A cell without kImportKindRole data reads as kind 0.
    // Where ImportPartTextColour gives no colour, the normal one stays.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto kind = static_cast<ImportPartKind>(index.data(kImportKindRole).toInt());
        if (const auto colour = ImportPartTextColour(kind, false)) option->palette.setColor(QPalette::Text, *colour);
        if (const auto colour = ImportPartTextColour(kind, true)) option->palette.setColor(QPalette::HighlightedText, *colour);
    }
};

// The source list: a drag from it carries the column; a double click or Insert sets it.
class TImportSourceGrid final : public QTableWidget {
public:
    // The form is both the Qt parent, which deletes the grid, and the receiver of its commands, so
    // it must not be null.
    explicit TImportSourceGrid(TFileImport* form) : QTableWidget(form), form_(form) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The base class makes the pressed row current, and mouseMoveEvent later takes the column
        // to drag from currentRow().
        QTableWidget::mousePressEvent(event);
        if (event->button() == Qt::LeftButton) pressPos_ = event->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A press becomes a drag only once the pointer has moved far enough, counted as horizontal
        // plus vertical distance: with a start distance of 10, a move of 6 and 3 is still a click,
        // 6 and 4 is a drag.
        if (!pressPos_ || !(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - *pressPos_).manhattanLength() < QApplication::startDragDistance()) {
            QTableWidget::mouseMoveEvent(event);
            return;
        }
        // Cleared before exec(), which blocks until the drop and may keep the button release from
        // reaching this grid. A position left behind could start a second drag from the same
        // press.
        pressPos_.reset();
        const int row = currentRow();
        if (row < 0) return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kImportColumnMime), QByteArray::number(row));
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        pressPos_.reset();
        QTableWidget::mouseReleaseEvent(event);
    }
    // The second press of a double click comes here instead of to mousePressEvent, so the
    // button still held after it starts no drag.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        pressPos_.reset();
        form_->SetOrAddCurrentColumn();
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Insert) {
            form_->SetOrAddCurrentColumn();
            return;
        }
        if (IsEnterKey(event)) {
            focusNextChild();
            return;
        }
        QTableWidget::keyPressEvent(event);
    }

private:
    TFileImport* form_;
    // Set only between a left press and its release, double click or drag start; without it no
    // move starts a drag.
    std::optional<QPoint> pressPos_;
};

// The item grid: takes the source list's columns dropped on an item row.
class TImportDestGrid final : public QTableWidget {
public:
    explicit TImportDestGrid(TFileImport* form) : QTableWidget(form), form_(form) {
        setAcceptDrops(true);
        // Drag events of a scroll area arrive at its viewport, so that must accept drops as well
        // as the grid.
        viewport()->setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    // source() is null for a drag from another program, so only a drag begun by a table widget of
    // this one passes, even if the format name matches.
    bool Accepts(const QDropEvent* event) const {
        return event->mimeData()->hasFormat(QString::fromLatin1(kImportColumnMime)) &&
               qobject_cast<QTableWidget*>(event->source()) != nullptr;
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (Accepts(event)) event->acceptProposedAction();
        else event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (!at.isValid() || !Accepts(event)) {
            event->ignore();
            return;
        }
        // Near the top the view scrolls itself back toward item 1.
        if (event->position().y() < rowHeight(0) / 2 && verticalScrollBar()->value() > 0)
            verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
        // The row under the pointer is selected during the drag, so the user sees where the column
        // would land. Items count from 1 and rows from 0: row 0 is item 1.
        form_->SelectItem(at.row() + 1);
        event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (!at.isValid() || !Accepts(event)) {
            event->ignore();
            return;
        }
        const int column = event->mimeData()->data(QString::fromLatin1(kImportColumnMime)).toInt();
        form_->DropColumn(column, at.row() + 1);
        event->acceptProposedAction();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Whole rows are selected, so Left and Right have no cell to move to and scroll the parts
        // instead. SetupImportGrid sets scrolling per item, which makes one step one column.
        QScrollBar* bar = horizontalScrollBar();
        switch (event->key()) {
        case Qt::Key_Left: bar->setValue(bar->value() - 1); return;
        case Qt::Key_Right: bar->setValue(bar->value() + 1); return;
        case Qt::Key_Delete: form_->bbtnDeleteClick(); return;
        default: break;
        }
        // Enter goes back to the source list, ready for the next column to be picked.
        if (IsEnterKey(event)) {
            form_->sgSrc->setFocus();
            return;
        }
        QTableWidget::keyPressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        const QModelIndex at = indexAt(event->position().toPoint());
        // Only an item with something assigned opens the view. A double click elsewhere does
        // nothing, but is accepted all the same.
        if (at.isValid() && form_->Assignment().Assigned(at.row() + 1)) {
            form_->pmiSetView->setEnabled(true);
            form_->pmiSetViewClick();
        }
        event->accept();
    }

private:
    TFileImport* form_;
};

}  // namespace

// The grid classes are local to this unit, so callers work with them as plain QTableWidget.
QTableWidget* MakeImportSourceGrid(TFileImport* form) { return new TImportSourceGrid(form); }

QTableWidget* MakeImportDestGrid(TFileImport* form) { return new TImportDestGrid(form); }

QStyledItemDelegate* MakeImportPartDelegate(QObject* parent) { return new TImportPartDelegate(parent); }

void SetupImportGrid(QTableWidget* grid) {
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    // Rows follow the font: a font 16 pixels high gives rows of 20.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    SetImeMode(grid, kImeClose);
}


void SetImportGridEnabled(QTableWidget* grid, bool enabled) {
    grid->setEnabled(enabled);
    QPalette p = grid->palette();
    // The colours come from the application's palette, not from the grid's own, which may still
    // hold the grey of an earlier disabling.
    const QPalette app = QApplication::palette();
    p.setColor(QPalette::Base, enabled ? app.color(QPalette::Base) : app.color(QPalette::Button));
    p.setColor(QPalette::Text, enabled ? app.color(QPalette::Text) : QColor(Qt::gray));
    grid->setPalette(p);
}

void ResetImportDestGrid(QTableWidget* grid) {
    // clear() drops items and header texts but keeps the row and column counts, so both are set
    // again below.
    grid->clear();
    // The item names are the row header, so that they stay in view while the parts scroll.
    grid->setColumnCount(kImportPartCount);
    grid->setRowCount(kImportItemCount);
    QStringList heads;
    for (int p = 1; p <= kImportPartCount; ++p) heads << U("第") + QString::number(p) + U("項目");
    grid->setHorizontalHeaderLabels(heads);
    QStringList names;
    for (int item = 1; item <= kImportItemCount; ++item) names << FromCp932(ImportItemName(item));
    grid->setVerticalHeaderLabels(names);
    grid->verticalHeader()->show();
    grid->verticalHeader()->setFixedWidth(ScaleByDpi(114, true));
    grid->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int c = 0; c < kImportPartCount; ++c) grid->setColumnWidth(c, ScaleByDpi(136, true));
    // QTableWidget::item() gives null for a cell that never got an item, so each cell gets an
    // empty one here.
    for (int item = 1; item <= kImportItemCount; ++item)
        for (int c = 0; c < kImportPartCount; ++c) grid->setItem(item - 1, c, new QTableWidgetItem);
    grid->setCurrentCell(0, 0);
    SetImportGridEnabled(grid, false);
}

void ResetImportSourceGrid(QTableWidget* grid) {
    grid->clear();
    grid->setColumnCount(2);
    grid->setHorizontalHeaderLabels({U("No"), U("ファイルの項目名")});
    grid->setColumnWidth(0, ScaleByDpi(22, true) + 8);
    grid->setColumnWidth(1, ScaleByDpi(131, true));
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setRowCount(20);
    for (int r = 0; r < 20; ++r) {
        // The number is padded to three places, so 1 and 10 line up at their last digit.
        grid->setItem(r, 0, new QTableWidgetItem(QString::asprintf("%3d", r + 1)));
        grid->setItem(r, 1, new QTableWidgetItem);
    }
    grid->setCurrentCell(0, 1);
    SetImportGridEnabled(grid, false);
}

}  // namespace qv
