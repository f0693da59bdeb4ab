// Writes the dictionary of the Vornek.so stand-in (format described in outside/Vornek/Vornek.cpp)
// from the sample area-code table: WriteVornekDic <output file>. Written to a temporary file and
// renamed, so a reader never sees half a file.
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/tempfiles/TempFiles.h"
#include "tools/sampledata/AreaCodes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: WriteVornekDic <output file>\n";
        return 2;
    }
    const std::filesystem::path target = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    const std::string text = qv::sampledata::VornekDictionaryText(qv::sampledata::AreaCodes(),
                                                                  "WriteVornekDic from the sample area-code table");
    if (!qv::tempfiles::ReplaceFile(target, text)) {
        std::cerr << "cannot write " << target << "\n";
        return 1;
    }
    return 0;
}
