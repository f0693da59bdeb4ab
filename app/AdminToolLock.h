// The administrator tool (outside/admintool) sets the start-up and administrator passwords. While
// it runs it holds an exclusive lock on a file beside the registry file, and the program refuses
// to start. The lock is an flock on that file: it ends with the tool's process, so a tool that
// crashed never blocks the program.
#pragma once

#include <filesystem>

class QWidget;

namespace qv {

// AdminTool.lock in the registry file's folder.
std::filesystem::path AdminToolLockFile();

// True while some process holds the tool's lock.
bool AdminToolLockHeld();

// The start-up check: when the tool runs, shows the program's warning and answers true.
bool IsAdminToolRunning();

// The tool's side: takes the lock (creating the file, readable by everyone, when missing) and
// holds it until destroyed.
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
