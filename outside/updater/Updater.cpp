#include "outside/updater/Updater.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <QCryptographicHash>
#include <QDateTime>
#include <QString>

#include "outside/updater/HandOver.h"
#include "outside/updater/UpdFiles.h"
#include "platform/FileOpen.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/ProcessLauncher.h"
#include "platform/SingleInstance.h"
#include "platform/tempfiles/FdIo.h"

namespace qv::updater {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kLockWait{120};

using Item = HandOverItem;
using State = UpdateJournal::State;

void Tell(const std::string& utf8) { std::cerr << "Ostrak: " << utf8 << std::endl; }

// ---- the steps, each told to the hook ----

std::function<void(Step, int, const fs::path&)>& Hook() {
    static std::function<void(Step, int, const fs::path&)> hook;
    return hook;
}

bool Stepped(Step step, const fs::path& at, bool done) {
    static int counts[4] = {};
    const int n = ++counts[static_cast<int>(step)];
    if (Hook()) Hook()(step, n, at);
    return done;
}

bool Rename(const fs::path& from, const fs::path& to) {
    return Stepped(Step::Rename, to, ::rename(from.c_str(), to.c_str()) == 0);
}
bool Link(const fs::path& from, const fs::path& to) {
    return Stepped(Step::Link, to, ::link(from.c_str(), to.c_str()) == 0);
}
bool Unlink(const fs::path& path) { return Stepped(Step::Unlink, path, ::unlink(path.c_str()) == 0); }
bool SyncFd(int fd, const fs::path& at) { return Stepped(Step::Sync, at, ::fsync(fd) == 0); }

bool SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = SyncFd(fd, folder);
    ::close(fd);
    return synced;
}

// What is at path, not following a link: 0 when nothing is, else the st_mode; -1 when it cannot
// be told.
int KindAt(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return static_cast<int>(st.st_mode & S_IFMT);
    return errno == ENOENT ? 0 : -1;
}

bool Exists(const fs::path& path) { return KindAt(path) != 0; }

// The id of what is at path, not following a link.
std::optional<FileId> IdAt(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// True when both names are one file.
bool SameFile(const fs::path& a, const fs::path& b) {
    struct stat sa {}, sb {};
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Syncs every folder that holds a target, so that the renames in it last.
void SyncFolders(const std::vector<Item>& items) {
    std::set<fs::path> folders;
    for (const Item& item : items) folders.insert(item.target.parent_path());
    for (const fs::path& folder : folders)
        if (!SyncFolder(folder)) Tell(folder.string() + " を書き込めません");
}

// ---- the journal ----

// The journal's next text, until it is renamed over the journal. Updaters on one update folder take
// turns, so one name serves every program folder's journal.
fs::path NextJournalFile(const fs::path& updateFolder) { return updateFolder / "journal.new.ostrak"; }

// A journal and the file it is kept in.
struct Journal {
    fs::path file;
    UpdateJournal journal;
};

// Writes the journal anew, whole and synced.
bool WriteJournal(const fs::path& updateFolder, const Journal& j) {
    const fs::path next = NextJournalFile(updateFolder);
    if (Exists(next)) Unlink(next);
    const int out = ::open(next.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = out >= 0 && WriteAll(out, UpdateJournalText(j.journal)) && SyncFd(out, next);
    if (out >= 0) ok = ::close(out) == 0 && ok;
    ok = ok && Rename(next, j.file) && SyncFolder(updateFolder);
    if (!ok) Tell(j.file.string() + " を書き込めません");
    return ok;
}

void RemoveJournal(const fs::path& updateFolder, const Journal& j) {
    if (!Unlink(j.file) || !SyncFolder(updateFolder)) Tell(j.file.string() + " を削除できません");
}

// ---- putting the files in place, and back ----

// Keeps the old file by its second name (a link: its own name stays), then renames the checked
// copy over it. A file whose copy is gone is in place already.
bool PutInPlace(const Item& item) {
    if (!Exists(item.temp)) return true;
    if (item.hadOld) {
        // A kept name that is not the old file's second name is what a stopped update left.
        if (Exists(item.kept) && !SameFile(item.kept, item.target) && !Unlink(item.kept)) return false;
        if (!Exists(item.kept) && !Link(item.target, item.kept)) return false;
    }
    return Rename(item.temp, item.target);
}

// Undoes PutInPlace: the old file renamed over the new one, a new file removed, a copy not yet in
// place removed with the second name of the file it was to replace. Each state it leaves is one it
// takes up again when it is stopped and run once more. A file listed as new is removed only when it
// is the file the update made (its id noted in the journal): a journal that lists the program as
// new, damaged or made so, leaves it, as it does an older updater's file it cannot tell.
bool PutBack(const Item& item) {
    if (Exists(item.temp)) {
        // The second name first: without the copy the file would count as in place.
        if (Exists(item.kept) && SameFile(item.kept, item.target) && !Unlink(item.kept)) return false;
        return Unlink(item.temp);
    }
    // Without a regular file under the kept name the old file is back already (what else is there,
    // a folder in the way, kept the old file from being linked: it never left).
    if (item.hadOld) return KindAt(item.kept) != S_IFREG || Rename(item.kept, item.target);
    if (!Exists(item.target)) return true;
    if (item.made && IdAt(item.target) == item.made) return Unlink(item.target);
    Tell(item.target.string() + " はこの更新で追加されたファイルであることを確かめられないため、削除しません");
    return true;
}

enum class Outcome { Forward, Back, Stuck };

// Carries the journal's update to its end: every copy in place, else every old file back. Stuck
// when an old file cannot go back; the journal then stays for the next run.
Outcome Settle(const fs::path& updateFolder, Journal j) {
    UpdateJournal& journal = j.journal;
    const std::vector<Item>& items = journal.items;
    if (journal.state == State::Copy) {
        // Nothing is in place yet, and a copy may not be whole: only the copies go.
        bool ok = true;
        for (const Item& item : items)
            if (Exists(item.temp) && !Unlink(item.temp)) ok = false;
        if (!ok) return Outcome::Stuck;
        SyncFolders(items);
        RemoveJournal(updateFolder, j);
        return Outcome::Back;
    }
    if (journal.state == State::Forward) {
        std::size_t n = 0;
        for (; n < items.size(); ++n) {
            if (!PutInPlace(items[n])) {
                Tell(items[n].target.string() + " を置き換えられません");
                break;
            }
        }
        if (n == items.size()) {
            SyncFolders(items);
            for (const Item& item : items)
                if (item.hadOld && Exists(item.kept) && !Unlink(item.kept)) Tell(item.kept.string() + " を削除できません");
            SyncFolders(items);
            RemoveJournal(updateFolder, j);
            return Outcome::Forward;
        }
        journal.state = State::Back;
        if (!WriteJournal(updateFolder, j)) return Outcome::Stuck;
    }
    bool ok = true;
    for (const Item& item : items) {
        if (PutBack(item)) continue;
        // An old file that cannot go back stays under its kept name rather than being lost.
        Tell(item.target.string() + " を元に戻せません (" + item.kept.string() + ")");
        ok = false;
    }
    SyncFolders(items);
    if (!ok) return Outcome::Stuck;
    RemoveJournal(updateFolder, j);
    return Outcome::Back;
}

// ---- the checks before anything is written ----

// True when every folder on the way to each target that exists is a real folder and each target
// that exists a regular file; else tells the first that is not.
bool PlacesAreFree(const std::vector<Item>& items, const fs::path& programFolder) {
    for (const Item& item : items) {
        fs::path at = programFolder;
        const fs::path relative = (item.folder + item.name).toStdString();
        for (auto part = relative.begin(); part != relative.end(); ++part) {
            at /= *part;
            const bool last = std::next(part) == relative.end();
            const int kind = KindAt(at);
            if (kind == 0) break;  // nothing below it exists either
            if (kind != (last ? S_IFREG : S_IFDIR)) {
                Tell(at.string() + " が通常のファイルまたはフォルダーでないため、更新できません");
                return false;
            }
        }
    }
    return true;
}

// True when the program folder bears the marks of the journal's update: a copy or a kept file of
// one of its files, which only that update makes there.
bool BearsMarks(const UpdateJournal& journal) {
    for (const Item& item : journal.items)
        if (KindAt(item.temp) == S_IFREG || (item.hadOld && KindAt(item.kept) == S_IFREG)) return true;
    return false;
}

// Whether the journal is this program folder's (what Updater.h says), telling why when it is not.
bool IsOwnJournal(const fs::path& file, const UpdateJournal& journal, const fs::path& programFolder, const FileId& own) {
    if (journal.program) {
        const UpdateJournal::Program& p = *journal.program;
        if (p.id.inode == own.inode && (p.id.device == own.device || (!p.path.empty() && p.path == programFolder.string())))
            return true;
        Tell(file.string() + " は別のプログラムフォルダー (" + (p.path.empty() ? std::string("名前不明") : p.path) +
             ") の中断された更新の記録です。そのままにします (そのプログラムの起動時に完了します)");
        return false;
    }
    if (BearsMarks(journal)) return true;
    Tell(file.string() + " はどのプログラムフォルダーの更新の記録か確かめられないため、そのままにします");
    return false;
}

// Settles the journals stopped updates of this program folder left, if any, and leaves every
// other's: kDone when there is none or each was carried forward or back, kBadInfo when this
// folder's cannot be read, kWriteFailed when one is stuck.
int SettleStopped(const fs::path& updateFolder, const fs::path& programFolder, const FileId& own) {
    if (Exists(NextJournalFile(updateFolder))) Unlink(NextJournalFile(updateFolder));
    const fs::path ownFile = updateFolder / UpdateJournalFileName(own);
    // This folder's own first, so that an older journal finds none of its marks left by it.
    std::vector<fs::path> files = UpdateJournalFiles(updateFolder);
    std::stable_partition(files.begin(), files.end(), [&](const fs::path& f) { return f == ownFile; });
    std::stable_partition(files.begin(), files.end(), [](const fs::path& f) { return f.filename() != kOlderJournalFileName; });
    for (const fs::path& file : files) {
        const IniFile ini(file, IniFile::ReadReport::ByCaller);
        std::optional<UpdateJournal> journal;
        if (!ini.ReadFailed()) journal = ReadUpdateJournal(ini, programFolder, Tell);
        if (!journal) {
            // Whose it is cannot be read either: only this folder's name is taken for its own.
            const std::string why = ini.ReadFailed() ? " が読み込めません" : " の内容が正しくありません";
            if (file == ownFile) {
                Tell(file.string() + why);
                return kBadInfo;
            }
            Tell(file.string() + why + "。どのプログラムフォルダーのものか分からないため、そのままにします");
            continue;
        }
        if (!IsOwnJournal(file, *journal, programFolder, own)) continue;
        // From here on it names this folder, also when it goes back.
        journal->program = UpdateJournal::Program{programFolder.string(), own};
        if (!PlacesAreFree(journal->items, programFolder)) return kWriteFailed;
        if (Settle(updateFolder, Journal{file, *journal}) == Outcome::Stuck) return kWriteFailed;
    }
    return kDone;
}

// ---- the update ----

// Copies the download beside its target, taking its size and SHA-256 on the way; the copy counts
// only when both are the hand-over file's. It takes the mode of the file it replaces, when there
// is one. kDone, kBadDownload or kWriteFailed.
int CopyChecked(const Item& item) {
    int in = -1;
    if (OpenRegularForReading(item.source, in) != ReadOpen::Opened) {
        Tell(item.source.string() + " が読み込めません");
        return kBadDownload;
    }
    struct stat old {};
    const mode_t mode = item.hadOld && ::lstat(item.target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    // What an update that was stopped before it kept a journal left behind.
    if (Exists(item.temp)) Unlink(item.temp);
    if (Exists(item.kept) && KindAt(item.kept) != S_IFDIR) Unlink(item.kept);
    const int out = ::open(item.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        Tell(item.temp.string() + " が作成できません");
        return kWriteFailed;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::int64_t size = 0;
    bool written = true;
    bool ok = ReadChunks(in, [&](std::string_view chunk) {
        hash.addData(QByteArrayView(chunk.data(), static_cast<qsizetype>(chunk.size())));
        size += static_cast<std::int64_t>(chunk.size());
        written = WriteAll(out, chunk);
        return written;
    });
    ok = ok && written;
    ::close(in);
    ok = ok && ::fchmod(out, mode) == 0;
    if (ok && item.dateTime.isValid()) {
        const std::int64_t secs = item.dateTime.toSecsSinceEpoch();
        const timespec times[2] = {{secs, 0}, {secs, 0}};
        ::futimens(out, times);
    }
    ok = ok && SyncFd(out, item.temp);
    ok = ::close(out) == 0 && ok;
    if (!ok) {
        Tell(item.temp.string() + " に書き込めません");
        return kWriteFailed;
    }
    if (size != item.size || QString::fromLatin1(hash.result().toHex()) != item.sha256) {
        Tell(item.source.string() + " はサイズまたはチェックサムが一致しません");
        return kBadDownload;
    }
    return kDone;
}

// An updater that knew no journal, stopped between its two renames, left the old file under its
// kept name and none under its own: it goes back first, so that the program is there and the new
// file takes its mode.
bool PutBackLeftovers(const std::vector<Item>& items) {
    for (const Item& item : items) {
        if (KindAt(item.target) != 0 || KindAt(item.kept) != S_IFREG) continue;
        if (!Rename(item.kept, item.target)) {
            Tell(item.target.string() + " を元に戻せません (" + item.kept.string() + ")");
            return false;
        }
    }
    return true;
}

// Waits until the running program has ended: its single-instance lock can be taken.
bool WaitForProgramEnd(SingleInstance& lock) {
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        switch (lock.Acquire()) {
        case SingleInstance::LockResult::Acquired:
            return true;
        case SingleInstance::LockResult::Error:
            return true;  // no lock to be had: nothing can hold it either
        case SingleInstance::LockResult::HeldElsewhere:
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// A folder's lock, held while an updater works there; a second one waits for it, after telling
// why when it is given a reason.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder, const std::string& waitReason = {})
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) return;
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
        if (errno == EWOULDBLOCK && !waitReason.empty()) Tell(waitReason);
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

// The locks of an updater's work: the update folder's (an update folder is one user's, and each
// update a user starts uses it), then the program folder's (every user's updater may replace its
// files). Always taken in this order, so that no two updaters wait for each other.
struct WorkLocks {
    WorkLocks(const fs::path& updateFolder, const fs::path& programFolder)
        : update(updateFolder),
          program(programFolder, "別の更新が " + programFolder.string() + " を更新しています。終わるまで待ちます") {}
    FolderLock update, program;
};

// The program folder's id; nullopt, after telling so, when it cannot be had.
std::optional<FileId> ProgramFolderId(const fs::path& programFolder) {
    const std::optional<FileId> id = FileIdOf(programFolder);
    if (!id) Tell(programFolder.string() + " が見つかりません");
    return id;
}

int Update(const fs::path& updateFolder, const fs::path& programFolder, bool run, const IniFile& ini) {
    const std::optional<std::vector<Item>> read = ReadHandOverItems(ini, updateFolder, programFolder, Tell);
    if (!read) return kBadInfo;
    SingleInstance lock;
    if (run && !WaitForProgramEnd(lock)) {
        Tell("プログラムが終了しないため、更新できません");
        return kStillRunning;
    }
    const std::optional<FileId> own = ProgramFolderId(programFolder);
    if (!own) return kWriteFailed;
    const WorkLocks locks(updateFolder, programFolder);
    if (const int settled = SettleStopped(updateFolder, programFolder, *own); settled != kDone) return settled;
    if (!PlacesAreFree(*read, programFolder) || !PutBackLeftovers(*read)) return kWriteFailed;
    Journal j{updateFolder / UpdateJournalFileName(*own),
              UpdateJournal{State::Copy, *read, UpdateJournal::Program{programFolder.string(), *own}}};
    UpdateJournal& journal = j.journal;
    for (Item& item : journal.items) {
        std::error_code ec;
        fs::create_directories(item.target.parent_path(), ec);
        item.hadOld = KindAt(item.target) == S_IFREG;
    }
    if (!WriteJournal(updateFolder, j)) return kWriteFailed;
    for (Item& item : journal.items) {
        if (const int result = CopyChecked(item); result != kDone) {
            Settle(updateFolder, j);
            return result;
        }
        // The file the update adds is this copy: only it goes when the update goes back.
        if (!item.hadOld) item.made = IdAt(item.temp);
    }
    // The copies' names last before the journal says they are there.
    SyncFolders(journal.items);
    journal.state = State::Forward;
    if (!WriteJournal(updateFolder, j)) {
        journal.state = State::Copy;
        Settle(updateFolder, j);
        return kWriteFailed;
    }
    return Settle(updateFolder, j) == Outcome::Forward ? kDone : kWriteFailed;
}

int Recover(const fs::path& updateFolder, const fs::path& programFolder) {
    const std::optional<FileId> own = ProgramFolderId(programFolder);
    if (!own) return kWriteFailed;
    const WorkLocks locks(updateFolder, programFolder);
    return SettleStopped(updateFolder, programFolder, *own);
}

}  // namespace

void SetStepHook(std::function<void(Step, int, const std::filesystem::path&)> hook) { Hook() = std::move(hook); }

int RunUpdater(int argc, const char* const* argv) {
    const std::string_view mode = argc == 3 ? argv[1] : "";
    if (mode != "-auto" && mode != "-recover") {
        Tell("使い方: Ostrak -auto <更新フォルダー>");
        return kUsage;
    }
    const fs::path updateFolder = argv[2];
    const fs::path programFolder = folders::ProgramFolder();
    if (mode == "-recover") return Recover(updateFolder, programFolder);
    const fs::path infoFile = updateFolder / kUpdateInfoFileName;
    std::error_code ec;
    if (!fs::is_regular_file(infoFile, ec)) {
        Tell(infoFile.string() + " がありません");
        return kBadInfo;
    }
    const IniFile ini(infoFile, IniFile::ReadReport::ByCaller);
    if (ini.ReadFailed()) {
        Tell(infoFile.string() + " が読み込めません");
        return kBadInfo;
    }
    const bool run = ini.ReadString("APP", "Run", "0") == "1";
    const int result = Update(updateFolder, programFolder, run, ini);
    if (run) {
        const std::optional<QString> exe = HandOverText(ini, "APP", "Exe");
        if (exe && IsSingleFileName(*exe)) {
            const ProcessResult started = ProcessLauncher::Current().Run(programFolder / exe->toStdString(), {}, programFolder);
            if (!started.started) Tell(started.error);
        } else {
            Tell("再起動するプログラムが正しくありません");
        }
    }
    return result;
}

}  // namespace qv::updater
