#include "printmodel/LimitedScrollBox.h"

#include <QScrollBar>

namespace qv {

TLimitedScrollBox::TLimitedScrollBox(QWidget* parent) : QScrollArea(parent) {
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

// QScrollArea moves to the newly focused child here; the focus moves, the view does not.
bool TLimitedScrollBox::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

}  // namespace qv
