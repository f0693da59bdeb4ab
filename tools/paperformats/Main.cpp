// qv-paperformats FOLDER: writes the shipped papers FOLDER/Lyt.fmt and their pictures
// FOLDER/Format/*.bmp (FOLDER is the program folder's Common/).
#include <cstdio>
#include <exception>

#include "tools/paperformats/PaperFormatTable.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv-paperformats FOLDER\n");
        return 2;
    }
    try {
        qv::papertable::WriteShippedPapers(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qv-paperformats: %s\n", e.what());
        return 1;
    }
    return 0;
}
