// Where a text output goes: the question about the remembered file, the save dialog, the missing
// folders and the question about an existing file, for the search-result output, the text export
// and the exports built on them. Each output type brings its filters, extension rule, default name
// and existing-file question.
#pragma once

#include <filesystem>
#include <utility>
#include <vector>

#include <QString>

#include "platform/LineFile.h"

class QWidget;

namespace qv {

class ISaveDialog;

struct OutputFileChoice {
    enum Kind { Cancelled, New, Overwrite, Append } kind = Cancelled;
    std::filesystem::path file;
    bool Header() const { return kind == New || kind == Overwrite; }
    TLineFile::Mode Mode() const { return kind == Append ? TLineFile::Mode::Append : TLineFile::Mode::Create; }
    // The answer as the export windows give it: 0 new or overwrite, 1 append, 9 cancelled.
    int Code() const { return kind == Cancelled ? 9 : kind == Append ? 1 : 0; }
};

struct DestinationType {
    std::vector<std::pair<QString, QString>> filters;  // caption, pattern
    // By filter (1 first): the extension a name without one gets.
    std::vector<QString> extensions;
    bool replaceExtension = false;  // the first extension replaces any the name has
    QString defaultName;
    // An existing file may only be written over (Yes / No) instead of over or added to.
    bool overwriteOnly = false;
};

// The three destinations of the address-book exports: the text file, the self-extracting
// enciphered file and the mark file.
const DestinationType& TextExportDestination();
const DestinationType& SelfExtractingDestination();
const DestinationType& MarkFileDestination();

// Asks where the output goes, starting from remembered (empty: none), which becomes the file
// chosen. dataFolder: the folder proposed when nothing usable is remembered (the data folder, or
// UserFileFolder for the files a user keeps).
// form: the owner of the questions; the save dialog opens 15 pixels inside its corner.
OutputFileChoice ChooseDestinationFile(QWidget* form, std::filesystem::path& remembered,
                                       const std::filesystem::path& dataFolder, ISaveDialog& dialog,
                                       const DestinationType& type);

}  // namespace qv
