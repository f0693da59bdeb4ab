// Linked into the program itself (not the library), so that its registration always runs before main.
#include "dataexchange/DataExchangeForms.h"

namespace {
const bool dataexchangeRegistered = (qv::RegisterDataExchangeForms(), true);
}  // namespace
