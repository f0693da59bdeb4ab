// What the paper dialogs list and compute, free of widgets: the category and paper lists, the
// format id of a choice, and the preview's geometry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QRect>
#include <QSize>

#include "printdialogs/paper/PaperRecords.h"

namespace qv {

struct ListEntry {
    std::string text;  // CP932
    std::int32_t value = 0;
    bool operator==(const ListEntry&) const = default;
};

// One entry per run of equal categories of kind's records (each category once), valued by the
// run's first index.
std::vector<ListEntry> CategoryEntries(const ShippedPapers& papers, std::uint8_t kind);
// The address papers of the category of record first: each name once per run, valued by the run's
// first index; a later run of a name already listed comes right after that name's entries as
// the name, "－" and the full-width count.
std::vector<ListEntry> LayoutPaperEntries(const ShippedPapers& papers, int first);
// The labels or cards of the category of record first, from there while the category lasts.
std::vector<ListEntry> LabelPaperEntries(const ShippedPapers& papers, int first);
// The custom papers of kind by name, valued by their Id.
std::vector<ListEntry> CustomPaperEntries(const CustomPapers& papers, std::uint8_t kind);
// The shipped postcards by name for a base (one per run, records without a grid only).
std::vector<ListEntry> BasePostcardEntries(const ShippedPapers& papers);
// The index of the entry with that text; -1 when none.
int FindEntry(const std::vector<ListEntry>& entries, const std::string& text);
int FindValue(const std::vector<ListEntry>& entries, std::int32_t value);

// The format id of a choice: a custom entry gives minus its Id, a shipped one its first record
// plus the variant offset.
std::int32_t PostcardFormatId(bool custom, std::int32_t value, bool horizontalWriting);
std::int32_t EnvelopeFormatId(bool custom, std::int32_t value, bool horizontalWriting, bool landscape);
std::int32_t LabelFormatId(bool custom, std::int32_t value, bool landscape);
std::int32_t CardFormatId(bool custom, std::int32_t value, bool verticalWriting, bool landscape);

// The size texts of the preview ("%.1f x %.1f mm", "%d x %d 枚"; CP932).
std::string SizeText(int width, int height);
std::string CountText(int columns, int rows);

// The preview of a paper in a panel: the paper (or sheet) scaled to 90 % of the panel, centred one
// pixel above the middle; the pieces of a grid; the automatic areas of the first piece.
struct PaperPreview {
    double scale = 0;
    QRect card;                // in the panel
    std::vector<QRect> pieces; // in the card, row by row; empty without a grid
    std::vector<QRect> areas;  // in the card
    QSize pieceSize;           // the picture's size
};
// Address papers (the grid in its own frame).
PaperPreview LayoutPreview(const TPaperFormat& f, const TPaperGrid* grid, QSize panel);
// Labels and cards: a landscape record shows its sheet turned.
PaperPreview LabelPreview(const TPaperFormat& f, const TPaperGrid* grid, QSize panel);

}  // namespace qv
