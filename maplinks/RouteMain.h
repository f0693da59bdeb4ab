// What the two route forms (駅すぱあと, 乗換案内) share, with the route program as a parameter: the
// list of the stations near the entry with its picker and map buttons, the remembered start station
// with its picker, the start and cancel buttons, the first show and activation, the map of a
// station and the start of the program with the start station remembered.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <utility>

#include <QDialog>

#include "maplinks/MapDispatch.h"

class QPushButton;
class QTreeWidget;

namespace qv {

class IniFile;

// How one route program's form differs from the other's.
struct TRouteProgram {
    const char* name;     // the form's objectName
    const char* caption;  // UTF-8
    std::initializer_list<std::pair<const char*, int>> nearColumns;
    std::initializer_list<std::pair<const char*, int>> startColumns;
    bool lines = false;       // the lines of the chosen near station beside its list (lvRailway)
    bool conditions = false;  // a button for the search conditions (btnCondition)
    const char* notStarted = "";  // UTF-8: said when the program could not be started
    unsigned notStartedIcon = 0;
};

class TRouteMain : public QDialog {
public:
    // Both route forms and their station pickers share one page of the manual.
    static constexpr int kHelpContext = 61;

    // The map programs' dispatch; tests put their own.
    std::function<bool(int mapSoft, TMapSearchParams&, const MapProgramOptions&)> MapDispatch = ShowMapProgram;

    // What showing the form does (once, at the first show; tests call it directly).
    virtual void Prepare() = 0;

    QTreeWidget *lvNear = nullptr, *lvRailway = nullptr, *lvStart = nullptr;
    QPushButton *btnCondition = nullptr, *btnStartUp = nullptr, *btnCancel = nullptr;
    QPushButton *bbtnNear = nullptr, *bbtnMap = nullptr, *bbtnStart = nullptr;

protected:
    TRouteMain(QWidget* owner, const TRouteProgram& program);

    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

    // The picker's buttons: tag 0 the near list, 1 the start station.
    virtual void ChooseStation(int tag) = 0;
    QTreeWidget* StationList(int tag) const { return tag == 1 ? lvStart : lvNear; }
    // The picker made and filled by the form: placed over it and run; accepted runs on its OK, and
    // otherwise the focus goes back to the list of tag.
    void RunPicker(QDialog& picker, int tag, int helpContext, const std::function<void()>& accepted);

    // A station's position (ms) on the map program of the settings.
    void ShowStationMap(std::uint32_t latitude, std::uint32_t longitude, int proAtlasHelpContext, int mapFanHelpContext);

    // start starts the program; when it has, remember writes the start station into the settings
    // file. Says what failed: the program's notStarted, or the settings file that could not be saved.
    bool StartProgram(const std::function<bool()>& start, const std::function<void(IniFile&)>& remember);

    std::filesystem::path programFolder_;
    bool prepared_ = false;

private:
    const char* notStarted_;
    unsigned notStartedIcon_;
    bool activated_ = false;
};

}  // namespace qv
