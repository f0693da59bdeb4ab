// Address continuation (library Tirvane.so): one free address text straight to its postal code,
// address parts and JIS and kajo codes, optionally with a position through Sokelt. Made per use:
// one button press of the entry editor, one run of batch change or the import.
#pragma once

#include <stdexcept>
#include <string>

#include "dictionaries/records/ConAdrsResult.h"
#include "dictionaries/DicLibrary.h"
#include "outside/Tirvane/TirvaneApi.h"

namespace qv {

using tirvane::TTirvaneRecord;

class EContinualAdrsSearchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ETirvaneErro : public EContinualAdrsSearchError, public DicLibraryCode {
public:
    explicit ETirvaneErro(const std::string& text, std::int32_t code = 0) : EContinualAdrsSearchError(text), DicLibraryCode(code) {}
};

class TContinualAdrsSearch : public DicLibrary {
public:
    static constexpr const char* kLibraryFile = "Tirvane.so";

    TContinualAdrsSearch(const std::string& dllFolder, const std::string& dicFolder);
    ~TContinualAdrsSearch() override;

    // 0 found; 1, 4 and 8 (not found or not accepted) are returned too.
    int Search(const std::string& address);
    // After a Search that answered 0. The result is kept until the next Search; asking for the
    // position the first time completes it through Sokelt.
    const TConAdrsResult* GetResult(bool withPos);

private:
    TTirvaneRecord raw_{};
    TConAdrsResult result_{};
    bool resultValid_ = false;
    bool positionAsked_ = false;
    std::string address_;
    bool holdsSokelt_ = false;
};

}  // namespace qv
