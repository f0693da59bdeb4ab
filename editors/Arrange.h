// The arrangement commands of the print editors over the document: centring on the paper, equal
// spacing, aligning and sizing to the current object, the drawing order and the default layout of
// the fixed frames, with their enabling. Each records one undoable action and marks the document
// modified; the window repaints.
#pragma once

#include "editors/document/PrintDocument.h"

namespace qv {

enum class PaperCentre : std::uint8_t { Vertical = 0, Horizontal = 1, Both = 2 };
enum class EqualSpacing : std::uint8_t { PaperH = 0, PaperV = 1, EndsH = 2, EndsV = 3 };
enum class AlignTo : std::uint8_t { Top, Bottom, Right, Left, CentreV, CentreH, Centre, Width, Height, Size };
enum class StackMove : std::uint8_t { Front = 0, Forward = 1, Backward = 2, Back = 3 };

void CentreOnPaper(PrintDocument& doc, PaperCentre how);
void SpaceEqually(PrintDocument& doc, EqualSpacing how);
void AlignToCurrent(PrintDocument& doc, AlignTo how);
void MoveInDrawingOrder(PrintDocument& doc, StackMove how);
// Address and label editors: the selected fixed frames (all of the active set when nothing is
// current) back on the paper's default rectangles.
void DefaultLayout(PrintDocument& doc);

// Enabling.
bool RectPosEnabled(const PrintDocument& doc);    // centring sub-menu
bool RectUniteEnabled(const PrintDocument& doc);  // align/size sub-menu and the spacing commands
bool ZOrderEnabled(const PrintDocument& doc);     // drawing-order sub-menu
bool ZOrderFrontEnabled(const PrintDocument& doc);  // to the front and one step forward
bool ZOrderBackEnabled(const PrintDocument& doc);   // one step back and to the back
bool DefaultLayoutEnabled(const PrintDocument& doc);

}  // namespace qv
