/*
 * Lists the stations near a point, lets the user choose one of them and a start station, and
 * starts the outside route program with both. LookForNearStations fills near_ and lvNear;
 * selecting a row there loads its lines into lvRailway, and UpdateStartUp sets the start button
 * from both lists and the start station's code. A row number of lvNear is also the slot number in
 * near_, so the two must change together. Prepare loads the saved conditions and start station,
 * and done ends the started program and lets go of the library.
 */
#include "maplinks/ExpMain.h"

#include <QPushButton>
#include <QTreeWidget>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "maplinks/ExpSch.h"
#include "maplinks/ExpSel.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/ProcessLauncher.h"
#include "maplinks/RouteWidgets.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"

namespace qv {

TExpertMain::TExpertMain(QWidget* owner)
    : TRouteMain(owner, {"ExpertMain",
                         " 駅すぱあと",
                         {{"駅名", 120}, {"カナ", 110}, {"距離（ｍ）", 70}, {"方角", 45}},
                         {{"駅名", 120}, {"カナ", 110}},
                         true,
                         true,
                         "駅すぱあとが起動できませんでした  ",
                         MB_ICONWARNING}) {
    // Both colours are the plain text colour; they are handed on to the picker and the condition
    // dialog when those are made.
    const QColor text = palette().color(QPalette::WindowText);
    CheckedColor = UncheckedColor = text;

    connect(btnStartUp, &QPushButton::clicked, this, &TExpertMain::StartUpClick);
    connect(btnCondition, &QPushButton::clicked, this, &TExpertMain::ConditionClick);
    connect(bbtnMap, &QPushButton::clicked, this, &TExpertMain::MapClick);
    connect(lvNear, &QTreeWidget::itemSelectionChanged, this, &TExpertMain::NearRowSelected);
    OnEnterKey(lvNear, [this] { lvRailway->setFocus(); });
    // Enter leads from the near list to the lines and from there to the start button, or to the
    // button that chooses a start station while none with a code is set.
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

// Returns false only when the search ran and found no station. A missing library, a point without
// coordinates and a failed call all return true, with the lists left empty.
bool TExpertMain::LookForNearStations(QWidget* owner) {
    // Set before anything can fail, so Prepare does not repeat a search, and its message, that has
    // already been made.
    searched_ = true;
    // LineList is bound here as well because NearRowSelected calls it later through the same
    // library_.
    library_ = MorvaskBinding::Bind(programFolder_, {"StationSearchFromPoint", "LineList"}, owner);
    lvNear->clear();
    lvRailway->clear();
    if (!library_ || StartLatitude == 0 || StartLongitude == 0) return true;
    // The call is given no size, so the array itself has to have room for all the records the
    // library may write.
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
    // near_ has to be filled before a row is selected, since the selection signal runs
    // NearRowSelected, which reads the slot of that row.
    near_.SetFound(found);
    for (int row = 0; row < near_.Rows(); ++row) {
        const TStationRecord& s = near_.Slot(row);
        char distance[32];
        // Left-aligned in eight places: 350 becomes "350" followed by five blanks.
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
    // Without a saved or chosen station the list is left as it is.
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
    // The selection can be empty, for instance while the list is being cleared, and library_ is
    // null when binding failed or after done.
    if (row < 0 || row >= near_.Rows() || !library_) return;
    const auto lineList = library_->Function<morvask::LineListFn>("LineList");
    const std::string dic = dicFolder_.string();
    const std::int32_t serial = near_.Slot(row).Serial;
    std::int32_t count = 0;
    // Called twice: without a buffer it only gives the number of lines, then the names are fetched
    // into a buffer of that many fixed-size entries.
    int rc = lineList(serial, &count, nullptr, dic.c_str());
    std::vector<char> names;
    if (rc == morvask::kOk) {
        // A negative count becomes an empty buffer instead of a huge size.
        names.assign(static_cast<std::size_t>(std::max(count, 0)) * morvask::kLineNameBytes, '\0');
        rc = lineList(serial, &count, names.data(), dic.c_str());
    }
    if (rc == morvask::kNotFound) {
        ShowNoStationNear(this);
    } else if (rc != morvask::kOk) {
        ShowMorvaskCallError(this, "LineList", library_->FileName(), rc);
    } else {
        lvRailway->clear();
        // The second call may change count, so it is held to what the buffer has room for: with
        // space for 3 names and a count of 5, 3 are shown.
        const int shown = std::clamp<int>(count, 0, static_cast<int>(names.size() / morvask::kLineNameBytes));
        for (int i = 0; i < shown; ++i)
            AddRouteRow(lvRailway, {FieldText(names.data() + static_cast<std::size_t>(i) * morvask::kLineNameBytes,
                                              morvask::kLineNameBytes)});
        SelectRow(lvRailway, 0);
    }
    UpdateStartUp();
}

// Tag 1 chooses the start station, any other tag a station for the near list; the picker opens
// with the last choice of the same kind.
void TExpertMain::ChooseStation(int tag) {
    std::unique_ptr<TExpertSelectStation> picker;
    {
        // The block ends the hourglass before the picker is run.
        WaitCursor hourglass;
        picker = std::make_unique<TExpertSelectStation>(this);
        picker->SetPaths(programFolder_, dicFolder_);
        picker->CheckedColor = CheckedColor;
        picker->UncheckedColor = UncheckedColor;
        picker->Info = tag == 1 ? start_ : nearChoice_;
    }
    RunPicker(*picker, tag, HelpContexts[0], [&] { ApplyStationChoice(tag, picker->Info); });
}

void TExpertMain::ApplyStationChoice(int tag, const expmain::TSelectStInfo& chosen) {
    if (tag == 1) {
        start_ = chosen;
        FillStartRow();
    } else {
        nearChoice_ = chosen;
        const int row = near_.AddUserStation(chosen.Station);
        // When near_ put the new station in place of an earlier one, the last row of the list goes
        // too: five rows become four and then five again, in step with near_. takeTopLevelItem
        // hands over the item, so it is deleted here.
        if (near_.LastAddReplaced()) delete lvNear->takeTopLevelItem(lvNear->topLevelItemCount() - 1);
        AddRouteRow(lvNear, {FieldText(chosen.Station.Name), FieldText(chosen.Station.Reading), "", ""});
        lvNear->clearSelection();
        SelectRow(lvNear, row);
    }
    UpdateStartUp();
    StationList(tag)->setFocus();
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
    // Any other way of closing the dialog leaves conditions_ as they were.
    if (dialog->exec() == QDialog::Accepted) conditions_ = dialog->Conditions();
    dialog.reset();
    btnCondition->setEnabled(true);
    btnCondition->setFocus();
}

void TExpertMain::MapClick() {
    const int row = SelectedRow(lvNear);
    if (row < 0 || row >= near_.Rows()) return;
    const TStationRecord& s = near_.Slot(row);
    ShowStationMap(static_cast<std::uint32_t>(Sec256ToMs(s.Latitude)), static_cast<std::uint32_t>(Sec256ToMs(s.Longitude)),
                   HelpContexts[2], HelpContexts[3]);
}

void TExpertMain::StartUpClick() {
    const int row = SelectedRow(lvNear);
    if (row < 0 || row >= near_.Rows()) return;
    // Gives false without running anything when no arguments can be made from the conditions and
    // the two codes. started_ is set only once the starter has really been launched.
    const auto start = [&] {
        const auto args = ExpertStartArguments(conditions_, FieldText(start_.Station.KickCode),
                                               FieldText(near_.Slot(row).KickCode), QDate::currentDate());
        if (!args || !ProcessLauncher::Current().Run(programFolder_ / kExpertStarter, *args, programFolder_).started)
            return false;
        started_ = true;
        return true;
    };
    // A failed start clears started_, so StopEkispert has nothing to end.
    if (!StartProgram(start, [this](IniFile& ini) { WriteExpertStartStation(ini, start_); })) started_ = false;
}

void TExpertMain::StopEkispert() {
    // The running program's windows cannot be looked at here: Ekispert is asked to end when this
    // form started it, through the starter of the program folder, once.
    if (!started_) return;
    // Cleared before the call, so a second call returns at the test above.
    started_ = false;
    ProcessLauncher::Current().Run(programFolder_ / kExpertStarter, {"-q"}, programFolder_);
}

// QDialog sends accepting, rejecting and closing the window through here, so the started program
// is asked to end in each case.
void TExpertMain::done(int result) {
    StopEkispert();
    library_.reset();
    QDialog::done(result);
}

}  // namespace qv
