// The administrator tool (outside/admintool) sets the start-up and administrator passwords. While
// it runs it holds a lock on a file beside the registry file, and the program refuses to start.
//
// The lock is an fcntl write lock over the whole file. The file is root's, 0644, in the
// registry's folder that only root writes: a user can open it for reading only, and a
// read-only descriptor can take no write lock, so no user can make the program believe that the
// tool runs. The program asks with F_GETLK whether a read lock would be refused, which only a
// write lock does. (An flock, shared or not, can be taken on a read-only descriptor: any user
// could have held one and kept every start away.) The lock ends with the tool's process, so a
// tool that crashed never blocks the program.
#pragma once

#include <filesystem>

class QWidget;

namespace qv {

// AdminTool.lock in the registry file's folder.
std::filesystem::path AdminToolLockFile();

// True while some other process holds the tool's lock. A file that group or others may write,
// or that belongs to neither root nor this user, is not the tool's: its locks do not count.
bool AdminToolLockHeld();

// The start-up check: when the tool runs, shows the program's warning and answers true.
bool IsAdminToolRunning();

// The tool's side: takes the lock (creating the file 0644, and its folder 0755, when missing)
// and holds it until destroyed. fcntl locks belong to the process and end when it closes any
// descriptor of the file, so the tool opens the file through this object only.
class AdminToolLock {
public:
    AdminToolLock() = default;
    ~AdminToolLock();
    AdminToolLock(const AdminToolLock&) = delete;
    AdminToolLock& operator=(const AdminToolLock&) = delete;

    // False when the file cannot be made or another tool holds the lock.
    bool Acquire();

private:
    int fd_ = -1;
};

}  // namespace qv
