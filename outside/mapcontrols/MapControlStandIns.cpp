/*
 * Stands in for three map controls with objects that share one kind of widget, StandInMap, and
 * registers them with AutomationFactory. Mouse events, and for ProAtlasControl also scrolling and
 * painting, go from the widget through lambdas to the host's callbacks, which may be unset.
 * Positions inside are milliseconds of arc; MapFanControl and MapFanAdrs convert to and from 1/256
 * seconds at their interface, whereas ProAtlasControl passes milliseconds through. Moves that show
 * towns set the centre and scale first and then take the spots from the visible corners.
 */
#include "outside/mapcontrols/MapControlStandIns.h"

#include <cmath>
#include <memory>

#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include "outside/mapprograms/IMapFanControl.h"
#include "outside/mapprograms/IProAtlasControl.h"
#include "outside/mapprograms/MapUnits.h"
#include "outside/mapcontrols/StandInMap.h"
#include "outside/mapcontrols/TownFinder.h"

namespace qv::standin {
namespace {

// One degree in milliseconds of arc: 60 x 60 x 1000.
constexpr std::int64_t kDeg = 3'600'000;

// ---- ProAtlas 2002 ----

struct PaLayer {
    const char* title;
    int scale;  // LayerScale; the map draws scale / 100 ms a pixel
    std::int16_t id;
};
// Areas may overlap: TOKYO23 lies wholly within KANTO, so one position can be inside several. Each
// area needs at least one layer, because the first and the last are taken without a check.
struct PaArea {
    const char* title;
    const char* code;
    double south, north, west, east;  // degrees
    std::vector<PaLayer> layers;      // the most general first
};
// Built on the first call and not changed afterwards, so an index or reference into it stays good.
const std::vector<PaArea>& Areas() {
    static const std::vector<PaArea> areas = {
        {"全国", "JPN", 20.0, 46.0, 122.0, 154.0, {{"日本全図", 8'000'000, 1}, {"地方図", 2'000'000, 2}}},
        {"関東", "KANTO", 34.8, 37.2, 138.3, 140.9, {{"広域図", 500'000, 3}, {"市街図", 100'000, 4}}},
        {"東京都区部", "TOKYO23", 35.5, 35.85, 139.55, 139.95,
         {{"市街図", 100'000, 4}, {"詳細図", 25'000, 5}, {"住宅図", 5'000, 6}}},
        {"近畿", "KINKI", 33.4, 35.8, 134.2, 136.8, {{"広域図", 500'000, 3}, {"市街図", 100'000, 4}}},
    };
    return areas;
}

// The edges count as inside. KANTO's southern edge of 34.8 degrees is 125,280,000 ms, so a
// latitude of 35.68 degrees, 128,448,000 ms, lies north of it.
bool Inside(const PaArea& a, std::int64_t latitude, std::int64_t longitude) {
    return latitude >= a.south * kDeg && latitude <= a.north * kDeg && longitude >= a.west * kDeg &&
           longitude <= a.east * kDeg;
}

class ProAtlasControl final : public IProAtlasControl {
public:
    ProAtlasControl() : map_(new StandInMap) {
        map_->setObjectName("PAtlsMapPro");
        map_->setAccessibleName(QString::fromUtf8("地図"));
        SetAreaIndex(0);
        map_->onMouseDown = [this](QMouseEvent* e) {
            // Stored before the host is called, so that a handler asking for MousePosition or
            // MousePoint gets the place of this very event.
            mouse_ = e->position().toPoint();
            if (OnMouseDown) OnMouseDown(e);
        };
        map_->onMouseMove = [this](QMouseEvent* e) {
            mouse_ = e->position().toPoint();
            if (OnMouseMove) OnMouseMove(e);
        };
        map_->onMouseUp = [this](QMouseEvent* e) {
            mouse_ = e->position().toPoint();
            if (OnMouseUp) OnMouseUp(e);
        };
        map_->onDoubleClick = [this](QPoint at) {
            mouse_ = at;
            if (OnDblClick) OnDblClick();
        };
        map_->onScroll = [this] {
            if (OnMapScroll) OnMapScroll();
        };
        map_->onPaint = [this](QPainter& p) {
            if (OnPaint) OnPaint(p);
        };
        map_->onContextMenu = [this](QPoint at) { PopUp(at); };
    }
    ~ProAtlasControl() override {
        // A parent widget deletes the map itself, and the QPointer is then null. Only a map that
        // is still alive and was never given a parent, or has lost it, is deleted here.
        if (map_ && !map_->parent()) delete map_;
    }

    QWidget* Widget() override { return map_; }

    QString AreaCode() override { return QString::fromUtf8(Areas()[area_].code); }
    // An unknown code leaves the area as it is. A known one starts the area afresh, with its
    // middle, its most general layer and no spots.
    void SetAreaCode(const QString& code) override {
        for (std::size_t i = 0; i < Areas().size(); ++i)
            if (code == QString::fromUtf8(Areas()[i].code)) SetAreaIndex(i);
    }
    int LayerScale() override { return scale_; }
    // The scale 8'000'000 gives 80,000 ms a pixel and 5'000 gives 50. The layer's ID is not
    // touched, so callers that change layers set it too.
    void SetLayerScale(int scale) override {
        scale_ = scale;
        map_->SetMsPerPixel(scale / 100.0);
    }
    void SetMouseScroll(bool scroll) override { map_->SetDraggable(scroll); }
    std::int16_t LayerID() override { return layerId_; }
    // Only remembered for LayerID; what the map draws depends on the scale.
    void SetLayerID(std::int16_t id) override { layerId_ = id; }

    int AreaCount() override { return static_cast<int>(Areas().size()); }
    QString AreaTitle(int i) override { return InArea(i) ? QString::fromUtf8(Areas()[i].title) : QString(); }
    QString AreaCodeOf(int i) override { return InArea(i) ? QString::fromUtf8(Areas()[i].code) : QString(); }
    bool AreaInclude(int i, int latitude, int longitude) override {
        return InArea(i) && Inside(Areas()[i], latitude, longitude);
    }
    int LayerCount() override { return static_cast<int>(Layers().size()); }
    QString LayerTitle(int i) override { return InLayer(i) ? QString::fromUtf8(Layers()[i].title) : QString(); }
    int LayerScaleOf(int i) override { return InLayer(i) ? Layers()[i].scale : 0; }
    std::int16_t LayerIDOf(int i) override { return InLayer(i) ? Layers()[i].id : 0; }

    void AddMenuTop(int flags, int command, const QString& text) override {
        // Each entry goes in front of those before it, so the one added last stands at the top.
        menu_.insert(menu_.begin(), MenuEntry{flags, command, text});
    }
    void SetNotify(std::function<void(int)> notify) override { notify_ = std::move(notify); }

    // Forgets the hit but keeps the address, so Search can be called again without setting it
    // anew.
    void SearchClear() override { found_.reset(); }
    void SetSearchKind(int) override {}
    void SetSearchAddress(const std::string& address) override { address_ = address; }
    void SetSearchVisibleResult(bool) override {}
    // Call it after SetSearchAddress and before SearchMoveTo. It returns 0 for a hit and 8 when
    // the address is not found or lies outside the chosen area; in that case an earlier hit stays
    // in place until SearchClear.
    int Search() override {
        const std::optional<MapPosition> at = FindAddress(address_);
        if (!at || !Inside(Areas()[area_], at->latitude, at->longitude)) return 8;
        found_ = at;
        return 0;
    }
    void SearchMoveTo(int index) override {
        // A search keeps one hit at most, so only index 0 can move the map.
        if (index == 0 && found_) CentreDetailed(*found_);
    }

    void MoveCenter(int latitude, int longitude, int mode) override {
        // Mode 3 also switches to the most detailed layer and renews the spots; other modes move
        // the centre and keep the scale.
        if (mode == 3)
            CentreDetailed({latitude, longitude});
        else
            map_->SetCentre({latitude, longitude});
    }
    void MousePosition(int& latitude, int& longitude) override { PositionAt(mouse_, latitude, longitude); }
    QPoint MousePoint() override { return mouse_; }
    QPoint PointOf(int latitude, int longitude) override { return map_->PointOf({latitude, longitude}); }
    void PositionAt(QPoint point, int& latitude, int& longitude) override {
        const MapPosition at = map_->PositionAt(point);
        // Fits an int: even 180 degrees is only 648,000,000 ms.
        latitude = static_cast<int>(at.latitude);
        longitude = static_cast<int>(at.longitude);
    }
    QImage Grab(const QRect& rect) override {
        // The map alone, without what the host draws over it.
        auto paint = std::move(map_->onPaint);
        // grab renders the widget through its paint code, so the callback must be out of the way
        // until the image is taken. A moved-from std::function may still hold something, hence the
        // explicit nullptr.
        map_->onPaint = nullptr;
        const QImage image = map_->grab(rect.isEmpty() ? map_->rect() : rect).toImage();
        map_->onPaint = std::move(paint);
        return image;
    }
    // Unlike SetLayerScale and SetLayerID, this tells the host about the change, after both values
    // are set.
    void ShowLayer(int scale, std::int16_t id) override {
        SetLayerScale(scale);
        layerId_ = id;
        if (OnLayerChanged) OnLayerChanged();
    }
    void Repaint() override { map_->repaint(); }

private:
    // Kept as data, because the menu is built anew each time it opens.
    struct MenuEntry {
        int flags;
        int command;
        QString text;
    };

    const std::vector<PaLayer>& Layers() const { return Areas()[area_].layers; }
    bool InArea(int i) const { return i >= 0 && i < static_cast<int>(Areas().size()); }
    bool InLayer(int i) const { return i >= 0 && i < static_cast<int>(Layers().size()); }

    void SetAreaIndex(std::size_t i) {
        area_ = i;
        const PaArea& a = Areas()[i];
        // The middle of TOKYO23 is 35.675 and 139.75 degrees, or 128,430,000 and 503,100,000 ms.
        // Rounding matters because the product in floating point may fall just short of the whole
        // number.
        map_->SetCentre({std::llround((a.south + a.north) / 2 * kDeg), std::llround((a.west + a.east) / 2 * kDeg)});
        SetLayerScale(a.layers.front().scale);
        layerId_ = a.layers.front().id;
        // Spots of the area shown before would otherwise remain on the map.
        map_->SetSpots({});
    }
    // Positioning shows the area's most detailed layer.
    void CentreDetailed(MapPosition at) {
        map_->SetCentre(at);
        SetLayerScale(Layers().back().scale);
        layerId_ = Layers().back().id;
        // The corners depend on the centre and the scale, so both must be set by now. Pixel rows
        // count downwards: the bottom left is the south-west and the top right the north-east.
        const MapPosition sw = map_->PositionAt({0, map_->height()}), ne = map_->PositionAt({map_->width(), 0});
        map_->SetSpots(TownsWithin(sw, ne));
    }
    void PopUp(QPoint at) {
        // A command chosen from the menu may ask for the mouse position, which should be where the
        // menu was opened.
        mouse_ = at;
        QMenu menu(map_);
        for (const MenuEntry& e : menu_) {
            // An entry with this bit becomes a separator, and its text and command are not used;
            // the other bits have no effect here.
            if (e.flags & 2048) {
                menu.addSeparator();
                continue;
            }
            QAction* a = menu.addAction(e.text);
            // The command is copied into the lambda, so the action does not depend on the loop's
            // reference to the entry.
            QObject::connect(a, &QAction::triggered, [this, c = e.command] {
                if (notify_) notify_(c);
            });
        }
        // The control's own entries.
        menu.addAction(QStringLiteral("拡大"), [this] { SetLayerScale(std::max(100, scale_ / 2)); });
        menu.addAction(QStringLiteral("縮小"), [this] { SetLayerScale(scale_ * 2); });
        // exec returns only once the menu is closed, so the menu can live on the stack.
        menu.exec(map_->mapToGlobal(at));
    }

    QPointer<StandInMap> map_;
    std::size_t area_ = 0;
    int scale_ = 0;
    std::int16_t layerId_ = 0;
    QPoint mouse_;
    std::vector<MenuEntry> menu_;
    std::function<void(int)> notify_;
    std::string address_;
    std::optional<MapPosition> found_;
};

// ---- MapFan IV/V ----

// ms a pixel of the scale indexes 0 (全国図) to 11 (詳細図).
constexpr double kMapFanScales[12] = {200'000, 60'000, 30'000, 15'000, 7'500, 3'600, 1'800, 900, 450, 225, 110, 50};
// The stand-in offers every scale but the two widest.
constexpr std::uint32_t kMapFanScaleSet = 0x3FF << 20;

std::int64_t Ms(int sec256) { return Sec256ToMs(sec256); }
// A 1/256 second is about 3.9 ms, so neighbouring milliseconds can give the same value. 180
// degrees is 165,888,000 units, which fits an int.
int Sec256(std::int64_t ms) { return static_cast<int>(MsToSec256(ms)); }

class MapFanControl final : public IMapFanControl {
public:
    MapFanControl() : map_(new StandInMap) {
        map_->setObjectName("Mapocx");
        map_->setAccessibleName(QString::fromUtf8("地図"));
        map_->SetMsPerPixel(kMapFanScales[7]);
        // The position under the mouse is reported before every mouse event of the map.
        map_->onMouseDown = [this](QMouseEvent* e) {
            ReportPosition(e);
            if (OnMouseDown) OnMouseDown(e);
        };
        map_->onMouseMove = [this](QMouseEvent* e) {
            ReportPosition(e);
            if (OnMouseMove) OnMouseMove(e);
        };
        map_->onMouseUp = [this](QMouseEvent* e) {
            if (OnMouseUp) OnMouseUp(e);
        };
        map_->onDoubleClick = [this](QPoint at) {
            // Kept as a place on the earth and not as a pixel, so DoubleClickedPosition still
            // answers rightly after the map has moved.
            clicked_ = map_->PositionAt(at);
            if (OnDblClick) OnDblClick();
        };
        map_->onContextMenu = [this](QPoint at) {
            // The host's menu opens only after SetContainerMenu(true); otherwise a right click
            // shows nothing.
            if (containerMenu_ && OnContextMenu) OnContextMenu(at);
        };
    }
    ~MapFanControl() override {
        if (map_ && !map_->parent()) delete map_;
    }

    QWidget* Widget() override { return map_; }
    // The host sets the two halves of the mark one after the other, and each call tries to show
    // it. With only one half given, ShowMark finds 0 for the other and shows no mark.
    void SetMarkLatitude(const std::string& text) override {
        markLatitude_ = text;
        ShowMark();
    }
    void SetMarkLongitude(const std::string& text) override {
        markLongitude_ = text;
        ShowMark();
    }
    void SetNoMove(bool noMove) override { map_->SetDraggable(!noMove); }
    void SetDispSpot(bool show) override { map_->SetShowSpots(show); }
    // The map takes colour and width together, so each setter sends the remembered other one
    // along.
    void SetLineWidth(int width) override { lineWidth_ = width, map_->SetLine(lineColor_, lineWidth_); }
    void SetLineColor(QColor color) override { lineColor_ = color, map_->SetLine(lineColor_, lineWidth_); }
    void SetContainerMenu(bool container) override { containerMenu_ = container; }

    // The position texts of the stand-in are the 1/256 seconds in decimal.
    int LongitudeFromText(const std::string& text) override { return Number(text); }
    int LatitudeFromText(const std::string& text) override { return Number(text); }
    std::string LongitudeText(int longitude) override { return std::to_string(longitude); }
    std::string LatitudeText(int latitude) override { return std::to_string(latitude); }
    void DrawFigure(const std::vector<std::pair<int, int>>& points, bool) override {
        std::vector<MapPosition> figure;
        // The points come as longitude and latitude, while MapPosition takes the latitude first.
        for (const auto& [lon, lat] : points) figure.push_back({Ms(lat), Ms(lon)});
        map_->AddFigure(std::move(figure));
    }
    void ClearFigures() override { map_->ClearFigures(); }
    void DoubleClickedPosition(int& longitude, int& latitude) override {
        longitude = Sec256(clicked_.longitude);
        latitude = Sec256(clicked_.latitude);
    }
    // Takes the longitude first, the opposite of ProAtlasControl's MoveCenter.
    void MoveCenter(int longitude, int latitude) override {
        map_->SetCentre({Ms(latitude), Ms(longitude)});
        Spots();
    }
    std::uint32_t AvailableScales() override { return kMapFanScaleSet; }
    void ShowScale(std::uint32_t bit) override {
        // Exactly one bit must be set: 1 << 25 equals 0x40000 << 7 and selects 900 ms a pixel. A
        // value that matches no index keeps the scale.
        for (int n = 0; n < 12; ++n)
            if (bit == (0x40000u << n)) map_->SetMsPerPixel(kMapFanScales[n]);
        Spots();
    }
    void Prepare() override {}
    void Refresh() override { map_->repaint(); }
    // No paint callback is installed on this map, so nothing has to be taken off before the grab.
    QImage Grab(const QRect& rect) override { return map_->grab(rect.isEmpty() ? map_->rect() : rect).toImage(); }

private:
    void ReportPosition(QMouseEvent* e) {
        const MapPosition at = map_->PositionAt(e->position().toPoint());
        // Sent as decimal texts, longitude first, in the form that LongitudeFromText and
        // LatitudeFromText read back.
        if (OnMousePosition) OnMousePosition(std::to_string(Sec256(at.longitude)), std::to_string(Sec256(at.latitude)));
    }
    // std::stoi throws on a text without a number and on one too large for int; both give 0, which
    // ShowMark takes as no position. Text after the digits is ignored, so "12x" gives 12.
    static int Number(const std::string& text) {
        try {
            return std::stoi(text);
        } catch (...) {
            return 0;
        }
    }
    void ShowMark() {
        const int lat = Number(markLatitude_), lon = Number(markLongitude_);
        // Because 0 means no value, clearing either text removes the mark, and a point exactly on
        // the equator or the zero meridian cannot be marked.
        if (lat && lon) {
            map_->SetMark(MapPosition{Ms(lat), Ms(lon)});
            map_->SetCentre({Ms(lat), Ms(lon)});
            Spots();
        } else {
            map_->SetMark(std::nullopt);
        }
    }
    // Has to follow every change of centre or scale made here, since the towns are those within
    // the corners at the moment of the call.
    void Spots() {
        const MapPosition sw = map_->PositionAt({0, map_->height()}), ne = map_->PositionAt({map_->width(), 0});
        map_->SetSpots(TownsWithin(sw, ne));
    }

    QPointer<StandInMap> map_;
    std::string markLatitude_, markLongitude_;
    QColor lineColor_{Qt::blue};
    int lineWidth_ = 2;
    bool containerMenu_ = false;
    MapPosition clicked_;
};

// SetAddress does the lookup at once, and each new address replaces the result even when nothing
// is found. Both coordinates are then 0, the same value that ShowMark treats as no position.
class MapFanAdrs final : public IMapFanAdrs {
public:
    void Refresh() override {}
    void SetAddress(const std::string& address) override { found_ = FindAddress(address); }
    int Longitude() override { return found_ ? Sec256(found_->longitude) : 0; }
    int Latitude() override { return found_ ? Sec256(found_->latitude) : 0; }

private:
    std::optional<MapPosition> found_;
};

}  // namespace

// Must run before a host asks the factory for one of these classes. Each request makes a new
// object, so two maps share no state of their own.
void RegisterMapControlStandIns() {
    AutomationFactory::Register(kProAtlasControlClass, [] { return std::make_unique<ProAtlasControl>(); });
    AutomationFactory::Register(kMapFanMapClass, [] { return std::make_unique<MapFanControl>(); });
    AutomationFactory::Register(kMapFanAdrsClass, [] { return std::make_unique<MapFanAdrs>(); });
}

}  // namespace qv::standin
