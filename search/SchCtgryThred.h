// The worker of the business-category search (SearchWorker.h), with the stop flag and progress function
// of its own unit.
#pragma once

#include <string>

#include "search/SearchWorker.h"

namespace qv {

class TSearchCategoryThread final : public TSearchWorker {
public:
    // programFolder: the folder Zelmot17.so is loaded from (the program folder).
    explicit TSearchCategoryThread(const std::string& programFolder);
    ~TSearchCategoryThread() override = default;
};

}  // namespace qv
