/*
 * Copies sets of data files from one group of folders to another and records how each set fared.
 * CopyDataFolderSets walks through tables, print data, histories and single files, and adds rows
 * for the caller to show. CopyFileSet and CopyMatchingFiles choose the files; both rely on
 * CopyAll, which writes temporary copies first, then claims the tables to be replaced, and only
 * then renames. CopyResultMark and CopyResultReason turn the result codes into text, and the size
 * functions estimate the space that the same kinds of sets need.
 */
#include "dataexchange/FileSets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <system_error>

#include "app/books/AdrsFolders.h"
#include "app/books/DBInfo.h"
#include "platform/tempfiles/FdIo.h"
#include "platform/table/FileLock.h"
#include "platform/FileOpen.h"
#include "platform/Folders.h"
#include "platform/table/Table.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/TableError.h"
#include "platform/tempfiles/TempFiles.h"

namespace qv {

namespace fs = std::filesystem;

// Paired by position with kPrintCaptions and with the printFrom and printTo folders in
// CopyDataFolderSets; a new mask needs its partner at the same place in each.
const std::vector<std::string> kPrintDataMasks = {"*.gpl", "*.gpa", "*.gpc", "*.gpd"};
const std::vector<std::string> kPrintDataFolders = {"Layout", "Label", "Card", "Design"};
// CopyDataFolderSets pairs these by position with three fixed captions followed by the keyword
// names, so the order must stay.
const std::vector<std::string> kHistoryFiles = {"Dptmnt.mtd",   "Post.mtd",     "Honor.mtd",
                                                "Keyword1.mtd", "Keyword2.mtd", "Keyword3.mtd"};
// kSingleCaptions must have a caption for each of these, in this order, as its loop is bounded by
// this list alone.
const std::vector<std::string> kSingleFiles = {"Search.ptn", "LPCustom.tpl", "CstmL.fmt", "Sender.ini"};

namespace {

struct Mark {
    int code;
    const char* mark;
    const char* reason;
};
constexpr Mark kMarks[] = {
    {kCopied, "○", ""},
    {kPartlyFailed, "△", "一部失敗"},
    {kCopyFailed, "×", "コピー失敗"},
    {kFolderFailed, "×", "フォルダーの作成に失敗"},
    {kDamaged, "×", "データ破損"},
};

bool IsTableFile(const fs::path& name) {
    std::string ext = name.extension().string();
    // The cast matters: toupper is undefined for negative values, which bytes of a non-ASCII name
    // can be where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
    return ext == ".DB";
}

// Looks at the entry itself and does not follow a link, so a link whose target is gone still
// counts as existing.
bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// A plain file into temp, 0600, synced. False on any failure (temp then removed).
bool CopyPlainFile(const fs::path& source, const fs::path& temp) {
    int in = -1;
    if (OpenRegularForReading(source, in) != ReadOpen::Opened) return false;
    // O_EXCL fails if anything already bears this name, so no existing file is overwritten and no
    // link is followed.
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool written = true;
    // written keeps WriteAll's answer apart, so a failed write counts as a failure whatever
    // ReadChunks returns.
    bool ok = ReadChunks(in, [&](std::string_view chunk) { return written = WriteAll(out, chunk); });
    ok = ok && written;
    ::close(in);
    // Synced before the caller renames it, so the final name is not given to content that has yet
    // to reach the disk. An error from close counts too, since a delayed write error can surface
    // there.
    if (ok && ::fsync(out) != 0) ok = false;
    if (::close(out) != 0) ok = false;
    if (!ok) {
        std::error_code ec;
        fs::remove(temp, ec);
    }
    return ok;
}

// A table about to be replaced, held from the check until the copy is in its place, so that no
// other program opens it in between. A readable table is opened exclusively, which also rolls back
// a journal that an unfinished write left. A file that is no readable table (empty, random bytes,
// a damaged header, another password) is what a restore is for: it is replaced once the file lock
// (not the engine's open) shows that no other program holds it.
class TableClaim {
public:
    // False when another program holds the table, or when a journal waits beside a missing table.
    bool Take(const fs::path& target, const std::string& password) {
        const fs::path journal = target.string() + "-journal";
        // A journal left without its table would be taken for the new file's own once the copy has
        // this name, so the claim is refused.
        if (!Exists(target)) return !Exists(journal);
        table_.SetFileName(target);
        table_.SetExclusive(true);
        try {
            table_.Open(password);
            // Opening should have used up the journal; if one is still there, the table must not
            // be replaced.
            return !Exists(journal);
        } catch (const table::TableError& e) {
            // Locked means another holder and ends the claim. Other errors mean the table cannot
            // be read, and the file lock below decides.
            if (e.Code() == table::TableErrorCode::Locked) return false;
        }
        switch (table::FileLock::Acquire(target, true, lock_)) {
            case table::FileLock::Result::Locked:
            case table::FileLock::Result::NotRegular:  // nothing to lock: the rename settles it
            case table::FileLock::Result::Missing: break;
            case table::FileLock::Result::Refused:
            case table::FileLock::Result::Failed: return false;
        }
        // The journal belongs to the damaged file: played into the restored one it would damage
        // that, so it goes before the copy comes in.
        std::error_code ec;
        fs::remove(journal, ec);
        return !Exists(journal);
    }

private:
    // Whichever of these two was taken holds the target until the claim is destroyed.
    table::Table table_;
    std::unique_ptr<table::FileLock> lock_;
};

// Copies the files (source, target) as one set: every file to a temporary name first, then every
// one into place. kCopied, or kCopyFailed / kDamaged; what this call wrote under temporary names is
// then removed.
int CopyAll(const std::vector<std::pair<fs::path, fs::path>>& files, const TCopyOptions& options) {
    std::vector<std::pair<fs::path, fs::path>> temps;  // (temp, target)
    // temps lists finished copies only; CopyPlainFile has already removed its own unfinished one.
    const auto undo = [&](int code = kCopyFailed) {
        std::error_code ec;
        for (const auto& [temp, target] : temps) fs::remove(temp, ec);
        return code;
    };
    const table::Table::CopyCheck check = options.checkTables ? table::Table::CopyCheck::Whole : table::Table::CopyCheck::None;
    for (const auto& [source, target] : files) {
        // Beside the target because a rename works only within one file system.
        const fs::path temp = tempfiles::Beside(target);
        if (IsTableFile(source)) {
            try {
                table::Table::CopyFile(source, temp, options.tablePassword, check);
            } catch (const table::TableError& e) {
                return undo(e.Code() == table::TableErrorCode::Damaged ? kDamaged : kCopyFailed);
            }
        } else if (!CopyPlainFile(source, temp)) {
            return undo();
        }
        temps.emplace_back(temp, target);
    }
    std::vector<std::unique_ptr<TableClaim>> claims;  // released once the copies are in place
    // Every table is claimed before the first rename, so one that is in use stops the whole set
    // while all targets are still unchanged.
    for (const auto& [temp, target] : temps) {
        if (!IsTableFile(target)) continue;
        claims.push_back(std::make_unique<TableClaim>());
        if (!claims.back()->Take(target, options.tablePassword)) return undo();
    }
    // If the third of five renames fails, the first two targets are new, the other three keep what
    // they had, and the three remaining temporary files are removed.
    for (std::size_t i = 0; i < temps.size(); ++i) {
        std::error_code ec;
        fs::rename(temps[i].first, temps[i].second, ec);
        if (ec) {
            // Those already in place stay (each is whole); the rest are taken back.
            for (std::size_t j = i; j < temps.size(); ++j) fs::remove(temps[j].first, ec);
            return kCopyFailed;
        }
    }
    return kCopied;
}

}  // namespace

// The text is the literal itself, not passed through Sjis as the captions are. A code without an
// entry, such as kNothingToCopy, gives an empty text.
const char* CopyResultMark(int code) {
    for (const Mark& m : kMarks)
        if (m.code == code) return m.mark;
    return "";
}

const char* CopyResultReason(int code) {
    for (const Mark& m : kMarks)
        if (m.code == code) return m.reason;
    return "";
}

// Names missing from srcFolder are skipped without an error, and files of those names in
// destFolder stay. When no file is found, emptySetIsNothing decides: with it the answer is
// kNothingToCopy, without it the folder is still made and the answer is kCopied.
int CopyFileSet(const fs::path& srcFolder, const fs::path& destFolder, const std::vector<std::string>& names,
                const TCopyOptions& options) {
    std::vector<std::pair<fs::path, fs::path>> files;
    for (const std::string& name : names)
        if (Exists(srcFolder / name)) files.emplace_back(srcFolder / name, destFolder / name);
    if (files.empty() && options.emptySetIsNothing) return kNothingToCopy;
    if (!folders::CreatePrivateFolder(destFolder)) return kFolderFailed;
    return CopyAll(files, options);
}

// Compares without regard to ASCII case. Only the first star is a wildcard; a mask without one
// must equal the whole name. "*.gpl" splits into an empty head and the tail ".gpl", so "A.GPL"
// matches.
bool MatchesMask(std::string_view name, std::string_view mask) {
    const auto lower = [](std::string_view s) {
        std::string out(s);
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    };
    const std::string n = lower(name), m = lower(mask);
    const std::size_t star = m.find('*');
    if (star == std::string::npos) return n == m;
    const std::string head = m.substr(0, star), tail = m.substr(star + 1);
    // The length test keeps head and tail from overlapping: "ab*ba" needs four characters, so
    // "aba" does not match. It also keeps the subtraction below from wrapping.
    return n.size() >= head.size() + tail.size() && n.compare(0, head.size(), head) == 0 &&
           n.compare(n.size() - tail.size(), tail.size(), tail) == 0;
}

// Each match is copied as a set of its own, so one failure does not hold back the others: 2 of 3
// copied gives kPartlyFailed, 0 of 3 kCopyFailed. An unreadable or missing srcFolder yields no
// matches and so kNothingToCopy. A file that fits two masks is copied and counted twice.
int CopyMatchingFiles(const fs::path& srcFolder, const fs::path& destFolder, const std::vector<std::string>& masks,
                      const TCopyOptions& options) {
    int found = 0, copied = 0;
    for (const std::string& mask : masks) {
        std::vector<fs::path> matches;
        std::error_code ec;
        for (fs::directory_iterator it(srcFolder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && MatchesMask(it->path().filename().string(), mask)) matches.push_back(it->path());
        // Directory order is unspecified; sorting makes the order of copying repeatable.
        std::sort(matches.begin(), matches.end());
        if (matches.empty()) continue;
        if (!folders::CreatePrivateFolder(destFolder)) return kFolderFailed;
        for (const fs::path& m : matches) {
            ++found;
            if (CopyAll({{m, destFolder / m.filename()}}, options) == kCopied) ++copied;
        }
    }
    if (found == 0) return kNothingToCopy;
    if (copied == found) return kCopied;
    return copied > 0 ? kPartlyFailed : kCopyFailed;
}

// Rounds up to whole clusters: with 4096, a size of 4097 gives 8192 and 0 stays 0. A cluster size
// of 0 turns the rounding off and avoids a division by zero.
std::uint64_t ClusterRounded(std::uint64_t size, std::uint32_t clusterSize) {
    if (clusterSize == 0) return size;
    return (size + clusterSize - 1) / clusterSize * clusterSize;
}

// A file whose size cannot be read, such as a missing one, adds nothing.
std::uint64_t SizeOfFiles(const fs::path& folder, const std::vector<std::string>& names, std::uint32_t clusterSize) {
    std::uint64_t total = 0;
    for (const std::string& name : names) {
        std::error_code ec;
        const auto size = fs::file_size(folder / name, ec);
        if (!ec) total += ClusterRounded(size, clusterSize);
    }
    return total;
}

std::uint64_t SizeOfMatching(const fs::path& folder, const std::vector<std::string>& masks, std::uint32_t clusterSize) {
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        // any_of counts a file once even if several masks fit it.
        if (std::any_of(masks.begin(), masks.end(), [&](const std::string& m) { return MatchesMask(name, m); })) {
            // A separate error code, because ec ends the walk: a file whose size cannot be read is
            // left out and the rest still count.
            std::error_code sizeError;
            const auto size = it->file_size(sizeError);
            if (!sizeError) total += ClusterRounded(size, clusterSize);
        }
    }
    return total;
}

// Rounds up to whole kilobytes and groups the digits: 1234567 bytes give "1,206 " and 1 byte gives
// "1 ". The trailing space is there for unknown sizes too.
std::string FormatKilobytes(std::uint64_t bytes, bool known) {
    if (!known) return "--- ";
    const std::string digits = std::to_string((bytes + 1023) / 1024);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three; i > 0 keeps it
        // from leading.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out + " ";
}

// A partly failed row counts as not copied; without any rows the answer is true.
bool AllCopied(const TCopyRows& rows) {
    const std::vector<TCopyRow> all = rows.All();
    return std::all_of(all.begin(), all.end(), [](const TCopyRow& r) { return r.code == kCopied; });
}

std::vector<TCopyRow> TCopyRows::All() const {
    std::vector<TCopyRow> out(tables);
    out.insert(out.end(), printData.begin(), printData.end());
    out.insert(out.end(), other.begin(), other.end());
    return out;
}

// A missing file adds no row. The copy takes the name that FileInFolder found, which CopyFileSet
// then uses on both sides.
void CopySingleFile(const fs::path& srcFolder, const fs::path& destFolder, const std::string& name,
                    const std::string& caption, const TCopyOptions& options, std::vector<TCopyRow>& rows) {
    const fs::path source = FileInFolder(srcFolder, name);
    if (!Exists(source)) return;
    rows.push_back({caption, CopyFileSet(srcFolder, destFolder, {source.filename().string()}, options)});
}

void CopyDataFolderSets(const TDataFolderSides& sides, const std::vector<std::string>& keywordNames,
                        const TCopyOptions& options, TCopyRows& rows) {
    using text::Sjis;
    const struct {
        const fs::path* from;
        const fs::path* to;
        const std::vector<std::string>* files;
        const char* caption;
    } tables[] = {
        {&sides.otherFrom, &sides.otherTo, &SenderTableFiles, "差出人ファイル"},
        {&sides.categoryFrom, &sides.categoryTo, &CategoryTableFiles, "カテゴリファイル"},
        {&sides.categoryFrom, &sides.categoryTo, &TargetTableFiles, "対象ファイル"},
        {&sides.categoryFrom, &sides.categoryTo, &ExceptionTableFiles, "除外ファイル"},
        {&sides.otherFrom, &sides.otherTo, &OriginalTableFiles, "対象除外用追加項目ファイル"},
    };
    // The files of one table set go through CopyFileSet together, so a file that cannot be copied
    // keeps the whole set from being replaced.
    for (const auto& t : tables) {
        const int code = CopyFileSet(*t.from, *t.to, *t.files, options);
        if (code != kNothingToCopy) rows.tables.push_back({Sjis(t.caption), code});
    }

    static const char* const kPrintCaptions[] = {"宛名ファイル", "ラベルファイル", "名刺ファイル", "文面ファイル"};
    // Bounded by printFrom but not by printTo, so printTo must be at least as long as printFrom.
    for (std::size_t i = 0; i < kPrintDataMasks.size() && i < sides.printFrom.size(); ++i) {
        const int code = CopyMatchingFiles(sides.printFrom[i], sides.printTo[i], {kPrintDataMasks[i]}, options);
        if (code != kNothingToCopy) rows.printData.push_back({Sjis(kPrintCaptions[i]), code});
    }

    // The keyword captions follow the three fixed ones. With only two keyword names there are five
    // captions, and the loop below ends before Keyword3.mtd.
    std::vector<std::string> captions = {Sjis("部署ファイル"), Sjis("役職ファイル"), Sjis("敬称ファイル")};
    for (const std::string& keyword : keywordNames) captions.push_back(keyword + Sjis("ファイル"));
    // Made once for all histories; if that fails, each history file present gets its own row with
    // kFolderFailed.
    const bool historyMade = folders::CreatePrivateFolder(sides.historyTo);
    for (std::size_t i = 0; i < kHistoryFiles.size() && i < captions.size(); ++i) {
        if (!Exists(sides.historyFrom / kHistoryFiles[i])) continue;
        if (!historyMade) rows.other.push_back({captions[i], kFolderFailed});
        else CopySingleFile(sides.historyFrom, sides.historyTo, kHistoryFiles[i], captions[i], options, rows.other);
    }

    static const char* const kSingleCaptions[] = {"絞り込み条件パターンファイル", "一覧表カスタムテンプレートファイル",
                                                  "印刷系カスタム用紙ファイル", "差出人情報ファイル"};
    for (std::size_t i = 0; i < kSingleFiles.size(); ++i)
        CopySingleFile(sides.rootFrom, sides.rootTo, kSingleFiles[i], Sjis(kSingleCaptions[i]), options, rows.other);
}

}  // namespace qv
