// Where the directory data are read from, the disc choice, the install record's writer and the
// hard-disk install, on temporary folders with a fake disc table and fake disk space.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/install/ChgDisc.h"
#include "app/install/DirData.h"
#include "platform/testing/FileBytes.h"
#include "app/install/HDDInst.h"
#include "app/install/HdiRW.h"
#include "platform/MessageBoxService.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/testing/TempDir.h"
#include "platform/tempfiles/TempFiles.h"
#include "searchlib/include/ZelmotRecords.h"
#include "tests/support/TestFolders.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Stands for the machine's drives. The code under test keeps a reference to it, so a test can
// change entries between two scans to put in or take out a disc.
class FakeDrives : public IDriveTable {
public:
    std::vector<TDriveEntry> entries;
    // When set, what the next scan finds instead (once): a disc put in after the first look.
    std::optional<std::vector<TDriveEntry>> nextScan;
    std::vector<TDriveEntry> Scan() override {
        if (nextScan) {
            std::vector<TDriveEntry> once = std::move(*nextScan);
            // Moving the list out leaves the optional engaged with a moved-from vector. Without
            // the reset, each later scan would return that leftover instead of entries.
            nextScan.reset();
            return once;
        }
        return entries;
    }
};

// Answers the same for every path. Free space is read again when asked, so a test can raise it
// while a dialog is open.
class FakeSpace : public IDiskSpace {
public:
    std::uint64_t free = 0;
    std::uint32_t cluster = 4096;
    std::uint64_t FreeBytes(const fs::path&) override { return free; }
    std::uint32_t ClusterSize(const fs::path&) override { return cluster; }
};

void Touch(const fs::path& file, std::string_view bytes = "x") {
    fs::create_directories(file.parent_path());
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file when the function returns.
    std::ofstream(file, std::ios::binary) << bytes;
}

// A disc folder of small files named like the real ones.
fs::path MakeFakeDisc(const fs::path& root) {
    const fs::path data = root / kDiscDataFolder;
    // Each file contains its own name, so a test can tell from a copy's content which source it
    // came from. The sizes do not match those in the table, and the copy accepts that.
    for (const TDirDataFile& f : DirectoryDataFiles()) Touch(data / f.name, f.name);
    for (const TDirDataCategory& c : DirectoryDataCategories())
        for (const char* name : kCategoryDataFiles) Touch(fs::path(CategoryDataFolder(data.string(), c.code)) / name, name);
    // Returns the data folder inside root, which is what CopyDirectoryData takes as its source,
    // not the root that stands for the drive.
    return data;
}

class InstallFolders : public ::testing::Test {
protected:
    InstallFolders() {
        ResetGlobals();
        // The settings hold folders with a trailing slash, because names such as Dt00/ are
        // appended to them as plain text.
        G().gUserPath = (tmp.path() / "user").string() + "/";
        G().gExePath = (tmp.path() / "bin").string() + "/";
        fs::create_directories(G().gUserPath);
    }
    // The settings are global to the test program, so paths into this test's temporary folder must
    // not outlive it.
    ~InstallFolders() override { ResetGlobals(); }
    fs::path User() const { return fs::path(G().gUserPath); }
    // Whether a copy left a folder or file of its own under a temporary name.
    bool AnyTemporary() const {
        // Looks only at the top level of the user folder, beside the place where Dt00 ends up.
        for (const auto& entry : fs::directory_iterator(User()))
            if (tempfiles::OwnerOf(entry.path().filename().string())) return true;
        return false;
    }
    TempDir tmp;
};

// ----- The data root and the check before a search -----------------------------------------------

TEST_F(InstallFolders, TheCheckBeforeASearchLooksWhereTheDataAre) {
    const fs::path disc = tmp.path() / "disc";
    fs::create_directories(disc / kDiscDataFolder);
    fs::create_directories(tmp.path() / "otherdisc" / "Other");
    fs::create_directories(User() / "Dt00");
    struct Case {
        const char* what;
        bool installed;
        std::string hddPath;
        std::string searchDrive;
        bool ready;
        const char* message;
        std::string root;
    };
    const std::string user = G().gUserPath;
    const std::string nowhere = (tmp.path() / "nowhere").string() + "/";
    // The installed flag alone chooses the root. The second case offers a valid disc as well, and
    // the check must still fail instead of falling back to it. The last case has an empty drive,
    // which makes the root /Quvarn215/; it counts on the test machine having no such folder.
    const Case cases[] = {
        {"installed with Dt00, whatever the disc", true, user, "", true, nullptr, user + "Dt00/"},
        {"installed, Dt00 gone", true, nowhere, disc.string(), false,
         "Tovana2017 Ver.21.5 Omnarの電話帳データがHDD内に見つかりません  \r\n確認してください  ", nowhere + "Dt00/"},
        {"the disc (or the folder standing for it)", false, "", disc.string(), true, nullptr,
         disc.string() + "/Quvarn215/"},
        {"another product's disc", false, "", (tmp.path() / "otherdisc").string(), false,
         "Tovana2017 Ver.21.5 OmnarのCD-ROMを入れてください  ", (tmp.path() / "otherdisc").string() + "/Quvarn215/"},
        {"no disc at all", false, "", "", false, "Tovana2017 Ver.21.5 OmnarのCD-ROMを入れてください  ", "/Quvarn215/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        G().gHddInstalled = c.installed;
        G().gHddDataPath = c.hddPath;
        G().gSearchDrive = c.searchDrive;
        // The root is worked out even where nothing exists there; CheckSearchDataReady is what
        // looks at the disk and tells the user.
        EXPECT_EQ(DirectoryDataRoot(), c.root);
        ScriptedMessageBox boxes;
        if (c.message) boxes.QueueAnswer(IDOK);
        EXPECT_EQ(CheckSearchDataReady(), c.ready);
        if (c.message) {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_TRUE(boxes.TextIs(0, c.message));
            EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONINFORMATION));
        }
    }
    EXPECT_EQ(DictionaryFolder(), G().gExePath + "Dic/");
    EXPECT_EQ(CategoryDataFolder("/d/Quvarn215/", 13001), "/d/Quvarn215/13001/");
}

// ----- Sizes -------------------------------------------------------------------------------------

TEST(InstallSizes, ClusterRoundingAndTheHeadroomEdge) {
    // A cluster size of 0 is accepted and gives the plain total of bytes, so it must never reach
    // the rounding division.
    EXPECT_EQ(InstallNeedSize(0), 398935960u + 64675840u);
    // With 4,096-byte clusters every file of 1,024 bytes counts a whole cluster.
    const std::uint64_t need = InstallNeedSize(4096);
    std::uint64_t expected = 0;
    // Rounds up to whole clusters: 1024 + 4095 = 5119, divided by 4096 is 1, which gives 4096. An
    // exact multiple stays as it is.
    const auto up = [](std::uint64_t s) { return (s + 4095) / 4096 * 4096; };
    for (const TDirDataFile& f : DirectoryDataFiles()) expected += up(f.size);
    // Two files of each category take one cluster apiece; the other two have sizes of their own in
    // the category table.
    for (const TDirDataCategory& c : DirectoryDataCategories()) expected += 2 * 4096 + up(c.ai3) + up(c.am);
    EXPECT_EQ(need, expected);
    EXPECT_EQ(up(1024), 4096u);

    struct Case {
        std::uint64_t free;
        bool enough;
    };
    // The free space must exceed the need by more than 10,485,760 bytes (10 MB), so that exact
    // surplus is refused and one byte more passes. The cases below the need guard against unsigned
    // arithmetic: free - need would wrap round to a huge number and look like plenty.
    for (const Case& c : {Case{need + 10485760, false}, Case{need + 10485761, true}, Case{0, false},
                          Case{need, false}, Case{need / 2, false}})
        EXPECT_EQ(EnoughSpaceForInstall(c.free, need), c.enough) << c.free;
    EXPECT_EQ(FormatMegabytes(0), "0.00");
    // A megabyte here is 1,048,576 bytes, so 1234567890123 bytes come to 1,177,375.69; below, half
    // a megabyte is 524,288 bytes and gives 5.50.
    EXPECT_EQ(FormatMegabytes(1234567890123ull), "1,177,375.69");
    EXPECT_EQ(FormatMegabytes(5u * 1024 * 1024 + 524288), "5.50");
}

// ----- The install record's writer -----------------------------------------------------------------

TEST_F(InstallFolders, TheRecordWrittenReadsBackAndKeepsItsBytes) {
    THdiRecord rec;
    rec.FileName = User() / kHdiFileName;
    rec.Header = "Quvarn215";
    rec.Count = 1;
    // Length 0 is a used entry with an empty path, unlike -1, which marks a slot not in use.
    rec.Entries[0].PathLength = 0;
    ASSERT_EQ(SaveHdiFile(rec), HdiWriteOk);
    const std::string bytes = ReadFileBytes(rec.FileName);
    ASSERT_EQ(bytes.size(), 1u + 9 + 1 + 1 + 18 + 2);
    // The header's length is stored as it is, while the header's own characters are transformed.
    // The casts are needed because a plain char may be signed, and 0xEA would then compare as a
    // negative number.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 9);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xEA);  // "Q"

    THdiRecord back;
    back.FileName = rec.FileName;
    // The caller sets the expected header before reading, and the reader compares it with the one
    // in the file. The comparison is case-sensitive, as the lower-case try further down shows.
    back.Header = "Quvarn215";
    ASSERT_EQ(ReadHdiFile(back), HdiOk);
    EXPECT_EQ(back.Count, 1);
    EXPECT_EQ(back.Entries[0].PathLength, 0);
    for (std::size_t i = 1; i < kHdiSlotCount; ++i) EXPECT_EQ(back.Entries[i].PathLength, -1);
    back.Header = "quvarn215";
    EXPECT_EQ(ReadHdiFile(back), HdiOtherProgram);

    // A path the reader would refuse is not written, and the file keeps what it held.
    THdiRecord tooLong = rec;
    // Count is still 1, so the length check also covers a slot beyond the counted entries. It has
    // to come before the file is opened for writing, since the old bytes must survive a refusal.
    tooLong.Entries[1].Path = std::string(261, 'a');
    tooLong.Entries[1].PathLength = 261;
    EXPECT_EQ(SaveHdiFile(tooLong), HdiWritePath);
    EXPECT_EQ(ReadFileBytes(rec.FileName), bytes);

    THdiRecord missing = rec;
    missing.FileName = User() / "absent.hdi";
    // Called this way, WriteHdiFile needs a file that is already there and does not create one,
    // whereas the SaveHdiFile call at the top made a new file.
    EXPECT_EQ(WriteHdiFile(missing, true), HdiWriteNoFile);
    EXPECT_FALSE(fs::exists(missing.FileName));
    missing.FileName = User() / "absent" / "under" / "x.hdi";
    // Missing parent folders are not created, and the failure is reported with the code for the
    // header length.
    EXPECT_EQ(SaveHdiFile(missing), HdiWriteHeaderLength);
}

// ----- Discs -------------------------------------------------------------------------------------

TEST_F(InstallFolders, WhatCountsAsTheProductDisc) {
    MakeFakeDisc(tmp.path() / "copy");
    fs::create_directories(tmp.path() / "empty");
    struct Case {
        TDriveEntry drive;
        bool product;
    };
    // On a real drive the label decides: blanks around it and letter case do not count, and more
    // text may follow QUVARN, but the shorter "quvar" is not enough. For a folder standing for a
    // disc, marked by the last flag, a matching label is not enough either, since the empty folder
    // is refused.
    const Case cases[] = {
        {{"/media/cdrom", "QUVARN215_2017", true, false}, true},
        {{"/media/cdrom", "  quvarnX  ", true, false}, true},
        {{"/media/cdrom", "quvar", true, false}, false},
        {{"/media/cdrom", "OTHERDISC", true, false}, false},
        {{"/media/cdrom", "", false, false}, false},  // no medium
        {{(tmp.path() / "copy").string(), "Quvarn215", true, true}, true},
        {{(tmp.path() / "empty").string(), "Quvarn215", true, true}, false},
        {{"", "", false, false}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsProductDisc(c.drive), c.product) << c.drive.id << " [" << c.drive.label << "]";
    EXPECT_EQ(DriveCaption({"/media/cdrom", "QUVARN", true, false}), "/media/cdrom [QUVARN]");
    EXPECT_EQ(DriveCaption({"/media/cdrom", "", false, false}), "/media/cdrom");
}

TEST_F(InstallFolders, TheDiscDialogPreselectsTheProposedDisc) {
    FakeDrives drives;
    drives.entries = {{"/media/a", "DATA", true, false}, {"/media/e", "QUVARN21", true, false}, {"/media/z", "", false, false}};
    struct Case {
        std::string proposed;
        int selected;
    };
    // A drive that is in the list is selected even without a medium, as /media/z shows. One that
    // is not in the list, or an empty proposal, falls back to the first entry.
    for (const Case& c : {Case{"/media/e", 1}, Case{"/media/z", 2}, Case{"/media/q", 0}, Case{"", 0}}) {
        TChangeDisc dialog(drives);
        dialog.SetDrive(c.proposed);
        dialog.Refresh();
        EXPECT_EQ(dialog.cbxCD->currentIndex(), c.selected) << c.proposed;
        dialog.btnOKClick();
        EXPECT_EQ(dialog.Drive(), drives.entries[static_cast<std::size_t>(c.selected)].id);
    }
    EXPECT_EQ(TChangeDisc(drives).cbxCD->count(), 0);  // filled when shown or refreshed
    FakeDrives none;
    TChangeDisc empty(none);
    empty.SetDrive("/media/e");
    empty.Refresh();
    // With an empty list the combo box has no current entry, so OK must not index the drives. The
    // proposed /media/e is dropped instead of being handed back as if chosen.
    empty.btnOKClick();
    EXPECT_EQ(empty.Drive(), "");
}

// ----- The copy ----------------------------------------------------------------------------------

TEST_F(InstallFolders, TheCopyLandsWholeOrNotAtAll) {
    const fs::path disc = MakeFakeDisc(tmp.path() / "disc");
    {
        SCOPED_TRACE("a file missing on the disc");
        // Takes away a single file of one category, so the copy fails even though everything else
        // can be read.
        fs::remove(fs::path(CategoryDataFolder(disc.string(), 18042)) / "corpam");
        std::string failed;
        EXPECT_EQ(CopyDirectoryData(disc, User(), nullptr, &failed), InstallCopyResult::Failed);
        EXPECT_NE(failed.find("18042"), std::string::npos);
        // Dt00 must not exist after a failure: the check before a search looks for that folder and
        // would take a partial copy for an installation.
        EXPECT_FALSE(fs::exists(User() / "Dt00"));
        EXPECT_FALSE(AnyTemporary());
        // Puts the file back with its usual content, because the next two blocks copy from the
        // same disc folder.
        Touch(fs::path(CategoryDataFolder(disc.string(), 18042)) / "corpam", "corpam");
    }
    {
        SCOPED_TRACE("cancelled half-way");
        int calls = 0;
        // Returning false cancels the copy. The first 99 calls return true and the 100th returns
        // false, so the copy has to report progress at least 100 times for this to work.
        EXPECT_EQ(CopyDirectoryData(disc, User(), [&](InstallPhase, std::uint64_t, std::uint64_t) { return ++calls < 100; }),
                  InstallCopyResult::Cancelled);
        EXPECT_FALSE(fs::exists(User() / "Dt00"));
        EXPECT_FALSE(AnyTemporary());
    }
    {
        SCOPED_TRACE("the whole set");
        std::vector<InstallPhase> phases;
        std::uint64_t last = 0, total = 0;
        EXPECT_EQ(CopyDirectoryData(disc, User(),
                                    [&](InstallPhase p, std::uint64_t done, std::uint64_t all) {
                                        // Records a phase only when it changes. The two-element
                                        // list expected below thus proves that the common files
                                        // come first and that the copy does not return to them.
                                        if (phases.empty() || phases.back() != p) phases.push_back(p);
                                        last = done;
                                        total = all;
                                        return true;
                                    }),
                  InstallCopyResult::Done);
        EXPECT_EQ(phases, (std::vector<InstallPhase>{InstallPhase::CommonFiles, InstallPhase::CategoryFiles}));
        // The last report has to reach the total, or a progress display would stop short of its
        // end.
        EXPECT_EQ(last, total);
        EXPECT_EQ(ReadFileBytes(User() / "Dt00" / "corptm"), "corptm");
        EXPECT_EQ(ReadFileBytes(User() / "Dt00" / "18042" / "corpam"), "corpam");
        // Masked to the one bit that matters, because the others depend on the settings of the
        // machine.
        EXPECT_EQ(fs::status(User() / "Dt00" / "corptm").permissions() & fs::perms::owner_write, fs::perms::owner_write);
    }
}

// ----- The dialog ----------------------------------------------------------------------------------

class LoadedLibrary {
public:
    LoadedLibrary() {
        // RTLD_NOW resolves all functions at once, so an incomplete library fails here, where
        // Loaded shows it, and not in the middle of a search. RTLD_LOCAL keeps its symbols from
        // mixing with those of the test program.
        handle_ = ::dlopen((test_folders::Program() / "Zelmot17.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~LoadedLibrary() {
        if (handle_) ::dlclose(handle_);
    }
    // Entries of the whole country in the data under root, or the library's code when it fails.
    int CountAll(const fs::path& root, const fs::path& dic) const {
        // Needs a loaded library, so callers check Loaded first. dlsym knows nothing of types; the
        // cast has to match the signature the library was built with.
        auto count = reinterpret_cast<CorpSearchAreaCountFunc>(::dlsym(handle_, "corp_search_area_count"));
        static TSearchNameLists none = {"", ""};
        TAreaSearchRequest request{};
        request.Marker = 1;
        request.NameLists = &none;
        // The request was zeroed and one byte is held back, so the text stays terminated even when
        // strncpy cuts a long path.
        std::strncpy(request.DataPath, (root.string() + "/").c_str(), sizeof request.DataPath - 1);
        std::strncpy(request.DicPath, (dic.string() + "/").c_str(), sizeof request.DicPath - 1);
        std::int32_t n = 0;
        const int rc = count(&request, &n, 10000, nullptr);
        // An error code comes back negated, so a failure with a positive code cannot pass for a
        // number of entries.
        return rc == 0 ? n : -rc;
    }
    bool Loaded() const { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
};

TEST_F(InstallFolders, InstallsTheDiscFolderSearchesTheCopyAndUninstalls) {
    // A generated directory in the folder that stands for the disc, as ./run.sh sets it up.
    const fs::path disc = tmp.path() / "demo";
    // The folder is quoted for the shell, and the generator's output is thrown away so that it
    // does not clutter the test log.
    const std::string command = (test_folders::Program() / "qv-dirgen").string() + " tiny '" + disc.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    LoadedLibrary library;
    ASSERT_TRUE(library.Loaded());
    // The count taken from the disc is the reference for the search in the copy later on.
    const int onDisc = library.CountAll(disc / kDiscDataFolder, disc / "Dic");
    ASSERT_GT(onDisc, 0);

    FakeDrives drives;
    drives.entries = {{disc.string(), kDiscDataFolder, true, true}};
    FakeSpace space;
    space.free = InstallNeedSize(4096) + 10485761;
    // Declared before the dialog so that it is destroyed after it. In the other order the parent
    // would delete a child that lives on the stack.
    QWidget owner;
    owner.resize(800, 600);
    THDDInstall dialog(drives, space, &owner);
    EXPECT_EQ(dialog.ClusterSize(), 4096u);
    EXPECT_TRUE(dialog.btnInstall->isEnabled());
    EXPECT_FALSE(dialog.btnUninstall->isEnabled());
    EXPECT_EQ(dialog.lblNeedCaption->text(), QString::fromUtf8("必要な容量："));
    {
        ScriptedMessageBox boxes;
        // Yes answers the question before the start, OK the closing message; the count of two
        // shows that nothing else was asked.
        boxes.QueueAnswers({IDYES, IDOK});
        dialog.btnInstallClick();
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_TRUE(boxes.TextIs(1, "電話帳データのインストールが完了しました  "));
    }
    // An installation leaves three traces that must agree: the flag, the data path and the record
    // on disk. The label changes too, from the space needed to the space an uninstall would give
    // back.
    EXPECT_TRUE(G().gHddInstalled);
    EXPECT_EQ(G().gHddDataPath, G().gUserPath);
    EXPECT_FALSE(dialog.btnInstall->isEnabled());
    EXPECT_EQ(dialog.lblNeedCaption->text(), QString::fromUtf8("増える空き容量："));
    THdiRecord rec;
    rec.FileName = User() / kHdiFileName;
    rec.Header = "Quvarn215";
    ASSERT_EQ(ReadHdiFile(rec), HdiOk);
    // The data went into the user folder, and the record holds an empty path for it.
    EXPECT_EQ(rec.Entries[0].PathLength, 0);

    // Searches now read the copy, with the disc gone.
    EXPECT_EQ(DirectoryDataRoot(), G().gUserPath + "Dt00/");
    // Only the data folder is moved away; the dictionary is still read from the disc folder. An
    // equal count then shows that the search lives on the copy alone.
    fs::rename(disc / kDiscDataFolder, disc / "away");
    EXPECT_EQ(library.CountAll(DirectoryDataRoot(), disc / "Dic"), onDisc);
    fs::rename(disc / "away", disc / kDiscDataFolder);

    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswers({IDYES, IDOK});
        dialog.btnUninstallClick();
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_TRUE(boxes.TextIs(1, "電話帳データのアンインストールが完了しました  "));
    }
    // Uninstalling clears the flag and removes both the data and the record. A record left behind
    // would claim an installation whose data are gone.
    EXPECT_FALSE(G().gHddInstalled);
    EXPECT_FALSE(fs::exists(User() / "Dt00"));
    EXPECT_FALSE(fs::exists(User() / kHdiFileName));
    EXPECT_TRUE(dialog.btnInstall->isEnabled());
}

TEST_F(InstallFolders, InstallRefusalsAndFailuresChangeNothing) {
    const fs::path disc = tmp.path() / "disc";
    MakeFakeDisc(disc);
    FakeSpace space;
    space.free = InstallNeedSize(4096) + 10485760;  // exactly at the edge: refused
    FakeDrives drives;
    drives.entries = {{"/media/cdrom", "OTHER", true, false}, {disc.string(), kDiscDataFolder, true, true}};
    THDDInstall dialog(drives, space);
    {
        SCOPED_TRACE("not enough space");
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        dialog.btnInstallClick();
        EXPECT_TRUE(boxes.TextIs(0, "空き容量が足りません  \r\n\r\n※作業領域として10MBほど余分に必要です  "));
    }
    // One byte past the edge is enough. The dialog has to be told to look again, hence
    // RefreshSizes.
    space.free += 1;
    dialog.RefreshSizes();
    {
        SCOPED_TRACE("no product disc found, the user cancels the disc dialog");
        drives.entries = {{"/media/cdrom", "OTHER", true, false}};
        int asked = 0;
        // The hook plays the user in the disc dialog: it is handed the dialog and presses a button
        // itself, so the test needs no event loop. asked shows that the dialog came up exactly
        // once.
        dialog.discDialogHook = [&](TChangeDisc& d) {
            ++asked;
            EXPECT_EQ(d.cbxCD->count(), 1);
            d.reject();
        };
        ScriptedMessageBox boxes;
        boxes.QueueAnswers({IDYES, IDOK});
        dialog.btnInstallClick();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(boxes.TextIs(1, "電話帳データのインストールを中止しました  "));
        EXPECT_FALSE(G().gHddInstalled);
        EXPECT_FALSE(fs::exists(User() / "Dt00"));
    }
    {
        SCOPED_TRACE("the record cannot be written: the copy is taken back");
        drives.entries = {{disc.string(), kDiscDataFolder, true, true}};
        dialog.discDialogHook = nullptr;
        // Writing the record fails only after the data have been copied, so this block checks that
        // a finished copy is removed again and not just a partial one.
        fs::create_directories(User() / kHdiFileName);  // a folder where the record goes
        ScriptedMessageBox boxes;
        boxes.QueueAnswers({IDYES, IDOK});
        dialog.btnInstallClick();
        EXPECT_TRUE(boxes.TextIs(1, "電話帳データのインストールを中止しました  "));
        EXPECT_FALSE(G().gHddInstalled);
        EXPECT_FALSE(fs::exists(User() / "Dt00"));
        EXPECT_FALSE(AnyTemporary());
        // The folder is in the way of the record that the next block has to write.
        fs::remove(User() / kHdiFileName);
    }
    {
        SCOPED_TRACE("no product disc at first; the user points to the folder in the disc dialog");
        // The first scan finds no product disc, which brings up the disc dialog; the scan after it
        // returns entries, where the folder is second. Without nextScan the product would be found
        // straight away and the dialog never asked for.
        drives.nextScan = std::vector<TDriveEntry>{{"/media/cdrom", "OTHER", true, false}};
        drives.entries = {{"/media/cdrom", "OTHER", true, false}, {disc.string(), kDiscDataFolder, true, true}};
        std::string proposed;
        dialog.discDialogHook = [&](TChangeDisc& d) {
            proposed = d.cbxCD->currentText().toStdString();
            d.cbxCD->setCurrentIndex(1);
            d.btnOKClick();
        };
        ScriptedMessageBox boxes;
        boxes.QueueAnswers({IDYES, IDOK});
        dialog.btnInstallClick();
        // The first entry is preselected although it is not the product, so the user has to move
        // to index 1 for the install to go on.
        EXPECT_EQ(proposed, "/media/cdrom [OTHER]");
        EXPECT_TRUE(boxes.TextIs(1, "電話帳データのインストールが完了しました  "));
        EXPECT_TRUE(G().gHddInstalled);
        EXPECT_TRUE(fs::exists(User() / "Dt00" / "corptm"));
    }
}

}  // namespace
}  // namespace qv
