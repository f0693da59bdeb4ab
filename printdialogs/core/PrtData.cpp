/*
 * Reads, builds and checks the head of print-data files and manages the files of one kind as a
 * titled list. The head functions take their offsets from the kind table, so reader, parser and
 * writer agree on the layout. Titles are CP932 in memory and UTF-8 on disk; PrintDataPath converts
 * one way and ListPrintData the other. TPrintDataFiles keeps the result of ListPrintData and
 * addresses files by row, so a row number is good only until the next Refresh or successful
 * Delete. Its changes go to the disk first and reach the list afterwards.
 */
#include "printdialogs/core/PrtData.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QFileInfo>

#include "platform/text/Cp932.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"

namespace fs = std::filesystem;

namespace qv {

namespace {

// Indexed by the numeric value of PrintDataKind, so the rows must stay in the enum's order. The
// length of the signature is part of the file layout: for a layout file the thumbnail length
// stands at 18 + 4 + 28 = 50 and the JPEG starts at 54.
constexpr PrintDataKindInfo kKinds[kPrintDataKindCount] = {
    {"Pelmir Layout File", ".gpl", 28},
    {"Pelmir Label File", ".gpa", 28},
    {"Pelmir Card File", ".gpc", 28},
    {"Pelmir Design File", ".gpd", 32},
};

constexpr std::string_view kForbidden = "\\/:;*?\"<>|";

// The sizes are compared first because this form of std::equal reads as many characters from ext
// as e has.
bool SameExtension(const fs::path& file, std::string_view ext) {
    const std::string e = file.extension().string();
    return e.size() == ext.size() && std::equal(e.begin(), e.end(), ext.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// Succeeds only when all n bytes arrive; a request for zero bytes succeeds without touching the
// stream, which lets an empty thumbnail pass.
bool ReadExactly(std::ifstream& in, char* buf, std::streamsize n) {
    return n == 0 || (in.read(buf, n) && in.gcount() == n);
}

// Consumes the signature from the stream's current position, so it has to run on a freshly opened
// file. A stored byte 0xAF complements to 0x50, 'P'; the cast back to char is needed because ~
// works on int.
bool SignatureMatches(std::ifstream& in, PrintDataKind kind) {
    const std::string_view sig = KindInfo(kind).signature;
    std::string head(sig.size(), '\0');
    if (!ReadExactly(in, head.data(), std::streamsize(head.size()))) return false;
    for (std::size_t i = 0; i < sig.size(); ++i)
        if (static_cast<char>(~head[i]) != sig[i]) return false;
    return true;
}

// Lowest byte first, whatever the machine's byte order: 34 12 00 00 gives 0x1234 = 4660. Going
// through uint8_t stops a byte such as 0x90 from being sign-extended over the higher bits.
std::int32_t Int32(const char* b) {
    return std::int32_t(std::uint32_t(std::uint8_t(b[0])) | std::uint32_t(std::uint8_t(b[1])) << 8 |
                        std::uint32_t(std::uint8_t(b[2])) << 16 | std::uint32_t(std::uint8_t(b[3])) << 24);
}

void PutInt32(std::string& out, std::int32_t v) {
    for (int i = 0; i < 4; ++i) out += char((std::uint32_t(v) >> (8 * i)) & 0xFF);
}

// A file whose time cannot be read gives an empty text, since an invalid QDateTime formats to
// nothing.
std::string DateText(const fs::path& file) {
    const QDateTime t = QFileInfo(QString::fromStdString(file.string())).lastModified();
    return t.toString(QStringLiteral("yyyy/MM/dd")).toStdString();
}

// rename(2) that never replaces an existing file.
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
    // On failure errno is left set for the caller; Rename reads it to tell an existing name from
    // other errors.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

// There is no range check here; a raw number has to pass through PrintDataKindOf first.
const PrintDataKindInfo& KindInfo(PrintDataKind kind) { return kKinds[std::size_t(kind)]; }

// Clamped at both ends: 7 becomes 3 (Design) and -1 becomes 0 (Layout).
PrintDataKind PrintDataKindOf(int kind) { return PrintDataKind(std::clamp(kind, 0, kPrintDataKindCount - 1)); }

fs::path PrintDataFolder(PrintDataKind kind) {
    const ProgramGlobals& g = G();
    // In the order of PrintDataKind, like kKinds, because the kind is the index.
    const std::string* folders[] = {&g.gLayoutPath, &g.gLabelPath, &g.gCardPath, &g.gDesignPath};
    return fs::path(*folders[std::size_t(kind)]);
}

bool HasPrintDataSignature(const fs::path& file, PrintDataKind kind) {
    std::ifstream in(file, std::ios::binary);
    return in && SignatureMatches(in, kind);
}

// Works through the file in layout order and empties jpeg first, so that a result other than Ok
// leaves no bytes of an earlier picture in it.
ThumbnailRead ReadPrintDataThumbnail(const fs::path& file, PrintDataKind kind, std::string& jpeg) {
    jpeg.clear();
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return ThumbnailRead::Missing;
    const auto size = fs::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) return ThumbnailRead::Missing;
    if (!SignatureMatches(in, kind)) return ThumbnailRead::Damaged;
    const std::uint64_t lengthAt = KindInfo(kind).signature.size() + 4 + std::uint64_t(KindInfo(kind).headerBytes);
    char len[4];
    // An absolute position that skips version and header. Seeking beyond the end need not fail by
    // itself; the read of the four length bytes then does.
    in.seekg(std::streamoff(lengthAt));
    if (!in || !ReadExactly(in, len, 4)) return ThumbnailRead::Damaged;
    const std::int32_t n = Int32(len);
    // The sum is formed in 64 bits, so a large n cannot wrap round. With lengthAt 50 and n 1000
    // the file must have at least 1054 bytes. Checking before the resize keeps a bad length from
    // causing a huge allocation.
    if (n < 0 || lengthAt + 4 + std::uint64_t(n) > size) return ThumbnailRead::Damaged;
    jpeg.resize(std::size_t(n));
    if (!ReadExactly(in, jpeg.data(), n)) {
        jpeg.clear();
        return ThumbnailRead::Damaged;
    }
    return ThumbnailRead::Ok;
}

std::string PrintDataHeadBytes(PrintDataKind kind, std::int32_t version, std::string_view header, std::string_view jpeg) {
    std::string out;
    for (char c : KindInfo(kind).signature) out += char(~c);
    PutInt32(out, version);
    const std::size_t size = std::size_t(KindInfo(kind).headerBytes);
    // substr cuts a header that is too long and the resize fills up a short one, so the thumbnail
    // length lands at the offset the readers expect.
    std::string record(header.substr(0, size));
    record.resize(size, '\0');
    out += record;
    PutInt32(out, std::int32_t(jpeg.size()));
    out += jpeg;
    return out;
}

// Head is filled in only after all checks have passed; on another result it keeps its former
// contents. Its views stay usable only as long as the memory behind bytes does.
HeadRead ParsePrintDataHead(std::string_view bytes, PrintDataKind kind, PrintDataHead& head) {
    const std::string_view sig = KindInfo(kind).signature;
    if (bytes.size() < sig.size()) return HeadRead::WrongSignature;
    for (std::size_t i = 0; i < sig.size(); ++i)
        if (static_cast<char>(~bytes[i]) != sig[i]) return HeadRead::WrongSignature;
    const std::size_t headerAt = sig.size() + 4;
    const std::size_t lengthAt = headerAt + std::size_t(KindInfo(kind).headerBytes);
    // This also guarantees that the subtraction in the next check cannot go below zero.
    if (bytes.size() < lengthAt + 4) return HeadRead::Damaged;
    const std::int32_t n = Int32(bytes.data() + lengthAt);
    if (n < 0 || std::uint64_t(n) > bytes.size() - lengthAt - 4) return HeadRead::Damaged;
    head.version = Int32(bytes.data() + sig.size());
    head.header = bytes.substr(headerAt, lengthAt - headerAt);
    head.jpeg = bytes.substr(lengthAt + 4, std::size_t(n));
    head.end = lengthAt + 4 + std::size_t(n);
    return HeadRead::Ok;
}

bool WritePrintDataHead(const fs::path& file, PrintDataKind kind, std::int32_t version, std::string_view jpeg,
                        std::string_view tail) {
    // The header record is written as zeros, because an empty header is padded to the kind's size.
    std::string out = PrintDataHeadBytes(kind, version, {}, jpeg);
    out += tail;
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(out.data(), std::streamsize(out.size()));
    // A failed open or write leaves the stream in a failed state, which is still seen here;
    // flushing first brings out errors of the buffered bytes.
    return bool(f.flush());
}

// ---- titles ----

std::string CutTitle(std::string_view title) { return cp932::CutBytes(title, kMaxTitleBytes); }

bool HasForbiddenTitleChar(std::string_view title) {
    // Steps by whole characters. In 0x95 0x5C (表) the second byte equals a backslash, but the step
    // of two passes over it.
    for (std::size_t i = 0; i < title.size(); i += cp932::CharLength(title, i))
        if (!cp932::IsLeadByte(title[i]) && kForbidden.find(title[i]) != std::string_view::npos) return true;
    return false;
}

std::string ForbiddenTitleCharsMessage() {
    std::string text = text::Sjis("ファイル名には次の文字は使えません") + "\r\n   ";
    for (char c : kForbidden) (text += c) += ' ';
    return text;
}

bool SameTitle(std::string_view a, std::string_view b) { return cp932::CompareBytesNoCase(a, b) == 0; }

std::optional<fs::path> PrintDataPath(PrintDataKind kind, std::string_view title) {
    if (title.empty() || HasForbiddenTitleChar(title) || !cp932::IsValid(title)) return std::nullopt;
    const std::optional<std::string> utf8 = cp932::ToUtf8(title);
    // A NUL inside the name would end the path early in the system calls and so name a different
    // file.
    if (!utf8 || utf8->find('\0') != std::string::npos) return std::nullopt;
    return PrintDataFolder(kind) / (*utf8 + std::string(KindInfo(kind).extension));
}

// ---- the files of a kind ----

std::vector<PrintDataEntry> ListPrintData(const fs::path& folder, PrintDataKind kind) {
    std::vector<PrintDataEntry> entries;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list, and an error on the way ends the loop
    // with the entries found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (!it->is_regular_file(fec) || !SameExtension(it->path(), KindInfo(kind).extension)) continue;
        // Names that have no CP932 form are left out, since titles are held in CP932.
        const std::optional<std::string> title = cp932::FromUtf8(it->path().stem().string());
        if (!title || title->empty()) continue;
        entries.push_back({*title, it->path(), {}});
    }
    std::sort(entries.begin(), entries.end(), [](const PrintDataEntry& a, const PrintDataEntry& b) {
        const int c = cp932::CompareBytesNoCase(a.title, b.title);
        // Titles that differ only in case fall back to the path, which keeps their order the same
        // from one reading to the next.
        return c != 0 ? c < 0 : a.path < b.path;
    });
    std::vector<PrintDataEntry> listed;
    for (PrintDataEntry& e : entries) {
        if (!HasPrintDataSignature(e.path, kind)) continue;
        e.date = DateText(e.path);
        listed.push_back(std::move(e));
    }
    return listed;
}

void TPrintDataFiles::SetKind(PrintDataKind kind) {
    kind_ = kind;
    Refresh();
}

// A folder given by SetFolder takes precedence over the kind's own, also after SetKind. SetFolder
// does not read anything itself, so a Refresh or SetKind must follow it.
void TPrintDataFiles::Refresh() { entries_ = ListPrintData(folder_ ? *folder_ : PrintDataFolder(kind_), kind_); }

int TPrintDataFiles::IndexOf(std::string_view title) const {
    for (int i = 0; i < Count(); ++i)
        if (entries_[std::size_t(i)].title == title) return i;
    return -1;
}

bool TPrintDataFiles::HasOther(std::string_view title, int except) const {
    for (int i = 0; i < Count(); ++i)
        if (i != except && SameTitle(entries_[std::size_t(i)].title, title)) return true;
    return false;
}

bool TPrintDataFiles::CanChange(int index) const {
    return index >= 0 && index < Count() && entries_[std::size_t(index)].title != CurrentTitle;
}

TPrintDataFiles::DeleteResult TPrintDataFiles::Delete(int index) {
    if (index < 0 || index >= Count()) return DeleteResult::Failed;
    if (entries_[std::size_t(index)].title == CurrentTitle) return DeleteResult::IsCurrent;
    std::error_code ec;
    // remove also returns false, without an error, when the file is already gone. That counts as
    // Failed, and the Refresh below drops the stale row.
    const bool removed = fs::remove(entries_[std::size_t(index)].path, ec) && !ec;
    if (removed) {
        entries_.erase(entries_.begin() + index);
        FilesChanged = true;
        return DeleteResult::Deleted;
    }
    Refresh();
    return DeleteResult::Failed;
}

TPrintDataFiles::RenameResult TPrintDataFiles::Rename(int index, std::string_view text, int* newIndex) {
    if (newIndex) *newIndex = index;
    if (index < 0 || index >= Count()) return RenameResult::Failed;
    const PrintDataEntry entry = entries_[std::size_t(index)];
    const std::string_view trimmed = TrimBlanks(text);
    if (trimmed.empty() || trimmed == entry.title) return RenameResult::Unchanged;
    // Ignores case, unlike the exact comparison in CanChange and Delete.
    if (SameTitle(entry.title, CurrentTitle)) return RenameResult::IsCurrent;
    const std::string title = CutTitle(trimmed);
    if (HasForbiddenTitleChar(title)) return RenameResult::Forbidden;
    // The entry itself is excepted, so changing only the case of a title, "abc" to "ABC", is
    // allowed.
    if (HasOther(title, index)) return RenameResult::Duplicate;
    const std::optional<fs::path> target = PrintDataPath(kind_, title);
    if (!target) return RenameResult::Forbidden;
    // Only the file name is taken from target: the file stays in its present folder, which
    // SetFolder may have chosen, and gets the extension as spelled in kKinds.
    const fs::path to = entry.path.parent_path() / target->filename();
    if (!RenameNoReplace(entry.path, to)) {
        // Read before Refresh, whose file calls may overwrite errno.
        const bool exists = errno == EEXIST;
        Refresh();
        return exists ? RenameResult::Duplicate : RenameResult::Failed;
    }
    FilesChanged = true;
    Refresh();
    // Sorting may have moved the entry, so its row is looked up again by the cut title.
    if (newIndex) *newIndex = IndexOf(title);
    return RenameResult::Renamed;
}

std::string DeleteResultMessage(TPrintDataFiles::DeleteResult result) {
    switch (result) {
        case TPrintDataFiles::DeleteResult::IsCurrent: return text::Sjis("現在開いているファイルは削除できません  ");
        case TPrintDataFiles::DeleteResult::Failed: return text::Sjis("ファイルを削除できませんでした  ");
        default: return {};
    }
}

std::string RenameResultMessage(TPrintDataFiles::RenameResult result) {
    switch (result) {
        case TPrintDataFiles::RenameResult::IsCurrent: return text::Sjis("現在開いているファイルの名前は変更できません  ");
        case TPrintDataFiles::RenameResult::Forbidden: return ForbiddenTitleCharsMessage();
        case TPrintDataFiles::RenameResult::Duplicate: return text::Sjis("指定されたファイル名は既に存在します  ");
        case TPrintDataFiles::RenameResult::Failed: return text::Sjis("ファイル名を変更できませんでした  ");
        default: return {};
    }
}

}  // namespace qv
