// The postal-code dictionary (library Mebrix.so): a postal code to its cities, a city to its towns
// or its large offices, a town to an address record, completed through Sokelt.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "dictionaries/DicLibrary.h"
#include "outside/Mebrix/MebrixApi.h"

namespace qv {

using dicapi::TOfficeItem;
using mebrix::TPosCityItem;
using mebrix::TPosTownItem;

class EPosSearchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EMebrixError : public EPosSearchError, public DicLibraryCode {
public:
    explicit EMebrixError(const std::string& text, std::int32_t code = 0) : EPosSearchError(text), DicLibraryCode(code) {}
};

class TPosSearch : public DicLibrary {
public:
    static constexpr const char* kLibraryFile = "Mebrix.so";
    static constexpr std::size_t kFormattedPostalSize = 9;
    enum View : int { kTowns = 0, kOffices = 1 };

    TPosSearch(const std::string& dllFolder, const std::string& dicFolder);
    ~TPosSearch() override;

    // Searches with the digits of postalCode: 0, 4 or 8. formatted (kFormattedPostalSize bytes, or
    // null) receives the code in its display form when found.
    int Search(const std::string& postalCode, char* formatted = nullptr);
    // view 0 towns, otherwise large offices: 0 or 8.
    int SelectCity(int index, int view);

    int GetCityCount() const { return static_cast<int>(cities_.size()); }
    int GetTownCount() const { return static_cast<int>(towns_.size()); }
    int GetOfficeCount() const { return static_cast<int>(offices_.size()); }
    const TPosCityItem* GetCity(int index) const;
    const TPosTownItem* GetTown(int index) const;
    const TOfficeItem* GetOffice(int index) const;
    const TDicAddressRecord* GetAddress(int townIndex, bool withPos);

private:
    std::int32_t handle_ = 0;
    std::vector<TPosCityItem> cities_;
    std::vector<TPosTownItem> towns_;
    std::vector<TOfficeItem> offices_;
    TDicAddressRecord address_{};
    std::string postal_;
    int city_ = -1, view_ = -1;
};

}  // namespace qv
