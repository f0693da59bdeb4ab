// Linked into the program itself (not the library), so that its registration always runs before main.
#include "DataExchangeForms.h"

namespace {
const bool registered = (qv::RegisterDataExchangeForms(), true);
}  // namespace
