// The program's windows in the list window's factory, as the program registers them at its start.
#include "ProgramWindows.h"

#include "BatchChg.h"
#include "CtgrySch.h"
#include "DataExchangeForms.h"
#include "ListPrtForm.h"
#include "ListWindowForms.h"
#include "NmAdSch.h"

namespace qv::windowfit {

void RegisterProgramWindows() {
    RegisterDataExchangeForms();
    RegisterListPrintForms();
    RegisterFormMaker(FormKind::CategorySearch, MakeCategorySearch);
    RegisterFormMaker(FormKind::NameAdrsSearch, MakeNameAdrsSearch);
    // Without the address-continuation lookup: nothing here looks an address up.
    RegisterFormMaker(FormKind::BatchChange, [](QWidget* owner) { return MakeBatchChange(owner, nullptr); });
}

}  // namespace qv::windowfit
