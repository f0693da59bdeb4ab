// What the line file's tests of killed runs share: the run-notes folder of a test, runs killed
// half-way, disks that come and go (a tmpfs of a given size, a bind mount, an ext4 image on a loop
// device), a file system without locks, and a watch on what is opened. Mounting needs root: a
// test, or a row of its table, that needs it says so and is left out without it.
#pragma once

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileOpen.h"
#include "platform/LineFile.h"
#include "platform/RunNote.h"
#include "platform/RunRecovery.h"
#include "platform/process/ProcessFacts.h"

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

// Whether this process may mount disks, plug disk images in and act as other users: root.
inline bool AsRoot() { return ::geteuid() == 0; }

// The rows of a table that cannot be made here (most need root), left out and said: the test ends
// with a skip that names each and why (GTEST_SKIP() << rows.Said()), after the rows it could make.
class RowsLeftOut {
public:
    // Whether the row named can run here: as root; when it cannot, it is left out, for want of root.
    bool AsRoot(const std::string& row) {
        if (runtest::AsRoot()) return true;
        Leave(row, "needs root");
        return false;
    }
    void Leave(const std::string& row, const std::string& why) { said_ += (said_.empty() ? "" : "; ") + row + ": " + why; }
    bool Any() const { return !said_.empty(); }
    std::string Said() const { return "rows left out: " + said_; }

private:
    std::string said_;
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
    // A copy of disk's image byte for byte, as dd makes a backup of a stick: its UUID, inodes and
    // times the same. Made while disk is not plugged in.
    DiskImage(const DiskImage& disk, fs::path copy) : image_(std::move(copy)) {
        std::error_code ec;
        made_ = disk.made_ && fs::copy_file(disk.image_, image_, fs::copy_options::overwrite_existing, ec);
    }
    ~DiskImage() { Unplug(); }
    DiskImage(const DiskImage&) = delete;
    DiskImage& operator=(const DiskImage&) = delete;
    // False where it cannot be plugged in (not root, no loop device). options: as mount -o takes them.
    bool Plug(const fs::path& folder, const char* options = nullptr) {
        if (!device_.empty()) Unplug();
        if (!made_) return false;
        std::FILE* out = ::popen(("losetup --find --show '" + image_.string() + "' 2>/dev/null").c_str(), "r");
        if (!out) return false;
        char line[128] = {};
        if (std::fgets(line, sizeof line, out)) device_.assign(line, std::strcspn(line, "\n"));
        ::pclose(out);
        if (device_.empty()) return false;
        fs::create_directories(folder);
        if (::mount(device_.c_str(), folder.c_str(), "ext4", 0, options) != 0) {
            Unplug();
            return false;
        }
        folder_ = folder;
        return true;
    }
    void Unplug() {
        Pull();
        if (!device_.empty()) (void)!std::system(("losetup -d " + device_ + " 2>/dev/null").c_str());
        device_.clear();
    }
    // Takes the disk out of its folder; its loop device stays its own, so that no other disk and
    // no other program can take that device meanwhile.
    void Pull() {
        if (!folder_.empty() && ::umount2(folder_.c_str(), 0) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
        folder_.clear();
    }
    // Plugs it in again on folder through another loop device than the one it holds, as a stick
    // comes back in another port, and then lets the first go: the devices are the disk's own
    // throughout, whatever else attaches loop devices meanwhile.
    bool PlugAgain(const fs::path& folder) {
        Pull();
        const std::string first = device_;
        device_.clear();
        const bool plugged = Plug(folder);
        if (!first.empty()) (void)!std::system(("losetup -d " + first + " 2>/dev/null").c_str());
        return plugged;
    }
    const std::string& Device() const { return device_; }
    const fs::path& Image() const { return image_; }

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

// Runs body in a child process that is killed as it enters the first system call (counted from the
// first after the child is ready) at which now() says so, before the call does anything: now() is
// asked at each, while the child stands still. True when it was killed there; false when body ended
// first, or the system lets no process be traced (Traceable()).
inline bool KilledWhen(const std::function<bool()>& now, const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(2);
        ::raise(SIGSTOP);
        body();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return false;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int signal = 0;
    for (bool entry = true;; entry = !entry) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, signal) != 0) break;
        if (::waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) return false;
        signal = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);  // a signal of its own, handed on
            entry = !entry;
            continue;
        }
        if (entry && now()) break;
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Runs body in a child process that is killed as it enters its n-th system call: a kill at each
// point in turn, as a power cut or a kill there stops the program (KilledWhen).
inline bool KilledAtCall(int n, const std::function<void()>& body) {
    int calls = 0;
    return KilledWhen([&] { return ++calls == n; }, body);
}

// Whether this process may trace a child it starts (a sandbox may forbid it).
inline bool Traceable() {
    return KilledAtCall(1, [] { (void)::getppid(); });
}

// Kills the process right after it made file: the file is there, the run's writes are not.
class KillAfterMaking final : public FileOpener {
public:
    explicit KillAfterMaking(fs::path file) : file_(std::move(file)) { FileOpener::Install(this); }
    int Open(const fs::path& file, int flags, mode_t mode) override {
        const int fd = FileOpener::System().Open(file, flags, mode);
        if (fd >= 0 && file == file_ && (flags & O_CREAT)) ::raise(SIGKILL);
        return fd;
    }

private:
    fs::path file_;
};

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

// A run killed right after it made file, which was not there: the file made, no line of it written.
inline bool KilledMaking(const fs::path& file, TLineFile::Mode mode) {
    return KilledAfter([&] {
        KillAfterMaking kill(file);
        TLineFile f;
        f.Open(file, mode);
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

// Makes the system refuse this process every file lock (fcntl's, open-file-description ones too)
// with ENOLCK, as a network file system without a lock service does; for a child that the test
// forks, since it lasts as long as the process. False where the system lets no filter be set.
inline bool RefuseLocks() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLK, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETLK, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLKW, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOLCK & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The next start in a child process (fork), after first (in the child): the outcome of each run
// it met, in order; -1 for a child that did not end well.
inline std::vector<int> StartApart(const fs::path& notes, const std::function<void()>& first = nullptr) {
    int out[2];
    if (::pipe(out) != 0) return {-1};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        if (first) first();
        std::string said;
        for (const RecoveredRun& r : RecoverRuns(notes)) said += static_cast<char>('A' + r.outcome);
        (void)!::write(out[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char c;
    while (::read(out[0], &c, 1) == 1) said += c;
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::vector<int> outcomes;
    for (const char o : said) outcomes.push_back(o - 'A');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) outcomes.push_back(-1);
    return outcomes;
}

// Every open of the files watched while it lives (inotify's IN_OPEN; a look at a name through
// O_PATH opens nothing), so that a test sees that a file was never opened.
class OpenWatch {
public:
    OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool Watch(const fs::path& file) {
        const int wd = fd_ < 0 ? -1 : ::inotify_add_watch(fd_, file.c_str(), IN_OPEN | IN_DONT_FOLLOW);
        if (wd >= 0) watched_[wd] = file;
        return wd >= 0;
    }
    // The files watched that were opened since they were watched.
    std::set<fs::path> Opened() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->mask & IN_OPEN) opened_.insert(watched_[event->wd]);
                at += sizeof(inotify_event) + event->len;
            }
        return opened_;
    }

private:
    int fd_;
    std::map<int, fs::path> watched_;
    std::set<fs::path> opened_;
};

// The private copy of a note: the note's name with ".old".
inline fs::path CopyOf(const fs::path& note) {
    fs::path copy = note;
    return copy.replace_extension(".old");
}

// The note a run of the build before would have written of what note n (at note) says: its values in
// that build's layout.
inline std::string PreviousLayoutNote(const RunNote& n, const fs::path& note) {
    struct stat st {};
    ::stat(n.file.c_str(), &st);
    std::string text = RunReachBlock(n.low, n.high, n.lowSum, n.highSum, n.between);
    text.resize(kRunReachBytes - kRunSumHex - 2, '.');
    text += "\nway " + std::string(n.kind == RunKind::Append ? "append" : "overwrite") + "\nhost " +
            PreviousHostTag(process::HostName()) + "\npid " + std::to_string(n.pid) + "\ndev " + std::to_string(st.st_dev) +
            "\nino " + std::to_string(n.ino) + "\nborn " + n.born + "\ngen " + n.generation + "\nbase " +
            std::to_string(n.base) + "\nold " + std::to_string(n.old) + "\n";
    if (n.kind == RunKind::Overwrite)
        text += "copy " + CopyOf(note).filename().string() + "\ncopy-dev 1\ncopy-ino 2\ncopy-sum " + n.copySum + "\n";
    return text + "file " + n.file.string();
}

}  // namespace qv::runtest
