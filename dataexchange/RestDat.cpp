/*
 * Copies the books, tables and single files of a backup into a data folder and runs the three-page
 * wizard around that copy. btnNextClick checks both folders and stores the paths, book list and
 * sizes; btnRestoreClick then reads the destination's pending operations into a TRestorePlan and
 * hands it with them to RunRestore. For each book ChooseRestoreTarget picks a folder and may add a
 * rename to the plan, so the books depend on one another in order. RunRestore writes the extended
 * renames back at the end. btnCloseClick makes the restored folder the data folder when the check
 * box asks for it.
 */
#include "dataexchange/RestDat.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <system_error>

#include "app/listwindow/AdrsList.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubSystem.h"
#include "platform/text/Cp932.h"
#include "app/books/DBInfo.h"
#include "app/install/DirData.h"
#include "app/shared/EnterKey.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"

namespace qv {

namespace fs = std::filesystem;
using text::Sjis;

namespace {

// The error_code overload does not throw: a path that cannot be examined counts as absent.
bool RestoreExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// Names are matched with SameBookName, not ==, so that the plan's lists, the book list and the
// source names are compared by one rule.
bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameBookName(n, name); });
}

// "<name>（n）" for the first n whose folder the destination lacks and no pending rename produces.
std::string FreeName(const std::string& n, const TRestorePlan& plan, const std::function<bool(const std::string&)>& hasFolder) {
    // With "Work" restored while "Work（1）" exists, i = 1 is refused and "Work（2）" is returned. A
    // name that is only the goal of a pending rename is refused too, since its folder does not
    // exist yet but will.
    for (int i = 1;; ++i) {
        const std::string candidate = n + Sjis("（") + std::to_string(i) + Sjis("）");
        if (!hasFolder(candidate) && !Contains(plan.renameTo, candidate)) return candidate;
    }
}

// The rename back to n goes in as the newest one, so it runs after the pending operations that
// first have to clear the name n. Later books of the same run see it in the plan as well.
std::string UseFreeName(const std::string& n, TRestorePlan& plan, const std::function<bool(const std::string&)>& hasFolder) {
    const std::string free = FreeName(n, plan, hasFolder);
    plan.AddRename(free, n);
    return free;
}

TCopyOptions RestoreOptions() { return {G().gTablePassword, true, true}; }


// equivalent compares the real folders, so two spellings or a link to the same place match, but it
// needs both to exist. The comparison of the normalized text covers a destination that is yet to
// be made; the added slash keeps "/a/b" and "/a/b/" from differing.
bool SameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return WithTrailingSlash(a.lexically_normal().string()) == WithTrailingSlash(b.lexically_normal().string());
}

// A folder inside one of the data folder's books (or its Adrs/ itself).
bool InsideBooks(const fs::path& folder) {
    // Purely textual, so the folder need not exist. Against "/d/Adrs/", "/d/Adrs/Work/" gives
    // "Work/" and Adrs/ itself gives ".", both inside; "/d/Other/" gives "../Other/" and is
    // outside. An empty result means that no relative path can be formed.
    const std::string relative =
        fs::path(WithTrailingSlash(folder.lexically_normal().string())).lexically_relative(fs::path(G().gAdrsPath).lexically_normal()).string();
    return !relative.empty() && relative.rfind("..", 0) != 0;
}

}  // namespace

// Both lists are changed together: entry i of renameFrom belongs to entry i of renameTo.
void TRestorePlan::AddRename(const std::string& from, const std::string& to) {
    renameFrom.insert(renameFrom.begin(), from);
    renameTo.insert(renameTo.begin(), to);
}

// Walks from the back, as index 0 is the newest. The condition i-- > 0 tests before it decrements,
// so the unsigned index ends cleanly at 0 and an empty list gives an empty result.
std::vector<PendingRename> TRestorePlan::RenamesOldestFirst() const {
    std::vector<PendingRename> out;
    for (std::size_t i = renameFrom.size(); i-- > 0;) out.push_back({renameFrom[i], renameTo[i]});
    return out;
}

// Inserting each entry at the front turns the file's oldest-first order into the plan's
// newest-first order.
TRestorePlan ReadRestorePlan(const fs::path& adrsPath) {
    const PendingOps ops = ReadPendingOpsRaw(adrsPath);
    TRestorePlan plan;
    // A pair with both names empty is dropped. RunRestore then finds its list shorter than the
    // file's and writes the file again without that pair.
    for (const PendingRename& r : ops.Renames)
        if (!r.OldName.empty() || !r.NewName.empty()) plan.AddRename(r.OldName, r.NewName);
    // The order of the deletes carries no meaning here: ChooseRestoreTarget only asks whether a
    // name is among them.
    for (const std::string& d : ops.Deletes)
        if (BookFolderExists(adrsPath, d)) plan.pendingDeletes.insert(plan.pendingDeletes.begin(), d);
    return plan;
}

// Aims at the folder that will bear the name n once the pending operations have run, which need
// not be the folder called n today. With openBooks the program's own list answers that; without it
// the answer is worked out from the plan.
std::string ChooseRestoreTarget(const std::string& n, TRestorePlan& plan,
                                const std::function<bool(const std::string&)>& hasFolder,
                                const std::vector<TAdrsFolderInfo>* openBooks) {
    if (openBooks) {
        // A book's name and its folder can differ. If the list shows "Home" with the folder
        // "Home（1）", source book "Home" goes into "Home（1）". This pass over the names must finish
        // before the folders are looked at, or a book with the right name further down the list
        // would be missed.
        for (const TAdrsFolderInfo& book : *openBooks)
            if (SameBookName(book.Name, n)) return book.Folder;  // overwritten in place
        // The folder n exists but belongs to a book of another name, which would be overwritten if
        // n were returned.
        for (const TAdrsFolderInfo& book : *openBooks)
            if (SameBookName(book.Folder, n)) return UseFreeName(n, plan, hasFolder);
        return n;
    }
    // Follows the renames backwards, newest to oldest, to the folder that ends up as n. With A→B
    // and then B→C pending and n = C, t becomes B and then A: the data goes into A, and the two
    // renames carry it to C. One pass is enough because of the newest-first order.
    std::string t = n;
    bool matched = false;
    for (std::size_t i = 0; i < plan.renameTo.size(); ++i)
        if (SameBookName(plan.renameTo[i], t)) {
            t = plan.renameFrom[i];
            matched = true;
        }
    if (matched) {
        // A folder awaiting deletion is no place for restored data, though the renames lead to it.
        // The plain name n serves if no folder holds it, else a free one.
        if (!Contains(plan.pendingDeletes, t)) return t;
        return hasFolder(n) ? UseFreeName(n, plan, hasFolder) : n;
    }
    if (!hasFolder(n)) return n;
    // The folder n is still there but marked for deletion, so the book is put beside it and takes
    // the name over later.
    if (Contains(plan.pendingDeletes, n)) return UseFreeName(n, plan, hasFolder);
    std::string name = n;
    // Now forwards, oldest to newest, to see what today's folder n will be called. With A→B
    // pending and n = A the result is B: that folder holds another book, so the restored one goes
    // into "A（1）" with the rename to A queued behind A→B. If the name comes back to n, the folder
    // is overwritten.
    for (std::size_t i = plan.renameFrom.size(); i-- > 0;)
        if (SameBookName(plan.renameFrom[i], name)) name = plan.renameTo[i];
    return SameBookName(name, n) ? n : UseFreeName(n, plan, hasFolder);
}

std::vector<std::string> ListSourceBooks(const fs::path& sourceAdrs) {
    std::vector<std::string> books;
    std::error_code ec;
    // A missing or unreadable Adrs/ ends the loop through ec and gives an empty list instead of an
    // exception; an error halfway keeps the names found so far.
    for (fs::directory_iterator it(sourceAdrs, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // is_directory follows links, so linked folders have to be excluded separately.
        if (!it->is_directory(typeError) || it->is_symlink(typeError)) continue;
        if (!RestoreExists(FileInFolder(it->path(), kAdrsTableName))) continue;
        // The rest of the code handles book names in CP932, so a name it cannot spell could not be
        // matched or written to the pending operations.
        const std::optional<std::string> name = cp932::FromUtf8(it->path().filename().string());
        if (name && IsSafeFolderName(*name)) books.push_back(*name);
    }
    // The directory order is unspecified. A fixed order matters beyond display, because RunRestore
    // picks free names in this order.
    std::sort(books.begin(), books.end(),
              [](const std::string& a, const std::string& b) { return cp932::CompareBytesNoCase(a, b) < 0; });
    return books;
}

// Measures the source alone: files that the restore will overwrite at the destination are not
// subtracted. The sets have to stay in step with those RunRestore copies, or the room check in
// btnRestoreClick works with a wrong figure.
std::uint64_t RestoreNeedSize(const fs::path& source, const std::vector<std::string>& books, std::uint32_t cluster) {
    std::uint64_t total = 0;
    const fs::path adrs = source / "Adrs";
    for (const std::string& book : books) {
        const fs::path folder = BookFolderPath(adrs, book);
        total += SizeOfFiles(folder, AdrsTableFiles, cluster) + SizeOfFiles(folder, {"Group.dat"}, cluster);
    }
    total += SizeOfFiles(adrs, {kAdrsMngFile}, cluster);
    total += SizeOfFiles(source / "Other", SenderTableFiles, cluster) + SizeOfFiles(source / "Other", OriginalTableFiles, cluster);
    for (const auto* set : {&CategoryTableFiles, &TargetTableFiles, &ExceptionTableFiles})
        total += SizeOfFiles(source / "Category", *set, cluster);
    // Folder i goes with mask i, so the two arrays must keep the same order and length.
    for (std::size_t i = 0; i < kPrintDataFolders.size(); ++i)
        total += SizeOfMatching(source / kPrintDataFolders[i], {kPrintDataMasks[i]}, cluster);
    total += SizeOfFiles(source / "History", kHistoryFiles, cluster);
    total += SizeOfFiles(source, kSingleFiles, cluster);
    return total;
}

TRestoreResult RunRestore(const fs::path& source, const fs::path& dest, const std::vector<std::string>& books,
                          TRestorePlan& plan, const std::vector<TAdrsFolderInfo>* openBooks) {
    TRestoreResult result;
    TCopyRows& rows = result.rows;
    const TCopyOptions options = RestoreOptions();
    const fs::path srcAdrs = source / "Adrs", destAdrs = dest / "Adrs";
    // Looks at the disk at each call, so a folder made for an earlier book of this run already
    // counts as taken.
    const auto hasFolder = [&](const std::string& name) { return BookFolderExists(destAdrs, name); };
    for (const std::string& n : books) {
        const std::string caption = Sjis("アドレス帳： ") + n;
        const std::string groupCaption = Sjis("グループ名： ") + n;
        const std::string t = ChooseRestoreTarget(n, plan, hasFolder, openBooks);
        // Both names become path parts below, and t can come from AdrsOp.ini or the book list, so
        // it is checked as well as n. A refused book gets a failure row in both lists and the run
        // goes on with the next one.
        if (!IsSafeFolderName(n) || !IsSafeFolderName(t)) {
            rows.tables.push_back({caption, kFolderFailed});
            rows.other.push_back({groupCaption, kFolderFailed});
            continue;
        }
        const fs::path from = BookFolderPath(srcAdrs, n), to = BookFolderPath(destAdrs, t);
        const int code = CopyFileSet(from, to, AdrsTableFiles, options);
        // A set with nothing to copy leaves no row. When the folder itself failed, Group.dat is
        // not tried and is reported with the same code.
        if (code != kNothingToCopy) rows.tables.push_back({caption, code});
        if (code == kFolderFailed) rows.other.push_back({groupCaption, kFolderFailed});
        else CopySingleFile(from, to, "Group.dat", groupCaption, options, rows.other);
    }
    // Needed here as well as for the books: with an empty book list the loop above has done
    // nothing, and Adrs/ may not exist yet.
    if (!folders::CreatePrivateFolder(destAdrs)) rows.other.push_back({Sjis("アドレス帳管理ファイル"), kFolderFailed});
    else CopySingleFile(srcAdrs, destAdrs, kAdrsMngFile, Sjis("アドレス帳管理ファイル"), options, rows.other);

    const ProgramGlobals& g = G();
    TDataFolderSides sides;
    sides.otherFrom = source / "Other";
    sides.otherTo = dest / "Other";
    // The search-name tables belong to the user, whichever data folder is restored.
    sides.categoryFrom = source / "Category";
    sides.categoryTo = fs::path(g.gUserPath) / "Category";
    sides.historyFrom = source / "History";
    sides.historyTo = dest / "History";
    sides.rootFrom = source;
    sides.rootTo = dest;
    for (const std::string& folder : kPrintDataFolders) {
        sides.printFrom.push_back(source / folder);
        sides.printTo.push_back(dest / folder);
    }
    CopyDataFolderSets(sides, {g.gKeywordNames[5], g.gKeywordNames[6], g.gKeywordNames[7]}, options, rows);

    // Read again instead of being built from the plan, because the plan leaves out deletes whose
    // folder is gone, while ops keeps the file's whole list of them when it is written back.
    PendingOps ops = ReadPendingOpsRaw(destAdrs);
    const std::vector<PendingRename> renames = plan.RenamesOldestFirst();
    // The file is written only if the renames changed; otherwise pendingOpsWritten stays true. The
    // sizes must be compared first, as this form of std::equal reads as many entries from
    // ops.Renames as renames has. One pending rename plus one free name gives 1 against 2, so the
    // file is written.
    if (ops.Renames.size() != renames.size() ||
        !std::equal(renames.begin(), renames.end(), ops.Renames.begin(),
                    [](const PendingRename& a, const PendingRename& b) { return a.OldName == b.OldName && a.NewName == b.NewName; })) {
        ops.Renames = renames;
        result.pendingOpsWritten = WritePendingOps(destAdrs, ops);
    }
    return result;
}

// ----- The wizard ------------------------------------------------------------------------------------

namespace {



}  // namespace

// Builds the three pages and the button row. The edits have to exist before the path panels of the
// second page, which are constructed from them.
TRestoreData::TRestoreData(IDiskSpace& space, TDMQuvarn215* dm, std::function<bool()> closeForms, QWidget* parent)
    : QDialog(parent), space_(space), dm_(dm), closeForms_(std::move(closeForms)) {
    setObjectName(QStringLiteral("RestoreData"));
    setProperty("helpContext", kHelpContext);
    setWindowTitle(QString::fromUtf8("復元"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const QString data = QString::fromStdString(G().gDataPath);

    pages = new QStackedWidget(this);
    auto* folderPage = new QWidget(pages);
    auto* fl = new QVBoxLayout(folderPage);
    for (const char* line : {"バックアップしたデータを使用できる状態にします",
                             "復元する元のデータフォルダーと、復元する先のデータフォルダーを指定してください",
                             "開かれている画面はすべて閉じて作業を行います"})
        fl->addWidget(new QLabel(QString::fromUtf8(line), folderPage));
    // The backup written last, which a user most likely restores from; else the data folder (which
    // 次へ refuses as a source) as the start of what he types.
    const fs::path lastBackup = LastBackupFolder();
    edtSource = new QLineEdit(lastBackup.empty() ? data : QString::fromStdString(WithTrailingSlash(lastBackup.string())), folderPage);
    edtSource->setObjectName(QStringLiteral("edtSource"));
    btnSourceBrowse = new QPushButton(QString::fromUtf8("参照"), folderPage);
    btnSourceBrowse->setObjectName(QStringLiteral("btnSourceBrowse"));
    // Both show 「参照」: a screen reader says which folder each looks for.
    btnSourceBrowse->setAccessibleName(QString::fromUtf8("復元元の参照"));
    rbCurrent = new QRadioButton(QString::fromUtf8("現在のデータ保存フォルダーに上書きする"), folderPage);
    rbCurrent->setObjectName(QStringLiteral("rbCurrent"));
    rbFolder = new QRadioButton(QString::fromUtf8("フォルダーを指定する"), folderPage);
    rbFolder->setObjectName(QStringLiteral("rbFolder"));
    edtDest = new QLineEdit(data, folderPage);
    edtDest->setObjectName(QStringLiteral("edtDest"));
    edtDest->setAccessibleName(QString::fromUtf8("復元するフォルダー"));
    btnDestBrowse = new QPushButton(QString::fromUtf8("参照"), folderPage);
    btnDestBrowse->setObjectName(QStringLiteral("btnDestBrowse"));
    btnDestBrowse->setAccessibleName(QString::fromUtf8("復元するフォルダーの参照"));
    for (QLineEdit* e : {edtSource, edtDest}) {
        e->setMaxLength(200);
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 48);
        // Puts the cursor at the end, so that a long path shows its last part.
        e->end(false);
        e->installEventFilter(this);
    }
    // The radio buttons share the edits' filter, so that Enter leads through the whole page; see
    // eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(rbCurrent), static_cast<QWidget*>(rbFolder)}) w->installEventFilter(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QString::fromUtf8("復元元："), folderPage), 0, 0);
    grid->addWidget(edtSource, 0, 1);
    grid->addWidget(btnSourceBrowse, 0, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("復元先："), folderPage), 1, 0);
    grid->addWidget(rbCurrent, 1, 1);
    grid->addWidget(rbFolder, 2, 1);
    grid->addWidget(edtDest, 3, 1);
    grid->addWidget(btnDestBrowse, 3, 2);
    fl->addLayout(grid);
    fl->addStretch();

    auto* sizePage = new QWidget(pages);
    auto* sl = new QVBoxLayout(sizePage);
    for (const char* line : {"必要なサイズと空き容量を確認してください", "よろしければ復元ボタンを押してください"})
        sl->addWidget(new QLabel(QString::fromUtf8(line), sizePage));
    pnlSource = new TPathPanel(sizePage, "pnlSource", *edtSource);
    pnlDest = new TPathPanel(sizePage, "pnlDest", *edtDest);
    pnlNeedSize = MakeSunkenPanel(sizePage, "pnlNeedSize");
    pnlFreeSize = MakeSunkenPanel(sizePage, "pnlFreeSize");
    auto* sg = new QGridLayout;
    sg->addWidget(new QLabel(QString::fromUtf8("復元元："), sizePage), 0, 0);
    sg->addWidget(pnlSource, 0, 1, 1, 2);
    sg->addWidget(new QLabel(QString::fromUtf8("復元先："), sizePage), 1, 0);
    sg->addWidget(pnlDest, 1, 1, 1, 2);
    AddSizeRows(sg, 2, sizePage, pnlNeedSize, pnlFreeSize);
    sl->addLayout(sg);
    auto* note = new QLabel(QString::fromUtf8("※必要サイズは環境によって誤差がでますので、目安として参考にしてください"), sizePage);
    note->setStyleSheet(QStringLiteral("color: red;"));
    sl->addWidget(note);

    auto* resultPage = new QWidget(pages);
    auto* rl = new QVBoxLayout(resultPage);
    rl->addWidget(new QLabel(QString::fromUtf8("復元が完了しました"), resultPage));
    lvResult = MakeResultList(resultPage);
    rl->addWidget(lvResult);
    chkChangeDataPath = new QCheckBox(QString::fromUtf8("データ保存フォルダーを復元したフォルダーに変更する"), resultPage);
    chkChangeDataPath->setObjectName(QStringLiteral("chkChangeDataPath"));
    rl->addWidget(chkChangeDataPath);
    // The order of adding fixes the indexes that the click handlers use: 0 folders, 1 sizes, 2
    // result.
    pages->addWidget(folderPage);
    pages->addWidget(sizePage);
    pages->addWidget(resultPage);

    const TWizardButtons buttons = MakeWizardButtons(this, "復元", "btnRestore");
    btnCancel = buttons.cancel;
    btnBack = buttons.back;
    btnNext = buttons.next;
    btnRestore = buttons.run;
    btnClose = buttons.close;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons.row);

    // Both radio buttons have the same parent and so exclude each other. The typed destination
    // stays in the edit while it is disabled and is there again when rbFolder is chosen.
    const auto destChoice = [this] {
        MarkChecked(*rbCurrent);
        MarkChecked(*rbFolder);
        edtDest->setEnabled(rbFolder->isChecked());
        btnDestBrowse->setEnabled(rbFolder->isChecked());
    };
    connect(rbCurrent, &QRadioButton::toggled, this, destChoice);
    connect(rbFolder, &QRadioButton::toggled, this, destChoice);
    rbCurrent->setChecked(true);
    destChoice();
    connect(chkChangeDataPath, &QCheckBox::toggled, this, [this] { MarkChecked(*chkChangeDataPath); });
    connect(btnSourceBrowse, &QPushButton::clicked, this, [this] { BrowseClick(0); });
    connect(btnDestBrowse, &QPushButton::clicked, this, [this] { BrowseClick(1); });
    connect(btnNext, &QPushButton::clicked, this, &TRestoreData::btnNextClick);
    connect(btnBack, &QPushButton::clicked, this, &TRestoreData::btnBackClick);
    connect(btnRestore, &QPushButton::clicked, this, &TRestoreData::btnRestoreClick);
    connect(btnCancel, &QPushButton::clicked, this, &TRestoreData::reject);
    connect(btnClose, &QPushButton::clicked, this, &TRestoreData::btnCloseClick);
}

// btnCloseClick clears the box when the new path could not be saved, so after it a true here means
// that the change took effect.
bool TRestoreData::GetChangeDataPath() const { return chkChangeDataPath->isChecked(); }

int TRestoreData::Box(const char* utf8, unsigned flags) { return ShowMsgBoxPos(this, Sjis(utf8), kProductTitle, flags); }

// Compares the folder and not the radio buttons: the data folder's path typed under rbFolder
// counts as well.
bool TRestoreData::DestIsDataFolder() const { return SameFolder(destPath_, G().gDataPath); }

// Enter moves the focus to the next sensible control instead of pressing the dialog's default
// button; returning true is what keeps the key from the dialog. An empty edit leads to its browse
// button, a filled one onwards.
bool TRestoreData::eventFilter(QObject* watched, QEvent* event) {
    if (!IsEnterKey(event)) return QDialog::eventFilter(watched, event);
    if (watched == edtSource) {
        if (TrimBlanks(edtSource->text()).isEmpty()) btnSourceBrowse->setFocus();
        else (rbCurrent->isChecked() ? rbCurrent : rbFolder)->setFocus();
    } else if (watched == rbCurrent) {
        btnNext->setFocus();
    } else if (watched == rbFolder) {
        edtDest->setFocus();
    } else if (watched == edtDest) {
        (TrimBlanks(edtDest->text()).isEmpty() ? static_cast<QWidget*>(btnDestBrowse) : btnNext)->setFocus();
    } else {
        focusNextChild();
    }
    return true;
}

// tag 0 is the source, 1 the destination. The chooser starts at the typed folder if that exists,
// else at the user's folder, and a cancelled choice leaves the edit as it was. The inner block
// ends the wait cursor before the chooser opens.
void TRestoreData::BrowseClick(int tag) {
    QLineEdit* edit = tag == 0 ? edtSource : edtDest;
    fs::path folder;
    {
        WaitCursor wait;
        folder = TrimBlanks(edit->text()).toStdString();
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) folder = G().gUserPath;
    }
    const std::string title = Sjis(tag == 0 ? "復元する元のデータフォルダー" : "復元する先のデータフォルダー") +
                              Sjis("を指定してください");
    if (!SelectFolder(folder, this, title, false, true)) return;
    edit->setText(QString::fromStdString(folder.string()));
    edit->setFocus();
}

// Returns true only when the size page is shown. The members are set after the folder checks have
// passed, so a refused folder leaves the earlier values in place.
bool TRestoreData::btnNextClick() {
    const fs::path source = WithTrailingSlash(TrimBlanks(edtSource->text()).toStdString());
    std::error_code ec;
    if (source.empty() || !fs::is_directory(source, ec)) {
        Box("復元元フォルダーが見つかりません  ", MB_ICONINFORMATION);
        edtSource->setFocus();
        return false;
    }
    // The folder in use cannot be its own backup, and neither can a folder within its books, which
    // the restore may overwrite.
    if (SameFolder(source, G().gDataPath) || InsideBooks(source)) {
        Box("復元元に現在使用しているデータ保存フォルダーを指定しています  ", MB_ICONINFORMATION);
        edtSource->setFocus();
        return false;
    }
    // A backup whose run was cut short holds only part of the data: restoring it would lose the rest.
    if (BackupIncomplete(source)) {
        Box("復元元フォルダーのバックアップは完了していないため復元できません  ", MB_ICONINFORMATION);
        edtSource->setFocus();
        return false;
    }
    const fs::path dest =
        rbCurrent->isChecked() ? fs::path(G().gDataPath) : fs::path(WithTrailingSlash(TrimBlanks(edtDest->text()).toStdString()));
    if (SameFolder(source, dest) || InsideBooks(dest)) {
        Box("復元元と復元先で同じフォルダーを指定しています  ", MB_ICONINFORMATION);
        (rbFolder->isChecked() ? static_cast<QWidget*>(edtDest) : rbCurrent)->setFocus();
        return false;
    }
    srcPath_ = source;
    destPath_ = dest;
    {
        WaitCursor wait;
        sourceBooks_ = ListSourceBooks(source / "Adrs");
        // The destination may not exist yet, so the disk is asked through its nearest existing
        // parent: for "/mnt/a/b/" with only "/mnt" present, the loop climbs to "/mnt". It stops at
        // the root, which is its own parent, or at an empty path if the typed one was relative.
        fs::path probe = dest;
        while (!probe.empty() && !fs::is_directory(probe, ec) && probe != probe.parent_path()) probe = probe.parent_path();
        const std::uint32_t cluster = space_.ClusterSize(probe);
        needSize_ = RestoreNeedSize(source, sourceBooks_, cluster);
        freeSize_ = space_.FreeBytes(probe);
    }
    pnlSource->SetPath(QString::fromStdString(source.string()));
    pnlDest->SetPath(QString::fromStdString(dest.string()));
    pnlNeedSize->setText(QString::fromStdString(FormatKilobytes(needSize_)));
    pnlFreeSize->setText(QString::fromStdString(FormatKilobytes(freeSize_, freeSize_ != 0)));
    // Nothing to restore: the buttons are still untouched, so the wizard simply stays on the
    // folder page.
    if (needSize_ == 0) {
        Box("復元元フォルダーには復元するデータがありません  ", MB_ICONINFORMATION);
        return false;
    }
    btnBack->setEnabled(true);
    btnRestore->setEnabled(true);
    btnNext->setEnabled(false);
    pages->setCurrentIndex(1);
    btnRestore->setFocus();
    return true;
}

// The stored paths and sizes stay as they are; edits made now count only after btnNextClick has
// run again, and it is the only way back to the restore button.
void TRestoreData::btnBackClick() {
    pages->setCurrentIndex(0);
    btnBack->setEnabled(false);
    btnRestore->setEnabled(false);
    btnNext->setEnabled(true);
}

void TRestoreData::btnRestoreClick() {
    // Uses the figures taken by btnNextClick, so what is judged is what the page shows. An exact
    // fit is let through.
    if (needSize_ > freeSize_) {
        ShowMsgBoxPos(this, NoRoomText(), kProductTitle, MB_OK | MB_ICONINFORMATION);
        btnBack->setFocus();
        return;
    }
    if (Box("バックアップデータの復元を行います  \r\nよろしいですか？  ", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    std::error_code ec;
    // RunRestore expects the destination to exist. The folder is made before the windows are asked
    // to close, so it remains if one of them stays open and the run is given up.
    if (!fs::is_directory(destPath_, ec)) {
        if (Box("復元先フォルダーが見つかりません  \r\n作成してもよろしいですか？  ", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        if (!folders::CreatePrivateFolder(destPath_)) {
            Box("復元先フォルダーが作成できませんでした  ", MB_ICONINFORMATION);
            return;
        }
    }
    if (closeForms_ && !closeForms_()) return;
    const ProgramGlobals& g = G();
    // Evaluated after the folder was made, so that SameFolder can compare real folders.
    const bool intoData = DestIsDataFolder();
    const bool openBookCase = intoData && Contains(sourceBooks_, g.gAdrsName);
    // Noted before CloseAdrs, so that only a table that was open is opened again. It has to be
    // closed because the restore may replace its files.
    const bool reopen = openBookCase && dm_ && dm_->AdrsTable && dm_->AdrsTable->Active();
    if (reopen) dm_->CloseAdrs();
    {
        WaitCursor wait;
        // Read only now, after the windows have closed, so that operations recorded since
        // btnNextClick are taken into account.
        TRestorePlan plan = ReadRestorePlan(destPath_ / "Adrs");
        try {
            result_ = RunRestore(srcPath_, destPath_, sourceBooks_, plan, openBookCase ? &g.gAdrsFolders : nullptr);
        } catch (...) {
            // Without this a failed restore would leave the program without its open book. The
            // exception then goes on to the caller.
            if (reopen) dm_->OpenAdrs();
            throw;
        }
    }
    if (reopen) dm_->OpenAdrs();
    if (!result_.pendingOpsWritten) ShowSaveFailed(this, destPath_ / "Adrs" / kAdrsOpFile);
    ShowRows(lvResult, result_.rows);
    // The data folder itself needs no change of path, so the box stays unchecked and btnCloseClick
    // skips the saving. For another folder the change is offered ready checked.
    if (intoData) chkChangeDataPath->setEnabled(false);
    else chkChangeDataPath->setChecked(true);
    btnBack->setEnabled(false);
    btnRestore->setEnabled(false);
    // The files are already copied, so nothing is left to cancel: Close takes the place of Cancel,
    // and Back is disabled so that the finished run is not started again.
    btnCancel->hide();
    btnClose->show();
    pages->setCurrentIndex(2);
    btnClose->setFocus();
}

void TRestoreData::btnCloseClick() {
    if (chkChangeDataPath->isChecked()) {
        const std::string previous = G().gDataPath;
        // Set first because SaveDataPath takes no argument and saves the current path. The dialog
        // is accepted in either case, as the restore itself is done.
        SetDataPath(WithTrailingSlash(destPath_.string()));
        if (!SaveDataPath()) {
            SetDataPath(previous);  // a folder the settings cannot keep would be lost at the next start
            ShowSaveFailed(this, SettingsFilePath());
            chkChangeDataPath->setChecked(false);
        }
    }
    accept();
}

QWidget* MakeBackupData(QWidget* owner) { return new TBackupData(SystemDiskSpace(), owner); }

QWidget* MakeRestoreData(QWidget* owner) {
    auto* list = qobject_cast<TAddressList*>(owner);
    // With an owner that is not the list window the cast gives null, and the closer reports
    // success without closing anything.
    return new TRestoreData(SystemDiskSpace(), DMQuvarn215, [list] { return !list || list->Windows().CloseAllForms(); }, owner);
}

}  // namespace qv
