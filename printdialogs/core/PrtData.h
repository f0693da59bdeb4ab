// The print-data files of the print editors as their open and save dialogs see them: the head of a
// file (signature, version, header, thumbnail), the files of one kind in their folder, and the
// rules of a title, which is a file's name without folder and extension.
//
// A file begins with its kind's signature text, every byte complemented; then an int32 format
// version, the file header (28 bytes, 32 for designs), an int32 length N and N bytes of a JPEG
// thumbnail. What follows belongs to the editors and is never read here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The kinds, numbered as the editors pass them.
enum class PrintDataKind : std::uint8_t { Layout = 0, Label = 1, Card = 2, Design = 3 };
inline constexpr int kPrintDataKindCount = 4;

struct PrintDataKindInfo {
    std::string_view signature;  // ASCII, stored complemented
    std::string_view extension;  // ".gpl"
    int headerBytes;             // between the version and the thumbnail's length
};
const PrintDataKindInfo& KindInfo(PrintDataKind kind);
// The kind of a byte as the editors pass it (kinds above 3 count as designs, the last).
PrintDataKind PrintDataKindOf(int kind);
// The kind's folder in the data folder (gLayoutPath, gLabelPath, gCardPath, gDesignPath).
std::filesystem::path PrintDataFolder(PrintDataKind kind);

// ---- the head ----

// Whether the file begins with the kind's signature. A file shorter than the signature is not one.
bool HasPrintDataSignature(const std::filesystem::path& file, PrintDataKind kind);

enum class ThumbnailRead { Ok, Missing, Damaged };
// The thumbnail's bytes (JPEG). Damaged: the signature does not match, the head is cut short, or
// the length is negative or runs past the end of the file (checked before anything is read).
ThumbnailRead ReadPrintDataThumbnail(const std::filesystem::path& file, PrintDataKind kind, std::string& jpeg);

// The head's bytes as the editors write them: the complemented signature, the version, the header
// record (padded with zeros or cut to the kind's size), the thumbnail's length and the thumbnail.
std::string PrintDataHeadBytes(PrintDataKind kind, std::int32_t version, std::string_view header, std::string_view jpeg);

struct PrintDataHead {
    std::int32_t version = 0;
    std::string_view header;  // the kind's headerBytes
    std::string_view jpeg;
    std::size_t end = 0;  // where the editors' part begins
};
enum class HeadRead { Ok, WrongSignature, Damaged };
// Reads a head from a whole file's bytes; the views point into bytes. Damaged: cut short, or a
// thumbnail length that is negative or runs past the end.
HeadRead ParsePrintDataHead(std::string_view bytes, PrintDataKind kind, PrintDataHead& head);

// Writes a head as the editors do, followed by tail (the editors' part). False when it could not be
// written.
bool WritePrintDataHead(const std::filesystem::path& file, PrintDataKind kind, std::int32_t version,
                        std::string_view jpeg, std::string_view tail = {});

// ---- titles ----

// The longest title: 100 bytes, or 99 where the hundredth byte would begin a double-byte character.
inline constexpr std::size_t kMaxTitleBytes = 100;
std::string CutTitle(std::string_view title);
// Whether a title holds one of the ten characters a file name cannot have (\ / : ; * ? " < > |),
// looked for character by character: the trail byte of a double-byte character is not one of them.
bool HasForbiddenTitleChar(std::string_view title);
// "ファイル名には次の文字は使えません" and the ten characters (CP932).
std::string ForbiddenTitleCharsMessage();
// Titles that name the same file: compared without regard to case.
bool SameTitle(std::string_view a, std::string_view b);
// The file of a title in the kind's folder; none when the title is empty or has a forbidden
// character, or is not valid CP932.
std::optional<std::filesystem::path> PrintDataPath(PrintDataKind kind, std::string_view title);

// ---- the files of a kind ----

struct PrintDataEntry {
    std::string title;  // CP932
    std::filesystem::path path;  // the file's real name, whatever the case of its extension
    std::string date;  // "yyyy/mm/dd" of the last write
};

// The print-data files of folder: every regular file whose extension is the kind's (in any case),
// whose name is valid CP932 and that begins with the kind's signature, sorted by title without
// regard to case.
std::vector<PrintDataEntry> ListPrintData(const std::filesystem::path& folder, PrintDataKind kind);

// The files of one kind as a dialog holds them, with the title open in the editor, and the
// deleting and renaming that the dialogs offer.
class TPrintDataFiles {
public:
    // Refreshes the list from the kind's folder.
    void SetKind(PrintDataKind kind);
    void SetFolder(const std::filesystem::path& folder) { folder_ = folder; }
    void Refresh();
    PrintDataKind Kind() const { return kind_; }
    const std::vector<PrintDataEntry>& Entries() const { return entries_; }
    int Count() const { return int(entries_.size()); }

    std::string CurrentTitle;  // CP932; the file open in the editor
    bool FilesChanged = false;

    // The entry whose title equals title exactly, -1 when none.
    int IndexOf(std::string_view title) const;
    // Another entry than except bears title without regard to case.
    bool HasOther(std::string_view title, int except) const;
    // Delete and rename are offered only for an entry other than the open file (exact comparison).
    bool CanChange(int index) const;

    enum class DeleteResult { Deleted, IsCurrent, Failed };
    // The question is the caller's; Failed leaves the list as the disk is.
    DeleteResult Delete(int index);

    enum class RenameResult { Unchanged, Renamed, IsCurrent, Forbidden, Duplicate, Failed };
    // Renames entry index to text (CP932), trimmed and cut as a title is; Unchanged when the text is
    // empty or the same. On Renamed the list is read again and *newIndex is the entry's new row.
    RenameResult Rename(int index, std::string_view text, int* newIndex = nullptr);

private:
    PrintDataKind kind_ = PrintDataKind::Layout;
    std::optional<std::filesystem::path> folder_;
    std::vector<PrintDataEntry> entries_;
};

// The message of a refused delete or rename (CP932), empty for the results that show none.
std::string DeleteResultMessage(TPrintDataFiles::DeleteResult result);
std::string RenameResultMessage(TPrintDataFiles::RenameResult result);

}  // namespace qv
