// Test fakes of the map programs' automation objects: they record the calls and answer from what
// the test set.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "outside/mapprograms/IMapFanCooperate.h"
#include "outside/mapprograms/IMappleDocument.h"

namespace qv::testing_support {

// The test owns this state and the fake keeps a reference to it, so it must outlive the fake. The
// fake itself is handed over as a unique_ptr and may be gone by the time the test reads calls.
struct FakeMapFanState {
    // An empty optional stands for a call that failed, apart from a call that came back with a
    // number. IsReady still writes ready in that case, so a test can see whether the result is
    // looked at as well as the flag.
    std::optional<int> readyResult = 0;
    int ready = 1;
    std::optional<int> positionResult = 0;
    std::optional<int> addressResult = 0;
    std::vector<std::string> calls;
};

class FakeMapFanCooperate final : public IMapFanCooperate {
public:
    explicit FakeMapFanCooperate(FakeMapFanState& state) : s_(state) {}
    std::optional<int> ShowPosition(int longitude, int latitude, int scale) override {
        s_.calls.push_back("position " + std::to_string(longitude) + " " + std::to_string(latitude) + " " +
                           std::to_string(scale));
        return s_.positionResult;
    }
    std::optional<int> ShowAddress(const std::u16string& address) override {
        // The size counts UTF-16 units, so a four-character name such as 東京都港 is logged as
        // "address 4" although it has eight bytes in Shift_JIS.
        s_.calls.push_back("address " + std::to_string(address.size()));
        return s_.addressResult;
    }
    std::optional<int> IsReady(int& ready) override {
        ready = s_.ready;
        return s_.readyResult;
    }

private:
    FakeMapFanState& s_;
};

struct FakeMappleState {
    bool visibleResult = true;
    std::optional<bool> moveResult = true;
    std::optional<int> moveAddressResult = 1;
    int answersLeft = 3;  // GetLat answers this many times, then the program has gone (-1: never goes)
    int latitude = 0;
    int longitude = 0;
    std::vector<std::string> calls;
};

class FakeMappleDocument final : public IMappleDocument {
public:
    explicit FakeMappleDocument(FakeMappleState& state) : s_(state) {}
    bool SetVisible(int visible) override {
        s_.calls.push_back("Visible " + std::to_string(visible));
        return s_.visibleResult;
    }
    std::optional<bool> Move(int& longitude, int& latitude) override {
        s_.calls.push_back("Move " + std::to_string(longitude) + " " + std::to_string(latitude));
        return s_.moveResult;
    }
    std::optional<int> MoveAddress(std::string& address) override {
        s_.calls.push_back("MoveAddress " + address);
        return s_.moveAddressResult;
    }
    bool SetMapClass(int& mapClass) override {
        s_.calls.push_back("SetMapClass " + std::to_string(mapClass));
        return true;
    }
    bool SetZoom(int& zoom) override {
        s_.calls.push_back("SetZoom " + std::to_string(zoom));
        return true;
    }
    std::optional<int> GetLat() override {
        if (s_.answersLeft == 0) return std::nullopt;
        // A negative count is left alone, so it can't reach 0 and the program stays. With 2, two
        // calls answer and the third returns nullopt.
        if (s_.answersLeft > 0) --s_.answersLeft;
        return s_.latitude;
    }
    // Takes nothing from answersLeft, so reading latitude and longitude as a pair uses up one
    // answer, not two.
    std::optional<int> GetLon() override { return s_.longitude; }

private:
    FakeMappleState& s_;
};

}  // namespace qv::testing_support
