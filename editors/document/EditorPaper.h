// The paper records the editors keep a copy of: the address and label papers of Lyt.fmt and
// CstmL.fmt (with their multi-up grid, from the print dialogs' paper records) and the design
// papers of Dsn.fmt; and the rules the document applies to a paper just taken: the font scale it
// gives and the sides an address layout shows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "printdialogs/paper/DesignPapers.h"
#include "printdialogs/paper/PaperRecords.h"

namespace qv {

// The font scale a paper of width x height (0.1 mm) gives the text objects: the longer side, or
// for a label editor's piece half of it (truncated) times three, so that a card scales like a
// postcard's half.
int PaperScaleFor(int width, int height, bool labelEditor);

// The sides an address layout shows on a paper just taken: a postcard both (0), or only the
// addressee (1) when it has fewer than 5 auto-layout areas (a return paper); an envelope the side
// chosen, addressee (1) or sender (2).
std::uint8_t AddressDisplaySides(const TPaperFormat& paper, bool senderSide);

}  // namespace qv
