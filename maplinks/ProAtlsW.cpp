/*
 * Drives an outside map program through its automation object and reads a position back from it.
 * IsProAtlasWInstalled fills the globals from which SetSearchParams takes the version, so it has
 * to run first; ShowModal then hands RunLink to a LinkRunner, which creates the object, waits for
 * a main window, calls Show and follows that window. Versions 1 and 2 report a mark as texts
 * through ProAtlasWEvent, later ones give numbers while being followed, and GetMapPosition picks
 * between the two. An optional hook library is bound before the object is created and released at
 * the end of the run.
 */
#include "maplinks/ProAtlsW.h"

#include <charconv>
#include <cstdio>

#include <QApplication>
#include <QWidget>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/MessageBoxService.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

int gProAtlasWVersion = 0;
std::string gProAtlasWInstallPath;
std::string gProAtlasWAppPath;

namespace {

constexpr const char* kClassFailed =
    "プロアトラスＷ または プロアトラスSV のクラスが生成できませんでした\r\n一度 プロアトラスＷ または プロアトラスSV を単体起動させてください";
constexpr const char* kShowFailed =
    "プロアトラスＷ または プロアトラスSV が表示できませんでした\r\nプロアトラスＷ または プロアトラスSV のインストール状況を確認してください";

using HookBeginFn = int (*)();
using HookEndFn = void (*)();

// The program's window, when it is one of this process's (the stand-in's), to the front.
void RaiseWindow(std::intptr_t handle) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // internalWinId only reads the handle; winId would create a native window for each widget
        // it is asked of.
        if (w->isVisible() && w->internalWinId() == static_cast<WId>(handle)) {
            w->raise();
            w->activateWindow();
            return;
        }
    }
}

}  // namespace

// The three globals change together and only when a version is found; after false they keep their
// earlier values. An entry whose folder or program file is gone is passed over: with 5 registered
// but its program deleted and 3 intact, the version becomes 3.
bool IsProAtlasWInstalled() {
    for (int version = 5; version >= 1; --version) {
        const std::string key = std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + kProAtlasWVersions[version - 1].key;
        std::string install = RegistryPath(key, "installpath");
        const std::string app = RegistryPath(key, "AppPath");
        // With an error_code the file tests do not throw; a path that cannot be read counts as
        // absent.
        std::error_code ec;
        if (install.empty() || app.empty() || !std::filesystem::is_directory(install, ec) ||
            !std::filesystem::is_regular_file(app, ec))
            continue;
        if (install.back() != '/') install.push_back('/');
        gProAtlasWInstallPath = install;
        gProAtlasWAppPath = app;
        gProAtlasWVersion = version;
        return true;
    }
    return false;
}

TProAtlasWView::TProAtlasWView(QWidget* owner, LinkLimits limits)
    : owner_(owner), limits_(limits), hookLibrary_("PAExtMsg.so", {"BeginExitMsgHook", "EndExitMsgHook"}) {}

TProAtlasWView::~TProAtlasWView() {
    // The map object was given a pointer to this view, so it is taken back before the object is
    // released; the hook ends last.
    if (map_) map_->SetEventWindow(nullptr, 0);
    map_.reset();
    EndHook();
}

int TProAtlasWView::SetSearchParams(const TMapSearchParams& params) {
    version_ = gProAtlasWVersion;
    mode_ = params.Mode;
    latitudeText_ = FormatDmsText(params.Latitude);
    longitudeText_ = FormatDmsText(params.Longitude);
    address_ = params.Address;
    option_ = version_ > 1 ? params.ProAtlasWOption : 0;
    // Mark and map position start at the position searched for, so the caller gets that back when
    // the program reports nothing.
    markLatitude_ = latitudeText_;
    markLongitude_ = longitudeText_;
    mapLatitude_ = params.Latitude;
    mapLongitude_ = params.Longitude;
    // Version 1 has no address search.
    const bool hasPosition = !latitudeText_.empty() && !longitudeText_.empty();
    return ResolveLinkMode(mode_, hasPosition, address_, version_ == 1, version_ == 1);
}

void TProAtlasWView::ShowModal() {
    LinkRunner runner(owner_, limits_);
    runner.Run([&] { RunLink(runner); });
}

void TProAtlasWView::GetMapPosition(std::uint32_t& latitude, std::uint32_t& longitude) const {
    // The split has to match the version test in RunLink, which refreshes the numbers only above
    // version 2.
    if (version_ <= 2) {
        latitude = ParseDmsText(markLatitude_);
        longitude = ParseDmsText(markLongitude_);
    } else {
        latitude = mapLatitude_;
        longitude = mapLongitude_;
    }
}

void TProAtlasWView::ProAtlasWEvent(int message) {
    if (message != kProAtlasWEventMessage || !map_) return;
    // Both halves are read before either is stored, so a failed call cannot leave a new latitude
    // beside an old longitude.
    const std::optional<std::string> latitude = map_->MarkLatitude();
    const std::optional<std::string> longitude = latitude ? map_->MarkLongitude() : std::nullopt;
    if (!latitude || !longitude) return;
    markLatitude_ = *latitude;
    markLongitude_ = *longitude;
}

bool TProAtlasWView::RaiseMain(std::intptr_t& window) {
    const std::optional<std::intptr_t> main = map_->hwndMain();
    if (!main || *main == 0) return false;
    window = *main;
    RaiseWindow(window);
    return true;
}

// Returns false only when a call to the program fails. Version 1 tries its layers from the last
// index down to 0 and stops at the first that accepts the change; if none does, the result is
// still true. Later versions ask for the layer at index 6 and accept either answer.
bool TProAtlasWView::ChooseLayer() {
    if (version_ == 1) {
        const std::optional<int> count = map_->NumLayer();
        if (!count) return false;
        for (int i = *count - 1; i >= 0; --i) {
            std::optional<std::string> name = map_->LayerName(i);
            if (!name) return false;
            const std::optional<bool> changed = map_->ChangeLayer(*name);
            if (!changed) return false;
            if (*changed) break;
        }
        return true;
    }
    std::optional<std::string> name = map_->LayerName(6);
    return name && map_->ChangeLayer(*name).has_value();
}

bool TProAtlasWView::Show() {
    const auto moveTo = [this] {
        // Copies go to the program, so the kept texts stay as they were whatever the call does to
        // its arguments.
        std::string latitude = latitudeText_, longitude = longitudeText_;
        return map_->MoveTo(latitude, longitude) && ChooseLayer();
    };
    const bool anyPosition = !latitudeText_.empty() || !longitudeText_.empty();
    // Mode 1 tries the address first and falls back on the position when nothing is found; mode 0
    // uses the address only when there is no position. An address that is not found is no failure
    // in either mode, and the window is still raised.
    if (mode_ == 1) {
        bool found = false;
        if (!address_.empty()) {
            std::string address = address_;
            const std::optional<bool> r = map_->AddressSearch(address);
            if (!r) return false;
            found = *r;
        }
        if (!found && anyPosition && !moveTo()) return false;
    } else if (mode_ == 0) {
        if (anyPosition) {
            if (!moveTo()) return false;
        } else if (!address_.empty()) {
            std::string address = address_;
            if (!map_->AddressSearch(address)) return false;
        }
    }
    std::intptr_t window = 0;
    if (!RaiseMain(window)) return false;
    mainWindow_ = window;
    return map_->SetEnableAddedText(false) && map_->SetEnableMark(true) &&
           map_->SetEventWindow(this, kProAtlasWEventMessage);
}

void TProAtlasWView::RunLink(LinkRunner& runner) {
    if (option_ && hookLibrary_.Bind(programFolder_, messageOwner_) == LinkLibrary::kBound)
        hookActive_ = hookLibrary_.Function<HookBeginFn>(0)() != 0;

    // Versions 1 to 5 map to entries 0 to 4; anything else, such as 0 before a successful search,
    // takes entry 0.
    const int index = version_ >= 1 && version_ <= 5 ? version_ - 1 : 0;
    map_ = AutomationFactory::Create<IProAtlasWMap>(kProAtlasWVersions[index].className);
    if (!map_) {
        ShowMapMessage(messageOwner_, kClassFailed);
        EndHook();
        return;
    }
    // A program that does not answer within the limit counts as one that could not show the map.
    std::intptr_t window = 0;
    if (!runner.WaitForAnswer([&] { return RaiseMain(window); }) || !Show()) {
        ShowMapMessage(messageOwner_, kShowFailed);
        EndHook();
        return;
    }
    runner.Follow([this] {
        // Returning false ends the following: the main window is gone or is another one than Show
        // recorded. The position read last stays in the fields for GetMapPosition.
        const std::optional<std::intptr_t> main = map_->hwndMain();
        if (!main || *main != mainWindow_) return false;
        if (version_ > 2) {
            const std::optional<int> latitude = map_->LatitudeOfMap();
            const std::optional<int> longitude = latitude ? map_->LongitudeOfMap() : std::nullopt;
            if (!latitude || !longitude) return false;
            mapLatitude_ = static_cast<std::uint32_t>(*latitude);
            mapLongitude_ = static_cast<std::uint32_t>(*longitude);
        }
        return true;
    });
    EndHook();
}

void TProAtlasWView::EndHook() {
    if (!hookLibrary_.Bound()) return;
    // The end function is called only after a begin that returned non-zero, and before Free, since
    // it lives in the library.
    if (hookActive_) hookLibrary_.Function<HookEndFn>(1)();
    hookActive_ = false;
    hookLibrary_.Free();
}

}  // namespace qv
