// Ostrak: the updater installed beside the program. The program downloads an update into the user's
// update folder, writes updateinfo.dat there (UpdFiles.h) and starts
//
//     Ostrak -auto <update folder>
//
// Ostrak puts every listed download in place of <program folder>/<Path><Name>, where the program
// folder is Ostrak's own. Nothing is replaced unless every download passes: each is copied beside
// its target while its size and SHA-256 are taken, and compared with the hand-over file; only then
// are the copies renamed over the targets, one rename per file. A replaced file keeps the old
// file's mode (a new one gets 0644) and takes the update's time as its modification time.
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
    for (const Item& item : *items) {
        if (const int result = CopyChecked(item); result != kDone) {
            RemoveTemps(*items);
            return result;
        }
    }
    for (const Item& item : *items) {
        std::error_code ec;
        fs::rename(item.temp, item.target, ec);
        if (ec) {
            Tell(item.target.string() + " を置き換えられません");
            RemoveTemps(*items);
            return kWriteFailed;
        }
    }
    return kDone;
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
