#include "app/listwindow/AdrsList.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/books/AdrsFolders.h"
#include "app/listwindow/AdrsListView.h"
#include "app/books/AdrsSel.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubFont.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "app/books/BookCopy.h"
#include "app/books/DBInfo.h"
#include "app/books/GrpEdt.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/TableError.h"
#include "platform/WaitCursor.h"
#include "platform/WindowPlaces.h"
#include "app/shared/FormNames.h"

namespace fs = std::filesystem;

namespace qv {

TAddressList* AddressList = nullptr;

namespace {

using text::Sjis;

using ::qv::forms::U;

constexpr const char* kPlacementSection = "ADRS LIST";
constexpr const char* kDupliSection = "DUPLI SEARCH";
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 572;

QColor BgrColor(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

IniFile ProgramIni() { return IniFile(SettingsFilePath()); }

fs::path DataFile(const char* name) { return fs::path(G().gDataPath) / name; }

}  // namespace

// ----- Creation and destruction ------------------------------------------------------------------

TAddressList::TAddressList(QWidget* parent, TFormFactory& factory)
    : QDialog(parent), factory_(factory), copy_(std::make_unique<TBookCopy>()), rows_(std::make_unique<TRowIndex>()) {
    AddressList = this;
    setObjectName("AddressList");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setProperty("helpContext", kHelpContext);
    InstallFontSubstitutes();
    // ＭＳ Ｐゴシック by the name of the installed face that draws it: asked for by the Windows
    // name, the font system first looks for a fallback for each script of the first texts.
    // Unhinted: the list meets hundreds of different kanji, each hinted when first drawn, and the
    // light hinting of a desktop moves a 9-point character's lines by less than a pixel.
    QFont face(DrawFamily(U("ＭＳ Ｐゴシック")), 9);
    face.setHintingPreference(QFont::PreferNoHinting);
    setFont(face);
    setSizeGripEnabled(false);
    setMinimumSize(520, 260);

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateListAndStatus();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(mmMain);
    layout->addWidget(pnlTool);
    layout->addWidget(lvAddress, 1);
    layout->addWidget(stbarInfo);

    // 1. Captions with the product title.
    const QString title = QString::fromLatin1(kProductTitle);
    setWindowTitle(title);
    SetTitleCaptions();
    // 3.-7. Placement, list settings, news choice, narrow-down condition, duplicate display.
    RestorePlacement();
    LoadListSettings();
    G().gInfoCheck = ProgramIni().ReadBool("BASE", "Info", true);
    LoadSearchList(DataFile(kSearchListFile), NarrowDown);
    LoadDupliItems();
    rowReading_ = new QTimer(this);
    rowReading_->setInterval(0);
    connect(rowReading_, &QTimer::timeout, this, &TAddressList::ReadBookRows);
    // 8.-10. Sort choice, rows, search word, sort button.
    FillSortCombo();
    rows_->SetView(lvAddress);
    rows_->OnSelectionChanged = [this](bool any) { SelectionChanged(any); };
    rows_->OnFirstSelectedChanged = [this](int) { windows_.ListChanged(); };
    SetSearchWord(QString());
    UpdateSortButton();
    UpdateSortControls();
    ConnectCommands();
    UpdateActionStates();
    UpdateStatusCounts();
}

TAddressList::~TAddressList() {
    // The row index and the list let go of each other first: the list's widgets outlive this body.
    rows_->SetView(nullptr);
    rows_->OnSelectionChanged = nullptr;
    rows_->OnFirstSelectedChanged = nullptr;
    lvAddress->SetRowIndex(nullptr);
    lvAddress->SetCellSource(nullptr);
    senders_.clear();
    SaveSearchList(DataFile(kSearchListFile), NarrowDown);
    NarrowDown.Clear();
    SaveListSettings();
    SaveBookOrder();
    // The duplicate choice and the placement go into the settings file in one write, so that a
    // file that cannot be written is told once.
    IniFile ini = ProgramIni();
    WriteDupliItems(ini);
    WritePlacement(ini);
    if (!ini.UpdateFile()) ShowSaveFailed(this, SettingsFilePath());
    if (DMQuvarn215) DMQuvarn215->CloseAdrs();
    if (AddressList == this) AddressList = nullptr;
}

// ----- Actions ---------------------------------------------------------------------------------------

QAction* TAddressList::Action(const QString& name) const {
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

void TAddressList::SetCommandAvailable(QAction* action, bool available) {
    if (!action) return;
    const auto it = std::find(available_.begin(), available_.end(), action);
    if (available && it == available_.end()) available_.push_back(action);
    if (!available && it != available_.end()) available_.erase(it);
    UpdateActionStates();
}

bool TAddressList::IsCommandAvailable(const QAction* action) const {
    return std::find(available_.begin(), available_.end(), action) != available_.end();
}

void TAddressList::UpdateActionStates() {
    const bool hasRows = rows_->GetRecordCount() > 0;
    const bool narrowing = !NarrowDown.Items.empty() || DuplicateDisplayOn();
    for (const auto& [name, action] : actions_) {
        bool enabled = IsCommandAvailable(action);
        if (action->property("needsRows").toBool()) enabled = enabled && hasRows;
        if (name == "actDisableSearch" || name == "actCancelSearch") enabled = enabled && narrowing;
        if (name == "actWordNext") enabled = enabled && !SearchWord.isEmpty();
        if (name == "actSwitchAdminMode") enabled = enabled && !G().gAdminPassword.empty();
        action->setEnabled(enabled);
    }
}

// ----- The window ------------------------------------------------------------------------------------

int TAddressList::RunModal(QDialog& dialog) {
    // The hourglass of the command that opens the dialog is not the dialog's.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = modalRunner_ ? modalRunner_(dialog) : dialog.exec();
    if (waiting) QApplication::restoreOverrideCursor();
    return result;
}

void TAddressList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (startState_ != StartState::NotShown) return;
    // The continuation connects to the update service, which loads the network and TLS back ends:
    // it waits for the window's first paint, so that the user sees the window first. A window
    // that the system does not paint soon (one that starts hidden) goes on all the same.
    startState_ = StartState::WaitingForPaint;
    QTimer::singleShot(kStartPaintWaitMs, this, [this] { PostStartup(false); });
}

void TAddressList::PostStartup(bool painted) {
    if (startState_ != StartState::WaitingForPaint) return;
    startState_ = painted ? StartState::PostedAfterPaint : StartState::PostedUnpainted;
    // Posted, so that it runs once the paint has reached the screen.
    QMetaObject::invokeMethod(this, &TAddressList::ContinueStartup, Qt::QueuedConnection);
}

void TAddressList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (isEnabled()) Action("actExit")->trigger();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TAddressList::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::Paint) PostStartup(true);
    return handled;
}

void TAddressList::ShowHint(const QString& longHint) {
    if (longHint.trimmed().isEmpty()) stbarInfo->SetPanelText(0, QString());
    else if (frameGeometry().contains(QCursor::pos())) stbarInfo->SetPanelText(0, longHint);
}

bool TAddressList::FormCloseQuery() { return CloseAllForms(); }

void TAddressList::reject() {
    if (!FormCloseQuery()) return;
    QDialog::reject();
}

void TAddressList::RestorePlacement() {
    const IniFile ini = ProgramIni();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->geometry().size() : QSize(1024, 768);
    const QPoint place = ReadWindowPlace(ini, kPlacementSection)
                             .value_or(QPoint((ScaleByDpi(area.width(), false) - kDefaultWidth) / 2,
                                              (ScaleByDpi(area.height(), false) - kDefaultHeight) / 2));
    const int left = place.x(), top = place.y();
    const int width = ini.ReadInteger(kPlacementSection, "Width", kDefaultWidth);
    const int height = ini.ReadInteger(kPlacementSection, "Height", kDefaultHeight);
    setGeometry(ScaleByDpi(left, true), ScaleByDpi(top, true), ScaleByDpi(width, true), ScaleByDpi(height, true));
}

void TAddressList::WritePlacement(IniFile& ini) const {
    const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    WriteWindowPlace(ini, kPlacementSection, QPoint(ScaleByDpi(r.x(), false), ScaleByDpi(r.y(), false)));
    const QSize size = ChosenSize(*this, r.size());
    ini.WriteInteger(kPlacementSection, "Width", ScaleByDpi(size.width(), false));
    ini.WriteInteger(kPlacementSection, "Height", ScaleByDpi(size.height(), false));
}

void TAddressList::WriteDupliItems(IniFile& ini) const {
    ini.WriteInteger(kDupliSection, "Item1", DupliItems[0]);
    ini.WriteInteger(kDupliSection, "Item2", DupliItems[1]);
}

void TAddressList::LoadDupliItems() {
    const IniFile ini = ProgramIni();
    auto item = [&ini](const char* key) {
        const int v = ini.ReadInteger(kDupliSection, key, 0);
        return static_cast<unsigned>(v) > 4u ? 0 : v;
    };
    DupliItems = {item("Item1"), item("Item2")};
    if (DupliItems[0] == 0) DupliItems[1] = 0;
}

// A choice of the user that did not reach its file is lost at the next start: say so.
bool TAddressList::SaveDupliItems() {
    IniFile ini = ProgramIni();
    WriteDupliItems(ini);
    if (ini.UpdateFile()) return true;
    ShowSaveFailed(this, SettingsFilePath());
    return false;
}

bool TAddressList::SaveNewsSetting() {
    IniFile ini = ProgramIni();
    ini.WriteBool("BASE", "Info", G().gInfoCheck);
    ini.WriteBool("UPDATE", "UpdateCheck", G().gUpdateCheck);
    if (ini.UpdateFile()) return true;
    ShowSaveFailed(this, SettingsFilePath());
    return false;
}

bool TAddressList::SaveBookName() {
    IniFile ini = ProgramIni();
    ini.WriteString("BASE", "AdrsName", G().gAdrsName);
    if (ini.UpdateFile()) return true;
    ShowSaveFailed(this, SettingsFilePath());
    return false;
}

void TAddressList::SaveBookOrder() {
    const ProgramGlobals& g = G();
    if (!g.gAdrsFolders.empty() && !WriteAdrsOrder(fs::path(g.gAdrsPath), g.gAdrsFolders))
        ShowSaveFailed(this, fs::path(g.gAdrsPath) / kAdrsMngFile);
}

// ----- The start continued ---------------------------------------------------------------------------

void TAddressList::ContinueStartup() {
    // The window whole on the screen before anything else. After the first paint, which the
    // continuation waited for, only what changed since is painted: all of it again would show the
    // same at the cost of a second paint of the whole window.
    if (startState_ == StartState::PostedAfterPaint) QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
    else repaint();
    ProgramGlobals& g = G();
    std::unique_ptr<QWidget> dialog(factory_.Create(FormKind::InfoDialog, this));
    NullInfoDialog noService(g.gInfoCheck, g.gUpdateCheck);
    IInfoDialog* info = dynamic_cast<IInfoDialog*>(dialog.get());
    if (!info) info = &noService;
    auto showNews = [&](bool firstStart) {
        info->ShowNews(firstStart);
        info->ShowModalOver(this);
        g.gInfoCheck = info->GetInfoCheck();
        g.gUpdateCheck = info->GetUpdateCheck();
    };
    if (g.gFirstStart) showNews(true);
    if ((g.gInfoCheck || g.gUpdateCheck) && info->Connect(true)) {
        if (g.gInfoCheck && !g.gFirstStart) showNews(false);
        if (g.gUpdateCheck) {
            info->ApplyUpdate();
            if (info->CloseForUpdate()) {
                reject();
                return;
            }
        }
    }
    dialog.reset();
    SaveNewsSetting();

    const char* message = g.gFirstStart      ? "使用するアドレス帳を指定するために  \r\nアドレス帳の作成画面に入ります  "
                          : g.gDataPathReset ? "データ保存フォルダーが切り替わりました  \r\n新しく開くアドレス帳を指定してください  "
                          : g.gAdrsNameReset ? "開くアドレス帳を指定してください  "
                                             : nullptr;
    if (message) ShowMsgBoxPos(this, Sjis(message), kProductTitle, MB_ICONINFORMATION);
    OpenBook(g.gDataPathReset || g.gAdrsNameReset);
}

void TAddressList::OpenBook(bool chooseFirst) {
    ProgramGlobals& g = G();
    if (chooseFirst) {
        int result = QDialog::Rejected;
        {
            TAddressSelect select(this, g.gAdrsFolders, fs::path(g.gAdrsPath));
            CenterFormOnOwner(&select, this);
            select.SetAdrsName(g.gAdrsName);
            select.SetMode(TAddressSelect::ModeStartUp);
            result = RunModal(select);
            if (result == QDialog::Accepted) g.gAdrsName = select.AdrsName();
        }
        if (result != QDialog::Accepted) {
            Action("actExit")->trigger();
            return;
        }
        SaveBookName();
    }
    for (std::size_t i = 0; i < g.gAdrsFolders.size(); ++i) {
        if (g.gAdrsFolders[i].Name == g.gAdrsName) {
            g.gAdrsIndex = static_cast<int>(i);
            break;
        }
    }
    setWindowTitle(QString::fromLatin1(kProductTitle) + QStringLiteral(" - ") + FromCp932(g.gAdrsName));

    TDMQuvarn215* dm = DMQuvarn215;
    if (!dm) return;
    dm->CreateDatabase();
    if (!dm->Connect()) return;
    // No book to open (none exists and none was made): the list stays empty.
    if (g.gAdrsIndex < 0 || g.gAdrsIndex >= static_cast<int>(g.gAdrsFolders.size())) return;
    if (!OpenBookTable(g.gAdrsIndex)) return;
    dm->CreateSenderTable();
    dm->CreateCategoryTables();

    LoadGroupNames();
    FillGroupCombo();
    RefreshList(true, true, false);
    SelectRow(0, false, false);
    LoadSenderList();
}

bool TAddressList::OpenBookTable(int index) {
    TDMQuvarn215* dm = DMQuvarn215;
    const std::vector<TAdrsFolderInfo>& folders = G().gAdrsFolders;
    if (!dm || index < 0 || index >= static_cast<int>(folders.size())) return false;
    // The new table object may live where the old one did: the copy of the old book must not pass
    // for a copy of this one.
    copy_->Clear();
    dm->CreateAdrsTable(folders[static_cast<std::size_t>(index)].Folder);
    return dm->OpenAdrs();
}

void TAddressList::CloseFailedBook() {
    TDMQuvarn215* dm = DMQuvarn215;
    if (!dm || !dm->AdrsTable) return;
    dm->CloseAdrs();
    // Other windows' opens of the book close with it: none of them can read it either.
    try {
        if (dm->AdrsTable->Active()) dm->AdrsTable->Close();
    } catch (const table::TableError&) {
    }
}

void TAddressList::LoadGroupNames() {
    ProgramGlobals& g = G();
    if (g.gAdrsIndex < 0 || g.gAdrsIndex >= static_cast<int>(g.gAdrsFolders.size())) return;
    g.gGroupNames = ReadGroupNames(BookFolderPath(fs::path(g.gAdrsPath), g.gAdrsFolders[static_cast<std::size_t>(g.gAdrsIndex)].Folder));
}

// ----- The list's settings and choices ---------------------------------------------------------------

bool TAddressList::PrepareDataPathSwitch() {
    SaveSearchList(DataFile(kSearchListFile), NarrowDown);
    if (!CloseAllForms()) return false;
    SaveListSettings();
    return true;
}

void TAddressList::LoadListSettings() { qv::LoadListSettings(DataFile(kAdrsListIniFile), settings_); }

void TAddressList::SaveListSettings() {
    const fs::path file = DataFile(kAdrsListIniFile);
    if (!qv::SaveListSettings(file, settings_)) ShowSaveFailed(this, file);
}

void TAddressList::FillGroupCombo() {
    const ProgramGlobals& g = G();
    cbxGroup->clear();
    cbxGroup->addItem(U("すべて"));
    cbxGroup->addItem(U("未指定のみ"));
    for (int n = 1; n <= 10; ++n)
        cbxGroup->addItem(QStringLiteral("%1").arg(n, 2) + U("： ") + FromCp932(g.gGroupNames[static_cast<std::size_t>(n)]));
    cbxGroup->setCurrentIndex(settings_.ViewGroup);
}

void TAddressList::FillSortCombo() {
    cbxSort->clear();
    for (int i = 0; i < kAdrsListSortCount; ++i) cbxSort->addItem(FromCp932(SortItemCaption(i)));
    cbxSort->setCurrentIndex(settings_.SortType);
}

void TAddressList::UpdateSortButton() {
    sbtnSortDirection->setArrowType(settings_.SortDir ? Qt::UpArrow : Qt::DownArrow);
    SetHint(sbtnSortDirection, settings_.SortDir ? U("表示方向： 昇順|指定中の表示順の昇順と降順を切り替えます")
                                                 : U("表示方向： 降順|指定中の表示順の昇順と降順を切り替えます"));
}

// The refresh after a change of group, sort or direction.
void TAddressList::ChoiceChanged() {
    repaint();
    RefreshList(false, true, false);
    SelectRow(rows_->CurrentIndex, false, true);
    windows_.ListChanged();
    lvAddress->setFocus();
}

void TAddressList::cbxGroupClick(int index) {
    if (index < 0 || index == settings_.ViewGroup) return;
    settings_.ViewGroup = index;
    ChoiceChanged();
}

void TAddressList::cbxSortClick(int index) {
    if (index < 0 || index == settings_.SortType) return;
    settings_.SortType = index;
    settings_.SortDir = true;
    UpdateSortButton();
    ChoiceChanged();
}

void TAddressList::sbtnSortDirectionClick() {
    settings_.SortDir = !settings_.SortDir;
    UpdateSortButton();
    ChoiceChanged();
}

// ----- Rows -------------------------------------------------------------------------------------------

table::Table* TAddressList::AdrsTable() const {
    if (!DMQuvarn215 || !DMQuvarn215->AdrsTable || !DMQuvarn215->AdrsTable->Active()) return nullptr;
    return DMQuvarn215->AdrsTable.get();
}

TRowQuery TAddressList::Query() const {
    TRowQuery q;
    q.ViewGroup = settings_.ViewGroup;
    q.SortType = settings_.SortType;
    q.SortDir = settings_.SortDir;
    q.NarrowDown = &NarrowDown;
    q.DisableSearch = Action("actDisableSearch")->isChecked();
    q.DupliItem1 = DupliItems[0];
    q.DupliItem2 = DupliItems[1];
    return q;
}

void TAddressList::RefreshList(bool rebuildColumns, bool reload, bool keepScroll) {
    const int top = keepScroll && rows_->GetRecordCount() > 0 ? lvAddress->TopRow() : -1;
    WaitCursor wait;
    lvAddress->setUpdatesEnabled(false);
    try {
        if (rebuildColumns) lvAddress->BuildColumns();
        else lvAddress->MeasureColumns();
        IEntryEditor* editor = windows_.DataInquiry();
        const std::int32_t keep = rows_->CurrentIndex >= 0 ? rows_->CurrentRecNo() : editor ? editor->GetRecNo() : -1;
        if (reload) {
            table::Table* adrs = AdrsTable();
            if (!adrs) {
                copy_->Clear();
                rows_->Clear();
            } else {
                if (!copy_->IsCurrent(*adrs)) copy_->Load(*adrs);
                rows_->Rebuild(*copy_, Query(), keep);
                // What the next search and narrow-down read, read while the window waits: from a
                // second after the list last changed, so that neither the start nor a run of edits
                // shares the processor with it (a search made before then reads what it needs).
                constexpr int kReadAheadDelayMs = 1000;
                rowReading_->start(kReadAheadDelayMs);
            }
        } else {
            lvAddress->ResetRows(rows_->GetRecordCount());
        }
    } catch (const table::TableError& e) {
        BookFailed(e);
    } catch (const std::exception&) {
        // The copy of the book could not be made (memory, a book that kept changing while it was
        // read): the list is empty, the book stays open for the next refresh.
        copy_->Clear();
        rows_->Clear();
        ShowMsgBoxPos(this, Sjis("アドレス帳が読み出せませんでした  "), kProductTitle, MB_ICONERROR);
    }
    lvAddress->setUpdatesEnabled(true);
    lvAddress->viewport()->update();
    UpdateStatusCounts();
    const int count = rows_->GetRecordCount();
    if (top >= 0 && count > 0) lvAddress->PutRowOnTop(std::min(top, count - 1));
    UpdateActionStates();
    if (IEntryEditor* editor = windows_.DataInquiry(); editor && editor->SourceMode() == IEntryEditor::kSourceAddressList)
        editor->UpdateNavigation();
    if (count == 0) windows_.UpdateDataRange();
}

void TAddressList::BookFailed(const table::TableError& e) {
    // The book fails at every reading from now on (a damaged file does not mend itself): it is
    // told once and closed, and the list stays empty until another book is chosen.
    rowReading_->stop();
    copy_->Clear();
    rows_->Clear();
    CloseFailedBook();
    ShowMsgBoxPos(this, e.what(), kProductTitle, MB_ICONERROR);
}

void TAddressList::ReadBookRows() {
    // A part at a time, so that the window answers the user meanwhile; never under a modal window
    // or a command at work, which may be using the table (a damaged page would close it).
    constexpr std::size_t kRowsAtATime = 4000;
    constexpr int kBusyPauseMs = 100;
    const bool busy = QApplication::activeModalWidget() || QApplication::overrideCursor();
    rowReading_->setInterval(busy ? kBusyPauseMs : 0);
    if (busy) return;
    try {
        table::Table* adrs = AdrsTable();
        if (adrs && !ReadListAhead(*copy_, wordTexts_, *adrs, WordSearchColumns(settings_, lvAddress->ShownColumns()),
                                   kRowsAtATime))
            return;
    } catch (const table::TableError& e) {
        BookFailed(e);
        RefreshList(false, true, true);
        return;
    } catch (const std::exception&) {
        // Memory, or texts too large to keep: the search and the narrow-down read what they need
        // when asked, and say so there when they cannot.
    }
    rowReading_->stop();
}

void TAddressList::SelectionChanged(bool hasSelection) {
    UpdateStatusCounts();
    if (hasSelection) windows_.UpdateDataRange();
    WordSearchStart = -1;
}

void TAddressList::SetSearchWord(const QString& word) {
    SearchWord = word;
    lvAddress->SetSearchWord(word);
    UpdateActionStates();
}

void TAddressList::UpdateStatusCounts() {
    stbarInfo->SetPanelText(3, U("選択件数： ") + QString::number(GetSelCount()));
    stbarInfo->SetPanelText(4, U("表示件数： ") + QString::number(GetRecordCount()));
}

void TAddressList::SelectRow(int index, bool exclusive, bool makeVisible) { rows_->SelectRow(index, exclusive, makeVisible); }

bool TAddressList::ReadRecord(int index, TAdrsRecord& data) { return TRecordAccess(*rows_, AdrsTable()).ReadRecord(index, data); }
bool TAddressList::ReadRecordByRecNo(int recNo, TAdrsRecord& data) {
    return TRecordAccess(*rows_, AdrsTable()).ReadRecordByRecNo(recNo, data);
}
bool TAddressList::ReadFirst(TAdrsRecord& data) { return TRecordAccess(*rows_, AdrsTable()).ReadFirst(data); }
bool TAddressList::ReadPrior(TAdrsRecord& data) { return TRecordAccess(*rows_, AdrsTable()).ReadPrior(data); }
bool TAddressList::ReadNext(TAdrsRecord& data) { return TRecordAccess(*rows_, AdrsTable()).ReadNext(data); }
bool TAddressList::ReadLast(TAdrsRecord& data) { return TRecordAccess(*rows_, AdrsTable()).ReadLast(data); }
int TAddressList::IndexOfRecNo(int recNo) const { return rows_->IndexOfRecNo(recNo); }

void TAddressList::LoadSenderList() {
    senders_ = DMQuvarn215 ? qv::LoadSenderList(*DMQuvarn215) : std::vector<TSenderItem>();
    if (IEntryEditor* editor = windows_.DataInquiry()) editor->RefreshSenderList();
}

void TAddressList::SetSender(int recNo, int senderRecNo) {
    table::Table* adrs = AdrsTable();
    if (!adrs || !qv::SetSender(*adrs, recNo, senderRecNo)) return;
    IEntryEditor* editor = windows_.DataInquiry();
    if (editor && editor->SourceMode() == IEntryEditor::kSourceAddressList && rows_->CurrentIndex >= 0 &&
        recNo == rows_->GetRecNo(rows_->CurrentIndex))
        editor->SetSender(senderRecNo);
}

bool TAddressList::ListTinted() const {
    const IEntryEditor* editor = windows_.DataInquiry();
    return editor && editor->SourceMode() == IEntryEditor::kSourceAddressList && editor->ViewActive() == 1 &&
           G().gBGPaint;
}

void TAddressList::UpdateListColor() { lvAddress->SetTinted(ListTinted(), BgrColor(G().gBGColor)); }

bool TAddressList::IsFirst() const { return rows_->IsFirst(); }
bool TAddressList::IsLast() const { return rows_->IsLast(); }
int TAddressList::CurrentIndex() const { return rows_->CurrentIndex; }
void TAddressList::SetCurrentIndex(int index) { rows_->SetCurrentIndex(index); }
int TAddressList::GetRecordCount() const { return rows_->GetRecordCount(); }
int TAddressList::GetSelCount() const { return rows_->GetSelCount(); }
bool TAddressList::IsSelected(int index) const { return rows_->IsSelected(index); }
void TAddressList::SetSelected(int index, bool select) { rows_->SetSelected(index, select); }
int TAddressList::GetRecNo(int index) const { return rows_->GetRecNo(index); }
int TAddressList::GetFocusedIndex() const { return rows_->GetFocusedIndex(); }
int TAddressList::GetSelectedIndex() const { return rows_->GetSelectedIndex(); }
int TAddressList::GetLastSelectedIndex() const { return rows_->GetLastSelectedIndex(); }
int TAddressList::GetSenderCount() const { return static_cast<int>(senders_.size()); }

void TAddressList::GetSenderTitle(int index, std::string& title) const {
    title = index >= 0 && index < GetSenderCount() ? senders_[static_cast<std::size_t>(index)].Title : std::string();
}

int TAddressList::GetSenderRecNo(int index) const {
    return index >= 0 && index < GetSenderCount() ? senders_[static_cast<std::size_t>(index)].RecNo : -1;
}

int TAddressList::GetColumnCount() const { return static_cast<int>(lvAddress->ShownColumns().size()); }

int TAddressList::GetColumnItem(int index) const {
    const std::vector<int>& shown = lvAddress->ShownColumns();
    if (index < 0 || index >= static_cast<int>(shown.size())) return -1;
    return settings_.Columns[static_cast<std::size_t>(shown[static_cast<std::size_t>(index)])].Item;
}

}  // namespace qv
