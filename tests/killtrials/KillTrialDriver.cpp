// The kill trials' driver (kill-trials.sh runs it): it prepares a data folder, runs one of the
// operations that a kill may cut short, as the program runs it, and checks what the next start
// finds there.
//
//   kill_trial_driver prepare DIR           DIR/user (the app-data folder) with its data folder Data/:
//                                           the book 顧客 of 3,000 entries (customer codes DELCHK...),
//                                           the empty book 新規, the sender table, a layout;
//                                           DIR/backup and DIR/usb (each a
//                                           complete backup with 顧客 of 8,000 entries); DIR/in.csv
//                                           (10,000 lines)
//   kill_trial_driver import DIR BIN        imports in.csv into 顧客 through the import window's button
//                                           (safety copy, the run, the error file, the histories)
//   kill_trial_driver fill DIR BIN          the same into the empty book 新規, which the import fills
//                                           with its indexes built after the rows
//   kill_trial_driver restore DIR BIN       restores DIR/backup into the data folder, over and over
//   kill_trial_driver save DIR BIN          saves a layout of 200 objects and 3 pictures into Layout/,
//                                           over and over
//   kill_trial_driver backup DIR BIN        backs the data folder up into DIR/usb (over the older
//                                           backup), then restores that backup when it is complete
//   kill_trial_driver deleteall DIR BIN     deletes every entry of 顧客, as the list window does
//   kill_trial_driver export DIR BIN        appends the text export of every entry of 顧客 to
//                                           DIR/out/list.csv (a file of its own already), over and over
//   kill_trial_driver csvout DIR BIN        appends 20,000 search results to DIR/out/result.csv
//                                           through the output of the selected rows, over and over
//   kill_trial_driver export-symlink DIR BIN  the export appended through DIR/out/linked.csv, a
//                                           symbolic link to DIR/synced/linked.csv
//   kill_trial_driver export-hardlink DIR BIN the export appended to DIR/out/hard.csv, a second name
//                                           of DIR/synced/hard.csv
//   kill_trial_driver export-shared DIR BIN the export appended to DIR/shared/list.csv, a file of
//                                           user A (group shared, 0664, in a sticky folder), by user
//                                           B of that group (run as root: the driver becomes B)
//   kill_trial_driver overwrite-shared DIR BIN  the export written over DIR/shared/over.csv (A's, as
//                                           above) by B, over and over
//   kill_trial_driver overwrite-smallnotes DIR BIN  overwrite-shared with the writer's run-notes folder
//                                           (user/OutputRuns) on a disk smaller than the file
//                                           (kill-trials.sh mounts it): refused, the file untouched
//   kill_trial_driver overwrite-damagednote DIR BIN  overwrite-shared; check damages the killed run's
//                                           note first (made 0644, cut to its reach block or emptied,
//                                           by the killed process's number): the old contents (or
//                                           a whole run before the killed one) must be the file's
//                                           or a kept copy's, told
//   kill_trial_driver append-writeonly DIR BIN  the export appended by B to DIR/shared/log.csv, A's and
//                                           0620, which B may write but not read: a cut run stays
//                                           only where the start told where its bytes begin
//   kill_trial_driver overwrite-damagednote-otherdisk DIR BIN  overwrite-damagednote with the
//                                           writer's run-notes folder on a disk of its own
//                                           (kill-trials.sh mounts it), so that the start keeps the
//                                           copy by copying it; check kills that start at a random
//                                           byte of what it writes (a file size limit), then starts
//                                           again: the kept copy whole, under one name ("killedstart")
//   kill_trial_driver append-replugged DIR BIN  the export appended to DIR/stick/list.csv, on the
//                                           ext4 image DIR/stick.img (kill-trials.sh plugs it in),
//                                           killed at a random byte of one of its first three runs
//                                           (it prints which); check pulls the image out, plugs in
//                                           a copy of it made before the runs in its place, where
//                                           a start must leave the copy alone and wait, and then
//                                           plugs the stick in again through another loop device
//                                           before the start ("replugged")
//   kill_trial_driver overwrite-replugged DIR BIN  the same, written over DIR/stick/over.csv (a
//                                           file of two names there)
//   kill_trial_driver append-exfat-replugged DIR BIN  append-replugged on an exFAT stick that
//                                           exfat-fuse mounts through its loop device (the image
//                                           DIR/exstick.img on DIR/exstick), known again by its
//                                           volume serial alone; the stick's folder listed first
//                                           when it is plugged in again, so that exfat-fuse, which
//                                           numbers files in the order they are looked up, numbers
//                                           the list anew (files stand before it in the folder)
//   kill_trial_driver new-exfat-replugged DIR BIN  the same, appended to DIR/exstick/out/new.csv,
//                                           which is not there: the first run makes it
//   kill_trial_driver new-replugged DIR BIN the same, appended to DIR/stick/new.csv, which is not
//                                           there: the first run makes it and is the one killed
//   kill_trial_driver overwrite-damagedownnote DIR BIN  overwrite-damagednote whose note check damages
//                                           by one byte changed, the note the user's own still: told
//                                           by the file it names, its copy kept under that name ("named")
//   kill_trial_driver append-tmpfs DIR BIN  the export appended to DIR/ram/list.csv, on a tmpfs that
//                                           kill-trials.sh mounts (and fills from DIR/ram-files); check
//                                           mounts a new tmpfs there before the start, which must tell
//                                           the file gone ("gone")
//   kill_trial_driver overwrite-tmpfs DIR BIN  the same, written over DIR/ram/over.csv (of two names
//                                           there): its old contents kept in the documents folder
//   kill_trial_driver append-during DIR BIN the export appended to DIR/out/list.csv while another
//                                           writer appends a numbered line of its own ("OUTSIDE n")
//                                           every millisecond, as ">>" does (its count in
//                                           DIR/outside.count)
//   kill_trial_driver append-after DIR BIN  the export appended to DIR/out/list.csv; check first
//                                           adds a line of 30 bytes by ">>", then starts
//   kill_trial_driver check DIR BIN OP PID  the next start's removal of temporaries, then: nothing of
//                                           process PID under a temporary name, no other hidden file in
//                                           DIR, every table whole with the rows before or after OP;
//                                           after backup, DIR/usb either incomplete or holding the live
//                                           book (never the older one), which then restores whole;
//                                           after deleteall, a book of no entries holds none of their
//                                           customer codes in its file; after export and csvout (and
//                                           the export's other files), the next start's put-back of
//                                           killed runs, then the file's old contents followed by
//                                           whole runs' lines alone (or, overwritten, the old
//                                           contents or one whole run), its links, owner, group and
//                                           mode as they were, and no run's note left; with another
//                                           writer (append-during, append-after) every line of its
//                                           there, and a cut run only in a file the start left as
//                                           it is and said so ("left")
//
// check prints one line, "ok" or "FAIL", the temporaries the start removed and the state of the
// book (old or new), after an output what the start met of the killed run (start=), and ends with
// 1 on FAIL.
//
//   kill_trial_driver update DIR BIN [KIND N]
//                                           the updater's update of DIR/prog (prepare makes it: 9 files
//                                           replaced, among them the program Prog and the executable
//                                           bin/tool, and one added), as Ostrak runs it; with KIND
//                                           (rename, link, unlink or sync) and N it kills itself right
//                                           after its N-th step of that kind, or says "not reached"
//
//   kill_trial_driver update-second DIR BIN [KIND N]  the same update
//   kill_trial_driver second-start DIR BIN  the start of a second installation, DIR/other (prepare makes
//                                           it: files of the same names as the update's, its own),
//                                           which shares the update folder with DIR/prog
//
// After update, check looks at DIR/prog first: every file old or new with its mode, and the program
// there; then it runs the start's settling of the stopped update, after which all must be old or
// all new, with no name of the updater's left; the state is then "settled/killed" (old, new, mixed).
// With the operation update-second (the update killed as for update), the start of the second
// installation comes first: it must change nothing, in DIR/prog, in DIR/other or in the journals.
#include <QApplication>
#include <QCheckBox>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <csignal>
#include <cstdlib>

#include "app/books/AdrsFolders.h"
#include "app/shared/DestinationWork.h"
#include "dataexchange/textmodel/FExportModel.h"
#include "platform/LineFile.h"
#include "platform/SaveDialog.h"
#include "search/SchOutput.h"
#include "dataexchange/BkupDat.h"
#include "platform/text/Cp932.h"
#include "platform/testing/OtherUser.h"
#include "app/books/DBInfo.h"
#include "app/books/DeleteEntries.h"
#include "bench/EditorBenchLayout.h"
#include "dataexchange/FImport.h"
#include "dataexchange/FImportRun.h"
#include "platform/IniFile.h"
#include "app/startup/Main.h"
#include "platform/MessageBoxService.h"
#include "editors/document/PrintDataFile.h"
#include "editors/document/PrintDocument.h"
#include "dataexchange/RestDat.h"
#include "tools/samplebook/SampleBook.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "app/update/UpdDlg.h"
#include "platform/AppInfo.h"
#include "outside/updater/UpdFiles.h"
#include "outside/updater/Updater.h"
#include "platform/table/Table.h"
#include "platform/tempfiles/TempFiles.h"

namespace fs = std::filesystem;
using namespace qv;
using text::Sjis;

namespace {

constexpr int kBookRows = 3000, kBackupRows = 8000, kImportLines = 10000;
constexpr const char* kDeletedMark = "DELCHK";

// Answers every question with Yes and every notice with OK, and tells what it was asked.
class Answers final : public MessageBoxService {
public:
    int Show(const MsgBoxRequest& request) override {
        std::cerr << "box: " << cp932::ToUtf8Lossy(request.text) << "\n";
        return (request.flags & 0xF) == MB_YESNO ? IDYES : IDOK;
    }
};

// The book of the operation under way: the import into an empty book has one of its own.
std::string gBook;
std::string BookName() { return gBook; }
std::string BookOf(const std::string& op) { return Sjis(op == "fill" ? "新規" : "顧客"); }
// The entries of the book before the operation and after it.
int RowsBefore(const std::string& op) { return op == "fill" ? 0 : kBookRows; }
int RowsAfter(const std::string& op) {
    return op == "import" ? kBookRows + kImportLines : op == "fill" ? kImportLines : op == "restore" ? kBackupRows
                                                                                  : op == "deleteall" ? 0 : kBookRows;
}

// The program's globals for the app-data folder DIR/user and its data folder, with the book of op.
void SetFolders(const fs::path& dir, const fs::path& bin, const std::string& op = {}) {
    gBook = BookOf(op);
    ResetGlobals();
    ProgramGlobals& g = G();
    g.gUserPath = (dir / "user").string() + "/";
    g.gExePath = bin.string() + "/";
    g.gTablePassword = kBuiltInTablePassword;
    SetDataPath((dir / "user" / "Data").string());
    g.gCategoryPath = g.gUserPath + "Category/";
    g.gAdrsFolders = {{BookName(), BookName(), kAdrsNormal}};
    g.gAdrsIndex = 0;
    g.gAdrsName = BookName();
}

std::unique_ptr<PrintDocument> Layout() { return BenchPostcardLayout(3, 1500, 1000); }

PrintDataIO LayoutIO() {
    return PrintDataIO([](PrintDocument& d) {
        d.PaperFormat = BenchPostcard();
        return true;
    });
}

fs::path LayoutFile() { return fs::path(G().gLayoutPath) / "Layout01.gpl"; }
fs::path BookFile() { return BookFolderPath(G().gAdrsPath, BookName()) / kAdrsTableName; }

fs::path UsbFolder(const fs::path& dir) { return dir / "usb"; }

// When the completion mark of DIR/usb was last written (the copy of the folder keeps the time): a
// run that began writes it anew.
long long MarkTime(const fs::path& dir) {
    std::error_code ec;
    return fs::last_write_time(UsbFolder(dir) / kBackupMarkFile, ec).time_since_epoch().count();
}

// The appended outputs: the file each appends to (or writes over), and what one run writes. The
// text export's other files hold the same old contents and get the same runs.
const std::vector<std::string> kExportFiles = {"export",           "export-symlink",       "export-hardlink",
                                               "export-shared",    "overwrite-shared",     "overwrite-smallnotes",
                                               "append-during",    "append-after",         "overwrite-damagednote",
                                               "append-writeonly", "overwrite-damagednote-otherdisk",
                                               "append-replugged", "overwrite-replugged",  "overwrite-damagedownnote",
                                               "append-tmpfs",     "overwrite-tmpfs",      "append-exfat-replugged", "new-replugged",
                                               "new-exfat-replugged"};
bool IsOutput(const std::string& op) {
    return op == "csvout" || std::find(kExportFiles.begin(), kExportFiles.end(), op) != kExportFiles.end();
}
// The killed run's note damaged before the start (its copy then kept where the user finds it): one
// the start cannot trust, or (own) one byte of the user's own note changed, as a bad sector leaves it.
bool DamagedOwnNote(const std::string& op) { return op == "overwrite-damagedownnote"; }
bool DamagedNote(const std::string& op) {
    return op == "overwrite-damagednote" || op == "overwrite-damagednote-otherdisk" || DamagedOwnNote(op);
}
// The file on a tmpfs that the check mounts again before the start, as a reboot does.
bool OnTmpfs(const std::string& op) { return op == "append-tmpfs" || op == "overwrite-tmpfs"; }
bool Shared(const std::string& op) {
    return op == "export-shared" || op == "overwrite-shared" || op == "overwrite-smallnotes" || DamagedNote(op) ||
           op == "append-writeonly";
}
// The file on an exFAT image that exfat-fuse mounts through a loop device.
bool OnExfat(const std::string& op) { return op == "append-exfat-replugged" || op == "new-exfat-replugged"; }
// The file on a disk image that the check plugs in again through another loop device; a new file
// there, made by the first run, which is the one killed.
bool NewOnStick(const std::string& op) { return op == "new-replugged" || op == "new-exfat-replugged"; }
bool Replugged(const std::string& op) {
    return op == "append-replugged" || op == "overwrite-replugged" || OnExfat(op) || NewOnStick(op);
}
bool Overwrite(const std::string& op) {
    return op == "overwrite-shared" || op == "overwrite-smallnotes" || DamagedNote(op) || op == "overwrite-replugged" ||
           op == "overwrite-tmpfs";
}
// The shared file's mode: B may write the write-only one, not read it.
mode_t SharedMode(const std::string& op) { return op == "append-writeonly" ? 0620 : 0664; }
// Another writer appends to the file too.
bool OtherWriter(const std::string& op) { return op == "append-during" || op == "append-after"; }
constexpr std::string_view kOutsideMark = "OUTSIDE ";
const std::string kOutsideAfter = "OUTSIDE AFTER THE KILL .....\r\n";  // 30 bytes
fs::path ExportFile(const fs::path& dir, const std::string& op) {
    if (op == "csvout") return dir / "out" / "result.csv";
    if (op == "export-symlink") return dir / "out" / "linked.csv";
    if (op == "export-hardlink") return dir / "out" / "hard.csv";
    if (op == "export-shared") return dir / "shared" / "list.csv";
    if (op == "append-writeonly") return dir / "shared" / "log.csv";
    if (op == "append-replugged") return dir / "stick" / "list.csv";
    if (op == "new-exfat-replugged") return dir / "exstick" / "out" / "new.csv";
    if (OnExfat(op)) return dir / "exstick" / "list.csv";
    if (op == "overwrite-replugged") return dir / "stick" / "over.csv";
    if (NewOnStick(op)) return dir / "stick" / "new.csv";
    if (op == "append-tmpfs") return dir / "ram" / "list.csv";
    if (op == "overwrite-tmpfs") return dir / "ram" / "over.csv";
    if (Overwrite(op)) return dir / "shared" / "over.csv";
    return dir / "out" / "list.csv";
}
std::string OutputKind(const std::string& op) { return op == "csvout" ? op : "export"; }
// A new file's: none (an empty file).
fs::path OldContents(const fs::path& dir, const std::string& op) {
    return dir / (NewOnStick(op) ? std::string("none.old") : OutputKind(op) + ".old");
}
fs::path OneRun(const fs::path& dir, const std::string& op) { return dir / (OutputKind(op) + ".run"); }

// The shared file's users: A owns it, B (of the same group) writes it.
constexpr TestUser kOwner = kGroupMemberA, kWriter = kGroupMemberB;

// Gives DIR's data to user B and becomes B for good (as root; else stays who it is).
bool BecomeWriter(const fs::path& dir) {
    if (::geteuid() != 0) return true;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir / "user", ec), end; !ec && it != end; it.increment(ec))
        if (::lchown(it->path().c_str(), kWriter.uid, kWriter.gid) != 0) return false;
    if (::lchown((dir / "user").c_str(), kWriter.uid, kWriter.gid) != 0) return false;
    const gid_t shared[] = {kSharedGroupId};
    return ::setgroups(1, shared) == 0 && ::setgid(kWriter.gid) == 0 && ::setuid(kWriter.uid) == 0;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The export window's steps: the company name and the telephone number of every entry of the book.
struct TextExport {
    TExportItemRows rows;
    TExportOptions options;
    TExportContext context;
    std::vector<std::string> captions = FileExportCaptions(G().gKeywordNames, G().gProtectMemoNames);
    std::vector<std::int32_t> recNos;
    explicit TextExport(table::Table& book) {
        rows.Set(0, 18);
        rows.Set(1, 3);
        options.editHyphen = false;
        for (book.First(); !book.Eof(); book.Next()) recNos.push_back(static_cast<std::int32_t>(book.GetInteger("RecNo")));
    }
    // opened: called once the file is open for the run, before its first line.
    bool Run(table::Table& book, const fs::path& file, TLineFile::Mode mode, const std::function<void()>& opened = {}) {
        TLineFile out;
        if (!out.Open(file, mode)) return false;
        if (opened) opened();
        return WriteAddressTextFile(out, book, recNos, rows, options, context, captions).status == TExportWriteResult::Written;
    }
};

// The search results of csvout: 20,000 rows of a telephone number and a name.
std::vector<TAreaSearchRow> ResultRows() {
    constexpr unsigned kRows = 20000;
    std::vector<TAreaSearchRow> rows(kRows);
    for (unsigned i = 0; i < kRows; ++i) {
        // Four digits each (i < kRows): the compiler sees no number that would not fit.
        std::snprintf(rows[i].Tel, sizeof rows[i].Tel, "03-%04u-%04u", (1000 + i % 9000) % 10000, (1000 + i / 9) % 10000);
        const std::string name = Sjis("株式会社検索結果") + std::to_string(i);
        std::snprintf(rows[i].Name, sizeof rows[i].Name, "%s", name.c_str());
    }
    return rows;
}
TOutputItems ResultItems() { return {{0, 0, true}, {10, 10, true}}; }

class NoSaveDialog final : public ISaveDialog {
public:
    std::optional<SaveDialogAnswer> Run(QWidget*, const SaveDialogRequest&) override { return std::nullopt; }
};

// The update: each file of DIR/prog it brings, with its mode before and after (a file it adds had
// none before); its bytes come from OldBytes and NewBytes.
struct UpdatedFile {
    const char* file;
    unsigned oldMode, newMode;  // oldMode 0: the update adds the file
};
constexpr UpdatedFile kUpdatedFiles[] = {
    {"Prog", 0755, 0755},          {"bin/tool", 0755, 0755},        {"lib/libzel.so", 0755, 0755},
    {"data.txt", 0644, 0644},      {"Dic/main.dic", 0644, 0644},    {"Dic/sub/extra.dic", 0640, 0640},
    {"Category/a.db", 0600, 0600}, {"Quvarn215.pdf", 0644, 0644},   {"Common/kana.tbl", 0444, 0444},
    {"Dic/new.dic", 0, 0644},
};
constexpr const char* kUpdatedProgram = "Prog";

fs::path ProgramFolderOf(const fs::path& dir) { return dir / "prog"; }
fs::path SecondProgramFolderOf(const fs::path& dir) { return dir / "other"; }
std::string SecondBytes(const std::string& file) { return "the second installation's " + file; }
fs::path UpdateFolderOf(const fs::path& dir) { return dir / "user" / kUpdateFolderName; }
std::string OldBytes(const std::string& file) {
    return file == kUpdatedProgram ? "#!/bin/sh\necho old\n" : std::string(40000, 'o') + file;
}
std::string NewBytes(const std::string& file) {
    return file == kUpdatedProgram ? "#!/bin/sh\necho new\n" : std::string(50000, 'n') + file;
}

void PrepareUpdate(const fs::path& dir) {
    const fs::path prog = ProgramFolderOf(dir), update = UpdateFolderOf(dir);
    fs::create_directories(update);
    IniFile info(update / kUpdateInfoFileName, std::string_view());
    info.WriteString("APP", "Name", kProductTitle);
    info.WriteString("APP", "Exe", kUpdatedProgram);
    info.WriteString("APP", "Ident", "quvarn215");
    info.WriteString("APP", "Run", "0");
    int n = 0;
    for (const UpdatedFile& f : kUpdatedFiles) {
        const fs::path file = prog / f.file, second = SecondProgramFolderOf(dir) / f.file;
        fs::create_directories(second.parent_path());
        std::ofstream(second, std::ios::binary) << SecondBytes(f.file);
        ::chmod(second.c_str(), f.newMode);
        fs::create_directories(file.parent_path());
        if (f.oldMode != 0) {
            std::ofstream(file, std::ios::binary) << OldBytes(f.file);
            ::chmod(file.c_str(), f.oldMode);
        }
        const std::string section = "FILE" + std::to_string(++n), download = "dl" + std::to_string(n);
        std::ofstream(update / download, std::ios::binary) << NewBytes(f.file);
        const fs::path relative = f.file;
        info.WriteString(section, "Name", relative.filename().string());
        info.WriteString(section, "Path", relative.has_parent_path() ? relative.parent_path().string() + "/" : "");
        info.WriteString(section, "DLFile", download);
        info.WriteString(section, "Size", std::to_string(NewBytes(f.file).size()));
        info.WriteString(section, "DateTime", "2026/12/01 10:00:00");
        info.WriteString(section, "SHA256", Sha256Hex(QByteArray::fromStdString(NewBytes(f.file))).toStdString());
    }
    info.UpdateFile();
    std::ofstream(prog / "keep.txt") << "not in the update";
}

// The updater's update of DIR/prog, in this process; with a kind and n, killed right after that
// step, as a kill or a power cut there would stop it.
int RunUpdate(const fs::path& dir, const std::string& kind, int n) {
    ::setenv("QUVARN_EXEDIR", ProgramFolderOf(dir).c_str(), 1);
    static const char* const kinds[] = {"rename", "link", "unlink", "sync"};
    updater::SetStepHook([&](updater::Step step, int at, const fs::path&) {
        if (kinds[static_cast<int>(step)] == kind && at == n) std::raise(SIGKILL);
    });
    const std::string folder = UpdateFolderOf(dir).string();
    const char* const argv[] = {"Ostrak", "-auto", folder.c_str()};
    const int result = updater::RunUpdater(3, argv);
    std::printf(n > 0 ? "not reached\n" : "updated %d\n", result);
    return result;
}

// "old" or "new" when every file of the update is as it was or as the update makes it, each with
// its mode, "mixed" for some of each; else what is wrong. With settled, no name of the updater's
// is left in DIR/prog, nor its journal.
std::string UpdateState(const fs::path& dir, bool settled) {
    const fs::path prog = ProgramFolderOf(dir);
    std::set<std::string> states;
    for (const UpdatedFile& f : kUpdatedFiles) {
        struct stat st {};
        if (::stat((prog / f.file).c_str(), &st) != 0) {
            if (f.oldMode != 0) return std::string(f.file) + " is missing";
            states.insert("old");
            continue;
        }
        const std::string bytes = ReadAll(prog / f.file);
        const unsigned mode = st.st_mode & 07777;
        if (f.oldMode != 0 && bytes == OldBytes(f.file) && mode == f.oldMode) states.insert("old");
        else if (bytes == NewBytes(f.file) && mode == f.newMode) states.insert("new");
        else return std::string(f.file) + " is neither version (mode " + std::to_string(mode) + ")";
    }
    if (settled) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(prog, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().find(kUpdaterNameSuffix) != std::string::npos)
                return "left " + it->path().string();
        if (!UpdateJournalFiles(UpdateFolderOf(dir)).empty()) return "the journal is left";
    }
    return states.size() == 1 ? *states.begin() : "mixed";
}

// The start of the second installation, on the shared update folder; true when it has nothing left
// to settle.
bool SecondStart(const fs::path& dir) {
    ::setenv("QUVARN_EXEDIR", SecondProgramFolderOf(dir).c_str(), 1);
    return FinishStoppedUpdate();
}

// What a folder holds below it: each file's bytes and mode, each folder.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        const std::string at = it->path().lexically_relative(folder).string();
        contents[at] = S_ISDIR(st.st_mode) ? "folder" : std::to_string(st.st_mode & 07777) + " " + ReadAll(it->path());
    }
    return contents;
}

// The journals' names and bytes.
std::map<std::string, std::string> Journals(const fs::path& dir) {
    std::map<std::string, std::string> journals;
    for (const fs::path& file : UpdateJournalFiles(UpdateFolderOf(dir))) journals[file.filename().string()] = ReadAll(file);
    return journals;
}

// After a kill: every file old or new, and the program there; with second, the start of the
// second installation changes nothing; then the next start settles the update, after which all
// are old or all new.
std::string CheckUpdate(const fs::path& dir, bool second, std::vector<std::string>& problems) {
    const std::string stopped = UpdateState(dir, false);
    if (second) {
        const auto prog = Contents(ProgramFolderOf(dir)), journals = Journals(dir);
        if (!SecondStart(dir)) problems.push_back("the second installation's start did not end well");
        if (Contents(ProgramFolderOf(dir)) != prog) problems.push_back("the second installation's start changed the first");
        if (Journals(dir) != journals) problems.push_back("the second installation's start changed the journal");
        for (const UpdatedFile& f : kUpdatedFiles) {
            struct stat st {};
            const fs::path file = SecondProgramFolderOf(dir) / f.file;
            if (::lstat(file.c_str(), &st) != 0 || ReadAll(file) != SecondBytes(f.file) || (st.st_mode & 07777) != f.newMode)
                problems.push_back(std::string("the second installation's ") + f.file + " changed");
        }
        for (const auto& [at, what] : Contents(SecondProgramFolderOf(dir)))
            if (at.find(kUpdaterNameSuffix) != std::string::npos) problems.push_back("the second installation holds " + at);
    }
    if (stopped != "old" && stopped != "new" && stopped != "mixed") problems.push_back("killed: " + stopped);
    ::setenv("QUVARN_EXEDIR", ProgramFolderOf(dir).c_str(), 1);
    if (!FinishStoppedUpdate()) problems.push_back("the start did not settle the update");
    const std::string settled = UpdateState(dir, true);
    if (settled != "old" && settled != "new") problems.push_back("after the start: " + settled);
    return settled + "/" + stopped;
}

// What a command prints on its first line.
std::string FirstLine(const std::string& command) {
    std::string line;
    if (std::FILE* out = ::popen(command.c_str(), "r")) {
        char buffer[256] = {};
        if (std::fgets(buffer, sizeof buffer, out)) line = buffer;
        ::pclose(out);
    }
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

int Prepare(const fs::path& dir) {
    SetFolders(dir, dir);
    const ProgramGlobals& g = G();
    for (const std::string& f : {g.gAdrsPath, g.gOtherPath, g.gHistoryPath, g.gLayoutPath, g.gCategoryPath})
        fs::create_directories(f);
    IniFile ini(dir / "user" / "Quvarn215.ini", std::string_view());
    ini.WriteString("BASE", "DataPath", g.gDataPath);
    ini.WriteString("BASE", "AdrsName", BookName());
    ini.WriteBool("OPERATION", "ViewSplash", false);
    ini.UpdateFile();
    table::Table::Create(fs::path(g.gOtherPath) / kSenderTableName, SenderTableDef(), kBuiltInTablePassword);

    // The backup first, of a book of kBackupRows; then the book as it is now.
    samplebook::SampleBookOptions options;
    options.count = kBackupRows;
    options.seed = 2;
    samplebook::WriteSampleBook(BookFile().parent_path(), options);
    for (const char* folder : {"backup", "usb"}) {
        fs::create_directories(dir / folder);
        if (!AllCopied(RunBackup(dir / folder))) return 1;
    }
    std::ofstream(dir / "usb.mark") << MarkTime(dir);
    fs::remove(BookFile());
    options.count = kBookRows;
    options.seed = 1;
    samplebook::WriteSampleBook(BookFile().parent_path(), options);
    {
        // Texts to look for in the file once the entries are deleted.
        table::Table book(BookFile());
        book.Open(kBuiltInTablePassword);
        table::Transaction marking(book);
        int n = 0;
        for (book.First(); !book.Eof(); book.Next()) {
            book.Edit();
            book.SetString("CustomCode", kDeletedMark + std::to_string(100000 + n++));
            book.Post();
        }
        marking.Commit();
    }

    options.count = 0;
    samplebook::WriteSampleBook(BookFolderPath(g.gAdrsPath, BookOf("fill")), options);

    auto doc = Layout();
    if (!LayoutIO().SaveToFile(*doc, LayoutFile(), false)) return 1;

    std::ofstream csv(dir / "in.csv", std::ios::binary);
    csv << Sjis("顧客コード,会社名,電話番号,住所,部署,役職\r\n");
    for (int i = 0; i < kImportLines; ++i)
        csv << "KT" << 100000 + i << "," << Sjis("株式会社テスト") << i << ",03-" << 1000 + i % 9000 << "-" << 1000 + i / 9
            << "," << Sjis("東京都千代田区丸の内一丁目") << i << "," << Sjis("営業部") << i % 50 << "," << Sjis("課長")
            << i % 20 << "\r\n";
    // The files the appended outputs add to, and what one run of each adds.
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "synced");
    fs::create_directories(dir / "shared");
    for (const std::string op : {"export", "csvout"}) {
        std::ofstream old(OldContents(dir, op), std::ios::binary);
        for (int i = 0; i < 50000; ++i) old << Sjis("前からの行 ") << i << "\r\n";
        old.close();
        fs::copy_file(OldContents(dir, op), ExportFile(dir, op));
    }
    fs::copy_file(OldContents(dir, "export"), dir / "synced" / "linked.csv");
    fs::create_symlink(dir / "synced" / "linked.csv", ExportFile(dir, "export-symlink"));
    fs::copy_file(OldContents(dir, "export"), ExportFile(dir, "export-hardlink"));
    fs::create_hard_link(ExportFile(dir, "export-hardlink"), dir / "synced" / "hard.csv");
    // A's files in a sticky folder of everyone's, shared with B through their group.
    for (const std::string op : {"export-shared", "overwrite-shared", "append-writeonly"}) {
        const fs::path file = ExportFile(dir, op);
        fs::copy_file(OldContents(dir, op), file);
        if (::chown(file.c_str(), kOwner.uid, kSharedGroupId) != 0 || ::chmod(file.c_str(), SharedMode(op)) != 0) return 1;
    }
    if (::chmod((dir / "shared").c_str(), 01777) != 0 || ::chmod(dir.c_str(), 0755) != 0) return 1;
    {
        table::Table book(BookFile());
        book.Open(kBuiltInTablePassword);
        TextExport exporter(book);
        if (!exporter.Run(book, OneRun(dir, "export"), TLineFile::Mode::Create)) return 1;
    }
    const std::vector<TAreaSearchRow> results = ResultRows();
    std::vector<const TAreaSearchRow*> all;
    for (const TAreaSearchRow& r : results) all.push_back(&r);
    TLineFile once;
    if (!once.Open(OneRun(dir, "csvout"), TLineFile::Mode::Create) ||
        WriteResultRows(once, false, ResultItems(), all, nullptr) < 0 || !once.Commit())
        return 1;
    // The stick of the replugged outputs: an ext4 image holding the old contents (of two names, to
    // be written over); as root only.
    if (::geteuid() == 0) {
        const std::string image = (dir / "stick.img").string(), stick = (dir / "stick").string();
        fs::create_directories(dir / "stick");
        if (std::system(("mkfs.ext4 -q -F '" + image + "' 64M >/dev/null 2>&1 && mount -o loop '" + image + "' '" + stick + "'").c_str()) != 0)
            return 1;
        std::error_code ec;
        for (const std::string op : {"append-replugged", "overwrite-replugged"}) fs::copy_file(OldContents(dir, op), ExportFile(dir, op), ec);
        if (!ec) fs::create_hard_link(ExportFile(dir, "overwrite-replugged"), dir / "stick" / "over2.csv", ec);
        if (std::system(("umount '" + stick + "'").c_str()) != 0 || ec) return 1;
        std::ofstream(OldContents(dir, "new-replugged"), std::ios::binary);
        // A copy of it before the runs, as a backup image of the stick is: the check plugs it in in
        // the stick's place.
        if (std::system(("cp --sparse=always '" + image + "' '" + (dir / "stick-before.img").string() + "'").c_str()) != 0)
            return 1;
    }
    // The exFAT stick, where its tools are installed (exfatprogs, exfat-fuse); as root only.
    if (::geteuid() == 0 && std::system("command -v mkfs.exfat mount.exfat-fuse >/dev/null 2>&1") == 0) {
        const std::string image = (dir / "exstick.img").string(), stick = (dir / "exstick").string();
        fs::create_directories(dir / "exstick");
        const std::string device = std::system(("truncate -s 64M '" + image + "' && mkfs.exfat '" + image + "' >/dev/null 2>&1").c_str()) == 0
                                       ? FirstLine("losetup --find --show '" + image + "'")
                                       : std::string();
        if (device.empty()) return 1;
        const bool mounted = std::system(("mount.exfat-fuse '" + device + "' '" + stick + "' >/dev/null 2>&1").c_str()) == 0;
        // Files before the list in its folder, which a listing numbers first, and the folder of the
        // new file.
        std::error_code ec;
        for (const char* name : {"a.csv", "b.csv"})
            if (mounted) std::ofstream(dir / "exstick" / name, std::ios::binary) << name;
        if (mounted) fs::create_directories(ExportFile(dir, "new-exfat-replugged").parent_path(), ec);
        if (mounted && !ec) fs::copy_file(OldContents(dir, "append-exfat-replugged"), ExportFile(dir, "append-exfat-replugged"), ec);
        const bool out = mounted && std::system(("umount '" + stick + "'").c_str()) == 0;
        (void)!std::system(("losetup -d " + device).c_str());
        if (!out || ec) return 1;
        // Its copy before the runs, as the ext4 stick's.
        if (std::system(("cp --sparse=always '" + image + "' '" + (dir / "exstick-before.img").string() + "'").c_str()) != 0)
            return 1;
    }
    // The files of the tmpfs outputs, which kill-trials.sh copies onto the tmpfs it mounts on ram/.
    fs::create_directories(dir / "ram");
    fs::create_directories(dir / "ram-files");
    fs::copy_file(OldContents(dir, "append-tmpfs"), dir / "ram-files" / "list.csv");
    fs::copy_file(OldContents(dir, "overwrite-tmpfs"), dir / "ram-files" / "over.csv");
    fs::create_hard_link(dir / "ram-files" / "over.csv", dir / "ram-files" / "over2.csv");
    PrepareUpdate(dir);
    std::printf("prepared\n");
    return 0;
}

int Import(const fs::path& dir) {
    auto* dm = DMQuvarn215 = new TDMQuvarn215(DataModuleSettingsFromGlobals());
    dm->CreateAdrsTable(BookName());
    dm->CreateSenderTable();
    dm->CreateDatabase();
    dm->Connect();
    TFileImport window(nullptr);
    window.SetImportRun(RunFileImport);
    if (!window.LoadSourceFile(QString::fromStdString((dir / "in.csv").string()))) return 1;
    for (auto [item, column] : {std::pair{2, 0}, {24, 1}, {3, 2}, {10, 3}, {27, 4}, {28, 5}}) {
        window.SelectItem(item);
        window.SelectColumn(column);
        window.SetOrAddCurrentColumn();
    }
    window.chkSkipRecord->setChecked(true);
    window.chkNotAutoSupplement->setChecked(true);
    window.btnImportClick();
    std::printf("imported\n");
    return 0;
}

int Restore(const fs::path& dir) {
    const std::vector<std::string> books = ListSourceBooks(dir / "backup" / "Adrs");
    for (;;) {
        TRestorePlan plan = ReadRestorePlan(fs::path(G().gAdrsPath));
        RunRestore(dir / "backup", G().gDataPath, books, plan, nullptr);
    }
}


int Backup(const fs::path& dir) {
    RunBackup(UsbFolder(dir));
    if (BackupIncomplete(UsbFolder(dir))) return 1;
    TRestorePlan plan = ReadRestorePlan(fs::path(G().gAdrsPath));
    RunRestore(UsbFolder(dir), G().gDataPath, ListSourceBooks(UsbFolder(dir) / "Adrs"), plan, nullptr);
    std::printf("backed up and restored\n");
    return 0;
}

int DeleteAll() {
    table::Table book(BookFile());
    book.Open(kBuiltInTablePassword);
    std::vector<std::int32_t> recNos;
    for (book.First(); !book.Eof(); book.Next()) recNos.push_back(static_cast<std::int32_t>(book.GetInteger("RecNo")));
    const TDeleteResult result = DeleteEntries(book, recNos, {});
    std::printf("deleted %zu\n", result.Deleted.size());
    return 0;
}

// Kills this process (SIGKILL) at its first write at or past limit bytes of any file.
void KillAtFileSize(rlim_t limit) {
    std::signal(SIGXFSZ, [](int) { std::raise(SIGKILL); });
    struct rlimit small {};
    ::getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &small);
}

// A kill at a random byte of a run under way: once the run has opened its file, a file size limit at
// a random page boundary inside what it is to write (as a kill stops a write between pages), whose
// first write there ends the process with SIGKILL. Which run and byte go to stdout.
void KillInsideRun(const fs::path& file, off_t runBytes, int run) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return;
    const off_t first = st.st_size / kRunPage + 1, last = (st.st_size + runBytes - 1) / kRunPage;
    if (last < first) return;
    const off_t at = (first + static_cast<off_t>(std::random_device()() % static_cast<unsigned>(last - first + 1))) * kRunPage;
    std::printf("run %d, byte %lld of %lld\n", run, static_cast<long long>(at - st.st_size), static_cast<long long>(runBytes));
    std::fflush(stdout);
    KillAtFileSize(static_cast<rlim_t>(at));
}

// As the export window does it: the chosen folder noted, the file appended to (or written over).
// On the stick, killed inside one of its first three runs (written over: the first puts the old
// contents back, a later one a whole run).
int Export(const fs::path& dir, const std::string& op) {
    if (Shared(op) && !BecomeWriter(dir)) return 1;
    InstallDestinationNotes();
    table::Table book(BookFile());
    book.Open(kBuiltInTablePassword);
    TextExport exporter(book);
    const TLineFile::Mode mode = Overwrite(op) ? TLineFile::Mode::Create : TLineFile::Mode::Append;
    if (op == "append-during" && ::fork() == 0) {
        // The other writer: a line of its own every millisecond, each by one write with O_APPEND
        // (as ">>" writes it), and the count of lines written after each; it ends with the export.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int count = ::open((dir / "outside.count").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (long n = 0;; ++n) {
            const std::string line = std::string(kOutsideMark) + std::to_string(n) + "\r\n";
            const int fd = ::open(ExportFile(dir, op).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(1);
            ::close(fd);
            const std::string written = std::to_string(n + 1) + "\n";
            (void)!::pwrite(count, written.data(), written.size(), 0);
            ::usleep(1000);
        }
    }
    const off_t runBytes = static_cast<off_t>(fs::file_size(OneRun(dir, op)));
    const int killedRun = NewOnStick(op) ? 1 : Replugged(op) ? 1 + static_cast<int>(std::random_device()() % 3) : 0;
    if (killedRun > 0) ::alarm(60);  // a run that never reaches its byte still ends
    for (int run = 1;; ++run) {
        const TDestinationWork destination(ExportFile(dir, op).parent_path(), 0);
        const auto opened = [&] {
            if (run == killedRun) KillInsideRun(ExportFile(dir, op), runBytes, run);
        };
        if (!exporter.Run(book, ExportFile(dir, op), mode, opened)) return 1;
    }
}

// The search window's output of the selected rows, into the file it remembers: kept and appended
// to (the answers of Answers).
int CsvOut(const fs::path& dir) {
    InstallDestinationNotes();
    const std::vector<TAreaSearchRow> results = ResultRows();
    std::vector<const TAreaSearchRow*> all;
    for (const TAreaSearchRow& r : results) all.push_back(&r);
    NoSaveDialog dialog;
    for (;;) {
        fs::path file = ExportFile(dir, "csvout");
        if (OutputSelectedRows(nullptr, all, ResultItems(), file, dir, dialog, nullptr, nullptr, nullptr) < 0) return 1;
    }
}

int Save() {
    auto doc = Layout();
    PrintDataIO io = LayoutIO();
    for (;;) io.SaveToFile(*doc, LayoutFile(), false);
}

// Files and folders below folder (depth levels down) that fail keep(path).
void Collect(const fs::path& folder, int depth, const std::function<bool(const fs::path&)>& suspect,
             std::vector<fs::path>& out) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (suspect(it->path())) out.push_back(it->path());
        std::error_code typeError;
        if (depth > 0 && it->is_directory(typeError) && !it->is_symlink(typeError)) Collect(it->path(), depth - 1, suspect, out);
    }
}

// The rows of a table file, or -1 (with why) when it is no whole table.
int WholeRows(const fs::path& file, std::string& why) {
    try {
        table::Table t(file);
        t.Open(kBuiltInTablePassword);
        if (const std::string findings = t.IntegrityFindings(); !findings.empty()) {
            why = file.filename().string() + ": " + findings;
            return -1;
        }
        return t.RecordCount();
    } catch (const std::exception& e) {
        why = file.string() + ": " + e.what();
        return -1;
    }
}

// The next start in a process of its own: as the writer B (who may write what only root reads),
// or under a file size limit, which kills it at its first write past it (limit 0: none). What it
// did, each run's outcome, where its bytes begin and where its copy is kept; killed: it was.
std::vector<RecoveredRun> StartApart(const fs::path& dir, bool asWriter, rlim_t limit, bool& killed) {
    std::vector<RecoveredRun> recovered;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return recovered;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (asWriter && !BecomeWriter(dir)) ::_exit(1);
        if (limit > 0) KillAtFileSize(limit);
        std::string lines;
        for (const RecoveredRun& r : RecoverNotedRuns())
            lines += std::to_string(static_cast<int>(r.outcome)) + " " + std::to_string(static_cast<long long>(r.from)) + "\t" +
                     r.file.string() + "\t" + r.kept.string() + "\n";
        (void)!::write(pipeFds[1], lines.data(), lines.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string lines;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) lines.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    killed = WIFSIGNALED(status);
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        int outcome = 0;
        long long from = 0;
        std::string file, kept;
        fields >> outcome >> from;
        fields.ignore(1);
        std::getline(fields, file, '\t');
        std::getline(fields, kept);
        RecoveredRun r;
        r.outcome = static_cast<RecoveredRun::Outcome>(outcome);
        r.from = static_cast<off_t>(from);
        r.file = file;
        r.kept = kept;
        recovered.push_back(r);
    }
    return recovered;
}

// What the start met of the killed run, as each line tells it: the put-back it made ("cutback",
// "restored", "removed"), what else it did with the run's note, or, where it met no note, that the
// run had not begun ("notbegun": nothing of it in the file) or had ended ("finished") before the kill.
std::string StartMet(const std::vector<RecoveredRun>& recovered, std::size_t runs) {
    using O = RecoveredRun::Outcome;
    static const std::map<O, std::string> kNames = {
        {O::CutBack, "cutback"},         {O::Removed, "removed"},          {O::Restored, "restored"},
        {O::Left, "left"},               {O::Failed, "failed"},            {O::InUse, "inuse"},
        {O::Damaged, "damaged"},         {O::OtherHost, "otherhost"},      {O::Unreachable, "unreachable"},
        {O::NotesReadOnly, "notesreadonly"}, {O::NotTakenOut, "nottakenout"}, {O::Gone, "gone"},
        {O::GivenUp, "givenup"}};
    std::string met;
    for (const RecoveredRun& r : recovered) met += (met.empty() ? "" : "+") + kNames.at(r.outcome);
    return !met.empty() ? met : runs == 0 ? "notbegun" : "finished";
}

// Pulls the stick DIR/stick out and plugs it in again through another loop device, as a stick
// comes back in another port: the stick takes its second device while it still holds the first,
// so that whatever else attaches loop devices meanwhile, it comes back on another. While it is
// away, a copy of it made before the runs (DIR/stick-before.img or DIR/exstick-before.img, as a
// backup image of it is) is in its place, and away() runs (false: the copy could not be plugged
// in). The stick's devices before and after (empty: it could not be done).
std::pair<std::string, std::string> Replug(const fs::path& dir, const std::string& op, const std::function<void(bool)>& away) {
    const bool exfat = OnExfat(op);
    const std::string name = exfat ? "exstick" : "stick";
    const std::string stick = (dir / name).string();
    const std::string before = FirstLine("findmnt -n -o SOURCE '" + stick + "'");
    const std::string copy = before.empty() ? std::string()
                                            : FirstLine("losetup --find --show '" + (dir / (name + "-before.img")).string() + "'");
    const std::string again = before.empty() ? std::string()
                                             : FirstLine("losetup --find --show '" + (dir / (name + ".img")).string() + "'");
    const auto mount = [&](const std::string& device) {
        return std::system((exfat ? "mount.exfat-fuse '" + device + "' '" + stick + "' >/dev/null 2>&1"
                                  : "mount '" + device + "' '" + stick + "'")
                               .c_str()) == 0;
    };
    // Let each go once unmounted, as "mount -o loop" lets its device go; exfat-fuse's first device
    // is the script's to let go.
    const auto letGo = [&] {
        for (const std::string& device : {copy, again, exfat ? before : std::string()})
            if (!device.empty()) (void)!std::system(("losetup -d " + device).c_str());
    };
    if (again.empty() || std::system(("umount '" + stick + "'").c_str()) != 0) {
        letGo();
        return {before, {}};
    }
    const bool copied = !copy.empty() && mount(copy);
    away(copied);
    if (copied) (void)!std::system(("umount '" + stick + "'").c_str());
    const bool plugged = mount(again);
    // Its folder listed first, as a file manager shows a stick plugged in: a driver that numbers
    // files in the order they are looked up (exfat-fuse) numbers them so.
    std::error_code ec;
    if (plugged)
        for (fs::recursive_directory_iterator it(stick, ec), end; !ec && it != end; it.increment(ec)) (void)fs::status(it->path(), ec);
    letGo();
    return {before, plugged ? FirstLine("findmnt -n -o SOURCE '" + stick + "'") : std::string()};
}

int Check(const fs::path& dir, const std::string& op, pid_t killed) {
    // The next start is the writer's; the write-only file's is checked by root, who can read it.
    const bool readable = op != "append-writeonly";
    if (DamagedNote(op) || OnTmpfs(op)) {
        // A damaged note's copy, or a gone file's, is kept in the writer's documents folder.
        const fs::path home = dir / "home";
        fs::create_directories(home / "Documents");
        for (const fs::path& p : {home, home / "Documents"}) (void)!::lchown(p.c_str(), kWriter.uid, kWriter.gid);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    }
    if (!readable) {
        // The start's folders stay B's (the runs' notes among them).
        std::error_code chownError;
        for (fs::recursive_directory_iterator it(dir / "user", chownError), end; !chownError && it != end;
             it.increment(chownError))
            (void)!::lchown(it->path().c_str(), kWriter.uid, kWriter.gid);
    }
    if (Shared(op) && readable && !BecomeWriter(dir)) {
        std::printf("FAIL %s | cannot become the writer\n", op.c_str());
        return 1;
    }
    const auto ofKilled = [&](const fs::path& p) {
        const auto owner = tempfiles::OwnerOf(p.filename().string());
        return owner && owner->pid == killed;
    };
    std::vector<fs::path> before;
    Collect(dir, 8, ofKilled, before);
    std::vector<std::string> problems;
    std::vector<std::string> updateProblems;
    const bool update = op == "update" || op == "update-second";
    const std::string updateState = update ? CheckUpdate(dir, op == "update-second", updateProblems) : std::string();
    if (op == "append-during") ::usleep(100000);  // the other writer ends with the export
    if (op == "append-after") {
        // Another writer's ">>" after the kill, before the next start.
        std::ofstream(ExportFile(dir, op), std::ios::binary | std::ios::app) << kOutsideAfter;
    }
    const std::size_t removed = RemoveStaleTemporaries() + SweepNotedDestinations();
    std::string replugged;
    if (OnTmpfs(op)) {
        // The tmpfs mounted again, as a reboot mounts the temporary folder anew: the file is gone.
        const fs::path ram = dir / "ram";
        if (::umount2(ram.c_str(), MNT_DETACH) != 0 || ::mount("ramout", ram.c_str(), "tmpfs", 0, "size=64m") != 0)
            problems.push_back("the tmpfs not mounted again");
        else replugged = "remounted/";
    }
    if (Replugged(op)) {
        // A start while a copy of the stick from before the runs is in its place leaves it alone and
        // waits: the copy holds the file by every name a disk and a file have, but not the change
        // the killed run gave it before its first byte.
        const auto [before, after] = Replug(dir, op, [&](bool copied) {
            if (!copied) {
                problems.push_back("a copy of the stick not plugged in in its place");
                return;
            }
            for (const RecoveredRun& r : RecoverNotedRuns())
                if (r.outcome != RecoveredRun::Unreachable)
                    problems.push_back("a copy of the stick from before the runs taken for it: " + StartMet({r}, 0));
            std::error_code ec;
            if (ReadAll(ExportFile(dir, op)) != ReadAll(OldContents(dir, op)) || (NewOnStick(op) && fs::exists(ExportFile(dir, op), ec)))
                problems.push_back("the copy of the stick changed");
        });
        if (before.empty() || after.empty() || before == after)
            problems.push_back("the stick not plugged in again through another device (" + before + ", " + after + ")");
        else replugged = "replugged/";
    }
    if (DamagedNote(op)) {
        // The killed run's note, damaged before the start as a restore, a sync tool or a cut leaves it;
        // the user's own, as a bad sector leaves it: one byte changed, the note private still.
        std::error_code noteError;
        for (const auto& e : fs::directory_iterator(RunNotesFolder(), noteError)) {
            if (e.path().extension() != ".run") continue;
            if (DamagedOwnNote(op)) {
                std::fstream note(e.path(), std::ios::binary | std::ios::in | std::ios::out);
                const auto at = static_cast<std::streamoff>((static_cast<unsigned long>(killed) * 2654435761ul) %
                                                            static_cast<unsigned long>(e.file_size(noteError)));
                char c = 0;
                note.seekg(at);
                note.get(c);
                note.seekp(at);
                note.put(static_cast<char>(c ^ 0x20));
            } else if (killed % 3 == 0) {
                ::chmod(e.path().c_str(), 0644);
            } else {
                fs::resize_file(e.path(), killed % 3 == 1 ? kRunReachBytes : 0, noteError);
            }
        }
    }
    std::vector<RecoveredRun> recovered;
    bool killedStart = false;
    if (!readable) {
        recovered = StartApart(dir, true, 0, killedStart);
    } else if (op == "overwrite-damagednote-otherdisk") {
        // The start killed at a random byte of the copy it keeps, then the next start, which first
        // removes what the killed one left, as the program's does.
        rlim_t size = 0;
        std::error_code copyError;
        for (const auto& e : fs::directory_iterator(RunNotesFolder(), copyError))
            if (e.path().extension() == ".old") size = std::max<rlim_t>(size, static_cast<rlim_t>(e.file_size(copyError)));
        recovered = StartApart(dir, false, size > 0 ? 1 + std::random_device()() % size : 0, killedStart);
        if (killedStart) {
            RemoveStaleTemporaries();
            SweepNotedDestinations();
            recovered = RecoverNotedRuns();
        }
    } else {
        recovered = RecoverNotedRuns();
    }

    std::vector<fs::path> left, dollar;
    // Below DIR nothing is hidden but what a process left. "$$" and the name is the copy of the old
    // file that the print-data save keeps for a moment (its documented backup): counted apart.
    Collect(dir, 8, [](const fs::path& p) { return p.filename().string().rfind('.', 0) == 0; }, left);
    Collect(dir, 8, [](const fs::path& p) { return p.filename().string().rfind("$$", 0) == 0; }, dollar);
    std::error_code ec;
    for (const fs::path& shared : {tempfiles::PrivateWorkParent({}), fs::temp_directory_path(ec)})
        if (!shared.empty()) Collect(shared, 0, ofKilled, left);

    for (const fs::path& p : left) problems.push_back("left " + p.string());
    std::string why, met;
    const int rows = WholeRows(BookFile(), why);
    std::string state = rows == RowsBefore(op) ? "old" : rows == RowsAfter(op) ? "new" : "damaged";
    if (rows < 0) problems.push_back(why);
    else if (state == "damaged") problems.push_back("the book has " + std::to_string(rows) + " rows");
    if (op == "deleteall" && rows == 0) {
        std::ifstream in(BookFile(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(kDeletedMark) != std::string::npos) problems.push_back("deleted entries' text left in the file");
    }
    if (op == "backup") {
        // The next restore: refused while incomplete, else the live book, whole, and it restores so.
        const fs::path copy = BookFolderPath(UsbFolder(dir) / "Adrs", BookName()) / kAdrsTableName;
        long long prepared = 0;
        std::ifstream(dir / "usb.mark") >> prepared;
        if (BackupIncomplete(UsbFolder(dir))) {
            state += "/incomplete";
        } else if (MarkTime(dir) == prepared) {
            state += "/untouched";  // killed before the run began: the older backup as it was
        } else if (const int copied = WholeRows(copy, why); copied != kBookRows) {
            problems.push_back(copied < 0 ? "backup: " + why : "backup complete with " + std::to_string(copied) + " rows");
        } else {
            state += "/complete";
            TRestorePlan plan = ReadRestorePlan(fs::path(G().gAdrsPath));
            const TRestoreResult restored = RunRestore(UsbFolder(dir), G().gDataPath, {BookName()}, plan, nullptr);
            if (!AllCopied(restored.rows) || WholeRows(BookFile(), why) != kBookRows)
                problems.push_back("the complete backup did not restore: " + why);
        }
    }
    const fs::path safety = BookFolderPath(fs::path(G().gDataPath) / "backup.imp" / "Adrs", BookName()) / kAdrsTableName;
    if (fs::exists(safety) && WholeRows(safety, why) != RowsBefore(op)) problems.push_back("safety copy: " + why);
    if (WholeRows(fs::path(G().gOtherPath) / kSenderTableName, why) < 0) problems.push_back(why);
    if (OnTmpfs(op)) {
        // The file went with the tmpfs: told so once; an overwrite's old contents (or a whole run
        // before the killed one) kept in the documents folder, nothing put onto the new tmpfs.
        const std::string old = ReadAll(OldContents(dir, op)), run = ReadAll(OneRun(dir, op));
        bool gone = false, kept = false;
        for (const RecoveredRun& r : recovered) {
            if (r.outcome != RecoveredRun::Gone) {
                problems.push_back("a killed run on the tmpfs not told gone: " + StartMet({r}, 0));
                continue;
            }
            gone = true;
            if (!Overwrite(op)) {
                if (!r.kept.empty()) problems.push_back("an append's copy kept: " + r.kept.string());
                continue;
            }
            const std::string copy = r.kept.empty() ? std::string() : ReadAll(r.kept);
            if (r.kept.parent_path() != dir / "home" / "Documents" || (copy != old && copy != run))
                problems.push_back("a gone file's old contents not kept whole in the documents folder: " + r.kept.string());
            else kept = true;
            std::error_code keptError;
            fs::remove(r.kept, keptError);
        }
        std::error_code ec;
        if (!fs::is_empty(dir / "ram", ec)) problems.push_back("something put onto the new tmpfs");
        if (!RecoverNotedRuns().empty()) problems.push_back("told twice");
        if (fs::directory_iterator(RunNotesFolder(), ec) != fs::directory_iterator()) problems.push_back("a run's note or copy left");
        state = replugged + (gone ? "gone/" : "") + (kept ? "kept/" : "") + "old";
        met = " start=" + (recovered.empty() ? std::string("none") : StartMet(recovered, 0));
    } else if (IsOutput(op)) {
        // The old contents, then nothing but whole runs' lines; written over, the old or one run.
        const std::string bytes = ReadAll(ExportFile(dir, op)), old = ReadAll(OldContents(dir, op)),
                          run = ReadAll(OneRun(dir, op));
        std::size_t runs = 0;
        bool left = false;
        bool kept = false;        // a damaged note's copy, with the old contents, where the user finds it
        bool named = false;       // a damaged note of the user's own, told by the file it names
        off_t toldFrom = -1;      // where the start said the bytes it could not take out begin
        for (const RecoveredRun& r : recovered) {
            if (r.outcome == RecoveredRun::Left && OtherWriter(op)) left = true;
            else if (r.outcome == RecoveredRun::Damaged && DamagedNote(op)) {
                // What the file held before the killed run: the old contents, or a whole run before it.
                const std::string copy = r.kept.empty() ? std::string() : ReadAll(r.kept);
                if (r.kept.empty() || (copy != old && copy != run))
                    problems.push_back("a damaged note's copy not kept whole: " + r.kept.string());
                else kept = true;
                // The user's own, told by the file it says it names (a byte of that name may be the
                // one changed), its copy kept under that name; another's by none.
                const std::string keptName = r.kept.filename().string();
                if (!r.named.empty() && (!DamagedOwnNote(op) || keptName.rfind(r.named.stem().string(), 0) != 0 ||
                                         !keptName.ends_with("）" + r.named.extension().string())))
                    problems.push_back("a damaged note's copy not kept under the name it gives: " + r.kept.string());
                if (r.named == ExportFile(dir, op)) named = true;
                std::error_code keptError;
                fs::remove(r.kept, keptError);
            } else if (r.outcome == RecoveredRun::NotTakenOut && op == "append-writeonly") {
                toldFrom = r.from;
            } else if (r.outcome != RecoveredRun::CutBack && r.outcome != RecoveredRun::Removed &&
                     r.outcome != RecoveredRun::Restored)
                problems.push_back("a killed run not put back: " + r.file.string());
        }
        std::error_code noteError;
        if (fs::directory_iterator(RunNotesFolder(), noteError) != fs::directory_iterator())
            problems.push_back("a run's note or copy left");
        struct stat st {};
        ::stat(ExportFile(dir, op).c_str(), &st);
        if (op == "export-symlink" && !fs::is_symlink(ExportFile(dir, op))) problems.push_back("the link is gone");
        if (op == "export-hardlink" && st.st_nlink != 2) problems.push_back("the file lost its second name");
        if (Shared(op) && (st.st_uid != kOwner.uid || st.st_gid != kSharedGroupId || (st.st_mode & 07777) != SharedMode(op)))
            problems.push_back("the shared file changed its owner, group or mode");
        // The other writer's lines, taken out: every one it wrote must be there, in order.
        std::string ours = bytes;
        if (OtherWriter(op)) {
            std::size_t outside = 0;
            bool afterLine = false;
            std::string rest;
            std::string_view view(bytes);
            for (std::size_t at = 0;;) {
                const std::size_t mark = view.find(kOutsideMark, at);
                rest.append(view.substr(at, mark == std::string_view::npos ? std::string_view::npos : mark - at));
                if (mark == std::string_view::npos) break;
                const std::size_t end = view.find("\r\n", mark);
                const std::string_view line = view.substr(mark, end == std::string_view::npos ? end : end + 2 - mark);
                if (line == kOutsideAfter) afterLine = true;
                else if (line != std::string(kOutsideMark) + std::to_string(outside++) + "\r\n")
                    problems.push_back("the other writer's lines out of order at " + std::to_string(outside - 1));
                at = mark + line.size();
            }
            long written = 0;
            std::ifstream(dir / "outside.count") >> written;
            if (op == "append-during" && static_cast<long>(outside) < written)
                problems.push_back("the other writer's lines cut: " + std::to_string(outside) + " of " + std::to_string(written));
            if (op == "append-after" && (!afterLine || !bytes.ends_with(kOutsideAfter)))
                problems.push_back("the line added after the kill is gone");
            ours = rest;
        }
        if (Overwrite(op) && kept) {
            runs = 0;  // the file as the kill left it; its old contents in the kept copy
        } else if (Overwrite(op)) {
            if (bytes != old && bytes != run) problems.push_back("neither the old contents nor one whole run");
            runs = bytes == run ? 1 : 0;
        } else if (ours.compare(0, old.size(), old) != 0) {
            problems.push_back("the old contents changed");
        } else {
            std::string_view added = std::string_view(ours).substr(old.size());
            for (; added.size() >= run.size() && added.substr(0, run.size()) == run; added.remove_prefix(run.size())) ++runs;
            // A cut run stays only in a file the start left as it is, and told of.
            // Or one whose bytes could not be taken out, told where they begin.
            if (!added.empty() && toldFrom == static_cast<off_t>(old.size() + runs * run.size())) left = true;
            if (!added.empty() && !left)
                problems.push_back(std::to_string(added.size()) + " bytes of a cut run after " + std::to_string(runs) + " runs");
        }
        // Every file named as old contents where the user finds them holds them whole, once.
        if (DamagedNote(op)) {
            std::vector<fs::path> named;
            for (const fs::path& folder : {ExportFile(dir, op).parent_path(), dir / "home" / "Documents"})
                Collect(folder, 0, [](const fs::path& p) { return p.filename().string().find("（出力前の内容") != std::string::npos; }, named);
            for (const fs::path& p : named) problems.push_back("a copy named as the old contents besides the one told: " + p.string());
        }
        state = replugged + (killedStart ? "killedstart/" : "") + (kept ? "kept/" : "") + (named ? "named/" : "") +
                (toldFrom >= 0 ? "told/" : "") +
                (left ? "left/" : "") + (runs == 0 ? std::string("old") : "new/" + std::to_string(runs));
        met = " start=" + StartMet(recovered, runs);
    }
    if (op == "save") {
        PrintDocument back(EditorKind::Address);
        if (!LayoutIO().LoadFromFile(back, LayoutFile())) problems.push_back("the layout does not load");
        state = back.FreeObjects().size() == Layout()->FreeObjects().size() ? "whole" : "damaged";
        if (state == "damaged") problems.push_back("the layout lost objects");
    }
    if (update) {
        state = updateState;
        problems.insert(problems.end(), updateProblems.begin(), updateProblems.end());
    }
    std::printf("%s %s found=%zu removed=%zu dollar=%zu state=%s%s", problems.empty() ? "ok" : "FAIL", op.c_str(),
                before.size(), removed, dollar.size(), state.c_str(), met.c_str());
    for (const fs::path& p : before) std::printf(" %s", p.filename().string().c_str());
    for (const std::string& p : problems) std::printf(" | %s", p.c_str());
    std::printf("\n");
    return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kill_trial_driver prepare|import|fill|restore|save|backup|deleteall|export|export-symlink|"
                     "export-hardlink|export-shared|overwrite-shared|overwrite-damagednote[-otherdisk]|append-writeonly|"
                     "append-replugged|overwrite-replugged|append-exfat-replugged|new-replugged|new-exfat-replugged|csvout|check DIR [BIN [OP PID]]\n");
        return 2;
    }
    QApplication app(argc, argv);
    Answers answers;
    MessageBoxService::Install(&answers);
    const std::string what = argv[1];
    const fs::path dir = fs::absolute(argv[2]);
    if (what == "prepare") return Prepare(dir);
    if (argc < 4) return 2;
    SetFolders(dir, fs::absolute(argv[3]), what == "check" && argc >= 5 ? argv[4] : what);
    if (what == "import" || what == "fill") return Import(dir);
    if (what == "restore") return Restore(dir);
    if (what == "save") return Save();
    if (what == "backup") return Backup(dir);
    if (what == "deleteall") return DeleteAll();
    if (std::find(kExportFiles.begin(), kExportFiles.end(), what) != kExportFiles.end()) return Export(dir, what);
    if (what == "csvout") return CsvOut(dir);
    if (what == "update" || what == "update-second") return RunUpdate(dir, argc >= 6 ? argv[4] : "", argc >= 6 ? std::atoi(argv[5]) : 0);
    if (what == "second-start") {
        const bool settled = SecondStart(dir);
        std::printf(settled ? "nothing left\n" : "left\n");
        return settled ? 0 : 1;
    }
    if (what == "check" && argc >= 6) return Check(dir, argv[4], static_cast<pid_t>(std::stol(argv[5])));
    return 2;
}
