/*
 * Carries one run from input to output: the TSV is read and prepared, address names are attached
 * if a dictionary folder is given, and the whole directory is written.
 */
#include "tools/dirwriter/CommandLine.h"

#include "tools/dirwriter/AreaWriter.h"
#include "tools/dirwriter/DirectoryWriter.h"
#include "tools/dirwriter/TsvReader.h"

namespace qv::dirwriter {

int RunCommandLine(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2 && args.size() != 3) {
        err << "usage: zelmot-dirwriter INPUT.tsv FOLDER [DICFOLDER]\n";
        return 2;
    }
    try {
        PreparedDirectory directory = Prepare(ReadTsvFile(args[0]));
        // Set before WriteDirectory, because the area masters are ordered by it. Without DICFOLDER
        // the field stays as Prepare left it.
        if (args.size() == 3) directory.addressPrefix = AddressPrefixFromDictionary(args[2]);
        const std::size_t files = WriteDirectory(directory, args[1]);
        out << directory.entries.size() << " entries checked, " << files << " files written to " << args[1] << "\n";
        return 0;
    } catch (const DirWriterError& e) {
        err << "zelmot-dirwriter: " << args[0] << ": " << e.what() << "\n";
        return 1;
    }
}

}  // namespace qv::dirwriter
