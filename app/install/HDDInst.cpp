/*
 * Copies the directory data from a disc into the user's folder, or deletes that copy, and keeps
 * the program globals and a record file in step with it. An install finds a source, measures its
 * files, fills a temporary folder, renames it, sets the globals and writes the record last. An
 * uninstall deletes the copy, clears the globals and then removes the record. SaveInstallRecord
 * takes its facts from the globals, so they must be set before it is called. The button handlers
 * work with the space figures of the last refresh.
 */
#include "app/install/HDDInst.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "app/shared/AppSubSystem.h"
#include "app/install/ChgDisc.h"
#include "app/install/HdiRW.h"
#include "platform/MessageBoxService.h"
#include "app/widgets/NumEdit.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/tempfiles/TempFiles.h"
#include "platform/WaitCursor.h"
#include "platform/InputMethod.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// One file of the copy plan. target lies in the temporary folder, not in the final one, and phase
// picks the text shown while the file is copied.
struct CopyItem {
    fs::path source;
    fs::path target;
    InstallPhase phase;
    std::uint64_t size;
};

// Copies one file in pieces, reporting each piece. False on a read or write error, or a cancel
// (*cancelled set).
bool CopyOneFile(const CopyItem& item, std::uint64_t& done, std::uint64_t total,
                 const std::function<bool(InstallPhase, std::uint64_t, std::uint64_t)>& progress, bool& cancelled) {
    // O_NONBLOCK keeps the open from hanging when the name turns out to be a FIFO. The fstat below
    // checks the opened descriptor itself and turns away anything but a regular file.
    const int in = ::open(item.source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    // Files from a disc arrive read-only; the copy is the user's own.
    const int out = ::open(item.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    // One piece is 1 MiB (1 << 20 bytes), which also sets how often progress is reported and a
    // cancel can be noticed.
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        // A read interrupted by a signal has moved no data and is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        // write may take less than it was given, so the rest of the piece is offered again from
        // off. A result of 0 counts as an error, since repeating it could loop without end.
        for (ssize_t off = 0; off < n;) {
            const ssize_t w = ::write(out, buffer.data() + off, static_cast<std::size_t>(n - off));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            off += w;
        }
        if (!ok) break;
        // done runs on across files, because the caller passes the same counter for each item. It
        // grows after the whole piece is written.
        done += static_cast<std::uint64_t>(n);
        // A false from the callback means cancel. This is asked after the last piece too, so a
        // cancel at that point still discards the copy. An empty file makes no report.
        if (progress && !progress(item.phase, done, total)) {
            cancelled = true;
            ok = false;
            break;
        }
    }
    ::close(in);
    // Some file systems report a failed write only at close, so its result decides as well.
    if (::close(out) != 0) ok = false;
    return ok;
}

}  // namespace

// Works in two passes. The first lists and measures the source files, so a missing one ends the
// call before anything is written and total is exact from the first report. The second copies, and
// after that the finished folder takes its final name.
InstallCopyResult CopyDirectoryData(const fs::path& discData, const fs::path& userPath,
                                    const std::function<bool(InstallPhase, std::uint64_t, std::uint64_t)>& progress,
                                    std::string* failedFile) {
    // Filled under a temporary name and renamed at the end; a killed copy leaves it to the next start.
    const fs::path partial = tempfiles::Beside(userPath / kHddDataFolder);
    std::vector<CopyItem> items;
    std::uint64_t total = 0;
    std::error_code ec;
    const auto add = [&](const fs::path& relative, InstallPhase phase) {
        const fs::path source = discData / relative;
        // The error_code overload reports a missing file through ec instead of throwing. The test
        // for a regular file follows because a size alone does not show what kind of file it is.
        const auto size = fs::file_size(source, ec);
        if (ec || !fs::is_regular_file(source, ec)) {
            if (failedFile) *failedFile = source.string();
            return false;
        }
        items.push_back({source, partial / relative, phase, size});
        total += size;
        return true;
    };
    for (const TDirDataFile& f : DirectoryDataFiles())
        if (!add(f.name, InstallPhase::CommonFiles)) return InstallCopyResult::Failed;
    for (const TDirDataCategory& c : DirectoryDataCategories()) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "%.5d", c.code);
        for (const char* name : kCategoryDataFiles)
            if (!add(fs::path(folder) / name, InstallPhase::CategoryFiles)) return InstallCopyResult::Failed;
    }

    // Used from here on, when the temporary folder may exist and has to go. The returns above come
    // before any folder is made.
    const auto fail = [&](InstallCopyResult result) {
        DeleteFolderTree(partial, false);
        return result;
    };
    std::uint64_t done = 0;
    bool cancelled = false;
    for (const CopyItem& item : items) {
        // The parent folder comes first, since opening the target creates the file but not its
        // folder.
        if (!CreateFolderForEveryone(item.target.parent_path()) || !CopyOneFile(item, done, total, progress, cancelled)) {
            // After a cancel no file is at fault, so failedFile keeps what the caller put there.
            if (failedFile && !cancelled) *failedFile = item.source.string();
            return fail(cancelled ? InstallCopyResult::Cancelled : InstallCopyResult::Failed);
        }
    }
    const fs::path target = userPath / kHddDataFolder;
    // A folder cannot be renamed onto one that has content, so an old copy has to go first. This
    // happens after the new copy is complete: a cancel or read error leaves the old one as it was.
    if (fs::exists(target, ec)) DeleteFolderTree(target, false);  // left by an install whose record was lost
    fs::rename(partial, target, ec);
    if (ec) {
        if (failedFile) *failedFile = target.string();
        return fail(InstallCopyResult::Failed);
    }
    return InstallCopyResult::Done;
}

// Writes or removes the record according to gHddInstalled. Without an install the file is removed,
// and one that is already absent counts as success, because fs::remove sets no error for it.
bool SaveInstallRecord() {
    ProgramGlobals& g = G();
    const fs::path file = fs::path(g.gUserPath) / kHdiFileName;
    if (!g.gHddInstalled) {
        std::error_code ec;
        fs::remove(file, ec);
        return !ec;
    }
    THdiRecord rec;
    rec.FileName = file;
    rec.Header = kProgramName;
    rec.Count = 1;
    THdiEntry& slot = rec.Entries[0];
    slot.Reserved = std::string(kHdiReservedBytes, '\0');
    // A copy in the user's own folder is stored as length 0 without a path; another place is
    // stored with its text and its length in bytes. Both sides get a trailing slash first, so a
    // difference in that alone does not matter.
    if (WithTrailingSlash(g.gHddDataPath) == WithTrailingSlash(g.gUserPath)) {
        slot.PathLength = 0;
    } else {
        slot.Path = g.gHddDataPath;
        slot.PathLength = static_cast<std::int32_t>(slot.Path.size());
    }
    return SaveHdiFile(rec) == HdiWriteOk;
}

// Deletes the copy and clears the globals but leaves the record file alone; the caller follows
// with SaveInstallRecord. Returns true at once when nothing is installed, and also when the folder
// has already disappeared.
bool UninstallData() {
    ProgramGlobals& g = G();
    if (!g.gHddInstalled) return true;
    const fs::path copy = fs::path(g.gHddDataPath) / kHddDataFolder;
    std::error_code ec;
    if (fs::exists(copy, ec)) {
        DeleteFolderTree(copy, false);
        // Whether the deletion worked is judged by looking for the folder again. If it is still
        // there the globals stay set, so the user can try again.
        if (fs::exists(copy, ec)) return false;
    }
    g.gHddInstalled = false;
    g.gHddDataPath.clear();
    return true;
}

// For 1,234,567,890 bytes the division gives 1177.38 after rounding to two decimals, and the
// result is "1,177.38".
std::string FormatMegabytes(std::uint64_t bytes) {
    const double mb = static_cast<double>(bytes) / 1024.0 / 1024.0;
    char plain[64];
    std::snprintf(plain, sizeof plain, "%.2f", mb);
    std::string digits(plain);
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes in where the count of digits still to come is a multiple of three. In
        // "1177" that is at i = 1, with three digits left; i > 0 prevents a leading comma in
        // "177".
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    return grouped + digits.substr(point);
}

// ----- The dialog ----------------------------------------------------------------------------------

THDDInstall::THDDInstall(IDriveTable& drives, IDiskSpace& space, QWidget* parent)
    : QDialog(parent), drives_(drives), space_(space) {
    setObjectName(QStringLiteral("HDDInstall"));
    setProperty("helpContext", kHelpContext);
    setWindowTitle(QString::fromUtf8("電話帳データのインストール"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* info = new QLabel(QString::fromUtf8("電話帳データをハードディスクにインストールしたり、アンインストールしたりします"), this);
    auto* note = new QLabel(QString::fromUtf8("※容量は環境によって誤差がでますので、目安として参考にしてください"), this);
    note->setStyleSheet(QStringLiteral("color: red;"));
    // Makes a field for display: read-only, right-aligned, skipped by the keyboard focus, and wide
    // enough for "000,000.00" in the current font.
    const auto numberField = [this](const char* name) {
        auto* e = new TNumEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->SetAlignment(TAlignment::taRightJustify);
        SetReadOnly(*e, true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000,000.00")) + 16);
        return e;
    };
    edtFreeSize = numberField("edtFreeSize");
    edtNeedSize = numberField("edtNeedSize");
    lblNeedCaption = new QLabel(this);
    lblNeedCaption->setObjectName(QStringLiteral("lblNeedCaption"));
    // UpdateInstallButtons swaps this caption between two texts. Reserving the width of one of
    // them helps to keep the row from shifting.
    lblNeedCaption->setMinimumWidth(lblNeedCaption->fontMetrics().horizontalAdvance(QString::fromUtf8("増える空き容量：")));
    btnRefresh = new QPushButton(QString::fromUtf8("更新"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnInstall = new QPushButton(QString::fromUtf8("インストール"), this);
    btnInstall->setObjectName(QStringLiteral("btnInstall"));
    btnUninstall = new QPushButton(QString::fromUtf8("アンインストール"), this);
    btnUninstall->setObjectName(QStringLiteral("btnUninstall"));
    btnClose = new QPushButton(QString::fromUtf8("閉じる"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* sizes = new QGridLayout;
    sizes->addWidget(new QLabel(QString::fromUtf8("現在の空き容量："), this), 0, 0, Qt::AlignRight);
    sizes->addWidget(edtFreeSize, 0, 1);
    sizes->addWidget(new QLabel(QStringLiteral("MB"), this), 0, 2);
    sizes->addWidget(new QLabel(QString::fromUtf8("／"), this), 0, 3);
    sizes->addWidget(lblNeedCaption, 0, 4, Qt::AlignRight);
    sizes->addWidget(edtNeedSize, 0, 5);
    sizes->addWidget(new QLabel(QStringLiteral("MB"), this), 0, 6);
    sizes->addWidget(btnRefresh, 0, 7);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnInstall);
    buttons->addWidget(btnUninstall);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(note);
    layout->addLayout(sizes);
    layout->addWidget(line);
    layout->addLayout(buttons);

    connect(btnRefresh, &QPushButton::clicked, this, &THDDInstall::RefreshSizes);
    connect(btnInstall, &QPushButton::clicked, this, &THDDInstall::btnInstallClick);
    connect(btnUninstall, &QPushButton::clicked, this, &THDDInstall::btnUninstallClick);
    connect(btnClose, &QPushButton::clicked, this, &THDDInstall::reject);

    // The cluster size is read once here and must be known before RefreshSizes, which rounds the
    // needed size with it. Later refreshes read the free space again but keep this value.
    clusterSize_ = space_.ClusterSize(fs::path(G().gUserPath));
    RefreshSizes();
    UpdateInstallButtons();
}

int THDDInstall::Box(const char* utf8, unsigned flags) {
    return ShowMsgBoxPos(this, text::Sjis(utf8), kProductTitle, flags, kMsgBoxCenter);
}

// Exactly one of the two buttons is enabled. The same estimate serves both states: before an
// install it is the space required, afterwards the space an uninstall would give back.
void THDDInstall::UpdateInstallButtons() {
    const bool installed = G().gHddInstalled;
    btnInstall->setEnabled(!installed);
    btnUninstall->setEnabled(installed);
    lblNeedCaption->setText(QString::fromUtf8(installed ? "増える空き容量：" : "必要な容量："));
}

void THDDInstall::RefreshSizes() {
    needSize_ = InstallNeedSize(clusterSize_);
    freeSize_ = space_.FreeBytes(fs::path(G().gUserPath));
    edtNeedSize->setText(QString::fromStdString(FormatMegabytes(needSize_)));
    // Zero free bytes means that the figure could not be told, or that the disk is full. Both show
    // dashes, and btnInstallClick then finds too little space.
    edtFreeSize->setText(freeSize_ == 0 ? QStringLiteral("--- ") : QString::fromStdString(FormatMegabytes(freeSize_)));
}

// Finds the source, copies, then records. A product disc already present is taken without asking;
// otherwise the disc dialog comes back until the chosen entry passes IsProductDisc or the user
// cancels. The result is true only when both the copy and its record are in place.
bool THDDInstall::InstallData() {
    std::vector<TDriveEntry> table = drives_.Scan();
    TDriveEntry source;
    for (const TDriveEntry& e : table)
        if (IsProductDisc(e)) {
            source = e;
            break;
        }
    // No product disc was found, so the first entry becomes the dialog's proposal. It still fails
    // the loop's test, as does the empty entry left by an empty table.
    if (source.id.empty() && !table.empty()) source = table.front();
    while (!IsProductDisc(source)) {
        TChangeDisc dialog(drives_, this);
        dialog.SetDrive(source.id);
        dialog.lblMsg->setText(QString::fromUtf8(
            "Tovana2017 Ver.21.5 OmnarのCD-ROMの場所を指定してください  \n\nキャンセルすると、インストール処理を中止します  "));
        dialog.adjustSize();
        CenterFormOnOwner(&dialog, this);
        // With a hook the dialog is not run by exec, so its list is filled by hand before the hook
        // sees it.
        if (discDialogHook) {
            dialog.Refresh();
            discDialogHook(dialog);
        } else {
            dialog.exec();
        }
        if (dialog.result() != QDialog::Accepted) return false;
        // Starts from an entry that IsProductDisc refuses, so OK on an empty list brings the
        // dialog up again. The loop then puts in the full entry, whose label and override flag the
        // test needs.
        source = TDriveEntry{dialog.Drive(), {}, false, false};
        for (const TDriveEntry& e : dialog.Entries())
            if (e.id == dialog.Drive()) source = e;
    }

    WaitCursor wait;
    QProgressDialog progress(this);
    progress.setWindowTitle(FromCp932(kProductTitle));
    progress.setCancelButtonText(QString::fromUtf8("キャンセル"));
    progress.setRange(0, 1000);
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::WindowModal);
    // Starts on the phase that comes second, so the first report, for the common files, differs
    // from it and sets the text.
    InstallPhase shown = InstallPhase::CategoryFiles;
    // The callback below handles events during the copy. With the dialog disabled, a click on its
    // buttons cannot start a second install or an uninstall meanwhile.
    setEnabled(false);
    const InstallCopyResult result = CopyDirectoryData(
        fs::path(source.id) / kDiscDataFolder, fs::path(G().gUserPath),
        [&](InstallPhase phase, std::uint64_t done, std::uint64_t total) {
            if (phase != shown || progress.labelText().isEmpty()) {
                shown = phase;
                progress.setLabelText(QString::fromUtf8(phase == InstallPhase::CommonFiles
                                                            ? "Tovana2017 Ver.21.5 Omnarの電話帳データをインストール中．．．"
                                                            : "Tovana2017 Ver.21.5 Omnarのカテゴリデータをインストール中．．．"));
            }
            // Scales to the range 0 to 1000: 120 MB of 480 MB gives 250. The multiplication comes
            // first, in 64 bits, because done / total alone would be 0 until the end.
            progress.setValue(total ? static_cast<int>(done * 1000 / total) : 0);
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
    progress.reset();
    setEnabled(true);
    activateWindow();
    setFocus();
    if (result != InstallCopyResult::Done) return false;

    ProgramGlobals& g = G();
    // Both globals are set before the save because SaveInstallRecord reads them. The path equals
    // gUserPath, so the record holds length 0.
    g.gHddInstalled = true;
    g.gHddDataPath = g.gUserPath;
    if (!SaveInstallRecord()) {
        // Without its record the copy would never be used: take it back.
        DeleteFolderTree(fs::path(g.gUserPath) / kHddDataFolder, false);
        g.gHddInstalled = false;
        g.gHddDataPath.clear();
        return false;
    }
    UpdateInstallButtons();
    return true;
}

void THDDInstall::btnInstallClick() {
    // Compares the figures from the last refresh, not a new reading, so space freed since then
    // counts once the user has pressed the refresh button.
    if (!EnoughSpaceForInstall(freeSize_, needSize_)) {
        Box("空き容量が足りません  \r\n\r\n※作業領域として10MBほど余分に必要です  ", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (Box("電話帳データをハードディスクにインストールします  \r\nよろしいですか？  ",
            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // Draws the dialog at once, before the scan and the copy keep the thread busy.
    repaint();
    // A cancel, a failed copy and a record that could not be written all return false and lead to
    // the same message.
    if (InstallData()) {
        RefreshSizes();
        Box("電話帳データのインストールが完了しました  ", MB_OK | MB_ICONINFORMATION);
        btnClose->setFocus();
    } else {
        Box("電話帳データのインストールを中止しました  ", MB_OK | MB_ICONINFORMATION);
    }
}

void THDDInstall::btnUninstallClick() {
    if (Box("電話帳データをアンインストールします  \r\nよろしいですか？  ", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
        IDYES)
        return;
    repaint();
    // Held in an optional so that the wait cursor can be ended before a message box opens, not
    // just at the end of the method.
    std::optional<WaitCursor> wait(std::in_place);
    // Taken before UninstallData, which clears gHddDataPath on success.
    const std::string folder = WithTrailingSlash(G().gHddDataPath + kHddDataFolder);
    if (!UninstallData()) {
        wait.reset();
        ShowMsgBoxPos(this, text::Sjis("電話帳データを削除できませんでした  \r\n") + ToCp932(QString::fromStdString(folder)) + "  ",
                      kProductTitle, MB_OK | MB_ICONERROR, kMsgBoxCenter);
        RefreshSizes();
        return;
    }
    UpdateInstallButtons();
    // The flag is now false, so this call removes the record file. The copy is gone by then, and
    // the buttons already show that state even if the removal fails.
    const bool recordGone = SaveInstallRecord();
    RefreshSizes();
    wait.reset();
    if (!recordGone) {
        ShowSaveFailed(this, fs::path(G().gUserPath) / kHdiFileName);
        return;
    }
    Box("電話帳データのアンインストールが完了しました  ", MB_OK | MB_ICONINFORMATION);
    btnClose->setFocus();
}

}  // namespace qv
