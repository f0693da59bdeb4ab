// The documents of the print editors as the fuzz targets of their files make and draw them.
#pragma once

#include <memory>
#include <vector>

#include "editors/document/PrintDocument.h"

namespace qv::fuzz {

struct DocumentKind {
    const char* name;
    EditorKind kind;
    std::uint8_t labelMode;
};
// Address layout, label, card and design, as the four kinds of print-data file.
const std::vector<DocumentKind>& DocumentKinds();

// An empty document of a kind with its fixed frames, as an editor window makes it.
std::unique_ptr<PrintDocument> EmptyDocument(const DocumentKind& k);

// The paper every document is given: a postcard (or the design's 100 x 148 mm paper). True.
bool SeedPaper(PrintDocument& doc);

// A new document of a kind holding one free object of every kind (and, in a design, a coloured
// background and a sender block), made with the editors' own calls.
std::unique_ptr<PrintDocument> SeedDocument(const DocumentKind& k);

// Draws every object of the document as the editor's card at zoom (onto a small image, so that
// what lies outside it costs nothing) and as a printer page at 600 dpi (recorded, not rasterised).
void DrawDocument(PrintDocument& doc, double zoom);

}  // namespace qv::fuzz
