// The address dictionary (library Koduna.so): an address text to the cities it may mean, a city to
// its towns or large offices, a town to an address record, completed through Sokelt.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "dictionaries/DicLibrary.h"
#include "outside/Koduna/KodunaApi.h"

namespace qv {

using koduna::TAdrsCityItem;
using koduna::TAdrsTownItem;

class EAdrsSearchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EKODUNAError : public EAdrsSearchError, public DicLibraryCode {
public:
    explicit EKODUNAError(const std::string& text, std::int32_t code = 0) : EAdrsSearchError(text), DicLibraryCode(code) {}
};

class TAdrsSearch : public DicLibrary {
public:
    static constexpr const char* kLibraryFile = "Koduna.so";
    static constexpr std::size_t kMaxAddressBytes = koduna::kMaxAddress;
    enum View : int { kTowns = 0, kOffices = 1 };

    TAdrsSearch(const std::string& dllFolder, const std::string& dicFolder);

    // The text trimmed, in full width and cut to 254 bytes: 0, 4 (not accepted) or 8.
    int Search(const std::string& address);
    int SelectCity(int index, int view);

    int GetCityCount() const { return static_cast<int>(cities_.size()); }
    int GetTownCount() const { return static_cast<int>(towns_.size()); }
    int GetOfficeCount() const { return static_cast<int>(offices_.size()); }
    const TAdrsCityItem* GetCity(int index) const;
    const TAdrsTownItem* GetTown(int index) const;
    const dicapi::TOfficeItem* GetOffice(int index) const;
    const TDicAddressRecord* GetAddress(int townIndex, bool withPos);

    const std::string& SearchedAddress() const { return address_; }

private:
    std::vector<TAdrsCityItem> cities_;
    std::vector<TAdrsTownItem> towns_;
    std::vector<dicapi::TOfficeItem> offices_;
    TDicAddressRecord record_{};
    std::string address_;
    int city_ = -1, view_ = -1;
};

}  // namespace qv
