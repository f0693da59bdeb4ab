// Descriptors of the directory's data files kept open from one telephone search to the next.
//
// A telephone search reads one page or block from each of about a dozen files. Opening and closing
// them on every call cost more than the reads themselves (a lookup after a pause, with every file
// opened again, took three times as long as one right after another), so the descriptors stay open
// between calls:
// - on a medium the user may take out (a disc, a USB stick, or one the system cannot tell about),
//   until no call has used them for kIdleCloseMilliseconds: the medium is held only while searches
//   follow one another, and can be ejected a second after the last one;
// - on a fixed disc (the hard-disk copy), for as long as their folder stays where it is: while
//   they lie idle, the folder is statted now and then (after 1 s, then at doubling intervals up to
//   a minute), and they are closed once it has changed or gone.
//
// Whether a kept descriptor still reads the file its path names: each call looks at the data
// folder once (LookAtFolder, FolderWatch.h: its stat, taken again whenever it may have changed).
// When the folder is the one the descriptors were opened in (same device, inode, times) and
// its last change lies kSettleSeconds or more in the past (FileCache.h: a change within the clock's
// tick would keep its times), the call trusts every kept descriptor of the folder. Otherwise each
// file's path is statted before its first read in the call and a descriptor whose device and inode
// differ from the path's is replaced. A file written in place is read through its own inode and so
// is always seen as it is now.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "searchlib/FileCache.h"
#include "searchlib/FolderWatch.h"

namespace zelmot {

inline constexpr int kIdleCloseMilliseconds = 1000;
inline constexpr int kLongestRecheckMilliseconds = 60'000;

// One open data file; closed when the last holder lets it go.
class TKeptFile {
public:
    TKeptFile(int fd, dev_t device, ino_t inode) : fd_(fd), device_(device), inode_(inode) {}
    ~TKeptFile();
    TKeptFile(const TKeptFile&) = delete;
    TKeptFile& operator=(const TKeptFile&) = delete;

    int Descriptor() const { return fd_; }
    bool Names(dev_t device, ino_t inode) const { return device == device_ && inode == inode_; }

private:
    int fd_;
    dev_t device_;
    ino_t inode_;
};

// One call's view of the kept files of a folder.
class TKeptFolder {
public:
    explicit TKeptFolder(std::string folder) : folder_(std::move(folder)) {}

    // The open file folder/name, or null when it cannot be opened.
    std::shared_ptr<const TKeptFile> Open(const char* name);

    const std::string& Folder() const { return folder_; }
    // The folder's generation (FolderWatch.h) as this call saw it; 0 when it is not watched.
    std::uint64_t Generation();

    using Files = std::vector<std::pair<std::string, std::shared_ptr<const TKeptFile>>>;

private:
    // Looks at the folder once in the call, and takes its kept files.
    void Look();

    std::string folder_;
    bool looked_ = false;
    bool trusted_ = false;  // the kept descriptors need no check of their own
    std::uint64_t generation_ = 0;
    Files files_;  // the folder's kept files as the call found them, and those it opened
};

// Closes every kept descriptor now (tests; a file held by a running call closes when it ends).
void CloseKeptFiles();

}  // namespace zelmot
