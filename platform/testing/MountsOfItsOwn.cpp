#include "platform/testing/MountsOfItsOwn.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace qv {

namespace fs = std::filesystem;

namespace {

// Set for the run that RunInMountsOfItsOwn makes.
constexpr const char* kOwnMounts = "QV_TEST_OWN_MOUNTS";

}  // namespace

FuseMount::FuseMount(const fs::path& image, const fs::path& point, const std::string& subtype, bool writable)
    : point_(point) {
    fs::create_directories(point);
    std::string options = writable ? "rw+" : "ro";
    if (!subtype.empty()) options += ",subtype=" + subtype + ",fsname=server:/share";
    daemon_ = ::fork();
    if (daemon_ == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execlp("fusefat", "fusefat", "-f", "-o", options.c_str(), image.c_str(), point.c_str(), nullptr);
        ::_exit(127);
    }
    // Mounted once the table shows it and it answers.
    const std::string field = " " + point.string() + " ";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (daemon_ > 0 && !mounted_ && std::chrono::steady_clock::now() < end) {
        std::ifstream table("/proc/self/mountinfo");
        for (std::string line; !mounted_ && std::getline(table, line);) mounted_ = line.find(field) != std::string::npos;
        if (!mounted_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    struct stat st {};
    mounted_ = mounted_ && ::stat(point.c_str(), &st) == 0;
}

FuseMount::~FuseMount() {
    if (daemon_ > 0) {
        ::kill(daemon_, SIGCONT);
        ::kill(daemon_, SIGKILL);
        ::waitpid(daemon_, nullptr, 0);
    }
    ::umount2(point_.c_str(), MNT_DETACH);
}

// A stop is delivered in its own time: a question asked at once could still be answered by a
// thread of the daemon that had not stopped yet (seen under load). Every thread is waited for.
void FuseMount::StopAnswering() {
    ::kill(daemon_, SIGSTOP);
    const fs::path tasks = "/proc/" + std::to_string(daemon_) + "/task";
    for (int i = 0; i < 200; ++i) {
        bool allStopped = true;
        std::error_code ec;
        for (const auto& task : fs::directory_iterator(tasks, ec)) {
            std::ifstream in(task.path() / "stat");
            std::string line;
            std::getline(in, line);
            const std::size_t close = line.rfind(')');
            if (close == std::string::npos || close + 2 >= line.size() || (line[close + 2] != 'T' && line[close + 2] != 't'))
                allStopped = false;
        }
        if (allStopped || ec) return;
        ::usleep(10000);
    }
}
void FuseMount::AnswerAgain() { ::kill(daemon_, SIGCONT); }

bool MakeFatImage(const fs::path& image) {
    return std::system(("truncate -s 8M '" + image.string() + "' && mkfs.vfat '" + image.string() + "' >/dev/null 2>&1")
                           .c_str()) == 0;
}

std::string WhyNoMountsOfItsOwn() {
    if (::geteuid() != 0) return "needs root for a mount namespace and FUSE mounts";
    if (std::system("command -v fusefat mkfs.vfat >/dev/null 2>&1") != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0)
        return "needs fusefat, mkfs.vfat (dosfstools) and /dev/fuse";
    return {};
}

bool InMountsOfItsOwn() { return std::getenv(kOwnMounts) != nullptr; }

int RunInMountsOfItsOwn(const std::string& filter, std::chrono::seconds limit) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string argument = "--gtest_filter=" + filter;
    const pid_t run = ::fork();
    if (run == 0) {
        ::setpgid(0, 0);  // the run and its FUSE daemons, ended together where it hangs
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(120);
        ::setenv(kOwnMounts, "1", 1);
        ::execl(self.c_str(), self.c_str(), argument.c_str(), nullptr);
        ::_exit(121);
    }
    if (run < 0) return 122;
    ::setpgid(run, run);
    int status = 0;
    pid_t ended = 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    while ((ended = ::waitpid(run, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Whatever of the run is left (a daemon of a run that crashed) goes with it.
    ::kill(-run, SIGKILL);
    if (ended != 0) return WIFEXITED(status) ? WEXITSTATUS(status) : 123;
    ::waitpid(run, &status, 0);
    return -1;
}

}  // namespace qv
