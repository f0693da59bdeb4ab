/*
 * Picks a map program by its number in a table and runs its link under the wait cursor. Small
 * adapters give the different views and functions one signature; several write the position
 * reached back into the caller's record on request. A link's false leads to the row's message, so
 * an adapter returns true once its program is found, whatever the view then showed.
 */
#include "maplinks/MapDispatch.h"

#include <QWidget>

#include "maplinks/AtlsMate.h"
#include "maplinks/GrandMap.h"
#include "maplinks/MapFanNet.h"
#include "maplinks/MapFan.h"
#include "maplinks/Mapple.h"
#include "maplinks/ProAtlas.h"
#include "maplinks/ProAtlsW.h"
#include "app/shared/WorkArea.h"
#include "platform/WaitCursor.h"
#include "maplinks/ZDC.h"
#include "maplinks/Zenrin.h"

namespace qv {
namespace {

// A link: false when its program is not installed.
using MapLink = bool (*)(TMapSearchParams& params, const MapProgramOptions& options);

bool Zenrin(TMapSearchParams& params, const MapProgramOptions&) { return ShowZenrinMap(params); }

bool ItsmoNavi(TMapSearchParams& params, const MapProgramOptions&) { return ShowItsmoNaviMap(params); }

bool Grand(TMapSearchParams& params, const MapProgramOptions&) { return ShowGrandMap(params); }

bool Google(TMapSearchParams& params, const MapProgramOptions& options) {
    // webMapParams, when given, replaces the record for the web map alone. Either way a copy is
    // passed on, so params stays as it was.
    return ShowGoogleMap(options.webMapParams.value_or(params), options.webMapHost);
}

// One body serves both MapFan programs, the installation test being a template argument. The
// record must be set before ShowModal, and params is not written back.
template <class View, bool (*Installed)()>
bool MapFanCooperate(TMapSearchParams& params, const MapProgramOptions& options) {
    if (!Installed()) return false;
    View view(options.owner, options.limits);
    view.SetOwnerHandle(options.owner);
    view.SetSearchParams(params);
    view.ShowModal();
    return true;
}

bool Mapple(TMapSearchParams& params, const MapProgramOptions& options) {
    if (!IsMappleInstalled(options.programFolder, options.limits.answer)) return false;
    // Written into the caller's own record, so these values and the bounds below remain there
    // after the call.
    params.MapClass = -1;
    params.Zoom = 300;
    if (options.owner) {
        const QRect r = options.owner->window()->frameGeometry();
        // Right and bottom are taken from the size because QRect's right() is one less than left
        // plus width: left 100 and width 800 give 900, not 899.
        params.Bounds = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    TMappleView view(options.owner, options.programFolder, options.limits);
    view.SetOwnerHandle(options.owner);
    view.SetSearchParams(params);
    view.ShowModal();
    if (options.wantPosition) {
        params.Latitude = view.MapLatitude;
        params.Longitude = view.MapLongitude;
    }
    return true;
}

bool AtlasMate(TMapSearchParams& params, const MapProgramOptions& options) {
    if (!FindAtlasMateData()) return false;
    TAtlasMateView view(options.owner, options.limits);
    view.SetProgramPath(options.programFolder);
    view.SetOwnerHandle(options.owner);
    const int shown = view.SetSearchParams(params);
    // With nothing to show, the callback takes the place of the window, and true keeps the
    // not-installed message from following it. Without a callback the view is run all the same.
    if ((shown == kNothingFromPosition || shown == kNothingFromText) && options.atlasMateNothingToShow) {
        options.atlasMateNothingToShow();
        return true;
    }
    view.ShowModal();
    if (options.wantPosition) {
        params.Latitude = view.MapLatitude;
        params.Longitude = view.MapLongitude;
    }
    return true;
}

bool ProAtlasW(TMapSearchParams& params, const MapProgramOptions& options) {
    if (!IsProAtlasWInstalled()) return false;
    // Has to be set before SetSearchParams receives the record; it also stays set for the caller.
    params.ProAtlasWOption = 1;
    TProAtlasWView view(options.owner, options.limits);
    view.SetProgramPath(options.programFolder);
    view.SetOwnerHandle(options.owner);
    view.SetSearchParams(params);
    view.ShowModal();
    if (options.wantPosition) view.GetMapPosition(params.Latitude, params.Longitude);
    return true;
}

// The map windows of the program's own: a window whose map control cannot be made counts as a
// program that is not installed.
template <class View>
bool ShowMapWindow(View& view, int helpContext, TMapSearchParams& params, const MapProgramOptions& options) {
    if (!view.HasControl()) return false;
    if (options.owner) CenterFormOnOwner(&view, options.owner);
    view.setProperty("helpContext", helpContext);
    view.SetSearchParams(params);
    // ShowMapProgram still holds its wait cursor here; it is put away while the window runs and
    // comes back for the rest of the link.
    RunWithoutHourglass([&] { view.exec(); });
    return true;
}

bool ProAtlas(TMapSearchParams& params, const MapProgramOptions& options) {
    if (!IsProAtlasInstalled()) return false;
    TProAtlasView view(options.owner);
    // The program may be installed and its control still fail; both cases return false and lead to
    // the same message.
    if (!ShowMapWindow(view, options.proAtlasHelpContext, params, options)) return false;
    if (options.wantPosition) {
        params.Latitude = view.MapLatitude;
        params.Longitude = view.MapLongitude;
    }
    return true;
}

bool MapFan(TMapSearchParams& params, const MapProgramOptions& options) {
    if (!IsMapFanInstalled()) return false;
    TMapFanView view(options.owner);
    if (!ShowMapWindow(view, options.mapFanHelpContext, params, options)) return false;
    // Read after the window has closed but while the view object still exists; without
    // wantPosition the caller's coordinates are left alone.
    if (options.wantPosition) view.GetMapPosition(params.Latitude, params.Longitude);
    return true;
}

struct MapProgram {
    MapLink link;
    const char* notInstalled;
};

// The row number is the mapSoft value, from 0 for AtlasMate to 10 for the web map. A row inserted
// or moved would make existing numbers start another program. The texts are UTF-8, as
// ShowMapMessage expects.
const MapProgram kMapPrograms[] = {
    {AtlasMate, "AtlasMate4/5のどちらのCD-ROMも見つかりません  "},
    {ProAtlas, "プロアトラス2002がインストールされていません  "},
    {ProAtlasW, "プロアトラスＷ～Ｗ３/SV～SV7のいずれもインストールされていません  "},
    {Zenrin, "電子地図帳Ｚ[zi]Ⅱ～５のいずれもインストールされていません  "},
    {ItsmoNavi, "いつもNAVIがインストールされていません  "},
    {MapFan, "MapFanⅣ/Ⅴのどちらもインストールされていません  "},
    {MapFanCooperate<TMapFanNetView, IsMapFanNetInstalled>, "MapFan.netがインストールされていません  "},
    {MapFanCooperate<TMapFanPLANView, IsMapFanPlanInstalled>, "MapFan PLANNER1/2がインストールされていません  "},
    {Mapple, "スーパーマップル・デジタル Ver.1～17のいずれもインストールされていません  "},
    {Grand, "グランマップがインストールされていません  "},
    {Google, "Google マップが呼び出せません  "},
};
// Taken from the table, so the range checks below follow when a row is added.
constexpr int kMapProgramCount = static_cast<int>(std::size(kMapPrograms));

}  // namespace

const char* MapNotInstalledMessage(int mapSoft) {
    return mapSoft >= 0 && mapSoft < kMapProgramCount ? kMapPrograms[mapSoft].notInstalled : "";
}

bool ShowMapProgram(int mapSoft, TMapSearchParams& params, const MapProgramOptions& options) {
    // A number outside the table returns false without a message, unlike a program that is not
    // installed.
    if (mapSoft < 0 || mapSoft >= kMapProgramCount) return false;
    const MapProgram& program = kMapPrograms[mapSoft];
    {
        // The inner block ends the cursor's life before the message box opens; a successful link
        // returns from inside it, which also ends it.
        WaitCursor hourglass;
        if (program.link(params, options)) return true;
    }
    // The message box is a window of its own and shows the ordinary cursor, as the system's did.
    ShowMapMessage(options.owner, program.notInstalled);
    return false;
}

}  // namespace qv
