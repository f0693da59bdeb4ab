// The program's binding of the name library Tessaly.so: loaded by file name from a folder, the four
// entry points bound by name. A file that cannot be loaded or lacks an entry point leaves the
// binding empty, without a message: the name pop-up then simply finds no names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/Tessaly/TessalyApi.h"

namespace qv {

class LoadedLibrary;

class TTessalyBinding {
public:
    TTessalyBinding();
    ~TTessalyBinding();

    // Loads Tessaly.so from folder; false (and nothing bound) when it cannot.
    bool Load(const std::string& folder);
    bool Loaded() const { return library_ != nullptr; }
    void Release();

    // given: the given names (else surnames). The library's code; nothing called when not loaded
    // (kTessalyNoData, count 0).
    std::int32_t Count(bool given, const std::string& reading, std::int32_t& count, const std::string& dicFolder) const;
    // count zero-filled items, filled by the library.
    std::int32_t List(bool given, const std::string& reading, std::vector<TNameDicItem>& items, std::int32_t count,
                      const std::string& dicFolder) const;

private:
    std::unique_ptr<LoadedLibrary> library_;
    TessalyCountFn seiCount_ = nullptr, meiCount_ = nullptr;
    TessalyListFn seiList_ = nullptr, meiList_ = nullptr;
};

}  // namespace qv
