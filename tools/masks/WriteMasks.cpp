// Writes the picture masks into FOLDER/Common/Mask/Itm01.emf ... Itm13.emf.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/masks/MaskShapes.h"

// Returns 2 for a wrong argument count, 1 when a mask cannot be written and 0 on success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: WriteMasks FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Common" / "Mask";
    std::filesystem::create_directories(folder);
    const auto shapes = qv::MaskShapes();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        // Numbers start at 1 with two digits: i = 0 gives Itm01.emf and i = 9 gives Itm10.emf.
        const std::string name = std::string(i + 1 < 10 ? "Itm0" : "Itm") + std::to_string(i + 1) + ".emf";
        const std::filesystem::path file = folder / name, part = folder / (name + ".part");
        const std::string bytes = qv::emf::WriteEmf(shapes[i]);
        {
            // The block closes the stream before the rename below.
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), std::streamsize(bytes.size()));
            // Flushing brings out errors of buffered writes while the finished file of an earlier
            // run is still untouched.
            if (!out.flush()) {
                std::fprintf(stderr, "cannot write %s\n", part.c_str());
                return 1;
            }
        }
        std::filesystem::rename(part, file);
    }
    return 0;
}
