// Opening the program's own files for reading goes through one seam, so that tests can make a
// file unreadable even where the test runs as root (platform/testing/FailingFileOpen.h).
//
// A reader opens without blocking and takes only a regular file: a named pipe in place of a
// settings file would otherwise stop the program for ever, and a folder or a device holds no
// settings.
#pragma once

#include <filesystem>

#include <sys/types.h>

namespace qv {

class FileOpener {
public:
    virtual ~FileOpener() = default;
    // open(2): a descriptor, or -1 with errno set.
    virtual int Open(const std::filesystem::path& file, int flags, mode_t mode) = 0;

    // The opener in force: open(2) unless a test installed another.
    static FileOpener& Current();
    // open(2) itself, for doubles that pass opens on.
    static FileOpener& System();
    // Installs an opener (not owned) and returns the previous one; nullptr restores open(2).
    static FileOpener* Install(FileOpener* opener);
};

enum class ReadOpen {
    Opened,      // fd holds a descriptor of a regular file
    Missing,     // nothing there (or a path through something that is not a folder)
    Unreadable,  // there, but it cannot be opened (permissions) or is not a regular file
};

// Opens file for reading, never blocking, close-on-exec. With Opened, fd is the caller's to close.
ReadOpen OpenRegularForReading(const std::filesystem::path& file, int& fd);

}  // namespace qv
