/*
 * Hosts the outside map control in a TMapWindow frame and keeps one marked position, in 1/256 s,
 * that the caller reads back in ms. SetSearchParams sets the mark from the entry; the first show
 * then runs InitialPositioning, which may replace it by an address lookup and picks the starting
 * scale. The control's callbacks drive the rest: reported mouse positions are stored and picked up
 * by the drag handlers, and a double click moves the mark. Each drag is tracked twice, in pixels
 * by the base class for the picture and in map coordinates here for the drawn figure.
 */
#include "maplinks/MapFan.h"

#include <algorithm>
#include <charconv>

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "maplinks/MapViewSub.h"
#include "platform/RegistryStore.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"
#include "platform/WaitCursor.h"

namespace qv {

namespace {

// The index is the scale number throughout: menu action, combo box row and MapFanScaleBit(n) all
// share it, so the order here must not change alone.
constexpr const char* kScaleNames[12] = {"全国図", "1/320万", "1/160万", "1/80万",  "1/40万", "1/20万",
                                         "1/10万", "1/50000", "1/25000", "1/12500", "1/6250", "詳細図"};
}  // namespace

// Names sort as text, so "10.0" comes before "4.0"; the result does not depend on the order, since
// one name of 4 or more is enough.
bool IsMapFanInstalled() {
    std::vector<std::string> names = RegistryFor(kMapFanKey).SubkeyNames(kMapFanKey);
    std::sort(names.begin(), names.end());
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        // A decimal number such as "4.0"; anything else is skipped.
        double version = 0;
        // The whole name must be consumed: "4.0" counts, while "4.0a" stops early and is skipped.
        const auto [end, error] = std::from_chars(it->data(), it->data() + it->size(), version, std::chars_format::fixed);
        if (error != std::errc() || end != it->data() + it->size()) continue;
        if (version >= 4) return true;
    }
    return false;
}

TMapFanView::TMapFanView(QWidget* owner) : TMapWindow(owner, "MapFanView", QStringLiteral("MapFan")) {
    ToolRow()->addWidget(new QLabel(QStringLiteral("地図縮尺"), ToolPanel()));
    cbxScale = new QComboBox(ToolPanel());
    cbxScale->setObjectName("cbxScale");
    cbxScale->setMinimumContentsLength(8);
    ToolRow()->addWidget(cbxScale);
    AddButtons("MAPFAN");

    pmMapFan = new QMenu(this);
    pmMapFan->setObjectName("pmMapFan");
    pmiCentering = pmMapFan->addAction(QStringLiteral("中心を選択位置にする"));
    pmiCentering->setObjectName("pmiCentering");
    pmMapFan->addSeparator();
    pmiMousePosCenter = pmMapFan->addAction(QStringLiteral("マウス位置を中心にする"));
    pmiMousePosCenter->setObjectName("pmiMousePosCenter");
    pmMapFan->addSeparator();
    auto* group = new QActionGroup(this);
    for (int n = 0; n < 12; ++n) {
        pmiScale[static_cast<std::size_t>(n)] = pmMapFan->addAction(QString::fromUtf8(kScaleNames[n]));
        QAction* a = pmiScale[static_cast<std::size_t>(n)];
        a->setCheckable(true);
        a->setData(n);
        group->addAction(a);
        cbxScale->addItem(a->text());
        connect(a, &QAction::triggered, this, [this, n] { SetScale(n); });
    }
    // Qt selects the first item added to an empty combo box; -1 shows no scale until SetScale has
    // really chosen one.
    cbxScale->setCurrentIndex(-1);

    // Either object may be missing. Without the map the window still opens with its buttons;
    // without the address object only the lookup fails.
    map_ = AutomationFactory::Create<IMapFanControl>(kMapFanMapClass);
    adrs_ = AutomationFactory::Create<IMapFanAdrs>(kMapFanAdrsClass);
    PlaceMap(MapWidget());
    if (map_) {
        map_->Prepare();
        map_->SetContainerMenu(true);
        map_->SetLineColor(QColor(0, 0, 255));
        map_->SetLineWidth(2);
        map_->OnMouseDown = [this](QMouseEvent* e) { MouseDown(e); };
        map_->OnMouseMove = [this](QMouseEvent* e) { MouseMove(e); };
        map_->OnMouseUp = [this](QMouseEvent* e) { MouseUp(e); };
        map_->OnDblClick = [this] { MapDoubleClicked(); };
        // The button events carry pixels only, so the drag handlers take their map coordinates
        // from the last position stored here. The control reports longitude first.
        map_->OnMousePosition = [this](const std::string& longitude, const std::string& latitude) {
            mouseLatitude_ = map_->LatitudeFromText(latitude);
            mouseLongitude_ = map_->LongitudeFromText(longitude);
        };
        map_->OnContextMenu = [this](QPoint at) {
            PrepareMenu();
            pmMapFan->popup(map_->Widget()->mapToGlobal(at));
        };
    }
    connect(pmiCentering, &QAction::triggered, this, [this] {
        if (map_) map_->MoveCenter(static_cast<int>(markLongitude_), static_cast<int>(markLatitude_));
    });
    connect(pmiMousePosCenter, &QAction::triggered, this, [this] {
        if (map_) map_->MoveCenter(mouseLongitude_, mouseLatitude_);
    });
    // activated comes only from the user's choice, so the setCurrentIndex in SetScale does not
    // call back into it.
    connect(cbxScale, qOverload<int>(&QComboBox::activated), this, [this](int i) { SetScale(i); });
}

TMapFanView::~TMapFanView() {
    if (map_) map_->ClearFigures();
}

int TMapFanView::SetSearchParams(const TMapSearchParams& params) {
    const int shown = TakeSearchParams(params);
    markLatitude_ = MsToSec256(latitude_);
    markLongitude_ = MsToSec256(longitude_);
    return shown;
}

// Returns the mark, not the centre of the map: scrolling alone leaves the result unchanged.
void TMapFanView::GetMapPosition(std::uint32_t& latitude, std::uint32_t& longitude) const {
    latitude = static_cast<std::uint32_t>(Sec256ToMs(markLatitude_));
    longitude = static_cast<std::uint32_t>(Sec256ToMs(markLongitude_));
}

// Mode 0 prefers the entry's position and looks the address up only without one; mode 1 tries the
// address first and falls back on the position. Any other mode keeps the mark SetSearchParams
// made.
void TMapFanView::InitialPositioning() {
    if (!map_) return;
    const std::string address(TrimBlanks(address_));
    const auto lookUp = [&]() -> bool {
        if (!adrs_) return false;
        adrs_->Refresh();
        adrs_->SetAddress(address);
        // A coordinate of zero or less means not found; the mark is then left untouched.
        if (adrs_->Latitude() <= 0 || adrs_->Longitude() <= 0) return false;
        markLatitude_ = adrs_->Latitude();
        markLongitude_ = adrs_->Longitude();
        return true;
    };
    if (mode_ == 0) {
        if (HasPosition()) {
            markLatitude_ = MsToSec256(latitude_);
            markLongitude_ = MsToSec256(longitude_);
        } else if (!address.empty()) {
            lookUp();
        }
    } else if (mode_ == 1 && !address.empty()) {
        if (!lookUp() && HasPosition()) {
            markLatitude_ = MsToSec256(latitude_);
            markLongitude_ = MsToSec256(longitude_);
        }
    }
    if (markLatitude_ != 0 && markLongitude_ != 0) ShowMark();
    // Resetting the index makes SetScale act even when the scale found equals the current one,
    // which it would otherwise ignore.
    scale_ = -1;
    const std::uint32_t scales = map_->AvailableScales();
    // Walks down from the most detailed scale. With bits 0x40000 and 0x400000 set, indexes 0 and 4
    // are available and 4 (1/40万) is taken; with no bit set the scale stays -1.
    for (int n = 11; n >= 0; --n)
        if (scales & MapFanScaleBit(n)) {
            SetScale(n);
            break;
        }
}

// Needs a control, and does not redraw: callers follow it with a Refresh, directly or through
// SetScale.
void TMapFanView::ShowMark() {
    map_->SetMarkLatitude(map_->LatitudeText(static_cast<int>(markLatitude_)));
    map_->SetMarkLongitude(map_->LongitudeText(static_cast<int>(markLongitude_)));
}

// Keeps the menu, the combo box, scale_ and the control in step. Setting the check mark does not
// emit triggered, so this does not call itself.
void TMapFanView::SetScale(int index) {
    if (index == scale_ || index < 0 || index > 11) return;
    if (scale_ >= 0) pmiScale[static_cast<std::size_t>(scale_)]->setChecked(false);
    pmiScale[static_cast<std::size_t>(index)]->setChecked(true);
    cbxScale->setCurrentIndex(index);
    scale_ = index;
    if (map_) {
        map_->ShowScale(MapFanScaleBit(index));
        map_->Refresh();
    }
}

void TMapFanView::PrepareMenu() {
    const std::uint32_t scales = map_ ? map_->AvailableScales() : 0;
    for (int n = 0; n < 12; ++n) pmiScale[static_cast<std::size_t>(n)]->setEnabled((scales & MapFanScaleBit(n)) != 0);
}

void TMapFanView::MapDoubleClicked() {
    int longitude = 0, latitude = 0;
    map_->DoubleClickedPosition(longitude, latitude);
    markLatitude_ = latitude;
    markLongitude_ = longitude;
    ShowMark();
    map_->Refresh();
}

void TMapFanView::ClearSelection() {
    if (!map_) return;
    selected_ = dragging_ = false;
    HideBand();
    map_->ClearFigures();
    map_->Refresh();
}

// With the selection button up, a left click only drops an earlier selection; with it down, both
// records of the drag start at the same point.
void TMapFanView::MouseDown(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    if (!sbtnClip->isChecked()) {
        if (selected_) ClearSelection();
        return;
    }
    startLatitude_ = endLatitude_ = mouseLatitude_;
    startLongitude_ = endLongitude_ = mouseLongitude_;
    BeginDrag(e->position().toPoint());
}

void TMapFanView::MouseMove(QMouseEvent* e) {
    if (!dragging_) return;
    endLatitude_ = mouseLatitude_;
    endLongitude_ = mouseLongitude_;
    DragTo(e->position().toPoint());
}

void TMapFanView::MouseUp(QMouseEvent* e) {
    if (!dragging_ || e->button() != Qt::LeftButton) return;
    // A press and release on the same pixel selects nothing and draws no figure, but the selection
    // button is let up either way.
    if (EndDrag())
        map_->DrawFigure({{startLongitude_, startLatitude_},
                          {endLongitude_, startLatitude_},
                          {endLongitude_, endLatitude_},
                          {startLongitude_, endLatitude_}},
                         true);
    FinishClip();
    cbxScale->setFocus();
}

// The caller must have checked map_. For a selection the spot display is off only during the grab,
// and each switch needs its own Refresh to reach the picture.
QImage TMapFanView::MapImage() {
    QImage image;
    if (selected_) {
        map_->SetDispSpot(false);
        map_->Refresh();
        image = map_->Grab(SelectionRectangle());
        map_->SetDispSpot(true);
        map_->Refresh();
    } else {
        image = map_->Grab(QRect());
    }
    QPainter p(&image);
    p.setPen(Qt::black);
    p.drawText(QRect(QPoint(0, 0), image.size()), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("(c) Increment P Corporation."));
    return image;
}

void TMapFanView::Copy() {
    if (!map_ || isMinimized()) return;
    WaitCursor hourglass;
    PutMapOnClipboard(MapImage());
}

void TMapFanView::Print() {
    if (!map_) return;
    // Taken before PrintMapImage opens the printer setup, so the print shows the map as it was
    // when Print was called.
    const QImage image = MapImage();
    const QWidget* w = map_->Widget();
    PrintMapImage(this, image, w->logicalDpiX(), w->logicalDpiY(), text::Sjis("MapFan 地図"));
}

}  // namespace qv
