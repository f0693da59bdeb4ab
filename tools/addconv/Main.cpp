// qv-addconv DIC-FOLDER ADDCONV-FOLDER: writes the data of the address-conversion libraries
// (Hurmida.dat, Selvarn.dat) from the dictionaries of the address master (README.md).
#include <cstdio>

#include "tools/addconv/Mergers.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qv-addconv DIC-FOLDER ADDCONV-FOLDER\n");
        return 2;
    }
    std::vector<std::string> report;
    std::string error;
    const auto& mergers = qv::addconv::Mergers();
    if (!qv::addconv::WriteAddConv(argv[1], argv[2], mergers, report, &error)) {
        std::fprintf(stderr, "qv-addconv: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& line : report) std::fprintf(stderr, "qv-addconv: %s\n", line.c_str());
    std::printf("qv-addconv: %zu of %zu municipal changes written\n", mergers.size() - report.size(), mergers.size());
    return 0;
}
