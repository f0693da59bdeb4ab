// The program's windows in the list window's factory, as the program registers them at its start.
#include "tests/shell/ProgramWindows.h"

#include "entry/BatchChg.h"
#include "search/CtgrySch.h"
#include "dataexchange/DataExchangeForms.h"
#include "printdialogs/ListPrtForm.h"
#include "app/listwindow/ListWindowForms.h"
#include "search/NmAdSch.h"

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
