// The news dialog, put into the list window's registry before main() runs. Linked as an object
// file into every program that links the program's core, so that no linker leaves it out.
#include "app/news/Info.h"
#include "app/listwindow/ListWindowForms.h"

namespace {
const bool infoRegistered = (qv::RegisterFormMaker(qv::FormKind::InfoDialog, qv::MakeInfoDialog), true);
}  // namespace
