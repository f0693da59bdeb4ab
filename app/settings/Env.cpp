/*
 * Runs the settings dialog and holds the helpers that load, check, compare and store its values.
 * The constructor copies the globals into the controls; the settings go back only in btnOKClick,
 * which checks the data folder, gathers the controls into a TEnvValues, compares it with the
 * globals, applies it and writes the files. The page last shown and the recent folders live in a
 * section of their own, written by done() on OK and Cancel alike. One event filter serves the
 * controls and moves the focus on Enter. Function members such as scanDrives and selectFolder are
 * tested for null before use.
 */
#include "Env.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <system_error>

#include "AppInfo.h"
#include "AppSubForm.h"
#include "AppSubMsgBox.h"
#include "AppSubSystem.h"
#include "AppSubText.h"
#include "ColorDlg.h"
#include "Cp932.h"
#include "FieldCipher.h"
#include "Folders.h"
#include "HDDInst.h"
#include "IniFile.h"
#include "MapSoftNames.h"
#include "MessageBoxService.h"
#include "NumEdit.h"
#include "PaintPanel.h"
#include "QtText.h"
#include "Settings.h"
#include "SilentAbort.h"
#include "SjisLiteral.h"
#include "TrimBlanks.h"
#include "UpdDlg.h"
#include "WaitCursor.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEnvSection = "ENVIRONMENT";
// Limits the characters typed in cbxDataPath; CheckDataFolder still measures the CP932 bytes,
// because a kanji takes two of them.
constexpr int kMaxDataPathChars = 200;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

bool IsFolder(const fs::path& path) {
    // With the error_code overload a path that cannot be examined counts as no folder instead of
    // throwing.
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// The folder itself when it exists, else its nearest existing parent.
fs::path NearestExisting(fs::path path) {
    std::error_code ec;
    // Two ends stop the climb: a relative path runs down to empty, and the root is its own parent.
    // With only /mnt present, /mnt/a/b goes to /mnt/a and then /mnt.
    while (!path.empty() && !fs::exists(path, ec)) {
        const fs::path parent = path.parent_path();
        if (parent == path) break;
        path = parent;
    }
    return path;
}

std::string DataPathKey(int n) { return "DataPath" + std::to_string(n); }

QString U8(const std::string& utf8) { return QString::fromStdString(utf8); }

// A checked box's caption is blue, an unchecked one's the window text's colour.
void PaintCheckCaption(QCheckBox* box) {
    // The unchecked colour is read from the parent, because the box's own palette may still hold
    // the blue set by an earlier call. Both text roles get the colour, so it does not matter which
    // one the style draws the caption with.
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, box->isChecked() ? QColor(Qt::blue) : box->parentWidget()->palette().color(QPalette::WindowText));
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::WindowText));
    box->setPalette(palette);
}

// The pictures of the My Number status: a card with its kind written on it.
// The glyphs of the two colour buttons: a swatch of colours, and the default colour with a cross.
QIcon ColorSetGlyph() {
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    const QColor colours[] = {Qt::red, Qt::yellow, Qt::green, Qt::blue};
    for (int i = 0; i < 4; ++i) p.fillRect((i % 2) * 8, (i / 2) * 8, 7, 7, colours[i]);
    return QIcon(glyph);
}

QIcon ColorDeleteGlyph() {
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.fillRect(1, 1, 14, 14, ColorFromBgr(kDefaultBGColor));
    p.setPen(QColor(Qt::darkGray));
    p.drawRect(1, 1, 13, 13);
    p.setPen(QPen(Qt::red, 2));
    p.drawLine(4, 4, 11, 11);
    p.drawLine(11, 4, 4, 11);
    return QIcon(glyph);
}

// The drive list of page 0: the administrator's folder that stands for the disc, then the drives of
// the last scan, each with its volume label when it can be read.
std::vector<TDriveEntry> CurrentDriveEntries() {
    std::vector<TDriveEntry> entries;
    // The override comes first and is marked by the last field; its label stays unknown.
    // FillDrives falls back to the first entry, so this order decides the choice when the stored
    // drive is not listed.
    if (std::string folder = DataFolderOverride(); !folder.empty()) entries.push_back({folder, {}, false, true});
    for (const std::string& mount : G().gDrives) {
        if (std::any_of(entries.begin(), entries.end(), [&](const TDriveEntry& e) { return e.id == mount; })) continue;
        const QStorageInfo info(U8(mount));
        // A drive that is not ready, such as one without a disc, stays in the list with labelKnown
        // false.
        TDriveEntry e{mount, {}, info.isValid() && info.isReady(), false};
        if (e.labelKnown) e.label = TrimBlanks(info.name()).toStdString();
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace

// ----- The data folder ------------------------------------------------------------------------------

std::string SystemFileSystemTypeOf(const fs::path& existingFolder) {
    const QStorageInfo info(QString::fromStdString(existingFolder.string()));
    // An invalid QStorageInfo, which a path that does not exist gives, yields an empty type;
    // CheckDataFolder therefore passes the nearest existing folder.
    return info.isValid() ? info.fileSystemType().toStdString() : std::string();
}

DataFolderVerdict CheckDataFolder(const std::string& text, const FileSystemTypeOf& typeOf) {
    // The first test that fails decides the verdict. text is UTF-8 and must come trimmed, since
    // only a truly empty string counts as Empty.
    if (text.empty()) return DataFolderVerdict::Empty;
    const fs::path folder(text);
    if (!folder.is_absolute()) return DataFolderVerdict::Invalid;
    // The settings file holds the folder in CP932 with its trailing delimiter, in at most 200 bytes.
    const std::optional<std::string> stored = cp932::FromUtf8(WithTrailingSlash(text));
    // No value means a character that CP932 cannot hold. The length is taken with the trailing
    // slash, as that is the form that is stored.
    if (!stored || stored->size() > kMaxDataPathBytes) return DataFolderVerdict::Invalid;
    // A folder that is still to be made has no file system of its own, so the nearest existing
    // parent answers for it. Without typeOf the type is empty, and DriveTypeOf judges that.
    const std::string type = typeOf ? typeOf(NearestExisting(folder)) : std::string();
    if (DriveTypeOf(type) & (kDriveCdRom | kDriveNetwork)) return DataFolderVerdict::NotLocal;
    return DataFolderVerdict::Usable;
}

const char* DataFolderMessage(DataFolderVerdict verdict) {
    switch (verdict) {
        case DataFolderVerdict::Empty:
            return "フォルダーを指定してください  ";
        case DataFolderVerdict::Invalid:
            return "指定したフォルダーは無効です  ";
        case DataFolderVerdict::NotLocal:
            return "ハードディスクドライブか  \r\nリムーバブルドライブを指定してください  ";
        case DataFolderVerdict::Usable:
            break;
    }
    return "";
}

// ----- The history count --------------------------------------------------------------------------

int HisCountAfterKey(int position, int key) {
    switch (key) {
        case Qt::Key_PageUp:
            position += 10;
            break;
        case Qt::Key_PageDown:
            position -= 10;
            break;
        case Qt::Key_Up:
            position += 1;
            break;
        case Qt::Key_Down:
            position -= 1;
            break;
        default:
            break;
    }
    // The clamp turns an overshoot into the nearest limit: 5 and Page Down give -5 and then 0. Any
    // other key returns the position, clamped as well.
    return std::clamp(position, 0, kMaxHisCount);
}

std::optional<int> TypedHisCount(std::string_view text) {
    const std::string trimmed(TrimBlanks(text));
    // At most nine digits reach std::stoi, so the value cannot overflow a 32-bit int. An empty or
    // blank text is refused here, while "007" passes and gives 7.
    if (trimmed.empty() || ExtractNumChars(trimmed, kNumDigits) != trimmed || trimmed.size() > 9) return std::nullopt;
    const int value = std::stoi(trimmed);
    // Counts out of range are refused, not clamped, so HisCountEditDone can put the earlier count
    // back.
    if (value < 0 || value > kMaxHisCount) return std::nullopt;
    return value;
}

// ----- Map and route programs ---------------------------------------------------------------------

std::vector<const char*> MapSearchKindNames(int mapSoft) {
    // mapSoft is a position in cbxMapSoft, which is filled in the order of gMapSoftNames; a change
    // of that order has to be carried over to the 0 and 10 here and to stored settings. The
    // position in the returned list is what gMapSearchKind stores.
    if (mapSoft == 0) return {"緯度・経度を優先", "電話番号を優先"};
    if (mapSoft == 10) return {"住所から検索"};
    return {"緯度・経度を優先", "住所を優先"};
}

// Falls back to the last kind when the previous one does not fit: going from kind 1 of two to a
// list of one gives 0. A cleared combo's -1 gives the last entry too, and a count of 0 gives -1,
// no selection.
int KeptSearchKind(int previous, int count) { return previous >= 0 && previous < count ? previous : count - 1; }

// ----- The common My Number -----------------------------------------------------------------------

// ----- The settings the dialog changes ------------------------------------------------------------

TEnvValues EnvValuesFromGlobals() {
    // The copies must stay paired: a field added to TEnvValues needs a line here, in
    // ApplyEnvValues and in ValuesFromControls, and a write in SaveSettings.
    const ProgramGlobals& g = G();
    TEnvValues v;
    v.searchDrive = g.gSearchDrive;
    v.dataPath = g.gDataPath;
    v.hisCount = g.gHisCount;
    v.viewSplash = g.gViewSplash;
    v.changeData = g.gChangeData;
    v.formClose = g.gFormClose;
    v.confirmation = g.gConfirmation;
    v.outOfTarget = g.gOutOfTarget;
    v.sameNum = g.gSameNum;
    v.bgPaint = g.gBGPaint;
    v.bgColor = g.gBGColor;
    v.mapSoft = g.gMapSoft;
    v.mapSearchKind = g.gMapSearchKind;
    v.rootSoft = g.gRootSoft;
    v.updateCheck = g.gUpdateCheck;
    v.myNumberLabel = g.gMyNumberLabel;
    v.myNumber = g.gMyNumber;
    return v;
}

TEnvChanges EnvChanges(const TEnvValues& values, const std::string& shownDataPath) {
    // Must run before ApplyEnvValues, since it compares the new values with the globals that call
    // overwrites.
    const ProgramGlobals& g = G();
    TEnvChanges c;
    // Both sides get a trailing slash first, so /a/b and /a/b/ count as the same folder. The
    // comparison is with the folder the dialog opened with, not with the global.
    c.dataPath = WithTrailingSlash(values.dataPath) != WithTrailingSlash(shownDataPath);
    c.hisCount = values.hisCount != g.gHisCount;
    c.listColor = values.bgPaint != g.gBGPaint || values.bgColor != g.gBGColor;
    // The search kind alone changes no link.
    c.linkSoft = values.mapSoft != g.gMapSoft || values.rootSoft != g.gRootSoft;
    c.myNumber = values.myNumberLabel != g.gMyNumberLabel || values.myNumber != g.gMyNumber;
    return c;
}

void ApplyEnvValues(const TEnvValues& v) {
    ProgramGlobals& g = G();
    g.gSearchDrive = v.searchDrive;
    SetDataPath(v.dataPath);
    g.gHisCount = v.hisCount;
    g.gViewSplash = v.viewSplash;
    g.gChangeData = v.changeData;
    g.gFormClose = v.formClose;
    g.gConfirmation = v.confirmation;
    g.gOutOfTarget = v.outOfTarget;
    g.gSameNum = v.sameNum;
    g.gBGPaint = v.bgPaint;
    g.gBGColor = v.bgColor;
    g.gMapSoft = v.mapSoft;
    g.gMapSearchKind = v.mapSearchKind;
    g.gRootSoft = v.rootSoft;
    g.gUpdateCheck = v.updateCheck;
    g.gMyNumberLabel = v.myNumberLabel;
    g.gMyNumber = v.myNumber;
}

TSaveSettingsResult SaveSettings() {
    const ProgramGlobals& g = G();
    TSaveSettingsResult result;
    IniFile ini(SettingsFilePath());
    // The two paths are held in UTF-8 and converted for the file; gAdrsName and gMyNumberLabel are
    // already CP932 and go in as they are. A path that CP932 cannot hold would be written empty,
    // which CheckDataFolder rules out for the data folder.
    ini.WriteString("BASE", "CD", cp932::FromUtf8(g.gSearchDrive).value_or(std::string()));
    ini.WriteString("BASE", "DataPath", cp932::FromUtf8(g.gDataPath).value_or(std::string()));
    ini.WriteString("BASE", "AdrsName", g.gAdrsName);
    ini.WriteInteger("OPERATION", "HisCount", g.gHisCount);
    ini.WriteBool("OPERATION", "ViewSplash", g.gViewSplash);
    ini.WriteBool("ADDRESS", "ChangeData", g.gChangeData);
    ini.WriteBool("ADDRESS", "FormClose", g.gFormClose);
    ini.WriteBool("ADDRESS", "Confirmation", g.gConfirmation);
    ini.WriteBool("ADDRESS", "OutOfTarget", g.gOutOfTarget);
    ini.WriteBool("ADDRESS", "SameNum", g.gSameNum);
    ini.WriteBool("VIEW", "BGPaint", g.gBGPaint);
    ini.WriteInteger("VIEW", "BGColor", g.gBGColor);
    ini.WriteInteger("COOPERATE", "Map", g.gMapSoft);
    ini.WriteInteger("COOPERATE", "MapSearchKind", g.gMapSearchKind);
    ini.WriteInteger("COOPERATE", "Root", g.gRootSoft);
    ini.WriteBool("UPDATE", "UpdateCheck", g.gUpdateCheck);
    ini.WriteString("MYNUMBER", "MyNumberLabel", g.gMyNumberLabel);
    // Both files are attempted whatever the first result, and each result is reported on its own,
    // so the caller can name the one that failed.
    result.settingsWritten = ini.UpdateFile();
    result.myNumberWritten = SaveMyNumberFile(fs::path(g.gUserPath) / kMyNumberFileName, g.gMyNumber);
    return result;
}

// ----- The dialog's own section -------------------------------------------------------------------

TEnvSection LoadEnvSection() {
    const IniFile ini(SettingsFilePath());
    TEnvSection section;
    section.initTab = ini.ReadInteger(kEnvSection, "InitTab", 0);
    // The page is used as an index into kHelpContexts and the stack, so a value outside the range
    // becomes page 0.
    if (section.initTab < 0 || section.initTab >= kEnvPageCount) section.initTab = 0;
    for (int n = 1; n <= kRecentDataPathCount; ++n) {
        // Gaps, undecodable entries and repeats are left out, so recent can be shorter than the
        // number of keys while its order stays that of the file.
        const std::optional<std::string> folder = cp932::ToUtf8(ini.ReadString(kEnvSection, DataPathKey(n), ""));
        if (!folder || folder->empty()) continue;
        if (std::find(section.recent.begin(), section.recent.end(), *folder) != section.recent.end()) continue;
        section.recent.push_back(*folder);
    }
    return section;
}

bool SaveEnvSection(const TEnvSection& section) {
    const fs::path file = SettingsFilePath();
    std::error_code ec;
    // Without a settings file nothing is written and this counts as success: cancelling the dialog
    // does not create the file. On OK, SaveSettings has run before.
    if (!fs::exists(file, ec)) return true;
    IniFile ini(file);
    ini.WriteInteger(kEnvSection, "InitTab", section.initTab);
    // All old keys go first, otherwise a list that has grown shorter would leave old folders
    // behind.
    for (int n = 1; n <= kRecentDataPathCount; ++n) ini.DeleteKey(kEnvSection, DataPathKey(n));
    int n = 0;
    for (const std::string& folder : section.recent) {
        if (n == kRecentDataPathCount) break;
        // The number rises only for a folder that CP932 can hold, so the keys have no gaps: of
        // three folders with the second refused, the others become DataPath1 and DataPath2.
        if (const std::optional<std::string> stored = cp932::FromUtf8(folder)) ini.WriteString(kEnvSection, DataPathKey(++n), *stored);
    }
    return ini.UpdateFile();
}

void MoveToFront(std::vector<std::string>& recent, const std::string& folder) {
    // folder must not refer to an element of recent: std::remove moves the elements, and the
    // insert would then read something else. The list is not cut here; SaveEnvSection limits what
    // is stored.
    recent.erase(std::remove(recent.begin(), recent.end(), folder), recent.end());
    recent.insert(recent.begin(), folder);
}

// ----- TUpDown ------------------------------------------------------------------------------------

TUpDown::TUpDown(int min, int max, QWidget* parent) : QWidget(parent), min_(min), max_(max), position_(min) {
    btnUp = new QToolButton(this);
    btnUp->setObjectName(QStringLiteral("btnUp"));
    btnUp->setArrowType(Qt::UpArrow);
    btnDown = new QToolButton(this);
    btnDown->setObjectName(QStringLiteral("btnDown"));
    btnDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {btnUp, btnDown}) {
        // Without a focus policy the arrows leave the focus in the number edit, whose FocusOut
        // would otherwise check the text on each press.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(btnUp);
    layout->addWidget(btnDown);
    connect(btnUp, &QToolButton::clicked, this, [this] { Click(1); });
    connect(btnDown, &QToolButton::clicked, this, [this] { Click(-1); });
}

// Clamps silently and emits nothing, so code that sets the position updates the edit itself and
// cannot set off the Clicked handler.
void TUpDown::SetPosition(int value) { position_ = std::clamp(value, min_, max_); }

void TUpDown::Click(int step) {
    const int wanted = position_ + step;
    // OnChanging sees the wanted value before the range test, so it may be asked about min_ - 1 or
    // max_ + 1. A refusal from either test leaves position_ and sends no signal.
    if (OnChanging && !OnChanging(wanted)) return;
    if (wanted < min_ || wanted > max_) return;
    position_ = wanted;
    emit Clicked(position_);
}

// ----- TEnvironment -------------------------------------------------------------------------------

TEnvironment::TEnvironment(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Environment"));
    setWindowTitle(U("環境設定"));

    // This default agrees to each change of the data folder. A replacement that returns false
    // stops btnOKClick before the globals change.
    prepareDataPathSwitch = [] { return true; };
    scanDrives = [](bool includeNetwork) {
        return ScanDrives(static_cast<std::uint8_t>(kDriveCdRom | (includeNetwork ? kDriveNetwork : 0)));
    };
    checkForUpdate = [](QWidget* owner) { return CheckForUpdate(owner); };
    fileSystemTypeOf = SystemFileSystemTypeOf;

    // 1. The dialog's own section.
    const TEnvSection section = LoadEnvSection();
    initTab_ = section.initTab;
    recent_ = section.recent;

    // The page tree; a node's place in display order is its page.
    tvMenu = new QTreeWidget(this);
    tvMenu->setObjectName(QStringLiteral("tvMenu"));
    tvMenu->setHeaderHidden(true);
    tvMenu->setItemsExpandable(false);
    tvMenu->setRootIsDecorated(false);
    tvMenu->setIndentation(16);
    struct Node {
        const char* caption;
        int parent;  // page of the parent node, -1 for a top node
        QStyle::StandardPixmap icon;
    };
    // The order of the rows is the page number and must match FirstControlOfPage, kHelpContexts
    // and the order in which the pages are added below. A parent has to stand before its child:
    // アドレス帳, page 2, hangs under page 1, whose item is already in items.
    const Node nodes[kEnvPageCount] = {
        {"基本設定", -1, QStyle::SP_DriveHDIcon},         {"動作", -1, QStyle::SP_ComputerIcon},
        {"アドレス帳", 1, QStyle::SP_FileDialogDetailedView}, {"表示", -1, QStyle::SP_DesktopIcon},
        {"連携ソフト・サービス", -1, QStyle::SP_DirLinkIcon}, {"アップデート", -1, QStyle::SP_BrowserReload},
        {"マイナンバー", -1, QStyle::SP_FileDialogInfoView},
    };
    std::vector<QTreeWidgetItem*> items;
    for (int page = 0; page < kEnvPageCount; ++page) {
        const Node& n = nodes[page];
        auto* item = n.parent < 0 ? new QTreeWidgetItem(tvMenu) : new QTreeWidgetItem(items[static_cast<std::size_t>(n.parent)]);
        item->setText(0, U(n.caption));
        item->setIcon(0, style()->standardIcon(n.icon));
        item->setData(0, Qt::UserRole, page);
        items.push_back(item);
    }
    tvMenu->expandAll();
    tvMenu->resizeColumnToContents(0);
    tvMenu->setFixedWidth(tvMenu->columnWidth(0) + 2 * tvMenu->frameWidth() + 8);

    pgcEnv = new QStackedWidget(this);
    pgcEnv->setObjectName(QStringLiteral("pgcEnv"));
    // The braces fix the order of evaluation, so the pages are made left to right and stacked
    // under the same numbers as the nodes.
    for (QWidget* page : {MakeBasicPage(), MakeOperationPage(), MakeAddressPage(), MakeViewPage(), MakeLinkPage(),
                          MakeUpdatePage(), MakeMyNumberPage()})
        pgcEnv->addWidget(page);

    btnOK = new QPushButton(U("設定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(U("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnOK, btnCancel}) b->setAutoDefault(true);

    auto* body = new QHBoxLayout;
    body->addWidget(tvMenu);
    body->addWidget(pgcEnv, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    layout->addLayout(buttons);
    FixDialogBorder(*this);

    // Turns the stack and the help context along with the tree, whether the user or SetActivePage
    // moved the current item. A null item means that none is current, and the page stays.
    connect(tvMenu, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item) return;
        const int page = item->data(0, Qt::UserRole).toInt();
        pgcEnv->setCurrentIndex(page);
        setProperty("helpContext", kHelpContexts[static_cast<std::size_t>(page)]);
    });
    connect(btnOK, &QPushButton::clicked, this, &TEnvironment::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TEnvironment::reject);

    // 2.-3. Drives and data folder.
    FillDrives();
    for (const std::string& folder : recent_) cbxDataPath->addItem(U8(folder));
    shownDataPath_ = WithTrailingSlash(G().gDataPath);
    // Adding the first item to the combo selects it and puts it in the edit, so the real folder is
    // written after the list is filled.
    cbxDataPath->setEditText(U8(WithoutTrailingSlash(G().gDataPath)));

    // 4. History count.
    udHisCount->SetPosition(G().gHisCount);
    edtHisCount->setText(QString::number(udHisCount->Position()));
    rememberedHisCount_ = udHisCount->Position();

    // 5.-6. Check boxes and the background.
    const std::pair<QCheckBox*, bool> boxes[] = {
        {chkViewSplash, G().gViewSplash}, {chkChangeData, G().gChangeData},   {chkFormClose, G().gFormClose},
        {chkConfirmation, G().gConfirmation}, {chkOutOfTarget, G().gOutOfTarget}, {chkSameNum, G().gSameNum},
        {chkBGPaint, G().gBGPaint},       {chkUpdateCheck, G().gUpdateCheck},
    };
    for (const auto& [box, checked] : boxes) {
        box->setChecked(checked);
        // Painted by hand because setChecked ran before toggled was connected, and toggled would
        // stay silent for a box whose state did not change.
        PaintCheckCaption(box);
        connect(box, &QCheckBox::toggled, this, [box] { PaintCheckCaption(box); });
        box->installEventFilter(this);
    }
    // clicked is not emitted by setChecked, hence the direct calls below that bring the enabling
    // in line with the stored values at the start.
    connect(chkChangeData, &QCheckBox::clicked, this, &TEnvironment::UpdateSaveEnabling);
    connect(chkFormClose, &QCheckBox::clicked, this, &TEnvironment::UpdateSaveEnabling);
    connect(chkBGPaint, &QCheckBox::clicked, this, &TEnvironment::UpdateColorEnabling);
    UpdateSaveEnabling();
    pnlBGColor->SetColor(ColorFromBgr(G().gBGColor));
    UpdateColorEnabling();

    // 7. Map and route programs.
    for (const char* name : gMapSoftNames) cbxMapSoft->addItem(U(name));
    // The clamp needs at least one name in the list and turns a stored number outside it into the
    // first or last entry.
    cbxMapSoft->setCurrentIndex(std::clamp(G().gMapSoft, 0, static_cast<int>(gMapSoftNames.size()) - 1));
    // The kinds depend on the program chosen, so they are filled after it and the stored kind is
    // selected last. currentIndexChanged is connected only after that; until then filling the
    // program list does not refill the kinds.
    FillMapSearchKinds();
    cbxMapSearchKind->setCurrentIndex(KeptSearchKind(G().gMapSearchKind, cbxMapSearchKind->count()));
    connect(cbxMapSoft, &QComboBox::currentIndexChanged, this, &TEnvironment::FillMapSearchKinds);
    for (const char* name : gRootSoftNames) cbxRootSoft->addItem(U(name));
    cbxRootSoft->setCurrentIndex(std::clamp(G().gRootSoft, 0, static_cast<int>(gRootSoftNames.size()) - 1));

    // 9.-11. The common My Number.
    for (const char* label : {"共通マイナンバー", "自分のマイナンバー", "自社法人番号"}) cbxMyNumberLabel->addItem(U(label));
    const QString label = FromCp932(G().gMyNumberLabel);
    int labelIndex = cbxMyNumberLabel->findText(label, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (labelIndex < 0 && !label.isEmpty()) {
        cbxMyNumberLabel->addItem(label);
        labelIndex = cbxMyNumberLabel->count() - 1;
    }
    // An empty label needs the explicit empty text: filling the combo selected its first entry,
    // which would otherwise be shown and stored.
    if (labelIndex >= 0) cbxMyNumberLabel->setCurrentIndex(labelIndex);
    else cbxMyNumberLabel->setEditText(QString());
    QString plain;
    // A number that cannot be decrypted leaves the edit empty and sets the flag, so that
    // ValuesFromControls keeps the stored form instead of replacing it with an encrypted empty
    // text.
    try {
        plain = FromCp932(DecryptStr(G().gMyNumber, ProtectKey()));
    } catch (const SilentAbort&) {
        myNumberUnreadable_ = true;
    } catch (const EAESError&) {
        myNumberUnreadable_ = true;
    }
    edtMyNumber->setText(plain);
    connect(edtMyNumber, &QLineEdit::textChanged, this, &TEnvironment::UpdateMyNumberStatus);
    // Locked only when an administrator password exists and administrator mode is off; without a
    // password the number stays open to edit.
    const bool locked = !G().gAdminPassword.empty() && !G().gAdminMode;
    lblMyNumberNote->setVisible(locked);
    if (locked) {
        // Only the echo hides it: what the edit holds, and what "設定" stores, is the number itself.
        SetPasswordEcho(*edtMyNumber);
        edtMyNumber->setReadOnly(true);
    }
    UpdateMyNumberStatus();

    // Showing: the page of last time.
    SetActivePage(initTab_);
    tvMenu->installEventFilter(this);
    CenterFormOnOwner(this, parent);
}

// The page builders create and connect controls but read no stored settings; the constructor fills
// them in once all the pages exist.
QWidget* TEnvironment::MakeBasicPage() {
    auto* page = new QWidget(this);
    auto* drive = new QGroupBox(U("検索データドライブ"), page);
    cbxDrive = new QComboBox(drive);
    cbxDrive->setObjectName(QStringLiteral("cbxDrive"));
    cbxDrive->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbxDrive->setMinimumContentsLength(20);
    cbxDrive->installEventFilter(this);
    btnDriveRefresh = new QPushButton(style()->standardIcon(QStyle::SP_DriveCDIcon), U("更新"), drive);
    btnDriveRefresh->setObjectName(QStringLiteral("btnDriveRefresh"));
    btnHddInstall = new QPushButton(style()->standardIcon(QStyle::SP_DriveHDIcon), U("電話帳データのインストール"), drive);
    btnHddInstall->setObjectName(QStringLiteral("btnHddInstall"));
    auto* driveRow = new QHBoxLayout;
    driveRow->addWidget(cbxDrive, 1);
    driveRow->addWidget(btnDriveRefresh);
    auto* installRow = new QHBoxLayout;
    installRow->addStretch();
    installRow->addWidget(btnHddInstall);
    auto* driveLayout = new QVBoxLayout(drive);
    driveLayout->addLayout(driveRow);
    driveLayout->addLayout(installRow);

    auto* data = new QGroupBox(U("データ保存フォルダー"), page);
    cbxDataPath = new QComboBox(data);
    cbxDataPath->setObjectName(QStringLiteral("cbxDataPath"));
    cbxDataPath->setEditable(true);
    // NoInsert keeps Enter from adding the typed text to the list; folders enter it through
    // recent_ and only after OK.
    cbxDataPath->setInsertPolicy(QComboBox::NoInsert);
    cbxDataPath->lineEdit()->setMaxLength(kMaxDataPathChars);
    cbxDataPath->setMinimumContentsLength(36);
    cbxDataPath->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbxDataPath->installEventFilter(this);
    btnDataPath = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), U("参照"), data);
    btnDataPath->setObjectName(QStringLiteral("btnDataPath"));
    auto* dataRow = new QHBoxLayout(data);
    dataRow->addWidget(cbxDataPath, 1);
    dataRow->addWidget(btnDataPath);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(drive);
    layout->addWidget(data);
    layout->addStretch();

    connect(btnDriveRefresh, &QPushButton::clicked, this, &TEnvironment::btnDriveRefreshClick);
    connect(btnHddInstall, &QPushButton::clicked, this, &TEnvironment::btnHddInstallClick);
    connect(btnDataPath, &QPushButton::clicked, this, &TEnvironment::btnDataPathClick);
    return page;
}

QWidget* TEnvironment::MakeOperationPage() {
    auto* page = new QWidget(this);
    auto* start = new QGroupBox(U("起動時"), page);
    chkViewSplash = new QCheckBox(U("アプリケーション起動時にスプラッシュ画面を表示する"), start);
    chkViewSplash->setObjectName(QStringLiteral("chkViewSplash"));
    (new QVBoxLayout(start))->addWidget(chkViewSplash);

    auto* history = new QGroupBox(U("名称住所検索・カテゴリ検索"), page);
    edtHisCount = new QLineEdit(history);
    edtHisCount->setObjectName(QStringLiteral("edtHisCount"));
    edtHisCount->setMaxLength(2);
    edtHisCount->setAlignment(Qt::AlignRight);
    edtHisCount->setFixedWidth(edtHisCount->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
    edtHisCount->setInputMethodHints(Qt::ImhDigitsOnly);
    edtHisCount->installEventFilter(this);
    udHisCount = new TUpDown(0, kMaxHisCount, history);
    udHisCount->setObjectName(QStringLiteral("udHisCount"));
    udHisCount->OnChanging = [](int wanted) { return wanted >= 0 && wanted <= kMaxHisCount; };
    // The arrows have already moved the position; here the edit follows, and rememberedHisCount_
    // too, so that a bad text typed afterwards returns to this count and not to an older one.
    connect(udHisCount, &TUpDown::Clicked, this, [this](int position) {
        rememberedHisCount_ = position;
        edtHisCount->setText(QString::number(position));
        edtHisCount->selectAll();
    });
    auto* row = new QHBoxLayout(history);
    row->addWidget(new QLabel(U("保存する検索履歴数"), history));
    row->addWidget(edtHisCount);
    row->addWidget(udHisCount);
    row->addStretch();

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(start);
    layout->addWidget(history);
    layout->addStretch();
    return page;
}

QWidget* TEnvironment::MakeAddressPage() {
    auto* page = new QWidget(this);
    const auto box = [](QWidget* parent, const char* name, const char* caption) {
        auto* b = new QCheckBox(U(caption), parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto* save = new QGroupBox(U("詳細画面での自動保存"), page);
    chkChangeData = box(save, "chkChangeData", "別のデータを照会する時");
    chkFormClose = box(save, "chkFormClose", "画面を閉じる時");
    chkConfirmation = box(save, "chkConfirmation", "保存前に確認メッセージを表示する");
    chkOutOfTarget = box(save, "chkOutOfTarget", "検索した直後のデータは登録保存の対象にしない");
    auto* saveLayout = new QGridLayout(save);
    saveLayout->addWidget(chkChangeData, 0, 0, 1, 2);
    saveLayout->addWidget(chkFormClose, 1, 0, 1, 2);
    // The empty first column indents the two options below, which count only while one of the two
    // boxes above is checked; UpdateSaveEnabling disables them otherwise.
    saveLayout->setColumnMinimumWidth(0, 16);
    saveLayout->addWidget(chkConfirmation, 2, 1);
    saveLayout->addWidget(chkOutOfTarget, 3, 1);

    auto* same = new QGroupBox(U("同一電話番号チェック"), page);
    chkSameNum = box(same, "chkSameNum", "登録時に同じ電話番号のデータが存在するかチェックする");
    (new QVBoxLayout(same))->addWidget(chkSameNum);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(save);
    layout->addWidget(same);
    layout->addStretch();
    return page;
}

QWidget* TEnvironment::MakeViewPage() {
    auto* page = new QWidget(this);
    auto* colour = new QGroupBox(U("一覧背景色"), page);
    chkBGPaint = new QCheckBox(U("データ照会画面の参照先となる一覧の背景に色をつける"), colour);
    chkBGPaint->setObjectName(QStringLiteral("chkBGPaint"));
    pnlBGColor = new TPaintPanel(colour);
    pnlBGColor->setObjectName(QStringLiteral("pnlBGColor"));
    pnlBGColor->SetBevelOuter(TBevelCut::bvLowered);
    pnlBGColor->setFixedSize(120, 40);
    const auto glyphButton = [colour](const char* name, const QIcon& glyph, const char* hint) {
        auto* b = new QToolButton(colour);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(glyph);
        b->setToolTip(U(hint));
        b->setFixedSize(28, 28);
        b->setFocusPolicy(Qt::StrongFocus);
        return b;
    };
    btnColorChange = glyphButton("btnColorChange", ColorSetGlyph(), "色の変更");
    btnColorInit = glyphButton("btnColorInit", ColorDeleteGlyph(), "色の初期化");
    auto* row = new QHBoxLayout;
    row->addSpacing(16);
    row->addWidget(pnlBGColor);
    row->addWidget(btnColorChange);
    row->addWidget(btnColorInit);
    row->addStretch();
    auto* colourLayout = new QVBoxLayout(colour);
    colourLayout->addWidget(chkBGPaint);
    colourLayout->addLayout(row);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(colour);
    layout->addStretch();

    connect(btnColorChange, &QToolButton::clicked, this, &TEnvironment::btnColorChangeClick);
    connect(btnColorInit, &QToolButton::clicked, this, &TEnvironment::btnColorInitClick);
    return page;
}

QWidget* TEnvironment::MakeLinkPage() {
    auto* page = new QWidget(this);
    auto* map = new QGroupBox(U("使用する地図ソフト・サービス／検索方法"), page);
    cbxMapSoft = new QComboBox(map);
    cbxMapSoft->setObjectName(QStringLiteral("cbxMapSoft"));
    LimitDropDown(*cbxMapSoft, static_cast<int>(gMapSoftNames.size()));
    cbxMapSearchKind = new QComboBox(map);
    cbxMapSearchKind->setObjectName(QStringLiteral("cbxMapSearchKind"));
    auto* mapLayout = new QVBoxLayout(map);
    mapLayout->addWidget(cbxMapSoft);
    mapLayout->addWidget(cbxMapSearchKind);

    auto* route = new QGroupBox(U("使用する路線検索ソフト"), page);
    cbxRootSoft = new QComboBox(route);
    cbxRootSoft->setObjectName(QStringLiteral("cbxRootSoft"));
    (new QVBoxLayout(route))->addWidget(cbxRootSoft);
    for (QComboBox* c : {cbxMapSoft, cbxMapSearchKind, cbxRootSoft}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        c->installEventFilter(this);
    }

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(map);
    layout->addWidget(route);
    layout->addStretch();
    return page;
}

QWidget* TEnvironment::MakeUpdatePage() {
    auto* page = new QWidget(this);
    auto* update = new QGroupBox(U("アップデートの設定"), page);
    chkUpdateCheck = new QCheckBox(U("起動時に最新アップデートの確認をする"), update);
    chkUpdateCheck->setObjectName(QStringLiteral("chkUpdateCheck"));
    btnUpdate = new QPushButton(style()->standardIcon(QStyle::SP_DriveNetIcon), U("アップデートの確認"), update);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnUpdate);
    auto* updateLayout = new QVBoxLayout(update);
    updateLayout->addWidget(chkUpdateCheck);
    updateLayout->addLayout(row);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(update);
    layout->addStretch();

    connect(btnUpdate, &QPushButton::clicked, this, &TEnvironment::btnUpdateClick);
    return page;
}

QWidget* TEnvironment::MakeMyNumberPage() {
    auto* page = new QWidget(this);
    auto* group = new QGroupBox(U("マイナンバー/法人番号の設定"), page);
    auto* intro = new QLabel(U("Tovanaをご利用になられるお客様のマイナンバー/法人番号を登録します"), group);
    cbxMyNumberLabel = new QComboBox(group);
    cbxMyNumberLabel->setObjectName(QStringLiteral("cbxMyNumberLabel"));
    cbxMyNumberLabel->setEditable(true);
    cbxMyNumberLabel->setInsertPolicy(QComboBox::NoInsert);
    cbxMyNumberLabel->setMinimumContentsLength(14);
    cbxMyNumberLabel->installEventFilter(this);
    edtMyNumber = new TNumEdit(group);
    edtMyNumber->setObjectName(QStringLiteral("edtMyNumber"));
    edtMyNumber->SetNumOnly(true);
    edtMyNumber->setMaxLength(13);
    edtMyNumber->setMinimumWidth(edtMyNumber->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 16);
    edtMyNumber->setInputMethodHints(Qt::ImhDigitsOnly);
    edtMyNumber->installEventFilter(this);
    imgMyNumber = new QLabel(group);
    imgMyNumber->setObjectName(QStringLiteral("imgMyNumber"));
    imgMyNumber->setFixedSize(40, 22);
    lblMyNumberCount = new QLabel(group);
    lblMyNumberCount->setObjectName(QStringLiteral("lblMyNumberCount"));
    lblMyNumberCount->setMinimumWidth(lblMyNumberCount->fontMetrics().horizontalAdvance(U("13桁")) + 4);
    lblMyNumberNote = new QLabel(U("※管理者モードでなければ「マイナンバー/法人番号」は編集できません"), group);
    lblMyNumberNote->setObjectName(QStringLiteral("lblMyNumberNote"));
    lblMyNumberNote->setStyleSheet(QStringLiteral("color: red;"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(U("表示名："), group), 0, 0, Qt::AlignRight);
    grid->addWidget(cbxMyNumberLabel, 0, 1, 1, 3, Qt::AlignLeft);
    grid->addWidget(new QLabel(U("マイナンバー/法人番号："), group), 1, 0, Qt::AlignRight);
    grid->addWidget(edtMyNumber, 1, 1);
    grid->addWidget(imgMyNumber, 1, 2);
    grid->addWidget(lblMyNumberCount, 1, 3);
    grid->setColumnStretch(4, 1);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(intro);
    groupLayout->addLayout(grid);
    groupLayout->addWidget(lblMyNumberNote);
    // The note takes its room also while hidden, so the page keeps its size.
    QSizePolicy keep = lblMyNumberNote->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    lblMyNumberNote->setSizePolicy(keep);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

// ----- State -------------------------------------------------------------------------------------------

int TEnvironment::ActivePage() const { return pgcEnv->currentIndex(); }

void TEnvironment::SetActivePage(int page) {
    // An impossible page falls back to 0, as page indexes kHelpContexts below.
    if (page < 0 || page >= kEnvPageCount) page = 0;
    for (QTreeWidgetItemIterator it(tvMenu); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == page) {
            tvMenu->setCurrentItem(*it);
            break;
        }
    }
    // setCurrentItem already does this through currentItemChanged, but that signal stays silent
    // when the item is current, so the stack and the help context are set here too.
    pgcEnv->setCurrentIndex(page);
    setProperty("helpContext", kHelpContexts[static_cast<std::size_t>(page)]);
}

void TEnvironment::FillDrives() {
    // drives_ and the combo keep the same order; ValuesFromControls takes the drive by the combo's
    // index, so both must be refilled together. A refill selects the stored drive again and drops
    // a choice not yet confirmed.
    drives_ = CurrentDriveEntries();
    cbxDrive->clear();
    for (const TDriveEntry& drive : drives_) cbxDrive->addItem(U8(DriveCaption(drive)));
    const auto match = std::find_if(drives_.begin(), drives_.end(), [](const TDriveEntry& e) { return e.id == G().gSearchDrive; });
    // No drives gives -1; a stored drive that is not listed gives the first entry, and OK then
    // stores that entry.
    cbxDrive->setCurrentIndex(drives_.empty() ? -1 : match == drives_.end() ? 0 : static_cast<int>(match - drives_.begin()));
}

void TEnvironment::FillMapSearchKinds() {
    // Must be read before clear, which resets the index to -1 and would lose the user's kind.
    const int previous = cbxMapSearchKind->currentIndex();
    cbxMapSearchKind->clear();
    const std::vector<const char*> names = MapSearchKindNames(cbxMapSoft->currentIndex());
    for (const char* name : names) cbxMapSearchKind->addItem(U(name));
    cbxMapSearchKind->setCurrentIndex(KeptSearchKind(previous, static_cast<int>(names.size())));
}

void TEnvironment::UpdateSaveEnabling() {
    const bool saving = chkChangeData->isChecked() || chkFormClose->isChecked();
    chkConfirmation->setEnabled(saving);
    chkOutOfTarget->setEnabled(saving);
}

void TEnvironment::UpdateColorEnabling() {
    btnColorChange->setEnabled(chkBGPaint->isChecked());
    btnColorInit->setEnabled(chkBGPaint->isChecked());
}

void TEnvironment::UpdateMyNumberStatus() {
    const std::string digits = edtMyNumber->text().toStdString();
    const MyNumberStatus status = MyNumberStatusOf(digits);
    QPalette palette = edtMyNumber->palette();
    // The valid colour is taken from the dialog, because the edit's own palette may still hold the
    // warning colour.
    palette.setColor(QPalette::Base, status.valid ? this->palette().color(QPalette::Base) : ColorFromBgr(kInvalidMyNumberColor));
    edtMyNumber->setPalette(palette);
    imgMyNumber->setPixmap(MyNumberPixmap(status.picture));
    lblMyNumberCount->setText(U(status.countText.c_str()));
    lblMyNumberCount->setVisible(!status.valid);
}

// Gives the place where Enter in the tree goes. The numbers are those of nodes in the constructor;
// a page without a case returns null, and Enter leaves the focus where it is.
QWidget* TEnvironment::FirstControlOfPage(int page) const {
    switch (page) {
        case 0: return cbxDrive;
        case 1: return edtHisCount;
        case 2: return chkChangeData;
        case 3: return chkBGPaint;
        case 4: return cbxMapSoft;
        case 5: return chkUpdateCheck;
        case 6: return cbxMyNumberLabel;
        default: return nullptr;
    }
}

int TEnvironment::Box(const char* utf8, unsigned flags) {
    return ShowMsgBoxPos(this, text::Sjis(utf8), kProductTitle, flags, kMsgBoxCenter);
}

int TEnvironment::RunModal(QDialog& dialog) { return modalRunner ? modalRunner(dialog) : dialog.exec(); }

// ----- Keys ----------------------------------------------------------------------------------------------

bool TEnvironment::HisCountEditDone() {
    // A good text moves the position and is rewritten in plain form, "07" as 7; a bad one restores
    // the remembered count and returns false. It can run twice for one edit, on Enter and on the
    // focus change after it, with the same result.
    const std::optional<int> typed = TypedHisCount(edtHisCount->text().toStdString());
    if (!typed) {
        // The position never moved for a text that was not taken: the edit and the count agree again.
        udHisCount->SetPosition(rememberedHisCount_);
        edtHisCount->setText(QString::number(rememberedHisCount_));
        return false;
    }
    udHisCount->SetPosition(*typed);
    edtHisCount->setText(QString::number(*typed));
    return true;
}

bool TEnvironment::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtHisCount) {
        if (event->type() == QEvent::FocusIn) {
            rememberedHisCount_ = udHisCount->Position();
        } else if (event->type() == QEvent::FocusOut) {
            HisCountEditDone();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down) {
                udHisCount->SetPosition(HisCountAfterKey(udHisCount->Position(), key));
                edtHisCount->setText(QString::number(udHisCount->Position()));
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                const int before = udHisCount->Position();
                HisCountEditDone();
                // Enter moves on only when the count did not change. With 10 held and 15 typed,
                // the first Enter takes 15 and stays; a second finds 15 unchanged and goes to the
                // next control.
                if (udHisCount->Position() == before) focusNextChild();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == cbxMyNumberLabel && event->type() == QEvent::FocusOut) {
        // The limit is in CP932 bytes, so a maximum length in characters cannot enforce it. The
        // cut waits for FocusOut so that it does not break into the typing; ValuesFromControls
        // cuts again in case OK comes first.
        const QString cut = CutToCp932Bytes(cbxMyNumberLabel->currentText(), kMaxMyNumberLabelBytes);
        if (cut != cbxMyNumberLabel->currentText()) cbxMyNumberLabel->setEditText(cut);
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter alone is handled from here on; for the controls that installed this filter it never
    // reaches the dialog, where it could press a default button.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return QDialog::eventFilter(watched, event);

    if (watched == tvMenu) {
        if (QWidget* first = FirstControlOfPage(ActivePage())) first->setFocus();
    } else if (watched == cbxDrive) {
        cbxDataPath->setFocus();
        cbxDataPath->lineEdit()->end(false);
    } else if (watched == cbxDataPath) {
        // An empty folder cannot pass btnOKClick, so Enter leads to the browse button instead of
        // OK.
        if (TrimBlanks(cbxDataPath->currentText()).isEmpty()) btnDataPath->setFocus();
        else btnOK->setFocus();
    } else if (watched == chkBGPaint || watched == chkUpdateCheck) {
        btnOK->setFocus();
    } else {
        focusNextChild();
    }
    return true;
}

void TEnvironment::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    tvMenu->setFocus();
}

void TEnvironment::done(int result) {
    // accept and reject both end here, so the page and the folders are stored on Cancel too.
    // btnOKClick must therefore change recent_ before it calls accept.
    initTab_ = ActivePage();
    SaveEnvSection({initTab_, recent_});
    QDialog::done(result);
}

// ----- Commands ------------------------------------------------------------------------------------------

void TEnvironment::btnDriveRefreshClick() {
    {
        // The scan result goes to the globals at once, whether or not the dialog is confirmed
        // later. The block ends the wait cursor before the message below.
        WaitCursor wait;
        std::vector<std::string> found = scanDrives ? scanDrives(G().gSearchDriveExtend) : std::vector<std::string>();
        if (found.size() > 26) found.resize(26);
        G().gDrives = std::move(found);
    }
    if (G().gDrives.empty())
        Box("使用可能なCD-ROMドライブが検出できませんでした  \r\nCD-ROMを使用した検索を利用できません  ", MB_ICONINFORMATION);
    FillDrives();
}

void TEnvironment::btnHddInstallClick() {
    std::unique_ptr<THDDInstall> install;
    {
        WaitCursor wait;
        install = std::make_unique<THDDInstall>(SystemDriveTable(), SystemDiskSpace(), this);
        CenterFormOnOwner(install.get(), this);
    }
    RunModal(*install);
}

void TEnvironment::btnDataPathClick() {
    const QString typed = TrimBlanks(cbxDataPath->currentText());
    fs::path folder = typed.toStdString();
    // A typed path that is no folder would give the chooser no place to start, so it opens at the
    // user's folder. folder serves both ways: it names the start and receives the choice.
    if (!IsFolder(folder)) folder = G().gUserPath;
    const bool chosen = selectFolder ? selectFolder(folder)
                                     : SelectFolder(folder, this, text::Sjis("データの保存先を指定してください"), false, true);
    if (!chosen) return;
    cbxDataPath->setEditText(U8(folder.string()));
    FocusDataPath();
}

void TEnvironment::btnColorChangeClick() {
    QColor colour = pnlBGColor->Color();
    const QPoint at = frameGeometry().topLeft() + QPoint(15, 15);
    if (ChooseColorWithCustomColors(this, colour, &at)) pnlBGColor->SetColor(colour);
}

void TEnvironment::btnColorInitClick() { pnlBGColor->SetColor(ColorFromBgr(kDefaultBGColor)); }

void TEnvironment::btnUpdateClick() {
    if (!checkForUpdate || !checkForUpdate(this)) return;
    // Set before reject so that the caller finds it once the dialog has ended. Leaving by reject
    // means the edits on the pages are not saved.
    closeForUpdate_ = true;
    reject();
}

void TEnvironment::FocusDataPath() {
    cbxDataPath->setFocus();
    cbxDataPath->lineEdit()->end(false);
}

void TEnvironment::DataFolderFailure(const char* messageUtf8, unsigned flags) {
    // The page is turned first: the message then shows over the field it speaks of, and the focus
    // can go to a visible control.
    SetActivePage(0);
    Box(messageUtf8, flags);
    FocusDataPath();
}

bool TEnvironment::CreateDataFolder(const fs::path& folder) {
    // Exceptions become false, since btnOKClick has one message for each way of failing; the
    // folder is looked for again after the making.
    try {
        // Below the data folder everything is the user's own.
        return folders::CreatePrivateFolder(folder) && IsFolder(folder);
    } catch (const std::exception&) {
        return false;
    }
}

TEnvValues TEnvironment::ValuesFromControls(const std::string& dataPath) const {
    TEnvValues v;
    const int drive = cbxDrive->currentIndex();
    // The index leads back to the entry's id, as the combo shows only a caption. With no drive
    // selected the stored drive becomes empty.
    v.searchDrive = drive >= 0 && drive < static_cast<int>(drives_.size()) ? drives_[static_cast<std::size_t>(drive)].id : std::string();
    v.dataPath = dataPath;
    v.hisCount = udHisCount->Position();
    v.viewSplash = chkViewSplash->isChecked();
    v.changeData = chkChangeData->isChecked();
    v.formClose = chkFormClose->isChecked();
    v.confirmation = chkConfirmation->isChecked();
    v.outOfTarget = chkOutOfTarget->isChecked();
    v.sameNum = chkSameNum->isChecked();
    v.bgPaint = chkBGPaint->isChecked();
    v.bgColor = BgrFromColor(pnlBGColor->Color());
    v.mapSoft = cbxMapSoft->currentIndex();
    // An empty combo has index -1, which is not a stored kind, so it becomes 0.
    v.mapSearchKind = std::max(cbxMapSearchKind->currentIndex(), 0);
    v.rootSoft = cbxRootSoft->currentIndex();
    v.updateCheck = chkUpdateCheck->isChecked();
    v.myNumberLabel = ToCp932(CutToCp932Bytes(cbxMyNumberLabel->currentText(), kMaxMyNumberLabelBytes));
    // Once something is typed, it replaces the unreadable number; with a readable one, an emptied
    // edit is encrypted and stored as empty.
    const std::string plain = ToCp932(edtMyNumber->text());
    // A number that could not be read stays as it is while the edit is left empty.
    v.myNumber = myNumberUnreadable_ && plain.empty() ? G().gMyNumber : EncryptStr(plain, ProtectKey());
    return v;
}

// The hourglass shows only while files are written: the handler's questions, and those the list
// window's windows may ask before they close, want the ordinary cursor.
void TEnvironment::btnOKClick() {
    // 1. The data folder must be usable.
    const std::string text = TrimBlanks(cbxDataPath->currentText()).toStdString();
    const DataFolderVerdict verdict = CheckDataFolder(text, fileSystemTypeOf);
    if (verdict != DataFolderVerdict::Usable) {
        DataFolderFailure(DataFolderMessage(verdict), MB_ICONINFORMATION);
        return;
    }
    // 2. It exists, or is made.
    const std::string folder = WithTrailingSlash(text);
    cbxDataPath->setEditText(U8(folder));
    if (!IsFolder(folder)) {
        SetActivePage(0);
        if (Box("指定したフォルダーが見つかりません  \r\n作成してもよろしいですか？  ", MB_ICONQUESTION | MB_YESNO) != IDYES) {
            FocusDataPath();
            return;
        }
        bool made;
        {
            WaitCursor wait;
            made = CreateDataFolder(folder);
        }
        if (!made) {
            Box("フォルダーが作成できませんでした  ", MB_ICONERROR);
            FocusDataPath();
            return;
        }
    }
    // 3.-4. What changes.
    const TEnvValues values = ValuesFromControls(folder);
    const TEnvChanges changes = EnvChanges(values, shownDataPath_);
    if (cbxMyNumberLabel->currentText().isEmpty())
        Box("マイナンバーの表示名を設定しない場合  \r\n「共通マイナンバー」と表示されます  ", MB_ICONINFORMATION);
    // 5. A new data folder: the list window leaves the old one first.
    if (changes.dataPath) {
        // The last point at which the change can still be refused. It runs only for a changed
        // folder, and before the path is replaced, while the globals still name the old one.
        if (prepareDataPathSwitch && !prepareDataPathSwitch()) return;
        // Set before SaveSettings, which writes the name and the new path together; otherwise the
        // name used in the old folder would be stored with the new one.
        G().gAdrsName = text::Sjis("アドレス");
    }
    // 6.-7. The globals and the files.
    ApplyEnvValues(values);
    TSaveSettingsResult saved;
    {
        WaitCursor wait;
        saved = SaveSettings();
    }
    // A failed save is reported but does not keep the dialog open: the globals already hold the
    // new values for this run.
    if (!saved.settingsWritten) ShowSaveFailed(this, SettingsFilePath());
    if (!saved.myNumberWritten) Box("マイナンバーの保存できませんでした  ", MB_ICONERROR);
    // 8.
    changes_ = changes;
    // accept runs done, which writes recent_, so the folder is moved up first. It is taken from
    // the global after SetDataPath has stored it.
    MoveToFront(recent_, G().gDataPath);
    accept();
}

}  // namespace qv
