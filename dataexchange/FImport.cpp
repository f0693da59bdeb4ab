/*
 * Runs the dialog in which the columns of a text file are assigned to the items of the address
 * book before an import. A file name, typed or chosen, goes to LoadSourceFile, which fills the
 * source grid and the matching list and hands the column names to assign_. That model holds the
 * truth: the commands change it and then call ShowAssignment, which redraws the destination grid
 * and the buttons from it. While the grid is being set by code, syncing_ keeps its signals from
 * writing back into the model. The import itself is done by importRun_, and the options are stored
 * only after it succeeds.
 */
#include "dataexchange/FImport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "dataexchange/ConstIn.h"
#include "app/shared/EnterKey.h"
#include "app/shared/FormNames.h"
#include "app/shared/ImeMode.h"
#include "dataexchange/ImportGrids.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/SaveDialog.h"
#include "dataexchange/SetOrdVw.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"
#include "platform/WindowPlaces.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

using forms::Named;
using forms::U;


// Auto-default is switched off because a push button in a QDialog has it on from the start, and
// Enter would then press a button instead of moving on through eventFilter.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = Named(new QPushButton(caption ? U(caption) : QString(), parent), name);
    b->setAutoDefault(false);
    return b;
}

void SetCaptionColour(QWidget* w, const QColor& colour) {
    // A disabled control keeps the style's grey.
    QPalette p = w->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            p.setColor(group, role, colour);
    w->setPalette(p);
}

// The unmarked case sets the application's text colour explicitly, since a colour set by an
// earlier mark would otherwise stay in the button's palette.
void Caption(QAbstractButton* b, bool marked) {
    SetCaptionColour(b, marked ? CheckedCaptionColour(*b) : QApplication::palette().color(QPalette::WindowText));
}

// The name goes over as UTF-8 bytes; the way back in this dialog is QString::fromStdString, which
// reads the same form.
fs::path FsPath(const QString& name) { return fs::path(name.toStdString()); }

}  // namespace

TFileImport::TFileImport(QWidget* owner) : QDialog(owner) {
    WaitCursor wait;
    setObjectName(QStringLiteral("FileImport"));
    setProperty("helpContext", kHelpContext);
    setWindowTitle(U("テキストファイルの取り込み"));
    FixDialogBorder(*this);

    // The dialogs the commands open are held in function members, so a command depends only on the
    // answer. Here nullopt means cancelled, which differs from a constant that was accepted.
    constantInput = [this](int maxBytes) -> std::optional<QString> {
        TConstantInput dialog(this, maxBytes);
        CenterFormOnOwner(&dialog, this);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.GetConstValue();
    };
    partsView = [this](const QStringList& parts) {
        TSetOrderView dialog(this);
        dialog.SetParts(parts);
        CenterFormOnOwner(&dialog, this);
        dialog.exec();
    };
    // Gives an empty string when the user cancels; bbtnBrowseFileClick then leaves the file and
    // its assignments alone.
    chooseFile = [this](const QString& folder, const QString& file) -> QString {
        QFileDialog dialog(this);
        dialog.setNameFilters(FileFilters());
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setDirectory(folder);
        if (!file.isEmpty()) dialog.selectFile(file);
        PrepareFileDialog(dialog);
        // Just below the window's corner, kept inside the work area.
        const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
        QPoint at = pos() + QPoint(15, 15);
        const QSize size = dialog.size();
        // QRect::right() is the last pixel inside, hence the + 1. With an area of 0 to 1023, a
        // dialog 600 wide and a window at 700, x starts at 715 and is held to 1024 - 600 = 424.
        // The left edge is applied last, so a dialog wider than the area starts at that edge.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height())));
        dialog.move(at);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().front();
    };

    // The controls come first because the steps below use them. The size is fixed before the
    // position is read, as the centred default is worked out from width() and height().
    BuildControls();
    adjustSize();
    setFixedSize(sizeHint());
    LoadImportPosition();
    LoadImportSettings();
    // No file has been read yet, so there is no column to match by. This follows the settings,
    // whose slots may have changed what is enabled.
    DisableMatching();
    // Resetting the grid can move its current cell, and the currentCellChanged handler must not
    // take that for a choice by the user.
    syncing_ = true;
    ResetImportDestGrid(sgDest);
    syncing_ = false;
    ResetImportSourceGrid(sgSrc);
    ShowButtons();
}

// The position is kept however the dialog ended, while the options are stored by btnImportClick
// after a successful import.
TFileImport::~TFileImport() { SaveImportPosition(); }

// Creates the widgets and, at the end, connects them. Values set later, as in LoadImportSettings,
// therefore already run the slots.
void TFileImport::BuildControls() {
    auto* top = new QVBoxLayout(this);

    auto* gbxFile = Named(new QGroupBox(U("取り込むテキストファイル"), this), "gbxFile");
    auto* fileRow = new QHBoxLayout(gbxFile);
    edtFile = Named(new QLineEdit(gbxFile), "edtFile");
    edtFile->setMaxLength(200);
    SetImeMode(edtFile, kImeClose);
    // Enter in this field reads the file: eventFilter catches the key and calls edtFileEnter.
    edtFile->installEventFilter(this);
    bbtnBrowseFile = MakeButton(gbxFile, "bbtnBrowseFile", "参照");
    bbtnBrowseFile->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    rbImportUpdate = Named(new QRadioButton(U("更新"), gbxFile), "rbImportUpdate");
    rbImportAdd = Named(new QRadioButton(U("追加"), gbxFile), "rbImportAdd");
    fileRow->addWidget(edtFile, 1);
    fileRow->addWidget(bbtnBrowseFile);
    fileRow->addWidget(rbImportUpdate);
    fileRow->addWidget(rbImportAdd);
    top->addWidget(gbxFile);

    auto* gbxItem = Named(new QGroupBox(U("取り込む項目"), this), "gbxItem");
    auto* itemGrid = new QGridLayout(gbxItem);
    sgDest = Named(MakeImportDestGrid(this), "sgDest");
    sgDest->setAccessibleName(QString::fromUtf8("アドレス帳の項目"));
    sgSrc = Named(MakeImportSourceGrid(this), "sgSrc");
    sgSrc->setAccessibleName(QString::fromUtf8("ファイルの項目"));
    SetupImportGrid(sgDest);
    SetupImportGrid(sgSrc);
    sgSrc->setMinimumWidth(ScaleByDpi(22, true) + 8 + ScaleByDpi(131, true) + sgSrc->verticalScrollBar()->sizeHint().width() +
                           2 * sgSrc->frameWidth());
    sgDest->setItemDelegate(MakeImportPartDelegate(sgDest));
    sgDest->setContextMenuPolicy(Qt::CustomContextMenu);
    sgDest->setCornerButtonEnabled(false);
    {
        // The header corner names the row header's column.
        auto* corner = new QLabel(U("項目名"), sgDest);
        corner->setObjectName(QStringLiteral("lblDestCorner"));
        corner->setAlignment(Qt::AlignCenter);
        // The label is in no layout; eventFilter gives it its place when the grid is shown or
        // resized. Through the same filter, Enter in this grid moves the focus on.
        sgDest->installEventFilter(this);
    }
    sgDest->setMinimumWidth(ScaleByDpi(114, true) + 4 * ScaleByDpi(136, true) + sgDest->verticalScrollBar()->sizeHint().width() +
                            2 * sgDest->frameWidth());
    // Room for sixteen lines of text with 4 pixels added to each: a font 15 pixels high gives 16 *
    // 19 = 304.
    sgDest->setMinimumHeight(16 * (sgDest->fontMetrics().height() + 4));
    itemGrid->addWidget(sgDest, 0, 0, 4, 1);

    auto* cmds = new QVBoxLayout;
    bbtnSet = MakeButton(gbxItem, "bbtnSet", "セット");
    bbtnAdd = MakeButton(gbxItem, "bbtnAdd", "追加");
    bbtnConst = MakeButton(gbxItem, "bbtnConst", "固定値");
    bbtnDelete = MakeButton(gbxItem, "bbtnDelete", "削除");
    bbtnRowClear = MakeButton(gbxItem, "bbtnRowClear", "行クリア");
    bbtnAllClear = MakeButton(gbxItem, "bbtnAllClear", "全クリア");
    bbtnUp = MakeButton(gbxItem, "bbtnUp", "▲");
    bbtnDown = MakeButton(gbxItem, "bbtnDown", "▼");
    bbtnAllSet = MakeButton(gbxItem, "bbtnAllSet", "一括セット");
    bbtnUp->setText(QString());
    bbtnDown->setText(QString());
    bbtnUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    bbtnDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    // Arrows alone: the tool tips give them names a user can call them by.
    bbtnUp->setToolTip(U("上へ移動"));
    bbtnDown->setToolTip(U("下へ移動"));
    for (QPushButton* b : {bbtnSet, bbtnAdd, bbtnConst, bbtnDelete, bbtnRowClear, bbtnAllClear, bbtnUp, bbtnDown, bbtnAllSet})
        cmds->addWidget(b);
    cmds->addStretch();
    itemGrid->addLayout(cmds, 0, 1, 4, 1);
    itemGrid->addWidget(sgSrc, 0, 2);

    auto* matching = new QHBoxLayout;
    rbCustomCode = Named(new QRadioButton(U("顧客コード"), gbxItem), "rbCustomCode");
    rbRecNo = Named(new QRadioButton(U("レコード番号"), gbxItem), "rbRecNo");
    matching->addWidget(rbCustomCode);
    matching->addWidget(rbRecNo);
    itemGrid->addLayout(matching, 1, 2);
    cbxMatchingFileItem = Named(new QComboBox(gbxItem), "cbxMatchingFileItem");
    cbxMatchingFileItem->setEditable(false);
    SetImeMode(cbxMatchingFileItem, kImeClose);
    LimitDropDown(*cbxMatchingFileItem, 8);
    itemGrid->addWidget(cbxMatchingFileItem, 2, 2);
    top->addWidget(gbxItem, 1);

    // The options stand beside the destination grid, under the file's items: below the grid the
    // window would not fit a small screen.
    auto* gbxOption = Named(new QGroupBox(U("オプション"), this), "gbxOption");
    auto* opts = new QVBoxLayout(gbxOption);
    chkSkipRecord = Named(new QCheckBox(U("取り込むテキストファイルの１件目は取り込まない"), gbxOption), "chkSkipRecord");
    chkNotAutoSupplement = Named(new QCheckBox(U("取り込み項目の自動補完をおこなわない"), gbxOption), "chkNotAutoSupplement");
    chkSetCorp = Named(new QCheckBox(U("会社名が入力された場合に以下の処理をおこなう"), gbxOption), "chkSetCorp");
    rbAll = Named(new QRadioButton(U("すべて会社扱いにする"), gbxOption), "rbAll");
    rbNoName = Named(new QRadioButton(U("名前の無いデータは会社扱いにする"), gbxOption), "rbNoName");
    chkPriorityClass = Named(new QCheckBox(U("個人会社区分を優先する"), gbxOption), "chkPriorityClass");
    opts->addWidget(chkSkipRecord);
    opts->addWidget(chkNotAutoSupplement);
    opts->addWidget(chkSetCorp);
    auto* corp = new QVBoxLayout;
    corp->setContentsMargins(20, 0, 0, 0);
    corp->addWidget(rbAll);
    corp->addWidget(rbNoName);
    corp->addWidget(chkPriorityClass);
    opts->addLayout(corp);
    itemGrid->addWidget(gbxOption, 3, 2);
    itemGrid->setRowStretch(0, 1);

    // The three pairs of radio buttons are separate choices.
    for (auto pair : {std::pair{rbImportUpdate, rbImportAdd}, std::pair{rbCustomCode, rbRecNo}, std::pair{rbAll, rbNoName}}) {
        auto* group = new QButtonGroup(this);
        group->addButton(pair.first);
        group->addButton(pair.second);
    }

    top->addWidget(new QLabel(U("取り込み先のアドレス帳は 「backup.imp」 という"), this));
    top->addWidget(new QLabel(U("フォルダーの下にバックアップが作成されます"), this));
    pgbarImport = Named(new QProgressBar(this), "pgbarImport");
    pgbarImport->setTextVisible(false);
    top->addWidget(pgbarImport);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnImport = MakeButton(this, "btnImport", "取り込み");
    btnCancel = MakeButton(this, "btnCancel", "キャンセル");
    buttons->addWidget(btnImport);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons);

    pmDest = Named(new QMenu(this), "pmDest");
    pmiSetView = pmDest->addAction(U("セットした内容を確認"));
    pmiSetView->setObjectName(QStringLiteral("pmiSetView"));
    pmDest->addSeparator();
    pmiRowClear = pmDest->addAction(U("行クリア"));
    pmiRowClear->setObjectName(QStringLiteral("pmiRowClear"));
    pmiAllClear = pmDest->addAction(U("全クリア"));
    pmiAllClear->setObjectName(QStringLiteral("pmiAllClear"));

    // Enter moves on as Tab does in the choices and the lists.
    for (QWidget* w : std::initializer_list<QWidget*>{rbImportUpdate, rbImportAdd, rbCustomCode, rbRecNo, cbxMatchingFileItem,
                                                       chkSkipRecord, chkNotAutoSupplement, chkSetCorp, rbAll, rbNoName,
                                                       chkPriorityClass})
        w->installEventFilter(this);

    connect(bbtnBrowseFile, &QPushButton::clicked, this, &TFileImport::bbtnBrowseFileClick);
    connect(bbtnSet, &QPushButton::clicked, this, &TFileImport::bbtnSetClick);
    connect(bbtnAdd, &QPushButton::clicked, this, &TFileImport::bbtnAddClick);
    connect(bbtnConst, &QPushButton::clicked, this, &TFileImport::bbtnConstClick);
    connect(bbtnDelete, &QPushButton::clicked, this, &TFileImport::bbtnDeleteClick);
    connect(bbtnRowClear, &QPushButton::clicked, this, &TFileImport::bbtnRowClearClick);
    connect(bbtnAllClear, &QPushButton::clicked, this, &TFileImport::bbtnAllClearClick);
    connect(bbtnUp, &QPushButton::clicked, this, &TFileImport::bbtnUpClick);
    connect(bbtnDown, &QPushButton::clicked, this, &TFileImport::bbtnDownClick);
    connect(bbtnAllSet, &QPushButton::clicked, this, &TFileImport::bbtnAllSetClick);
    // The menu's two clear entries run the same slots as the buttons, so a change to those
    // commands reaches both.
    connect(pmiSetView, &QAction::triggered, this, &TFileImport::pmiSetViewClick);
    connect(pmiRowClear, &QAction::triggered, this, &TFileImport::bbtnRowClearClick);
    connect(pmiAllClear, &QAction::triggered, this, &TFileImport::bbtnAllClearClick);
    connect(btnImport, &QPushButton::clicked, this, &TFileImport::btnImportClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both buttons of a pair are connected, and a switch toggles both, so the slot runs twice for
    // one click. It must give the same result when repeated, which it does by reading the present
    // state afresh.
    connect(rbImportUpdate, &QRadioButton::toggled, this, &TFileImport::rbImportTypeClick);
    connect(rbImportAdd, &QRadioButton::toggled, this, &TFileImport::rbImportTypeClick);
    connect(rbCustomCode, &QRadioButton::toggled, this, &TFileImport::rbMatchingItemClick);
    connect(rbRecNo, &QRadioButton::toggled, this, &TFileImport::rbMatchingItemClick);
    connect(chkSetCorp, &QCheckBox::toggled, this, &TFileImport::chkSetCorpClick);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{chkSkipRecord, chkNotAutoSupplement, chkPriorityClass, rbAll, rbNoName})
        connect(b, &QAbstractButton::toggled, this, &TFileImport::UpdateCaptionColours);
    // Grid rows count from 0 and the model's items from 1, so row 0 selects item 1. A row of -1
    // means that no cell is current. Only the buttons are refreshed, since choosing a row changes
    // no cell text.
    connect(sgDest, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (!syncing_ && row >= 0) {
            assign_.SelectItem(row + 1);
            ShowButtons();
        }
    });
    connect(sgDest, &QWidget::customContextMenuRequested, this, &TFileImport::ShowDestMenu);
}

// ---- position and settings ----

void TFileImport::LoadImportPosition() {
    // Without a stored place the window is centred: an area 1024 wide and a window 800 wide give x
    // = (1024 - 800) / 2 = 112. That default is first scaled down to the units of the settings
    // file, because move scales either value up again.
    const IniFile ini(SettingsFilePath());
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const QPoint place = ReadWindowPlace(ini, kImportSection)
                             .value_or(QPoint(ScaleByDpi(area.x() + (area.width() - width()) / 2, false),
                                              ScaleByDpi(area.y() + (area.height() - height()) / 2, false)));
    move(ScaleByDpi(place.x(), true), ScaleByDpi(place.y(), true));
}

void TFileImport::SaveImportPosition() {
    IniFile ini(SettingsFilePath());
    WriteWindowPlace(ini, kImportSection, QPoint(ScaleByDpi(x(), false), ScaleByDpi(y(), false)));
    ini.UpdateFile();  // a position that could not be kept is not worth a message at close
}

void TFileImport::LoadImportSettings() {
    const ImportSettings s = ImportSettings::Load(IniFile(SettingsFilePath()));
    std::error_code ec;
    // A stored name is shown only while it still names a regular file. The file is not read here,
    // so the import button stays off until the user confirms or chooses a file.
    if (!s.file.empty() && fs::is_regular_file(fs::path(s.file), ec)) edtFile->setText(QString::fromStdString(s.file));
    // The folder is kept even when the file itself has gone, as the starting point for the file
    // dialog.
    lastFolder_ = fs::path(s.file).parent_path();
    (s.updateMode ? rbImportUpdate : rbImportAdd)->setChecked(true);
    (s.matchByCustomCode ? rbCustomCode : rbRecNo)->setChecked(true);
    chkSkipRecord->setChecked(s.skipRecord);
    chkNotAutoSupplement->setChecked(s.notAutoSupplement);
    chkSetCorp->setChecked(s.setCorp);
    (s.setCorpNoName ? rbNoName : rbAll)->setChecked(true);
    chkPriorityClass->setChecked(s.priorityClass);
    // Called outright because setChecked sends no toggled signal when the state does not change: a
    // stored "off" for a box that is already off would leave the dependent controls unset.
    rbImportTypeClick();
    chkSetCorpClick();
}

// Takes the name as it stands in the edit field, with blanks trimmed. For the pair rbAll and
// rbNoName one flag is enough: false stands for rbAll.
ImportSettings TFileImport::CurrentSettings() const {
    ImportSettings s;
    s.file = TrimBlanks(edtFile->text()).toStdString();
    s.updateMode = rbImportUpdate->isChecked();
    s.matchByCustomCode = rbCustomCode->isChecked();
    s.skipRecord = chkSkipRecord->isChecked();
    s.notAutoSupplement = chkNotAutoSupplement->isChecked();
    s.setCorp = chkSetCorp->isChecked();
    s.setCorpNoName = rbNoName->isChecked();
    s.priorityClass = chkPriorityClass->isChecked();
    return s;
}

// Returns whether the settings file could be written; the options on screen are not affected by a
// failure.
bool TFileImport::SaveImportSettings() {
    IniFile ini(SettingsFilePath());
    CurrentSettings().Save(ini);
    return ini.UpdateFile();
}

// ---- modes and options ----

void TFileImport::UpdateCaptionColours() {
    // Goes over the whole set of choices on each call, because checking one radio button also
    // unchecks its partner, whose colour must change too.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{rbImportUpdate, rbImportAdd, rbCustomCode, rbRecNo,
                                                                       chkSkipRecord, chkNotAutoSupplement, chkSetCorp, rbAll,
                                                                       rbNoName, chkPriorityClass})
        Caption(b, b->isChecked());
}

// Opens or closes the options for the chosen mode. OpenImportOptions decides from the mode,
// whether a file has been read and the company box, so a new dependency belongs there and not in
// the slots.
void TFileImport::rbImportTypeClick() {
    const ImportOptionsOpen open =
        OpenImportOptions(rbImportUpdate->isChecked(), assign_.FileLoaded(), chkSetCorp->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{rbCustomCode, rbRecNo, cbxMatchingFileItem}) w->setEnabled(open.matching);
    chkNotAutoSupplement->setEnabled(open.addOptions);
    chkSetCorp->setEnabled(open.addOptions);
    for (QWidget* w : std::initializer_list<QWidget*>{rbAll, rbNoName, chkPriorityClass}) w->setEnabled(open.corpOptions);
    UpdateCaptionColours();
}

// Switching the key also picks the column that bears its name, which replaces a column the user
// had picked by hand.
void TFileImport::rbMatchingItemClick() {
    UpdateCaptionColours();
    SelectMatchingColumn();
}

// Acts on the company options in add mode only, hence the fixed false for the update flag. In
// update mode they are left as rbImportTypeClick set them.
void TFileImport::chkSetCorpClick() {
    if (rbImportAdd->isChecked()) {
        const bool corp = OpenImportOptions(false, assign_.FileLoaded(), chkSetCorp->isChecked()).corpOptions;
        for (QWidget* w : std::initializer_list<QWidget*>{rbAll, rbNoName, chkPriorityClass}) w->setEnabled(corp);
    }
    UpdateCaptionColours();
}

void TFileImport::DisableMatching() {
    rbCustomCode->setEnabled(false);
    rbRecNo->setEnabled(false);
    cbxMatchingFileItem->clear();
    cbxMatchingFileItem->setEnabled(false);
}

// Picks the column whose name equals the caption of the chosen key exactly. With columns "氏名" and
// "顧客コード" and the customer code chosen, index 1 is taken; without such a column the first one
// stays selected. An empty list, as before a file is read, is left alone.
void TFileImport::SelectMatchingColumn() {
    if (cbxMatchingFileItem->count() == 0) return;
    cbxMatchingFileItem->setCurrentIndex(0);
    const QString wanted = rbRecNo->isChecked() ? U("レコード番号") : rbCustomCode->isChecked() ? U("顧客コード") : QString();
    if (wanted.isEmpty()) return;
    for (int i = 0; i < cbxMatchingFileItem->count(); ++i) {
        if (cbxMatchingFileItem->itemText(i) == wanted) {
            cbxMatchingFileItem->setCurrentIndex(i);
            return;
        }
    }
}

// ---- grids ----

void TFileImport::ShowAssignment() {
    // Setting the current cell below would otherwise come back through currentCellChanged and
    // select an item in the middle of the redraw.
    syncing_ = true;
    for (int item = 1; item <= kImportItemCount; ++item) {
        for (int p = 1; p <= kImportPartCount; ++p) {
            const ImportPart& part = assign_.Part(item, p);
            // Items and parts count from 1, rows and columns from 0: part 2 of item 3 is the cell
            // at row 2, column 1. The cell must already exist, since item() gives null for one
            // that was not set.
            QTableWidgetItem* cell = sgDest->item(item - 1, p - 1);
            cell->setText(FromCp932(part.text));
            // The kind travels with the text, so a cell whose part has changed must have both
            // written.
            cell->setData(kImportKindRole, static_cast<int>(part.kind));
        }
    }
    const int row = assign_.CurrentItem() - 1;
    // The grid follows the model's current item. The column is kept as it was, and max turns the
    // -1 of a grid without a current cell into column 0.
    if (sgDest->currentRow() != row) sgDest->setCurrentCell(row, std::max(0, sgDest->currentColumn()));
    syncing_ = false;
    ShowButtons();
}

// Copies the model's button state to the widgets and decides nothing itself, except that the
// import button depends on a file having been read, not on an assignment having been made.
void TFileImport::ShowButtons() {
    const ImportButtons& b = assign_.Buttons();
    bbtnSet->setVisible(b.setVisible);
    bbtnSet->setEnabled(b.setEnabled);
    bbtnAdd->setVisible(b.addVisible);
    bbtnAdd->setEnabled(b.addEnabled);
    bbtnConst->setEnabled(b.constEnabled);
    bbtnDelete->setEnabled(b.deleteEnabled);
    bbtnRowClear->setEnabled(b.rowClearEnabled);
    bbtnAllClear->setEnabled(b.allClearEnabled);
    bbtnUp->setEnabled(b.upEnabled);
    bbtnDown->setEnabled(b.downEnabled);
    bbtnAllSet->setEnabled(b.allSetEnabled);
    btnImport->setEnabled(assign_.FileLoaded());
}

// Takes an item number from 1; one outside the range changes nothing.
void TFileImport::SelectItem(int item) {
    if (item < 1 || item > kImportItemCount) return;
    assign_.SelectItem(item);
    ShowAssignment();
}

// Takes a column number from 0, which is also its row in the source grid. The name cell, column 1,
// becomes current; the number stands in column 0.
void TFileImport::SelectColumn(int column) {
    if (column >= 0 && column < sgSrc->rowCount()) sgSrc->setCurrentCell(column, 1);
}

// Opens no menu off the rows or before a file has been read. The position is relative to the
// viewport and not to the whole grid with its headers, so the viewport also maps it to the screen.
void TFileImport::ShowDestMenu(const QPoint& pos) {
    const QModelIndex at = sgDest->indexAt(pos);
    if (!at.isValid() || !assign_.FileLoaded()) return;
    // The menu's commands work on the model's current item, so the row under the pointer must
    // become current before the menu opens.
    SelectItem(at.row() + 1);
    const bool assigned = assign_.Assigned(at.row() + 1);
    pmiSetView->setEnabled(assigned);
    pmiRowClear->setEnabled(assigned);
    pmiAllClear->setEnabled(assign_.Buttons().allClearEnabled);
    pmDest->popup(sgDest->viewport()->mapToGlobal(pos));
}

// ---- the file ----

int TFileImport::Message(const std::string& text, unsigned flags) { return ShowMsgBoxPos(this, text, "", flags); }

// Puts back the name of the file last read, so that the field agrees with the columns on show
// after a failed attempt. Before the first successful read there is nothing to go back to, and the
// typed text stays.
void TFileImport::RestoreFileEdit() {
    if (importFile_.isEmpty()) return;
    edtFile->setText(importFile_);
    edtFile->end(false);
}

// Reads the file's column names and starts a new assignment from them. The outcome is checked
// before anything is replaced, so after a failure the earlier columns, assignments and importFile_
// still stand.
bool TFileImport::LoadSourceFile(const QString& name) {
    const ImportSourceRead read = ReadImportSource(FsPath(name), G().gDataPath);
    switch (read.status) {
    case ImportSourceRead::ErrorFile: Message(ImportMsgErrorFile(), MB_OK | MB_ICONINFORMATION); break;
    case ImportSourceRead::Missing: Message(ImportMsgFileMissing(), MB_OK | MB_ICONINFORMATION); break;
    case ImportSourceRead::Unreadable: ShowReadFailed(FsPath(name)); break;
    case ImportSourceRead::Empty: Message(ImportMsgEmptyFile(), MB_OK | MB_ICONINFORMATION); break;
    case ImportSourceRead::NotShiftJis: Message(ImportMsgNotShiftJis(), MB_OK | MB_ICONINFORMATION); break;
    case ImportSourceRead::Utf16: Message(ImportMsgUtf16(), MB_OK | MB_ICONINFORMATION); break;
    case ImportSourceRead::LineTooLong: Message(ImportMsgLineTooLong(1), MB_OK | MB_ICONINFORMATION); break;
    case ImportSourceRead::Ok: break;
    }
    if (read.status != ImportSourceRead::Ok) {
        RestoreFileEdit();
        return false;
    }

    cbxMatchingFileItem->clear();
    sgSrc->setRowCount(static_cast<int>(read.names.size()));
    for (std::size_t i = 0; i < read.names.size(); ++i) {
        const QString shown = FromCp932(read.names[i]);
        cbxMatchingFileItem->addItem(shown);
        const int r = static_cast<int>(i);
        // The number is padded to three places, so 7 and 12 line up at the right.
        sgSrc->setItem(r, 0, new QTableWidgetItem(QString::asprintf("%3d", r + 1)));
        sgSrc->setItem(r, 1, new QTableWidgetItem(shown));
    }
    sgSrc->setCurrentCell(0, 1);
    // The list is filled in either mode, but the matching controls open only when the mode allows
    // it; rbImportTypeClick opens them later if the user changes the mode.
    if (OpenImportOptions(rbImportUpdate->isChecked(), true, false).matching)
        for (QWidget* w : std::initializer_list<QWidget*>{rbCustomCode, rbRecNo, cbxMatchingFileItem}) w->setEnabled(true);
    SetImportGridEnabled(sgDest, true);
    SetImportGridEnabled(sgSrc, true);
    // The model must have the new columns before ShowAssignment, which draws from it and, through
    // ShowButtons, enables the import.
    assign_.LoadColumns(read.names);
    SelectMatchingColumn();
    ShowAssignment();
    // Set last, since edtFileEnter and RestoreFileEdit take this name for the file that was really
    // read.
    importFile_ = name;
    return true;
}

// Runs on Enter in the file field. An empty field sends the focus to the browse button; a file
// that was read moves it to the source grid.
void TFileImport::edtFileEnter() {
    const QString name = TrimBlanks(edtFile->text());
    if (name.isEmpty()) {
        bbtnBrowseFile->setFocus();
        return;
    }
    std::error_code ec;
    // With an error code exists() does not throw and gives false, so a path that cannot be
    // examined is reported as missing too.
    if (!fs::exists(FsPath(name), ec)) {
        Message(ImportMsgFileMissing(), MB_OK | MB_ICONINFORMATION);
        edtFile->setFocus();
        RestoreFileEdit();
        return;
    }
    // The file already read keeps its assignments.
    const bool same = name == TrimBlanks(importFile_);
    if (same || LoadSourceFile(name)) {
        if (sgSrc->isEnabled()) sgSrc->setFocus();
    }
}

QStringList TFileImport::FileFilters() {
    return {U("テキスト・ＣＳＶファイル (*.txt *.csv)"), U("テキストファイル (*.txt)"), U("ＣＳＶファイル (*.csv)"),
            U("すべてのファイル (*)")};
}

// Starts the file dialog in the folder of the typed name if that folder exists, with the file
// preselected if it exists as well. A bare name such as "list.csv" has no folder part, so the
// dialog starts from lastFolder_ instead.
void TFileImport::bbtnBrowseFileClick() {
    const QString typed = TrimBlanks(edtFile->text());
    std::error_code ec;
    QString folder, file;
    const fs::path typedPath = FsPath(typed);
    if (!typed.isEmpty() && typedPath.has_parent_path() && fs::is_directory(typedPath.parent_path(), ec)) {
        folder = QString::fromStdString(typedPath.parent_path().string());
        if (fs::is_regular_file(typedPath, ec)) file = QString::fromStdString(typedPath.filename().string());
    } else {
        folder = QString::fromStdString(UserFileFolder(lastFolder_).string());
    }
    const QString chosen = chooseFile(folder, file);
    if (!chosen.isEmpty()) {
        // The folder is remembered even if the file then proves unreadable, so the next try starts
        // there.
        lastFolder_ = FsPath(chosen).parent_path();
        // The name is set before the read, because LoadSourceFile puts the earlier one back when
        // it fails. Unlike Enter, this way reads the file again even if it is the one already
        // loaded.
        edtFile->setText(chosen);
        LoadSourceFile(chosen);
    }
    edtFile->end(false);
    edtFile->setFocus();
}

// ---- the assignment commands ----

void TFileImport::SetOrAddCurrentColumn() {
    // Without a file there is no column to assign. Whether the column replaces or joins what the
    // item has is decided in the model's SetOrAdd.
    if (!assign_.FileLoaded()) return;
    assign_.SetOrAdd(sgSrc->currentRow());
    ShowAssignment();
    sgDest->setFocus();
}

// Makes the dragged column and the target item current first, since the command it ends with takes
// both from the current selection.
void TFileImport::DropColumn(int column, int item) {
    SelectColumn(column);
    SelectItem(item);
    SetOrAddCurrentColumn();
}

// The column comes from the source grid's current row and the item from the model. The focus then
// goes to the destination grid, so the keyboard can move on to another item.
void TFileImport::bbtnSetClick() {
    assign_.Set(sgSrc->currentRow());
    ShowAssignment();
    sgDest->setFocus();
}

void TFileImport::bbtnAddClick() {
    assign_.Add(sgSrc->currentRow());
    ShowAssignment();
    sgDest->setFocus();
}

void TFileImport::bbtnConstClick() {
    // The permitted length depends on the item, so it is asked for the current one each time.
    // Cancelling leaves the assignment as it was.
    const std::optional<QString> value = constantInput(ImportConstMaxLength(assign_.CurrentItem()));
    if (!value) return;
    std::string text;
    // The dialog takes only what the settings and the tables can hold.
    if (!TryToCp932(*value, text)) text = ToCp932(*value);
    assign_.AddFixed(text);
    ShowAssignment();
    sgDest->setFocus();
}

// Leaves the focus where it is, unlike the commands that set a value.
void TFileImport::bbtnDeleteClick() {
    if (!assign_.FileLoaded()) return;
    assign_.Delete();
    ShowAssignment();
}

void TFileImport::bbtnRowClearClick() {
    assign_.RowClear();
    ShowAssignment();
}

void TFileImport::bbtnAllClearClick() {
    assign_.AllClear();
    ShowAssignment();
}

// The model decides what moves. ShowAssignment then reads both the parts and the current item
// again, so nothing has to be worked out here.
void TFileImport::bbtnUpClick() {
    assign_.Up();
    ShowAssignment();
}

void TFileImport::bbtnDownClick() {
    assign_.Down();
    ShowAssignment();
}

void TFileImport::bbtnAllSetClick() {
    const std::string question = text::Sjis(
        "ファイルの項目にある情報を元に  \r\n入力する項目へまとめてセットします  \r\nよろしいですか？  \r\n\r\n"
        "※認識する項目名については  \r\n  操作ガイドを参照してください  ");
    // Goes on only with a clear yes; any other answer leaves the assignments untouched.
    if (Message(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1) != IDYES) return;
    // Matching by item names takes the first record for a heading, so that record must not be
    // imported as an entry. The box stays open to the user, who can clear it again.
    chkSkipRecord->setChecked(true);
    assign_.AutoSetAll();
    ShowAssignment();
}

// Passes one string for each part, empty ones included, so a place in the list corresponds to a
// column of the grid.
void TFileImport::pmiSetViewClick() {
    const int item = assign_.CurrentItem();
    QStringList parts;
    for (int p = 1; p <= kImportPartCount; ++p) parts << FromCp932(assign_.Part(item, p).text);
    partsView(parts);
}

// Hands the dialog to importRun_, which reports by its result whether the import was done. On
// false the dialog stays open with its assignments, so the user can correct them and try again. A
// failure to store the options does not hold up the closing, as the import is finished by then.
void TFileImport::btnImportClick() {
    if (!importRun_) return;
    if (!importRun_(*this)) return;
    SaveImportSettings();
    accept();
}

// Returning true for Enter keeps the key from the widget and from the dialog, which would
// otherwise press its default button.
bool TFileImport::eventFilter(QObject* watched, QEvent* event) {
    if (IsEnterKey(event)) {
        // Must come before the general case below, which would only move the focus on and leave
        // the file unread.
        if (watched == edtFile) {
            edtFileEnter();
            return true;
        }
        // Goes straight to the priority box, so Enter does not stop at the other button of the
        // pair.
        if (watched == rbAll || watched == rbNoName) {
            chkPriorityClass->setFocus();
            return true;
        }
        if (qobject_cast<QWidget*>(watched)) {
            focusNextChild();
            // A line edit reached in tab order selects its whole text, and the next key would
            // replace it; this puts the cursor at the end with nothing selected.
            if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) edit->end(false);
            return true;
        }
    }
    // Lays the label over the corner where the two headers meet. The headers are children of the
    // same grid, so their coordinates fit the label directly. The event is not consumed, as the
    // grid still has to handle it.
    if (watched == sgDest && (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
        if (auto* corner = sgDest->findChild<QLabel*>(QStringLiteral("lblDestCorner"))) {
            const QHeaderView* rows = sgDest->verticalHeader();
            const QHeaderView* cols = sgDest->horizontalHeader();
            corner->setGeometry(rows->x(), cols->y(), rows->width(), cols->height());
            corner->raise();
        }
    }
    if (event->type() == QEvent::FocusIn && (watched == sgDest || watched == sgSrc)) SetImeMode(static_cast<QWidget*>(watched), kImeClose);
    return QDialog::eventFilter(watched, event);
}

// Gives nullopt for a part that needs no special colour, leaving the choice to the caller. The
// selected row gets the lighter colours, which stay readable on a dark selection.
std::optional<QColor> ImportPartTextColour(ImportPartKind kind, bool selected) {
    switch (kind) {
    case ImportPartKind::Fixed: return QColor(selected ? Qt::cyan : Qt::blue);
    case ImportPartKind::UnnamedColumn: return QColor(selected ? Qt::yellow : Qt::red);
    default: return std::nullopt;
    }
}

// The new dialog belongs to owner as its Qt parent and is deleted with it; with a null owner the
// caller has to delete it. Deleting it is also what stores its position.
QWidget* MakeFileImport(QWidget* owner) { return new TFileImport(owner); }

}  // namespace qv
