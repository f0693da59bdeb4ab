/*
 * Finds the stations around a position, lets the user take one of them or pick another, and has
 * the route service search from the start station to it. ConnectRailServ has to succeed first,
 * because FindNearStations asks the detector it makes and SearchRoute the service it makes. The
 * rows of lvNear follow nodes_ index for index; one further row may come after them for a station
 * from the picker, which is held in nearChoice_. The click handlers tell the two apart by
 * comparing the row with nodes_.size(), so both must change together.
 */
#include "maplinks/NoriMain.h"

#include <cstring>

#include <QPushButton>
#include <QTreeWidget>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/text/Cp932.h"
#include "maplinks/ExpStation.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "maplinks/NoriSel.h"
#include "platform/QtText.h"
#include "maplinks/RouteWidgets.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"
#include "platform/WaitCursor.h"

namespace qv {
namespace {

// Search slots emptied before a new search; the search itself fills slots 0 and 1.
constexpr int kRouteSlots = 6;

}  // namespace

TNorikaeMain::TNorikaeMain(QWidget* owner)
    : TRouteMain(owner, {"NorikaeMain",
                         "乗換案内",
                         {{"駅名", 160}, {"距離（ｍ）", 70}, {"方角", 45}},
                         {{"駅名", 160}},
                         false,
                         false,
                         "乗換案内が起動できませんでした  ",
                         MB_ICONERROR}) {
    connect(btnStartUp, &QPushButton::clicked, this, &TNorikaeMain::StartUpClick);
    connect(bbtnMap, &QPushButton::clicked, this, &TNorikaeMain::MapClick);
    OnEnterKey(lvNear, [this] { lvStart->setFocus(); });
    OnEnterKey(lvStart, [this] {
        if (!TrimBlanks(start_.Station).empty())
            btnStartUp->setFocus();
        else
            bbtnStart->setFocus();
    });
}

TNorikaeMain::~TNorikaeMain() = default;

bool TNorikaeMain::ConnectRailServ() {
    railServ_ = AutomationFactory::Create<IRailServControl>(kRailServControlClass);
    std::string path;
    // A path that cannot be read and a blank one both end up empty here, which the test below
    // takes as not installed.
    if (railServ_) path = std::string(TrimBlanks(railServ_->JrailPath().value_or(std::string())));
    if (!path.empty()) {
        // The folder is only remembered: nothing here starts a program from it.
        path = cp932::CutBytes(path, 260);
        routeFolder_ = cp932::ToUtf8(path).value_or(std::string());
        if (!routeFolder_.empty() && routeFolder_.string().back() != '/') routeFolder_ += "/";
    }
    detector_ = AutomationFactory::Create<INodeDetector>(kNodeDetectorClass);
    if (railServ_ && detector_ && !path.empty()) return true;
    // The form is not shown yet: the message stands over its opener.
    ShowMsgBoxPos(parentWidget(), text::Sjis("乗換案内がインストールされていません  "), kProductTitle, MB_OK | MB_ICONINFORMATION);
    return false;
}

void TNorikaeMain::Prepare() {
    prepared_ = true;
    // A zero in either coordinate means no position. When the opener has already searched,
    // searched_ prevents a second search and a second message.
    if (StartLatitude != 0 && StartLongitude != 0 && !searched_) FindNearStations(this);
    nearChoice_ = {};
    start_ = ReadNorikaeStartStation(IniFile(SettingsFilePath()));
    FillStartRow();
}

bool TNorikaeMain::FindNearStations(QWidget* owner) {
    // Set before the outcome is known, so a search that finds nothing counts as done too.
    searched_ = true;
    nodes_.clear();
    lvNear->clear();
    if (detector_) {
        int latitude = StartLatitude;
        int longitude = StartLongitude;
        // A failed detection and a missing count both become 0; the loop is then skipped and the
        // message for no stations follows.
        const int count = detector_->DetectNearNodes(3, latitude, longitude, 10000) ? detector_->NodeCount().value_or(0) : 0;
        for (int i = 0; i < count; ++i) {
            std::u16string name, second;
            int lat = 0, lon = 0;
            // A node that cannot be read is skipped, so from here on an index into nodes_ may
            // differ from the detector's own index.
            if (!detector_->GetNodeInfo(i, name, second, lat, lon)) continue;
            TNearNode node;
            node.Latitude = lat;
            node.Longitude = lon;
            // A name CP932 cannot spell is shown with the converter's stand-in characters.
            const std::string cp932Name = ToCp932(QString::fromStdU16String(name));
            const std::string kept = KeptNodeName(cp932Name);
            // At most 35 bytes go into the 36-byte Name, which starts zero-filled, so the closing
            // zero stays in place without being written.
            std::memcpy(node.Name, kept.data(), kept.size());
            node.Distance = NodeDistance(StartLatitude, StartLongitude, lat, lon);
            node.Direction = StationDirection(StartLatitude, StartLongitude, lat, lon);
            nodes_.push_back(node);
        }
    }
    if (nodes_.empty()) {
        ShowMsgBoxPos(owner, text::Sjis("半径10km以内に駅は見つかりませんでした  "), kProductTitle, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    for (const TNearNode& n : nodes_) {
        char distance[32];
        // Left-aligned and padded to eight places: 850 becomes "850" and five blanks.
        std::snprintf(distance, sizeof distance, "%-8d", n.Distance);
        // Rows are added in the order of nodes_; MapClick and StartUpClick use the row number as
        // an index into it.
        AddRouteRow(lvNear, {ShownNodeName(n), distance, text::Sjis(DirectionText(n.Direction))});
    }
    SelectRow(lvNear, 0);
    lvNear->setFocus();
    return true;
}

void TNorikaeMain::FillStartRow() {
    const std::string_view station = TrimBlanks(start_.Station);
    // Without a remembered station the list is left as it stands.
    if (station.empty()) return;
    lvStart->clear();
    AddRouteRow(lvStart, {station});
    SelectRow(lvStart, 0);
}

void TNorikaeMain::ChooseStation(int tag) {
    std::unique_ptr<TNorikaeSelectStation> picker;
    {
        // The block ends the wait cursor before ConnectNorikae can put up its message.
        WaitCursor hourglass;
        picker = std::make_unique<TNorikaeSelectStation>(this);
    }
    if (!picker->ConnectNorikae()) return;
    // The picker opens with the text and row of the last choice for the same tag. The callback
    // holds tag and picker by reference, so it must run before this method returns.
    picker->Info = tag == 1 ? start_ : nearChoice_;
    RunPicker(*picker, tag, HelpContexts[0], [&] { ApplyStationChoice(tag, picker->Info); });
}

void TNorikaeMain::ApplyStationChoice(int tag, const norisel::TSelectStInfo& chosen) {
    if (tag == 1) {
        start_ = chosen;
        FillStartRow();
    } else {
        nearChoice_ = chosen;
        const int found = static_cast<int>(nodes_.size());
        // Drops the row of an earlier choice, so that at most one stands after the found stations.
        // With 3 nodes and 4 rows, row 3 goes and the new choice becomes row 3 again.
        if (lvNear->topLevelItemCount() == found + 1) delete lvNear->takeTopLevelItem(found);
        const int row = AddRouteRow(lvNear, {TrimBlanks(chosen.Station)});
        SelectRow(lvNear, row);
    }
    StationList(tag)->setFocus();
}

void TNorikaeMain::MapClick() {
    const int row = SelectedRow(lvNear);
    if (row < 0 || row >= static_cast<int>(nodes_.size())) return;  // a station the user chose has no position
    const TNearNode& n = nodes_[static_cast<std::size_t>(row)];
    ShowStationMap(static_cast<std::uint32_t>(n.Latitude), static_cast<std::uint32_t>(n.Longitude), HelpContexts[1],
                   HelpContexts[2]);
}

bool TNorikaeMain::SearchRoute(const std::string& destination) {
    if (!railServ_) return false;
    // Clears the stations and lines of the previous search first; otherwise old entries would take
    // part in the new one.
    for (int slot = 0; slot < kRouteSlots; ++slot)
        if (!railServ_->SetKensakuEki(slot, "") || !railServ_->SetKensakuRosen(slot, "")) return false;
    // Slot 0 is the start and slot 1 the destination. The chain stops at the first refusal, so the
    // search does not run with a name missing.
    return railServ_->SetKensakuEki(0, std::string(TrimBlanks(start_.Station))) &&
           railServ_->SetKensakuEki(1, std::string(TrimBlanks(destination))) && railServ_->DoKensaku();
}

void TNorikaeMain::StartUpClick() {
    const int row = SelectedRow(lvNear);
    if (row < 0 || SelectedRow(lvStart) < 0) return;
    const auto start = [&] {
        // A row past the found stations is the user's own choice, whose name comes from
        // nearChoice_. A found station is searched with its shown name, at most 33 bytes long.
        const bool found = row < static_cast<int>(nodes_.size());
        return SearchRoute(found ? ShownNodeName(nodes_[static_cast<std::size_t>(row)]) : nearChoice_.Station);
    };
    StartProgram(start, [this](IniFile& ini) { WriteNorikaeStartStation(ini, start_); });
}

}  // namespace qv
