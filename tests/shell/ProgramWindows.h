// Apart from the window test's own units: the batch change's header and the entry editor's name
// the same constants differently.
#pragma once

namespace qv::windowfit {

void RegisterProgramWindows();

}  // namespace qv::windowfit
