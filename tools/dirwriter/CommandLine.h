// The command line of the directory-data writer:
//
//   zelmot-dirwriter INPUT.tsv FOLDER [DICFOLDER]
//
// reads the entries of INPUT.tsv (format in TsvReader.h), checks them and writes every directory
// data file into FOLDER (created when missing). DICFOLDER is the dictionary folder whose
// dbmtad.dat the searches will read: the area masters order house numbers after its names. Exit status 0 on success, 1 when the data or the
// files are at fault (the message names the line, the entry or the file), 2 for a wrong call.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace qv::dirwriter {

int RunCommandLine(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace qv::dirwriter
