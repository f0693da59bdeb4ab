// The program's name as the user sees it.
#pragma once

namespace qv {

// The product title, the caption of the program's message boxes (CP932).
inline constexpr const char* kProductTitle = "Tovana2017 Ver.21.5 Omnar";
// The program's file name, which also names its settings file.
inline constexpr const char* kProgramName = "Quvarn215";

}  // namespace qv
