// zelmot-dictwriter <folder>: writes the sample dictionaries of the search library (DBHYP and
// dbmtad.dat) into the folder, from the sample places and area codes.
#include "tools/dictwriter/DictionaryWriter.h"

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zelmot-dictwriter <folder>\n";
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        qv::dictwriter::WriteSampleDictionaries(folder);
    } catch (const std::exception& e) {
        std::cerr << "zelmot-dictwriter: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
