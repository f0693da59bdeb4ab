// The settings dialog, put into the list window's registry before main() runs. Linked as an
// object file into every program that links the program's core, so that no linker leaves it out.
#include "app/listwindow/AdrsList.h"
#include "app/settingsdialog/Env.h"
#include "app/listwindow/ListWindowForms.h"

namespace qv {

namespace {

QWidget* MakeEnvironment(QWidget* owner) {
    auto* env = new TEnvironment(owner);
    if (auto* list = qobject_cast<TAddressList*>(owner))
        env->prepareDataPathSwitch = [list] { return list->PrepareDataPathSwitch(); };
    return env;
}

const bool envRegistered = (RegisterFormMaker(FormKind::Environment, MakeEnvironment), true);

}  // namespace

}  // namespace qv
