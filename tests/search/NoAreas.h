// An area dictionary that knows no areas: the search windows open without the program's
// dictionaries, for tests and benchmarks that drive them through their worker.
#pragma once

#include <string>

#include "search/AreaChoice.h"

namespace qv::testing_support {

class NoAreas final : public IKanaAreaDictionary {
public:
    int SearchPrefectures(unsigned) override { return 0; }
    int GetPrefectureCount() const override { return 0; }
    const TKanaPrefectureItem* GetPrefecture(int) const override { return nullptr; }
    int SearchCities(int, int) override { return 0; }
    int GetCityCount() const override { return 0; }
    const TKanaCityItem* GetCity(int) const override { return nullptr; }
    int SearchOhazas(const std::string&, int, bool) override { return 0; }
    int GetOhazaCount() const override { return 0; }
    const TKanaOhazaItem* GetOhaza(int) const override { return nullptr; }
};

}  // namespace qv::testing_support
