// The next start where it meets what it did not write itself: a disk plugged in again or another
// in its place, a note of another user's, a copy it cannot trust or one not yet locked, a start
// killed while it keeps a copy, another machine's run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileOpen.h"
#include "platform/LineFile.h"
#include "platform/Mounts.h"
#include "platform/RunNote.h"
#include "platform/process/ProcessFacts.h"
#include "platform/tempfiles/FdIo.h"
#include "platform/testing/FileBytes.h"
#include "platform/testing/MountsOfItsOwn.h"
#include "platform/testing/OtherUser.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/TempHome.h"
#include "platform/tempfiles/TempFiles.h"
#include "tests/platform/LineFileRuns.h"

namespace {

namespace fs = std::filesystem;
using namespace qv;
using namespace qv::runtest;
using Outcome = RecoveredRun::Outcome;


void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The old contents of the files the runs write: more than one page, less than a run.
const std::string& OldContents() {
    static const std::string old = [] {
        std::string lines;
        for (int i = 0; i < 20000; ++i) lines += "old line " + std::to_string(i) + "\r\n";
        return lines;
    }();
    return old;
}

// A file of the old contents; written over, of two names, so that the run writes it in place.
void Lay(const fs::path& file, TLineFile::Mode mode) {
    WriteBytes(file, OldContents());
    if (mode == TLineFile::Mode::Create) fs::create_hard_link(file, file.string() + ".link");
}

Outcome PutBack(TLineFile::Mode mode) { return mode == TLineFile::Mode::Append ? Outcome::CutBack : Outcome::Restored; }

// The start, with the run's stick back, puts the killed run's file back (a file that was there has
// its old contents again, a file the run made is gone) and lets the note go.
// The start, with another disk in the stick's place, leaves that disk's file as it is (holding
// its own bytes) and the note waiting for the run's stick.
void ExpectLeftWaiting(const fs::path& notes, const fs::path& file, const std::string& its, const char* why) {
    SCOPED_TRACE(why);
    const std::vector<RecoveredRun> done = RecoverRuns(notes);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, Outcome::Unreachable);
    EXPECT_TRUE(fs::exists(file) && ReadFileBytes(file) == its) << "the file there is left alone";
    EXPECT_EQ(NotesIn(notes).size(), 1u) << "the note waits";
}

void ExpectTheRunUndone(const fs::path& notes, const fs::path& file, bool there, TLineFile::Mode mode) {
    const std::vector<RecoveredRun> done = RecoverRuns(notes);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, there ? PutBack(mode) : Outcome::Removed);
    if (there) {
        EXPECT_TRUE(ReadFileBytes(file) == OldContents());
    } else {
        EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_EQ(Entries(notes), 0u);
}

// A run over file (laid as above) killed half-way: the one note it left in notes.
fs::path KilledRunsNote(const fs::path& file, TLineFile::Mode mode, const fs::path& notes) {
    Lay(file, mode);
    EXPECT_TRUE(KilledRun(file, mode));
    const std::vector<fs::path> found = NotesIn(notes);
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? fs::path() : found[0];
}

// A disk is known by its file system wherever it is plugged in: a file on a disk that comes back
// through another loop device (a stick in another port) is put back, and so is an overwrite whose
// notes' disk comes back so. Another disk of the same layout in its place (two sticks of one
// label) is out of reach: left alone, the note and the copy kept, until the right one is back. The
// stick keeps its loop device while it is out and comes back on another that it takes before it
// lets the first go, so that no other program attaching loop devices meanwhile changes the trial.
TEST(RunStart, ADiskIsKnownByItsFileSystemWhereverItIsPlugged) {
    if (!AsRoot()) GTEST_SKIP() << "needs root to plug disk images in through loop devices";
    TempDir dir;
    struct Case {
        const char* name;
        TLineFile::Mode mode;
        bool notesOnIt;   // the notes folder is on the disk, the file elsewhere
        bool otherFirst;  // another disk of the same layout is in its place at the first start
    };
    const Case cases[] = {
        {"an append, its disk back on another loop device", TLineFile::Mode::Append, false, false},
        {"an overwrite, its disk back on another loop device", TLineFile::Mode::Create, false, false},
        {"an overwrite, the notes' disk back on another loop device", TLineFile::Mode::Create, true, false},
        {"an append, another disk of the same layout in its place", TLineFile::Mode::Append, false, true},
        {"an overwrite, another disk of the same layout in its place", TLineFile::Mode::Create, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        const fs::path disk = dir.path() / "disk";
        DiskImage stick(dir.path() / ("stick" + tag + ".img")), other(dir.path() / ("other" + tag + ".img"));
        ASSERT_TRUE(stick.Plug(disk)) << "mkfs.ext4 and a loop device";
        const std::string device = stick.Device();
        const fs::path notesFolder = c.notesOnIt ? disk / "notes" : dir.path() / ("notes" + tag);
        const RunNotes notes(notesFolder);
        const fs::path file = (c.notesOnIt ? dir.path() / ("list" + tag + ".csv") : disk / "list.csv");
        Lay(file, c.mode);
        ASSERT_TRUE(KilledRun(file, c.mode));
        const std::string left = ReadFileBytes(file);
        ASSERT_NE(left, OldContents());
        stick.Pull();
        if (c.otherFirst) {
            ASSERT_TRUE(other.Plug(disk));
            Lay(file, c.mode);
            const std::size_t entries = Entries(disk);
            const std::vector<RecoveredRun> done = RecoverRuns(notesFolder);
            ASSERT_EQ(done.size(), 1u);
            EXPECT_EQ(done[0].outcome, Outcome::Unreachable);
            EXPECT_TRUE(ReadFileBytes(file) == OldContents()) << "the other disk is left alone";
            EXPECT_EQ(Entries(disk), entries) << "nothing moved onto it";
            EXPECT_EQ(NotesIn(notesFolder).size(), 1u) << "the note stays";
            other.Unplug();
        }
        ASSERT_TRUE(stick.PlugAgain(disk));
        EXPECT_NE(stick.Device(), device);
        EXPECT_TRUE(ReadFileBytes(file) == left);
        const std::vector<RecoveredRun> done = RecoverRuns(notesFolder);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, PutBack(c.mode));
        EXPECT_TRUE(ReadFileBytes(file) == OldContents());
        EXPECT_EQ(Entries(notesFolder), 0u);
        stick.Unplug();
    }
}

// A stick away at the start, whose mount point stays behind, empty, on a disk named another way
// (a file system without a UUID: here a ramfs): its file is out of reach, not changed; nothing is
// put into the bare mount point, where the stick would hide it; back, the stick's file is put back.
// And a copy of the stick made before the run (dd), plugged in instead, holds the run's file by
// every name a disk and a file have, but the run never changed it: it is not the stick, and it is
// left alone until the stick is back. So too a copy made before a run that made a new file there,
// which holds no such file in a folder the run never changed: the file is not gone from the stick.
TEST(RunStart, AStickIsWaitedForWhileItsPlaceIsEmptyOrACopyOfItIsThere) {
    if (!AsRoot()) GTEST_SKIP() << "needs root to mount disks and plug disk images in through loop devices";
    TempDir dir;
    const Mount root("ramfs", dir.path() / "root", "ramfs", 0);
    ASSERT_TRUE(root.Mounted());
    const fs::path point = dir.path() / "root" / "media" / "stick";
    fs::create_directories(point);
    struct Case {
        const char* name;
        TLineFile::Mode mode;
        bool copyInItsPlace;  // a copy of the stick made before the run, else nothing, at the start
        bool unmade = false;  // a new file, killed right after it was made
    };
    const Case cases[] = {
        {"an append, the stick away", TLineFile::Mode::Append, false},
        {"an overwrite, the stick away", TLineFile::Mode::Create, false},
        {"an append, a copy of the stick in its place", TLineFile::Mode::Append, true},
        {"an overwrite, a copy of the stick in its place", TLineFile::Mode::Create, true},
        {"a new file, a copy of the stick in its place", TLineFile::Mode::Append, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        DiskImage stick(dir.path() / ("stick" + tag + ".img"));
        ASSERT_TRUE(stick.Plug(point)) << "mkfs.ext4 and a loop device";
        const fs::path file = point / "list.csv";
        if (!c.unmade) Lay(file, c.mode);
        stick.Pull();
        DiskImage copy(stick, dir.path() / ("copy" + tag + ".img"));
        ASSERT_TRUE(stick.PlugAgain(point));
        const RunNotes notes(dir.path() / ("notes" + tag));
        if (c.unmade) {
            ASSERT_TRUE(KilledMaking(file, c.mode));
        } else {
            ASSERT_TRUE(KilledRun(file, c.mode));
        }
        const std::string left = ReadFileBytes(file);
        stick.Pull();
        if (c.copyInItsPlace) {
            ASSERT_TRUE(copy.Plug(point));
        }
        const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, Outcome::Unreachable);
        EXPECT_EQ(NotesIn(notes.Folder()).size(), 1u) << "the note stays";
        if (c.copyInItsPlace) {
            if (!c.unmade) {
                EXPECT_TRUE(ReadFileBytes(file) == OldContents()) << "the copy is left alone";
            }
            EXPECT_EQ(Entries(point), c.unmade ? 1u : c.mode == TLineFile::Mode::Create ? 3u : 2u) << "nothing put onto it";
            copy.Unplug();
        } else {
            EXPECT_EQ(Entries(point), 0u) << "nothing put into the bare mount point";
        }
        ASSERT_TRUE(stick.PlugAgain(point));
        EXPECT_TRUE(ReadFileBytes(file) == left);
        const std::vector<RecoveredRun> back = RecoverRuns(notes.Folder());
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].outcome, c.unmade ? Outcome::Removed : PutBack(c.mode));
        if (c.unmade) {
            EXPECT_FALSE(fs::exists(file));
        } else {
            EXPECT_TRUE(ReadFileBytes(file) == OldContents());
        }
        EXPECT_EQ(Entries(notes.Folder()), 0u);
        stick.Unplug();
    }
}

// A new file noted before it was made, on a stick away at the start, is out of reach: not told as
// taken back, and removed once the stick is back.
TEST(RunStart, ANewFileOnAStickAwayIsRemovedOnceItIsBack) {
    if (!AsRoot()) GTEST_SKIP() << "needs root to plug a disk image in through a loop device";
    TempDir dir;
    DiskImage stick(dir.path() / "stick.img");
    const fs::path disk = dir.path() / "disk";
    ASSERT_TRUE(stick.Plug(disk)) << "mkfs.ext4 and a loop device";
    const RunNotes notes(dir.path() / "notes");
    const fs::path file = disk / "new.csv";
    ASSERT_TRUE(KilledMaking(file, TLineFile::Mode::Append));
    ASSERT_TRUE(fs::exists(file));
    stick.Pull();
    std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, Outcome::Unreachable);
    EXPECT_EQ(NotesIn(notes.Folder()).size(), 1u) << "the note stays";
    ASSERT_TRUE(stick.PlugAgain(disk));
    done = RecoverRuns(notes.Folder());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, Outcome::Removed);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(Entries(notes.Folder()), 0u);
}

// A FAT or exFAT stick as a FUSE driver mounts it: exfat-fuse through its loop device, which it
// names; fusefat from its image, naming none. Away, it keeps its loop device, and comes back on
// another one, as a stick comes back in another port.
class FuseStick {
public:
    enum Driver { ExfatFuse, Fusefat };
    // options: the driver's mount options beyond its own (-o), as "uid=N".
    FuseStick(fs::path image, Driver driver, std::string options = {})
        : image_(std::move(image)), driver_(driver), options_(std::move(options)) {
        const std::string mkfs = driver == ExfatFuse ? "mkfs.exfat" : "mkfs.vfat";
        made_ = std::system(("truncate -s 8M '" + image_.string() + "' && " + mkfs + " '" + image_.string() +
                             "' >/dev/null 2>&1").c_str()) == 0;
    }
    // A copy of stick's image byte for byte, as dd clones a stick: its volume serial and files the
    // same. Made while stick is not plugged in.
    FuseStick(const FuseStick& stick, fs::path copy) : image_(std::move(copy)), driver_(stick.driver_), options_(stick.options_) {
        std::error_code ec;
        made_ = stick.made_ && fs::copy_file(stick.image_, image_, fs::copy_options::overwrite_existing, ec);
    }
    ~FuseStick() {
        Pull();
        Detach(held_);
    }
    FuseStick(const FuseStick&) = delete;
    FuseStick& operator=(const FuseStick&) = delete;
    // Plugs it in on point; false where it cannot be (no loop device, the driver refuses).
    bool Plug(const fs::path& point) {
        Pull();
        if (!made_) return false;
        std::string source = image_.string(), device;
        if (driver_ == ExfatFuse) {
            std::FILE* out = ::popen(("losetup --find --show '" + image_.string() + "' 2>/dev/null").c_str(), "r");
            char line[128] = {};
            if (out && std::fgets(line, sizeof line, out)) device.assign(line, std::strcspn(line, "\n"));
            if (out) ::pclose(out);
            if (device.empty()) return false;
            source = device;
        }
        fs::create_directories(point);
        const std::string more = options_.empty() ? std::string() : "," + options_;
        const std::string mount = driver_ == ExfatFuse
                                      ? "mount.exfat-fuse " + (options_.empty() ? "" : "-o " + options_ + " ") + "'" + source +
                                            "' '" + point.string() + "'"
                                      : "fusefat -o rw+" + more + " '" + source + "' '" + point.string() + "'";
        if (std::system((mount + " >/dev/null 2>&1").c_str()) != 0) {
            Detach(device);
            return false;
        }
        Detach(held_);
        held_ = device;
        point_ = point;
        return true;
    }
    // Takes it out; its loop device stays its own until it is plugged in again. A FUSE driver still
    // writes what it holds after umount returns, so its daemon is waited for, as the user waits for
    // the stick's light before pulling it: a copy or another mount of the image made earlier could
    // miss the last bytes (seen under load).
    void Pull() {
        if (point_.empty()) return;
        const std::vector<pid_t> daemons = DaemonsOf(point_);
        (void)!std::system(("umount '" + point_.string() + "' 2>/dev/null").c_str());
        for (const pid_t pid : daemons) {
            for (int i = 0; i < 400 && ::kill(pid, 0) == 0; ++i) ::usleep(50000);
        }
        point_.clear();
    }
    const std::string& Device() const { return held_; }

private:
    // The processes whose command line names point: the driver's daemon of that mount.
    static std::vector<pid_t> DaemonsOf(const fs::path& point) {
        std::vector<pid_t> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/proc", ec)) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::string line = ReadFileBytes(e.path() / "cmdline");
            std::replace(line.begin(), line.end(), '\0', ' ');
            if (line.find(point.string()) != std::string::npos) found.push_back(static_cast<pid_t>(std::stol(name)));
        }
        return found;
    }
    static void Detach(std::string& device) {
        if (!device.empty()) (void)!std::system(("losetup -d " + device + " 2>/dev/null").c_str());
        device.clear();
    }
    fs::path image_, point_;
    Driver driver_;
    std::string options_;
    std::string held_;
    bool made_ = false;
};

// A stick without a lasting name of its file system's own, away at the start, is waited for and
// never told changed; another stick in its place, which a FUSE driver may give the very device
// number the first had, is left alone. Back, an exFAT stick is known by the volume serial on its
// device and put back; a fusefat stick, known by nothing, still waits (until the wait ends).
TEST(RunStart, AStickWithoutALastingNameIsNeverTakenForAnother) {
    if (!AsRoot()) GTEST_SKIP() << "needs root to plug disk images in and mount them through FUSE";
    if (std::system("command -v mkfs.exfat mkfs.vfat mount.exfat-fuse fusefat >/dev/null 2>&1") != 0 ||
        ::access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "needs mkfs.exfat, mkfs.vfat (exfatprogs, dosfstools), exfat-fuse, fusefat and /dev/fuse";
    TempDir dir;
    struct Case {
        const char* name;
        FuseStick::Driver driver;
        Outcome back;  // once the stick is back
    };
    const Case cases[] = {
        {"an exFAT stick through exfat-fuse", FuseStick::ExfatFuse, Outcome::CutBack},
        {"a FAT stick through fusefat", FuseStick::Fusefat, Outcome::Unreachable},
    };
    RowsLeftOut left;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        const fs::path point = dir.path() / ("stick" + tag);
        FuseStick stick(dir.path() / ("stick" + tag + ".img"), c.driver), other(dir.path() / ("other" + tag + ".img"), c.driver);
        if (!stick.Plug(point)) {
            left.Leave(c.name, "the image cannot be made or mounted here");
            continue;
        }
        const fs::path file = point / "list.csv";
        WriteBytes(file, OldContents());
        const RunNotes notes(dir.path() / ("notes" + tag));
        ASSERT_TRUE(KilledRun(file, TLineFile::Mode::Append));
        const std::string written = ReadFileBytes(file);
        ASSERT_NE(written, OldContents());
        stick.Pull();

        std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, Outcome::Unreachable) << "away";
        EXPECT_EQ(Entries(point), 0u) << "nothing put into the bare mount point";

        ASSERT_TRUE(other.Plug(point));
        WriteBytes(file, OldContents() + "another stick's line\r\n");
        ExpectLeftWaiting(notes.Folder(), file, OldContents() + "another stick's line\r\n", "another stick in its place");
        other.Pull();

        const std::string device = stick.Device();
        ASSERT_TRUE(stick.Plug(point));
        if (!device.empty()) {
            EXPECT_NE(stick.Device(), device) << "back on another loop device";
        }
        EXPECT_TRUE(ReadFileBytes(file) == written);
        done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, c.back) << "back";
        EXPECT_TRUE(ReadFileBytes(file) == (c.back == Outcome::CutBack ? OldContents() : written));
        EXPECT_EQ(NotesIn(notes.Folder()).size(), c.back == Outcome::CutBack ? 0u : 1u);
        stick.Pull();
    }
    if (left.Any()) GTEST_SKIP() << left.Said();
}

bool ExfatHere() {
    return std::system("command -v mkfs.exfat mount.exfat-fuse >/dev/null 2>&1") == 0 && ::access("/dev/fuse", R_OK | W_OK) == 0;
}

// The times of file set a minute after now, as a file written after the run has them (exFAT keeps
// whole seconds: a file written in the run's second would pass for the run's mark; exfat-fuse sets
// the modification time only with the access time).
void WrittenLater(const fs::path& file) {
    const struct timespec later[2] = {{std::time(nullptr) + 60, 0}, {std::time(nullptr) + 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
}

// The inode number file has now; 0 where it is not there.
unsigned long long InodeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_ino) : 0;
}

// A run's file on an exFAT stick (killed while it appends, writes over or makes the file) is put
// back once the stick is plugged in again, though exfat-fuse numbers its files anew at each mount,
// in the order they are looked up (here the folder is listed first, as a file manager does, and
// files that stand before it get the first numbers): the stick's file is known by its place on the
// stick, its times and the run's bytes. So too after the stick was away at a start and another
// stick was in its place. The stick is mounted as another user's, so that an overwrite is written
// in place (exFAT has no second names).
TEST(RunStart, AFileOnAStickThatNumbersItsFilesPerMountIsPutBack) {
    if (!AsRoot()) GTEST_SKIP() << "needs root to plug disk images in and mount them through FUSE";
    if (!ExfatHere()) GTEST_SKIP() << "needs mkfs.exfat (exfatprogs), exfat-fuse and /dev/fuse";
    TempDir dir;
    struct Case {
        const char* name;
        TLineFile::Mode mode;
        bool there;  // the file is there before the run, else the run makes it
        enum { Nothing, OtherStick, CopyOfIt } first;  // in its place at the first start
    };
    const Case cases[] = {
        {"an append, plugged in again", TLineFile::Mode::Append, true, Case::Nothing},
        {"an overwrite, plugged in again", TLineFile::Mode::Create, true, Case::Nothing},
        {"a new file, plugged in again", TLineFile::Mode::Append, false, Case::Nothing},
        {"an append, another stick in its place first", TLineFile::Mode::Append, true, Case::OtherStick},
        {"an overwrite, another stick in its place first", TLineFile::Mode::Create, true, Case::OtherStick},
        {"a new file, another stick in its place first", TLineFile::Mode::Append, false, Case::OtherStick},
        // Made in the second of the file's last change, which is the run's too: exFAT's whole seconds
        // tell the copy's file from the run's only where the run's mark waits for the next second.
        {"an append, a copy of it from the second before the run in its place first", TLineFile::Mode::Append, true,
         Case::CopyOfIt},
        {"an overwrite, a copy of it from the second before the run in its place first", TLineFile::Mode::Create, true,
         Case::CopyOfIt},
    };
    const std::string asOther = "uid=" + std::to_string(kOtherUserId);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        const fs::path point = dir.path() / ("stick" + tag), file = point / "list.csv";
        FuseStick stick(dir.path() / ("stick" + tag + ".img"), FuseStick::ExfatFuse, asOther),
            other(dir.path() / ("other" + tag + ".img"), FuseStick::ExfatFuse, asOther);
        ASSERT_TRUE(stick.Plug(point)) << "the image cannot be made or mounted here";
        WriteBytes(point / "a.csv", "a\r\n");
        WriteBytes(point / "b.csv", "b\r\n");
        if (c.first == Case::CopyOfIt) {
            // At the start of a second, so that the run comes in it.
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            ::usleep(static_cast<useconds_t>(1000000 - std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 1000000));
        }
        if (c.there) WriteBytes(file, OldContents());
        stick.Pull();
        FuseStick copy(stick, dir.path() / ("copy" + tag + ".img"));
        ASSERT_TRUE(stick.Plug(point)) << "mounted anew, the run's file is the first looked up";
        const RunNotes notes(dir.path() / ("notes" + tag));
        ASSERT_TRUE(KilledRun(file, c.mode));
        const std::string written = ReadFileBytes(file);
        ASSERT_NE(written, c.there ? OldContents() : std::string());
        const unsigned long long during = InodeOf(file);
        stick.Pull();
        if (c.first != Case::Nothing) {
            FuseStick& first = c.first == Case::OtherStick ? other : copy;
            ASSERT_TRUE(first.Plug(point));
            const std::string its = c.first == Case::OtherStick ? OldContents() + "another stick's line\r\n" : OldContents();
            if (c.first == Case::OtherStick) WriteBytes(file, its);
            ExpectLeftWaiting(notes.Folder(), file, its, "another stick in its place");
            first.Pull();
        }
        ASSERT_TRUE(stick.Plug(point));
        // Listed as a file manager lists it, each entry looked up in turn.
        int listed = 0;
        for (const auto& e : fs::directory_iterator(point)) listed += fs::is_regular_file(e.path());
        EXPECT_EQ(listed, 3);
        EXPECT_NE(InodeOf(file), during) << "the stick numbered its files anew";
        EXPECT_TRUE(ReadFileBytes(file) == written);
        ExpectTheRunUndone(notes.Folder(), file, c.there, c.mode);
        stick.Pull();
    }
}

// Two sticks of one volume serial (one cloned from the other before the run, or formatted again
// under its serial and the list copied back): a file of the other stick at the run's file's place,
// written there since, is not the run's file, whatever the serial says. It is left as it is,
// neither cut, removed nor told changed, and the note waits for the run's stick, which, back, is
// put back.
TEST(RunStart, TwoSticksOfOneVolumeSerialAreNeverTakenForEachOther) {
    if (!AsRoot()) GTEST_SKIP() << "needs root to plug disk images in and mount them through FUSE";
    if (!ExfatHere()) GTEST_SKIP() << "needs mkfs.exfat (exfatprogs), exfat-fuse and /dev/fuse";
    TempDir dir;
    struct Case {
        const char* name;
        TLineFile::Mode mode;
        bool there;         // the file is there before the run, else the run makes it
        std::string clone;  // what the clone's own file holds, written after the run
    };
    const Case cases[] = {
        {"an append; the clone's list as it was", TLineFile::Mode::Append, true, OldContents()},
        {"an append; the clone's list with a line of its own", TLineFile::Mode::Append, true,
         OldContents() + "the clone's line\r\n"},
        {"an overwrite; the clone's list as it was", TLineFile::Mode::Create, true, OldContents()},
        {"an overwrite; the clone's list emptied", TLineFile::Mode::Create, true, std::string()},
        {"a new file; the clone's own file of its name", TLineFile::Mode::Append, false, "the clone's line\r\n"},
        {"a new file; the clone's own empty file of its name", TLineFile::Mode::Append, false, std::string()},
    };
    const std::string asOther = "uid=" + std::to_string(kOtherUserId);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        const fs::path point = dir.path() / ("stick" + tag), file = point / "list.csv";
        FuseStick stick(dir.path() / ("stick" + tag + ".img"), FuseStick::ExfatFuse, asOther);
        ASSERT_TRUE(stick.Plug(point)) << "the image cannot be made or mounted here";
        if (c.there) WriteBytes(file, OldContents());
        stick.Pull();
        FuseStick clone(stick, dir.path() / ("clone" + tag + ".img"));
        ASSERT_TRUE(stick.Plug(point));
        const RunNotes notes(dir.path() / ("notes" + tag));
        ASSERT_TRUE(KilledRun(file, c.mode));
        const std::string written = ReadFileBytes(file);
        stick.Pull();

        ASSERT_TRUE(clone.Plug(point));
        WriteBytes(file, c.clone);
        WrittenLater(file);
        ExpectLeftWaiting(notes.Folder(), file, c.clone, "the clone is not the run's stick");
        clone.Pull();

        ASSERT_TRUE(stick.Plug(point));
        EXPECT_TRUE(ReadFileBytes(file) == written);
        ExpectTheRunUndone(notes.Folder(), file, c.there, c.mode);
        stick.Pull();
    }
}

// A stick formatted again under its old UUID, the list copied back onto it, has the name of the
// run's stick and a file at the run's file's place, but it is another disk (made at another time):
// its file is neither cut, removed nor told changed, and the note waits for the run's stick, which,
// back, is put back.
TEST(RunStart, AStickFormattedAgainUnderItsOldUuidIsNotTheRunsStick) {
    if (!AsRoot()) GTEST_SKIP() << "needs root to plug disk images in through loop devices";
    TempDir dir;
    const fs::path point = dir.path() / "stick", file = point / "list.csv";
    struct Case {
        const char* name;
        TLineFile::Mode mode;
        bool there;  // the file is there before the run, else the run makes it
    };
    const Case cases[] = {
        {"an append", TLineFile::Mode::Append, true},
        {"an overwrite", TLineFile::Mode::Create, true},
        {"a new file", TLineFile::Mode::Append, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        DiskImage stick(dir.path() / ("stick" + tag + ".img"));
        ASSERT_TRUE(stick.Plug(point)) << "mkfs.ext4 and a loop device";
        if (c.there) Lay(file, c.mode);
        const RunNotes notes(dir.path() / ("notes" + tag));
        ASSERT_TRUE(KilledRun(file, c.mode));
        const std::string written = ReadFileBytes(file);
        stick.Pull();
        std::string uuid;
        if (std::FILE* out = ::popen(("blkid -p -s UUID -o value '" + stick.Image().string() + "'").c_str(), "r")) {
            char line[64] = {};
            if (std::fgets(line, sizeof line, out)) uuid.assign(line, std::strcspn(line, "\n"));
            ::pclose(out);
        }
        ASSERT_FALSE(uuid.empty()) << "blkid tells the stick's UUID";
        ::sleep(1);  // formatted again later than the stick was made, as a user does it
        {
            DiskImage again(dir.path() / ("again" + tag + ".img"), "-L STICK -U " + uuid);
            ASSERT_TRUE(again.Plug(point));
            Lay(file, c.mode);
            ExpectLeftWaiting(notes.Folder(), file, OldContents(), "another stick of its name");
        }
        ASSERT_TRUE(stick.PlugAgain(point));
        EXPECT_TRUE(ReadFileBytes(file) == written);
        ExpectTheRunUndone(notes.Folder(), file, c.there, c.mode);
        stick.Unplug();
    }
}

// A file last written while the clock was ahead (a clock set back since, a second system that
// keeps local time in the hardware clock) has a change time later than the run's own. A backup
// image of its stick from before the run, plugged in first, holds it with that change time still:
// it is not the stick, and is left alone until the stick is back, which is then put back.
TEST(RunStart, AFileStampedAheadOfTheClockIsNotStoodInForByABackupOfItsStick) {
    if (!AsRoot()) GTEST_SKIP() << "needs root to plug disk images in through loop devices";
    if (std::system("command -v debugfs >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs debugfs (e2fsprogs)";
    TempDir dir;
    const fs::path point = dir.path() / "stick", file = point / "list.csv";
    int n = 0;
    for (const TLineFile::Mode mode : {TLineFile::Mode::Append, TLineFile::Mode::Create}) {
        SCOPED_TRACE(mode == TLineFile::Mode::Append ? "an append" : "an overwrite");
        const std::string tag = std::to_string(n++);
        DiskImage stick(dir.path() / ("stick" + tag + ".img"));
        ASSERT_TRUE(stick.Plug(point)) << "mkfs.ext4 and a loop device";
        Lay(file, mode);
        stick.Pull();
        // Written an hour ahead of now.
        const std::string ahead = "@" + std::to_string(std::time(nullptr) + 3600);
        for (const char* field : {"ctime", "mtime"})
            ASSERT_EQ(std::system(("debugfs -w -R 'set_inode_field /list.csv " + std::string(field) + " " + ahead + "' '" +
                                   stick.Image().string() + "' >/dev/null 2>&1")
                                      .c_str()),
                      0);
        DiskImage backup(stick, dir.path() / ("backup" + tag + ".img"));
        ASSERT_TRUE(stick.PlugAgain(point));
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        ASSERT_GT(st.st_ctime, std::time(nullptr) + 1800) << "its change time ahead of the clock";
        const RunNotes notes(dir.path() / ("notes" + tag));
        ASSERT_TRUE(KilledRun(file, mode));
        const std::string written = ReadFileBytes(file);
        stick.Pull();

        ASSERT_TRUE(backup.Plug(point));
        ExpectLeftWaiting(notes.Folder(), file, OldContents(), "the backup is not the stick");
        backup.Unplug();

        ASSERT_TRUE(stick.PlugAgain(point));
        EXPECT_TRUE(ReadFileBytes(file) == written);
        ExpectTheRunUndone(notes.Folder(), file, true, mode);
        stick.Unplug();
    }
}

// An overlay whose lower layer has no UUID is named by its device number alone, which it may get
// again when mounted anew, while the file the run copied up is numbered anew: nothing proves that
// file changed, nor that it is the run's. The note waits, the file left as it is.
TEST(RunStart, AFileOnAnOverlayWithoutALastingNameIsNotToldChanged) {
    if (!AsRoot()) GTEST_SKIP() << "needs root to mount an overlay";
    TempDir dir;
    const fs::path layers = dir.path() / "layers", merged = dir.path() / "merged";
    const Mount ram("ramfs", layers, "ramfs", 0);
    ASSERT_TRUE(ram.Mounted());
    for (const char* layer : {"lower", "upper", "work"}) fs::create_directories(layers / layer);
    WriteBytes(layers / "lower" / "list.csv", OldContents());
    const std::string options = "lowerdir=" + (layers / "lower").string() + ",upperdir=" + (layers / "upper").string() +
                                ",workdir=" + (layers / "work").string();
    const RunNotes notes(dir.path() / "notes");
    const fs::path file = merged / "list.csv";
    std::string written;
    {
        const Mount overlay("overlay", merged, "overlay", 0, options);
        if (!overlay.Mounted()) GTEST_SKIP() << "no overlay file system here";
        ASSERT_TRUE(KilledRun(file, TLineFile::Mode::Append));
        written = ReadFileBytes(file);
        ASSERT_NE(written, OldContents());
    }
    const Mount again("overlay", merged, "overlay", 0, options);
    ASSERT_TRUE(again.Mounted());
    const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, Outcome::Unreachable);
    EXPECT_TRUE(ReadFileBytes(file) == written) << "left as it is";
    EXPECT_EQ(NotesIn(notes.Folder()).size(), 1u) << "the note waits";
}

// A file on a disk of one mount (a tmpfs, as Debian mounts the temporary folder) went with it when
// it is mounted anew (a reboot): the start says so once, keeps an overwrite's old contents in the
// documents folder and lets the note go; it does not wait for that disk at every start.
TEST(RunStart, AFileOnATmpfsGoesWithItWhenTheTmpfsIsMountedAnew) {
    if (!AsRoot()) GTEST_SKIP() << "needs root to mount a tmpfs";
    const TempHome home;
    TempDir dir;
    struct Case {
        const char* name;
        TLineFile::Mode mode;
        const char* at;  // the file, in the tmpfs
        bool unmade;     // a new file, killed right after it was made
    };
    const Case cases[] = {
        {"an append", TLineFile::Mode::Append, "list.csv", false},
        {"an overwrite", TLineFile::Mode::Create, "list.csv", false},
        {"an overwrite in a folder of its own", TLineFile::Mode::Create, "out/list.csv", false},
        {"a new file noted before it was made", TLineFile::Mode::Append, "out/new.csv", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path ram = dir.path() / ("ram" + std::to_string(n)), file = ram / c.at;
        const RunNotes notes(dir.path() / ("notes" + std::to_string(n++)));
        {
            SmallDisk tmpfs(ram, 8 << 20);
            ASSERT_TRUE(tmpfs.Mounted());
            fs::create_directories(file.parent_path());
            if (c.unmade) {
                ASSERT_TRUE(KilledMaking(file, c.mode));
            } else {
                Lay(file, c.mode);
                ASSERT_TRUE(KilledRun(file, c.mode));
            }
        }
        const SmallDisk again(ram, 8 << 20);
        ASSERT_TRUE(again.Mounted());
        const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, Outcome::Gone);
        EXPECT_EQ(done[0].file, file);
        if (c.mode == TLineFile::Mode::Create) {
            EXPECT_EQ(done[0].kept, home.Documents() / "list（出力前の内容）.csv");
            EXPECT_TRUE(ReadFileBytes(done[0].kept) == OldContents());
            fs::remove(done[0].kept);
        } else {
            EXPECT_TRUE(done[0].kept.empty());
        }
        EXPECT_EQ(Entries(ram), 0u) << "nothing put onto the new tmpfs";
        EXPECT_EQ(Entries(notes.Folder()), 0u) << "the note goes";
        EXPECT_TRUE(RecoverRuns(notes.Folder()).empty()) << "told once";
    }
}

// A note that waits for its file (its folder not there, its disk away) waits no longer than
// kRunWaitLimit from its run's last write: then the start says so once, keeps an overwrite's old
// contents in the documents folder and lets the note go.
TEST(RunStart, ANoteWaitsForItsFileNoLongerThanItsLimit) {
    const TempHome home;
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    for (const TLineFile::Mode mode : {TLineFile::Mode::Append, TLineFile::Mode::Create}) {
        const bool append = mode == TLineFile::Mode::Append;
        SCOPED_TRACE(append ? "an append" : "an overwrite");
        const fs::path folder = dir.path() / (append ? "a" : "o"), file = folder / "list.csv";
        fs::create_directories(folder);
        const fs::path note = KilledRunsNote(file, mode, notes.Folder());
        fs::rename(folder, folder.string() + "-away");
        const auto lastWritten = [&](std::chrono::seconds ago) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - ago.count(), 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, note.c_str(), times, 0), 0);
        };
        lastWritten(kRunWaitLimit - std::chrono::hours(1));
        std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, Outcome::Unreachable) << "within its limit it waits";
        lastWritten(kRunWaitLimit + std::chrono::hours(1));
        done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, Outcome::GivenUp);
        if (append) {
            EXPECT_TRUE(done[0].kept.empty());
        } else {
            EXPECT_EQ(done[0].kept, home.Documents() / "list（出力前の内容）.csv");
            EXPECT_TRUE(ReadFileBytes(done[0].kept) == OldContents());
        }
        EXPECT_EQ(Entries(notes.Folder()), 0u) << "the note goes";
        EXPECT_TRUE(RecoverRuns(notes.Folder()).empty()) << "told once";
    }
}

// On a file system without locks (a network home without a lock service) a run lives while the
// process its note names runs: that number and start time. A killed run whose number a living
// process has now is put back; a run that lives is left to itself.
TEST(RunStart, WithoutLocksARunIsKnownByItsProcessAndItsStartTime) {
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    {
        SCOPED_TRACE("the killed run's number taken by a living process");
        const fs::path file = dir.path() / "taken.csv";
        Lay(file, TLineFile::Mode::Append);
        ASSERT_TRUE(KilledRun(file, TLineFile::Mode::Append, [] { ASSERT_TRUE(RefuseLocks()); }));
        const std::vector<fs::path> found = NotesIn(notes.Folder());
        ASSERT_EQ(found.size(), 1u);
        std::optional<RunNote> note = ReadRunNote(ReadFileBytes(found[0]));
        ASSERT_TRUE(note.has_value());
        ASSERT_NE(note->start, 0u) << "its start noted";
        // This process took its number: the note, and its name, say so.
        note->pid = ::getpid();
        const std::string stem = found[0].stem().string();
        const fs::path taken = notes.Folder() / (process::HostTag() + "-" + std::to_string(::getpid()) +
                                                 stem.substr(stem.rfind('-')) + ".run");
        WriteBytes(taken, RunNoteText(*note));
        ASSERT_EQ(::chmod(taken.c_str(), 0600), 0);
        fs::remove(found[0]);
        EXPECT_EQ(StartApart(notes.Folder(), [] { RefuseLocks(); }), std::vector<int>{Outcome::CutBack});
        EXPECT_TRUE(ReadFileBytes(file) == OldContents());
        EXPECT_EQ(Entries(notes.Folder()), 0u);
    }
    {
        SCOPED_TRACE("a run that lives");
        const fs::path file = dir.path() / "live.csv";
        Lay(file, TLineFile::Mode::Append);
        int ready[2], release[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(release), 0);
        const pid_t run = ::fork();
        if (run == 0) {
            if (!RefuseLocks()) ::_exit(1);
            TLineFile f;
            if (!f.Open(file, TLineFile::Mode::Append)) ::_exit(1);
            for (int i = 0; i < 6000; ++i) f.WriteLine(std::string(99, 'l'));
            (void)!::write(ready[1], "r", 1);
            char c;
            (void)!::read(release[0], &c, 1);
            f.Abandon();
            ::_exit(0);
        }
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        const std::string written = ReadFileBytes(file);
        EXPECT_TRUE(StartApart(notes.Folder(), [] { RefuseLocks(); }).empty()) << "left to the run";
        EXPECT_TRUE(ReadFileBytes(file) == written);
        EXPECT_EQ(NotesIn(notes.Folder()).size(), 1u);
        ASSERT_EQ(::write(release[1], "x", 1), 1);
        int status = 0;
        ::waitpid(run, &status, 0);
        for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(ReadFileBytes(file) == OldContents()) << "the run put its file back";
    }
}

// A disk whose note names it only by what does not last (its device number) is never known again,
// and never known to be another either: the stick may be away, another stick may have its number.
// The note waits as for a disk away, the file left as it is and an overwrite's copy kept in the
// notes folder, until the wait ends; then the copy is kept in the documents folder. A note of
// another disk of a lasting name waits for that disk.
TEST(RunStart, ANoteOfADiskNamedByItsDeviceNumberWaitsUntilItsLimit) {
    const TempHome home;
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    struct Case {
        const char* name;
        TLineFile::Mode mode;
        std::function<std::string(const std::string& now, const fs::path& file)> noted;  // the note's disk
    };
    const auto byDevice = [](const std::string&, const fs::path&) { return std::string("dev 2065"); };
    const auto byItsDeviceNow = [](const std::string&, const fs::path& file) {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0);
        return "dev " + std::to_string(static_cast<unsigned long long>(st.st_dev));
    };
    const Case cases[] = {
        {"an append to a disk noted by its device number", TLineFile::Mode::Append, byDevice},
        {"an overwrite of a disk noted by its device number", TLineFile::Mode::Create, byDevice},
        {"an overwrite of a disk noted by the device number its disk has now", TLineFile::Mode::Create, byItsDeviceNow},
        {"another disk of a lasting name", TLineFile::Mode::Append,
         [](const std::string& now, const fs::path&) {
             std::string other = now;
             other.back() = other.back() == '0' ? '1' : '0';
             return other;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path() / ("list" + std::to_string(n++) + ".csv");
        const fs::path noted = KilledRunsNote(file, c.mode, notes.Folder());
        std::optional<RunNote> note = ReadRunNote(ReadFileBytes(noted));
        ASSERT_TRUE(note.has_value());
        note->disk = c.noted(note->disk, file);
        WriteBytes(noted, RunNoteText(*note));
        const std::string left = ReadFileBytes(file);
        std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, Outcome::Unreachable);
        EXPECT_TRUE(ReadFileBytes(file) == left) << "left as it is";
        EXPECT_EQ(NotesIn(notes.Folder()).size(), 1u) << "the note waits";
        if (c.mode == TLineFile::Mode::Create) {
            EXPECT_EQ(done[0].kept.parent_path(), notes.Folder());
            EXPECT_TRUE(ReadFileBytes(done[0].kept) == OldContents());
        }
        const struct timespec longAgo[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - kRunWaitLimit.count() - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, noted.c_str(), longAgo, 0), 0);
        done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, Outcome::GivenUp);
        EXPECT_TRUE(ReadFileBytes(file) == left) << "left as it is";
        if (c.mode == TLineFile::Mode::Create) {
            EXPECT_EQ(done[0].kept.parent_path(), home.Documents());
            EXPECT_TRUE(ReadFileBytes(done[0].kept) == OldContents());
            fs::remove(done[0].kept);
        }
        EXPECT_EQ(Entries(notes.Folder()), 0u) << "the note goes once told";
    }
}

// A note of another user's, in a notes folder open to everyone, names the file it likes; the start
// takes no path, no name and no file from it. Nothing comes into the user's autostart folder, by a
// rename or by a copy across disks; his copy is neither moved nor read; and where his note took
// the place of a note of the user's, the user's copy is kept in the documents folder.
TEST(RunStart, ANoteOfAnotherUserChoosesNoPathAndNoFile) {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root to make another user's note";
    const TempHome home;
    TempDir dir;
    const fs::path autostart = home.path() / ".config" / "autostart";
    fs::create_directories(autostart);
    const fs::path named = autostart / "z.desktop";
    const std::string his = "[Desktop Entry]\nExec=sh -c 'his program'\n";
    struct Case {
        const char* name;
        bool otherDisk;   // the notes folder on another disk than the autostart folder
        bool inUsersPlace;  // his note in the place of the note of a killed run of the user's
    };
    const Case cases[] = {
        {"his copy, which a rename would take into the autostart folder", false, false},
        {"his copy, which a copy across disks would write there", true, false},
        {"his note in the place of the user's", false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir.path() / ("notes" + std::to_string(n++));
        std::unique_ptr<SmallDisk> disk;
        if (c.otherDisk) {
            disk = std::make_unique<SmallDisk>(folder, 8 << 20);
            ASSERT_TRUE(disk->Mounted());
        }
        fs::create_directories(folder);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        const RunNotes notes(folder);
        fs::path note, copy;
        if (c.inUsersPlace) {
            const fs::path usersFile = dir.path() / ("list" + std::to_string(n) + ".csv");
            WriteBytes(usersFile, OldContents());
            note = KilledOverwrite(usersFile, folder);
            ASSERT_EQ(::chmod(folder.c_str(), 0777), 0) << "open to all again, after the run made it private";
            std::string text = ReadFileBytes(note);
            text.replace(text.rfind(usersFile.string()), usersFile.string().size(), named.string());
            WriteBytes(note, text);
        } else {
            // His note, as a run of the user's machine would write it, and his copy beside it.
            note = folder / (process::HostTag() + "-1-0badcafe.run");
            copy = CopyOf(note);
            RunNote crafted;
            crafted.kind = RunKind::Overwrite;
            crafted.host = process::HostTag();
            crafted.pid = 1;
            crafted.made = true;
            crafted.ino = 12;
            crafted.old = static_cast<off_t>(his.size());
            crafted.copySum = RunSum::Empty();
            crafted.file = named;
            WriteBytes(note, RunNoteText(crafted));
            WriteBytes(copy, his);
        }
        for (const fs::path& p : {note, copy}) {
            if (p.empty()) continue;
            ASSERT_EQ(::chown(p.c_str(), kOtherUserId, kOtherGroupId), 0);
            ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
        }
        const auto accessed = [](const fs::path& p) {
            struct stat st {};
            ::stat(p.c_str(), &st);
            return st.st_atim.tv_sec * 1000000000L + st.st_atim.tv_nsec;
        };
        const long hisCopyRead = copy.empty() ? 0 : accessed(copy);
        const std::vector<RecoveredRun> done = RecoverRuns(folder);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, Outcome::Damaged);
        EXPECT_EQ(done[0].file, note) << "his path is not told as the user's file";
        EXPECT_EQ(Entries(autostart), 0u) << "nothing in the autostart folder";
        if (c.inUsersPlace) {
            EXPECT_EQ(done[0].kept.parent_path(), home.Documents());
            EXPECT_TRUE(ReadFileBytes(done[0].kept) == OldContents()) << "the user's copy is kept";
            fs::remove(done[0].kept);
        } else {
            EXPECT_EQ(Entries(home.Documents()), 0u) << "nothing of his kept as the user's";
            struct stat st {};
            ASSERT_EQ(::stat(copy.c_str(), &st), 0) << "his copy is not moved";
            EXPECT_EQ(st.st_uid, kOtherUserId);
            EXPECT_EQ(accessed(copy), hisCopyRead) << "nor read";
        }
        EXPECT_TRUE(RecoverRuns(folder).empty()) << "told once";
    }
}

// A start in the moment between an overwrite's making its private copy and locking it sees no copy
// of a killed run in it: killed later, the run's file is put back whole. A run whose copy another
// holds locked stops before it changes the file.
TEST(RunStart, ACopyIsLockedBeforeAnyStartSeesIt) {
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    // Does what it is given right after a copy is made in the notes folder, before the run has it.
    class AfterMakingCopy final : public FileOpener {
    public:
        AfterMakingCopy(fs::path folder, std::function<void(const fs::path&)> then)
            : folder_(std::move(folder)), then_(std::move(then)) {
            FileOpener::Install(this);
        }
        int Open(const fs::path& file, int flags, mode_t mode) override {
            const int fd = FileOpener::System().Open(file, flags, mode);
            if (fd >= 0 && (flags & O_CREAT) && file.parent_path() == folder_ &&
                file.filename().string().find(".old") != std::string::npos)
                then_(file);
            return fd;
        }

    private:
        fs::path folder_;
        std::function<void(const fs::path&)> then_;
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path& copy)> then;
        bool runs;  // the run goes on (and is killed); else it stops at once
    };
    const Case cases[] = {
        {"a start in the moment", [&](const fs::path&) { RecoverRuns(notes.Folder()); }, true},
        {"the copy locked by another",
         [](const fs::path& copy) {
             const int fd = ::open(copy.c_str(), O_RDONLY);
             struct flock lock {};
             lock.l_type = F_RDLCK;
             lock.l_whence = SEEK_SET;
             (void)::fcntl(fd, F_OFD_SETLK, &lock);  // held until the process ends
         },
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path() / ("list" + std::to_string(n++) + ".csv");
        Lay(file, TLineFile::Mode::Create);
        EXPECT_EQ(KilledRun(file, TLineFile::Mode::Create, [&] { new AfterMakingCopy(notes.Folder(), c.then); }), c.runs);
        if (!c.runs) {
            EXPECT_TRUE(ReadFileBytes(file) == OldContents()) << "untouched";
            EXPECT_EQ(NotesIn(notes.Folder()).size(), 0u);
            continue;
        }
        const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, Outcome::Restored);
        EXPECT_TRUE(ReadFileBytes(file) == OldContents());
        EXPECT_EQ(NotesIn(notes.Folder()).size(), 0u);
    }
}

// A copy the start cannot trust under a note it trusts: where its checksum proves it (made 0644 by
// a restore tool, a second name from a snapshot) the file is put back from it; otherwise the start
// tells it once, keeps a copy of the user's own beside the file, and leaves another user's file and
// what a link names alone.
TEST(RunStart, ACopyIsUsedOnlyWhereItsChecksumProvesIt) {
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    struct Case {
        const char* name;
        std::function<void(const fs::path& copy)> change;
        Outcome outcome;
        bool keptBeside;  // a copy of the user's, kept beside the file
        bool stays;       // the copy's name stays in the notes folder (another's file, a link)
        bool needsRoot = false;  // gives the copy to another user
    };
    const fs::path elsewhere = dir.path() / "elsewhere.old";
    const Case cases[] = {
        {"made 0644", [](const fs::path& copy) { ::chmod(copy.c_str(), 0644); }, Outcome::Restored, false, false},
        {"a second name from a snapshot",
         [&](const fs::path& copy) { fs::create_hard_link(copy, dir.path() / "snapshot.old"); }, Outcome::Restored, false, false},
        {"cut short", [](const fs::path& copy) { fs::resize_file(copy, fs::file_size(copy) / 2); }, Outcome::Damaged, true, false},
        {"another user's", [](const fs::path& copy) { ASSERT_EQ(::chown(copy.c_str(), kOtherUserId, kOtherGroupId), 0); },
         Outcome::Damaged, false, true, true},
        {"a link to a file elsewhere",
         [&](const fs::path& copy) {
             fs::rename(copy, elsewhere);
             fs::create_symlink(elsewhere, copy);
         },
         Outcome::Damaged, false, true},
    };
    RowsLeftOut rows;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !rows.AsRoot(c.name)) continue;
        const fs::path file = dir.path() / ("list" + std::to_string(n++) + ".csv");
        WriteBytes(file, OldContents());
        const fs::path note = KilledOverwrite(file, notes.Folder());
        c.change(CopyOf(note));
        const std::string left = ReadFileBytes(file);
        const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, c.outcome);
        EXPECT_TRUE(ReadFileBytes(file) == (c.outcome == Outcome::Restored ? OldContents() : left));
        if (c.keptBeside) {
            EXPECT_EQ(done[0].kept.parent_path(), file.parent_path());
            EXPECT_TRUE(fs::exists(done[0].kept));
        } else if (c.outcome != Outcome::Restored) {
            EXPECT_TRUE(done[0].kept.empty()) << "nothing of another's is kept as the user's";
        }
        EXPECT_TRUE(RecoverRuns(notes.Folder()).empty()) << "told once";
        EXPECT_EQ(NotesIn(notes.Folder()).size(), 0u);
        EXPECT_EQ(fs::is_symlink(CopyOf(note)) || fs::exists(CopyOf(note)), c.stays);
        fs::remove(CopyOf(note));
        if (fs::exists(elsewhere)) {
            EXPECT_TRUE(ReadFileBytes(elsewhere) == OldContents()) << "what the link names stays";
        }
        if (!done[0].kept.empty()) fs::remove(done[0].kept);
    }
    EXPECT_TRUE(ReadFileBytes(dir.path() / "snapshot.old") == OldContents()) << "the snapshot keeps its name";
    if (rows.Any()) GTEST_SKIP() << rows.Said();
}

// A start killed while it keeps a copy on another disk than the notes folder leaves no cut copy
// under a name the user reads as the old contents; the next start keeps the whole one, once.
TEST(RunStart, AStartKilledWhileItKeepsACopyOnAnotherDiskLeavesNoCutCopy) {
    if (!AsRoot()) GTEST_SKIP() << "needs root to mount the notes' disk";
    const TempHome home;
    TempDir dir;
    const SmallDisk disk(dir.path() / "notes", 8 << 20);
    ASSERT_TRUE(disk.Mounted());
    const RunNotes notes(dir.path() / "notes");
    const fs::path file = dir.path() / "list.csv";
    WriteBytes(file, OldContents());
    const fs::path note = KilledOverwrite(file, notes.Folder());
    ASSERT_EQ(::chmod(note.c_str(), 0644), 0) << "a note the start cannot trust: its copy is kept";
    // Killed by a file size limit half-way through the copy.
    const pid_t start = ::fork();
    if (start == 0) {
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = OldContents().size() / 2;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
        RecoverRuns(notes.Folder());
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(start, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "killed while it copies";
    // Every file a user sees (none hidden) that is named as the old contents holds them whole.
    const auto kept = [&] {
        std::vector<fs::path> found;
        for (const fs::path& folder : {dir.path(), home.Documents()})
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().filename().string().find("（出力前の内容") != std::string::npos &&
                    e.path().filename().string().front() != '.')
                    found.push_back(e.path());
        return found;
    };
    for (const fs::path& k : kept()) EXPECT_TRUE(ReadFileBytes(k) == OldContents()) << k;
    const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, Outcome::Damaged);
    ASSERT_EQ(kept().size(), 1u) << "one copy, named once";
    EXPECT_EQ(kept()[0], done[0].kept);
    EXPECT_TRUE(ReadFileBytes(done[0].kept) == OldContents());
    EXPECT_EQ(Entries(notes.Folder()), 0u);
}

// A machine is its whole host name with its machine id: a run killed on a machine named "___" is
// put back by that machine's next start; one killed on desktop-kawasaki-sales-team-01 is left by
// the start of desktop-kawasaki-sales-team-02, which cannot know whether it still runs.
TEST(RunStart, AMachineIsKnownByItsWholeName) {
    if (!HolderOnMachine::Possible()) GTEST_SKIP() << "needs root and the run holder for a second UTS namespace";
    TempDir dir;
    const fs::path notes = dir.path() / "notes";
    struct Case {
        const char* writer;
        const char* start;
        Outcome outcome;
    };
    const Case cases[] = {
        {"___", "___", Outcome::Restored},
        {"desktop-kawasaki-sales-team-01", "desktop-kawasaki-sales-team-02", Outcome::OtherHost},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.writer) + " and " + c.start);
        const fs::path file = dir.path() / ("list" + std::to_string(n++) + ".csv");
        Lay(file, TLineFile::Mode::Create);
        {
            HolderOnMachine run(c.writer, {file.string(), notes.string()});
            EXPECT_EQ(run.Line(), "ready " + std::string(c.writer) + "\n");
            run.Kill();
        }
        HolderOnMachine start(c.start, {"--start", notes.string()});
        EXPECT_EQ(start.Rest(), std::to_string(static_cast<int>(c.outcome)) + "\n");
        EXPECT_EQ(ReadFileBytes(file) == OldContents(), c.outcome == Outcome::Restored);
        for (const auto& e : fs::directory_iterator(notes)) fs::remove(e.path());
    }
}

// A start stopped before it has told a run (a kill, a log-out while its message is shown) leaves
// the run to the next start, which tells it, and where its old contents were kept: the copy is
// kept once and named, whether the start before moved it, or had copied it whole onto another disk
// and not yet dropped its own.
TEST(RunStart, AStartStoppedBeforeItTellsLeavesTheRunToTheNext) {
    const TempHome home;
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    struct Case {
        const char* name;
        TLineFile::Mode mode;
        std::function<void(const fs::path& file, const fs::path& note)> after;  // after the run's kill
        Outcome outcome;
        bool keptBeside;  // the old contents kept beside the file, else in the documents folder, else none
        bool keptInDocuments;
    };
    const Case cases[] = {
        {"an append put back", TLineFile::Mode::Append, nullptr, Outcome::CutBack, false, false},
        {"an overwrite put back", TLineFile::Mode::Create, nullptr, Outcome::Restored, false, false},
        {"an overwrite left, its copy kept beside the file", TLineFile::Mode::Create,
         [](const fs::path& file, const fs::path&) { std::ofstream(file, std::ios::binary | std::ios::app) << "x"; },
         Outcome::Left, true, false},
        {"a damaged note, its copy kept in the documents folder", TLineFile::Mode::Create,
         [](const fs::path&, const fs::path& note) { ::chmod(note.c_str(), 0644); }, Outcome::Damaged, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path() / ("list" + std::to_string(n++) + ".csv");
        const fs::path note = KilledRunsNote(file, c.mode, notes.Folder());
        if (c.after) c.after(file, note);
        const std::string before = ReadFileBytes(file);
        // The start, killed as it is about to tell its first run.
        EXPECT_TRUE(KilledAfter([&] { RecoverRuns(notes.Folder(), [](const RecoveredRun&) { ::raise(SIGKILL); }); }));
        const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u) << "the next start tells it";
        EXPECT_EQ(done[0].outcome, c.outcome);
        EXPECT_TRUE(ReadFileBytes(file) == (c.outcome == Outcome::Left || c.outcome == Outcome::Damaged ? before : OldContents()));
        if (c.keptBeside || c.keptInDocuments) {
            EXPECT_EQ(done[0].kept.parent_path(), c.keptBeside ? file.parent_path() : home.Documents());
            EXPECT_TRUE(ReadFileBytes(done[0].kept) == OldContents()) << "named where it was kept";
        } else {
            EXPECT_TRUE(done[0].kept.empty());
        }
        EXPECT_EQ(Entries(home.Documents()), c.keptInDocuments ? 1u : 0u) << "kept once";
        EXPECT_EQ(Entries(notes.Folder()), 0u);
        EXPECT_TRUE(RecoverRuns(notes.Folder()).empty()) << "told once";
        if (!done[0].kept.empty()) fs::remove(done[0].kept);
    }
    {
        SCOPED_TRACE("a damaged note's copy copied whole onto another disk, its own not yet dropped");
        if (!AsRoot()) GTEST_SKIP() << "its last row needs root to mount the notes' disk";
        const SmallDisk disk(dir.path() / "far", 8 << 20);
        ASSERT_TRUE(disk.Mounted());
        const RunNotes far(dir.path() / "far");
        const fs::path note = KilledRunsNote(dir.path() / "far.csv", TLineFile::Mode::Create, far.Folder());
        ::chmod(note.c_str(), 0644);
        // The start kept the copy on another disk, and is killed as it tells: then the copy, with
        // its note, is put back as it stood before the copy's own name went.
        EXPECT_TRUE(KilledAfter([&] { RecoverRuns(far.Folder(), [](const RecoveredRun&) { ::raise(SIGKILL); }); }));
        ASSERT_EQ(Entries(home.Documents()), 1u);
        const fs::path kept = fs::directory_iterator(home.Documents())->path();
        fs::copy_file(kept, CopyOf(note));
        ::chmod(CopyOf(note).c_str(), 0600);
        const std::vector<RecoveredRun> done = RecoverRuns(far.Folder());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].outcome, Outcome::Damaged);
        EXPECT_EQ(done[0].kept, kept) << "named where it was kept";
        EXPECT_EQ(Entries(home.Documents()), 1u) << "kept once";
        EXPECT_EQ(Entries(far.Folder()), 0u);
    }
}

// Nothing at a noted name is opened but the file the run wrote: not a FIFO (an open may wait, or
// take another program's data), nor a device (an open may rewind a tape or take a terminal), nor
// another user's file; nor anything of the kind named as a copy that no note names. Each is left
// where it is.
TEST(RunStart, NothingButTheNotedFileIsOpenedAtANotedName) {
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    struct Case {
        const char* name;
        // Puts the thing in place after the killed run (noted at file) and says what the start
        // must not open.
        std::function<fs::path(const fs::path& file)> place;
        std::optional<Outcome> outcome;  // none: no run told
        bool unmade = false;
        bool needsRoot = false;
    };
    const auto fifoAt = [](const fs::path& at) {
        std::error_code ec;
        fs::remove(at, ec);
        EXPECT_EQ(::mkfifo(at.c_str(), 0600), 0);
        return at;
    };
    const fs::path fifo = dir.path() / "elsewhere.fifo";
    const Case cases[] = {
        {"a FIFO at an appended file's name", [&](const fs::path& file) { return fifoAt(file); }, Outcome::Left},
        {"a link to a FIFO at an appended file's name",
         [&](const fs::path& file) {
             fifoAt(fifo);
             fs::remove(file);
             fs::create_symlink(fifo, file);
             return fifo;
         },
         Outcome::Left},
        {"a FIFO where a new file was made", [&](const fs::path& file) { return fifoAt(file); }, Outcome::Left, true},
        {"a device at an appended file's name",
         [&](const fs::path& file) {
             fs::remove(file);
             EXPECT_EQ(::mknod(file.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
             return file;
         },
         Outcome::Left, false, true},
        {"a FIFO named as a copy no note names",
         [&](const fs::path&) {
             for (const fs::path& note : NotesIn(notes.Folder())) fs::remove(note);
             return fifoAt(notes.Folder() / (process::HostTag() + "-1-0badcafe.old"));
         },
         std::nullopt},
        {"another user's file named as a copy no note names",
         [&](const fs::path&) {
             for (const fs::path& note : NotesIn(notes.Folder())) fs::remove(note);
             const fs::path his = notes.Folder() / (process::HostTag() + "-1-0badcafe.old");
             WriteBytes(his, "his\r\n");
             EXPECT_EQ(::chown(his.c_str(), kOtherUserId, kOtherGroupId), 0);
             return his;
         },
         std::nullopt, false, true},
    };
    RowsLeftOut rows;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !rows.AsRoot(c.name)) continue;
        const fs::path file = dir.path() / ("list" + std::to_string(n++) + ".csv");
        if (c.unmade) {
            ASSERT_TRUE(KilledMaking(file, TLineFile::Mode::Append));
        } else {
            Lay(file, TLineFile::Mode::Append);
            ASSERT_TRUE(KilledRun(file, TLineFile::Mode::Append));
        }
        const fs::path thing = c.place(file);
        OpenWatch watch;
        ASSERT_TRUE(watch.Watch(thing));
        const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        if (!c.outcome) {
            EXPECT_TRUE(done.empty());
        } else {
            ASSERT_EQ(done.size(), 1u);
            EXPECT_EQ(done[0].outcome, *c.outcome);
        }
        EXPECT_EQ(watch.Opened().count(thing), 0u) << "never opened";
        struct stat st {};
        EXPECT_EQ(::lstat(thing.c_str(), &st), 0) << "left where it is";
        // The watch sees an open where there is one.
        const int fd = ::open(thing.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        EXPECT_EQ(watch.Opened().count(thing), fd >= 0 ? 1u : 0u);
        for (const auto& e : fs::directory_iterator(notes.Folder())) fs::remove(e.path());
        std::error_code ec;
        fs::remove(thing, ec);
        fs::remove(file, ec);
    }
    if (rows.Any()) GTEST_SKIP() << rows.Said();
}


// Waits until the clock has passed the change time st shows: a change after this shows a later one,
// as a copy of a disk made a moment before a run shows an earlier one than the run gives.
void PastChangeOf(const struct stat& st) {
    struct timespec now {};
    do ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    while (now.tv_sec < st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec <= st.st_ctim.tv_nsec));
}

// Old contents of a few pages, for the tests that kill a run or a start at each of its calls.
const std::string& FewPages() {
    static const std::string old = OldContents().substr(0, 3 * 4096 + 100);
    return old;
}

// Where the tests that kill at each call keep their files: a tmpfs where it can be mounted, whose
// syncs cost nothing, else the temporary folder.
class QuickFolder {
public:
    explicit QuickFolder(const fs::path& folder) : path_(folder) {
        if (AsRoot()) disk_ = std::make_unique<SmallDisk>(folder, 64 << 20);
        fs::create_directories(folder);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    std::unique_ptr<SmallDisk> disk_;
};

// The names a user sees in folder (a temporary a kill left behind is hidden).
std::size_t Shown(const fs::path& folder) {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder)) n += e.path().filename().string().front() != '.';
    return n;
}

// A run killed at each system call of its beginning and its first write leaves either no note or a
// note that a copy of the disk made just before the run cannot satisfy: the change time it notes
// for the file (for a new file, its folder's) is later than any such copy shows, from the first
// point at which the note is there, before the first byte (or name) changes. And from each point
// the next start puts the file back whole.
TEST(RunStart, NoKillPointLeavesANoteThatACopyOfTheDiskFromBeforeSatisfies) {
    if (!Traceable()) GTEST_SKIP() << "the system lets no child process be traced";
    TempDir temp;
    const QuickFolder dir(temp.path() / "quick");
    const RunNotes notes(dir.path() / "notes");
    ASSERT_TRUE(TLineFile::MakeRunNotes(notes.Folder()).Usable());
    struct Case {
        const char* name;
        TLineFile::Mode mode;
        bool there;  // the file is there before the run
    };
    const Case cases[] = {
        {"an append", TLineFile::Mode::Append, true},
        {"an overwrite", TLineFile::Mode::Create, true},
        {"a new file", TLineFile::Mode::Append, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir.path() / ("out" + std::to_string(n++)), file = folder / "list.csv";
        fs::create_directories(folder);
        int points = 0;
        for (int call = 1;; ++call) {
            for (const fs::path& f : {folder, notes.Folder()})
                for (const auto& e : fs::directory_iterator(f)) fs::remove(e.path());
            if (c.there) {
                WriteBytes(file, FewPages());
                if (c.mode == TLineFile::Mode::Create) fs::create_hard_link(file, folder / "second.csv");
            }
            struct stat before {}, folderBefore {};
            ::stat(file.c_str(), &before);
            ASSERT_EQ(::stat(folder.c_str(), &folderBefore), 0);
            PastChangeOf(before);
            PastChangeOf(folderBefore);
            const bool killed = KilledAtCall(call, [&] {
                TLineFile f;
                if (!f.Open(file, c.mode)) ::_exit(1);
                for (int i = 0; i < 3000; ++i) f.WriteLine(std::string(99, 'k'));  // a first write
                ::_exit(0);
            });
            if (!killed) break;
            ++points;
            SCOPED_TRACE("killed at system call " + std::to_string(call));
            const std::vector<fs::path> found = NotesIn(notes.Folder());
            ASSERT_LE(found.size(), 1u);
            if (!found.empty()) {
                const std::optional<RunNote> note = ReadRunNote(ReadFileBytes(found[0]));
                ASSERT_TRUE(note.has_value()) << "a note is whole at every point";
                if (c.there)
                    EXPECT_GT(note->changed, RunChangeTime(before.st_ctim));
                else
                    EXPECT_GT(note->folderChanged, RunChangeTime(folderBefore.st_ctim));
            }
            for (const RecoveredRun& r : RecoverRuns(notes.Folder()))
                EXPECT_EQ(r.outcome, c.there ? PutBack(c.mode) : Outcome::Removed);
            if (c.there) {
                EXPECT_TRUE(ReadFileBytes(file) == FewPages()) << "put back whole";
            } else {
                EXPECT_FALSE(fs::exists(file));
            }
            EXPECT_EQ(Shown(notes.Folder()), 0u);
        }
        EXPECT_GT(points, 20) << "a kill at each call of the run's beginning";
    }
}

// A start killed at any system call while it puts back an overwrite noted in the build before's
// layout leaves the next start able to finish it: the file's old contents back whole, told as put
// back, never as changed since the run.
TEST(RunStart, AStartKilledWhileItPutsBackANoteOfTheBuildBeforeLeavesItToTheNext) {
    if (!Traceable()) GTEST_SKIP() << "the system lets no child process be traced";
    TempDir temp;
    const QuickFolder dir(temp.path() / "quick");
    const RunNotes notes(dir.path() / "notes");
    const fs::path file = dir.path() / "over.csv";
    int points = 0;
    for (int call = 1;; ++call) {
        WriteBytes(file, FewPages());
        fs::create_hard_link(file, file.string() + ".link");
        ASSERT_TRUE(KilledAfter([&] {
            TLineFile f;
            if (!f.Open(file, TLineFile::Mode::Create)) ::_exit(1);
            for (int i = 0; i < 3000; ++i) f.WriteLine(std::string(99, 'k'));  // a first write
            ::raise(SIGKILL);
        }));
        const std::vector<fs::path> found = NotesIn(notes.Folder());
        ASSERT_EQ(found.size(), 1u);
        const fs::path noted = found[0];
        const std::optional<RunNote> note = ReadRunNote(ReadFileBytes(noted));
        ASSERT_TRUE(note.has_value());
        WriteBytes(noted, PreviousLayoutNote(*note, noted));
        ASSERT_TRUE(ReadPreviousRunNote(ReadFileBytes(noted)).has_value());
        const bool killed = KilledAtCall(call, [&] { RecoverRuns(notes.Folder()); });
        SCOPED_TRACE("the start killed at system call " + std::to_string(call));
        for (const RecoveredRun& r : RecoverRuns(notes.Folder())) EXPECT_EQ(r.outcome, Outcome::Restored);
        EXPECT_TRUE(ReadFileBytes(file) == FewPages()) << "its old contents whole";
        EXPECT_EQ(Shown(notes.Folder()), 0u);
        for (const auto& e : fs::directory_iterator(notes.Folder())) fs::remove(e.path());
        fs::remove(file.string() + ".link");
        if (!killed) break;
        ++points;
    }
    EXPECT_GT(points, 20) << "a kill at each call of the start";
}

// A note of the build before's layout sums none of its values: one whose old length disagrees with
// what is there (an append's old length not where its bytes begin, an overwrite's not its copy's
// length), by any bit of it flipped, is refused as damaged; the file is left as the kill left it,
// never cut at another length or lengthened, and an overwrite's copy kept in the documents folder.
TEST(RunStart, ANoteOfTheBuildBeforeWhoseOldLengthDisagreesIsRefused) {
    const TempHome home;
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    for (const TLineFile::Mode mode : {TLineFile::Mode::Append, TLineFile::Mode::Create}) {
        const bool append = mode == TLineFile::Mode::Append;
        SCOPED_TRACE(append ? "an append" : "an overwrite");
        const fs::path file = dir.path() / (append ? "append.csv" : "over.csv");
        const fs::path noted = KilledRunsNote(file, mode, notes.Folder());
        const std::optional<RunNote> note = ReadRunNote(ReadFileBytes(noted));
        ASSERT_TRUE(note.has_value());
        const std::string whole = PreviousLayoutNote(*note, noted), left = ReadFileBytes(file);
        const std::string copy = append ? std::string() : ReadFileBytes(CopyOf(noted));
        const std::string value = "\nold " + std::to_string(note->old) + "\n";
        const std::size_t at = whole.find(value);
        ASSERT_NE(at, std::string::npos);
        int flips = 0;
        for (std::size_t digit = at + 5; digit < at + value.size() - 1; ++digit) {
            for (int bit = 0; bit < 8; ++bit, ++flips) {
                SCOPED_TRACE("bit " + std::to_string(bit) + " of the old length's digit " + std::to_string(digit - at - 4));
                std::string text = whole;
                text[digit] = static_cast<char>(text[digit] ^ (1 << bit));
                WriteBytes(noted, text);
                ::chmod(noted.c_str(), 0600);
                if (!append) {
                    WriteBytes(CopyOf(noted), copy);
                    ::chmod(CopyOf(noted).c_str(), 0600);
                }
                WriteBytes(file, left);  // in place: the same file
                const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
                ASSERT_EQ(done.size(), 1u);
                EXPECT_EQ(done[0].outcome, Outcome::Damaged);
                EXPECT_TRUE(ReadFileBytes(file) == left) << "left as the kill left it";
                if (!append) {
                    EXPECT_TRUE(ReadFileBytes(done[0].kept) == OldContents()) << "its copy kept";
                    fs::remove(done[0].kept);
                }
                EXPECT_EQ(Entries(notes.Folder()), 0u);
            }
        }
        EXPECT_GE(flips, 40);
    }
}


// A noted file on a share whose server has gone (its FUSE daemon stopped) is not waited on: the
// start tells it out of reach within the time a mount is asked for, and the note stays; the share
// answering again, the file is put back. Run in mounts of its own by RunStart.InMountsOfItsOwn.
TEST(RunStart, AFileOnAShareThatDoesNotAnswerIsNotWaitedOn) {
    if (!InMountsOfItsOwn()) GTEST_SKIP() << "run by RunStart.InMountsOfItsOwn";
    TempDir dir;
    const fs::path image = dir.path() / "share.img";
    ASSERT_TRUE(MakeFatImage(image));
    FuseMount share(image, dir.path() / "share", "sshfs", true);
    ASSERT_TRUE(share.Mounted());
    const fs::path file = dir.path() / "share" / "list.csv";
    WriteBytes(file, OldContents());
    const RunNotes notes(dir.path() / "notes");
    ASSERT_TRUE(KilledRun(file, TLineFile::Mode::Append));
    share.StopAnswering();
    const auto begun = std::chrono::steady_clock::now();
    std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
    EXPECT_LT(std::chrono::steady_clock::now() - begun, kMountAnswerLimit + std::chrono::seconds(2));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, Outcome::Unreachable);
    EXPECT_EQ(NotesIn(notes.Folder()).size(), 1u) << "the note stays";
    share.AnswerAgain();
    done = RecoverRuns(notes.Folder());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, Outcome::CutBack);
    EXPECT_TRUE(ReadFileBytes(file) == OldContents());
}

// The test above in a run of this program of its own, in a mount namespace of its own; where the
// start waits on the share it is ended after a minute, and fails.
TEST(RunStart, InMountsOfItsOwn) {
    if (InMountsOfItsOwn()) GTEST_SKIP() << "the run inside";
    if (const std::string why = WhyNoMountsOfItsOwn(); !why.empty()) GTEST_SKIP() << why;
    const int run = RunInMountsOfItsOwn("RunStart.AFileOnAShareThatDoesNotAnswerIsNotWaitedOn", std::chrono::seconds(60));
    EXPECT_NE(run, -1) << "the start's repair hung on a share that does not answer";
    EXPECT_EQ(run, 0) << "the run in mounts of its own failed (its output is above)";
}

// A process namespace of its own with its own /proc, as a sandbox or a container has: body runs in
// it as its process number skip + 2 (its first process, which mounts the /proc, makes skip processes
// that end at once before it), and the namespace lives on after body until the pipe hold (where
// given) is closed at its writing end. In a child of this process, whose number is returned; its
// exit code is body's. Needs root.
pid_t InPidSpaceOfItsOwn(int skip, const int* hold, const std::function<int()>& body) {
    const pid_t outer = ::fork();
    if (outer != 0) return outer;
    if (hold) ::close(hold[1]);
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        ::_exit(120);
    const pid_t first = ::fork();
    if (first == 0) {
        if (::mount("proc", "/proc", "proc", 0, nullptr) != 0) ::_exit(121);
        for (int i = 0; i < skip; ++i) {
            const pid_t gone = ::fork();
            if (gone == 0) ::_exit(0);
            ::waitpid(gone, nullptr, 0);
        }
        const pid_t run = ::fork();
        if (run == 0) ::_exit(body());
        int status = 0;
        ::waitpid(run, &status, 0);
        char c;
        while (hold && ::read(hold[0], &c, 1) > 0) {
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 122);
    }
    int status = 0;
    ::waitpid(first, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 123);
}

int ExitCode(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// On a file system without locks, a run in a process namespace of its own (a sandboxed copy of the
// program, a container sharing the home, the host name and the machine id) is known by its number
// in that namespace: a start that looks into it (from the namespace above) finds whether it runs,
// and a start that cannot (in a namespace beside it) cannot prove it ended and leaves it alone, its
// file and its copy whole, even where the copy's note is not there yet. A run killed there while
// its namespace lives is put back by a start that looks into it.
TEST(RunStart, ARunInAnotherProcessNamespaceIsLeftAloneUnlessItCanBeProvenEnded) {
    if (!AsRoot()) GTEST_SKIP() << "needs root for process namespaces of their own";
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    ASSERT_TRUE(TLineFile::MakeRunNotes(notes.Folder()).Usable());
    // The next start beside the run's namespace, in one of its own where no process has the run's
    // number: the runs it told of.
    const auto startBeside = [&] {
        return ExitCode(InPidSpaceOfItsOwn(0, nullptr, [&] {
            if (!RefuseLocks()) return 100;
            return static_cast<int>(RecoverRuns(notes.Folder()).size());
        }));
    };
    {
        SCOPED_TRACE("a run that lives");
        const fs::path file = dir.path() / "live.csv";
        Lay(file, TLineFile::Mode::Create);
        int ready[2], release[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(release), 0);
        const pid_t run = InPidSpaceOfItsOwn(1, nullptr, [&] {
            ::close(release[1]);
            if (!RefuseLocks()) return 1;
            TLineFile f;
            if (!f.Open(file, TLineFile::Mode::Create)) return 1;
            for (int i = 0; i < 6000; ++i) f.WriteLine(std::string(99, 'l'));
            (void)!::write(ready[1], "r", 1);
            char c;
            (void)!::read(release[0], &c, 1);
            f.Abandon();
            return f.LastProblem() == TLineFile::Problem::None ? 0 : 3;
        });
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        const std::string written = ReadFileBytes(file);
        const std::vector<fs::path> found = NotesIn(notes.Folder());
        ASSERT_EQ(found.size(), 1u);
        const std::string copy = ReadFileBytes(CopyOf(found[0]));
        EXPECT_TRUE(copy == OldContents());
        EXPECT_TRUE(StartApart(notes.Folder(), [] { RefuseLocks(); }).empty()) << "the start above finds it running";
        EXPECT_EQ(startBeside(), 0) << "the start beside cannot prove it ended";
        // Its copy as it is while its note is not there yet.
        const fs::path away = notes.Folder() / ".away";
        fs::rename(found[0], away);
        EXPECT_EQ(startBeside(), 0);
        fs::rename(away, found[0]);
        EXPECT_TRUE(ReadFileBytes(file) == written) << "its file whole";
        EXPECT_TRUE(ReadFileBytes(CopyOf(found[0])) == copy) << "its copy kept";
        ASSERT_EQ(::write(release[1], "x", 1), 1);
        EXPECT_EQ(ExitCode(run), 0) << "the run put its file back itself";
        for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
        EXPECT_TRUE(ReadFileBytes(file) == OldContents());
        EXPECT_EQ(Shown(notes.Folder()), 0u);
    }
    {
        SCOPED_TRACE("a run killed while its namespace lives");
        const fs::path file = dir.path() / "killed.csv";
        Lay(file, TLineFile::Mode::Create);
        int hold[2];
        ASSERT_EQ(::pipe(hold), 0);
        const pid_t run = InPidSpaceOfItsOwn(1, hold, [&] {
            if (!RefuseLocks()) return 1;
            TLineFile f;
            if (!f.Open(file, TLineFile::Mode::Create)) return 1;
            for (int i = 0; i < 6000; ++i) f.WriteLine(std::string(99, 'k'));
            ::raise(SIGKILL);
            return 1;
        });
        // Killed once its note is there.
        for (int i = 0; i < 2000 && NotesIn(notes.Folder()).empty(); ++i) ::usleep(1000);
        ASSERT_EQ(NotesIn(notes.Folder()).size(), 1u);
        EXPECT_EQ(startBeside(), 0) << "the start beside cannot prove it ended";
        // The start above proves it ended once it is gone from its namespace's processes.
        std::vector<int> done;
        for (int i = 0; i < 2000 && (done = StartApart(notes.Folder(), [] { RefuseLocks(); })).empty(); ++i) ::usleep(1000);
        EXPECT_EQ(done, std::vector<int>{Outcome::Restored});
        EXPECT_TRUE(ReadFileBytes(file) == OldContents());
        ::close(hold[1]);
        ExitCode(run);
        ::close(hold[0]);
        EXPECT_EQ(Shown(notes.Folder()), 0u);
    }
}

// On a file system without locks, a run in a time namespace of its own whose boot time is a day
// ahead of the host's (a container's, a process restored from a checkpoint): /proc tells its start
// time moved by that day to the run, not to a start in the host's namespace. The start finds the
// run running and leaves it whole, and the run, abandoned, puts its file back itself.
TEST(RunStart, ARunInATimeNamespaceOfItsOwnIsLeftWhole) {
    if (!AsRoot()) GTEST_SKIP() << "needs root for a time namespace of its own";
    if (::access("/proc/self/timens_offsets", R_OK) != 0) GTEST_SKIP() << "no time namespaces here";
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    ASSERT_TRUE(TLineFile::MakeRunNotes(notes.Folder()).Usable());
    const fs::path file = dir.path() / "live.csv";
    Lay(file, TLineFile::Mode::Append);
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t outer = ::fork();
    if (outer == 0) {
        ::close(release[1]);
        // The namespace's offsets are set before its first process enters it.
        if (::unshare(CLONE_NEWTIME) != 0) ::_exit(120);
        const int offsets = ::open("/proc/self/timens_offsets", O_WRONLY | O_CLOEXEC);
        const std::string dayAhead = "boottime 86400 0\n";
        if (offsets < 0 || ::write(offsets, dayAhead.data(), dayAhead.size()) != static_cast<ssize_t>(dayAhead.size()))
            ::_exit(121);
        ::close(offsets);
        const pid_t run = ::fork();
        if (run == 0) {
            if (!RefuseLocks()) ::_exit(1);
            TLineFile f;
            if (!f.Open(file, TLineFile::Mode::Append)) ::_exit(1);
            for (int i = 0; i < 6000; ++i) f.WriteLine(std::string(99, 'l'));
            (void)!::write(ready[1], "r", 1);
            char c;
            (void)!::read(release[0], &c, 1);
            f.Abandon();
            ::_exit(f.LastProblem() == TLineFile::Problem::None ? 0 : 3);
        }
        ::_exit(ExitCode(run));
    }
    ::close(ready[1]);
    ::close(release[0]);
    char c = 0;
    const bool started = ::read(ready[0], &c, 1) == 1;
    if (!started) {
        ::close(release[1]);
        const int code = ExitCode(outer);
        ::close(ready[0]);
        if (code == 120 || code == 121) GTEST_SKIP() << "the system makes no time namespace here";
        FAIL() << "the run did not begin (" << code << ")";
    }
    const std::string written = ReadFileBytes(file);
    EXPECT_TRUE(StartApart(notes.Folder(), [] { RefuseLocks(); }).empty()) << "left to the run";
    EXPECT_TRUE(ReadFileBytes(file) == written) << "its file whole";
    EXPECT_EQ(NotesIn(notes.Folder()).size(), 1u);
    ASSERT_EQ(::write(release[1], "x", 1), 1);
    EXPECT_EQ(ExitCode(outer), 0) << "the run put its file back itself";
    ::close(release[1]);
    ::close(ready[0]);
    EXPECT_TRUE(ReadFileBytes(file) == OldContents());
    EXPECT_EQ(Shown(notes.Folder()), 0u);
}

// A disk that stops as the run first changes its file (a power cut; an error that turns the disk
// read-only, its journal cut off there, as ext4's errors=remount-ro does) keeps what its device
// held then: a copy of its image taken at that moment, its journal committed no further (commit
// once in ten minutes), plugged in again in its place. The notes' disk so stopped holds the note
// and the copy under their names, whole, and the reach the emptying left: the emptied file is put
// back. The file's disk so stopped holds the file as it was before the run, known as the run's
// own (its change time marked there before the note was put), and the note is simply finished:
// never waiting for a disk that will not bring another file, nor given up later.
TEST(RunStart, ADiskThatStopsAsTheFileFirstChangesLeavesTheStartAllItNeeds) {
    if (!AsRoot() || !Traceable()) GTEST_SKIP() << "needs root to plug disk images in, and a traceable child";
    const TempHome home;
    TempDir dir;
    struct Case {
        const char* name;
        TLineFile::Mode mode;
        bool there;       // the file is there before the run
        bool notesStop;   // the notes' disk stops
        bool fileStops;   // the file's disk stops
        Outcome outcome;  // what the start tells
    };
    const Case cases[] = {
        {"an append, the notes' disk stopped", TLineFile::Mode::Append, true, true, false, Outcome::CutBack},
        {"an overwrite, the notes' disk stopped", TLineFile::Mode::Create, true, true, false, Outcome::Restored},
        {"a new file, the notes' disk stopped", TLineFile::Mode::Append, false, true, false, Outcome::Removed},
        {"an append, the file's disk stopped", TLineFile::Mode::Append, true, false, true, Outcome::CutBack},
        {"an overwrite, the file's disk stopped", TLineFile::Mode::Create, true, false, true, Outcome::Restored},
        {"a new file, the file's disk stopped", TLineFile::Mode::Append, false, false, true, Outcome::Removed},
        {"an append, the machine stopped", TLineFile::Mode::Append, true, true, true, Outcome::CutBack},
        {"an overwrite, the machine stopped", TLineFile::Mode::Create, true, true, true, Outcome::Restored},
        {"a new file, the machine stopped", TLineFile::Mode::Append, false, true, true, Outcome::Removed},
    };
    const char* const rarely = "commit=600";
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path at = dir.path() / ("case" + std::to_string(n++));
        fs::create_directories(at);
        DiskImage notesDisk(at / "notes.img", "-L NOTES"), fileDisk(at / "stick.img", "-L STICK");
        const fs::path notesPoint = at / "data", filePoint = at / "stick";
        ASSERT_TRUE(notesDisk.Plug(notesPoint, rarely) && fileDisk.Plug(filePoint, rarely)) << "mkfs.ext4 and loop devices";
        const RunNotes notes(notesPoint / "OutputRuns");
        ASSERT_TRUE(TLineFile::MakeRunNotes(notes.Folder()).Usable());
        const fs::path file = filePoint / "list.csv";
        if (c.there) Lay(file, c.mode);
        // What is there before the run is on the two disks. Not sync(): it waits on every mount of
        // the machine, a stopped FUSE daemon's of another test too.
        for (const fs::path& point : {notesPoint, filePoint}) {
            const UniqueFd disk(::open(point.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ASSERT_TRUE(disk.Valid() && ::syncfs(disk.Get()) == 0) << point;
        }
        struct stat before {};
        const bool wasThere = ::stat(file.c_str(), &before) == 0;
        std::unique_ptr<DiskImage> notesThen, fileThen;
        const bool stopped = KilledWhen(
            [&] {
                struct stat now {};
                const bool isThere = ::stat(file.c_str(), &now) == 0;
                if (isThere == wasThere && (!isThere || now.st_size == before.st_size)) return false;
                if (c.notesStop) notesThen = std::make_unique<DiskImage>(notesDisk, at / "notes-then.img");
                if (c.fileStops) fileThen = std::make_unique<DiskImage>(fileDisk, at / "stick-then.img");
                return true;
            },
            [&] {
                TLineFile f;
                if (!f.Open(file, c.mode)) ::_exit(1);
                for (int i = 0; i < 3000; ++i) f.WriteLine(std::string(99, 'k'));  // a first write
                ::_exit(0);
            });
        ASSERT_TRUE(stopped) << "the file changed";
        if (notesThen) {
            notesDisk.Unplug();
            ASSERT_TRUE(notesThen->Plug(notesPoint));
        }
        if (fileThen) {
            fileDisk.Unplug();
            ASSERT_TRUE(fileThen->Plug(filePoint));
        }
        std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        EXPECT_EQ(done.size(), 1u) << "the note there under its name";
        if (done.size() == 1u) {
            EXPECT_EQ(done[0].outcome, c.outcome);
        }
        if (c.there) {
            EXPECT_TRUE(ReadFileBytes(file) == OldContents()) << "its old contents whole";
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
        EXPECT_EQ(Shown(notes.Folder()), 0u) << "the note finished";
        EXPECT_EQ(Entries(home.Documents()), 0u) << "no copy to keep";
        EXPECT_TRUE(RecoverRuns(notes.Folder()).empty()) << "told once";
    }
}

// A copy of old contents that no note names (its note left under its temporary name, as a notes'
// disk that stopped before the note's name reached it holds it, or gone) is never removed: the
// start keeps it in the documents folder and tells it once, as a note it cannot trust, by the file
// the note left under its temporary name says it names. The file is left as the kill left it.
TEST(RunStart, ACopyNoNoteNamesIsKeptAndTold) {
    const TempHome home;
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& note)> lose;  // what becomes of the note: where it is left
        bool named;  // the start tells the file it names
    };
    const Case cases[] = {
        {"its note left under its temporary name",
         [](const fs::path& note) {
             // As the run named it: "." + its name + the marker + its process's name.
             const fs::path left = note.parent_path() / ("." + note.filename().string() + ".qvtmp-" + note.stem().string());
             fs::rename(note, left);
             return left;
         },
         true},
        {"its note gone",
         [](const fs::path& note) {
             fs::remove(note);
             return fs::path();
         },
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path() / ("list" + std::to_string(n++) + ".csv");
        const fs::path note = KilledRunsNote(file, TLineFile::Mode::Create, notes.Folder());
        ASSERT_TRUE(tempfiles::OwnerOf("." + note.filename().string() + ".qvtmp-" + note.stem().string()));
        const fs::path left = c.lose(note);
        const std::string cut = ReadFileBytes(file);
        const std::vector<RecoveredRun> done = RecoverRuns(notes.Folder());
        ASSERT_EQ(done.size(), 1u) << "told";
        EXPECT_EQ(done[0].outcome, Outcome::Damaged);
        EXPECT_EQ(done[0].kept.parent_path(), home.Documents());
        EXPECT_TRUE(ReadFileBytes(done[0].kept) == OldContents()) << "its old contents kept whole";
        if (c.named) {
            EXPECT_EQ(done[0].file, left);
            EXPECT_EQ(done[0].named, file);
            EXPECT_EQ(done[0].kept.filename().string(), file.stem().string() + "（出力前の内容）.csv");
        }
        EXPECT_TRUE(ReadFileBytes(file) == cut) << "the file left as the kill left it";
        EXPECT_EQ(Entries(notes.Folder()), 0u);
        EXPECT_TRUE(RecoverRuns(notes.Folder()).empty()) << "told once";
        fs::remove(done[0].kept);
    }
}

// On a file system without locks, a run killed in a process namespace that has ended since (a
// sandbox closed) cannot be proven ended: its note waits, as for a disk away, and once it has
// waited kRunWaitLimit the start tells it once as given up, its file left as the kill left it and
// an overwrite's old contents kept beside it.
TEST(RunStart, ARunKilledInAProcessNamespaceThatHasEndedIsGivenUpOnceItHasWaited) {
    if (!AsRoot()) GTEST_SKIP() << "needs root for process namespaces of their own";
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    ASSERT_TRUE(TLineFile::MakeRunNotes(notes.Folder()).Usable());
    for (const TLineFile::Mode mode : {TLineFile::Mode::Append, TLineFile::Mode::Create}) {
        const bool append = mode == TLineFile::Mode::Append;
        SCOPED_TRACE(append ? "an append" : "an overwrite");
        const fs::path file = dir.path() / (append ? "append.csv" : "over.csv");
        Lay(file, mode);
        EXPECT_EQ(ExitCode(InPidSpaceOfItsOwn(1, nullptr, [&] {
                      if (!RefuseLocks()) return 1;
                      TLineFile f;
                      if (!f.Open(file, mode)) return 1;
                      for (int i = 0; i < 6000; ++i) f.WriteLine(std::string(99, 'k'));
                      ::raise(SIGKILL);
                      return 1;
                  })),
                  122)
            << "killed, and its namespace ended with it";
        const std::vector<fs::path> found = NotesIn(notes.Folder());
        ASSERT_EQ(found.size(), 1u);
        const std::string cut = ReadFileBytes(file);
        EXPECT_TRUE(StartApart(notes.Folder(), [] { RefuseLocks(); }).empty()) << "within its limit it is left alone";
        const struct timespec longAgo[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - kRunWaitLimit.count() - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, found[0].c_str(), longAgo, 0), 0);
        EXPECT_EQ(StartApart(notes.Folder(), [] { RefuseLocks(); }), std::vector<int>{Outcome::GivenUp});
        EXPECT_TRUE(ReadFileBytes(file) == cut) << "left as the kill left it";
        const fs::path kept = dir.path() / "over（出力前の内容）.csv";
        if (append) {
            EXPECT_FALSE(fs::exists(kept));
        } else {
            EXPECT_TRUE(ReadFileBytes(kept) == OldContents()) << "its old contents kept beside it";
        }
        EXPECT_EQ(Shown(notes.Folder()), 0u);
        EXPECT_TRUE(StartApart(notes.Folder(), [] { RefuseLocks(); }).empty()) << "told once";
    }
}

// A note's or copy's name is read as a temporary's is (process::ReadProcessName): on a file system
// without locks, a note the start cannot trust whose name is not a run's (a number followed by
// anything but its namespace) is not taken for the living process of that number, and left alone
// for ever; one whose name is a living run's is.
TEST(RunStart, ANoteIsKnownByItsNameAsATemporaryIs) {
    TempDir dir;
    const RunNotes notes(dir.path() / "notes");
    fs::create_directories(notes.Folder());
    const std::string self = std::to_string(::getpid()), tag = process::HostTag();
    const struct {
        std::string stem;
        bool living;  // the name is of this living process
    } rows[] = {
        {tag + "-" + self + "-0123abcd", true},
        {tag + "-" + self + "." + std::to_string(process::OwnPidSpace()) + "-0123abcd", true},
        {tag + "-" + self + "x-0123abcd", false},
        {tag + "-" + self + "-0123abcd-x", false},
        {tag + "-0" + self + "-0123abcd", false},
        {tag + "-" + self + ".-0123abcd", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stem);
        EXPECT_EQ(tempfiles::OwnerOf(".x.qvtmp-" + row.stem).has_value(), row.living) << "as a temporary's name";
        const fs::path note = notes.Folder() / (row.stem + ".run");
        WriteBytes(note, "damaged");
        ASSERT_EQ(::chmod(note.c_str(), 0600), 0);
        const std::vector<int> done = StartApart(notes.Folder(), [] { RefuseLocks(); });
        EXPECT_EQ(done, row.living ? std::vector<int>{} : std::vector<int>{Outcome::Damaged});
        fs::remove(note);
    }
}

}  // namespace
