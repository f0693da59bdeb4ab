/*
 * Shows a position or telephone number in an outside map through functions bound from AtlasMate's
 * libraries, and writes marks for it. SetSearchParams stores the search; ShowModal then runs
 * RunLink, which gets a mesh from the position or the number, opens the map and turns the mesh
 * back into MapLatitude and MapLongitude. A telephone search reads gAtlasMateDataPath, so
 * FindAtlasMateData has to have filled it before. SaveMarkFile shares the conversion in
 * PositionToMesh and with it the stored position.
 */
#include "maplinks/AtlsMate.h"

#include <charconv>
#include <cstring>

#include <QWidget>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/text/Cp932.h"
#include "platform/MessageBoxService.h"
#include "platform/Mounts.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

using namespace atlasmate;

std::string gAtlasMateDataPath;

namespace {

// Indexes into the function names given to atm95_ in the constructor; both lists must keep the
// same order, or a pointer is called with the wrong signature.
enum { kCreateWindow2, kMeshToBearings, kBearingsToMesh };

void Say(QWidget* owner, std::string_view utf8, unsigned icon) {
    ShowMsgBoxPos(owner, text::Sjis(utf8), kProductTitle, MB_OK | icon);
}

// A number text of a field: the whole trimmed text must be the number.
template <typename T>
std::optional<T> FieldNumber(const char* field, std::size_t size, int base) {
    // A field filled to its last byte has no terminating zero, so the search for the end is
    // bounded by size.
    std::size_t n = 0;
    while (n < size && field[n]) ++n;
    std::string_view t(field, n);
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    T value{};
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value, base);
    // from_chars stops at the first character it cannot use and still reports success, so the end
    // is compared too: "12a" would otherwise pass as 12.
    if (t.empty() || error != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<QString> ReadVolumeLabel(const std::string& mountPoint) {
    const std::optional<std::string> label = VolumeLabels({mountPoint}).front();
    if (!label) return std::nullopt;
    return QString::fromStdString(*label);
}

// The first hit wins, and an installed program goes before a disc. An exe of "/opt/am/atlas" gives
// "/opt/am/dtmp/". When nothing is found gAtlasMateDataPath keeps its earlier value, so only the
// result tells whether it is current.
bool FindAtlasMateData(const std::vector<std::string>& drives, const VolumeLabelReader& labelOf) {
    for (const char* key : {kAtlasMate5Key, kAtlasMate4Key}) {
        const std::string exe = RegistryPath(key, "exe");
        if (exe.empty()) continue;
        gAtlasMateDataPath = WithTrailingSlash(std::filesystem::path(exe).parent_path().string()) + "dtmp/";
        return true;
    }
    for (const std::string& drive : drives) {
        const std::optional<QString> label = labelOf(drive);
        if (!label || label->trimmed().toLower() != QLatin1String("atlasmate")) continue;
        gAtlasMateDataPath = WithTrailingSlash(drive) + "dtmp/";
        return true;
    }
    return false;
}

bool FindAtlasMateData() { return FindAtlasMateData(G().gDrives); }

std::optional<TAtlasMeshPos> ParseDTMapResult(const TDTMapAdrsResult& r) {
    // The mesh field holds exactly the eight digits, then zeros or blanks.
    for (std::size_t i = 8; i < sizeof r.Mesh; ++i)
        if (r.Mesh[i] != 0 && r.Mesh[i] != ' ') return std::nullopt;
    // Reads exactly count digits; a shorter number, as from a blank or a foreign character among
    // them, yields nothing.
    const auto hex = [&](std::size_t from, std::size_t count) -> std::optional<unsigned> {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(r.Mesh + from, r.Mesh + from + count, value, 16);
        if (error != std::errc() || end != r.Mesh + from + count) return std::nullopt;
        return value;
    };
    // "53394563" is split into 0x5339, 0x45 and 0x63. Four and two hexadecimal digits cannot
    // exceed 16 and 8 bits, so the casts below lose nothing.
    const std::optional<unsigned> primary = hex(0, 4), sub1 = hex(4, 2), sub2 = hex(6, 2);
    const std::optional<std::int32_t> x = FieldNumber<std::int32_t>(r.X, sizeof r.X, 10);
    const std::optional<std::int32_t> y = FieldNumber<std::int32_t>(r.Y, sizeof r.Y, 10);
    if (!primary || !sub1 || !sub2 || !x || !y) return std::nullopt;
    TAtlasMeshPos m{};
    m.Primary = static_cast<std::uint16_t>(*primary);
    m.Sub1 = static_cast<std::uint8_t>(*sub1);
    m.Sub2 = static_cast<std::uint8_t>(*sub2);
    m.X = *x;
    m.Y = *y;
    return m;
}

TAtlasMateView::TAtlasMateView(QWidget* owner, LinkLimits limits)
    : owner_(owner),
      limits_(limits),
      atm95_("Atm95.so", {"AtlasCreateWindow2", "AtlasMeshToBearings", "AtlasBearingsToMesh"}),
      dtmap32_("DTMap32.so", {"DTMapAdrs"}),
      markDll_("MarkDll.so", {"AtlasSaveMarkFile"}) {}

TAtlasMateView::~TAtlasMateView() = default;

int TAtlasMateView::SetSearchParams(const TMapSearchParams& params) {
    mode_ = params.Mode;
    latitude_ = params.Latitude;
    longitude_ = params.Longitude;
    tel_ = params.Tel;
    // The result starts as the searched position, so a caller reads a usable one even when the map
    // gives none back.
    MapLatitude = latitude_;
    MapLongitude = longitude_;
    return ResolveLinkMode(mode_, HasPosition(latitude_, longitude_), tel_);
}

void TAtlasMateView::ShowModal() {
    LinkRunner runner(owner_, limits_);
    runner.Run([this] { RunLink(); });
}

int TAtlasMateView::PositionToMesh(TAtlasMeshPos& mesh) {
    const TDmsPosition lat = MsToDms(latitude_);
    const TDmsPosition lon = MsToDms(longitude_);
    const auto u16 = [](std::int64_t v) { return static_cast<std::uint16_t>(v); };
    // Longitude goes before latitude here.
    const TAtlasBearings b{u16(lon.Degrees), u16(lon.Minutes), u16(lon.Seconds), u16(lon.Milliseconds),
                           u16(lat.Degrees), u16(lat.Minutes), u16(lat.Seconds), u16(lat.Milliseconds)};
    mesh = {};
    // The return value is not used: mesh is cleared first, and one that is still all zero after
    // the call counts as a failed conversion.
    atm95_.Function<AtlasBearingsToMeshFn>(kBearingsToMesh)(&mesh, &b, 1);
    const bool any = mesh.Primary || mesh.Sub1 || mesh.Sub2 || mesh.X || mesh.Y;
    return any ? 0 : -1;
}

int TAtlasMateView::SearchByTel(TAtlasMeshPos& mesh) {
    TDTMapAdrsResult result{};
    int code = dtmap32_.Function<DTMapAdrsFn>(0)(tel_.c_str(), &result, gAtlasMateDataPath.c_str());
    // Both codes come with a mesh text. One that cannot be parsed changes the code before the
    // switch, so the user gets the message for missing data and mesh stays untouched.
    if (code == kDTMapFound || code == kDTMapNearOnly) {
        // A text that is not a number is taken as a number without data.
        if (const std::optional<TAtlasMeshPos> m = ParseDTMapResult(result))
            mesh = *m;
        else
            code = kDTMapNotFound;
    }
    switch (code) {
    case kDTMapFound:
        return 0;
    case kDTMapNearOnly:
        Say(messageOwner_, "電話番号で該当する座標が求められませんでした\r\n付近の地図を表示します", MB_ICONINFORMATION);
        return 1;
    case kDTMapWrongDisc:
        Say(messageOwner_, "CD-ROMが違います", MB_ICONINFORMATION);
        return code;
    case kDTMapBadNumber:
        Say(messageOwner_, "電話番号に誤りがあります", MB_ICONINFORMATION);
        return code;
    case kDTMapNotFound:
        Say(messageOwner_, "該当するデータが見つかりません", MB_ICONWARNING);
        return code;
    default:
        Say(messageOwner_, "DTMapAdrs (DTMap32.so) Call Error\r\nRC = " + std::to_string(code), MB_ICONERROR);
        return code;
    }
}

// atm95_ is needed for either kind of search because it opens the map; a missing dtmap32_ ends the
// run only when searching by telephone number.
void TAtlasMateView::RunLink() {
    const int atm = atm95_.Bind(programFolder_, messageOwner_);
    const int dt = dtmap32_.Bind(programFolder_, messageOwner_);
    if (atm != LinkLibrary::kBound) return;
    TAtlasMeshPos mesh{};
    int found = 0;
    if (mode_ == 1) {
        if (dt != LinkLibrary::kBound) return;
        found = SearchByTel(mesh);
    } else {
        found = PositionToMesh(mesh);
    }
    // 1 is a position near the number and is shown like an exact one; SearchByTel has already told
    // the user.
    if (found != 0 && found != 1) return;

    TAtlasWindowPos pos{mesh, 10, 0};
    // No window of ours parents the outside map here: it is a top-level window of its own.
    if (atm95_.Function<AtlasCreateWindow2Fn>(kCreateWindow2)(nullptr, 400, &pos, 1) != 0) {
        Say(messageOwner_, "AtlasMateがインストールされていないか\r\nまたは、AtlasMateのCD-ROMが入っていません",
            MB_ICONINFORMATION);
        return;
    }
    TAtlasBearings b{};
    // The mesh is taken from pos, which the map call received by address, and not from the local
    // mesh, which still holds the searched place.
    atm95_.Function<AtlasMeshToBearingsFn>(kMeshToBearings)(&pos.Mesh, &b, 1);
    // b was cleared, so zero degrees of longitude is taken as no answer and the position from
    // SetSearchParams stays. Otherwise the parts are summed to milliseconds: 35 degrees, 40
    // minutes, 12 seconds and 500 give 126,000,000 + 2,400,000 + 12,000 + 500 = 128,412,500.
    if (b.LonDegrees > 0) {
        MapLatitude = static_cast<std::uint32_t>(b.LatDegrees * 3'600'000u + b.LatMinutes * 60'000u +
                                                 b.LatSeconds * 1000u + b.LatMilliseconds);
        MapLongitude = static_cast<std::uint32_t>(b.LonDegrees * 3'600'000u + b.LonMinutes * 60'000u +
                                                  b.LonSeconds * 1000u + b.LonMilliseconds);
    }
    if (owner_) {
        owner_->window()->raise();
        owner_->window()->activateWindow();
    }
}

bool TAtlasMateView::SaveMarkFile(const std::filesystem::path& file, std::uint32_t latitude, std::uint32_t longitude,
                                  const std::string& titleCp932) {
    // Zero in either coordinate means no position; testing it first keeps the libraries from being
    // bound for nothing.
    if (latitude == 0 || longitude == 0) return false;
    const int atm = atm95_.Bind(programFolder_, messageOwner_);
    const int mark = markDll_.Bind(programFolder_, messageOwner_);
    if (atm != LinkLibrary::kBound || mark != LinkLibrary::kBound) return false;
    // PositionToMesh reads the members, so the arguments go through them. This replaces the
    // position of an earlier SetSearchParams.
    latitude_ = latitude;
    longitude_ = longitude;
    TAtlasMeshPos mesh{};
    if (PositionToMesh(mesh) != 0) return false;
    TAtlasMark m{};
    m.One = 1;
    // Takes Primary, Sub1 and Sub2 in one copy of 2 + 1 + 1 bytes, which holds only while they
    // stand first in TAtlasMeshPos, in that order and without padding.
    std::memcpy(m.Mesh, &mesh, 4);
    m.X = mesh.X;
    m.Y = mesh.Y;
    // One byte is left for the terminating zero, which the cleared m already holds.
    const std::string title = cp932::CutBytes(titleCp932, sizeof m.Title - 1);
    std::memcpy(m.Title, title.data(), title.size());
    m.EndOne = 1;
    return markDll_.Function<AtlasSaveMarkFileFn>(0)(file.c_str(), 1, &m, 1, 2) == 0;
}

}  // namespace qv
