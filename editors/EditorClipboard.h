// Copy, paste and delete of the print editors over the document. The three editors share one
// object clipboard in memory (G().gDesignClipboard): a record per copied free object, its kind
// byte and its stream. The system clipboard is never touched.
#pragma once

#include "editors/document/PrintDocument.h"

namespace qv {

// Copies the selected free objects (in selection order); fixed frames and the sender block are
// never copied. The clipboard exists from here on, empty when nothing was copyable.
void CopyObjects(const PrintDocument& doc);
// Pastes the clipboard's objects as new ones, their group's top-left corner on the paper's, the
// last frontmost and the first current; one undoable action. False when nothing was pasted.
bool PasteObjects(PrintDocument& doc);
// Deletes what may be deleted of the selection: free objects are freed, fixed frames hidden, the
// design's sender block freed; one undoable action. False when nothing was deleted.
bool DeleteObjects(PrintDocument& doc);

bool CopyEnabled(const PrintDocument& doc);
bool PasteEnabled(const PrintDocument& doc);
bool DeleteEnabled(const PrintDocument& doc);

}  // namespace qv
