// The administrator-mode and version dialogs, put into the list window's registry before main()
// runs. Linked as an object file into every program that links the program's core, so that no
// linker leaves it out.
#include "app/listwindow/ListWindowForms.h"
#include "app/help/SwtichAdmin.h"
#include "app/help/VerInfo.h"

namespace qv {

namespace {

void RegisterHelpForms() {
    RegisterFormMaker(FormKind::SwitchAdminMode, [](QWidget* owner) -> QWidget* { return new TSwitchAdminMode(owner); });
    RegisterFormMaker(FormKind::VersionInfo, [](QWidget* owner) -> QWidget* { return new TVersionInfo(owner); });
}

const bool helpRegistered = (RegisterHelpForms(), true);

}  // namespace

}  // namespace qv
