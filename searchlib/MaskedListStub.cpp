// Stands in for the masked-number list until it lands: a missing list masks nothing.
#include "Engine.h"

namespace zelmot {

bool IsMaskedNumber(const char*, const char*) { return false; }

}  // namespace zelmot
