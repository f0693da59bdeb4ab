// The route-service object "RailServ.Control" of Norikae Annai. Texts are CP932. A failed call
// gives false or an empty optional.
#pragma once

#include <optional>
#include <string>

#include "outside/mapprograms/AutomationFactory.h"

namespace qv {

inline constexpr const char* kRailServControlClass = "RailServ.Control";

class IRailServControl : public AutomationObject {
public:
    virtual std::optional<std::string> JrailPath() = 0;  // the program's folder
    virtual bool SetKensakuEki(int slot, const std::string& stationName) = 0;  // indexed property KensakuEki
    virtual bool SetKensakuRosen(int slot, const std::string& lineName) = 0;   // indexed property KensakuRosen
    virtual bool DoKensaku() = 0;
};

}  // namespace qv
