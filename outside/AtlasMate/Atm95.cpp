// Atm95.so stand-in: the map window of AtlasMate and its mesh conversions. The map window is not
// drawn: AtlasCreateWindow2 logs the position it was given and returns at once, as if the user had
// closed the map there; when QUVARN_ATLASMATE_MOVE names a file holding "latitude longitude" (ms),
// the map was left at that position instead.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "outside/AtlasMate/MeshScheme.h"
#include "outside/mapstandin/StandInLog.h"

using namespace atlasmate;

namespace {

std::string Text(std::int64_t value) { return std::to_string(value); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int AtlasCreateWindow2(void*, int style, TAtlasWindowPos* pos, int flags) {
    if (!pos) return 1;
    qv::standin::AppendLog({"Atm95", "AtlasCreateWindow2", Text(LatitudeOf(pos->Mesh)), Text(LongitudeOf(pos->Mesh)),
                            Text(style), Text(flags)});
    if (const char* file = std::getenv("QUVARN_ATLASMATE_MOVE"); file && *file) {
        std::ifstream in(file);
        long long latitude = 0, longitude = 0;
        if (in >> latitude >> longitude) pos->Mesh = MeshOf(latitude, longitude);
    }
    return 0;
}

__attribute__((visibility("default"))) void AtlasMeshToBearings(const TAtlasMeshPos* mesh, TAtlasBearings* b, int) {
    if (!mesh || !b) return;
    *b = {};
    if (IsZero(*mesh)) return;
    const auto split = [](std::int64_t ms, std::uint16_t& d, std::uint16_t& m, std::uint16_t& s, std::uint16_t& x) {
        d = static_cast<std::uint16_t>(ms / 3'600'000);
        m = static_cast<std::uint16_t>(ms % 3'600'000 / 60'000);
        s = static_cast<std::uint16_t>(ms % 60'000 / 1000);
        x = static_cast<std::uint16_t>(ms % 1000);
    };
    split(LongitudeOf(*mesh), b->LonDegrees, b->LonMinutes, b->LonSeconds, b->LonMilliseconds);
    split(LatitudeOf(*mesh), b->LatDegrees, b->LatMinutes, b->LatSeconds, b->LatMilliseconds);
}

__attribute__((visibility("default"))) void AtlasBearingsToMesh(TAtlasMeshPos* mesh, const TAtlasBearings* b, int) {
    if (!mesh || !b) return;
    *mesh = MeshOf(MsOf(b->LatDegrees, b->LatMinutes, b->LatSeconds, b->LatMilliseconds),
                   MsOf(b->LonDegrees, b->LonMinutes, b->LonSeconds, b->LonMilliseconds));
}

}  // extern "C"
