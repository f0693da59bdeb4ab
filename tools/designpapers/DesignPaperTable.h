// The shipped design papers of Common/Dsn.fmt: the postcard and the plain A4, B5 and A5 sheets,
// each as its portrait record followed by its landscape record.
#pragma once

#include <filesystem>
#include <vector>

#include "printdialogs/paper/DesignPapers.h"

namespace qv::designpapers {

std::vector<TDesignPaper> ShippedDesignPapers();

// Writes folder/Dsn.fmt; throws std::runtime_error naming the file when it cannot be written.
void WriteShippedDesignPapers(const std::filesystem::path& folder);

}  // namespace qv::designpapers
