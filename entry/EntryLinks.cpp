/*
 * Prepares what the entry editor passes to maps, route programs, the browser and the mail program,
 * and writes a position back to the book. For a map, the controls become search parameters, which
 * are then adjusted to the chosen program in a request for the installed dispatch. The dispatches
 * and the address reader sit in function-local statics, each reached through one slot function by
 * both its setter and its getter. The remaining functions turn typed or copied text into
 * addresses, and program numbers into hints.
 */
#include "entry/EntryLinks.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/table/DateTime.h"
#include "app/settings/MapSoftNames.h"
#include "platform/QtText.h"
#include "platform/table/Table.h"

namespace qv {

TMapPositionRule MapPositionRule(int mapSoft, bool entryShown) {
    // Tested before the program number: without a shown entry there is no stored position to
    // overwrite, so the program does not matter.
    if (!entryShown) return TMapPositionRule::TakeUnasked;
    // Only these views let the user point at a place and give it back to the caller.
    switch (mapSoft) {
    case 0:
    case 1:
    case 2:
    case 5:
        return TMapPositionRule::Ask;
    default:
        return TMapPositionRule::Never;
    }
}

TMapSearchParams EntryMapParams(const TEntryControls& c, int searchKind) {
    TMapSearchParams p;
    p.Mode = searchKind;
    // The cast keeps the bits of a negative value, wrapping modulo 2^32: -1 becomes 4294967295.
    p.Latitude = static_cast<std::uint32_t>(c.PosLatitude);
    p.Longitude = static_cast<std::uint32_t>(c.PosLongitude);
    // Only ASCII digits pass, so "03-1234-5678" gives "0312345678"; full-width digits are dropped
    // along with the hyphens.
    for (QChar ch : c.Tel)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) p.Tel.push_back(static_cast<char>(ch.unicode()));
    const QString address = c.Tdfkn.trimmed() + c.Adrs1.trimmed() + c.Adrs2.trimmed() + c.Adrs3.trimmed();
    p.Address = ToCp932(address);
    return p;
}

TEntryMapRequest MakeEntryMapRequest(int mapSoft, const TMapSearchParams& params, bool wantPosition,
                                     const TMapBounds& ownerBounds) {
    // Owner and NothingToShow keep their defaults here, for the caller to set.
    TEntryMapRequest r;
    r.MapSoft = mapSoft;
    r.Params = params;
    r.WantPosition = wantPosition;
    switch (mapSoft) {
    case 2:
        r.Params.ProAtlasWOption = 1;
        break;
    case 8:
        r.Params.MapClass = -1;
        r.Params.Zoom = 300;
        r.Params.Bounds = ownerBounds;
        break;
    case 10: {
        // The changes go to a copy, so r.Params still carries the entry's position. For other
        // programs WebMapParams stays empty.
        TMapSearchParams web = params;
        web.Mode = 1;
        web.Latitude = 0;
        web.Longitude = 0;
        r.WebMapParams = web;
        break;
    }
    default:
        break;
    }
    return r;
}

namespace {
TEntryMapDispatch& DispatchSlot() {
    static TEntryMapDispatch dispatch;
    return dispatch;
}
}  // namespace

void SetEntryMapDispatch(TEntryMapDispatch dispatch) { DispatchSlot() = std::move(dispatch); }
// May be an empty function, which throws when called, so test it first.
const TEntryMapDispatch& EntryMapDispatch() { return DispatchSlot(); }

bool WriteEntryPosition(table::Table& adrs, std::int32_t recNo, std::int32_t latitude, std::int32_t longitude) {
    try {
        adrs.SetIndexName("");
        // A row that has gone counts as success with nothing written: there is no entry left to
        // hold the position.
        if (!adrs.FindKey({recNo})) return true;
        adrs.Edit();
        adrs.SetInteger("Latitude", latitude);
        adrs.SetInteger("Longitude", longitude);
        // Set within the same Edit and Post as the position, so that the row does not get one
        // without the other.
        adrs.SetDateTime("UpdDateTime", NowDateTime());
        adrs.Post();
        adrs.FlushBuffers();
        return true;
    } catch (const std::exception&) {
    }
    // Cleaning up can throw as well; the second try keeps that from replacing the plain false. A
    // failure before Edit, such as in the search, leaves no change to cancel, hence the look at
    // the state.
    try {
        if (adrs.GetState() != table::Table::State::Browse && adrs.GetState() != table::Table::State::Inactive)
            adrs.Cancel();
    } catch (const std::exception&) {
    }
    return false;
}

const char* RouteNotInstalledMessage(int rootSoft) {
    switch (rootSoft) {
    case 0:
        return "駅すぱあとがインストールされていません  ";
    case 1:
        return "乗換案内がインストールされていません  ";
    default:
        return "";
    }
}

namespace {
template <std::size_t N>
QString ProgramName(const std::array<const char*, N>& names, int index) {
    // N comes from the array itself, so the range follows when names are added. Outside it the
    // hint keeps just its first line.
    return index >= 0 && std::size_t(index) < N ? QString::fromUtf8(names[std::size_t(index)]) : QString();
}
}  // namespace

QString MapButtonHint(int mapSoft) { return QString::fromUtf8("地図表示\n") + ProgramName(gMapSoftNames, mapSoft); }

QString RouteButtonHint(int rootSoft) { return QString::fromUtf8("路線検索\n") + ProgramName(gRootSoftNames, rootSoft); }

namespace {
TEntryRouteDispatch& RouteDispatchSlot() {
    static TEntryRouteDispatch dispatch;
    return dispatch;
}
}  // namespace

void SetEntryRouteDispatch(TEntryRouteDispatch dispatch) { RouteDispatchSlot() = std::move(dispatch); }
const TEntryRouteDispatch& EntryRouteDispatch() { return RouteDispatchSlot(); }

QString AddressFromClipboardText(const QString& text) {
    const QString t = text.trimmed();
    // The prefix also covers "https", but the comparison is case-sensitive, so text starting with
    // "HTTP" gives an empty result.
    return t.startsWith(QLatin1String("http")) ? t : QString();
}

namespace {
class ClipboardAddressReader final : public BrowserAddressReader {
public:
    QString ReadAddress() override {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard ? AddressFromClipboardText(clipboard->text()) : QString();
    }
};
// Returns the pointer by reference, so that Install can change what Current reads. The slot does
// not own the reader: an installed one must live until it is replaced.
BrowserAddressReader*& ReaderSlot() {
    static BrowserAddressReader* reader = nullptr;
    return reader;
}
}  // namespace

BrowserAddressReader& BrowserAddressReader::Current() {
    static ClipboardAddressReader desktop;
    return ReaderSlot() ? *ReaderSlot() : desktop;
}

BrowserAddressReader* BrowserAddressReader::Install(BrowserAddressReader* reader) {
    // Null when the desktop's reader was in use; passing the returned value to Install again
    // restores the earlier state.
    BrowserAddressReader* previous = ReaderSlot();
    ReaderSlot() = reader;
    return previous;
}

QString HomePageUrl(const QString& typed) {
    const QString t = typed.trimmed();
    if (t.isEmpty()) return t;
    // The full scheme is compared, so a host name that merely begins with "http" still gets the
    // prefix.
    if (t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"))) return t;
    return QLatin1String("http://") + t;
}

QString MailUrl(const QString& typed) {
    const QString t = typed.trimmed();
    // Covers both texts that need no prefix: an empty one, and one already carrying it, which
    // would otherwise get it twice.
    if (t.isEmpty() || t.startsWith(QLatin1String("mailto:"))) return t;
    return QLatin1String("mailto:") + t;
}

}  // namespace qv
