/*
 * Lets the program notice a running administrator tool through an flock on one file. Acquire takes
 * the lock exclusively and keeps the descriptor open until the destructor closes it, which
 * releases the lock. AdminToolLockHeld probes the same file, and IsAdminToolRunning turns a
 * positive answer into the warning.
 */
#include "AdminToolLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "AppInfo.h"
#include "Folders.h"
#include "MessageBoxService.h"
#include "SjisLiteral.h"

namespace qv {

std::filesystem::path AdminToolLockFile() { return folders::RegistryFile().parent_path() / "AdminTool.lock"; }

bool AdminToolLockHeld() {
    // Opened read-only: users may test a lock that only the administrator can create.
    const int fd = ::open(AdminToolLockFile().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    int rc;
    do {
        // A shared request collides with the tool's exclusive lock but not with another probe, and
        // LOCK_NB answers at once instead of waiting.
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // Other errors count as not held, as a file that cannot be opened does.
    const bool held = rc != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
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
    std::error_code ec;
    std::filesystem::create_directories(AdminToolLockFile().parent_path(), ec);
    const int fd = ::open(AdminToolLockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace qv
