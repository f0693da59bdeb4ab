// Linked into the program itself (not a library), so that its registration always runs before main.
// The batch change gets its address lookup here: the dictionary units sit above the program's core
// library, which must not depend on them.
#include <cstring>
#include <memory>

#include "entry/BatchChg.h"
#include "dictionaries/ConAdrsDicClass.h"
#include "app/listwindow/ListWindowForms.h"
#include "app/settings/Settings.h"

namespace qv {

namespace {

template <std::size_t N>
std::string Field(const char (&f)[N]) {
    return std::string(f, strnlen(f, N));
}

// One dictionary object per run, freed with the lookup.
BatchCodeLookup ContinualAdrsLookup() {
    const ProgramGlobals& g = G();
    auto search = std::make_shared<TContinualAdrsSearch>(g.gExePath, g.gExePath + "Dic/");
    return [search](const std::string& address, std::string& jisCode, std::string& kajoCode) {
        const int result = search->Search(address);
        if (result == 0) {
            if (const TConAdrsResult* r = search->GetResult(false)) {
                jisCode = Field(r->JisCode);
                kajoCode = Field(r->KajoCode);
            }
        }
        return result;
    };
}

void RegisterSearchForms() {
    RegisterFormMaker(FormKind::BatchChange, [](QWidget* owner) { return MakeBatchChange(owner, ContinualAdrsLookup); });
}

const bool searchRegistered = (RegisterSearchForms(), true);

}  // namespace

}  // namespace qv
