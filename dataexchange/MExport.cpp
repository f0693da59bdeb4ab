/*
 * Collects map marks from the chosen rows of the address book and writes them to a mark file, in a
 * window that closes when the output is done. ExportClick drives it: the panel gives row numbers,
 * these become record numbers, CollectMarks turns them into marks in one pass over the table, and
 * WriteMarks hands each mark to a saver. The free functions know nothing of the window, and the
 * saver can be replaced. Settings are read when the window is made and written only after an
 * output, while the window position is saved whenever the window goes.
 */
#include "dataexchange/MExport.h"

#include <optional>
#include <unordered_map>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/listwindow/AdrsList.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubText.h"
#include "app/shared/DestinationWork.h"
#include "maplinks/AtlsMate.h"
#include "platform/text/Cp932.h"
#include "platform/text/Cp932Wide.h"
#include "app/books/DBInfo.h"
#include "entry/DestFile.h"
#include "app/shared/EnterKey.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/SaveDialog.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/tempfiles/TempFiles.h"
#include "platform/WaitCursor.h"
#include "app/shared/FormNames.h"

namespace qv {
using text::Sjis;
namespace fs = std::filesystem;

// ---- the rules ----

std::vector<TMark> CollectMarks(table::Table& adrs, const std::vector<std::int32_t>& recNos) {
    // Maps a record number to all its places in recNos, since a number may occur more than once:
    // {7, 3, 7} gives 7 -> {0, 2} and 3 -> {1}.
    std::unordered_map<std::int32_t, std::vector<std::size_t>> wanted;
    for (std::size_t i = 0; i < recNos.size(); ++i) wanted[recNos[i]].push_back(i);
    // One slot per requested place. The scan meets records in the table's order, and the slots
    // bring them back into the order of recNos.
    std::vector<std::optional<TMark>> found(recNos.size());
    // The order of this list fixes the column numbers 0 to 5 used in the row callback; change both
    // together.
    const std::vector<int> fields{adrs.FieldNo("RecNo"),     adrs.FieldNo("PrivCorp"), adrs.FieldNo("NameKanji"),
                                  adrs.FieldNo("CorpKanji"), adrs.FieldNo("Latitude"), adrs.FieldNo("Longitude")};
    adrs.ReadColumns(fields, "", [&](const table::Table::ColumnRow& row) {
        const auto it = wanted.find(row.Integer(0));
        if (it == wanted.end()) return true;
        TMark mark;
        mark.latitude = row.Integer(4);
        mark.longitude = row.Integer(5);
        // An entry without a position leaves its slots empty, and the title is not decoded for
        // nothing.
        if (mark.latitude <= 0 || mark.longitude <= 0) return true;
        // A private name is stored as hex of wide characters and must be converted to CP932; the
        // company name is taken as stored.
        mark.title = row.Boolean(1) ? cp932::FromWide(DecodeWideHex(row.Text(2))) : std::string(row.Text(3));
        for (std::size_t i : it->second) found[i] = mark;
        return true;
    });
    std::vector<TMark> marks;
    // Empty slots drop out here, so the result can be shorter than recNos.
    for (auto& m : found)
        if (m) marks.push_back(std::move(*m));
    return marks;
}

std::string NoMarkMessage(int choice) {
    static const char* const kWhich[] = {"一覧で選択したデータの中には  ", "指定した範囲のデータの中には  ",
                                         "一覧に表示されているデータの中には  "};
    // The texts stand in the order of the record choices; a choice outside 0 to 2 gets the first
    // one.
    return Sjis(kWhich[choice >= 0 && choice <= 2 ? choice : 0]) + "\r\n" +
           Sjis("地図情報を持つデータがありませんでした  ");
}

std::string MarkExportQuestion(std::size_t marks) {
    return Sjis("地図情報を持つ ") + std::to_string(marks) + Sjis(" 件のデータを  ") + "\r\n" +
           Sjis("マークファイルとして出力します  ") + "\r\n" + Sjis("よろしいですか？  ");
}

std::string MarkExportDoneMessage(int records, int written) {
    return Sjis("マークファイルの出力が完了しました  \r\n\r\n対象件数 : ") + std::to_string(records) + Sjis(" 件  ") +
           "\r\n" + Sjis("出力件数 : ") + std::to_string(written) + Sjis(" 件  ");
}

int WriteMarks(const fs::path& file, bool overwrite, const std::vector<TMark>& marks, const MarkSaver& save,
               const std::function<void()>& step) {
    fs::path target = file;
    fs::path privateFolder;
    // The private folder lies in the user's folder: noted, so that a kill leaves it to the next start.
    std::optional<TDestinationWork> destination;
    if (overwrite) {
        destination.emplace(file.parent_path(), 0);
        // Lying in the same parent folder keeps the later rename on one file system, where it can
        // replace the old file in a single step.
        std::optional<fs::path> folder = tempfiles::CreateFolder(file.parent_path(), "Mark");
        if (!folder) {
            // Without a private folder nothing is written, so the old file stays.
            for (std::size_t i = 0; i < marks.size(); ++i)
                if (step) step();
            return 0;
        }
        privateFolder = *folder;
        target = privateFolder / file.filename();
    }
    int written = 0;
    for (const TMark& mark : marks) {
        // A mark that fails is left uncounted and the run goes on with the next one.
        if (save(target, mark)) ++written;
        if (step) step();
    }
    if (overwrite) {
        std::error_code ec;
        // One written mark is enough to replace the old file: with 2 of 3 saved, the file is
        // replaced and 2 is returned. A failed rename gives 0, as nothing reached the file.
        if (written > 0) {
            fs::rename(target, file, ec);
            if (ec) written = 0;
        }
        // Runs after success and failure alike; the error code overload keeps a failed removal
        // from throwing, and the result is not changed by it.
        fs::remove_all(privateFolder, ec);
    }
    return written;
}

TMarkExportSettings ReadMarkExportSettings(const IniFile& ini) {
    TMarkExportSettings s;
    s.dataSelect = ini.ReadInteger(kMarkExportSection, "DataSelect", 0);
    // A stored 5 or -1 falls back to choice 0. The two range ends are passed on unchecked.
    if (s.dataSelect < 0 || s.dataSelect > 2) s.dataSelect = 0;
    s.beginPos = ini.ReadInteger(kMarkExportSection, "BeginPos", 0);
    s.endPos = ini.ReadInteger(kMarkExportSection, "EndPos", 0);
    s.file = ini.ReadString(kMarkExportSection, "File", "");
    return s;
}

void WriteMarkExportSettings(IniFile& ini, const TMarkExportSettings& s) {
    ini.WriteInteger(kMarkExportSection, "DataSelect", s.dataSelect);
    ini.WriteInteger(kMarkExportSection, "BeginPos", s.beginPos);
    ini.WriteInteger(kMarkExportSection, "EndPos", s.endPos);
    ini.WriteString(kMarkExportSection, "File", s.file);
}

// ---- the window ----

namespace {

using ::qv::forms::U;

int MExportBox(QWidget* owner, const std::string& cp932, unsigned flags) {
    return ShowMsgBoxPos(owner, cp932, kProductTitle, flags);
}

}  // namespace

TMarkExport::TMarkExport(std::unique_ptr<IAdrsCopyRows> rows, TDMQuvarn215& dm, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      listRows_(std::move(rows)),
      dm_(dm) {
    setObjectName("MarkExport");
    setWindowTitle(U("マークファイルの出力"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Must precede LoadSettings, which uses the panel and the button; the size is fixed last, when
    // the layout can give its hint.
    BuildControls();
    LoadExportPosition(this, kMarkExportSection);
    LoadSettings();
    setFixedSize(sizeHint());
}

TMarkExport::~TMarkExport() { SaveExportPosition(this, kMarkExportSection); }

void TMarkExport::BuildControls() {
    // listRows_ is empty from here on; the rows are reached through panel->Rows().
    panel = new TDataSelectPanel(std::move(listRows_), "出力対象件数：", this);
    connect(panel, &TDataSelectPanel::CountChanged, this, [this](int count) { btnExport->setEnabled(count != 0); });
    panel->rbList->installEventFilter(this);
    btnExport = new QPushButton(U("出力"), this);
    btnExport->setObjectName("btnExport");
    btnClose = new QPushButton(U("閉じる"), this);
    btnClose->setObjectName("btnClose");
    // A plain QWidget does not close on Escape by itself as a QDialog does.
    btnClose->setShortcut(Qt::Key_Escape);
    connect(btnExport, &QPushButton::clicked, this, &TMarkExport::ExportClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    pgbarExport = new QProgressBar(this);
    pgbarExport->setObjectName("pgbarExport");
    pgbarExport->setTextVisible(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(pgbarExport, 1);
    bottom->addWidget(btnExport);
    bottom->addWidget(btnClose);
    auto* all = new QVBoxLayout(this);
    all->addWidget(panel);
    all->addLayout(bottom);
}

void TMarkExport::LoadSettings() {
    const TMarkExportSettings s = ReadMarkExportSettings(IniFile(SettingsFilePath()));
    // The setting is CP932 but paths here are UTF-8; text that cannot be converted gives an empty
    // path.
    const auto utf8 = cp932::ToUtf8(s.file);
    markFile_ = utf8 ? fs::path(*utf8) : fs::path();
    panel->InitDataRange(s.dataSelect, s.beginPos, s.endPos);
    // Set directly, so that the first state does not rest on CountChanged being raised.
    btnExport->setEnabled(panel->DataCount() != 0);
}

void TMarkExport::SaveSettings() {
    TMarkExportSettings s;
    s.dataSelect = panel->Choice();
    s.beginPos = panel->Range().begin;
    s.endPos = panel->Range().end;
    // A path with characters CP932 lacks is stored as empty, so the next window starts without a
    // file.
    const auto stored = cp932::FromUtf8(markFile_.string());
    s.file = stored ? *stored : std::string();
    IniFile ini(SettingsFilePath());
    WriteMarkExportSettings(ini, s);
    if (!ini.UpdateFile()) ShowSaveFailed(this, SettingsFilePath());
}

int TMarkExport::ChooseMarkFile() {
    return ChooseDestinationFile(this, markFile_, UserFileFolder(markFile_.parent_path()), CurrentSaveDialog(),
                                 MarkFileDestination())
        .Code();
}

void TMarkExport::ExportClick() {
    // The window is modeless, so rows may have changed since the last count.
    panel->Recount();
    if (panel->DataCount() == 0 || !dm_.AdrsTable) return;
    WaitCursor wait;
    std::vector<std::int32_t> recNos;
    for (int row : panel->RowsToVisit()) recNos.push_back(panel->Rows().RecNo(row));
    // Collected before the question, which can then state the exact number, and before a file has
    // to be chosen.
    const std::vector<TMark> marks = CollectMarks(*dm_.AdrsTable, recNos);
    if (marks.empty()) {
        MExportBox(this, NoMarkMessage(panel->Choice()), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (MExportBox(this, MarkExportQuestion(marks.size()), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    const OutputFileChoice choice = ChooseDestinationFile(this, markFile_, UserFileFolder(markFile_.parent_path()),
                                                          CurrentSaveDialog(), MarkFileDestination());
    if (choice.kind == OutputFileChoice::Cancelled) return;

    pgbarExport->setRange(0, static_cast<int>(marks.size()));
    pgbarExport->setValue(0);
    // The loop below does not return to the event loop, so the empty bar is drawn at once.
    repaint();
    int written = 0;
    {
        // Declared before save, whose lambda refers to it, so it is destroyed after save. The
        // block ends the link before the closing message.
        std::unique_ptr<TAtlasMateView> view;
        MarkSaver save = saver_;
        if (!save) {
            view = std::make_unique<TAtlasMateView>(this);
            view->SetProgramPath(fs::path(G().gExePath));
            save = [&view](const fs::path& file, const TMark& m) {
                // The casts lose nothing, because CollectMarks lets only positions above 0
                // through.
                return view->SaveMarkFile(file, static_cast<std::uint32_t>(m.latitude),
                                          static_cast<std::uint32_t>(m.longitude), m.title);
            };
        }
        written = WriteMarks(choice.file, choice.kind != OutputFileChoice::Append, marks, save,
                             [this] { pgbarExport->setValue(pgbarExport->value() + 1); });
    }
    SaveSettings();
    // The two numbers count different things: of 10 chosen rows with 7 marks and 6 saved, the
    // question said 7 and this says 10 and 6.
    MExportBox(this, MarkExportDoneMessage(panel->DataCount(), written), MB_OK | MB_ICONINFORMATION);
    // Stays last, since closing also deletes the window.
    close();
}

void TMarkExport::changeEvent(QEvent* event) {
    // Coming back to this window recounts the rows, unless a modal dialog was brought forward
    // instead.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !BringModalDialogForward(this))
        panel->Recount();
    QWidget::changeEvent(event);
}

bool TMarkExport::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the record choice moves on to the output button, or to the close button while the
    // former is disabled and cannot take the focus.
    if (watched == panel->rbList && IsEnterKey(event)) {
        (btnExport->isEnabled() ? static_cast<QWidget*>(btnExport) : btnClose)->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* MakeMarkExport(QWidget* listWindow) {
    if (!DMQuvarn215) return nullptr;
    // Made without a parent; the window frees itself on closing.
    return new TMarkExport(ListWindowRowsOf(qobject_cast<TAddressList*>(listWindow)), *DMQuvarn215);
}

}  // namespace qv
