// The telephone-prefix dictionary (library Lunaro.so): a telephone number to its cities, a city to
// its towns (read in chunks of 20), a town to an address record, completed through Sokelt.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "dictionaries/DicLibrary.h"
#include "outside/Lunaro/LunaroApi.h"

namespace qv {

using lunaro::TKykbnCityItem;
using lunaro::TKykbnTownItem;

class EKykbnSearchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ELunaroError : public EKykbnSearchError, public DicLibraryCode {
public:
    explicit ELunaroError(const std::string& text, std::int32_t code = 0) : EKykbnSearchError(text), DicLibraryCode(code) {}
};

class TKykbnSearch : public DicLibrary {
public:
    static constexpr const char* kLibraryFile = "Lunaro.so";
    static constexpr std::size_t kFormattedTelSize = 14;

    TKykbnSearch(const std::string& dllFolder, const std::string& dicFolder);
    ~TKykbnSearch() override;

    // Searches with the digits of tel: 0 found, 4 not accepted, 8 no such area code. formatted
    // (kFormattedTelSize bytes, or null) receives the hyphenated number when found.
    int Search(const std::string& tel, char* formatted = nullptr);
    // 0 the town list is filled (or kept: the city is already current), 8 the city has no towns.
    int SelectCity(int index);

    int GetCityCount() const { return static_cast<int>(cities_.size()); }
    int GetTownCount() const { return static_cast<int>(towns_.size()); }
    const TKykbnCityItem* GetCity(int index) const;
    const TKykbnTownItem* GetTown(int index) const;
    // townIndex -1: the city alone. Needs a current city.
    const TKykbnAddressRecord* GetAddress(int townIndex, bool withPos);

private:
    std::int32_t handle_ = 0;  // the open town search, 0 when none
    std::vector<TKykbnCityItem> cities_;
    std::vector<TKykbnTownItem> towns_;
    TKykbnAddressRecord address_{};
    std::string number_;
    int city_ = -1;
};

}  // namespace qv
