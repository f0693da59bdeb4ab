#include "ExpMain.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AppInfo.h"
#include "AppSubMsgBox.h"
#include "ExpSch.h"
#include "ExpSel.h"
#include "IniFile.h"
#include "MessageBoxService.h"
#include "ProcessLauncher.h"
#include "RouteWidgets.h"
#include "Settings.h"
#include "SjisLiteral.h"
#include "WaitCursor.h"

namespace qv {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QGroupBox* Group(QWidget* parent, const char* caption) { return new QGroupBox(U(caption), parent); }

}  // namespace

TExpertMain::TExpertMain(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("ExpertMain"));
    setWindowTitle(U(" 駅すぱあと"));
    const QColor text = palette().color(QPalette::WindowText);
    CheckedColor = UncheckedColor = text;

    auto* nearGroup = Group(this, " 最寄駅情報： ");
    lvNear = MakeRouteList(nearGroup, "lvNear", {{"駅名", 120}, {"カナ", 110}, {"距離（ｍ）", 70}, {"方角", 45}});
    lvRailway = MakeRouteList(nearGroup, "lvRailway", {{"路線", 200}}, false);
    bbtnNear = new QPushButton(U("駅選択"), nearGroup);
    bbtnNear->setObjectName(QStringLiteral("bbtnNear"));
    bbtnMap = new QPushButton(U("地図"), nearGroup);
    bbtnMap->setObjectName(QStringLiteral("bbtnMap"));
    bbtnMap->setToolTip(U("地図表示"));
    auto* ng = new QGridLayout(nearGroup);
    ng->addWidget(new QLabel(U("最寄駅："), nearGroup), 0, 0);
    ng->addWidget(lvNear, 1, 0, 2, 1);
    ng->addWidget(new QLabel(U("路線："), nearGroup), 0, 1);
    ng->addWidget(lvRailway, 1, 1, 2, 1);
    auto* nearButtons = new QVBoxLayout;
    nearButtons->addWidget(bbtnNear);
    nearButtons->addWidget(bbtnMap);
    nearButtons->addStretch();
    ng->addLayout(nearButtons, 1, 2, 2, 1);

    auto* startGroup = Group(this, " 出発駅情報： ");
    lvStart = MakeRouteList(startGroup, "lvStart", {{"駅名", 120}, {"カナ", 110}});
    lvStart->setMaximumHeight(lvStart->fontMetrics().height() * 4);
    bbtnStart = new QPushButton(U("駅選択"), startGroup);
    bbtnStart->setObjectName(QStringLiteral("bbtnStart"));
    auto* sg = new QHBoxLayout(startGroup);
    sg->addWidget(lvStart);
    sg->addWidget(bbtnStart, 0, Qt::AlignTop);

    btnCondition = new QPushButton(U("探索条件設定"), this);
    btnCondition->setObjectName(QStringLiteral("btnCondition"));
    btnStartUp = new QPushButton(U("起動"), this);
    btnStartUp->setObjectName(QStringLiteral("btnStartUp"));
    btnCancel = new QPushButton(U("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCondition);
    buttons->addStretch();
    buttons->addWidget(btnStartUp);
    buttons->addWidget(btnCancel);

    auto* main = new QVBoxLayout(this);
    main->addWidget(nearGroup);
    main->addWidget(startGroup);
    main->addLayout(buttons);

    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnStartUp, &QPushButton::clicked, this, &TExpertMain::StartUpClick);
    connect(btnCondition, &QPushButton::clicked, this, &TExpertMain::ConditionClick);
    connect(bbtnNear, &QPushButton::clicked, this, [this] { ChooseStation(0); });
    connect(bbtnStart, &QPushButton::clicked, this, [this] { ChooseStation(1); });
    connect(bbtnMap, &QPushButton::clicked, this, &TExpertMain::MapClick);
    connect(lvNear, &QTreeWidget::itemSelectionChanged, this, &TExpertMain::NearRowSelected);
    OnEnterKey(lvNear, [this] { lvRailway->setFocus(); });
    const auto toStart = [this] {
        if (!FieldText(start_.Station.KickCode).empty())
            btnStartUp->setFocus();
        else
            bbtnStart->setFocus();
    };
    OnEnterKey(lvRailway, toStart);
    OnEnterKey(lvStart, toStart);
}

TExpertMain::~TExpertMain() = default;

void TExpertMain::SetPaths(const std::filesystem::path& programFolder, const std::filesystem::path& dicFolder) {
    programFolder_ = programFolder;
    dicFolder_ = dicFolder;
}

void TExpertMain::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!prepared_) Prepare();
}

bool TExpertMain::event(QEvent* event) {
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

bool TExpertMain::LookForNearStations(QWidget* owner) {
    searched_ = true;
    library_ = MorvaskBinding::Bind(programFolder_, {"StationSearchFromPoint", "LineList"}, owner);
    lvNear->clear();
    lvRailway->clear();
    if (!library_ || StartLatitude == 0 || StartLongitude == 0) return true;
    std::array<TStationRecord, 4> found{};
    const std::string dic = dicFolder_.string();
    const int rc = library_->Function<morvask::StationSearchFromPointFn>("StationSearchFromPoint")(
        StartLatitude, StartLongitude, found.data(), dic.c_str());
    if (rc == morvask::kNotFound) {
        ShowNoStationNear(owner);
        return false;
    }
    if (rc != morvask::kOk) {
        ShowMorvaskCallError(owner, "StationSearchFromPoint", library_->FileName(), rc);
        return true;
    }
    near_.SetFound(found);
    for (int row = 0; row < near_.Rows(); ++row) {
        const TStationRecord& s = near_.Slot(row);
        char distance[32];
        std::snprintf(distance, sizeof distance, "%-8d", s.Distance);
        AddRouteRow(lvNear, {FieldText(s.Name), FieldText(s.Reading), distance, text::Sjis(DirectionText(s.Direction))});
    }
    SelectRow(lvNear, 0);
    return true;
}

void TExpertMain::Prepare() {
    prepared_ = true;
    if (!searched_) LookForNearStations(this);
    nearChoice_ = {};
    const IniFile ini(SettingsFilePath());
    conditions_ = ReadExpertConditions(ini, QDate::currentDate());
    start_ = ReadExpertStartStation(ini);
    FillStartRow();
    UpdateStartUp();
}

void TExpertMain::FillStartRow() {
    if (FieldText(start_.Station.Name).empty()) return;
    lvStart->clear();
    AddRouteRow(lvStart, {FieldText(start_.Station.Name), FieldText(start_.Station.Reading)});
    SelectRow(lvStart, 0);
}

void TExpertMain::UpdateStartUp() {
    btnStartUp->setEnabled(ExpertCanStart(lvNear->topLevelItemCount(), lvRailway->topLevelItemCount(),
                                          FieldText(start_.Station.KickCode)));
}

void TExpertMain::NearRowSelected() {
    const int row = SelectedRow(lvNear);
    if (row < 0 || row >= near_.Rows() || !library_) return;
    const auto lineList = library_->Function<morvask::LineListFn>("LineList");
    const std::string dic = dicFolder_.string();
    const std::int32_t serial = near_.Slot(row).Serial;
    std::int32_t count = 0;
    int rc = lineList(serial, &count, nullptr, dic.c_str());
    std::vector<char> names;
    if (rc == morvask::kOk) {
        names.assign(static_cast<std::size_t>(std::max(count, 0)) * morvask::kLineNameBytes, '\0');
        rc = lineList(serial, &count, names.data(), dic.c_str());
    }
    if (rc == morvask::kNotFound) {
        ShowNoStationNear(this);
    } else if (rc != morvask::kOk) {
        ShowMorvaskCallError(this, "LineList", library_->FileName(), rc);
    } else {
        lvRailway->clear();
        const int shown = std::clamp<int>(count, 0, static_cast<int>(names.size() / morvask::kLineNameBytes));
        for (int i = 0; i < shown; ++i)
            AddRouteRow(lvRailway, {FieldText(names.data() + static_cast<std::size_t>(i) * morvask::kLineNameBytes,
                                              morvask::kLineNameBytes)});
        SelectRow(lvRailway, 0);
    }
    UpdateStartUp();
}

void TExpertMain::ChooseStation(int tag) {
    std::unique_ptr<TExpertSelectStation> picker;
    {
        WaitCursor hourglass;
        picker = std::make_unique<TExpertSelectStation>(this);
        CenterFormOnOwner(picker.get(), this);
        picker->setProperty("helpContext", HelpContexts[0]);
        picker->SetPaths(programFolder_, dicFolder_);
        picker->CheckedColor = CheckedColor;
        picker->UncheckedColor = UncheckedColor;
        picker->Info = tag == 1 ? start_ : nearChoice_;
    }
    if (picker->exec() == QDialog::Accepted) ApplyStationChoice(tag, picker->Info);
    else (tag == 1 ? lvStart : lvNear)->setFocus();
}

void TExpertMain::ApplyStationChoice(int tag, const expmain::TSelectStInfo& chosen) {
    if (tag == 1) {
        start_ = chosen;
        FillStartRow();
    } else {
        nearChoice_ = chosen;
        const int row = near_.AddUserStation(chosen.Station);
        if (near_.LastAddReplaced()) delete lvNear->takeTopLevelItem(lvNear->topLevelItemCount() - 1);
        AddRouteRow(lvNear, {FieldText(chosen.Station.Name), FieldText(chosen.Station.Reading), "", ""});
        lvNear->clearSelection();
        SelectRow(lvNear, row);
    }
    UpdateStartUp();
    (tag == 1 ? lvStart : lvNear)->setFocus();
}

void TExpertMain::ConditionClick() {
    btnCondition->setEnabled(false);
    std::unique_ptr<TExpertSearchCondition> dialog;
    {
        WaitCursor hourglass;
        dialog = std::make_unique<TExpertSearchCondition>(this);
        CenterFormOnOwner(dialog.get(), this);
        dialog->setProperty("helpContext", HelpContexts[1]);
        dialog->CheckedColor = CheckedColor;
        dialog->UncheckedColor = UncheckedColor;
        dialog->SetConditions(conditions_);
    }
    if (dialog->exec() == QDialog::Accepted) conditions_ = dialog->Conditions();
    dialog.reset();
    btnCondition->setEnabled(true);
    btnCondition->setFocus();
}

void TExpertMain::MapClick() {
    const int row = SelectedRow(lvNear);
    if (row < 0 || row >= near_.Rows()) return;
    const TStationRecord& s = near_.Slot(row);
    TMapSearchParams params;
    params.Mode = 0;
    params.Latitude = static_cast<std::uint32_t>(Sec256ToMs(s.Latitude));
    params.Longitude = static_cast<std::uint32_t>(Sec256ToMs(s.Longitude));
    MapProgramOptions options;
    options.owner = this;
    options.programFolder = programFolder_;
    options.proAtlasHelpContext = HelpContexts[2];
    options.mapFanHelpContext = HelpContexts[3];
    MapDispatch(G().gMapSoft, params, options);
}

void TExpertMain::StartUpClick() {
    const int row = SelectedRow(lvNear);
    if (row < 0 || row >= near_.Rows()) return;
    bool ok = false;
    std::optional<std::filesystem::path> unsaved;
    {
        WaitCursor hourglass;
        const auto args = ExpertStartArguments(conditions_, FieldText(start_.Station.KickCode),
                                               FieldText(near_.Slot(row).KickCode), QDate::currentDate());
        if (args) {
            const ProcessResult r = ProcessLauncher::Current().Run(programFolder_ / kExpertStarter, *args, programFolder_);
            ok = r.started;
        }
        if (ok) {
            started_ = true;
            IniFile ini(SettingsFilePath());
            WriteExpertStartStation(ini, start_);
            if (!ini.UpdateFile()) unsaved = ini.FileName();
        }
    }
    if (unsaved) ShowSaveFailed(this, *unsaved);
    if (!ok) {
        ShowMsgBoxPos(this, text::Sjis("駅すぱあとが起動できませんでした  "), kProductTitle, MB_OK | MB_ICONWARNING);
        started_ = false;
    }
}

void TExpertMain::StopEkispert() {
    // The running program's windows cannot be looked at here: Ekispert is asked to end when this
    // form started it, through the starter of the program folder, once.
    if (!started_) return;
    started_ = false;
    ProcessLauncher::Current().Run(programFolder_ / kExpertStarter, {"-q"}, programFolder_);
}

void TExpertMain::done(int result) {
    StopEkispert();
    library_.reset();
    QDialog::done(result);
}

}  // namespace qv
