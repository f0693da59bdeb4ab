// Stands in for the area search engine until it lands: the master cannot be read.
#include "Engine.h"

namespace zelmot {

std::int32_t SearchAreaPage(const TAreaSearchRequest&, std::span<TAreaSearchRow>, std::int32_t&,
                            TAreaSearchCursor&, const AreaCall&) {
    return kAreaMasterError;
}

std::int32_t CountArea(const TAreaSearchRequest&, std::int32_t&, const AreaCall&) { return kAreaMasterError; }

}  // namespace zelmot
