/*
 * Builds the dialog that two route forms share and runs its common steps. The constructor lays out
 * the lists and buttons from a TRouteProgram, the first show calls the derived form's Prepare, and
 * the first activation sets the focus. The station buttons lead to ChooseStation in the derived
 * form, which can pass its picker to RunPicker. StartProgram takes the start itself and the saving
 * of the station as functions, and does the waiting cursor and the messages around them.
 */
#include "maplinks/RouteMain.h"

#include <optional>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "maplinks/RouteWidgets.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"
#include "app/shared/FormNames.h"

namespace qv {
namespace {

using ::qv::forms::U;

}  // namespace

// The text pointer notStarted is kept, not copied, so it must outlive the form, as a string
// literal does. lvRailway and btnCondition stay null when the program has no lines or conditions;
// code that uses them has to test for that.
TRouteMain::TRouteMain(QWidget* owner, const TRouteProgram& program)
    : QDialog(owner), notStarted_(program.notStarted), notStartedIcon_(program.notStartedIcon) {
    setObjectName(QString::fromLatin1(program.name));
    setWindowTitle(U(program.caption));
    setProperty("helpContext", kHelpContext);

    auto* nearGroup = new QGroupBox(U(" 最寄駅情報： "), this);
    lvNear = MakeRouteList(nearGroup, "lvNear", program.nearColumns);
    if (program.lines) lvRailway = MakeRouteList(nearGroup, "lvRailway", {{"路線", 200}}, false);
    bbtnNear = new QPushButton(U("駅選択"), nearGroup);
    bbtnNear->setObjectName(QStringLiteral("bbtnNear"));
    bbtnMap = new QPushButton(U("地図"), nearGroup);
    bbtnMap->setObjectName(QStringLiteral("bbtnMap"));
    bbtnMap->setToolTip(U("地図表示"));
    auto* ng = new QGridLayout(nearGroup);
    ng->addWidget(new QLabel(U("最寄駅："), nearGroup), 0, 0);
    auto* nearButtons = new QVBoxLayout;
    nearButtons->addWidget(bbtnNear);
    nearButtons->addWidget(bbtnMap);
    nearButtons->addStretch();
    if (lvRailway) {
        // The lists and the button column span rows 1 and 2 here; without the lines list a single
        // row is enough.
        ng->addWidget(lvNear, 1, 0, 2, 1);
        ng->addWidget(new QLabel(U("路線："), nearGroup), 0, 1);
        ng->addWidget(lvRailway, 1, 1, 2, 1);
        ng->addLayout(nearButtons, 1, 2, 2, 1);
    } else {
        ng->addWidget(lvNear, 1, 0);
        ng->addLayout(nearButtons, 1, 1);
    }

    auto* startGroup = new QGroupBox(U(" 出発駅情報： "), this);
    lvStart = MakeRouteList(startGroup, "lvStart", program.startColumns);
    // Four text lines at most, so that spare height goes to the near list.
    lvStart->setMaximumHeight(lvStart->fontMetrics().height() * 4);
    bbtnStart = new QPushButton(U("駅選択"), startGroup);
    bbtnStart->setObjectName(QStringLiteral("bbtnStart"));
    auto* sg = new QHBoxLayout(startGroup);
    sg->addWidget(lvStart);
    sg->addWidget(bbtnStart, 0, Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    if (program.conditions) {
        btnCondition = new QPushButton(U("探索条件設定"), this);
        btnCondition->setObjectName(QStringLiteral("btnCondition"));
        buttons->addWidget(btnCondition);
    }
    btnStartUp = new QPushButton(U("起動"), this);
    btnStartUp->setObjectName(QStringLiteral("btnStartUp"));
    btnCancel = new QPushButton(U("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(btnStartUp);
    buttons->addWidget(btnCancel);

    auto* main = new QVBoxLayout(this);
    main->addWidget(nearGroup);
    main->addWidget(startGroup);
    main->addLayout(buttons);

    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // ChooseStation is virtual and is called at the click, when the derived form is complete. The
    // map, start and condition buttons get no connection here.
    connect(bbtnNear, &QPushButton::clicked, this, [this] { ChooseStation(0); });
    connect(bbtnStart, &QPushButton::clicked, this, [this] { ChooseStation(1); });
}

void TRouteMain::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // prepared_ is only read here. Prepare has to set it, or it would run again at the next show.
    if (!prepared_) Prepare();
}

bool TRouteMain::event(QEvent* event) {
    // The first activation only: later ones come back from the form's own dialogs, which have
    // put the focus where their choice belongs.
    if (event->type() == QEvent::WindowActivate && !activated_) {
        // Set before the focus moves, so the choice is made once. With no near station the focus
        // goes to the cancel button instead of an empty list.
        activated_ = true;
        if (lvNear->topLevelItemCount() > 0)
            lvNear->setFocus();
        else
            btnCancel->setFocus();
    }
    return QDialog::event(event);
}

void TRouteMain::RunPicker(QDialog& picker, int tag, int helpContext, const std::function<void()>& accepted) {
    CenterFormOnOwner(&picker, this);
    picker.setProperty("helpContext", helpContext);
    // On OK the focus is left to accepted; otherwise tag 1 returns it to the start list and any
    // other tag to the near list.
    if (picker.exec() == QDialog::Accepted) accepted();
    else StationList(tag)->setFocus();
}

void TRouteMain::ShowStationMap(std::uint32_t latitude, std::uint32_t longitude, int proAtlasHelpContext,
                                int mapFanHelpContext) {
    TMapSearchParams params;
    // Only mode and position are filled in; no address is passed on. MapDispatch takes the
    // parameters by reference, so each call gets a fresh local set.
    params.Mode = 0;
    params.Latitude = latitude;
    params.Longitude = longitude;
    MapProgramOptions options;
    options.owner = this;
    options.programFolder = programFolder_;
    options.proAtlasHelpContext = proAtlasHelpContext;
    options.mapFanHelpContext = mapFanHelpContext;
    MapDispatch(G().gMapSoft, params, options);
}

// The result tells only whether the program started: if it did but the settings file could not be
// saved, the user is told and true is still returned. remember is not called after a failed start,
// so the stored station stays.
bool TRouteMain::StartProgram(const std::function<bool()>& start, const std::function<void(IniFile&)>& remember) {
    bool ok = false;
    std::optional<std::filesystem::path> unsaved;
    {
        // The inner block ends the hourglass before a message box opens; the failed file name is
        // carried out of it in unsaved.
        WaitCursor hourglass;
        ok = start();
        if (ok) {
            IniFile ini(SettingsFilePath());
            remember(ini);
            if (!ini.UpdateFile()) unsaved = ini.FileName();
        }
    }
    if (unsaved) ShowSaveFailed(this, *unsaved);
    if (!ok) ShowMsgBoxPos(this, text::Sjis(notStarted_), kProductTitle, MB_OK | notStartedIcon_);
    return ok;
}

}  // namespace qv
