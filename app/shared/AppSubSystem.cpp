#include "app/shared/AppSubSystem.h"

#include <algorithm>
#include <array>
#include <future>
#include <system_error>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

#include "platform/Folders.h"
#include "platform/Mounts.h"
#include "platform/ProcessLauncher.h"
#include "platform/QtText.h"
#include "platform/SaveDialog.h"
#include "platform/text/TrimBlanks.h"

namespace qv {
namespace fs = std::filesystem;

namespace {

struct FsKind {
    std::string_view type;
    std::uint8_t drive;
};
// File systems that count as drives. Anything not listed (proc, tmpfs, squashfs ...) is not one.
constexpr std::array<FsKind, 26> kFsKinds = {{
    {"iso9660", kDriveCdRom}, {"udf", kDriveCdRom},
    {"nfs", kDriveNetwork}, {"nfs4", kDriveNetwork}, {"cifs", kDriveNetwork}, {"smb3", kDriveNetwork},
    {"smbfs", kDriveNetwork}, {"sshfs", kDriveNetwork}, {"fuse.sshfs", kDriveNetwork},
    {"ext2", kDriveFixed}, {"ext3", kDriveFixed}, {"ext4", kDriveFixed}, {"xfs", kDriveFixed},
    {"btrfs", kDriveFixed}, {"f2fs", kDriveFixed}, {"jfs", kDriveFixed}, {"reiserfs", kDriveFixed},
    {"zfs", kDriveFixed}, {"vfat", kDriveFixed}, {"exfat", kDriveFixed}, {"ntfs", kDriveFixed},
    {"ntfs3", kDriveFixed}, {"fuseblk", kDriveFixed}, {"hfsplus", kDriveFixed},
    {"overlay", kDriveFixed},  // the root of a container
    {"fuse.ntfs-3g", kDriveFixed},
}};

// The working folder to pass: "@" means the folder of program; a folder that does not exist is
// not passed at all.
fs::path WorkingFolder(std::string_view workDir, const fs::path& program) {
    const fs::path dir = workDir == "@" ? program.parent_path() : fs::path(std::string(workDir));
    std::error_code ec;
    return !dir.empty() && fs::is_directory(dir, ec) ? dir : fs::path();
}

// Why a program did not start, as the system's error code.
std::uint32_t StartError(const fs::path& program) {
    std::error_code ec;
    return fs::exists(program, ec) ? kErrorAccessDenied : kErrorFileNotFound;
}

std::uint32_t Outcome(const ProcessResult& r, const fs::path& program, bool noWait) {
    if (!r.started) return StartError(program);
    if (noWait) return 0;
    if (!r.finished) return kErrorWaitTimeout;
    return static_cast<std::uint32_t>(r.exitCode);
}

struct EditionTable {
    std::uint32_t major;
    std::uint32_t minorLow;
    std::uint32_t minorHigh;
    std::vector<std::pair<std::uint32_t, const char*>> names;
};
const EditionTable kEditions[] = {
    {6, 0, 0, {{1, "Ultimate"}, {2, "Home Basic"}, {3, "Home Premium"}, {4, "Enterprise"}, {5, "Home Basic N"},
               {6, "Business"}, {11, "Starter"}, {16, "Business N"}, {26, "Home Premium N"}, {27, "Enterprise N"},
               {28, "Ultimate N"}, {47, "Starter N"}}},
    {6, 1, 1, {{1, "Ultimate"}, {2, "Home Basic"}, {3, "Home Premium"}, {4, "Enterprise"}, {5, "Home Basic N"},
               {11, "Starter"}, {26, "Home Premium N"}, {27, "Enterprise N"}, {28, "Ultimate N"}, {47, "Starter N"},
               {48, "Professional"}, {49, "Professional N"}}},
    {6, 2, 3, {{4, "Enterprise"}, {27, "Enterprise N"}, {48, "Pro"}, {49, "Pro N"}}},
    {10, 0, UINT32_MAX, {{2, "Home"}, {3, "Home"}, {4, "Enterprise"}, {5, "Home N"}, {26, "Home N"},
                         {27, "Enterprise N"}, {48, "Pro"}, {49, "Pro N"}, {121, "Education"}, {122, "Education N"}}},
};

}  // namespace

// ---- drives ----

std::uint8_t DriveTypeOf(std::string_view fsType) {
    for (const FsKind& k : kFsKinds)
        if (k.type == fsType) return k.drive;
    return 0;
}

std::vector<std::string> ScanDrives(std::uint8_t flags, const std::vector<MountInfo>& mounts) {
    std::vector<std::string> drives;
    for (const MountInfo& m : mounts)
        if (DriveTypeOf(m.fsType) & flags) drives.push_back(m.root);
    std::sort(drives.begin(), drives.end());
    drives.erase(std::unique(drives.begin(), drives.end()), drives.end());
    return drives;
}

std::vector<std::string> ScanDrives(std::uint8_t flags) {
    // The table tells which mounts are drives of the kinds asked for; only those are asked whether
    // they answer (a disc in its drive, a share within reach), and one that does not answer in time
    // is left out. A mount over another at the same point is the one there.
    std::vector<MountInfo> asked;
    for (const MountEntry& m : MountTable()) {
        std::erase_if(asked, [&](const MountInfo& a) { return a.root == m.point; });
        if (DriveTypeOf(m.type) & flags) asked.push_back({m.point, m.type});
    }
    std::vector<fs::path> points;
    for (const MountInfo& m : asked) points.emplace_back(m.root);
    const std::vector<std::optional<MountFacts>> facts = FactsOfMounts(points);
    std::vector<MountInfo> answered;
    for (std::size_t i = 0; i < asked.size(); ++i)
        if (facts[i]) answered.push_back(asked[i]);
    return ScanDrives(flags, answered);
}

// ---- folders ----

std::string GetCommonAppDataFolder() {
    const auto folder = folders::AppDataFolder();
    if (!folder || folder->empty()) return {};
    std::string s = folder->string();
    if (s.back() != '/') s.push_back('/');
    return s;
}

bool CreateFolderForEveryone(const fs::path& folder) { return folders::CreatePrivateFolder(folder); }

bool DeleteFolderTree(const fs::path& path, bool keepFiles) {
    try {
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(path, ec))) return true;
        // The folder must be writable for its entries to go, as a Windows folder's attributes
        // were made plain before deleting.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
        for (const fs::path& entry : entries) {
            if (fs::is_directory(fs::symlink_status(entry, ec))) {
                if (!DeleteFolderTree(entry, keepFiles)) return false;
            } else if (!keepFiles) {
                fs::remove(entry, ec);
            }
        }
        fs::remove(path, ec);  // stays when something in it could not go
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

fs::path SelectFolderStart(const fs::path& path, bool startInProgramFolder) {
    std::error_code ec;
    if (!path.empty() && fs::is_directory(path, ec)) return path;
    if (startInProgramFolder) return folders::ProgramFolder();
    return {};
}

bool SelectFolder(fs::path& path, QWidget* owner, const std::string& title, bool startInProgramFolder, bool editBox) {
    QFileDialog dialog(owner, FromCp932(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);  // the name box must be able to go
    if (!editBox) {
        dialog.setOption(QFileDialog::ReadOnly);  // no new-folder button
        for (const char* name : {"fileNameEdit", "fileNameLabel"})
            if (auto* w = dialog.findChild<QWidget*>(name)) w->hide();
    }
    const fs::path start = SelectFolderStart(path, startInProgramFolder);
    if (!start.empty()) dialog.setDirectory(QString::fromStdString(start.string()));
    PrepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const fs::path chosen = dialog.selectedFiles().front().toStdString();
    std::error_code ec;
    if (!fs::is_directory(chosen, ec)) return false;
    path = chosen;
    return true;
}

// ---- programs ----

std::uint32_t RunProgram(std::string_view commandLine, std::string_view workDir, bool noWait, int /*showCmd*/) {
    std::vector<std::string> args = SplitCommandLine(commandLine);
    if (args.empty()) return kErrorInvalidParameter;
    const fs::path program = args.front();
    args.erase(args.begin());
    return RunProgram(program, args, workDir, noWait);
}

std::uint32_t RunProgram(const fs::path& program, const std::vector<std::string>& args, std::string_view workDir,
                         bool noWait, std::chrono::milliseconds waitLimit) {
    const fs::path dir = WorkingFolder(workDir, program);
    ProcessLauncher& launcher = ProcessLauncher::Current();
    if (noWait) return Outcome(launcher.Run(program, args, dir), program, true);

    // The wait runs beside the event loop so that the program's windows keep painting and
    // answering while the other program runs.
    auto result = std::async(std::launch::async, [&] { return launcher.Run(program, args, dir, waitLimit); });
    while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return Outcome(result.get(), program, false);
}

std::uint32_t ShellExecuteOpen(std::string_view fileName, std::string_view params, std::string_view workDir,
                               bool noWait, int /*showCmd*/) {
    const fs::path file = std::string(fileName);
    const bool localFile = fileName.find(':') == std::string_view::npos;  // "mailto:", "https:" are not
    // A relative name would mean the folder the program was started from, which anybody can fill.
    if (localFile && !file.is_absolute()) return kErrorFileNotFound;
    std::error_code ec;
    const bool isProgram = fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
    if (isProgram) {
        const auto wait = noWait ? std::nullopt
                                 : std::optional(std::chrono::duration_cast<std::chrono::milliseconds>(kProgramWaitLimit));
        const ProcessResult r = ProcessLauncher::Current().Run(file, SplitCommandLine(params),
                                                               WorkingFolder(TrimBlanks(workDir), file), wait);
        return Outcome(r, file, noWait);
    }
    if (ProcessLauncher::Current().OpenWithDesktop(std::string(fileName))) return 0;
    return localFile && !fs::exists(file, ec) ? kErrorFileNotFound : kErrorNoAssociation;
}

// ---- the system ----

std::string GetOsEditionName(const OsVersionInfo& version, std::uint32_t productType) {
    if (version.platform != kPlatformNt || version.major <= 5) return {};
    for (const EditionTable& t : kEditions) {
        if (t.major != version.major || version.minor < t.minorLow || version.minor > t.minorHigh) continue;
        for (const auto& [type, name] : t.names)
            if (type == productType) return name;
    }
    return {};
}

QDateTime DropMilliseconds(const QDateTime& dateTime) {
    const QTime t = dateTime.time();
    QDateTime out = dateTime;
    out.setTime(QTime(t.hour(), t.minute(), t.second()));
    return out;
}

// Windows needed the "URL Protocol" value under the mailto class key before the shell would hand
// a mailto: address to the mail program. The desktop here (xdg-open) hands mailto: to the user's
// mail program by its own MIME association, so there is nothing to register.
void EnsureMailtoUrlProtocol() {}

}  // namespace qv
