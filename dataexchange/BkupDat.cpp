/*
 * Copies the user's data into a folder chosen in a three-page wizard, and makes the smaller safety
 * copies of a book and the sender table. The wizard checks the destination, compares the size
 * needed with the free space, runs the backup and lists a result for each item. RunBackup first
 * marks the folder as incomplete and changes the mark only when everything was copied;
 * BackupIncomplete reads that mark back. Paths, book list and table password come from the program
 * globals, which must be set beforehand. Captions and messages are CP932 text, while file paths
 * and Qt strings are UTF-8 or Unicode, so text is converted where the two meet.
 */
#include "dataexchange/BkupDat.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <system_error>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubSystem.h"
#include "platform/text/Cp932.h"
#include "app/books/DBInfo.h"
#include "app/shared/DestinationWork.h"
#include "app/install/DirData.h"
#include "app/shared/EnterKey.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/SaveDialog.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"

namespace qv {

namespace fs = std::filesystem;
using text::Sjis;

namespace {

// The program's settings key of the last backup written.
constexpr const char* kLastBackupSection = "BACKUP";
constexpr const char* kLastBackupKey = "LastFolder";

// Built anew for each use, so a copy takes the table password in force at that moment. The safety
// copies use these options as they are; RunBackup also turns on checkTables.
TCopyOptions BackupOptions() { return {G().gTablePassword, false}; }

std::vector<std::string> KeywordHistoryNames() {
    const ProgramGlobals& g = G();
    return {g.gKeywordNames[5], g.gKeywordNames[6], g.gKeywordNames[7]};
}

// The order matters: BackupNeedSize pairs these folders by position with kPrintDataMasks, and
// RunBackup lists them beside targets made from kPrintDataFolders. A folder added or moved here
// must be added or moved there too.
std::vector<fs::path> PrintFolders() {
    const ProgramGlobals& g = G();
    return {g.gLayoutPath, g.gLabelPath, g.gCardPath, g.gDesignPath};
}

}  // namespace

// Proposes a subfolder of the data folder named after the current time to the second, so backups
// started in different seconds do not share a folder. The name is appended directly, so gDataPath
// has to end with a slash.
std::string DefaultBackupFolder() {
    return G().gDataPath + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HHmmss")).toStdString() + "/";
}

// Finds where the folder dialog should open. It climbs from the typed destination to the nearest
// folder that exists, and passes on an empty path when that lies in the program's own user folder,
// leaving the choice to UserFileFolder.
fs::path BackupBrowseStart(const fs::path& destination) {
    std::error_code ec;
    // The slash at the end goes first, because the parent of "a/b/" is "a/b" and not "a". The loop
    // below also stops at the root, which is its own parent.
    fs::path folder = WithoutTrailingSlash(destination.lexically_normal().string());
    while (!folder.empty() && !fs::is_directory(folder, ec) && folder != folder.parent_path()) folder = folder.parent_path();
    const fs::path hidden = fs::path(G().gUserPath).lexically_normal();
    const fs::path inside = folder.lexically_relative(hidden);
    // With a user folder /u/app, the folder /u/app/data gives "data" and /u/app itself gives ".",
    // and both count as inside; /u gives "..", which is outside.
    const bool inHidden = !G().gUserPath.empty() && !inside.empty() && *inside.begin() != "..";
    return UserFileFolder(inHidden ? fs::path() : folder);
}

// Returns an empty path when the noted name is missing, cannot be converted from CP932, is
// relative or no longer names a folder. Callers must be ready for that.
fs::path LastBackupFolder() {
    const std::optional<std::string> folder =
        cp932::ToUtf8(IniFile(SettingsFilePath()).ReadString(kLastBackupSection, kLastBackupKey, ""));
    std::error_code ec;
    // A relative name is refused because it would depend on the directory the program happens to
    // run in.
    if (!folder || folder->empty() || !fs::path(*folder).is_absolute() || !fs::is_directory(*folder, ec)) return {};
    return *folder;
}

void NoteLastBackupFolder(const fs::path& folder) {
    // A folder the CP932 file cannot name is not noted; a settings file that cannot be written is
    // not worth a word after a backup that worked: the restore then proposes the data folder.
    const std::optional<std::string> stored = cp932::FromUtf8(WithTrailingSlash(folder.string()));
    if (!stored) return;
    IniFile ini(SettingsFilePath());
    // A settings file that could not be read is left as it is: nothing is written over contents
    // this code has not seen.
    if (ini.ReadFailed()) return;
    ini.WriteString(kLastBackupSection, kLastBackupKey, *stored);
    ini.UpdateFile();
}

// Adds up the files in the source folders RunBackup copies from, passing the cluster size to each
// count. The two have to be kept in step: a set added only to the backup would be missing from the
// wizard's check for room.
std::uint64_t BackupNeedSize(std::uint32_t cluster) {
    const ProgramGlobals& g = G();
    std::uint64_t total = 0;
    for (const TAdrsFolderInfo& book : g.gAdrsFolders) {
        // Books waiting for deletion are not backed up, so they need no room. Neither does a
        // folder name that is no single name, which RunBackup reports as failed instead of
        // copying.
        if (book.State == kAdrsDeletePending || !IsSafeFolderName(book.Folder)) continue;
        const fs::path folder = BookFolderPath(g.gAdrsPath, book.Folder);
        total += SizeOfFiles(folder, AdrsTableFiles, cluster) + SizeOfFiles(folder, {"Group.dat"}, cluster);
    }
    total += SizeOfFiles(g.gAdrsPath, {kAdrsMngFile}, cluster);
    total += SizeOfFiles(g.gOtherPath, SenderTableFiles, cluster) + SizeOfFiles(g.gOtherPath, OriginalTableFiles, cluster);
    // The category tables lie under the user folder and not the data folder, here as in RunBackup.
    const fs::path category = fs::path(g.gUserPath) / "Category";
    for (const auto* set : {&CategoryTableFiles, &TargetTableFiles, &ExceptionTableFiles})
        total += SizeOfFiles(category, *set, cluster);
    const std::vector<fs::path> print = PrintFolders();
    for (std::size_t i = 0; i < print.size(); ++i) total += SizeOfMatching(print[i], {kPrintDataMasks[i]}, cluster);
    total += SizeOfFiles(g.gHistoryPath, kHistoryFiles, cluster);
    total += SizeOfFiles(g.gDataPath, kSingleFiles, cluster);
    return total;
}

// Returns whether the mark reached the disk, and RunBackup relies on that answer at its start and
// its end. BackupIncomplete accepts only the integer 1, so the stored form of true has to read
// back as 1.
bool WriteBackupMark(const fs::path& folder, bool complete) {
    IniFile mark(folder / kBackupMarkFile, std::string_view());
    mark.WriteBool("BACKUP", "Complete", complete);
    return mark.UpdateFile();
}

// A folder without a mark is not called incomplete. Once a mark exists, anything but a readable 1
// counts as incomplete: a failed read, a missing value (read as 0) or a 0 left by a run that was
// cut short.
bool BackupIncomplete(const fs::path& folder) {
    const fs::path file = FileInFolder(folder, kBackupMarkFile);
    std::error_code ec;
    // The link itself is looked at and not its target, so a mark that is a dangling link still
    // counts as present and is then judged by its contents.
    if (!fs::exists(fs::symlink_status(file, ec))) return false;
    const IniFile mark(file, IniFile::ReadReport::ByCaller);
    return mark.ReadFailed() || mark.ReadInteger("BACKUP", "Complete", 0) != 1;
}

// Copies everything and returns one row per item. A failed item does not end the run; only a first
// mark that cannot be written does, before any data is copied. Callers judge the result with
// AllCopied, so each failure has to leave a row.
TCopyRows RunBackup(const fs::path& dest) {
    const ProgramGlobals& g = G();
    TCopyRows rows;
    // Its copies come in under temporary names as deep as Adrs/<book>/.
    const TDestinationWork destination(dest, 2);
    const std::string markCaption = Sjis("バックアップ完了情報ファイル");
    // Without the mark that says "not yet", a killed run would leave the folder looking complete
    // (no mark at all) or as complete as the older backup it was going over.
    if (!WriteBackupMark(dest, false)) {
        rows.other.push_back({markCaption, kCopyFailed});
        return rows;
    }
    TCopyOptions options = BackupOptions();
    options.checkTables = true;
    const fs::path destAdrs = dest / "Adrs";
    for (const TAdrsFolderInfo& book : g.gAdrsFolders) {
        // A book waiting for deletion is passed over without a row, so it cannot make the backup
        // look failed.
        if (book.State == kAdrsDeletePending) continue;
        const std::string caption = Sjis("アドレス帳： ") + book.Name;
        const std::string groupCaption = Sjis("グループ名： ") + book.Name;
        // Names come from the book list: one that is no single folder name never becomes a path.
        if (!IsSafeFolderName(book.Name) || !IsSafeFolderName(book.Folder)) {
            // Each book has two rows, one for its tables and one for its group names. Both are
            // reported here, so the list shows everything that was not copied, and the failed rows
            // keep the mark from becoming complete.
            rows.tables.push_back({caption, kFolderFailed});
            rows.other.push_back({groupCaption, kFolderFailed});
            continue;
        }
        const fs::path source = BookFolderPath(g.gAdrsPath, book.Folder);
        // The source is found by the book's Folder, but the copy is named after its Name in UTF-8:
        // a book with Folder "A01" and Name "Sales" ends up in Adrs/Sales.
        const fs::path target = destAdrs / *cp932::ToUtf8(book.Name);
        const int code = CopyFileSet(source, target, AdrsTableFiles, options);
        rows.tables.push_back({caption, code});
        // If the target folder could not be made, Group.dat has nowhere to go and gets the same
        // failure without being tried. After any other table result it is still copied.
        if (code == kFolderFailed) rows.other.push_back({groupCaption, kFolderFailed});
        else CopySingleFile(source, target, "Group.dat", groupCaption, options, rows.other);
    }
    // The folder is asked for again here because the loop may have copied no book at all, and the
    // book list file needs it in that case too.
    if (!folders::CreatePrivateFolder(destAdrs)) rows.other.push_back({Sjis("アドレス帳管理ファイル"), kFolderFailed});
    else CopySingleFile(g.gAdrsPath, destAdrs, kAdrsMngFile, Sjis("アドレス帳管理ファイル"), options, rows.other);

    // Each From has its To, and the last parts of the target paths fix the layout of the backup
    // folder. The single files go directly into its root.
    TDataFolderSides sides;
    sides.otherFrom = g.gOtherPath;
    sides.otherTo = dest / "Other";
    sides.categoryFrom = fs::path(g.gUserPath) / "Category";
    sides.categoryTo = dest / "Category";
    sides.historyFrom = g.gHistoryPath;
    sides.historyTo = dest / "History";
    sides.rootFrom = g.gDataPath;
    sides.rootTo = dest;
    sides.printFrom = PrintFolders();
    for (const std::string& folder : kPrintDataFolders) sides.printTo.push_back(dest / folder);
    CopyDataFolderSets(sides, KeywordHistoryNames(), options, rows);
    // The mark is changed last, and only when no row failed; otherwise the "not yet" from the
    // start stays. If this final write fails, the added row makes the caller's own AllCopied test
    // fail as well.
    if (AllCopied(rows) && !WriteBackupMark(dest, true)) rows.other.push_back({markCaption, kCopyFailed});
    return rows;
}

// Copies one book's tables to gDataPath/folderName/Adrs/Name, and on request the sender table
// beside them. Returns false without copying when the book's name or folder is no single folder
// name, and false when either copy fails.
bool SafetyCopy(const std::string& folderName, const TAdrsFolderInfo& book, bool withSender) {
    const ProgramGlobals& g = G();
    if (!IsSafeFolderName(book.Name) || !IsSafeFolderName(book.Folder)) return false;
    const fs::path dest = fs::path(g.gDataPath) / folderName;
    const TCopyOptions options = BackupOptions();
    bool ok = CopyFileSet(BookFolderPath(g.gAdrsPath, book.Folder), dest / "Adrs" / *cp932::ToUtf8(book.Name),
                          AdrsTableFiles, options) == kCopied;
    // The call stands before the "&& ok" so that the sender table is copied even when the book's
    // copy has failed; the other way round it would be skipped.
    if (withSender) ok = SafetyCopySender(folderName) && ok;
    return ok;
}

bool SafetyCopySender(const std::string& folderName) {
    const ProgramGlobals& g = G();
    return CopyFileSet(g.gOtherPath, fs::path(g.gDataPath) / folderName / "Other", SenderTableFiles, BackupOptions()) ==
           kCopied;
}

// The whole sentence is put together in UTF-8 and converted to CP932 once, so both arguments must
// be UTF-8.
std::string SafetyCopyFailedText(const std::string& folderName, const std::string& whatUtf8) {
    return Sjis("バックアップ（" + folderName + "）が作成できませんでした  \r\n" + whatUtf8 + "を中止します  ");
}

// ----- The result list -------------------------------------------------------------------------------

QTreeWidget* MakeResultList(QWidget* parent) {
    // The list belongs to its parent widget, which deletes it.
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("lvResult"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QString::fromUtf8("ファイル"), QString::fromUtf8("成否"), QString::fromUtf8("要因")});
    list->header()->setStretchLastSection(true);
    list->setMinimumHeight(200);
    return list;
}

void ShowRows(QTreeWidget* list, const TCopyRows& rows) {
    list->clear();
    for (const TCopyRow& row : rows.All()) {
        auto* item = new QTreeWidgetItem(list);
        // Only the caption is CP932; the mark and the reason come as UTF-8. Mixing up the two
        // conversions would garble the Japanese text.
        item->setText(0, FromCp932(row.caption));
        item->setText(1, QString::fromUtf8(CopyResultMark(row.code)));
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setText(2, QString::fromUtf8(CopyResultReason(row.code)));
    }
    // Done after the rows are in, since the width follows the contents. The last column takes what
    // remains.
    list->resizeColumnToContents(0);
    list->resizeColumnToContents(1);
}

// Makes the five buttons in the state the first page needs: back and run disabled, close hidden.
// The wizard switches them as its pages change. The buttons belong to the owner, but the row has
// no parent until the caller adds it to a layout.
TWizardButtons MakeWizardButtons(QWidget* owner, const char* runCaption, const char* runName) {
    TWizardButtons b{};
    b.cancel = new QPushButton(QString::fromUtf8("キャンセル"), owner);
    b.back = new QPushButton(QString::fromUtf8("< 戻る"), owner);
    b.next = new QPushButton(QString::fromUtf8("次へ >"), owner);
    b.run = new QPushButton(QString::fromUtf8(runCaption), owner);
    b.close = new QPushButton(QString::fromUtf8("閉じる"), owner);
    b.row = new QHBoxLayout;
    b.row->addStretch();
    for (auto [button, name] : {std::pair{b.cancel, "btnCancel"}, {b.back, "btnBack"}, {b.next, "btnNext"},
                                {b.run, runName}, {b.close, "btnClose"}}) {
        button->setObjectName(QString::fromLatin1(name));
        // In a dialog, Qt lets Enter press an auto-default button. That is turned off here, so
        // that Enter in the wizard's field moves the focus and does not set off a step.
        button->setAutoDefault(false);
        b.row->addWidget(button);
    }
    b.back->setEnabled(false);
    b.run->setEnabled(false);
    b.close->hide();
    return b;
}

namespace {

// Works on a label that already exists, so that TPathPanel's constructor can give itself the same
// look as the plain panels.
QLabel* MadeSunken(QLabel* panel, const char* name) {
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    return panel;
}

}  // namespace

QLabel* MakeSunkenPanel(QWidget* parent, const char* name) { return MadeSunken(new QLabel(parent), name); }

TPathPanel::TPathPanel(QWidget* parent, const char* name, const QLineEdit& folder) : QLabel(parent) {
    MadeSunken(this, name);
    // Applies the final style and font first; the text widths measured below would otherwise
    // belong to a different font.
    ensurePolished();
    // A framed label's own indent, made explicit so that the room for the text is known.
    setIndent(fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2);
    // The edit's width, not its text's: a folder of any length gives the wizard the same size.
    width_ = std::max(folder.minimumWidth(), folder.sizeHint().width());
}

// The width of the folder's edit, whatever it shows: what it shows never widens the page. Where the
// work area is narrower, the panel gives way before the page scrolls.
QSize TPathPanel::sizeHint() const { return {width_, QLabel::sizeHint().height()}; }
// Asks for room for eight letters and an ellipsis plus frame, margins and indent, but never for
// more than the preferred width, so the minimum cannot exceed the size hint.
QSize TPathPanel::minimumSizeHint() const {
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("xxxxxxxx…")) + 2 * frameWidth() + 2 * margin() + indent();
    return {std::min(width_, least), QLabel::minimumSizeHint().height()};
}

// Keeps the full path apart from the text shown. The tool tip and the accessible description carry
// it whole, because the label may show a shortened form.
void TPathPanel::SetPath(const QString& path) {
    path_ = path;
    setToolTip(path);
    setAccessibleDescription(path);
    ShowPath();
}

void TPathPanel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // Shortened again from the full path at every resize, so a wider panel gets back what a narrow
    // one had cut. The width in sizeHint does not depend on the text, so setting it here does not
    // widen the panel in turn.
    ShowPath();
}

void TPathPanel::ShowPath() {
    // The contents rectangle already leaves out the frame, so only margins and indent are taken
    // off: 300 pixels with no margin and an indent of 4 leave 296. Cutting in the middle keeps
    // both the start of the path and its last folder readable.
    setText(fontMetrics().elidedText(path_, Qt::ElideMiddle, contentsRect().width() - 2 * margin() - indent()));
}

// Fills two rows of the grid from firstRow on: caption, panel, unit. The caller has to leave both
// rows free.
void AddSizeRows(QGridLayout* grid, int firstRow, QWidget* page, QLabel* need, QLabel* free) {
    int row = firstRow;
    for (auto [caption, panel] : {std::pair{"必要なサイズ：", need}, {"現在の空き容量：", free}}) {
        panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Room for twelve digits with their commas, set in advance so that the page keeps its
        // width when the figures arrive.
        panel->setMinimumWidth(panel->fontMetrics().horizontalAdvance(QStringLiteral("000,000,000,000 ")));
        grid->addWidget(new QLabel(QString::fromUtf8(caption), page), row, 0);
        grid->addWidget(panel, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("KB"), page), row, 2);
        ++row;
    }
}

// ----- The wizard ------------------------------------------------------------------------------------

namespace {

// The layout is always a QVBoxLayout, which the wizard's constructor relies on when it casts a
// page's layout to add rows below the text.
QWidget* Page(QWidget* parent, std::initializer_list<const char*> lines) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    for (const char* line : lines) layout->addWidget(new QLabel(QString::fromUtf8(line), page));
    return page;
}

}  // namespace

TBackupData::TBackupData(IDiskSpace& space, QWidget* parent) : QDialog(parent), space_(space) {
    setObjectName(QStringLiteral("BackupData"));
    setProperty("helpContext", kHelpContext);
    setWindowTitle(QString::fromUtf8("バックアップ"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    pages = new QStackedWidget(this);
    QWidget* destPage = Page(pages, {"使用しているデータのバックアップをとります", "保存先のフォルダーを指定してください"});
    auto* destRow = new QHBoxLayout;
    destRow->addWidget(new QLabel(QString::fromUtf8("保存先："), destPage));
    edtDest = new QLineEdit(destPage);
    edtDest->setObjectName(QStringLiteral("edtDest"));
    edtDest->setMaxLength(200);
    // Set before the size page is built, because pnlDest takes its own width from this edit.
    edtDest->setMinimumWidth(edtDest->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 48);
    edtDest->setText(QString::fromStdString(DefaultBackupFolder()));
    // Puts the cursor at the end without selecting, so the end of a long path, the part that tells
    // backups apart, is in view.
    edtDest->end(false);
    edtDest->installEventFilter(this);
    btnBrowse = new QPushButton(QString::fromUtf8("参照"), destPage);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    destRow->addWidget(edtDest, 1);
    destRow->addWidget(btnBrowse);
    static_cast<QVBoxLayout*>(destPage->layout())->addLayout(destRow);
    static_cast<QVBoxLayout*>(destPage->layout())->addStretch();

    QWidget* sizePage = Page(pages, {"必要なサイズと空き容量を確認してください", "よろしければバックアップボタンを押してください"});
    pnlDest = new TPathPanel(sizePage, "pnlDest", *edtDest);
    pnlNeedSize = MakeSunkenPanel(sizePage, "pnlNeedSize");
    pnlFreeSize = MakeSunkenPanel(sizePage, "pnlFreeSize");
    auto* sizes = new QGridLayout;
    sizes->addWidget(new QLabel(QString::fromUtf8("保存先："), sizePage), 0, 0);
    sizes->addWidget(pnlDest, 0, 1, 1, 2);
    AddSizeRows(sizes, 1, sizePage, pnlNeedSize, pnlFreeSize);
    static_cast<QVBoxLayout*>(sizePage->layout())->addLayout(sizes);
    auto* note = new QLabel(QString::fromUtf8("※必要サイズは環境によって誤差がでますので、目安として参考にしてください"), sizePage);
    note->setStyleSheet(QStringLiteral("color: red;"));
    sizePage->layout()->addWidget(note);

    QWidget* resultPage = Page(pages, {"バックアップが完了しました"});
    lvResult = MakeResultList(resultPage);
    lvResult->installEventFilter(this);
    resultPage->layout()->addWidget(lvResult);
    // The order of adding gives the pages the numbers 0, 1 and 2 that the button handlers pass to
    // setCurrentIndex.
    pages->addWidget(destPage);
    pages->addWidget(sizePage);
    pages->addWidget(resultPage);

    const TWizardButtons buttons = MakeWizardButtons(this, "バックアップ", "btnBackup");
    btnCancel = buttons.cancel;
    btnBack = buttons.back;
    btnNext = buttons.next;
    btnBackup = buttons.run;
    btnClose = buttons.close;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons.row);

    connect(btnBrowse, &QPushButton::clicked, this, &TBackupData::btnBrowseClick);
    connect(btnNext, &QPushButton::clicked, this, &TBackupData::btnNextClick);
    connect(btnBack, &QPushButton::clicked, this, &TBackupData::btnBackClick);
    connect(btnBackup, &QPushButton::clicked, this, &TBackupData::btnBackupClick);
    connect(btnCancel, &QPushButton::clicked, this, &TBackupData::reject);
    connect(btnClose, &QPushButton::clicked, this, &TBackupData::accept);
}

int TBackupData::Box(const char* utf8, unsigned flags) { return ShowMsgBoxPos(this, Sjis(utf8), kProductTitle, flags); }

// Installed on the folder edit and the result list. Enter moves the focus on and is then
// swallowed: from a blank edit to the browse button, from a filled one to Next, and from the list
// to the next control.
bool TBackupData::eventFilter(QObject* watched, QEvent* event) {
    if (!IsEnterKey(event)) return QDialog::eventFilter(watched, event);
    if (watched == edtDest) (TrimBlanks(edtDest->text()).isEmpty() ? static_cast<QWidget*>(btnBrowse) : btnNext)->setFocus();
    else focusNextChild();
    return true;
}

void TBackupData::btnBrowseClick() {
    fs::path folder;
    {
        // The block gives the normal cursor back before the folder dialog opens.
        WaitCursor wait;
        folder = BackupBrowseStart(TrimBlanks(edtDest->text()).toStdString());
    }
    // When the dialog is cancelled, the typed destination stays as it was.
    if (!SelectFolder(folder, this, Sjis("保存先のフォルダーを指定してください"), false, true)) return;
    edtDest->setText(QString::fromStdString(folder.string()));
    edtDest->setFocus();
}

// Checks the typed folder, works out the sizes and opens the second page. Returns false, with the
// first page still shown, when the destination is the data folder or lies in a book.
bool TBackupData::btnNextClick() {
    const fs::path dest = WithTrailingSlash(TrimBlanks(edtDest->text()).toStdString());
    std::error_code ec;
    const fs::path data = G().gDataPath;
    // The data folder itself, however spelled, or a folder inside one of its books.
    const bool isData = fs::equivalent(dest, data, ec) ||
                        WithTrailingSlash(dest.lexically_normal().string()) == WithTrailingSlash(data.lexically_normal().string());
    // Relative to an Adrs folder /d/Adrs, the destination /d/Adrs/Sales/x gives "Sales/x" and is
    // refused, while /d/Backup gives "../Backup" and passes.
    const std::string relative = fs::path(dest).lexically_normal().lexically_relative(fs::path(G().gAdrsPath).lexically_normal()).string();
    const bool insideBook = !relative.empty() && relative != "." && relative.rfind("..", 0) != 0;
    if (isData || insideBook) {
        Box("現在使用しているデータ保存フォルダーを指定しています  ", MB_ICONINFORMATION);
        edtDest->setFocus();
        return false;
    }
    // The backup uses this stored path and not the edit, so it goes to the folder that was checked
    // and measured here.
    destPath_ = dest;
    pnlDest->SetPath(QString::fromStdString(dest.string()));
    {
        WaitCursor wait;
        // The drive of a destination still to be made is the one of its nearest existing parent.
        fs::path probe = dest;
        while (!probe.empty() && !fs::is_directory(probe, ec) && probe != probe.parent_path()) probe = probe.parent_path();
        // The cluster size must be known first, because the size needed is counted with it. Both
        // it and the free space are asked of a folder that exists.
        clusterSize_ = space_.ClusterSize(probe);
        needSize_ = BackupNeedSize(clusterSize_);
        freeSize_ = space_.FreeBytes(probe);
    }
    pnlNeedSize->setText(QString::fromStdString(FormatKilobytes(needSize_)));
    pnlFreeSize->setText(QString::fromStdString(FormatKilobytes(freeSize_, freeSize_ != 0)));
    btnBack->setEnabled(true);
    btnBackup->setEnabled(true);
    btnNext->setEnabled(false);
    pages->setCurrentIndex(1);
    btnBackup->setFocus();
    return true;
}

// Restores the button states of the first page. The sizes need no clearing, since Next works them
// out again before the run button can be used.
void TBackupData::btnBackClick() {
    pages->setCurrentIndex(0);
    btnBack->setEnabled(false);
    btnBackup->setEnabled(false);
    btnNext->setEnabled(true);
    edtDest->setFocus();
}

void TBackupData::btnBackupClick() {
    // Both figures date from the last press of Next. An exact fit passes; only a larger need is
    // refused, and the focus then goes to the back button so that another folder can be chosen.
    if (needSize_ > freeSize_) {
        ShowMsgBoxPos(this, NoRoomText(), kProductTitle, MB_OK | MB_ICONINFORMATION);
        btnBack->setFocus();
        return;
    }
    // The second button, No, is the default, so a stray Enter does not start the copying.
    if (Box("データのバックアップを行います  \r\nよろしいですか？  ", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    std::error_code ec;
    // The folder is made only now, after the confirmation, so giving up earlier leaves no empty
    // folder behind. If the user declines or it cannot be made, the second page stays open for
    // another try.
    if (!fs::is_directory(destPath_, ec)) {
        if (Box("保存先フォルダーが見つかりません  \r\n作成してもよろしいですか？  ", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        if (!folders::CreatePrivateFolder(destPath_)) {
            Box("保存先フォルダーが作成できませんでした  ", MB_ICONINFORMATION);
            return;
        }
    }
    {
        WaitCursor wait;
        rows_ = RunBackup(destPath_);
    }
    ShowRows(lvResult, rows_);
    // Only a backup with every row copied is noted as the last one; after a partial run the
    // earlier note stays, and the user is told that this backup cannot be restored.
    if (AllCopied(rows_))
        NoteLastBackupFolder(destPath_);
    else
        Box("バックアップできなかったデータがあります  \r\nこのバックアップからは復元できません  ", MB_ICONWARNING);
    // From here there is no way back: with back and run disabled and cancel replaced by close, the
    // finished run cannot be started again from the result page.
    btnBack->setEnabled(false);
    btnBackup->setEnabled(false);
    btnCancel->hide();
    btnClose->show();
    pages->setCurrentIndex(2);
    btnClose->setFocus();
}

}  // namespace qv
