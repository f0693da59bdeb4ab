// Writing the directory data files from prepared entries.
//
// Each data file (or group of files that are written together, such as an index and its master)
// has one writer function over the same PreparedDirectory; DataFileWriters() lists them in the
// order they run. WriteDirectory runs them all into one OutputFileSet, so the folder receives every
// file or none. The byte layouts are described in searchlib/FORMAT.md.
#pragma once

#include "tools/dirwriter/OutputFiles.h"
#include "tools/dirwriter/PreparedDirectory.h"

#include <filesystem>
#include <span>

namespace qv::dirwriter {

using DataFileWriterFunc = void (*)(const PreparedDirectory& directory, OutputFileSet& files);

struct DataFileWriter {
    const char* files;  // the files it writes, for messages ("corpai1-3, corpam")
    DataFileWriterFunc write;
};

std::span<const DataFileWriter> DataFileWriters();

// Writes every data file into folder (created when missing); returns the number of files written.
// Throws DirWriterError.
std::size_t WriteDirectory(const PreparedDirectory& directory, const std::filesystem::path& folder);

}  // namespace qv::dirwriter
