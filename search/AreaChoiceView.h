// The area choice on a search form: the region drop-down and the three list boxes mirror the
// model; the user's clicks go to it. Items are drawn in two columns, the kana heading and the name.
#pragma once

#include <QObject>
#include <QStyledItemDelegate>

#include "search/AreaChoice.h"

class QComboBox;
class QListWidget;

namespace qv {

// Draws "heading TAB name" with the heading in a first column of 24 pixels (scaled by DPI).
class AreaItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class AreaChoiceView : public QObject {
    Q_OBJECT
public:
    // The controls are the form's (cbxArea, lbxTdfkn, lbxCity, lbxOhaza); the model outlives this.
    AreaChoiceView(AreaChoiceModel& model, QComboBox* cbxArea, QListWidget* lbxTdfkn, QListWidget* lbxCity,
                   QListWidget* lbxOhaza, QObject* parent = nullptr);

    // Shows the model's state in the controls.
    void Sync();

private:
    void ListClicked(int list);
    void SyncList(QListWidget* box, AreaList& list);

    AreaChoiceModel& model_;
    QComboBox* cbxArea_;
    QListWidget* boxes_[3];
    bool syncing_ = false;
    bool pending_[3] = {false, false, false};
};

}  // namespace qv
