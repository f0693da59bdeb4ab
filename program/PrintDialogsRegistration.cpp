// Linked into the program itself (not the library), so that its registration always runs before main.
#include "printdialogs/ListPrtForm.h"

namespace {
const bool printdialogsRegistered = (qv::RegisterListPrintForms(), true);
}  // namespace
