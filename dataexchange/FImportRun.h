// The run behind the import window's 取り込み button: its checks and questions, the safety copy,
// the run over the open book and the completion message.
#pragma once

#include <filesystem>
#include <string>

namespace qv {

class TFileImport;
struct TImportOutcome;

// True when the run completed (the window then keeps its choices and closes with OK).
bool RunFileImport(TFileImport& window);

// The completion message of a run that completed (CP932): the lines read and those added (addMode)
// or updated; then, when lines were refused, their number, each reason (as the error file gives
// it) with its lines, and where the error file is; then how many values were stored cut to their
// field's width, when any were, and how many were not stored at all, each reason with its values.
std::string ImportDoneText(const TImportOutcome& outcome, bool addMode, const std::filesystem::path& errorFile);

}  // namespace qv
