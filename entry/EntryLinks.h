// What the entry editor hands to outside programs: the map of the shown entry (and the position
// chosen there, taken back), the home page in the browser and the mail program. The rules are
// here so that tests run them without a screen; the editor only moves values.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "entry/EntryEditorModel.h"
#include "maplinks/MapCmn.h"

class QWidget;

namespace qv {

namespace table {
class Table;
}

// Whether the position a map view gives back is taken into the entry.
enum class TMapPositionRule {
    TakeUnasked,  // no entry shown: a new entry or a directory record takes it
    Ask,          // an entry shown and a view that gives a position back: only after a Yes
    Never,        // an entry shown and a program that gives nothing back
};
TMapPositionRule MapPositionRule(int mapSoft, bool entryShown);

// The map's parameters from the editor's controls: searchKind as the mode, the entry's position,
// the telephone digits and the trimmed address parts joined (CP932).
TMapSearchParams EntryMapParams(const TEntryControls& c, int searchKind);

// One call of the map dispatch. The program's dispatch shows the chosen map program; tests put
// a fake in its place.
struct TEntryMapRequest {
    int MapSoft = 0;
    TMapSearchParams Params;
    bool WantPosition = false;
    QWidget* Owner = nullptr;
    // AtlasMate found nothing to show (no position and no telephone number).
    std::function<void()> NothingToShow;
    // What the web map gets in place of Params.
    std::optional<TMapSearchParams> WebMapParams;
};
// The request for map program mapSoft with the editor's rules: the ProAtlas W option, the map
// class, zoom and the editor's bounds for Super Mapple Digital, and the web map searching the
// address of a copy without the position (the entry's own position is left alone).
TEntryMapRequest MakeEntryMapRequest(int mapSoft, const TMapSearchParams& params, bool wantPosition,
                                     const TMapBounds& ownerBounds);
using TEntryMapDispatch = std::function<bool(TEntryMapRequest&)>;
// The dispatch the editors use; until the program installs one, a map is not opened.
void SetEntryMapDispatch(TEntryMapDispatch dispatch);
const TEntryMapDispatch& EntryMapDispatch();

// Writes the position to the book's row recNo with the time of the change. True when the row is
// written or is no longer there; false after a failure (the row's change cancelled).
bool WriteEntryPosition(table::Table& adrs, std::int32_t recNo, std::int32_t latitude, std::int32_t longitude);

// The route programs are not part of this build: what the route button says for route program
// rootSoft (0 駅すぱあと, 1 乗換案内), UTF-8; empty outside 0-1.
const char* RouteNotInstalledMessage(int rootSoft);

// The hints of the map and route buttons: what they do and the chosen program's name (none for a
// number outside the programs).
QString MapButtonHint(int mapSoft);
QString RouteButtonHint(int rootSoft);

// One call of the route forms: route program rootSoft for the entry's position (ms, 0 = none).
struct TEntryRouteRequest {
    int RootSoft = 0;
    std::int32_t Latitude = 0;
    std::int32_t Longitude = 0;
    QWidget* Owner = nullptr;
};
using TEntryRouteDispatch = std::function<void(const TEntryRouteRequest&)>;
// The route forms the editors open; until the program installs them, the route button says that
// the route program is not installed.
void SetEntryRouteDispatch(TEntryRouteDispatch dispatch);
const TEntryRouteDispatch& EntryRouteDispatch();

// The page address of a running browser. A browser's address bar cannot be read from here: the
// desktop's reader takes the clipboard's text when it begins with "http" (what a user copies from
// the address bar), else nothing. Tests install their own.
class BrowserAddressReader {
public:
    virtual ~BrowserAddressReader() = default;
    // The address, trimmed; empty when there is none.
    virtual QString ReadAddress() = 0;
    static BrowserAddressReader& Current();
    // Installs reader (null: the desktop's) and returns the one it replaces.
    static BrowserAddressReader* Install(BrowserAddressReader* reader);
};
// The clipboard rule of the desktop's reader.
QString AddressFromClipboardText(const QString& text);

// The address the browser opens for a typed home page: trimmed, "http://" in front unless it
// already begins with "http://" or "https://". Empty for an empty text.
QString HomePageUrl(const QString& typed);
// The address the mail program opens: trimmed, "mailto:" in front unless it is there. Empty for
// an empty text.
QString MailUrl(const QString& typed);

}  // namespace qv
