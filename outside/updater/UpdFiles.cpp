/*
 * Checks the names an update brings, spells the updater's own file names and hashes files. The
 * name rules build on each other: a single component is checked first, then the updater's reserved
 * suffix, then a folder text is split and each part is put through both. Keys for comparing files
 * are made from folders that passed, and UpdateFileSet uses them to refuse clashing entries.
 * Journal names are written and recognised here as a pair, so a change to one needs the same
 * change to the other. Apart from UpdateFileSet, nothing here keeps state between calls.
 */
#include "outside/updater/UpdFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include <QCryptographicHash>
#include <QStringList>

#include "platform/tempfiles/FdIo.h"
#include "platform/FileOpen.h"

namespace qv {

bool IsSingleFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name) {
        // Both separators are refused on every platform, since a folder text may use either.
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    }
    return true;
}

// "a.txt" gives ".a.txt.new.ostrak" here and ".a.txt.old.ostrak" below. Both stay in the target's
// folder, so a rename or link between them and the target needs no copying.
QString UpdaterCopyName(const QString& name) { return u'.' + name + QLatin1String(".new") + QLatin1String(kUpdaterNameSuffix); }
QString UpdaterKeptName(const QString& name) { return u'.' + name + QLatin1String(".old") + QLatin1String(kUpdaterNameSuffix); }

std::optional<FileId> FileIdOf(const std::filesystem::path& path) {
    struct stat st {};
    // Any failure of stat gives nullopt, not just a missing path.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string UpdateJournalFileName(const FileId& programFolder) {
    return "journal-" + std::to_string(programFolder.device) + "-" + std::to_string(programFolder.inode) +
           kUpdaterNameSuffix;
}

bool IsUpdateJournalFileName(const std::string& name) {
    if (name == kOlderJournalFileName) return true;
    // "journal-" digits "-" digits ".ostrak"
    const std::string_view head = "journal-", tail = kUpdaterNameSuffix;
    if (!name.starts_with(head) || !name.ends_with(tail)) return false;
    // The length cannot wrap below zero: head holds no '.', with which tail begins, so the two
    // cannot overlap and the name has at least 15 characters.
    const std::string_view id = std::string_view(name).substr(head.size(), name.size() - head.size() - tail.size());
    const std::size_t dash = id.find('-');
    const auto digits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Only the first dash splits, so "1-2" passes while "1-2-3" fails on the '-' left in its
    // second part.
    return dash != std::string_view::npos && digits(id.substr(0, dash)) && digits(id.substr(dash + 1));
}

std::vector<std::filesystem::path> UpdateJournalFiles(const std::filesystem::path& updateFolder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // An error ends the listing without a report: a folder that cannot be opened looks like one
    // without journals.
    for (std::filesystem::directory_iterator it(updateFolder, ec), end; !ec && it != end; it.increment(ec))
        if (IsUpdateJournalFileName(it->path().filename().string())) files.push_back(it->path());
    // Directory order is unspecified; sorting makes the order in which journals are settled
    // repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

bool IsUpdateFileName(const QString& name) {
    // Folded as UpdateFileKey folds: on a file system that ignores case, "X.OSTRAK" is "x.ostrak";
    // on one that drops trailing dots and blanks, so is "x.ostrak. ".
    qsizetype end = name.size();
    while (end > 0 && (name[end - 1] == u'.' || name[end - 1] == u' ')) --end;
    return IsSingleFileName(name) && !name.left(end).toCaseFolded().endsWith(QLatin1String(kUpdaterNameSuffix));
}

namespace {

// The components of a folder text, or nullopt when one of them is not an update's file name.
std::optional<QStringList> FolderComponents(const QString& path) {
    QStringList parts;
    QString current;
    for (const QChar c : path) {
        if (c == u'/' || c == u'\\') {
            if (!IsUpdateFileName(current)) return std::nullopt;  // also an empty one: "a//", "/abs"
            parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.isEmpty()) return std::nullopt;  // the last folder lacks its delimiter
    return parts;
}

}  // namespace

bool IsRelativeFolder(const QString& path) { return FolderComponents(path).has_value(); }

QString FolderWithSlashes(const QString& path) {
    const std::optional<QStringList> parts = FolderComponents(path);
    // A malformed folder gives the same empty text as the program folder itself, hence the check
    // callers must make first.
    if (!parts || parts->isEmpty()) return {};
    return parts->join(u'/') + u'/';
}

// Folder "Data\" and name "X.DAT" give "data/x.dat".
QString UpdateFileKey(const QString& folder, const QString& name) { return (FolderWithSlashes(folder) + name).toCaseFolded(); }

UpdateFileSet::Added UpdateFileSet::Add(const QString& folder, const QString& name, const QString& download) {
    const QString file = UpdateFileKey(folder, name);
    // The folders on the way to the file: "a", "a/b" for "a/b/name".
    std::vector<QString> folders;
    for (qsizetype slash = file.indexOf(u'/'); slash >= 0; slash = file.indexOf(u'/', slash + 1))
        folders.push_back(file.left(slash));
    const QString dl = UpdateFileKey({}, download);
    // Every lookup comes before the first insertion, so a refused file leaves the set unchanged.
    if (const auto at = files_.find(file); at != files_.end()) return {Clash::SameFile, at->second};
    if (const auto at = folders_.find(file); at != folders_.end()) return {Clash::FileAndFolder, at->second};
    // The lookup above catches "a" listed after "a/b"; this one catches "a/b" listed after "a".
    for (const QString& f : folders)
        if (const auto at = files_.find(f); at != files_.end()) return {Clash::FileAndFolder, at->second};
    if (const auto at = downloads_.find(dl); at != downloads_.end()) return {Clash::SameDownload, at->second};
    files_.emplace(file, count_);
    // emplace keeps an existing entry, so a folder shared by several files stays with the first
    // one's number.
    for (const QString& f : folders) folders_.emplace(f, count_);
    downloads_.emplace(dl, count_);
    // Only accepted files are counted, so the numbers match list positions as long as none was
    // refused before.
    ++count_;
    return {};
}

bool IsSha256Text(const QString& text) {
    if (text.size() != 64) return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Upper case passes here although Sha256Hex writes lower case; an exact comparison of the
        // two would differ.
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))) return false;
    }
    return true;
}

QString Sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<QString> FileSha256Hex(const std::filesystem::path& file) {
    int fd = -1;
    if (OpenRegularForReading(file, fd) != ReadOpen::Opened) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const bool read = ReadChunks(fd, [&](std::string_view chunk) {
        hash.addData(QByteArrayView(chunk.data(), static_cast<qsizetype>(chunk.size())));
        return true;
    });
    ::close(fd);
    // After a failed read the hash covers only part of the file, so it is dropped.
    if (!read) return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace qv
