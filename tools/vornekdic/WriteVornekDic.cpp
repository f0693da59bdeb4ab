// Writes the dictionary of the Vornek.so stand-in (format described in outside/Vornek/Vornek.cpp)
// from the sample area-code table: WriteVornekDic <output file>. Written to a temporary file and
// renamed, so a reader never sees half a file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "sampledata/AreaCodes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: WriteVornekDic <output file>\n";
        return 2;
    }
    const std::filesystem::path target = argv[1];
    const std::filesystem::path temporary = target.string() + ".tmp";
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << qv::sampledata::VornekDictionaryText(qv::sampledata::AreaCodes(),
                                                    "WriteVornekDic from the sample area-code table");
        if (!out.flush()) {
            std::cerr << "cannot write " << temporary << "\n";
            return 1;
        }
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::cerr << "cannot write " << target << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}
