// The MapFan IV/V map window: the outside map control and its address lookup, with the choice of
// scale, a mark set by double click, a rectangle to copy and printing. The marked position comes
// back to the caller.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "outside/mapprograms/IMapFanControl.h"
#include "maplinks/MapCmn.h"
#include "maplinks/MapViewSub.h"

class QAction;
class QComboBox;
class QMenu;

namespace qv {

inline constexpr const char* kMapFanKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Increment P Corporation\\MapFan";

// A subkey of the MapFan key whose name, read as a number, is 4 or more (walked from the last).
bool IsMapFanInstalled();

// The bit by which the control knows scale index n (0-11).
constexpr std::uint32_t MapFanScaleBit(int n) { return 0x40000u << n; }

class TMapFanView : public TMapWindow {
public:
    explicit TMapFanView(QWidget* owner);
    ~TMapFanView() override;

    int SetSearchParams(const TMapSearchParams& params);
    void GetMapPosition(std::uint32_t& latitude, std::uint32_t& longitude) const;

    // What the window does, open to tests.
    void InitialPositioning() override;
    void SetScale(int index);
    int Scale() const { return scale_; }
    void PrepareMenu();  // before the pop-up menu shows
    void MapDoubleClicked();
    QImage MapImage();   // the selection or the whole map with the copyright text
    void Copy() override;
    void Print() override;
    std::int64_t MarkLatitude() const { return markLatitude_; }  // 1/256 s
    std::int64_t MarkLongitude() const { return markLongitude_; }

    QComboBox* cbxScale = nullptr;
    QMenu* pmMapFan = nullptr;
    QAction* pmiCentering = nullptr;
    QAction* pmiMousePosCenter = nullptr;
    std::array<QAction*, 12> pmiScale{};

protected:
    QWidget* MapWidget() const override { return map_ ? map_->Widget() : nullptr; }
    void SetMapNoMove(bool noMove) override { map_->SetNoMove(noMove); }
    void ClearSelection() override;

private:
    void ShowMark();
    void MouseDown(QMouseEvent* e);
    void MouseMove(QMouseEvent* e);
    void MouseUp(QMouseEvent* e);

    std::unique_ptr<IMapFanControl> map_;
    std::unique_ptr<IMapFanAdrs> adrs_;
    std::int64_t markLatitude_ = 0, markLongitude_ = 0;
    int mouseLatitude_ = 0, mouseLongitude_ = 0;
    int scale_ = -1;
    int startLatitude_ = 0, startLongitude_ = 0, endLatitude_ = 0, endLongitude_ = 0;
};

}  // namespace qv
