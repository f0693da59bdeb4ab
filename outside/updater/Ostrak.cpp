// Ostrak: the updater installed beside the program. The program downloads an update into the user's
// update folder, writes updateinfo.dat there (UpdFiles.h) and starts
//
//     Ostrak -auto <update folder>
//
// Ostrak puts every listed download in place of <program folder>/<Path><Name>, where the program
// folder is Ostrak's own. An update replaces every file or none:
//   - the list is checked as a whole first (HandOver.h): no file twice, no file where another's
//     folder goes, no name of the updater's own copies;
//   - then the program folder: on the way to each file, what exists must be a real folder and the
//     file itself a regular file. A link is refused, not followed: an update cannot make links,
//     and one may lead out of the program folder or give one file two listed names;
//   - each download is copied beside its target while its size and SHA-256 are taken, and
//     compared with the hand-over file;
//   - only then are the copies renamed over the targets, each replaced file kept beside its
//     target until all are in place; when one cannot be put in place, the ones before it go back.
// A replaced file keeps the old file's mode (a new one gets 0644) and takes the update's time as
// its modification time. Folders the update needed stay, also when it failed.
//
// The program folder is the installed program's: Ostrak takes it that nothing else changes it while
// an update runs (whoever may write there may replace the program anyway), so it checks it once,
// before it writes, and does not guard each step against a folder swapped for a link meanwhile.
//
// With Run=1 the program ends for the update: Ostrak first waits (at most two minutes) until the
// program's single-instance lock is free, holds it while it replaces the files, and afterwards
// starts APP/Exe from the program folder again, also when the update failed, so that the user is
// not left without the program. With Run=0 the program waits for Ostrak and holds its lock, so
// Ostrak does not wait for it.
//
// Exit codes: 0 updated; 1 wrong arguments; 2 updateinfo.dat missing, unreadable or invalid;
// 3 the program did not end in time; 4 a download is missing or fails its check; 5 a file could not
// be written or replaced. Messages go to standard error, in Japanese.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCryptographicHash>
#include <QDateTime>
#include <QString>

#include "platform/tempfiles/FdIo.h"
#include "platform/FileOpen.h"
#include "platform/Folders.h"
#include "outside/updater/HandOver.h"
#include "platform/IniFile.h"
#include "platform/ProcessLauncher.h"
#include "platform/SingleInstance.h"
#include "outside/updater/UpdFiles.h"

namespace fs = std::filesystem;

namespace {

enum : int { kDone = 0, kUsage = 1, kBadInfo = 2, kStillRunning = 3, kBadDownload = 4, kWriteFailed = 5 };

constexpr std::chrono::seconds kLockWait{120};

using Item = qv::HandOverItem;

void Tell(const std::string& utf8) { std::cerr << "Ostrak: " << utf8 << std::endl; }

void RemoveTemps(const std::vector<Item>& items) {
    std::error_code ec;
    for (const Item& item : items) fs::remove(item.temp, ec);
}

// What is at path, not following a link: 0 when nothing is, else the st_mode; -1 when it cannot
// be told.
int KindAt(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return static_cast<int>(st.st_mode & S_IFMT);
    return errno == ENOENT ? 0 : -1;
}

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

// Copies the download beside its target, taking its size and SHA-256 on the way; the copy counts
// only when both are the hand-over file's. kDone, kBadDownload or kWriteFailed.
int CopyChecked(const Item& item) {
    int in = -1;
    if (qv::OpenRegularForReading(item.source, in) != qv::ReadOpen::Opened) {
        Tell(item.source.string() + " が読み込めません");
        return kBadDownload;
    }
    std::error_code ec;
    fs::create_directories(item.target.parent_path(), ec);
    struct stat old {};
    const mode_t mode = ::stat(item.target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    fs::remove(item.temp, ec);
    fs::remove(item.kept, ec);  // what an update that was stopped left behind
    const int out = ::open(item.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        Tell(item.temp.string() + " が作成できません");
        return kWriteFailed;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::int64_t size = 0;
    bool written = true;
    bool ok = qv::ReadChunks(in, [&](std::string_view chunk) {
        hash.addData(QByteArrayView(chunk.data(), static_cast<qsizetype>(chunk.size())));
        size += static_cast<std::int64_t>(chunk.size());
        written = qv::WriteAll(out, chunk);
        return written;
    });
    ok = ok && written;
    ::close(in);
    ok = ok && ::fchmod(out, mode) == 0 && ::fsync(out) == 0;
    if (ok && item.dateTime.isValid()) {
        const std::int64_t secs = item.dateTime.toSecsSinceEpoch();
        const timespec times[2] = {{secs, 0}, {secs, 0}};
        ::futimens(out, times);
    }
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

// Renames every checked copy over its target, all or none: each replaced file is kept beside its
// target until every copy is in place, and put back when a later one cannot be.
int Replace(const std::vector<Item>& items) {
    struct Done {
        bool keptOld = false;  // the old file went to its kept name
        bool placed = false;   // the copy took its place
    };
    std::vector<Done> done(items.size());
    std::size_t n = 0;
    for (; n < items.size(); ++n) {
        const Item& item = items[n];
        std::error_code ec;
        if (KindAt(item.target) != 0) {
            fs::rename(item.target, item.kept, ec);
            done[n].keptOld = !ec;
        }
        if (!ec) {
            fs::rename(item.temp, item.target, ec);
            done[n].placed = !ec;
        }
        if (ec) {
            Tell(item.target.string() + " を置き換えられません");
            break;
        }
    }
    const bool all = n == items.size();
    for (std::size_t k = 0; k < items.size(); ++k) {
        const Item& item = items[k];
        std::error_code ec;
        if (all) {
            if (done[k].keptOld) fs::remove(item.kept, ec);
            continue;
        }
        if (done[k].keptOld) fs::rename(item.kept, item.target, ec);
        else if (done[k].placed) fs::remove(item.target, ec);
        // An old file that cannot go back stays under its kept name rather than being lost.
        if (ec) Tell(item.target.string() + " を元に戻せません (" + item.kept.string() + ")");
    }
    if (all) return kDone;
    RemoveTemps(items);
    return kWriteFailed;
}

// Waits until the running program has ended: its single-instance lock can be taken.
bool WaitForProgramEnd(qv::SingleInstance& lock) {
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        switch (lock.Acquire()) {
        case qv::SingleInstance::LockResult::Acquired:
            return true;
        case qv::SingleInstance::LockResult::Error:
            return true;  // no lock to be had: nothing can hold it either
        case qv::SingleInstance::LockResult::HeldElsewhere:
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

int Update(const fs::path& updateFolder, const fs::path& programFolder, bool run, const qv::IniFile& ini) {
    const std::optional<std::vector<Item>> items = qv::ReadHandOverItems(ini, updateFolder, programFolder, Tell);
    if (!items) return kBadInfo;
    qv::SingleInstance lock;
    if (run && !WaitForProgramEnd(lock)) {
        Tell("プログラムが終了しないため、更新できません");
        return kStillRunning;
    }
    if (!PlacesAreFree(*items, programFolder)) return kWriteFailed;
    for (const Item& item : *items) {
        if (const int result = CopyChecked(item); result != kDone) {
            RemoveTemps(*items);
            return result;
        }
    }
    return Replace(*items);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string_view(argv[1]) != "-auto") {
        Tell("使い方: Ostrak -auto <更新フォルダー>");
        return kUsage;
    }
    const fs::path updateFolder = argv[2];
    const fs::path programFolder = qv::folders::ProgramFolder();
    const fs::path infoFile = updateFolder / qv::kUpdateInfoFileName;
    std::error_code ec;
    if (!fs::is_regular_file(infoFile, ec)) {
        Tell(infoFile.string() + " がありません");
        return kBadInfo;
    }
    const qv::IniFile ini(infoFile, qv::IniFile::ReadReport::ByCaller);
    if (ini.ReadFailed()) {
        Tell(infoFile.string() + " が読み込めません");
        return kBadInfo;
    }
    const bool run = ini.ReadString("APP", "Run", "0") == "1";
    const int result = Update(updateFolder, programFolder, run, ini);
    if (run) {
        const std::optional<QString> exe = qv::HandOverText(ini, "APP", "Exe");
        if (exe && qv::IsSingleFileName(*exe)) {
            const qv::ProcessResult started =
                qv::ProcessLauncher::Current().Run(programFolder / exe->toStdString(), {}, programFolder);
            if (!started.started) Tell(started.error);
        } else {
            Tell("再起動するプログラムが正しくありません");
        }
    }
    return result;
}
