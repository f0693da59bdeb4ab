/*
 * Builds the form of one of two route programs, with its near stations already looked up, and runs
 * it modally. MakeRouteForm chooses the builder by number, and ShowRouteForm shows what it
 * returns. A builder that gives up returns nullptr and its half-made form is deleted on the way
 * out, so nothing appears.
 */
#include "maplinks/RouteForms.h"
#include "app/shared/AppSubForm.h"

#include <QPalette>

#include "app/shared/WorkArea.h"
#include "maplinks/ExpMain.h"
#include "maplinks/NoriMain.h"
#include "maplinks/MapCmn.h"
#include "app/settings/Settings.h"

namespace qv {
namespace {

std::unique_ptr<TRouteMain> MakeExpert(QWidget* owner, std::int32_t latitude, std::int32_t longitude) {
    auto form = std::make_unique<TExpertMain>(owner);
    CenterFormOnOwner(form.get(), owner);
    const std::filesystem::path exe = G().gExePath;
    form->SetPaths(exe, exe / "Dic");
    form->CheckedColor = CheckedCaptionColour(*form);
    form->UncheckedColor = form->palette().color(QPalette::WindowText);
    form->HelpContexts = {TRouteMain::kHelpContext, TRouteMain::kHelpContext, 60, 60};
    // Both values must be non-zero to count as a position. This form takes them converted by
    // MsToSec256, while the other one takes them unconverted.
    if (latitude != 0 && longitude != 0) {
        form->StartLatitude = static_cast<std::int32_t>(MsToSec256(latitude));
        form->StartLongitude = static_cast<std::int32_t>(MsToSec256(longitude));
    }
    // No station near the entry: said over the entry, and no form of empty lists.
    if (!form->LookForNearStations(owner)) return nullptr;
    return form;
}

std::unique_ptr<TRouteMain> MakeNorikae(QWidget* owner, std::int32_t latitude, std::int32_t longitude) {
    auto form = std::make_unique<TNorikaeMain>(owner);
    // The connection comes first: without it the form is dropped before any station is looked up.
    if (!form->ConnectRailServ()) return nullptr;
    CenterFormOnOwner(form.get(), owner);
    form->SetProgramPath(G().gExePath);
    form->HelpContexts = {TRouteMain::kHelpContext, 60, 60};
    form->StartLatitude = latitude;
    form->StartLongitude = longitude;
    // Without a position the search is skipped and the form still opens, unlike in MakeExpert,
    // where the search is made in either case.
    if (latitude != 0 && longitude != 0 && !form->FindNearStations(owner)) return nullptr;
    return form;
}

}  // namespace

std::unique_ptr<TRouteMain> MakeRouteForm(QWidget* owner, int rootSoft, std::int32_t latitude, std::int32_t longitude) {
    switch (rootSoft) {
    case 0: return MakeExpert(owner, latitude, longitude);
    case 1: return MakeNorikae(owner, latitude, longitude);
    default: return nullptr;
    }
}

void ShowRouteForm(QWidget* owner, int rootSoft, std::int32_t latitude, std::int32_t longitude) {
    // The pointer lives as long as the if statement, so the form is deleted once exec returns.
    if (const std::unique_ptr<TRouteMain> form = MakeRouteForm(owner, rootSoft, latitude, longitude)) form->exec();
}

}  // namespace qv
