// A second process that holds a lock on a file, as another copy of the program holds the table
// of a book it has open (the table layer's shared open is flock(LOCK_SH) on the table's file).
// The lock is taken before the constructor returns and held until the object goes away.
//
//     qv::LockHolderProcess other(book / "Adrs.DB");
//     ASSERT_TRUE(other.Holding());
#pragma once

#include <filesystem>

#include <sys/types.h>

namespace qv {

class LockHolderProcess {
public:
    explicit LockHolderProcess(const std::filesystem::path& file, bool exclusive = false);
    ~LockHolderProcess();  // the process lets go and ends
    LockHolderProcess(const LockHolderProcess&) = delete;
    LockHolderProcess& operator=(const LockHolderProcess&) = delete;

    // True when the process took the lock (the file could be opened and locked).
    bool Holding() const { return holding_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;  // the write end of the pipe the process waits on
    bool holding_ = false;
};

}  // namespace qv
