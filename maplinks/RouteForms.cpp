#include "RouteForms.h"

#include <QPalette>

#include "AppInfo.h"
#include "AppSubMsgBox.h"
#include "ExpMain.h"
#include "MapCmn.h"
#include "MessageBoxService.h"
#include "Settings.h"
#include "SjisLiteral.h"

namespace qv {
namespace {

void ShowExpert(QWidget* owner, std::int32_t latitude, std::int32_t longitude) {
    TExpertMain form(owner);
    CenterFormOnOwner(&form, owner);
    form.setProperty("helpContext", 61);
    const std::filesystem::path exe = G().gExePath;
    form.SetPaths(exe, exe / "Dic");
    form.CheckedColor = QColor(0, 0, 255);
    form.UncheckedColor = form.palette().color(QPalette::WindowText);
    form.HelpContexts = {61, 61, 60, 60};
    if (latitude != 0 && longitude != 0) {
        form.StartLatitude = static_cast<std::int32_t>(MsToSec256(latitude));
        form.StartLongitude = static_cast<std::int32_t>(MsToSec256(longitude));
    }
    form.exec();
}

}  // namespace

void ShowRouteForm(QWidget* owner, int rootSoft, std::int32_t latitude, std::int32_t longitude) {
    switch (rootSoft) {
    case 0:
        ShowExpert(owner, latitude, longitude);
        break;
    case 1:
        ShowMsgBoxPos(owner, text::Sjis("乗換案内がインストールされていません  "), kProductTitle, MB_OK | MB_ICONINFORMATION);
        break;
    default:
        break;
    }
}

}  // namespace qv
