// The enciphered output of the text export: the text is written into a private folder (never
// beside the destination), Nirasko.so builds the self-extracting file from it there, and the file
// is copied to the destination under a temporary name and renamed, so that a failed copy leaves no
// half file. The private folder goes at every end.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dataexchange/textmodel/FExportModel.h"
#include "outside/Nirasko/NiraskoApi.h"
#include "platform/tempfiles/TempFiles.h"

class QWidget;

namespace qv {

// A private working folder (0700) with the text file's path in it; removes the folder with
// everything in it when destroyed. It holds the entries in the clear until the archive is made, so
// it is named as the program's temporaries are (TempFiles.h): the start after a killed run removes it.
// Everything in it is reached through the folder's descriptor (tempfiles::WorkFolder::Reached), the
// text written, the library's reads and writes and the copy out alike: never by the folder's name
// again, which may name another folder by then.
class TEncipherWork {
public:
    // In the user's runtime folder when it is his own (tempfiles::PrivateWorkParent), else under
    // userFolder; the text file is named as the destination with the extension ".txt". Nothing when
    // no folder can be made or its path does not fit the library's block.
    static std::optional<TEncipherWork> Make(const std::filesystem::path& destination,
                                             const std::filesystem::path& userFolder);

    // The folder and the text file as the folder's descriptor reaches them.
    std::filesystem::path Folder() const { return folder_.Reached(); }
    std::filesystem::path TextFile() const { return Folder() / textName_; }
    // The text file by its name, for what is said of it.
    std::filesystem::path NamedTextFile() const { return folder_.Path() / textName_; }
    // The text file made new (0600), for the export's lines; nullptr when it cannot be made.
    std::unique_ptr<TExportLines> CreateText() const;

private:
    TEncipherWork(tempfiles::WorkFolder folder, std::filesystem::path textName)
        : folder_(std::move(folder)), textName_(std::move(textName)) {}
    tempfiles::WorkFolder folder_;
    std::filesystem::path textName_;
};

// The block and the file-name buffer for the library, zero-filled first: the password at 40, 1 at
// 84, the text file's folder with a trailing '/' at 88, its name in the buffer. False when a text
// does not fit.
bool FillCreateParams(std::string_view password, const std::filesystem::path& textFile,
                      nirasko::TDCSXCreateParams& params, char (&fileName)[nirasko::kFileNameBufferSize]);

// Builds the self-extracting file from textFile with Nirasko.so of programFolder and puts it at
// destination. False, after its message over owner, when the library fails (11: too little free
// space) or the copy to the destination fails; the destination is then as it was.
bool MakeSelfExtractingFile(QWidget* owner, std::string password, const std::filesystem::path& textFile,
                            const std::filesystem::path& destination, const std::filesystem::path& programFolder);

}  // namespace qv
