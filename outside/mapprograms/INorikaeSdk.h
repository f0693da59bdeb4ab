// The SDK object "NorikaeDllSDK100.NorikaeAnnai" of Norikae Annai and the station-candidate
// objects it hands out. Texts are CP932. A failed call gives false, nullptr or an empty optional.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "outside/mapprograms/AutomationFactory.h"

namespace qv {

inline constexpr const char* kNorikaeSdkClass = "NorikaeDllSDK100.NorikaeAnnai";

// The station-candidate object.
class INorikaeStationCandidates {
public:
    virtual ~INorikaeStationCandidates() = default;
    virtual bool GetEkiKouho(const std::string& searchText) = 0;
    virtual std::optional<int> EkiKouhoCount() = 0;
    virtual std::optional<std::string> EkiKouhoList(int index) = 0;  // indexed property
};

// What EkiKouho gives: EkiHenkan gives the station-candidate object.
class INorikaeEkiKouho {
public:
    virtual ~INorikaeEkiKouho() = default;
    virtual std::unique_ptr<INorikaeStationCandidates> EkiHenkan() = 0;
};

class INorikaeSdk : public AutomationObject {
public:
    virtual std::optional<int> Init(const std::string& first, const std::string& version, const std::string& third) = 0;
    virtual std::unique_ptr<INorikaeEkiKouho> EkiKouho() = 0;
};

}  // namespace qv
