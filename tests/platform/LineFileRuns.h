// What the line file's tests of killed runs share: the run-notes folder of a test, runs killed
// half-way, and disks that come and go (a tmpfs of a given size, a bind mount, an ext4 image on a
// loop device); mounting needs root, and the tests skip where it cannot be done.
#pragma once

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LineFile.h"

namespace qv::runtest {

namespace fs = std::filesystem;

// The run-notes folder of a test, set while it lives.
class RunNotes {
public:
    explicit RunNotes(fs::path folder) : folder_(std::move(folder)), previous_(TLineFile::SetRunNotes(folder_)) {}
    ~RunNotes() { TLineFile::SetRunNotes(previous_); }
    RunNotes(const RunNotes&) = delete;
    RunNotes& operator=(const RunNotes&) = delete;
    const fs::path& Folder() const { return folder_; }

private:
    fs::path folder_, previous_;
};

// Mounts what mount(2) is given on folder while it lives, and takes it away again; only root can.
class Mount {
public:
    Mount(const fs::path& source, fs::path folder, const char* type, unsigned long flags, const std::string& options = {})
        : folder_(std::move(folder)) {
        fs::create_directories(folder_);
        mounted_ = ::mount(source.c_str(), folder_.c_str(), type, flags, options.empty() ? nullptr : options.c_str()) == 0;
    }
    ~Mount() { Away(); }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    bool Mounted() const { return mounted_; }
    void Away() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        mounted_ = false;
    }

private:
    fs::path folder_;
    bool mounted_ = false;
};

// A small disk (a tmpfs of the given size) mounted on folder while it lives.
class SmallDisk : public Mount {
public:
    SmallDisk(fs::path folder, std::size_t bytes)
        : Mount("smalldisk", std::move(folder), "tmpfs", 0, "size=" + std::to_string(bytes) + ",mode=0700") {}
};

// An ext4 image of 8 MB (made with the options given, as mkfs.ext4 takes them) that is plugged in
// on a folder through the first free loop device, and pulled out again.
class DiskImage {
public:
    explicit DiskImage(fs::path image, const std::string& options = "-L STICK") : image_(std::move(image)) {
        made_ = std::system(("mkfs.ext4 -q -F " + options + " '" + image_.string() + "' 8M >/dev/null 2>&1").c_str()) == 0;
    }
    ~DiskImage() { Unplug(); }
    DiskImage(const DiskImage&) = delete;
    DiskImage& operator=(const DiskImage&) = delete;
    // False where it cannot be plugged in (not root, no loop device).
    bool Plug(const fs::path& folder) {
        Unplug();
        if (!made_) return false;
        std::FILE* out = ::popen(("losetup --find --show '" + image_.string() + "' 2>/dev/null").c_str(), "r");
        if (!out) return false;
        char line[128] = {};
        if (std::fgets(line, sizeof line, out)) device_.assign(line, std::strcspn(line, "\n"));
        ::pclose(out);
        if (device_.empty()) return false;
        fs::create_directories(folder);
        if (::mount(device_.c_str(), folder.c_str(), "ext4", 0, nullptr) != 0) {
            Unplug();
            return false;
        }
        folder_ = folder;
        return true;
    }
    void Unplug() {
        if (!folder_.empty() && ::umount2(folder_.c_str(), 0) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
        folder_.clear();
        if (!device_.empty()) (void)!std::system(("losetup -d " + device_ + " 2>/dev/null").c_str());
        device_.clear();
    }
    const std::string& Device() const { return device_; }

private:
    fs::path image_, folder_;
    std::string device_;
    bool made_ = false;
};

// Runs body in a child process, which is then killed; true when it was.
inline bool KilledAfter(const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A run killed half-way, after more than one buffer of lines has reached the file.
inline bool KilledRun(const fs::path& file, TLineFile::Mode mode, const std::function<void()>& first = nullptr) {
    return KilledAfter([&] {
        if (first) first();
        TLineFile f;
        if (!f.Open(file, mode)) ::_exit(1);
        for (int i = 0; i < 6000; ++i) f.WriteLine(std::string(99, 'k'));
        ::raise(SIGKILL);
    });
}

// The run notes (".run") in folder, by name.
inline std::vector<fs::path> NotesIn(const fs::path& folder) {
    std::vector<fs::path> notes;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".run") notes.push_back(e.path());
    return notes;
}

inline std::size_t Entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// An overwrite in place of a file of two names, killed half-way: its note and private copy are in
// the notes folder, the file holds part of the run.
inline fs::path KilledOverwrite(const fs::path& file, const fs::path& notes) {
    fs::create_hard_link(file, file.string() + ".link");
    EXPECT_TRUE(KilledRun(file, TLineFile::Mode::Create));
    const std::vector<fs::path> found = NotesIn(notes);
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? fs::path() : found[0];
}

// The run holder (line_file_run_holder, named by QV_RUN_HOLDER) with args, as a process of a
// machine named host: a second UTS namespace, which needs root. It reads its input until it ends.
class HolderOnMachine {
public:
    HolderOnMachine(const std::string& host, const std::vector<std::string>& args) {
        const char* holder = std::getenv("QV_RUN_HOLDER");
        int out[2], in[2];
        if (!holder || ::geteuid() != 0 || ::pipe(out) != 0) return;
        if (::pipe(in) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
            std::vector<const char*> argv{"unshare", "--uts", "sh", "-c",
                                          "echo \"$0\" > /proc/sys/kernel/hostname && exec \"$@\"", host.c_str(), holder};
            for (const std::string& a : args) argv.push_back(a.c_str());
            argv.push_back(nullptr);
            ::execvp("unshare", const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~HolderOnMachine() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        Wait();
    }
    HolderOnMachine(const HolderOnMachine&) = delete;
    HolderOnMachine& operator=(const HolderOnMachine&) = delete;
    // False where it cannot run: the test skips.
    static bool Possible() { return std::getenv("QV_RUN_HOLDER") && ::geteuid() == 0; }
    // What it says up to the end of its first line (or of its output).
    std::string Line() {
        std::string said;
        char c;
        while (out_ >= 0 && ::read(out_, &c, 1) == 1) {
            said += c;
            if (c == '\n') break;
        }
        return said;
    }
    // Its output to the end, once its input has ended.
    std::string Rest() {
        Close(in_);
        std::string said;
        char buffer[256];
        for (ssize_t got; out_ >= 0 && (got = ::read(out_, buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<std::size_t>(got));
        return said;
    }
    void Kill() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
    }
    // How it ended (its exit code, or -1), once its input has ended.
    int Wait() {
        Close(in_);
        Close(out_);
        int status = 0;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static void Close(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
};

// The private copy of a note: the note's name with ".old".
inline fs::path CopyOf(const fs::path& note) {
    fs::path copy = note;
    return copy.replace_extension(".old");
}

}  // namespace qv::runtest
