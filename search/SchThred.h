// The worker of the name-and-address search (SearchWorker.h), with the stop flag and progress function
// of its own unit.
#pragma once

#include <string>

#include "search/SearchWorker.h"

namespace qv {

class TSearchThread final : public TSearchWorker {
public:
    // programFolder: the folder Zelmot17.so is loaded from (the program folder).
    explicit TSearchThread(const std::string& programFolder);
    ~TSearchThread() override = default;
};

}  // namespace qv
