#include "maplinks/RouteForms.h"
#include "app/shared/AppSubForm.h"

#include <QPalette>

#include "app/shared/AppSubMsgBox.h"
#include "maplinks/ExpMain.h"
#include "maplinks/NoriMain.h"
#include "maplinks/MapCmn.h"
#include "app/settings/Settings.h"

namespace qv {
namespace {

void ShowExpert(QWidget* owner, std::int32_t latitude, std::int32_t longitude) {
    TExpertMain form(owner);
    CenterFormOnOwner(&form, owner);
    const std::filesystem::path exe = G().gExePath;
    form.SetPaths(exe, exe / "Dic");
    form.CheckedColor = CheckedCaptionColour(form);
    form.UncheckedColor = form.palette().color(QPalette::WindowText);
    form.HelpContexts = {TRouteMain::kHelpContext, TRouteMain::kHelpContext, 60, 60};
    if (latitude != 0 && longitude != 0) {
        form.StartLatitude = static_cast<std::int32_t>(MsToSec256(latitude));
        form.StartLongitude = static_cast<std::int32_t>(MsToSec256(longitude));
    }
    // No station near the entry: said over the entry, and no form of empty lists.
    if (!form.LookForNearStations(owner)) return;
    form.exec();
}

void ShowNorikae(QWidget* owner, std::int32_t latitude, std::int32_t longitude) {
    TNorikaeMain form(owner);
    if (!form.ConnectRailServ()) return;
    CenterFormOnOwner(&form, owner);
    form.SetProgramPath(G().gExePath);
    form.HelpContexts = {TRouteMain::kHelpContext, 60, 60};
    form.StartLatitude = latitude;
    form.StartLongitude = longitude;
    if (latitude != 0 && longitude != 0 && !form.FindNearStations(owner)) return;
    form.exec();
}

}  // namespace

void ShowRouteForm(QWidget* owner, int rootSoft, std::int32_t latitude, std::int32_t longitude) {
    switch (rootSoft) {
    case 0:
        ShowExpert(owner, latitude, longitude);
        break;
    case 1:
        ShowNorikae(owner, latitude, longitude);
        break;
    default:
        break;
    }
}

}  // namespace qv
