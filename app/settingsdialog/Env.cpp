// The settings dialog "環境設定" at work: filling its pages from the globals, its keys, and its
// commands. The pages as built are in EnvPages.cpp, the rules in EnvModel.cpp.
#include "app/settingsdialog/Env.h"
#include "app/settingsdialog/EnvGlyphs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <system_error>

#include "platform/AppInfo.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "app/shared/AppSubSystem.h"
#include "app/shared/AppSubText.h"
#include "app/settingsdialog/ColorDlg.h"
#include "platform/text/Cp932.h"
#include "app/shared/FieldCipher.h"
#include "platform/Folders.h"
#include "app/install/HDDInst.h"
#include "platform/IniFile.h"
#include "app/settings/MapSoftNames.h"
#include "platform/MessageBoxService.h"
#include "platform/Mounts.h"
#include "app/widgets/NumEdit.h"
#include "app/widgets/PaintPanel.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"
#include "app/update/UpdDlg.h"
#include "platform/WaitCursor.h"
#include "app/shared/FormNames.h"
#include "platform/InputMethod.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

using ::qv::forms::U;

// The error_code overload keeps is_directory from throwing: a path that cannot be examined counts
// as no folder.
bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

QString U8(const std::string& utf8) { return QString::fromStdString(utf8); }

// The drive list of page 0: the administrator's folder that stands for the disc, then the drives of
// the last scan, each with its volume label when it can be read.
std::vector<TDriveEntry> CurrentDriveEntries() {
    std::vector<TDriveEntry> entries;
    if (std::string folder = DataFolderOverride(); !folder.empty()) entries.push_back({folder, {}, false, true});
    std::vector<std::string> drives;
    // A mount is left out when it equals the override folder or has been taken already, so no id
    // stands in the list twice; the order of the scan is kept.
    for (const std::string& mount : G().gDrives)
        if (std::none_of(entries.begin(), entries.end(), [&](const TDriveEntry& e) { return e.id == mount; }) &&
            std::find(drives.begin(), drives.end(), mount) == drives.end())
            drives.push_back(mount);
    // labels runs parallel to drives, so both are read with the same index below. A drive without
    // a readable label still gets its entry, with an empty label.
    const std::vector<std::optional<std::string>> labels = VolumeLabels(drives);
    for (std::size_t i = 0; i < drives.size(); ++i)
        entries.push_back({drives[i], labels[i] ? TrimBlanks(U8(*labels[i])).toStdString() : std::string(),
                           labels[i].has_value(), false});
    return entries;
}

}  // namespace

// ----- TEnvironment -------------------------------------------------------------------------------

TEnvironment::TEnvironment(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Environment"));
    setWindowTitle(U("環境設定"));

    // These defaults stand until the caller or a test assigns its own function. This one lets a
    // switch of data folders go ahead without asking anybody.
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
    tvMenu->setAccessibleName(QString::fromUtf8("設定項目"));
    tvMenu->setHeaderHidden(true);
    tvMenu->setItemsExpandable(false);
    tvMenu->setRootIsDecorated(false);
    tvMenu->setIndentation(16);
    struct Node {
        const char* caption;
        int parent;  // page of the parent node, -1 for a top node
    };
    // The index in this array is the page number, and the page widgets added below, kHelpContexts
    // and FirstControlOfPage count in the same order. A parent must stand before its children,
    // because its item is looked up in items while that is still being filled: page 2 hangs below
    // page 1, which exists by then.
    const Node nodes[kEnvPageCount] = {
        {"基本設定", -1}, {"動作", -1}, {"アドレス帳", 1}, {"表示", -1}, {"連携ソフト・サービス", -1}, {"アップデート", -1},
        {"マイナンバー", -1},
    };
    std::vector<QTreeWidgetItem*> items;
    for (int page = 0; page < kEnvPageCount; ++page) {
        const Node& n = nodes[page];
        auto* item = n.parent < 0 ? new QTreeWidgetItem(tvMenu) : new QTreeWidgetItem(items[static_cast<std::size_t>(n.parent)]);
        item->setText(0, U(n.caption));
        item->setIcon(0, EnvPageGlyph(page));
        item->setData(0, Qt::UserRole, page);
        items.push_back(item);
    }
    // Expanded before the column is measured, so that the indented child node counts towards the
    // width the tree is then fixed to.
    tvMenu->expandAll();
    tvMenu->resizeColumnToContents(0);
    tvMenu->setFixedWidth(tvMenu->columnWidth(0) + 2 * tvMenu->frameWidth() + 8);

    pgcEnv = new QStackedWidget(this);
    pgcEnv->setObjectName(QStringLiteral("pgcEnv"));
    // The Make functions create the controls of their pages, so everything below that fills or
    // connects a control has to come after this loop.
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
    // Kept with its slash because btnOKClick compares it, through EnvChanges, with a folder that
    // has been given one too. The edit shows the path without it.
    shownDataPath_ = WithTrailingSlash(G().gDataPath);
    cbxDataPath->setEditText(U8(WithoutTrailingSlash(G().gDataPath)));

    // 4. History count.
    udHisCount->SetPosition(G().gHisCount);
    // Read back from the arrows rather than from the global: SetPosition may have moved a stored
    // count into the range, and edit and position must start out equal.
    edtHisCount->setText(QString::number(udHisCount->Position()));
    rememberedHisCount_ = udHisCount->Position();

    // 5.-6. Check boxes and the background.
    const std::pair<QCheckBox*, bool> boxes[] = {
        {chkViewSplash, G().gViewSplash}, {chkChangeData, G().gChangeData},   {chkFormClose, G().gFormClose},
        {chkConfirmation, G().gConfirmation}, {chkOutOfTarget, G().gOutOfTarget}, {chkSameNum, G().gSameNum},
        {chkBGPaint, G().gBGPaint},       {chkUpdateCheck, G().gUpdateCheck},
    };
    // box = box: clang 14 refuses to capture a structured binding.
    for (const auto& [box, checked] : boxes) {
        box->setChecked(checked);
        // The signal is connected only after the state has been set, so the caption for the
        // starting state is brought up to date by hand. The event filter installed here gives the
        // box its Enter key handling.
        ShowCaptionChecked(*box, checked);
        connect(box, &QCheckBox::toggled, this, [box = box](bool on) { ShowCaptionChecked(*box, on); });
        box->installEventFilter(this);
    }
    // clicked() comes from the user and not from setChecked(), which is why the two Update
    // functions are also called once directly.
    connect(chkChangeData, &QCheckBox::clicked, this, &TEnvironment::UpdateSaveEnabling);
    connect(chkFormClose, &QCheckBox::clicked, this, &TEnvironment::UpdateSaveEnabling);
    connect(chkBGPaint, &QCheckBox::clicked, this, &TEnvironment::UpdateColorEnabling);
    UpdateSaveEnabling();
    pnlBGColor->SetColor(ColorFromBgr(G().gBGColor));
    UpdateColorEnabling();

    // 7. Map and route programs.
    for (const char* name : gMapSoftNames) cbxMapSoft->addItem(U(name));
    // A stored index outside the list is pulled to its nearest end, so a program is always
    // selected while the list has entries.
    cbxMapSoft->setCurrentIndex(std::clamp(G().gMapSoft, 0, static_cast<int>(gMapSoftNames.size()) - 1));
    FillMapSearchKinds();
    // The order matters: the kinds depend on the selected map program, so that is set first, the
    // list is filled next, and only then can the stored kind be chosen. The signal is connected
    // last, for later changes by the user.
    cbxMapSearchKind->setCurrentIndex(KeptSearchKind(G().gMapSearchKind, cbxMapSearchKind->count()));
    connect(cbxMapSoft, &QComboBox::currentIndexChanged, this, &TEnvironment::FillMapSearchKinds);
    for (const char* name : gRootSoftNames) cbxRootSoft->addItem(U(name));
    cbxRootSoft->setCurrentIndex(std::clamp(G().gRootSoft, 0, static_cast<int>(gRootSoftNames.size()) - 1));

    // 9.-11. The common My Number.
    for (const char* label : {"共通マイナンバー", "自分のマイナンバー", "自社法人番号"}) cbxMyNumberLabel->addItem(U(label));
    const QString label = FromCp932(G().gMyNumberLabel);
    int labelIndex = cbxMyNumberLabel->findText(label, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A label that is not one of the three presets is added as a further entry, so that it can be
    // selected like them. An empty one selects nothing and clears the text instead.
    if (labelIndex < 0 && !label.isEmpty()) {
        cbxMyNumberLabel->addItem(label);
        labelIndex = cbxMyNumberLabel->count() - 1;
    }
    if (labelIndex >= 0) cbxMyNumberLabel->setCurrentIndex(labelIndex);
    else cbxMyNumberLabel->setEditText(QString());
    QString plain;
    try {
        // When deciphering fails the edit stays empty and the flag is set. ValuesFromControls
        // needs the flag to tell this empty edit from a number the user has deleted.
        plain = FromCp932(DecryptStr(G().gMyNumber, ProtectKey()));
    } catch (const SilentAbort&) {
        myNumberUnreadable_ = true;
    } catch (const EAESError&) {
        myNumberUnreadable_ = true;
    }
    edtMyNumber->setText(plain);
    connect(edtMyNumber, &QLineEdit::textChanged, this, &TEnvironment::UpdateMyNumberStatus);
    // Locked when an administrator password exists and the program is not in administrator mode;
    // without a password anybody may edit the number.
    const bool locked = !G().gAdminPassword.empty() && !G().gAdminMode;
    lblMyNumberNote->setVisible(locked);
    if (locked) {
        // Only the echo hides it: what the edit holds, and what "設定" stores, is the number itself.
        SetPasswordEcho(*edtMyNumber);
        SetReadOnly(*edtMyNumber, true);
    }
    UpdateMyNumberStatus();

    // Showing: the page of last time.
    SetActivePage(initTab_);
    tvMenu->installEventFilter(this);
    CenterFormOnOwner(this, parent);
}

// ----- State -------------------------------------------------------------------------------------------

int TEnvironment::ActivePage() const { return pgcEnv->currentIndex(); }

void TEnvironment::SetActivePage(int page) {
    // Covers a stored page number that no longer fits as well as a wrong argument; both lead to
    // page 0.
    if (page < 0 || page >= kEnvPageCount) page = 0;
    for (QTreeWidgetItemIterator it(tvMenu); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == page) {
            tvMenu->setCurrentItem(*it);
            break;
        }
    }
    // Selecting the item normally does this through currentItemChanged, but that signal stays
    // silent when the item is already current. Setting page and help context here as well makes
    // the result the same in both cases.
    pgcEnv->setCurrentIndex(page);
    setProperty("helpContext", kHelpContexts[static_cast<std::size_t>(page)]);
}

void TEnvironment::FillDrives() {
    // The combo box gets its entries in the order of drives_, and ValuesFromControls uses the
    // combo index to look up the drive, so the two must be refilled together.
    drives_ = CurrentDriveEntries();
    cbxDrive->clear();
    for (const TDriveEntry& drive : drives_) cbxDrive->addItem(U8(DriveCaption(drive)));
    const auto match = std::find_if(drives_.begin(), drives_.end(), [](const TDriveEntry& e) { return e.id == G().gSearchDrive; });
    // No drives give -1, a stored drive that is not in the list gives the first entry, and
    // otherwise its own place is selected: the second of three drives gives 1.
    cbxDrive->setCurrentIndex(drives_.empty() ? -1 : match == drives_.end() ? 0 : static_cast<int>(match - drives_.begin()));
}

void TEnvironment::FillMapSearchKinds() {
    // Read before clear(), which resets the index to -1. KeptSearchKind then decides from the old
    // index and the new number of kinds what stays selected.
    const int previous = cbxMapSearchKind->currentIndex();
    cbxMapSearchKind->clear();
    const std::vector<const char*> names = MapSearchKindNames(cbxMapSoft->currentIndex());
    for (const char* name : names) cbxMapSearchKind->addItem(U(name));
    cbxMapSearchKind->setCurrentIndex(KeptSearchKind(previous, static_cast<int>(names.size())));
}

void TEnvironment::UpdateSaveEnabling() {
    // Either way of saving is enough to make the two further choices available. Disabling them
    // does not untick them, and ValuesFromControls reads their state regardless.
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
    // The normal colour comes from the dialog's palette, not from the edit's, since the edit may
    // still carry the invalid colour of an earlier call.
    palette.setColor(QPalette::Base, status.valid ? this->palette().color(QPalette::Base) : ColorFromBgr(kInvalidMyNumberColor));
    edtMyNumber->setPalette(palette);
    imgMyNumber->setPixmap(MyNumberPixmap(status.picture));
    lblMyNumberCount->setText(U(status.countText.c_str()));
    lblMyNumberCount->setVisible(!status.valid);
}

// Where Enter in the page tree puts the focus. A page without an entry gives nullptr, and the
// event filter then leaves the focus where it is.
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

// Takes the message in UTF-8 and passes it on through text::Sjis. The result is the button
// pressed, to be compared with IDYES and the like.
int TEnvironment::Box(const char* utf8, unsigned flags) {
    return ShowMsgBoxPos(this, text::Sjis(utf8), kProductTitle, flags, kMsgBoxCenter);
}

int TEnvironment::RunModal(QDialog& dialog) { return modalRunner ? modalRunner(dialog) : dialog.exec(); }

// ----- Keys ----------------------------------------------------------------------------------------------

bool TEnvironment::HisCountEditDone() {
    // Runs when the edit loses the focus and on Enter. A refused text falls back to
    // rememberedHisCount_, which the constructor and each FocusIn set; an accepted one goes to the
    // arrows and is written back to the edit as a plain number.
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
            // These keys step the count and are consumed, so the edit does not see them. The step
            // starts from the position of the arrows, not from digits typed but not yet taken.
            if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down) {
                udHisCount->SetPosition(HisCountAfterKey(udHisCount->Position(), key));
                edtHisCount->setText(QString::number(udHisCount->Position()));
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter moves on only when it changed nothing. With the count at 10 and an
                // accepted 20 typed, the first Enter takes the 20 and stays; the second finds 20
                // before and after and goes to the next control.
                const int before = udHisCount->Position();
                HisCountEditDone();
                if (udHisCount->Position() == before) focusNextChild();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == cbxMyNumberLabel && event->type() == QEvent::FocusOut) {
        // The limit is in CP932 bytes, not characters, so a label of wide characters reaches it
        // sooner. The text is set again only when something was cut. ValuesFromControls applies
        // the same cut, so the stored label does not depend on this event.
        const QString cut = CutToCp932Bytes(cbxMyNumberLabel->currentText(), kMaxMyNumberLabelBytes);
        if (cut != cbxMyNumberLabel->currentText()) cbxMyNumberLabel->setEditText(cut);
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // From here on Enter, on the main keys or the keypad, walks through the page. It is consumed
    // in each case below, since otherwise it could reach QDialog, which answers it by pressing the
    // default button.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return QDialog::eventFilter(watched, event);

    if (watched == tvMenu) {
        if (QWidget* first = FirstControlOfPage(ActivePage())) first->setFocus();
    } else if (watched == cbxDrive) {
        cbxDataPath->setFocus();
        cbxDataPath->lineEdit()->end(false);
    } else if (watched == cbxDataPath) {
        // An empty folder box leads to the browse button, a filled one straight to the button that
        // applies the settings.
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
    // Starts the keyboard path at the tree: arrow keys choose a page, and Enter goes to its first
    // control.
    tvMenu->setFocus();
}

void TEnvironment::done(int result) {
    initTab_ = ActivePage();
    // accept() and reject() both end here, so the section is written on cancel too. btnOKClick
    // therefore has to update recent_ before it calls accept().
    SaveEnvSection({initTab_, recent_});
    QDialog::done(result);
}

// ----- Commands ------------------------------------------------------------------------------------------

void TEnvironment::btnDriveRefreshClick() {
    {
        WaitCursor wait;
        // The block ends the wait cursor before a message can appear. Finds beyond 26 are dropped.
        // The new list goes into the global at once, so cancelling the dialog does not bring the
        // old one back.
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
        // Built under the wait cursor, because the drive table and disk space objects are made
        // here, and run after it has ended. The unique_ptr destroys the dialog on return, which
        // also removes it from this parent, so it is not deleted a second time.
        install = std::make_unique<THDDInstall>(SystemDriveTable(), SystemDiskSpace(), this);
        CenterFormOnOwner(install.get(), this);
    }
    RunModal(*install);
}

void TEnvironment::btnDataPathClick() {
    const QString typed = TrimBlanks(cbxDataPath->currentText());
    fs::path folder = typed.toStdString();
    // The browser starts at the typed folder if that exists and at gUserPath otherwise. The choice
    // only fills the edit; checking and creating the folder are left to btnOKClick.
    if (!IsFolder(folder)) folder = G().gUserPath;
    const bool chosen = selectFolder ? selectFolder(folder)
                                     : SelectFolder(folder, this, text::Sjis("データの保存先を指定してください"), false, true);
    if (!chosen) return;
    cbxDataPath->setEditText(U8(folder.string()));
    FocusDataPath();
}

void TEnvironment::btnColorChangeClick() {
    QColor colour = pnlBGColor->Color();
    // Offset a little from this dialog's frame: with the corner at (200, 100) the colour dialog is
    // asked for at (215, 115), and the work area may still move it. The chosen colour stays in the
    // panel until btnOKClick takes it over.
    const QPoint at = frameGeometry().topLeft() + QPoint(15, 15);
    if (ChooseColorWithCustomColors(this, colour, &at)) pnlBGColor->SetColor(colour);
}

void TEnvironment::btnColorInitClick() { pnlBGColor->SetColor(ColorFromBgr(kDefaultBGColor)); }

void TEnvironment::btnUpdateClick() {
    if (!checkForUpdate || !checkForUpdate(this)) return;
    // Set before reject(), so that the caller finds it once the dialog has closed. The edits on
    // the pages are dropped, as with any cancel, while done() still stores page and recent
    // folders.
    closeForUpdate_ = true;
    reject();
}

void TEnvironment::FocusDataPath() {
    cbxDataPath->setFocus();
    cbxDataPath->lineEdit()->end(false);
}

void TEnvironment::DataFolderFailure(const char* messageUtf8, unsigned flags) {
    // The page is turned before the message, so that the user sees the box it speaks of; the focus
    // follows when the message has been closed.
    SetActivePage(0);
    Box(messageUtf8, flags);
    FocusDataPath();
}

bool TEnvironment::CreateDataFolder(const fs::path& folder) {
    // A refusal, an exception and a folder that is still not there afterwards all come out as
    // false, so btnOKClick needs one message for the three.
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
    // The index is checked against drives_ because an empty combo box gives -1; the drive is then
    // stored as an empty string.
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
    // A map program without search kinds leaves the index at -1, which is stored as 0.
    v.mapSearchKind = std::max(cbxMapSearchKind->currentIndex(), 0);
    v.rootSoft = cbxRootSoft->currentIndex();
    v.updateCheck = chkUpdateCheck->isChecked();
    v.myNumberLabel = ToCp932(CutToCp932Bytes(cbxMyNumberLabel->currentText(), kMaxMyNumberLabelBytes));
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
    // All checks and questions come first: each early return below happens before this handler
    // sets a global, so the user can correct the entry or still cancel.
    const DataFolderVerdict verdict = CheckDataFolder(text, fileSystemTypeOf);
    if (verdict != DataFolderVerdict::Usable) {
        DataFolderFailure(DataFolderMessage(verdict), MB_ICONINFORMATION);
        return;
    }
    // 2. It exists, or is made.
    const std::string folder = WithTrailingSlash(text);
    // From here on the folder has its trailing slash, the form shownDataPath_ has. Without it an
    // unchanged folder could look like a new one.
    cbxDataPath->setEditText(U8(folder));
    if (!IsFolder(folder)) {
        SetActivePage(0);
        if (Box("指定したフォルダーが見つかりません  \r\n作成してもよろしいですか？  ", MB_ICONQUESTION | MB_YESNO) != IDYES) {
            FocusDataPath();
            return;
        }
        bool made;
        {
            // Limited to the creation itself, so that the error message below shows with the
            // ordinary cursor.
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
    // Worked out before ApplyEnvValues, while the globals still hold the old settings.
    const TEnvChanges changes = EnvChanges(values, shownDataPath_);
    if (cbxMyNumberLabel->currentText().isEmpty())
        Box("マイナンバーの表示名を設定しない場合  \r\n「共通マイナンバー」と表示されます  ", MB_ICONINFORMATION);
    // 5. A new data folder: the list window leaves the old one first.
    if (changes.dataPath) {
        // A refusal leaves the dialog open with the settings unapplied; a folder created above
        // remains. The hook has to run before ApplyEnvValues, as the old folder must still be the
        // current one while the list window stores its state there.
        if (prepareDataPathSwitch && !prepareDataPathSwitch()) return;
        G().gAdrsName = text::Sjis("アドレス");
    }
    // 6.-7. The globals and the files.
    ApplyEnvValues(values);
    TSaveSettingsResult saved;
    {
        WaitCursor wait;
        saved = SaveSettings();
    }
    // A failed write is reported but does not stop the closing: the globals already hold the new
    // values, and the caller still has to learn what changed.
    if (!saved.settingsWritten) ShowSaveFailed(this, SettingsFilePath());
    if (!saved.myNumberWritten) Box("マイナンバーの保存できませんでした  ", MB_ICONERROR);
    // 8.
    changes_ = changes;
    // Uses the path as it stands in the globals after ApplyEnvValues, and comes before accept(),
    // whose done() writes recent_ to the file.
    MoveToFront(recent_, G().gDataPath);
    accept();
}

}  // namespace qv
