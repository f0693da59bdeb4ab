// The ProAtlas 2002 map window: the outside map control with the choice of area and layer, a mark
// set by double click, a rectangle to copy (with its corner positions as text) and printing. The
// marked position comes back to the caller.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "outside/mapprograms/IProAtlasControl.h"
#include "maplinks/MapCmn.h"
#include "maplinks/MapViewSub.h"

class QComboBox;

namespace qv {

// A key "SOFTWARE\ALPS\Rdw70" … "Rdw30" with a subkey.
bool IsProAtlasInstalled();

class TProAtlasView : public TMapWindow {
public:
    static constexpr int kCommandCentre = 1000;       // 中心を選択位置にする
    static constexpr int kCommandMouseCentre = 1001;  // マウス位置を中心にする

    explicit TProAtlasView(QWidget* owner);
    ~TProAtlasView() override;

    int SetSearchParams(const TMapSearchParams& params);

    std::uint32_t MapLatitude = 0;
    std::uint32_t MapLongitude = 0;

    // What the window does, open to tests.
    void InitialPositioning() override;
    void FillLayers();
    void AreaChosen(int index);
    void LayerChosen(int index);
    void MenuCommand(int command);
    void MapDoubleClicked();
    void Copy() override;
    void Print() override;
    using TMapWindow::SelectionRectangle;
    QString CopyText() const { return copyText_; }  // the corner text of the last copy

    QComboBox* cbxArea = nullptr;
    QComboBox* cbxLayer = nullptr;
protected:
    QWidget* MapWidget() const override { return map_ ? map_->Widget() : nullptr; }
    void SetMapNoMove(bool noMove) override { map_->SetMouseScroll(!noMove); }
    void ClearSelection() override;

private:
    void MouseDown(QMouseEvent* e);
    void MouseMove(QMouseEvent* e);
    void MouseUp(QMouseEvent* e);
    void Paint(QPainter& p);

    std::unique_ptr<IProAtlasControl> map_;
    std::vector<QString> areaCodes_;
    std::vector<int> layerScales_;
    std::vector<std::int16_t> layerIds_;
    int selCentreLatitude_ = 0, selCentreLongitude_ = 0;
    QString copyText_;
};

}  // namespace qv
