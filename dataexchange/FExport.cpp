/*
 * Lets the user pick and order address book items, choose a range of records and write them to a
 * text file, either plain or wrapped in an encrypted self-extracting file. The chosen items live
 * in rows_; the handlers change rows_ first and then redraw sgDest through FillDestGrid, which
 * also sets the state of the buttons. TDataSelectPanel holds the record range and its count, and
 * the remaining options are read from the controls when needed. ExportClick checks, asks, chooses
 * the file, writes it, and saves the settings once the output has succeeded. The window deletes
 * itself when closed, and its destructor stores its position.
 */
#include "dataexchange/FExport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDropEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/listwindow/AdrsList.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "platform/text/Cp932.h"
#include "app/books/DBInfo.h"
#include "app/shared/DestinationWork.h"
#include "app/shared/EnterKey.h"
#include "app/shared/FieldText.h"
#include "dataexchange/FExpPw.h"
#include "dataexchange/FExportCipher.h"
#include "app/shared/FieldCipher.h"
#include "platform/IniFile.h"
#include "platform/LineFile.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/SaveDialog.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"
#include "app/shared/FormNames.h"

namespace qv {
using text::Sjis;

namespace {

using ::qv::forms::U;

int Box(QWidget* owner, const char* utf8, unsigned flags) {
    return ShowMsgBoxPos(owner, Sjis(utf8), kProductTitle, flags);
}

// Settings hold paths in CP932. A text that cannot be converted gives an empty path, the same as
// having no file remembered.
std::filesystem::path PathOf(const std::string& cp932) {
    const auto utf8 = cp932::ToUtf8(cp932);
    return utf8 ? std::filesystem::path(*utf8) : std::filesystem::path();
}

}  // namespace

// The order matters: LoadSettings writes into the controls that BuildControls makes, and the fixed
// size is taken last, once the layout is filled. list is kept as a plain pointer, is not owned,
// and may be null.
TFileExport::TFileExport(std::unique_ptr<IAdrsCopyRows> rows, TDMQuvarn215& dm, TAddressList* list, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      listRows_(std::move(rows)),
      dm_(dm),
      list_(list) {
    setObjectName("FileExport");
    setProperty("helpContext", kHelpContext);
    setWindowTitle(U("テキストファイルの出力"));
    // Closing the window destroys it, which is what runs the destructor and saves the position.
    // Code that keeps a pointer to the window must not use it after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    captions_ = FileExportCaptions(G().gKeywordNames, G().gProtectMemoNames);
    BuildControls();
    LoadExportPosition(this, kFileExportSection);
    LoadSettings();
    setFixedSize(sizeHint());
}

TFileExport::~TFileExport() { SaveExportPosition(this, kFileExportSection); }

void TFileExport::BuildControls() {
    // A button with text gets no icon, so the empty icon argument of the text buttons is not used;
    // the two arrow buttons pass a null text instead.
    auto tool = [this](const char* name, const char* text, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        if (text) {
            b->setText(U(text));
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        } else {
            b->setIcon(style()->standardIcon(icon));
        }
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    bbtnSet = tool("bbtnSet", "← セット", {});
    bbtnAdd = tool("bbtnAdd", "← 連結", {});
    bbtnAllSet = tool("bbtnAllSet", "全セット", {});
    bbtnDelete = tool("bbtnDelete", "削除", {});
    bbtnAllDelete = tool("bbtnAllDelete", "全削除", {});
    bbtnUp = tool("bbtnUp", nullptr, QStyle::SP_ArrowUp);
    bbtnDown = tool("bbtnDown", nullptr, QStyle::SP_ArrowDown);
    // Arrows alone: the tool tips give them names a user can call them by.
    bbtnUp->setToolTip(U("上へ"));
    bbtnDown->setToolTip(U("下へ"));
    connect(bbtnSet, &QToolButton::clicked, this, &TFileExport::SetClick);
    connect(bbtnAdd, &QToolButton::clicked, this, &TFileExport::AddClick);
    connect(bbtnAllSet, &QToolButton::clicked, this, &TFileExport::AllSetClick);
    connect(bbtnDelete, &QToolButton::clicked, this, &TFileExport::DeleteClick);
    connect(bbtnAllDelete, &QToolButton::clicked, this, &TFileExport::AllDeleteClick);
    connect(bbtnUp, &QToolButton::clicked, this, &TFileExport::UpClick);
    connect(bbtnDown, &QToolButton::clicked, this, &TFileExport::DownClick);

    auto grid = [this](const char* name, int columns) {
        auto* g = new QTableWidget(this);
        g->setObjectName(name);
        g->setColumnCount(columns);
        g->horizontalHeader()->hide();
        g->verticalHeader()->hide();
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 4);
        g->setMinimumHeight(300);
        g->installEventFilter(this);
        return g;
    };
    sgDest = grid("sgDest", 2);
    sgSrc = grid("sgSrc", 1);
    // The caption column is measured with a sample caption plus 16 pixels, but is at least 121
    // wide, so a larger font widens it.
    const int captionWidth = std::max(121, sgSrc->fontMetrics().horizontalAdvance(U("宛名印刷名前未使用")) + 16);
    sgDest->setColumnWidth(0, std::max(22, sgDest->fontMetrics().horizontalAdvance("000") + 8));
    sgDest->setColumnWidth(1, captionWidth);
    sgSrc->setColumnWidth(0, captionWidth);
    // The scroll bar's width is reserved from the start, so it does not cover the captions when it
    // appears. With columns of 22 and 121 and a 17-pixel scroll bar, sgDest gets 22 + 121 + 17 + 4
    // = 164.
    for (QTableWidget* g : {sgDest, sgSrc})
        g->setFixedWidth(g->horizontalHeader()->length() + g->verticalScrollBar()->sizeHint().width() + 4);
    sgSrc->setRowCount(kExportItemCount);
    // An item dragged from the item list onto a row of the chosen list is set there.
    sgSrc->setDragEnabled(true);
    sgSrc->setDragDropMode(QAbstractItemView::DragOnly);
    sgDest->setAcceptDrops(true);
    sgDest->viewport()->setAcceptDrops(true);
    sgDest->setDragDropMode(QAbstractItemView::DropOnly);
    // Drag and drop events of a table arrive at its viewport, not at the table itself, so the
    // filter is needed on both: the table for keys, the viewport for drops.
    sgDest->viewport()->installEventFilter(this);
    // SetClick moves the source cursor on by one; a double click puts it back on the item that was
    // clicked.
    connect(sgSrc, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        SetClick();
        sgSrc->setCurrentCell(row, 0);
    });
    // The double click calls the handler directly, so the button's state is tested here to keep an
    // empty list from reaching it.
    connect(sgDest, &QTableWidget::cellDoubleClicked, this, [this] {
        if (bbtnDelete->isEnabled()) DeleteClick();
    });
    connect(sgDest, &QTableWidget::currentCellChanged, this, [this](int row) { UpdateMoveButtons(row); });

    auto* itemsBox = new QGroupBox(U("出力項目の設定"), this);
    auto* items = new QGridLayout(itemsBox);
    items->addWidget(new QLabel(U("出力する項目："), itemsBox), 0, 0);
    items->addWidget(new QLabel(U("アドレス帳の項目："), itemsBox), 0, 2);
    items->addWidget(sgDest, 1, 0);
    auto* buttons = new QVBoxLayout;
    for (QToolButton* b : {bbtnSet, bbtnAdd, bbtnAllSet, bbtnDelete, bbtnAllDelete}) buttons->addWidget(b);
    buttons->addSpacing(16);
    buttons->addWidget(bbtnUp);
    buttons->addWidget(bbtnDown);
    buttons->addStretch();
    items->addLayout(buttons, 1, 1);
    items->addWidget(sgSrc, 1, 2);

    // Ownership of the rows passes to the panel and listRows_ is empty from here on; later code
    // reaches them through panel->Rows().
    panel = new TDataSelectPanel(std::move(listRows_), "出力データ件数：", this);
    connect(panel, &TDataSelectPanel::CountChanged, this, [this] { UpdateButtons(); });
    panel->rbList->installEventFilter(this);

    auto* optionBox = new QGroupBox(U("オプション"), this);
    auto* options = new QGridLayout(optionBox);
    auto check = [this, optionBox](const char* name, const char* text) {
        auto* c = new QCheckBox(U(text), optionBox);
        c->setObjectName(name);
        connect(c, &QCheckBox::toggled, this, [this] { ShowOptionColours(); });
        c->installEventFilter(this);
        return c;
    };
    chkOutHeader = check("chkOutHeader", "１レコード目に項目名を出力する");
    chkBindDblQuote = check("chkBindDblQuote", "項目を 「”」 でくくる");
    chkEditHyphen = check("chkEditHyphen", "ハイフン編集をする");
    chkEditTel = check("chkEditTel", "電話番号");
    chkEditPortable1 = check("chkEditPortable1", "携帯番号１");
    chkEditFax = check("chkEditFax", "FAX番号");
    chkEditPortable2 = check("chkEditPortable2", "携帯番号２");
    chkEditPos = check("chkEditPos", "郵便番号");
    options->addWidget(chkOutHeader, 0, 0, 1, 3);
    options->addWidget(chkBindDblQuote, 1, 0, 1, 3);
    options->addWidget(chkEditHyphen, 2, 0, 1, 3);
    options->setColumnMinimumWidth(0, 16);
    options->addWidget(chkEditTel, 3, 1);
    options->addWidget(chkEditPortable1, 3, 2);
    options->addWidget(chkEditFax, 4, 1);
    options->addWidget(chkEditPortable2, 4, 2);
    options->addWidget(chkEditPos, 5, 1);

    auto* typeBox = new QGroupBox(U("出力タイプ"), this);
    auto* types = new QHBoxLayout(typeBox);
    rbEncrypt = new QRadioButton(U("暗号化出力"), typeBox);
    rbEncrypt->setObjectName("rbEncrypt");
    rbNormal = new QRadioButton(U("通常出力"), typeBox);
    rbNormal->setObjectName("rbNormal");
    auto* typeGroup = new QButtonGroup(this);
    typeGroup->addButton(rbEncrypt, 0);
    typeGroup->addButton(rbNormal, 1);
    for (QRadioButton* b : {rbEncrypt, rbNormal}) {
        types->addWidget(b);
        b->installEventFilter(this);
        connect(b, &QRadioButton::toggled, this, [this] { ShowOptionColours(); });
    }
    // The two buttons exclude each other, so listening to rbEncrypt covers a switch in both
    // directions. The values 0 and 1 are those LoadSettings reads back.
    connect(rbEncrypt, &QRadioButton::toggled, this, [this](bool on) { outputType_ = on ? 0 : 1; });
    types->addStretch();

    btnExport = new QPushButton(U("出力"), this);
    btnExport->setObjectName("btnExport");
    btnClose = new QPushButton(U("閉じる"), this);
    btnClose->setObjectName("btnClose");
    btnClose->setShortcut(Qt::Key_Escape);
    btnSave = new QPushButton(U("設定保存"), this);
    btnSave->setObjectName("btnSave");
    connect(btnExport, &QPushButton::clicked, this, &TFileExport::ExportClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btnSave, &QPushButton::clicked, this, &TFileExport::SaveClick);
    pgbarExport = new QProgressBar(this);
    pgbarExport->setObjectName("pgbarExport");
    pgbarExport->setTextVisible(false);

    auto* right = new QVBoxLayout;
    right->addWidget(panel);
    right->addWidget(optionBox);
    right->addWidget(typeBox);
    right->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(itemsBox);
    body->addLayout(right);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnSave);
    bottom->addWidget(pgbarExport, 1);
    bottom->addWidget(btnExport);
    bottom->addWidget(btnClose);
    auto* all = new QVBoxLayout(this);
    all->addLayout(body);
    all->addLayout(bottom);
    // The five boxes are enabled or disabled but keep their ticks, so a choice comes back when
    // chkEditHyphen is ticked again. Options() also returns those ticks while the boxes are
    // disabled, together with editHyphen.
    connect(chkEditHyphen, &QCheckBox::toggled, this, [this](bool on) {
        for (QCheckBox* c : {chkEditTel, chkEditPortable1, chkEditFax, chkEditPortable2, chkEditPos}) c->setEnabled(on);
    });
}

// Fills rows_, the paths and the controls from the settings file. The handlers connected in
// BuildControls already run while the controls are set here.
void TFileExport::LoadSettings() {
    const TFileExportSettings s = ReadFileExportSettings(IniFile(SettingsFilePath()));
    rows_ = s.rows;
    outputType_ = s.outputType;
    encryptFile_ = s.encryptFile;
    normalFile_ = PathOf(s.normalFile);
    chkOutHeader->setChecked(s.options.outHeader);
    chkBindDblQuote->setChecked(s.options.bindDblQuote);
    chkEditHyphen->setChecked(s.options.editHyphen);
    chkEditTel->setChecked(s.options.editTel);
    chkEditFax->setChecked(s.options.editFax);
    chkEditPos->setChecked(s.options.editPos);
    chkEditPortable1->setChecked(s.options.editPortable1);
    chkEditPortable2->setChecked(s.options.editPortable2);
    // Set directly, because toggled is not emitted when the state does not change: a stored "off"
    // meets a box that is already off, and the five boxes would stay enabled.
    for (QCheckBox* c : {chkEditTel, chkEditPortable1, chkEditFax, chkEditPortable2, chkEditPos})
        c->setEnabled(s.options.editHyphen);
    (s.outputType == 0 ? rbEncrypt : rbNormal)->setChecked(true);
    // Ticking a button may have run the handler that writes 0 or 1 into outputType_, so the value
    // as read is assigned once more.
    outputType_ = s.outputType;
    RefreshCaptions();
    panel->InitDataRange(s.dataSelect, s.beginPos, s.endPos);
    // RefreshCaptions filled the grid before the range was known. Filling it again puts the cursor
    // on the first row and sets btnExport by the panel's present count.
    FillDestGrid(0);
    ShowOptionColours();
}

TExportOptions TFileExport::Options() const {
    TExportOptions o;
    o.outHeader = chkOutHeader->isChecked();
    o.bindDblQuote = chkBindDblQuote->isChecked();
    o.editHyphen = chkEditHyphen->isChecked();
    o.editTel = chkEditTel->isChecked();
    o.editFax = chkEditFax->isChecked();
    o.editPos = chkEditPos->isChecked();
    o.editPortable1 = chkEditPortable1->isChecked();
    o.editPortable2 = chkEditPortable2->isChecked();
    return o;
}

// Collects the present state in the form WriteFileExportSettings takes, combining the members with
// what the panel and the controls show.
TFileExportSettings TFileExport::CurrentSettings() const {
    TFileExportSettings s;
    s.rows = rows_;
    s.dataSelect = panel->Choice();
    s.beginPos = panel->Range().begin;
    s.endPos = panel->Range().end;
    s.outputType = outputType_;
    s.options = Options();
    // encryptFile_ is already CP932 text, while normalFile_ is a path and has to be converted; if
    // that fails, an empty name is stored.
    s.encryptFile = encryptFile_;
    const auto stored = cp932::FromUtf8(normalFile_.string());
    s.normalFile = stored ? *stored : std::string();
    return s;
}

// Serves btnSave and also runs at the end of a successful export, so the items, options and file
// names used there are remembered.
void TFileExport::SaveClick() {
    WaitCursor wait;
    IniFile ini(SettingsFilePath());
    WriteFileExportSettings(ini, CurrentSettings());
    if (!ini.UpdateFile()) ShowSaveFailed(this, SettingsFilePath());
}

// Marks the whole set on every change, since one click on a radio button changes two of them.
void TFileExport::ShowOptionColours() {
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             chkOutHeader, chkBindDblQuote, chkEditHyphen, chkEditTel, chkEditPortable1, chkEditFax, chkEditPortable2,
             chkEditPos, rbEncrypt, rbNormal})
        MarkChecked(*b);
}

// Builds the captions anew from the keyword and memo names now in G(), then redraws both grids and
// keeps the cursor row of sgDest. setItem takes ownership of the new item and deletes the one it
// replaces.
void TFileExport::RefreshCaptions() {
    captions_ = FileExportCaptions(G().gKeywordNames, G().gProtectMemoNames);
    for (int i = 0; i < kExportItemCount; ++i)
        sgSrc->setItem(i, 0, new QTableWidgetItem(FromCp932(captions_[static_cast<std::size_t>(i)])));
    FillDestGrid(DestRow());
}

// Qt gives -1 when there is no current cell; row 0 is used then, so the callers need no test of
// their own.
int TFileExport::DestRow() const { return std::max(sgDest->currentRow(), 0); }
int TFileExport::SrcRow() const { return std::max(sgSrc->currentRow(), 0); }

// Redraws sgDest from rows_ and adds one blank row below, where the cursor can stand to add an
// item at the end. With three chosen rows the table has four, the loop runs from 0 to 3, and the
// cursor is clamped to the same range. A row whose Position is 0 shows its caption without a
// number.
void TFileExport::FillDestGrid(int cursorRow) {
    const auto& rows = rows_.Rows();
    sgDest->setRowCount(static_cast<int>(rows.size()) + 1);
    for (std::size_t i = 0; i <= rows.size(); ++i) {
        const bool blank = i == rows.size();
        QString number, caption;
        if (!blank) {
            if (rows[i].Position != 0) number = QString::asprintf("%3d", rows[i].Position);
            caption = FromCp932(captions_[static_cast<std::size_t>(rows[i].Item)]);
        }
        auto* n = new QTableWidgetItem(number);
        n->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sgDest->setItem(static_cast<int>(i), 0, n);
        sgDest->setItem(static_cast<int>(i), 1, new QTableWidgetItem(caption));
    }
    sgDest->setCurrentCell(std::clamp(cursorRow, 0, rows_.Count()), 1);
    UpdateButtons();
    // currentCellChanged is not emitted when the cursor stays on the same cell, yet the rows
    // around it may have changed, so the arrows are updated here in any case.
    UpdateMoveButtons(DestRow());
}

// Runs after a change to the rows and when the panel reports a new count, because btnExport
// depends on both. bbtnSet and bbtnAllSet are left alone, as they work on an empty list too.
void TFileExport::UpdateButtons() {
    const bool any = rows_.Count() > 0;
    bbtnAdd->setEnabled(any);
    bbtnDelete->setEnabled(any);
    bbtnAllDelete->setEnabled(any);
    btnExport->setEnabled(any && panel->DataCount() != 0);
}

void TFileExport::UpdateMoveButtons(int row) {
    bbtnUp->setEnabled(rows_.CanUp(row));
    bbtnDown->setEnabled(rows_.CanDown(row));
}

// Returns true when the list is full and the user has been told, so the caller must stop. The test
// looks just at the number of rows, not at where the cursor is.
bool TFileExport::RefuseWhenFull() {
    if (!rows_.Full()) return false;
    ShowMsgBoxPos(this, Sjis("セットできる最大項目数は") + std::to_string(kMaxExportRows) + Sjis("項目です  "),
                  kProductTitle, MB_OK | MB_ICONINFORMATION);
    return true;
}

// Set gives the row where the cursor goes next, and the source cursor also moves down one, so
// repeated clicks take the items in order. On the last item the source cursor stays.
void TFileExport::SetClick() {
    if (RefuseWhenFull()) return;
    const int src = SrcRow();
    const int next = rows_.Set(DestRow(), src);
    FillDestGrid(next);
    if (src < kExportItemCount - 1) sgSrc->setCurrentCell(src + 1, 0);
}

void TFileExport::AddClick() {
    if (RefuseWhenFull()) return;
    FillDestGrid(rows_.Join(DestRow(), SrcRow()));
}

void TFileExport::AllSetClick() {
    rows_.SetAll();
    FillDestGrid(DestRow());
}

// Delete gives the row for the cursor, or a negative number, in which case the grid is left as it
// is.
void TFileExport::DeleteClick() {
    const int removed = rows_.Delete(DestRow());
    if (removed >= 0) FillDestGrid(removed);
}

void TFileExport::AllDeleteClick() {
    rows_.Clear();
    FillDestGrid(0);
}

void TFileExport::UpClick() { FillDestGrid(rows_.Up(DestRow())); }
void TFileExport::DownClick() { FillDestGrid(rows_.Down(DestRow())); }

int TFileExport::ChooseNormalFile() {
    return ChooseDestinationFile(this, normalFile_, UserFileFolder(normalFile_.parent_path()), CurrentSaveDialog(),
                                 TextExportDestination())
        .Code();
}

// Gathers what the writer needs besides the records. Sender titles are keyed by the sender's
// record number, not by the position in the list; without a list window the map stays empty.
TExportContext TFileExport::Context() const {
    TExportContext c;
    c.groupNames = G().gGroupNames;
    c.protectKey = ProtectKey();
    if (list_)
        for (int i = 0; i < list_->GetSenderCount(); ++i) {
            std::string title;
            list_->GetSenderTitle(i, title);
            c.senderTitles[list_->GetSenderRecNo(i)] = title;
        }
    return c;
}

// Each check or dialog can end the export, and the output file is not opened until they have
// passed. Failures after that reset the progress bar and return before the settings are saved.
void TFileExport::ExportClick() {
    // The button may have been enabled by an older count, so the records are counted again before
    // the count is relied on.
    panel->Recount();
    if (rows_.Count() == 0 || panel->DataCount() == 0) return;
    // The first protected item decides. It stops the export when an administrator password is set
    // and administrator mode is off, and also when plain output is chosen. With no administrator
    // password the first rule does not apply, but the second still does.
    for (const TExportItemRow& r : rows_.Rows()) {
        if (!IsProtectedExportItem(r.Item)) continue;
        if (!G().gAdminPassword.empty() && !G().gAdminMode) {
            Box(this, "管理者モードでなければマイナンバー項目や  \r\n保護メモ項目などを出力できません  ",
                MB_OK | MB_ICONWARNING);
            return;
        }
        if (rbNormal->isChecked()) {
            Box(this, "マイナンバー項目や保護メモ項目などを出力する場合  \r\n出力タイプを「暗号化出力」にする必要があります  ",
                MB_OK | MB_ICONINFORMATION);
            sgSrc->setFocus();
            return;
        }
    }
    if (Box(this, "アドレス帳のデータをファイルに出力します  \r\nよろしいですか？  ", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const bool enciphered = rbEncrypt->isChecked();
    // Works on a local path, as encryptFile_ is text. The chosen path goes back into encryptFile_
    // below; if it cannot be converted, the earlier name stays remembered and this export still
    // uses choice.file.
    std::filesystem::path encryptFile = PathOf(encryptFile_);
    const OutputFileChoice choice =
        enciphered ? ChooseDestinationFile(this, encryptFile, UserFileFolder(encryptFile.parent_path()), CurrentSaveDialog(),
                                           SelfExtractingDestination())
                   : ChooseDestinationFile(this, normalFile_, UserFileFolder(normalFile_.parent_path()), CurrentSaveDialog(),
                                           TextExportDestination());
    if (choice.kind == OutputFileChoice::Cancelled) return;
    if (enciphered) {
        const auto stored = cp932::FromUtf8(encryptFile.string());
        if (stored) encryptFile_ = *stored;
    }
    if (!dm_.AdrsTable) return;
    // The enciphered type: the password, and the private folder the text is written into.
    std::string password;
    // Stays empty for plain output, so the code below tests work to tell the two output types
    // apart.
    std::optional<TEncipherWork> work;
    if (enciphered) {
        TFileExportPassword dialog(this);
        CenterFormOnOwner(&dialog, this);
        if (dialog.exec() != QDialog::Accepted) return;
        password = dialog.Password();
        work = TEncipherWork::Make(choice.file, std::filesystem::path(G().gUserPath));
        if (!work) {
            ShowMsgBoxPos(this, Sjis("フォルダーが作成できませんでした  "), kProductTitle, MB_OK | MB_ICONERROR);
            return;
        }
    }
    // The text, or the enciphered file, comes into the chosen folder under a temporary name.
    const TDestinationWork destination(choice.file.parent_path(), 0);

    WaitCursor wait;
    // Read again, since the window may have been reactivated after the dialogs above and
    // changeEvent then recounts.
    const int count = panel->DataCount();
    // The maximum is at least 1 because a QProgressBar with a range of 0 to 0 shows a busy
    // indicator instead of an empty bar.
    pgbarExport->setRange(0, std::max(count, 1));
    pgbarExport->setValue(0);
    // Draws the window at once, without waiting for the event loop, which this function does not
    // return to before the output is done.
    repaint();
    std::vector<std::int32_t> recNos;
    // Turns the rows of the list into record numbers before writing, so the writer looks records
    // up by number and does not depend on list positions.
    for (int row : panel->RowsToVisit()) recNos.push_back(panel->Rows().RecNo(row));
    TLineFile file;
    TExportWriteResult result;
    if (work) {
        // The writer object ends with this block, so it is gone before the text file is handed to
        // MakeSelfExtractingFile below.
        const std::unique_ptr<TExportLines> text = work->CreateText();
        if (!text) result.status = TExportWriteResult::FileError;
        else result = WriteAddressTextFile(*text, *dm_.AdrsTable, recNos, rows_, Options(), Context(), captions_);
    } else if (!file.Open(choice.file, choice.Mode())) {
        result.status = TExportWriteResult::FileError;
    } else {
        result = WriteAddressTextFile(file, *dm_.AdrsTable, recNos, rows_, Options(), Context(), captions_);
    }
    pgbarExport->setValue(pgbarExport->maximum());
    if (result.status == TExportWriteResult::FileError) {
        pgbarExport->setValue(0);
        // Names the file that was being written: the working text for encrypted output, otherwise
        // the chosen file.
        ShowOutputFailed(this, work ? work->NamedTextFile() : choice.file, file);
        return;
    }
    // A protected value that cannot be deciphered ends the export; the message gives the record
    // number so that the user can find it.
    if (result.status == TExportWriteResult::Undecipherable) {
        pgbarExport->setValue(0);
        ShowMsgBoxPos(this,
                      Sjis("レコード番号 ") + std::to_string(result.recNo) +
                          Sjis(" の保護項目が復号できませんでした  \r\n出力を中止しました  "),
                      kProductTitle, MB_OK | MB_ICONERROR);
        return;
    }
    // Makes the final file from the finished text. The password is moved out and must not be used
    // after this call.
    if (work && !MakeSelfExtractingFile(this, std::move(password), work->TextFile(), choice.file,
                                        std::filesystem::path(G().gExePath))) {
        pgbarExport->setValue(0);
        return;
    }
    SaveClick();
    // The first number is the count of chosen records taken before writing, the second the lines
    // reported by the writer, so a difference between them is visible to the user.
    ShowMsgBoxPos(this,
                  Sjis("テキストファイルの出力が完了しました  \r\n\r\n対象件数 : ") + std::to_string(count) + Sjis(" 件  ") +
                      "\r\n" + Sjis("出力件数 : ") + std::to_string(result.lines) + Sjis(" 件  ") +
                      ReplacedValuesLine(result.replacedValues),
                  kProductTitle, MB_OK | MB_ICONINFORMATION);
    pgbarExport->setValue(0);
    btnClose->setFocus();
}

// Records may have changed while another window was in use, so the count is renewed on activation.
// If a modal dialog is open, it is brought forward and the recount is left out.
void TFileExport::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !BringModalDialogForward(this))
        panel->Recount();
    QWidget::changeEvent(event);
}

bool TFileExport::eventFilter(QObject* watched, QEvent* event) {
    // Handles drops onto the chosen list itself and returns true, so the table's own drop code
    // does not run. The enter and move events derive from QDropEvent, which makes the shared cast
    // valid.
    if (watched == sgDest->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        const int row = sgDest->rowAt(static_cast<int>(drop->position().y()));
        // rowAt gives -1 below the last row, blank one included. Such a place, or a drag from
        // another source, is refused.
        if (drop->source() != sgSrc || row < 0) {
            drop->ignore();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            // The dragged item is the current row of sgSrc, read first and restored at the end.
            // Unlike SetClick, the cursor stays on the row of the drop.
            const int item = SrcRow();
            sgDest->setCurrentCell(row, 1);
            if (!RefuseWhenFull()) {
                rows_.Set(row, item);
                FillDestGrid(row);
            }
            sgSrc->setCurrentCell(item, 0);
        } else {
            sgDest->setCurrentCell(row, 1);
        }
        // A copy, not a move: after a move the source view would remove the dragged row from the
        // item list.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == sgSrc && key->key() == Qt::Key_Insert) {
        SetClick();
        return true;
    }
    if (watched == sgDest && key->key() == Qt::Key_Delete) {
        // The key is consumed even when there is nothing to delete.
        if (bbtnDelete->isEnabled()) DeleteClick();
        return true;
    }
    if (!IsEnterKey(event)) return QWidget::eventFilter(watched, event);
    QWidget* next = nullptr;
    // A disabled button cannot take the focus, so btnClose stands in when there is nothing to
    // export.
    QWidget* exportOrClose = btnExport->isEnabled() ? static_cast<QWidget*>(btnExport) : btnClose;
    // Enter follows its own path where tab order would not do. An unticked chkEditHyphen has its
    // five boxes disabled, so the focus goes past them to the end; controls without an entry here
    // pass it to the next one in tab order.
    if (watched == sgDest) next = sgSrc;
    else if (watched == panel->rbList) next = rbEncrypt->isEnabled() ? rbEncrypt : rbNormal;
    else if (watched == chkEditHyphen && !chkEditHyphen->isChecked()) next = exportOrClose;
    else if (watched == chkEditPortable2) next = exportOrClose;
    if (next) next->setFocus();
    else focusNextChild();
    return true;
}

// Gives null when the data module does not exist. A listWindow that is not a TAddressList becomes
// a null list, which Context() allows for. The window is returned without being shown, and it
// frees itself on closing.
QWidget* MakeFileExport(QWidget* listWindow) {
    if (!DMQuvarn215) return nullptr;
    auto* list = qobject_cast<TAddressList*>(listWindow);
    return new TFileExport(ListWindowRowsOf(list), *DMQuvarn215, list);
}

}  // namespace qv
