// Linked into the program itself (not a library), so that its registration always runs before main.
// The entry editor's maker goes into the list window's registry here: the list window's library
// sits below the editor and cannot reach it.
#include "entry/DtInqiry.h"
#include "app/listwindow/ListWindowForms.h"

namespace {
const bool entryEditorRegistered = (qv::RegisterFormMaker(qv::FormKind::DataInquiry, qv::MakeDataInquiry), true);
}  // namespace
