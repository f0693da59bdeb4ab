#include "NoriMain.h"

#include <cstring>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AppInfo.h"
#include "AppSubMsgBox.h"
#include "Cp932.h"
#include "ExpStation.h"
#include "IniFile.h"
#include "MessageBoxService.h"
#include "NoriSel.h"
#include "QtText.h"
#include "RouteWidgets.h"
#include "Settings.h"
#include "SjisLiteral.h"
#include "TrimBlanks.h"
#include "WaitCursor.h"

namespace qv {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kRouteSlots = 6;

}  // namespace

TNorikaeMain::TNorikaeMain(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("NorikaeMain"));
    setWindowTitle(U("乗換案内"));

    auto* nearGroup = new QGroupBox(U(" 最寄駅情報： "), this);
    lvNear = MakeRouteList(nearGroup, "lvNear", {{"駅名", 160}, {"距離（ｍ）", 70}, {"方角", 45}});
    bbtnNear = new QPushButton(U("駅選択"), nearGroup);
    bbtnNear->setObjectName(QStringLiteral("bbtnNear"));
    bbtnMap = new QPushButton(U("地図"), nearGroup);
    bbtnMap->setObjectName(QStringLiteral("bbtnMap"));
    bbtnMap->setToolTip(U("地図表示"));
    auto* ng = new QGridLayout(nearGroup);
    ng->addWidget(new QLabel(U("最寄駅："), nearGroup), 0, 0);
    ng->addWidget(lvNear, 1, 0);
    auto* nearButtons = new QVBoxLayout;
    nearButtons->addWidget(bbtnNear);
    nearButtons->addWidget(bbtnMap);
    nearButtons->addStretch();
    ng->addLayout(nearButtons, 1, 1);

    auto* startGroup = new QGroupBox(U(" 出発駅情報： "), this);
    lvStart = MakeRouteList(startGroup, "lvStart", {{"駅名", 160}});
    lvStart->setMaximumHeight(lvStart->fontMetrics().height() * 4);
    bbtnStart = new QPushButton(U("駅選択"), startGroup);
    bbtnStart->setObjectName(QStringLiteral("bbtnStart"));
    auto* sg = new QHBoxLayout(startGroup);
    sg->addWidget(lvStart);
    sg->addWidget(bbtnStart, 0, Qt::AlignTop);

    btnStartUp = new QPushButton(U("起動"), this);
    btnStartUp->setObjectName(QStringLiteral("btnStartUp"));
    btnCancel = new QPushButton(U("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnStartUp);
    buttons->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(nearGroup);
    main->addWidget(startGroup);
    main->addLayout(buttons);

    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnStartUp, &QPushButton::clicked, this, &TNorikaeMain::StartUpClick);
    connect(bbtnNear, &QPushButton::clicked, this, [this] { ChooseStation(0); });
    connect(bbtnStart, &QPushButton::clicked, this, [this] { ChooseStation(1); });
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

void TNorikaeMain::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!prepared_) Prepare();
}

bool TNorikaeMain::event(QEvent* event) {
    // The first activation only: later ones come back from the form's own dialogs, which have
    // put the focus where their choice belongs.
    if (event->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        if (lvNear->topLevelItemCount() > 0)
            lvNear->setFocus();
        else
            btnCancel->setFocus();
    }
    return QDialog::event(event);
}

void TNorikaeMain::Prepare() {
    prepared_ = true;
    if (StartLatitude != 0 && StartLongitude != 0 && !searched_) FindNearStations(this);
    nearChoice_ = {};
    start_ = ReadNorikaeStartStation(IniFile(SettingsFilePath()));
    FillStartRow();
}

bool TNorikaeMain::FindNearStations(QWidget* owner) {
    searched_ = true;
    nodes_.clear();
    lvNear->clear();
    if (detector_) {
        int latitude = StartLatitude;
        int longitude = StartLongitude;
        const int count = detector_->DetectNearNodes(3, latitude, longitude, 10000) ? detector_->NodeCount().value_or(0) : 0;
        for (int i = 0; i < count; ++i) {
            std::u16string name, second;
            int lat = 0, lon = 0;
            if (!detector_->GetNodeInfo(i, name, second, lat, lon)) continue;
            TNearNode node;
            node.Latitude = lat;
            node.Longitude = lon;
            // A name CP932 cannot spell is shown with the converter's stand-in characters.
            const std::string cp932Name = ToCp932(QString::fromStdU16String(name));
            const std::string kept = KeptNodeName(cp932Name);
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
        std::snprintf(distance, sizeof distance, "%-8d", n.Distance);
        AddRouteRow(lvNear, {ShownNodeName(n), distance, text::Sjis(DirectionText(n.Direction))});
    }
    SelectRow(lvNear, 0);
    lvNear->setFocus();
    return true;
}

void TNorikaeMain::FillStartRow() {
    const std::string_view station = TrimBlanks(start_.Station);
    if (station.empty()) return;
    lvStart->clear();
    AddRouteRow(lvStart, {station});
    SelectRow(lvStart, 0);
}

void TNorikaeMain::ChooseStation(int tag) {
    std::unique_ptr<TNorikaeSelectStation> picker;
    {
        WaitCursor hourglass;
        picker = std::make_unique<TNorikaeSelectStation>(this);
    }
    if (!picker->ConnectNorikae()) return;
    CenterFormOnOwner(picker.get(), this);
    picker->setProperty("helpContext", HelpContexts[0]);
    picker->Info = tag == 1 ? start_ : nearChoice_;
    if (picker->exec() == QDialog::Accepted) ApplyStationChoice(tag, picker->Info);
    else (tag == 1 ? lvStart : lvNear)->setFocus();
}

void TNorikaeMain::ApplyStationChoice(int tag, const norisel::TSelectStInfo& chosen) {
    if (tag == 1) {
        start_ = chosen;
        FillStartRow();
    } else {
        nearChoice_ = chosen;
        const int found = static_cast<int>(nodes_.size());
        if (lvNear->topLevelItemCount() == found + 1) delete lvNear->takeTopLevelItem(found);
        const int row = AddRouteRow(lvNear, {TrimBlanks(chosen.Station)});
        SelectRow(lvNear, row);
    }
    (tag == 1 ? lvStart : lvNear)->setFocus();
}

void TNorikaeMain::MapClick() {
    const int row = SelectedRow(lvNear);
    if (row < 0 || row >= static_cast<int>(nodes_.size())) return;  // a station the user chose has no position
    const TNearNode& n = nodes_[static_cast<std::size_t>(row)];
    TMapSearchParams params;
    params.Mode = 0;
    params.Latitude = static_cast<std::uint32_t>(n.Latitude);
    params.Longitude = static_cast<std::uint32_t>(n.Longitude);
    MapProgramOptions options;
    options.owner = this;
    options.programFolder = programFolder_;
    options.proAtlasHelpContext = HelpContexts[1];
    options.mapFanHelpContext = HelpContexts[2];
    MapDispatch(G().gMapSoft, params, options);
}

bool TNorikaeMain::SearchRoute(const std::string& destination) {
    if (!railServ_) return false;
    for (int slot = 0; slot < kRouteSlots; ++slot)
        if (!railServ_->SetKensakuEki(slot, "") || !railServ_->SetKensakuRosen(slot, "")) return false;
    return railServ_->SetKensakuEki(0, std::string(TrimBlanks(start_.Station))) &&
           railServ_->SetKensakuEki(1, std::string(TrimBlanks(destination))) && railServ_->DoKensaku();
}

void TNorikaeMain::StartUpClick() {
    const int row = SelectedRow(lvNear);
    if (row < 0 || SelectedRow(lvStart) < 0) return;
    bool ok = false;
    std::optional<std::filesystem::path> unsaved;
    {
        WaitCursor hourglass;
        const bool found = row < static_cast<int>(nodes_.size());
        const std::string destination = found ? ShownNodeName(nodes_[static_cast<std::size_t>(row)]) : nearChoice_.Station;
        ok = SearchRoute(destination);
        if (ok) {
            IniFile ini(SettingsFilePath());
            WriteNorikaeStartStation(ini, start_);
            if (!ini.UpdateFile()) unsaved = ini.FileName();
        }
    }
    if (!ok) ShowMsgBoxPos(this, text::Sjis("乗換案内が起動できませんでした  "), kProductTitle, MB_OK | MB_ICONERROR);
    if (unsaved) ShowSaveFailed(this, *unsaved);
}

}  // namespace qv
