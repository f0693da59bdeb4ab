// How an editor window reads and writes print-data files: an interface of the document's floor, so
// that the files' reader (PrintDataFile.h) and the window both reach it.
#pragma once

#include <filesystem>

#include "editors/document/PrintDocument.h"

namespace qv {

// Reading and writing a print-data file into or out of the document.
class IPrintDataIO {
public:
    virtual ~IPrintDataIO() = default;
    // False when the file could not be read (the reader has told the user); the document is then
    // empty.
    virtual bool LoadFromFile(PrintDocument& doc, const std::filesystem::path& file) = 0;
    // newName: written under a name the user just chose (Save As). False when it could not be
    // written (the writer has told the user); the document is then unchanged.
    virtual bool SaveToFile(PrintDocument& doc, const std::filesystem::path& file, bool newName) = 0;
    // The default objects' file: read when the window is made, written when it closes.
    virtual void LoadObjectDefaults(PrintDocument&) {}
    virtual void SaveObjectDefaults(PrintDocument&) {}
};

}  // namespace qv
