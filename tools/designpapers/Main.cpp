// qv-designpapers FOLDER: writes the shipped design papers FOLDER/Dsn.fmt (FOLDER is the program
// folder's Common/).
#include <cstdio>
#include <exception>

#include "tools/designpapers/DesignPaperTable.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv-designpapers FOLDER\n");
        return 2;
    }
    try {
        qv::designpapers::WriteShippedDesignPapers(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qv-designpapers: %s\n", e.what());
        return 1;
    }
    return 0;
}
