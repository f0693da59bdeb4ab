// The grids of the text import window: the source list, whose columns are dragged or set onto the
// import items, and the item grid, which takes them and draws fixed values and unnamed columns in
// their colours. They forward what the user does to the window's commands.
#pragma once

#include <Qt>

class QObject;
class QStyledItemDelegate;
class QTableWidget;

namespace qv {

class TFileImport;

// The part's kind on the item grid's cells, for the drawing.
inline constexpr int kImportKindRole = Qt::UserRole + 1;

// The source list: a drag from it carries the column; a double click or Insert sets it.
QTableWidget* MakeImportSourceGrid(TFileImport* form);
// The item grid: takes the source list's columns dropped on an item row.
QTableWidget* MakeImportDestGrid(TFileImport* form);
// Draws the item grid's parts in their colours (ImportPartTextColour).
QStyledItemDelegate* MakeImportPartDelegate(QObject* parent);
// The look both grids share: whole rows, one at a time, not editable, no row headers.
void SetupImportGrid(QTableWidget* grid);
// The grids as a window without a file shows them: the 79 items with their empty parts, and 20
// empty columns, both disabled.
void ResetImportDestGrid(QTableWidget* grid);
void ResetImportSourceGrid(QTableWidget* grid);
// A disabled grid is drawn grey on the button colour.
void SetImportGridEnabled(QTableWidget* grid, bool enabled);

}  // namespace qv
