// The Norikae Annai route form (乗換案内): the stations near an entry found through the route
// program's node detector, with distance and direction; the remembered start station; the station
// picker; the map of a found station; the route search through the route service.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "outside/mapprograms/INodeDetector.h"
#include "outside/mapprograms/IRailServControl.h"
#include "maplinks/NoriStation.h"
#include "maplinks/RouteMain.h"

namespace qv {

class TNorikaeMain : public TRouteMain {
    Q_OBJECT
public:
    explicit TNorikaeMain(QWidget* owner);
    ~TNorikaeMain() override;

    // Makes the route service and the node detector and reads the program's folder. False (its
    // message shown) when the program is not there: the form is then released unshown.
    bool ConnectRailServ();
    void SetProgramPath(const std::filesystem::path& folder) { programFolder_ = folder; }

    std::array<int, 3> HelpContexts{};  // station picker, ProAtlas 2002 view, MapFan view
    std::int32_t StartLatitude = 0;     // ms; 0 = none
    std::int32_t StartLongitude = 0;

    void Prepare() override;
    // The stations near the start position into lvNear, telling owner when there is none within
    // 10 km (false: the form is then not to be shown). The opener calls it before showing the form.
    bool FindNearStations(QWidget* owner);
    // What an OK of the station picker does for tag 0 (the nearest list) or 1 (the start station).
    void ApplyStationChoice(int tag, const norisel::TSelectStInfo& chosen);
    void StartUpClick();
    void MapClick();

    const std::vector<TNearNode>& Nodes() const { return nodes_; }
    const std::filesystem::path& RouteProgramFolder() const { return routeFolder_; }
    const norisel::TSelectStInfo& StartStation() const { return start_; }

protected:
    void ChooseStation(int tag) override;

private:
    void FillStartRow();
    bool SearchRoute(const std::string& destination);

    std::filesystem::path routeFolder_;
    std::unique_ptr<IRailServControl> railServ_;
    std::unique_ptr<INodeDetector> detector_;
    std::vector<TNearNode> nodes_;
    norisel::TSelectStInfo nearChoice_;
    norisel::TSelectStInfo start_;
    bool searched_ = false;
};

}  // namespace qv
