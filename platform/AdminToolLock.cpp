#include "platform/AdminToolLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/AppInfo.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "platform/RegistryStore.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

std::filesystem::path AdminToolLockFile() { return folders::RegistryFile().parent_path() / "AdminTool.lock"; }

namespace {

flock WholeFile(short type) {
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end, however long the file grows
    return lock;
}

}  // namespace

bool AdminToolLockHeld() {
    // Opened read-only: users test a lock that only the administrator can take.
    const int fd = ::open(AdminToolLockFile().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    const bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
                         (st.st_uid == 0 || st.st_uid == ::getuid());
    flock probe = WholeFile(F_RDLCK);
    int rc;
    do {
        rc = ::fcntl(fd, F_GETLK, &probe);
    } while (rc != 0 && errno == EINTR);
    ::close(fd);
    return trusted && rc == 0 && probe.l_type == F_WRLCK;
}

bool IsAdminToolRunning() {
    if (!AdminToolLockHeld()) return false;
    MsgBoxRequest box;
    box.text = text::Sjis("「管理者モード設定ツール」が動作中です  \r\n"
                          "「管理者モード設定ツール」を終了してから実行してください  ");
    box.caption = kProductTitle;
    box.flags = MB_ICONWARNING;
    box.placement = MsgBoxPlacement::System;
    MessageBoxService::Current().Show(box);
    return true;
}

AdminToolLock::~AdminToolLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool AdminToolLock::Acquire() {
    if (fd_ >= 0) return true;
    const std::filesystem::path file = AdminToolLockFile();
    // The registry's folder: made 0755 whatever the umask, as the registry writer makes it.
    folders::CreateFolders(file.parent_path(), kRegistryFolderMode);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, kRegistryFileMode);
    if (fd < 0) return false;
    struct stat st {};
    flock lock = WholeFile(F_WRLCK);
    // The mode is set on every run: a file left by an older tool under another umask may be
    // writable by others, who could then take the write lock themselves.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fchmod(fd, kRegistryFileMode) != 0 ||
        ::fcntl(fd, F_SETLK, &lock) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace qv
