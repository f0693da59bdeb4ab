// Pieces the route forms share: their station lists (full rows, read only, columns of fixed
// width that also fit their contents) and the radio captions drawn in the chosen colours.
#pragma once

#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>

#include <QColor>
#include <QList>
#include <QString>

class QEvent;
class QObject;
class QRadioButton;
class QTreeWidget;
class QWidget;

namespace qv {

// A list named name with the columns given as (caption, design width). One row is chosen at a time.
QTreeWidget* MakeRouteList(QWidget* parent, const char* name, std::initializer_list<std::pair<const char*, int>> columns,
                           bool header = true);

// Adds a row of texts (CP932) and gives its index.
int AddRouteRow(QTreeWidget* list, std::initializer_list<std::string_view> cp932Texts);

// The chosen row, -1 none.
int SelectedRow(const QTreeWidget* list);
// Selects row (and makes it current); -1 clears the selection.
void SelectRow(QTreeWidget* list, int row);

// The checked button's caption in checked, the others' in unchecked.
void PaintRadioCaptions(const QList<QRadioButton*>& group, const QColor& checked, const QColor& unchecked);

// Calls handler for Enter pressed in watched, which consumes the key (the handler runs on the
// GUI thread, and returns nothing).
void OnEnterKey(QWidget* watched, std::function<void()> handler);

}  // namespace qv
