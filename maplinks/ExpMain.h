// The Ekispert route form (駅すぱあと): the stations nearest to an entry with their lines, the
// remembered start station, the station picker and the conditions dialog, the map of a station,
// and the start of Ekispert through its starter Exp_kick in the program folder.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QColor>

#include "maplinks/ExpStation.h"
#include "maplinks/RouteMain.h"

namespace qv {

inline constexpr const char* kExpertStarter = "Exp_kick";

class TExpertMain : public TRouteMain {
    Q_OBJECT
public:
    explicit TExpertMain(QWidget* owner);
    ~TExpertMain() override;

    void SetPaths(const std::filesystem::path& programFolder, const std::filesystem::path& dicFolder);

    // Set by the opener before showing.
    std::array<int, 4> HelpContexts{};  // station picker, conditions, ProAtlas 2002 view, MapFan view
    std::int32_t StartLatitude = 0;     // 1/256 second; 0 = none
    std::int32_t StartLongitude = 0;
    QColor CheckedColor;
    QColor UncheckedColor;

    // What showing the form does: binds the library, finds the nearest stations (unless the opener
    // has), reads the settings.
    void Prepare() override;
    // Binds the library and finds the stations near the start position, telling owner what went
    // wrong; false when none lies within 10 km, and the form is then not to be shown. The opener
    // calls it before showing the form.
    bool LookForNearStations(QWidget* owner);
    // A row of lvNear chosen: its lines.
    void NearRowSelected();
    // What an OK of the station picker does for tag 0 (the nearest list) or 1 (the start station).
    void ApplyStationChoice(int tag, const expmain::TSelectStInfo& chosen);
    void StartUpClick();
    void MapClick();
    void UpdateStartUp();

    const TExpertConditions& Conditions() const { return conditions_; }
    void SetConditions(const TExpertConditions& c) { conditions_ = c; }
    const expmain::TSelectStInfo& StartStation() const { return start_; }
    const TExpertNearList& NearList() const { return near_; }
    bool Started() const { return started_; }

protected:
    void done(int result) override;
    void ChooseStation(int tag) override;

private:
    void ConditionClick();
    void FillStartRow();
    void StopEkispert();

    std::filesystem::path dicFolder_;
    std::unique_ptr<MorvaskBinding> library_;
    TExpertNearList near_;
    TExpertConditions conditions_;
    expmain::TSelectStInfo nearChoice_;
    expmain::TSelectStInfo start_;
    bool searched_ = false;
    bool started_ = false;  // Ekispert was started from this form
};

}  // namespace qv
