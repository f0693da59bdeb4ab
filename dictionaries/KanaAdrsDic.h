// The kana-address dictionary (library Pamuro.so): the prefecture, city and district lists of the
// directory search forms. Each search replaces its own list and empties the lists below it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "dictionaries/DicLibrary.h"
#include "outside/Pamuro/PamuroApi.h"

namespace qv {

using pamuro::TKanaCityItem;
using pamuro::TKanaOhazaItem;
using pamuro::TKanaPrefectureItem;

class EKanaAdrsSearchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EPAMUROError : public EKanaAdrsSearchError, public DicLibraryCode {
public:
    // code: the code the library answered (pamuro's codes); 0 when it could not be loaded or bound.
    explicit EPAMUROError(const std::string& text, std::int32_t code = 0) : EKanaAdrsSearchError(text), DicLibraryCode(code) {}
};

// The regions that PAMUROTdfknPart numbers 0 to 5 (UTF-8).
extern const char* const kKanaRegionNames[6];

class TKanaAdrsSearch : public DicLibrary {
public:
    static constexpr const char* kLibraryFile = "Pamuro.so";
    static constexpr unsigned kAllRegions = 99;

    TKanaAdrsSearch(const std::string& dllFolder, const std::string& dicFolder);

    // 99: all 47 prefectures; 0-5: those of one region. 0 or 8.
    int SearchPrefectures(unsigned part);
    // Prefecture 1-47; the list keeps capacity entries whatever the library filled. 0 or 8.
    int SearchCities(int prefecture, int capacity);
    // cityCode: exactly 5 characters. 0 or 8.
    int SearchOhazas(const std::string& cityCode, int capacity, bool withChome);

    int GetPrefectureCount() const { return static_cast<int>(prefectures_.size()); }
    int GetCityCount() const { return static_cast<int>(cities_.size()); }
    int GetOhazaCount() const { return static_cast<int>(ohazas_.size()); }
    // Raise EKanaAdrsSearchError when the list is empty; the index is the caller's (0 to count - 1).
    const TKanaPrefectureItem* GetPrefecture(int index) const;
    const TKanaCityItem* GetCity(int index) const;
    const TKanaOhazaItem* GetOhaza(int index) const;

private:
    std::vector<TKanaPrefectureItem> prefectures_;
    std::vector<TKanaCityItem> cities_;
    std::vector<TKanaOhazaItem> ohazas_;
};

}  // namespace qv
