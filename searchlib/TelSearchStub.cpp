// Stands in for the telephone search engine until it lands: the telephone index cannot be read.
#include "Engine.h"

namespace zelmot {

std::int32_t SearchTelephone(const TTelSearchRequest&, TelResults&, std::int32_t&) { return kTelIndex1Error; }

}  // namespace zelmot
