// The run behind the import window's 取り込み button: its checks and questions, the safety copy,
// the run over the open book and the completion message.
#pragma once

namespace qv {

class TFileImport;

// True when the run completed (the window then keeps its choices and closes with OK).
bool RunFileImport(TFileImport& window);

}  // namespace qv
