// The design's sender block filled from the sender table: the row the block names by its title
// (the first row when that title is gone), poured into the item set the block shows by the same
// text rules as the address editor's sender frames (the compact set as the auto set, the detailed
// set as the manual set). A table that is empty or cannot be opened leaves the block's items
// empty, so the block still shows its layout.
#pragma once

#include <cstdint>

#include "editors/AddressFill.h"

namespace qv {

class PrintDocument;
class TSenderRect;
struct SenderRecord;

// The rules of the design editor's fill: its data format, vertical while the design paper stands
// upright (orientation 0), no barcode.
FillRules DesignFillRules(const PrintDocument& doc, TelHyphenFn telHyphen);

// One sender row into the block's items (already emptied): the compact set's two additional items
// take the first two printed contacts whichever set is shown, then the shown set is filled.
void FillSenderBlockRow(TSenderRect& block, const SenderRecord& sender, const FillRules& rules);

// The block from the table: emptied, then the row of its title, else the first row, whose title
// the block and defaultSender (when given) take. table may be null.
void FillSenderBlock(TSenderRect& block, IEditorTable* table, const FillRules& rules, TSenderRect* defaultSender);

// The settings dialog's preview: the block emptied and filled from the row senderRecNo (left
// empty when no row has it).
void FillSenderBlockByRecNo(TSenderRect& block, IEditorTable* table, std::int32_t senderRecNo, const FillRules& rules);

}  // namespace qv
