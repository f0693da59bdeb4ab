/*
 * Builds a dialog that shows up to nine texts in a numbered, read-only grid above a close button.
 * The constructor creates the grid with all its cells and gives it a minimum size at which nothing
 * needs scrolling. SetParts then only replaces the texts of the second column, and it can be
 * called repeatedly because it writes all nine rows each time.
 */
#include "dataexchange/SetOrdVw.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/shared/AppSubForm.h"
#include "app/shared/WorkArea.h"
#include "app/shared/ImeMode.h"

namespace qv {

TSetOrderView::TSetOrderView(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("SetOrderView"));
    setProperty("helpContext", kHelpContext);
    setWindowTitle(QString::fromUtf8("セットした内容"));
    FixDialogBorder(*this);

    auto* top = new QVBoxLayout(this);
    sgSetOrder = new QTableWidget(9, 2, this);
    sgSetOrder->setObjectName(QStringLiteral("sgSetOrder"));
    sgSetOrder->setAccessibleName(QString::fromUtf8("並び順"));
    sgSetOrder->horizontalHeader()->hide();
    sgSetOrder->verticalHeader()->hide();
    sgSetOrder->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgSetOrder->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgSetOrder->setSelectionMode(QAbstractItemView::SingleSelection);
    SetImeMode(sgSetOrder, kImeClose);
    // This height sizes each row and, times nine, the grid's minimum height. Both scroll bars are
    // off, so the two must stay in step.
    const int rowHeight = fontMetrics().height() + 4;
    sgSetOrder->verticalHeader()->setDefaultSectionSize(rowHeight);
    sgSetOrder->setColumnWidth(0, fontMetrics().horizontalAdvance(QStringLiteral(" 99")) + 8);
    sgSetOrder->setColumnWidth(1, ScaleByDpi(315, true));
    for (int r = 0; r < 9; ++r) {
        // The first column is the fixed one: numbers only, never selected.
        auto* number = new QTableWidgetItem(QStringLiteral(" %1").arg(r + 1));
        number->setFlags(Qt::ItemIsEnabled);
        number->setBackground(palette().button());
        sgSetOrder->setItem(r, 0, number);
        // SetParts uses item(r, 1) unchecked, and QTableWidget returns null for a cell that was
        // never given an item.
        sgSetOrder->setItem(r, 1, new QTableWidgetItem);
    }
    sgSetOrder->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgSetOrder->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgSetOrder->setMinimumSize(sgSetOrder->columnWidth(0) + sgSetOrder->columnWidth(1) + 2 * sgSetOrder->frameWidth(),
                               9 * rowHeight + 2 * sgSetOrder->frameWidth());
    top->addWidget(sgSetOrder);

    auto* row = new QHBoxLayout;
    row->addStretch();
    btnClose = new QPushButton(QString::fromUtf8("閉じる"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    row->addWidget(btnClose);
    top->addLayout(row);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetOrderView::SetParts(const QStringList& parts) {
    // Three parts fill rows 0 to 2 and blank rows 3 to 8, so no earlier text stays. Parts after
    // the ninth are not shown.
    for (int r = 0; r < 9; ++r) sgSetOrder->item(r, 1)->setText(r < parts.size() ? parts[r] : QString());
}

}  // namespace qv
