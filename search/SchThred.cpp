#include "search/SchThred.h"

#include <atomic>

namespace qv {
namespace {

// The library's progress callback carries no context, so the unit keeps its stop flag for it.
std::atomic<bool> gStop{false};

std::int32_t SearchProgress(std::int32_t, std::int32_t) { return gStop ? 0 : -1; }

}  // namespace

TSearchThread::TSearchThread(const std::string& programFolder) : TSearchWorker(programFolder, gStop, &SearchProgress) {}

}  // namespace qv
