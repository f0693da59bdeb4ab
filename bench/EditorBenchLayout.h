// The editors' bench layout: 200 free objects on a postcard (150 texts, 40 figures, 10 QR codes)
// spread over the paper, and optionally pictures of a given size, added to a document that is set
// up already.
#pragma once

namespace qv {

class PrintDocument;

struct EditorBenchPictures {
    int count = 0;
    int width = 3000, height = 2000;  // pixels
};

// Adds the objects to the document's lists and, frontmost last, to its drawing order.
void AddEditorBenchLayout(PrintDocument& doc, EditorBenchPictures pictures = {});

}  // namespace qv
