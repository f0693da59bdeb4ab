// MarkDll.so stand-in: writes AtlasMate mark files in a small text format of our own.
//
// A mark file: CP932 text lines ending in LF. The first line is "# AtlasMate marks 1"; every
// further line is one mark, fields separated by one tab:
//     M  latitude  longitude  mesh (8 hexadecimal digits)  X  Y  title
// latitude and longitude in ms (Tokyo datum) as the mesh position gives them; tabs and line
// breaks of the title become blanks. Mode 2 appends to the file, any other mode writes it anew.
#include <cstdio>
#include <cstring>
#include <string>

#include "outside/AtlasMate/MeshScheme.h"
#include "outside/mapstandin/StandInLog.h"

using namespace atlasmate;

extern "C" __attribute__((visibility("default"))) std::uint16_t AtlasSaveMarkFile(const char* file, int, const TAtlasMark* marks,
                                                                                  int count, int mode) {
    if (!file || !*file || !marks || count < 1) return 1;
    std::FILE* out = std::fopen(file, mode == 2 ? "ab" : "wb");
    if (!out) return 2;
    bool ok = true;
    if (std::ftell(out) == 0) ok = std::fputs("# AtlasMate marks 1\n", out) >= 0;
    for (int i = 0; i < count && ok; ++i) {
        const TAtlasMark& k = marks[i];
        TAtlasMeshPos m{};
        std::memcpy(&m, k.Mesh, 4);
        m.X = k.X;
        m.Y = k.Y;
        std::string title(k.Title, strnlen(k.Title, sizeof k.Title));
        for (char& c : title)
            if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        ok = std::fprintf(out, "M\t%lld\t%lld\t%04X%02X%02X\t%d\t%d\t%s\n", static_cast<long long>(LatitudeOf(m)),
                          static_cast<long long>(LongitudeOf(m)), m.Primary, m.Sub1, m.Sub2, m.X, m.Y, title.c_str()) > 0;
        qv::standin::AppendLog({"MarkDll", "AtlasSaveMarkFile", file, std::to_string(LatitudeOf(m)),
                                std::to_string(LongitudeOf(m))});
    }
    if (std::fclose(out) != 0) ok = false;
    return ok ? 0 : 3;
}
