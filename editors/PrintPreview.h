// The print preview of the address and label editors, free of widgets: entering it (the sheet as
// the page, the page count, objects at zoom 1, the turn of an upside-down layout), drawing one page
// into the document's preview metafile at 96 dpi with grey cell outlines, and leaving it. The
// window adds its tool bar and hands the page buttons here.
#pragma once

#include "editors/document/PrintDocument.h"

namespace qv {

constexpr TColor kCellOutlineColor = 0x808080;  // clGray

// Pages the preview has for the choices in the document.
int PreviewPageCountOf(const PrintDocument& doc);

// Sets up the preview and renders page 0; the frames show the entries being previewed until
// EndPreview.
void StartPreview(PrintDocument& doc);
// Draws page (0-based) into PreviewMetafile and makes it PreviewPage.
void RenderPreviewPage(PrintDocument& doc, int page);
// Leaves the preview: the metafile freed, the frames back on the list's entry, the paper size, the
// printable area and the layout as before, and the wizard to be reopened.
void EndPreview(PrintDocument& doc);

// The page buttons' enabling.
inline bool PreviewNextEnabled(const PrintDocument& doc) { return doc.PreviewPage < doc.PreviewPageCount - 1; }
inline bool PreviewPriorEnabled(const PrintDocument& doc) { return doc.PreviewPage > 0; }

// Help context of the preview: 81, label 94, card 102.
int PreviewHelpContext(const PrintDocument& doc);

}  // namespace qv
