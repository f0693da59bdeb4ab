/*
 * Scripted implementations of the tables, address list, dialogs, printer, image tool and clock
 * that the editors work with. Instead of showing windows or touching devices, they write calls to
 * a log as text lines and answer from fields filled in beforehand. ScriptedEditorDialogs creates
 * the dialogs, gives them its own log and notes their names in made, so the order of calls across
 * several dialogs can be checked afterwards. The results and edits must be set before a dialog is
 * requested, because each new dialog gets a copy of them.
 */
#include "editors/testing/EditorDoubles.h"

#include <algorithm>
#include <charconv>

#include "platform/text/SjisLiteral.h"

namespace qv {

namespace {

// Booleans appear in the log as 1 or 0. The wording and spacing of log lines matter, since LogHas
// compares them as whole text.
std::string B(bool v) { return v ? "1" : "0"; }
// Taking long long lets one helper print all the integer types used here, so a byte holding 7 is
// logged as the digit 7 and not as a character.
std::string N(long long v) { return std::to_string(v); }

}  // namespace

bool LogHas(const CallLog& log, std::string_view line) {
    // The whole line must be equal: looking for "SetKind 1" does not find "SetKind 10".
    return std::find(log.begin(), log.end(), line) != log.end();
}

// ---- ScriptedTable ----

ScriptedTable::Row ScriptedTable::FromUtf8(std::initializer_list<std::pair<const char*, const char*>> fields) {
    Row row;
    // Only the values are converted to Shift-JIS; the field names are used as given. If a field is
    // listed twice, the later value wins.
    for (const auto& [k, v] : fields) row[k] = text::Sjis(v);
    return row;
}

bool ScriptedTable::Open() {
    log.push_back("Open");
    // A failed open is logged but not counted, so openCount shows how many opens are still waiting
    // for their Close.
    if (openResult) ++openCount;
    return openResult;
}

void ScriptedTable::Close() {
    log.push_back("Close");
    // The count stops at 0, so a surplus Close shows only in the log.
    if (openCount > 0) --openCount;
}

bool ScriptedTable::First() {
    log.push_back("First");
    // -1 means there is no current row; Text then returns an empty string and Int returns 0.
    current_ = rows.empty() ? -1 : 0;
    return current_ == 0;
}

bool ScriptedTable::Next() {
    log.push_back("Next");
    // Stepping past the last row drops the current row instead of staying on it. With 2 rows,
    // First and one Next succeed, the second Next returns false, and further calls keep failing
    // until First or a Locate call finds a row again.
    if (current_ < 0 || current_ + 1 >= RecordCount()) {
        current_ = -1;
        return false;
    }
    ++current_;
    return true;
}

// Searches by comparing text, so the RecNo field must be written exactly as the plain decimal
// number: "007" is not found for 7. The first match wins, and a failed search leaves the current
// row as it was.
bool ScriptedTable::LocateRecNo(std::int32_t recNo) {
    log.push_back("LocateRecNo " + N(recNo));
    const std::string key = N(recNo);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto it = rows[i].find("RecNo");
        if (it != rows[i].end() && it->second == key) {
            current_ = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// Compares bytes, so the title must be in the same encoding as the rows; rows made with FromUtf8
// hold Shift-JIS. As in LocateRecNo, a failed search keeps the current row.
bool ScriptedTable::LocateTitle(std::string_view title) {
    log.push_back("LocateTitle " + std::string(title));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto it = rows[i].find("Title");
        if (it != rows[i].end() && it->second == title) {
            current_ = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// A missing field and a missing current row both give an empty string, so the caller cannot tell
// them apart.
std::string ScriptedTable::Text(std::string_view field) const {
    if (current_ < 0 || current_ >= RecordCount()) return {};
    const auto it = rows[current_].find(field);
    return it == rows[current_].end() ? std::string() : it->second;
}

std::int32_t ScriptedTable::Int(std::string_view field) const {
    const std::string text = Text(field);
    std::int32_t v = 0;
    // Reads leading digits only and leaves v at 0 when nothing can be read: "12abc" gives 12,
    // while an empty text, " 5" or a number too large for 32 bits gives 0.
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

bool ScriptedTable::Bool(std::string_view field) const {
    const std::string text = Text(field);
    // Exactly these three spellings count as true; "TRUE" or "yes" gives false.
    return text == "1" || text == "True" || text == "true";
}

// ---- ScriptedAddressList ----

int ScriptedAddressList::GetSelCount() const {
    return static_cast<int>(std::count(selected.begin(), selected.end(), true));
}

bool ScriptedAddressList::IsSelected(int index) const {
    // The selected flags may be fewer than the records, since SelectRow is what extends them; a
    // record without a flag counts as not selected.
    return index >= 0 && index < GetRecordCount() && index < static_cast<int>(selected.size()) && selected[index];
}

int ScriptedAddressList::GetSelectedIndex() const {
    for (int i = 0; i < GetRecordCount(); ++i)
        if (IsSelected(i)) return i;
    return -1;
}

// Searches from the end, so with rows 1 and 3 selected it returns 3 where GetSelectedIndex returns
// 1. Both return -1 when nothing is selected.
int ScriptedAddressList::GetLastSelectedIndex() const {
    for (int i = GetRecordCount() - 1; i >= 0; --i)
        if (IsSelected(i)) return i;
    return -1;
}

std::int32_t ScriptedAddressList::GetRecNo(int index) const {
    return index >= 0 && index < GetRecordCount() ? recNos[index] : -1;
}

void ScriptedAddressList::SelectRow(int index, bool exclusive, bool makeVisible) {
    // The index is logged as the caller passed it, before it is limited to the list, so a wrong
    // index stays visible in the log.
    log.push_back("SelectRow " + N(index) + " " + B(exclusive) + " " + B(makeVisible));
    if (recNos.empty()) return;
    // With 3 rows, index 7 selects row 2 and -1 selects row 0. The empty list was dealt with
    // above, because clamp needs an upper limit that is not below the lower one.
    index = std::clamp(index, 0, GetRecordCount() - 1);
    // Gives every record a flag before one is set; without this, the write below could land past
    // the end of a shorter vector.
    selected.resize(recNos.size(), false);
    // Without exclusive the row is added to the existing selection. makeVisible has no effect
    // besides its log entry.
    if (exclusive) std::fill(selected.begin(), selected.end(), false);
    selected[index] = true;
}

std::string ScriptedAddressList::GetSenderTitle(int index) const {
    return index >= 0 && index < GetSenderCount() ? senders[index].title : std::string();
}

std::int32_t ScriptedAddressList::GetSenderRecNo(int index) const {
    return index >= 0 && index < GetSenderCount() ? senders[index].recNo : -1;
}

void ScriptedAddressList::LoadSenderList() { log.push_back("LoadSenderList"); }

// Logged only: neither the records nor the senders change, so reading them afterwards gives the
// old values.
void ScriptedAddressList::SetSender(std::int32_t recNo, std::int32_t senderRecNo) {
    log.push_back("SetSender " + N(recNo) + " " + N(senderRecNo));
}

// ---- dialogs ----

int ScriptedNewLayoutDialog::Execute() { Log("Execute"); return result; }
// Setters of this sort only log their argument and do not influence Execute, which returns the
// preset result whatever was set. The log is the one place where their values can be checked.
void ScriptedNewLayoutDialog::SetChangeMode(bool change) { Log("SetChangeMode " + B(change)); }
void ScriptedNewLayoutDialog::SetFormatId(std::int32_t id) { Log("SetFormatId " + N(id)); }
void ScriptedNewLayoutDialog::SetSenderSide(bool sender) { Log("SetSenderSide " + B(sender)); }

int ScriptedNewLabelDialog::Execute() { Log("Execute"); return result; }
void ScriptedNewLabelDialog::SetPaperKind(std::uint8_t kind) { Log("SetPaperKind " + N(kind)); }
void ScriptedNewLabelDialog::SetChangeMode(bool change) { Log("SetChangeMode " + B(change)); }
void ScriptedNewLabelDialog::SetFormatId(std::int32_t id) { Log("SetFormatId " + N(id)); }
void ScriptedNewLabelDialog::SetSenderData(bool sender) { Log("SetSenderData " + B(sender)); }

int ScriptedPrintMenuDialog::Execute() { Log("Execute"); return result; }
void ScriptedPrintMenuDialog::SetKind(std::uint8_t kind) { Log("SetKind " + N(kind)); }
void ScriptedPrintMenuDialog::SetChoice(std::uint8_t c) { Log("SetChoice " + N(c)); }

int ScriptedPrintDataFileDialog::Execute() { Log("Execute"); return result; }
void ScriptedPrintDataFileDialog::SetFileKind(std::uint8_t kind) { Log("SetFileKind " + N(kind)); }
void ScriptedPrintDataFileDialog::SetPaperKind(std::uint8_t kind) { Log("SetPaperKind " + N(kind)); }
// Free text comes last in the line, so it may contain spaces without making the line ambiguous.
void ScriptedPrintDataFileDialog::SetCurrentTitle(const std::string& t) { Log("SetCurrentTitle " + t); }

int ScriptedLayoutPrintDialog::Execute() { Log("Execute"); return result; }
void ScriptedLayoutPrintDialog::SetDataPage(bool value) { Log("SetDataPage " + B(value)); }
void ScriptedLayoutPrintDialog::SetPaperKind(int kind) { Log("SetPaperKind " + N(kind)); }
void ScriptedLayoutPrintDialog::SetLabelsPerSheet(int n) { Log("SetLabelsPerSheet " + N(n)); }
void ScriptedLayoutPrintDialog::SetContentRect(const TContentRect& r) {
    // The four edges are logged in the order left, top, right, bottom.
    Log("SetContentRect " + N(r.left) + " " + N(r.top) + " " + N(r.right) + " " + N(r.bottom));
}
void ScriptedLayoutPrintDialog::SetAfterPreview(bool value) { Log("SetAfterPreview " + B(value)); }

int ScriptedSenderForm::Execute() { Log("Execute"); return result; }
void ScriptedSenderForm::SetSenderRecNo(std::int32_t recNo) { Log("SetSenderRecNo " + N(recNo)); }

int ScriptedAdditionInfoDialog::Execute() { Log("Execute"); return result; }
void ScriptedAdditionInfoDialog::SetPaperKind(std::uint8_t kind) { Log("SetPaperKind " + N(kind)); }
void ScriptedAdditionInfoDialog::SetDataSource(std::uint8_t source) { Log("SetDataSource " + N(source)); }
void ScriptedAdditionInfoDialog::SetItemChecked(int item, bool on) { Log("SetItemChecked " + N(item) + " " + B(on)); }
void ScriptedAdditionInfoDialog::SetItemKind(int item, int code) { Log("SetItemKind " + N(item) + " " + N(code)); }
void ScriptedAdditionInfoDialog::SetItemText(int item, const std::string& text) {
    // The item number comes first and the text takes the rest of the line, which keeps texts with
    // spaces readable.
    Log("SetItemText " + N(item) + " " + text);
}
void ScriptedAdditionInfoDialog::SetBarcode(bool on) { Log("SetBarcode " + B(on)); }
void ScriptedAdditionInfoDialog::SetBarcodeSize(std::uint8_t size) { Log("SetBarcodeSize " + N(size)); }
void ScriptedAdditionInfoDialog::DisableBarcode(bool disable) { Log("DisableBarcode " + B(disable)); }
void ScriptedAdditionInfoDialog::SetMaxBarcodeSize(std::uint8_t size) { Log("SetMaxBarcodeSize " + N(size)); }

int ScriptedWordEditDialog::Execute() {
    Log("Execute");
    // typed plays the part of the user's input and takes effect only when the dialog ends with OK.
    // With OK but no typed, the lines passed to SetLines stay, as if the user had confirmed
    // without editing.
    if (result == kModalOk && typed) lines_ = *typed;
    return result;
}
// Only the face name is logged, so a difference in size or style does not show.
void ScriptedWordEditDialog::SetTextFont(const AppFont& font) { Log("SetTextFont " + FaceName(font)); }
void ScriptedWordEditDialog::SetDirection(int direction) { Log("SetDirection " + N(direction)); }
void ScriptedWordEditDialog::SetLines(const QStringList& lines) {
    // The log gets the number of lines, not their content; the lines themselves are kept as the
    // starting text of the dialog.
    Log("SetLines " + N(lines.size()));
    lines_ = lines;
}

int ScriptedLayoutFontDialog::Execute() {
    Log("Execute");
    // Works like typed in the word dialog: without chosen, or with a result other than OK, the
    // sample font stays the one that was set.
    if (result == kModalOk && chosen) sample_ = *chosen;
    return result;
}
void ScriptedLayoutFontDialog::SetSampleFont(const AppFont& font) {
    Log("SetSampleFont " + FaceName(font));
    sample_ = font;
}

int ScriptedLayoutDetailDialog::Execute() { Log("Execute"); return result; }
void ScriptedLayoutDetailDialog::SetPaperKind(std::uint8_t kind) { Log("SetPaperKind " + N(kind)); }
void ScriptedLayoutDetailDialog::SetManualLayout(std::uint8_t manual) { Log("SetManualLayout " + N(manual)); }
void ScriptedLayoutDetailDialog::SetSides(std::uint8_t sides) { Log("SetSides " + N(sides)); }
void ScriptedLayoutDetailDialog::SetDesignMode(bool design) { Log("SetDesignMode " + B(design)); }
void ScriptedLayoutDetailDialog::SetLayoutDetail(const TDataFormSetting& detail) {
    Log("SetLayoutDetail");
    // The settings are too large for a log line, so the whole block is kept for inspection.
    detailIn = detail;
}
void ScriptedLayoutDetailDialog::GetLayoutDetail(TDataFormSetting& detail) const {
    // As the dialog: bytes 60-100 only.
    std::copy(detailOut.Bytes().begin() + 60, detailOut.Bytes().begin() + 101, detail.Bytes().begin() + 60);
}

int ScriptedDataFormDialog::Execute() { Log("Execute"); return result; }
void ScriptedDataFormDialog::SetDataFormat(const TDataFormSetting& format) {
    Log("SetDataFormat");
    // Kept whole like detailIn above, although GetDataFormat hands back only part of a block.
    formatIn = format;
}
void ScriptedDataFormDialog::GetDataFormat(TDataFormSetting& format) const {
    // Copies bytes 0 to 59, the part just before the range of GetLayoutDetail, so the two dialogs
    // never overwrite each other's settings.
    std::copy(formatOut.Bytes().begin(), formatOut.Bytes().begin() + 60, format.Bytes().begin());
}
void ScriptedDataFormDialog::SetPaperKind(std::uint8_t kind) { Log("SetPaperKind " + N(kind)); }
void ScriptedDataFormDialog::SetDesignMode(bool design) { Log("SetDesignMode " + B(design)); }

int ScriptedNewDesignDialog::Execute() { Log("Execute"); return result; }
void ScriptedNewDesignDialog::SetChangeMode(bool change) { Log("SetChangeMode " + B(change)); }
void ScriptedNewDesignDialog::SetPaperIndex(std::int32_t index) { Log("SetPaperIndex " + N(index)); }

// ---- ScriptedEditorDialogs ----

namespace {

// Makes a dialog by copying a prepared one. The caller owns the copy, so changing the prototype
// later does not affect a dialog already handed out. The log is shared, not copied, so its lines
// outlive the dialog and those of several dialogs stay in calling order.
template <class D>
std::unique_ptr<D> MadeFrom(const D& prototype, const std::shared_ptr<CallLog>& log, std::vector<std::string>& made,
                            const char* name) {
    auto d = std::make_unique<D>(prototype);
    d->log = log;
    made.push_back(name);
    return d;
}

// Builds an object setting dialog from an edit function and a result instead of a prototype. T,
// and with it the dialog type, follows from the type of the edit function. The function is
// received as a copy, so the script stays in place for the next dialog.
template <class T>
std::unique_ptr<ScriptedObjectSettingDialog<T>> SettingDialog(std::function<void(T&)> edit, int result,
                                                              const std::shared_ptr<CallLog>& log,
                                                              std::vector<std::string>& made, const char* name) {
    auto d = std::make_unique<ScriptedObjectSettingDialog<T>>();
    d->edit = std::move(edit);
    d->result = result;
    d->log = log;
    made.push_back(name);
    return d;
}

}  // namespace

std::unique_ptr<INewLayoutDialog> ScriptedEditorDialogs::NewLayoutDialog() {
    return MadeFrom(newLayout, log, made, "NewLayoutDialog");
}
std::unique_ptr<INewLabelDialog> ScriptedEditorDialogs::NewLabelDialog() {
    return MadeFrom(newLabel, log, made, "NewLabelDialog");
}
std::unique_ptr<IPrintMenuDialog> ScriptedEditorDialogs::PrintMenuDialog() {
    return MadeFrom(printMenu, log, made, "PrintMenuDialog");
}
std::unique_ptr<IPrintDataFileDialog> ScriptedEditorDialogs::OpenDialog() {
    // The name noted in made differs from the method's name here and in SaveDialog; checks must
    // look for the noted one.
    return MadeFrom(open, log, made, "PrintDataOpenDialog");
}
std::unique_ptr<IPrintDataFileDialog> ScriptedEditorDialogs::SaveDialog() {
    return MadeFrom(save, log, made, "PrintDataSaveDialog");
}
std::unique_ptr<ILayoutPrintDialog> ScriptedEditorDialogs::LayoutPrintDialog() {
    return MadeFrom(layoutPrint, log, made, "LayoutPrintDialog");
}
std::unique_ptr<ISenderForm> ScriptedEditorDialogs::SenderForm() {
    return MadeFrom(senderForm, log, made, "SenderForm");
}
std::unique_ptr<IAdditionInfoDialog> ScriptedEditorDialogs::AdditionInfoDialog() {
    return MadeFrom(additionInfo, log, made, "AdditionInfoDialog");
}
std::unique_ptr<IWordEditDialog> ScriptedEditorDialogs::WordEditDialog() {
    return MadeFrom(wordEdit, log, made, "WordEditDialog");
}
std::unique_ptr<IFigureSettingDialog> ScriptedEditorDialogs::FigureSettingDialog() {
    // The four object setting dialogs have separate edit functions but share objectSettingResult,
    // so one value decides for all of them whether they end with OK.
    return SettingDialog(figureEdit, objectSettingResult, log, made, "FigureSettingDialog");
}
std::unique_ptr<IQRCodeSettingDialog> ScriptedEditorDialogs::QRCodeSettingDialog() {
    return SettingDialog(qrCodeEdit, objectSettingResult, log, made, "QRCodeSettingDialog");
}
std::unique_ptr<IIllustSettingDialog> ScriptedEditorDialogs::IllustSettingDialog() {
    return SettingDialog(illustEdit, objectSettingResult, log, made, "IllustSettingDialog");
}
std::unique_ptr<IWordSettingDialog> ScriptedEditorDialogs::WordSettingDialog() {
    return SettingDialog(wordSettingEdit, objectSettingResult, log, made, "WordSettingDialog");
}
std::unique_ptr<ILayoutFontDialog> ScriptedEditorDialogs::LayoutFontDialog() {
    return MadeFrom(layoutFont, log, made, "LayoutFontDialog");
}
std::unique_ptr<ILayoutDetailDialog> ScriptedEditorDialogs::LayoutDetailDialog() {
    return MadeFrom(layoutDetail, log, made, "LayoutDetailDialog");
}
std::unique_ptr<IDataFormDialog> ScriptedEditorDialogs::DataFormDialog() {
    return MadeFrom(dataForm, log, made, "DataFormDialog");
}
std::unique_ptr<INewDesignDialog> ScriptedEditorDialogs::NewDesignDialog() {
    return MadeFrom(newDesign, log, made, "NewDesignDialog");
}

// ---- printer, image tool, clock ----

void RecordingPrinter::SetPrinterPaper(std::int16_t paperCode, std::int16_t o, int width, int length) {
    log.push_back("SetPrinterPaper " + N(paperCode) + " " + N(o) + " " + N(width) + " " + N(length));
    // Only the orientation is remembered, and GetPrinterPaperInfo reports it back. Paper code,
    // width and length go into the log alone.
    orientation = o;
}

void RecordingPrinter::GetPrinterPaperInfo(std::string& printer, std::string& paper, int& o) {
    log.push_back("GetPrinterPaperInfo");
    printer = printerName;
    // The names come from preset fields and do not follow SetPrinterPaper; only the orientation
    // does.
    paper = paperName;
    o = orientation;
}

void ScriptedImageTool::Start() {
    log.push_back("Start");
    // Counting begins again with each start, so a restarted tool takes its full number of polls
    // before its window appears.
    polls_ = 0;
}

// Each call counts as one poll, so asking changes the answer. With windowAfterPolls at 2 the first
// two calls return false and the third true; with 0 the first call already returns true. It then
// stays true until the next Start.
bool ScriptedImageTool::WindowShown() const { return polls_++ >= windowAfterPolls; }

void ScriptedImageTool::BringToFront(const QRect& opener) {
    lastOpener = opener;
    log.push_back("BringToFront");
}

void ScriptedImageTool::SetAnswerHandler(std::function<void(const std::filesystem::path&)> handler) {
    // A new handler replaces the previous one, and an empty one stops the answers.
    handler_ = std::move(handler);
}

void ScriptedImageTool::Send(const std::filesystem::path& picture) {
    log.push_back("Send " + picture.string());
    // The answer comes at once, inside Send, with the same path that was sent. Callers must
    // therefore be ready for it before Send returns. Without a handler the picture is only logged.
    if (handler_) handler_(picture);
}

void FixedClock::Sleep(int milliseconds) {
    // Does not really wait: it adds the time to the total and moves the clock on by the same
    // amount. A loop that sleeps until a time limit thus ends without delay, and slept shows how
    // long it would have waited.
    slept += milliseconds;
    now = now.addMSecs(milliseconds);
}

// ---- the design editor's dialogs ----

int ScriptedBackImageDialog::Execute() {
    Log("Execute");
    // edit changes the dialog's own copy, and only on OK, so after any other result the background
    // is still the one that was set.
    if (result == kModalOk && edit) edit(background_);
    return result;
}
void ScriptedBackImageDialog::SetBackImage(const TBackImage& background) {
    Log("SetBackImage " + N(background.Kind()));
    // Works on a copy, which keeps the caller's background unchanged while the dialog edits its
    // own.
    background_.Assign(background);
}

int ScriptedSenderSettingDialog::Execute() {
    Log("Execute");
    // Follows the background dialog: the scripted edit applies to the copied block, and only when
    // the result is OK.
    if (result == kModalOk && edit) edit(block_);
    return result;
}
void ScriptedSenderSettingDialog::SetSenderRect(const TSenderRect& block) {
    Log("SetSenderRect");
    block_.Assign(block);
    // While a single item of the block is selected, the block's layout rectangle stands for that
    // item. Setting the block rectangle here makes the copy describe the whole block in either
    // case.
    block_.SetLayoutRect(block.GetBlockLayoutRect());
}
void ScriptedSenderSettingDialog::SetScale(int scale) { Log("SetScale " + N(scale)); }
// The settings passed in are not kept; the log shows only that the call took place.
void ScriptedSenderSettingDialog::SetDataForm(const TDataFormSetting&) { Log("SetDataForm"); }

std::unique_ptr<IBackImageDialog> ScriptedEditorDialogs::BackImageDialog() {
    // Built directly from the edit and result fields, without a prototype. Both are copied, so
    // they serve again for the next dialog.
    auto d = std::make_unique<ScriptedBackImageDialog>();
    d->edit = backImageEdit;
    d->result = backImageResult;
    d->log = log;
    made.push_back("BackImageDialog");
    return d;
}
std::unique_ptr<ISenderSettingDialog> ScriptedEditorDialogs::SenderSettingDialog(
    std::function<void(TSenderRect&, std::int32_t, const TDataFormSetting&)> fill) {
    // The fill function is stored, not called, so it can be run later through previewFill. Each
    // request replaces the previous one, and whatever the function refers to must still exist when
    // it is run.
    previewFill = std::move(fill);
    auto d = std::make_unique<ScriptedSenderSettingDialog>();
    d->edit = senderSettingEdit;
    d->result = senderSettingResult;
    d->log = log;
    made.push_back("SenderSettingDialog");
    return d;
}

}  // namespace qv
