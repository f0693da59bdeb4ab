#include "search/SchCtgryThred.h"

#include <atomic>

namespace qv {
namespace {

// The library's progress callback carries no context, so the unit keeps its stop flag for it.
std::atomic<bool> gCategoryStop{false};

std::int32_t CategorySearchProgress(std::int32_t, std::int32_t) { return gCategoryStop ? 0 : -1; }

}  // namespace

TSearchCategoryThread::TSearchCategoryThread(const std::string& programFolder) : TSearchWorker(programFolder, gCategoryStop, &CategorySearchProgress) {}

}  // namespace qv
