// The ProAtlas 2002 map window: the outside map control with the choice of area and layer, a mark
// set by double click, a rectangle to copy (with its corner positions as text) and printing. The
// marked position comes back to the caller.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "IProAtlasControl.h"
#include "MapCmn.h"

class QAction;
class QComboBox;
class QRubberBand;
class QToolButton;

namespace qv {

// A key "SOFTWARE\ALPS\Rdw70" … "Rdw30" with a subkey.
bool IsProAtlasInstalled();

class TProAtlasView : public QDialog {
public:
    static constexpr int kCommandCentre = 1000;       // 中心を選択位置にする
    static constexpr int kCommandMouseCentre = 1001;  // マウス位置を中心にする

    explicit TProAtlasView(QWidget* owner);
    ~TProAtlasView() override;

    // False when the map control could not be made (the window then shows no map).
    bool HasControl() const { return map_ != nullptr; }
    int SetSearchParams(const TMapSearchParams& params);

    std::uint32_t MapLatitude = 0;
    std::uint32_t MapLongitude = 0;

    // What the window does, open to tests.
    void InitialPositioning();
    void FillLayers();
    void AreaChosen(int index);
    void LayerChosen(int index);
    void MenuCommand(int command);
    void MapDoubleClicked();
    void ClipClicked();
    void Copy();
    void Print();
    bool HasSelection() const { return selected_; }
    QRect SelectionRectangle() const;
    QString CopyText() const { return copyText_; }  // the corner text of the last copy

    QComboBox* cbxArea = nullptr;
    QComboBox* cbxLayer = nullptr;
    QToolButton* sbtnClip = nullptr;
    QToolButton* sbtnCopy = nullptr;
    QToolButton* sbtnPrint = nullptr;
    QToolButton* sbtnExit = nullptr;
    QAction* actCopy = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void MouseDown(QMouseEvent* e);
    void MouseMove(QMouseEvent* e);
    void MouseUp(QMouseEvent* e);
    void Paint(QPainter& p);
    void ClearSelection();
    bool HasPosition() const { return qv::HasPosition(latitude_, longitude_); }

    std::unique_ptr<IProAtlasControl> map_;
    std::int32_t mode_ = 0;
    std::uint32_t latitude_ = 0;
    std::uint32_t longitude_ = 0;
    std::string address_;
    std::vector<QString> areaCodes_;
    std::vector<int> layerScales_;
    std::vector<std::int16_t> layerIds_;
    bool positioned_ = false;
    bool selected_ = false;
    bool dragging_ = false;
    QPoint start_, end_;
    int selCentreLatitude_ = 0, selCentreLongitude_ = 0;
    QPointer<QRubberBand> band_;
    QString copyText_;
};

}  // namespace qv
