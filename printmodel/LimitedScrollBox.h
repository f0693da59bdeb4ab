// The scroll box of the paper previews: it never scrolls by itself to bring a focused child into
// view, so the user's scroll position stays while controls on the paper take the focus. Its scroll
// bars step by 20 pixels.
#pragma once

#include <QScrollArea>

namespace qv {

class TLimitedScrollBox : public QScrollArea {
public:
    explicit TLimitedScrollBox(QWidget* parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
};

}  // namespace qv
