#include "app/books/AdrsFolders.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

#include "platform/text/Cp932.h"
#include "platform/table/FileLock.h"
#include "platform/text/SjisLiteral.h"
#include "platform/IniFile.h"

namespace fs = std::filesystem;

namespace qv {

namespace {

constexpr const char* kFolderSortSection = "SORT";
constexpr const char* kDeleteSection = "DELETE";
constexpr const char* kRenameSection = "RENAME";
constexpr const char* kCountKey = "Count";

using text::Sjis;

// A file-system name (UTF-8 bytes) spelled in CP932 for a message: characters CP932 lacks and
// bytes that are not UTF-8 become '?'.
std::string Cp932ForDisplay(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len = 0;
        const auto cp = cp932::DecodeUtf8At(utf8, i, len);
        if (!cp) {
            out.push_back('?');
            ++i;
            continue;
        }
        const std::uint16_t code = cp932::EncodeCodePoint(*cp);
        if (code == 0) out.push_back('?');
        else cp932::AppendCode(out, code);
        i += len;
    }
    return out;
}

bool SameFileName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool IsRealFolder(const fs::directory_entry& e) {
    std::error_code ec;
    return e.symlink_status(ec).type() == fs::file_type::directory;
}

// One sub-folder of the Adrs folder.
struct SubFolder {
    std::string name;  // CP932; for an unusable folder its display spelling
    fs::path path;
    bool usable = true;      // CP932 can spell its name
    bool duplicate = false;  // an earlier folder has the same name but for letter case
};

// The real sub-folders (symbolic links are not followed), in the locale's order ignoring case;
// ties (names that differ only in case) in byte order, so the choice among them is stable.
std::vector<SubFolder> ListSubFolders(const fs::path& parent) {
    struct Entry {
        std::string utf8;
        QString text;
        fs::path path;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsRealFolder(*it)) continue;
        std::string utf8 = it->path().filename().string();
        QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        entries.push_back({std::move(utf8), std::move(text), it->path()});
    }
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        const int c = collator.compare(a.text, b.text);
        return c != 0 ? c < 0 : a.utf8 < b.utf8;
    });

    std::vector<SubFolder> out;
    out.reserve(entries.size());
    for (Entry& e : entries) {
        SubFolder f;
        f.path = std::move(e.path);
        if (auto cp = cp932::FromUtf8(e.utf8)) {
            f.name = std::move(*cp);
        } else {
            f.name = Cp932ForDisplay(e.utf8);
            f.usable = false;
        }
        if (f.usable) {
            f.duplicate = std::any_of(out.begin(), out.end(), [&](const SubFolder& o) {
                return o.usable && SameBookName(o.name, f.name);
            });
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::optional<fs::path> FindSubFolder(const fs::path& parent, std::string_view name) {
    for (const SubFolder& f : ListSubFolders(parent)) {
        if (f.usable && !f.duplicate && SameBookName(f.name, name)) return f.path;
    }
    return std::nullopt;
}

bool HoldsBookTable(const fs::path& folder) {
    std::error_code ec;
    return fs::is_regular_file(FileInFolder(folder, "Adrs.db"), ec);
}

// rename(2) that never replaces an existing file or folder.
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE: the check and the rename are not one step, but
    // nothing else writes the Adrs folder while the scan runs.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec))) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::vector<fs::path> FilesOf(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsRealFolder(*it)) files.push_back(it->path());
    }
    return files;
}

// Locks the book's table exclusively, as an exclusive open of it would, before its folder is
// moved or deleted: another copy of the program that has the book open keeps it, and the
// operation waits for a later start. A folder without a table needs no lock. False when the table
// is in use or cannot be locked.
bool LockBook(const fs::path& folder, std::unique_ptr<table::FileLock>& lock) {
    const auto result = table::FileLock::Acquire(FileInFolder(folder, "Adrs.db"), true, lock);
    return result == table::FileLock::Result::Locked || result == table::FileLock::Result::Missing;
}

// Deletes the files of a book folder (sub-folders stay) and then the folder. True when the
// folder is gone.
bool DeleteBookFolder(const fs::path& folder) {
    std::unique_ptr<table::FileLock> lock;
    if (!LockBook(folder, lock)) return false;
    std::error_code ec;
    for (const fs::path& f : FilesOf(folder)) fs::remove(f, ec);
    fs::remove(folder, ec);
    return !ec && !fs::exists(fs::symlink_status(folder, ec));
}

// Carries out one rename. True when it is done: the book's files are in the new folder and the
// old folder is gone, or there was no old folder.
bool RenameBookFolder(const fs::path& adrsPath, const PendingRename& rename) {
    const auto from = FindSubFolder(adrsPath, rename.OldName);
    if (!from) return true;
    std::unique_ptr<table::FileLock> lock;
    if (!LockBook(*from, lock)) return false;
    const auto to = FindSubFolder(adrsPath, rename.NewName);
    if (!to || *to == *from) {
        // The new folder does not exist yet (or is the old one in another letter case): the
        // folder moves whole, in one step.
        const fs::path dest = adrsPath / fs::path(*cp932::ToUtf8(rename.NewName));
        return dest == *from || RenameNoReplace(*from, dest);
    }
    // The new folder exists: the files move into it one by one. A file whose name is already
    // there (letter case ignored) would replace or shadow another book's file, so nothing moves.
    const std::vector<fs::path> files = FilesOf(*from);
    std::vector<std::string> present;
    std::error_code ec;
    for (fs::directory_iterator it(*to, ec), end; !ec && it != end; it.increment(ec)) {
        present.push_back(it->path().filename().string());
    }
    for (const fs::path& f : files) {
        const std::string name = f.filename().string();
        if (std::any_of(present.begin(), present.end(), [&](const std::string& p) { return SameFileName(p, name); })) {
            return false;
        }
    }
    for (const fs::path& f : files) {
        if (!RenameNoReplace(f, *to / f.filename())) return false;
    }
    fs::remove(*from, ec);
    return !ec && !fs::exists(fs::symlink_status(*from, ec));
}

bool IsCanonicalNumber(std::string_view key, long long& value) {
    if (key.empty() || key.size() > 10 || key[0] == '0') return false;
    value = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The values of keys 1..Count of a section that exist, in key order, empty ones left out. Only
// the keys present are visited: a Count of two thousand million beside one high key is cheap.
std::vector<std::string> ReadNumbered(const IniFile& ini, const char* section) {
    const long long count = ini.ReadInteger(section, kCountKey, 0);
    std::vector<std::pair<long long, std::string>> numbered;
    for (const std::string& key : ini.ReadSection(section)) {
        long long n = 0;
        if (IsCanonicalNumber(key, n) && n <= count) numbered.emplace_back(n, key);
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> values;
    for (const auto& [n, key] : numbered) {
        std::string v = ini.ReadString(section, key, "");
        if (!v.empty()) values.push_back(std::move(v));
    }
    return values;
}

bool AppendNumbered(const fs::path& adrsPath, const char* section, std::string_view value) {
    IniFile ini(adrsPath / kAdrsOpFile);
    const long long count = std::max(ini.ReadInteger(section, kCountKey, 0), 0);
    if (count >= INT_MAX) return false;
    const int next = static_cast<int>(count + 1);
    ini.WriteInteger(section, kCountKey, next);
    ini.WriteString(section, std::to_string(next), value);
    return ini.UpdateFile();
}

std::string RenameValue(const PendingRename& r) { return r.OldName + "/" + r.NewName; }

template <class List, class Pred>
bool AnyOf(const List& list, Pred pred) {
    return std::any_of(list.begin(), list.end(), pred);
}

}  // namespace

int BookIndexOf(const std::vector<TAdrsFolderInfo>& folders, std::string_view name) {
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (folders[i].Name == name) return static_cast<int>(i);
    return -1;
}

bool SameBookName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && cp932::CompareBytesNoCase(a, b) == 0;
}

bool IsSafeFolderName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || !cp932::IsValid(name)) return false;
    for (std::size_t i = 0; i < name.size(); i += cp932::CharLength(name, i)) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    }
    return true;
}

fs::path BookFolderPath(const fs::path& adrsPath, std::string_view folder) {
    if (!IsSafeFolderName(folder)) return {};
    if (auto found = FindSubFolder(adrsPath, folder)) return *found;
    return adrsPath / fs::path(*cp932::ToUtf8(folder));
}

fs::path FileInFolder(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (SameFileName(it->path().filename().string(), name) && !IsRealFolder(*it)) return it->path();
    }
    return folder / fs::path(std::string(name));
}

bool BookFolderExists(const fs::path& adrsPath, std::string_view folder) {
    return IsSafeFolderName(folder) && FindSubFolder(adrsPath, folder).has_value();
}

PendingOps ReadPendingOpsRaw(const fs::path& adrsPath) {
    const IniFile ini(adrsPath / kAdrsOpFile);
    PendingOps ops;
    ops.Deletes = ReadNumbered(ini, kDeleteSection);
    for (const std::string& v : ReadNumbered(ini, kRenameSection)) {
        const std::size_t slash = v.find('/');
        if (slash == std::string::npos) ops.Renames.push_back({v, std::string()});
        else ops.Renames.push_back({v.substr(0, slash), v.substr(slash + 1)});
    }
    return ops;
}

bool WritePendingOps(const fs::path& adrsPath, const PendingOps& ops) {
    const fs::path file = adrsPath / kAdrsOpFile;
    // A file this run could not read may hold operations nobody has seen: it stays as it is.
    if (IniFile::IsUnreadable(file)) return false;
    if (ops.Empty()) {
        std::error_code ec;
        fs::remove(file, ec);
        return !ec;
    }
    IniFile ini(file, std::string_view());
    if (!ops.Deletes.empty()) {
        ini.WriteInteger(kDeleteSection, kCountKey, static_cast<int>(ops.Deletes.size()));
        for (std::size_t i = 0; i < ops.Deletes.size(); ++i) {
            ini.WriteString(kDeleteSection, std::to_string(i + 1), ops.Deletes[i]);
        }
    }
    if (!ops.Renames.empty()) {
        ini.WriteInteger(kRenameSection, kCountKey, static_cast<int>(ops.Renames.size()));
        for (std::size_t i = 0; i < ops.Renames.size(); ++i) {
            ini.WriteString(kRenameSection, std::to_string(i + 1), RenameValue(ops.Renames[i]));
        }
    }
    return ini.UpdateFile();
}

bool AppendPendingDelete(const fs::path& adrsPath, std::string_view folder) {
    return AppendNumbered(adrsPath, kDeleteSection, folder);
}

bool AppendPendingRename(const fs::path& adrsPath, std::string_view oldName, std::string_view newName) {
    return AppendNumbered(adrsPath, kRenameSection, RenameValue({std::string(oldName), std::string(newName)}));
}

bool IsDeletionPending(const fs::path& adrsPath, std::string_view folder) {
    const PendingOps ops = ReadPendingOpsRaw(adrsPath);
    return AnyOf(ops.Deletes, [&](const std::string& d) { return SameBookName(d, folder); });
}

bool WriteAdrsOrder(const fs::path& adrsPath, const std::vector<TAdrsFolderInfo>& folders) {
    if (folders.empty()) return true;
    IniFile ini(adrsPath / kAdrsMngFile);
    ini.EraseSection(kFolderSortSection);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        ini.WriteString(kFolderSortSection, std::to_string(i + 1), folders[i].Folder);
    }
    return ini.UpdateFile();
}

AdrsScanResult ScanAdrsFolders(const fs::path& adrsPath, bool applyPending) {
    AdrsScanResult result;

    // The stored order: names counted once, letter case ignored.
    std::vector<std::string> order;
    {
        const IniFile mng(adrsPath / kAdrsMngFile);
        for (int i = 1; mng.ValueExists(kFolderSortSection, std::to_string(i)); ++i) {
            std::string name = mng.ReadString(kFolderSortSection, std::to_string(i), "");
            if (name.empty()) continue;
            if (!IsSafeFolderName(name)) {
                result.RefusedEntries.push_back(std::move(name));
                continue;
            }
            if (!AnyOf(order, [&](const std::string& o) { return SameBookName(o, name); })) {
                order.push_back(std::move(name));
            }
        }
    }

    // The pending operations; a deletion whose folder is gone is done already.
    const PendingOps raw = ReadPendingOpsRaw(adrsPath);
    PendingOps ops;
    for (const std::string& d : raw.Deletes) {
        if (!IsSafeFolderName(d)) result.RefusedEntries.push_back(d);
        else if (FindSubFolder(adrsPath, d)) ops.Deletes.push_back(d);
    }
    for (const PendingRename& r : raw.Renames) {
        if (!IsSafeFolderName(r.OldName) || !IsSafeFolderName(r.NewName)) result.RefusedEntries.push_back(RenameValue(r));
        else ops.Renames.push_back(r);
    }

    if (applyPending) {
        PendingOps still;
        for (const std::string& d : ops.Deletes) {
            const auto folder = FindSubFolder(adrsPath, d);
            if (!folder || DeleteBookFolder(*folder)) {
                std::erase_if(order, [&](const std::string& o) { return SameBookName(o, d); });
            } else {
                still.Deletes.push_back(d);
            }
        }
        for (const PendingRename& r : ops.Renames) {
            // A rename waits while an operation that stays pending still needs one of its
            // folders: its old folder is still to be reached by an earlier rename (a chain whose
            // first step failed keeps the user's final name), or its new folder still holds a
            // book to be deleted or renamed away (moving in would mix the two books, and the
            // deletion would take the renamed book with it).
            const bool waits =
                AnyOf(still.Renames, [&](const PendingRename& s) {
                    return SameBookName(s.NewName, r.OldName) || SameBookName(s.OldName, r.NewName);
                }) ||
                AnyOf(still.Deletes, [&](const std::string& d) { return SameBookName(d, r.NewName); });
            if (!waits && RenameBookFolder(adrsPath, r)) {
                for (std::string& o : order) {
                    if (SameBookName(o, r.OldName)) o = r.NewName;
                }
            } else {
                still.Renames.push_back(r);
            }
        }
        if (!raw.Empty() || fs::exists(adrsPath / kAdrsOpFile)) WritePendingOps(adrsPath, still);
        ops = std::move(still);
    }

    // The books, in sorted order.
    std::vector<std::string> books;
    for (const SubFolder& f : ListSubFolders(adrsPath)) {
        if (!HoldsBookTable(f.path)) continue;
        if (!f.usable) result.UnusableFolders.push_back(f.name);
        else if (f.duplicate) result.CaseDuplicates.push_back(f.name);
        else books.push_back(f.name);
    }

    // The stored order first, then the other books.
    std::vector<std::string> listed;
    for (const std::string& o : order) {
        auto it = std::find_if(books.begin(), books.end(), [&](const std::string& b) { return SameBookName(b, o); });
        if (it != books.end()) {
            listed.push_back(std::move(*it));
            books.erase(it);
        }
    }
    listed.insert(listed.end(), std::make_move_iterator(books.begin()), std::make_move_iterator(books.end()));

    for (std::string& folder : listed) {
        TAdrsFolderInfo info;
        info.Name = folder;
        info.Folder = std::move(folder);
        if (AnyOf(ops.Deletes, [&](const std::string& d) { return SameBookName(d, info.Folder); })) {
            info.Name.clear();
            info.State = kAdrsDeletePending;
        } else if (AnyOf(ops.Renames, [&](const PendingRename& r) { return SameBookName(r.OldName, info.Folder); })) {
            for (const PendingRename& r : ops.Renames) {
                if (SameBookName(r.OldName, info.Name)) info.Name = r.NewName;
            }
            info.State = kAdrsRenamePending;
        }
        result.Folders.push_back(std::move(info));
    }
    return result;
}

std::string AdrsScanMessage(const AdrsScanResult& result) {
    struct Part {
        const std::vector<std::string>* names;
        const char* heading;  // UTF-8
    };
    const Part parts[] = {
        {&result.CaseDuplicates,
         "次のフォルダは、大文字と小文字だけが異なる名前のフォルダがあるため、アドレス帳として使用しません  "},
        {&result.UnusableFolders, "次のフォルダは、名前に使用できない文字が含まれるため、アドレス帳として使用しません  "},
        {&result.RefusedEntries, "アドレス帳の管理ファイルにある次の名前は、フォルダ名として正しくないため無視しました  "},
    };
    std::string text;
    for (const Part& p : parts) {
        if (p.names->empty()) continue;
        if (!text.empty()) text += "\r\n";
        text += Sjis(p.heading);
        for (const std::string& n : *p.names) text += "\r\n" + n;
        text += "\r\n";
    }
    return text;
}

}  // namespace qv
