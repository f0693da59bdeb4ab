/*
 * Shows a ProAtlas map control in a window, with boxes for area and layer, a marked position and a
 * rectangle that can be selected for copying or printing. InitialPositioning tries the areas one
 * after another for the address and the position and settles on the most detailed hit. MapLatitude
 * and MapLongitude hold the mark that Paint draws as a red cross; menu commands, double clicks and
 * area changes work from it or move it. The selection is a rectangle on the screen, so it is
 * dropped once the map under it changes. Without the control the window still opens, with empty
 * boxes.
 */
#include "maplinks/ProAtlas.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "maplinks/MapViewSub.h"
#include "platform/RegistryStore.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"

namespace qv {

// One version key with a subkey is enough; which version it was is not reported.
bool IsProAtlasInstalled() {
    for (const char* version : {"Rdw70", "Rdw60", "Rdw50", "Rdw40", "Rdw30"}) {
        const std::string key = std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\ALPS\\") + version;
        // A key with a subkey is there, whether or not it holds values of its own.
        if (!RegistryFor(key).SubkeyNames(key).empty()) return true;
    }
    return false;
}

TProAtlasView::TProAtlasView(QWidget* owner) : TMapWindow(owner, "ProAtlasView", QStringLiteral("ProAtlasView")) {
    QWidget* top = ToolPanel();
    QHBoxLayout* row = ToolRow();
    row->addWidget(new QLabel(QStringLiteral("地域"), top));
    cbxArea = new QComboBox(top);
    cbxArea->setObjectName("cbxArea");
    cbxArea->setMinimumContentsLength(10);
    row->addWidget(cbxArea);
    row->addWidget(new QLabel(QStringLiteral("地図階層"), top));
    cbxLayer = new QComboBox(top);
    cbxLayer->setObjectName("cbxLayer");
    cbxLayer->setMinimumContentsLength(8);
    row->addWidget(cbxLayer);
    AddButtons("PROATLAS");

    map_ = AutomationFactory::Create<IProAtlasControl>(kProAtlasControlClass);
    PlaceMap(MapWidget());
    if (map_) {
        // The box entries and areaCodes_ are filled together, so an index in cbxArea is also the
        // index of its code.
        for (int i = 0; i < map_->AreaCount(); ++i) {
            cbxArea->addItem(map_->AreaTitle(i));
            areaCodes_.push_back(map_->AreaCodeOf(i));
        }
        map_->AddMenuTop(2048, 0, {});
        map_->AddMenuTop(0, kCommandMouseCentre, QStringLiteral("マウス位置を中心にする"));
        map_->AddMenuTop(2048, 0, {});
        map_->AddMenuTop(0, kCommandCentre, QStringLiteral("中心を選択位置にする"));
        // The command numbers given to the menu entries above come back here and are told apart in
        // MenuCommand.
        map_->SetNotify([this](int command) { MenuCommand(command); });
        map_->OnMouseDown = [this](QMouseEvent* e) { MouseDown(e); };
        map_->OnMouseMove = [this](QMouseEvent* e) { MouseMove(e); };
        map_->OnMouseUp = [this](QMouseEvent* e) { MouseUp(e); };
        map_->OnDblClick = [this] { MapDoubleClicked(); };
        map_->OnPaint = [this](QPainter& p) { Paint(p); };
        // On another layer the same screen rectangle covers different ground, so the selection
        // cannot stay.
        map_->OnLayerChanged = [this] { ClearSelection(); };
        map_->OnMapScroll = [this] {
            // A scroll report alone does not drop the selection: the present centre is compared
            // with the one stored when the drag ended, and an unmoved map keeps its rectangle.
            if (!selected_ || dragging_) return;
            int latitude = 0, longitude = 0;
            const QWidget* w = map_->Widget();
            map_->PositionAt({w->width() / 2, w->height() / 2}, latitude, longitude);
            if (latitude != selCentreLatitude_ || longitude != selCentreLongitude_) ClearSelection();
        };
    }
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so the code
    // can set both boxes without setting off these handlers.
    connect(cbxArea, qOverload<int>(&QComboBox::activated), this, [this](int i) { AreaChosen(i); });
    connect(cbxLayer, qOverload<int>(&QComboBox::activated), this, [this](int i) { LayerChosen(i); });
}

TProAtlasView::~TProAtlasView() {
    // The control's window belongs to this window; the control object goes first without it.
    if (map_) {
        // These handlers use this window's selection and mark, so they are taken off before its
        // members are torn down.
        map_->OnPaint = nullptr;
        map_->OnMapScroll = nullptr;
        map_->OnLayerChanged = nullptr;
    }
}

int TProAtlasView::SetSearchParams(const TMapSearchParams& params) {
    const int shown = TakeSearchParams(params);
    // The mark starts at the position searched for; InitialPositioning may move it to the place
    // found.
    MapLatitude = latitude_;
    MapLongitude = longitude_;
    return shown;
}

void TProAtlasView::InitialPositioning() {
    if (!map_) return;
    // The best hit so far. An area of -1 means none, and the scale starts at INT_MAX so that any
    // smaller scale replaces it.
    struct Candidate {
        int area = -1;
        int scale = INT_MAX;
        int latitude = 0, longitude = 0;
    };
    Candidate byAddress, byPosition;
    const auto centre = [this](int& latitude, int& longitude) {
        const QWidget* w = map_->Widget();
        map_->PositionAt({w->width() / 2, w->height() / 2}, latitude, longitude);
    };
    if (!address_.empty() || HasPosition()) {
        for (int i = 0; i < static_cast<int>(areaCodes_.size()); ++i) {
            // Searching and measuring work on the current area, so the control is really switched
            // through the areas. It ends on the last one, which is why the chosen area is set
            // again below.
            map_->SetAreaCode(areaCodes_[i]);
            if (!address_.empty()) {
                map_->SearchClear();
                map_->SetSearchKind(0);
                map_->SetSearchAddress(address_);
                map_->SetSearchVisibleResult(false);
                const int found = map_->Search();
                // Two result codes count as a hit; with any other the address is passed over in
                // this area.
                if (found == 0 || found == 7) {
                    map_->SearchMoveTo(0);
                    int latitude = 0, longitude = 0;
                    centre(latitude, longitude);
                    const int scale = map_->LayerScale();
                    // A smaller scale number is a more detailed map. The comparison is strict, so
                    // the first of equals wins: with 25000, 10000 and 10000 the second area is
                    // kept.
                    if (scale < byAddress.scale) byAddress = {i, scale, latitude, longitude};
                }
            }
            const int latitude = static_cast<int>(latitude_), longitude = static_cast<int>(longitude_);
            if (map_->AreaInclude(i, latitude, longitude)) {
                // The map is moved before its scale is read, so that the scale belongs to this
                // position.
                map_->MoveCenter(latitude, longitude, 3);
                const int scale = map_->LayerScale();
                if (scale < byPosition.scale) byPosition = {i, scale, latitude, longitude};
            }
        }
    }
    const Candidate* chosen = nullptr;
    // Mode 1 prefers the address hit, other modes the position hit; either falls back on the other
    // kind when its own found nothing.
    if (mode_ == 1)
        chosen = byAddress.area >= 0 ? &byAddress : byPosition.area >= 0 ? &byPosition : nullptr;
    else
        chosen = byPosition.area >= 0 ? &byPosition : byAddress.area >= 0 ? &byAddress : nullptr;
    if (!chosen) {
        // Nothing found: the first area is shown and the centre of the map becomes the mark.
        if (!areaCodes_.empty()) {
            cbxArea->setCurrentIndex(0);
            map_->SetAreaCode(areaCodes_[0]);
        }
        int latitude = 0, longitude = 0;
        centre(latitude, longitude);
        MapLatitude = static_cast<std::uint32_t>(latitude);
        MapLongitude = static_cast<std::uint32_t>(longitude);
    } else {
        cbxArea->setCurrentIndex(chosen->area);
        map_->SetAreaCode(areaCodes_[static_cast<std::size_t>(chosen->area)]);
        map_->SetLayerScale(chosen->scale);
        MapLatitude = static_cast<std::uint32_t>(chosen->latitude);
        MapLongitude = static_cast<std::uint32_t>(chosen->longitude);
        map_->MoveCenter(chosen->latitude, chosen->longitude, 3);
    }
    // Comes last, because the layers listed and the one selected are read from the control in its
    // final area and scale.
    FillLayers();
}

// Rebuilds the layer box and its two parallel lists from the control, then selects the layer being
// shown. It has to run again after a change of area.
void TProAtlasView::FillLayers() {
    cbxLayer->clear();
    layerScales_.clear();
    layerIds_.clear();
    if (!map_) return;
    for (int i = 0; i < map_->LayerCount(); ++i) {
        cbxLayer->addItem(map_->LayerTitle(i));
        layerScales_.push_back(map_->LayerScaleOf(i));
        layerIds_.push_back(map_->LayerIDOf(i));
    }
    const int scale = map_->LayerScale();
    const std::int16_t id = map_->LayerID();
    for (std::size_t i = 0; i < layerScales_.size(); ++i)
        if (layerScales_[i] == scale && layerIds_[i] == id) {
            cbxLayer->setCurrentIndex(static_cast<int>(i));
            return;
        }
    if (layerScales_.empty()) return;
    // The current layer is not in the list: the first one is selected and the control is switched
    // to it, so that box and map agree.
    cbxLayer->setCurrentIndex(0);
    map_->SetLayerScale(layerScales_[0]);
    map_->SetLayerID(layerIds_[0]);
}

void TProAtlasView::AreaChosen(int index) {
    if (!map_ || index < 0 || index >= static_cast<int>(areaCodes_.size())) return;
    map_->SetAreaCode(areaCodes_[static_cast<std::size_t>(index)]);
    // The mark, not the old screen centre, is what stays in view when the area changes.
    map_->MoveCenter(static_cast<int>(MapLatitude), static_cast<int>(MapLongitude), 3);
    FillLayers();
}

void TProAtlasView::LayerChosen(int index) {
    if (!map_ || index < 0 || index >= static_cast<int>(layerScales_.size())) return;
    map_->ShowLayer(layerScales_[static_cast<std::size_t>(index)], layerIds_[static_cast<std::size_t>(index)]);
}

void TProAtlasView::MenuCommand(int command) {
    if (!map_) return;
    // One command brings the map to the mark; the other first moves the mark to the mouse position
    // and then centres the map there.
    if (command == kCommandCentre) {
        map_->MoveCenter(static_cast<int>(MapLatitude), static_cast<int>(MapLongitude), 4);
    } else if (command == kCommandMouseCentre) {
        int latitude = 0, longitude = 0;
        map_->MousePosition(latitude, longitude);
        MapLatitude = static_cast<std::uint32_t>(latitude);
        MapLongitude = static_cast<std::uint32_t>(longitude);
        map_->MoveCenter(latitude, longitude, 4);
    }
}

void TProAtlasView::MapDoubleClicked() {
    int latitude = 0, longitude = 0;
    map_->MousePosition(latitude, longitude);
    MapLatitude = static_cast<std::uint32_t>(latitude);
    MapLongitude = static_cast<std::uint32_t>(longitude);
    // A double click moves the mark but not the map; the repaint draws the cross at its new place.
    map_->Repaint();
}

void TProAtlasView::ClearSelection() {
    // Returning early saves a repaint when there is nothing to clear.
    if (!selected_ && !dragging_) return;
    selected_ = dragging_ = false;
    HideBand();
    if (map_) map_->Repaint();
}

void TProAtlasView::MouseDown(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // With the clip button up, a left press starts no drag and drops an existing selection.
    if (!sbtnClip->isChecked()) {
        ClearSelection();
        return;
    }
    BeginDrag(map_->MousePoint());
}

void TProAtlasView::MouseMove(QMouseEvent*) {
    // The mouse handlers use map_ unchecked: they are connected in the constructor's branch where
    // the control exists.
    if (!dragging_) return;
    DragTo(map_->MousePoint());
}

void TProAtlasView::MouseUp(QMouseEvent* e) {
    if (!dragging_ || e->button() != Qt::LeftButton) return;
    // Takes in the release point before the drag is closed; the last move event may have come from
    // elsewhere.
    DragTo(map_->MousePoint());
    if (EndDrag()) {
        const QWidget* w = map_->Widget();
        // Remembers the centre this selection belongs to, for the comparison in OnMapScroll.
        map_->PositionAt({w->width() / 2, w->height() / 2}, selCentreLatitude_, selCentreLongitude_);
    }
    FinishClip();
    map_->Repaint();
}

void TProAtlasView::Paint(QPainter& p) {
    // A latitude of 0 means there is no mark to draw.
    if (MapLatitude != 0) {
        const QPoint c = map_->PointOf(static_cast<int>(MapLatitude), static_cast<int>(MapLongitude));
        p.setPen(QPen(QColor(255, 0, 0), 3));
        p.drawLine(c.x() - 5, c.y(), c.x() + 5, c.y());
        p.drawLine(c.x(), c.y() - 5, c.x(), c.y() + 5);
    }
    if (selected_ && !dragging_) {
        p.setPen(QPen(QColor(0, 0, 255), 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 pixels wide, so the frame is drawn one pixel inside the selection to keep
        // its line within it.
        p.drawRect(SelectionRectangle().adjusted(1, 1, -1, -1));
    }
}

void TProAtlasView::Copy() {
    if (!map_ || isMinimized()) return;
    WaitCursor hourglass;
    const QRect r = SelectionRectangle();
    const QImage image = map_->Grab(r);
    int topLatitude = 0, leftLongitude = 0, bottomLatitude = 0, rightLongitude = 0;
    map_->PositionAt(r.topLeft(), topLatitude, leftLongitude);
    // The last pixel inside the rectangle, not the one after it: left 10 and width 100 give 109.
    // The text thus names the corners of the copied image itself.
    map_->PositionAt({r.left() + r.width() - 1, r.top() + r.height() - 1}, bottomLatitude, rightLongitude);
    copyText_ = MapCornerText(topLatitude, leftLongitude, bottomLatitude, rightLongitude);
    PutMapOnClipboard(image, copyText_);
}

void TProAtlasView::Print() {
    if (!map_) return;
    // With no selection an empty rectangle is passed instead of the selected one.
    const QImage image = map_->Grab(selected_ ? SelectionRectangle() : QRect());
    const QWidget* w = map_->Widget();
    PrintMapImage(this, image, w->logicalDpiX(), w->logicalDpiY(), text::Sjis("プロアトラス地図"));
}

}  // namespace qv
