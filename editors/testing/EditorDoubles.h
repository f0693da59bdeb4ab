// Scripted doubles of the editors' contracts. Each double answers from its script (public fields
// set by the test) and writes every call, with its arguments, into a call log as one line
// ("SetPaperKind 2"); the dialogs made by ScriptedEditorDialogs share the factory's log, so a test
// still reads what a dialog was told after the editor freed it. Texts in the log are as passed
// (CP932 where the contract says so).
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "printdialogs/core/EditorContracts.h"
#include "editors/document/EditorObjects.h"

namespace qv {

using CallLog = std::vector<std::string>;

// Whether the log holds the line.
bool LogHas(const CallLog& log, std::string_view line);

// ---- tables and list window ----

class ScriptedTable final : public IEditorTable {
public:
    using Row = std::map<std::string, std::string, std::less<>>;
    // A row from UTF-8 field values, stored as CP932 as the tables hold them.
    static Row FromUtf8(std::initializer_list<std::pair<const char*, const char*>> fields);
    std::vector<Row> rows;  // in table order; "RecNo" and "Title" are fields like any other
    bool openResult = true;
    CallLog log;
    int openCount = 0;  // opens not yet closed

    bool Open() override;
    void Close() override;
    int RecordCount() const override { return static_cast<int>(rows.size()); }
    bool First() override;
    bool Next() override;
    bool LocateRecNo(std::int32_t recNo) override;
    bool LocateTitle(std::string_view title) override;
    std::string Text(std::string_view field) const override;
    std::int32_t Int(std::string_view field) const override;
    bool Bool(std::string_view field) const override;
    int Current() const { return current_; }

private:
    int current_ = -1;
};

class ScriptedAddressList final : public IEditorAddressList {
public:
    std::vector<std::int32_t> recNos;  // the shown rows
    std::vector<bool> selected;        // per row; missing entries are not selected
    struct Sender {
        std::string title;
        std::int32_t recNo;
    };
    std::vector<Sender> senders;
    CallLog log;

    int GetRecordCount() const override { return static_cast<int>(recNos.size()); }
    int GetSelCount() const override;
    bool IsSelected(int index) const override;
    int GetSelectedIndex() const override;
    int GetLastSelectedIndex() const override;
    std::int32_t GetRecNo(int index) const override;
    // Selects the row (clamped to the rows) as the list window does.
    void SelectRow(int index, bool exclusive, bool makeVisible) override;
    int GetSenderCount() const override { return static_cast<int>(senders.size()); }
    std::string GetSenderTitle(int index) const override;
    std::int32_t GetSenderRecNo(int index) const override;
    void LoadSenderList() override;
    void SetSender(std::int32_t recNo, std::int32_t senderRecNo) override;
};

// ---- dialogs ----

// The modal result of every Execute, and the shared log.
struct ScriptedModalBase {
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    int result = kModalOk;
    void Log(std::string line) const { log->push_back(std::move(line)); }
};

class ScriptedNewLayoutDialog final : public INewLayoutDialog, public ScriptedModalBase {
public:
    bool senderSide = false;
    TPaperChoice choice;
    int Execute() override;
    void SetChangeMode(bool change) override;
    void SetFormatId(std::int32_t id) override;
    void SetSenderSide(bool sender) override;
    bool IsSenderSide() const override { return senderSide; }
    TPaperChoice PaperChoice() const override { return choice; }
};

class ScriptedNewLabelDialog final : public INewLabelDialog, public ScriptedModalBase {
public:
    bool senderData = false;
    bool horizontal = false;
    TPaperChoice choice;
    int Execute() override;
    void SetPaperKind(std::uint8_t kind) override;
    void SetChangeMode(bool change) override;
    void SetFormatId(std::int32_t id) override;
    void SetSenderData(bool sender) override;
    bool IsSenderData() const override { return senderData; }
    bool IsHorizontal() const override { return horizontal; }
    TPaperChoice PaperChoice() const override { return choice; }
};

class ScriptedPrintMenuDialog final : public IPrintMenuDialog, public ScriptedModalBase {
public:
    std::uint8_t choice = 0;
    bool showMenu = true;
    int Execute() override;
    void SetKind(std::uint8_t kind) override;
    void SetChoice(std::uint8_t choice) override;
    std::uint8_t GetChoice() const override { return choice; }
    bool GetShowMenu() const override { return showMenu; }
};

class ScriptedPrintDataFileDialog final : public IPrintDataFileDialog, public ScriptedModalBase {
public:
    std::string title;  // the chosen name
    bool filesChanged = false;
    int Execute() override;
    void SetFileKind(std::uint8_t kind) override;
    void SetPaperKind(std::uint8_t kind) override;
    void SetCurrentTitle(const std::string& title) override;
    std::string GetTitle() const override { return title; }
    bool FilesChanged() const override { return filesChanged; }
};

class ScriptedLayoutPrintDialog final : public ILayoutPrintDialog, public ScriptedModalBase {
public:
    TDataList dataList;
    int offsetX = 0, offsetY = 0, flap = 0, labelStart = 1, labelCount = 1;
    bool reverse = false, limitedPrinter = false, previewRequested = false, printerChanged = false;
    int Execute() override;
    void SetDataPage(bool value) override;
    void SetPaperKind(int kind) override;
    void SetLabelsPerSheet(int n) override;
    void SetContentRect(const TContentRect& rect) override;
    void SetAfterPreview(bool value) override;
    const TDataList& DataList() const override { return dataList; }
    void GetOffset(int& x, int& y) const override {
        x = offsetX;
        y = offsetY;
    }
    int GetFlap() const override { return flap; }
    bool GetReverse() const override { return reverse; }
    int GetLabelStart() const override { return labelStart; }
    int GetLabelCount() const override { return labelCount; }
    bool GetLimitedPrinter() const override { return limitedPrinter; }
    bool IsPreviewRequested() const override { return previewRequested; }
    bool IsPrinterChanged() const override { return printerChanged; }
};

class ScriptedSenderForm final : public ISenderForm, public ScriptedModalBase {
public:
    std::int32_t chosen = 0;  // the SenderRecNo after OK
    int Execute() override;
    void SetSenderRecNo(std::int32_t recNo) override;
    std::int32_t GetSenderRecNo() const override { return chosen; }
};

class ScriptedAdditionInfoDialog final : public IAdditionInfoDialog, public ScriptedModalBase {
public:
    struct Item {
        bool checked = false;
        int kind = 0;
        std::string text;
    };
    std::array<Item, 4> items;  // the answers
    bool barcode = false;
    int barcodeSize = 0;
    int Execute() override;
    void SetPaperKind(std::uint8_t kind) override;
    void SetDataSource(std::uint8_t source) override;
    bool GetItemChecked(int item) const override { return items.at(item).checked; }
    void SetItemChecked(int item, bool on) override;
    int GetItemKind(int item) const override { return items.at(item).kind; }
    void SetItemKind(int item, int code) override;
    std::string GetItemText(int item) const override { return items.at(item).text; }
    void SetItemText(int item, const std::string& text) override;
    bool GetBarcode() const override { return barcode; }
    void SetBarcode(bool on) override;
    int GetBarcodeSize() const override { return barcodeSize; }
    void SetBarcodeSize(std::uint8_t size) override;
    void DisableBarcode(bool disable) override;
    void SetMaxBarcodeSize(std::uint8_t size) override;
};

class ScriptedWordEditDialog final : public IWordEditDialog, public ScriptedModalBase {
public:
    // The lines the user leaves in the memo (replacing what the editor put in when set).
    std::optional<QStringList> typed;
    bool horizontal = false;
    int Execute() override;
    QStringList GetLines() const override { return lines_; }
    void SetLines(const QStringList& lines) override;
    void SetTextFont(const AppFont& font) override;
    void SetDirection(int direction) override;
    bool IsHorizontal() const override { return horizontal; }

private:
    QStringList lines_;
};

// The working copy takes the object on LoadFromRect; edit, when set, changes it before OK as the
// user would.
template <class T>
class ScriptedObjectSettingDialog final : public IObjectSettingDialog<T>, public ScriptedModalBase {
public:
    std::function<void(T&)> edit;
    int Execute() override {
        Log("Execute");
        if (result == kModalOk && edit) edit(rect_);
        return result;
    }
    void LoadFromRect(const T& rect) override {
        Log("LoadFromRect");
        rect_.Assign(rect);
    }
    T& EditRect() override { return rect_; }

private:
    T rect_;
};

class ScriptedLayoutFontDialog final : public ILayoutFontDialog, public ScriptedModalBase {
public:
    std::optional<AppFont> chosen;  // the font after OK; none: the one set
    bool changeAll = false;
    int Execute() override;
    void SetSampleFont(const AppFont& font) override;
    const AppFont& GetSampleFont() const override { return sample_; }
    bool GetChangeAll() const override { return changeAll; }

private:
    AppFont sample_;
};

class ScriptedLayoutDetailDialog final : public ILayoutDetailDialog, public ScriptedModalBase {
public:
    // The check boxes: what the editor set, and what the dialog answers after OK.
    struct Items {
        bool pos = false, name = false, corp = false, dptmnt = false, post = false;
        std::array<bool, 3> address{};
        bool senderPos = false, senderName = false, senderCorp = false, senderDptmnt = false, senderPost = false;
        std::array<bool, 3> senderAddress{};
        std::array<bool, 4> senderAddition{};
    };
    Items in, out;
    TDataFormSetting detailIn;
    TDataFormSetting detailOut;  // its bytes 60-100 are the answer
    std::uint8_t manualLayout = 0;

    int Execute() override;
    void SetPaperKind(std::uint8_t kind) override;
    void SetManualLayout(std::uint8_t manual) override;
    void SetSides(std::uint8_t sides) override;
    void SetDesignMode(bool design) override;
    void SetLayoutDetail(const TDataFormSetting& detail) override;
    void GetLayoutDetail(TDataFormSetting& detail) const override;
    std::uint8_t ManualLayout() const override { return manualLayout; }
    bool GetPosVisible() const override { return out.pos; }
    void SetPosVisible(bool on) override { in.pos = on; }
    bool GetAddressVisible(int line) const override { return out.address.at(line); }
    void SetAddressVisible(int line, bool on) override { in.address.at(line) = on; }
    bool GetNameVisible() const override { return out.name; }
    void SetNameVisible(bool on) override { in.name = on; }
    bool GetCorpVisible() const override { return out.corp; }
    void SetCorpVisible(bool on) override { in.corp = on; }
    bool GetDptmntVisible() const override { return out.dptmnt; }
    void SetDptmntVisible(bool on) override { in.dptmnt = on; }
    bool GetPostVisible() const override { return out.post; }
    void SetPostVisible(bool on) override { in.post = on; }
    bool GetSenderPosVisible() const override { return out.senderPos; }
    void SetSenderPosVisible(bool on) override { in.senderPos = on; }
    bool GetSenderAddressVisible(int line) const override { return out.senderAddress.at(line); }
    void SetSenderAddressVisible(int line, bool on) override { in.senderAddress.at(line) = on; }
    bool GetSenderNameVisible() const override { return out.senderName; }
    void SetSenderNameVisible(bool on) override { in.senderName = on; }
    bool GetSenderCorpVisible() const override { return out.senderCorp; }
    void SetSenderCorpVisible(bool on) override { in.senderCorp = on; }
    bool GetSenderDptmntVisible() const override { return out.senderDptmnt; }
    void SetSenderDptmntVisible(bool on) override { in.senderDptmnt = on; }
    bool GetSenderPostVisible() const override { return out.senderPost; }
    void SetSenderPostVisible(bool on) override { in.senderPost = on; }
    bool GetSenderAdditionVisible(int contact) const override { return out.senderAddition.at(contact); }
    void SetSenderAdditionVisible(int contact, bool on) override { in.senderAddition.at(contact) = on; }
};

class ScriptedDataFormDialog final : public IDataFormDialog, public ScriptedModalBase {
public:
    TDataFormSetting formatIn;
    TDataFormSetting formatOut;  // its bytes 0-59 are the answer
    int Execute() override;
    void SetDataFormat(const TDataFormSetting& format) override;
    void GetDataFormat(TDataFormSetting& format) const override;
    void SetPaperKind(std::uint8_t kind) override;
    void SetDesignMode(bool design) override;
};

// Answers PaperIndex and GetPaper with the script's index and record (unscripted: the portrait
// postcard, 100 x 148 mm, at index 0).
class ScriptedNewDesignDialog final : public INewDesignDialog, public ScriptedModalBase {
public:
    std::int32_t paperIndex = 0;
    TDesignPaper paper = MakeDesignPaper(kDesignPostcard, "\x82\xcd\x82\xaa\x82\xab", 0, 1000, 1480);
    int Execute() override;
    void SetChangeMode(bool change) override;
    void SetPaperIndex(std::int32_t index) override;
    std::int32_t PaperIndex() const override { return paperIndex; }
    void GetPaper(TDesignPaper& out) const override { out = paper; }
};

// Makes each dialog as a copy of a prototype that the test scripts; every dialog made logs into
// the factory's one log.
class ScriptedEditorDialogs final : public IEditorDialogs {
public:
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    ScriptedNewLayoutDialog newLayout;
    ScriptedNewLabelDialog newLabel;
    ScriptedPrintMenuDialog printMenu;
    ScriptedPrintDataFileDialog open, save;
    ScriptedLayoutPrintDialog layoutPrint;
    ScriptedSenderForm senderForm;
    ScriptedAdditionInfoDialog additionInfo;
    ScriptedWordEditDialog wordEdit;
    std::function<void(TFigureRect&)> figureEdit;
    std::function<void(TQRCodeRect&)> qrCodeEdit;
    std::function<void(TIllustRect&)> illustEdit;
    std::function<void(TWordRect&)> wordSettingEdit;
    int objectSettingResult = kModalOk;
    ScriptedLayoutFontDialog layoutFont;
    ScriptedLayoutDetailDialog layoutDetail;
    ScriptedDataFormDialog dataForm;
    ScriptedNewDesignDialog newDesign;
    // Names of the dialogs made, in order ("LayoutDetailDialog").
    std::vector<std::string> made;

    std::unique_ptr<INewLayoutDialog> NewLayoutDialog() override;
    std::unique_ptr<INewLabelDialog> NewLabelDialog() override;
    std::unique_ptr<IPrintMenuDialog> PrintMenuDialog() override;
    std::unique_ptr<IPrintDataFileDialog> OpenDialog() override;
    std::unique_ptr<IPrintDataFileDialog> SaveDialog() override;
    std::unique_ptr<ILayoutPrintDialog> LayoutPrintDialog() override;
    std::unique_ptr<ISenderForm> SenderForm() override;
    std::unique_ptr<IAdditionInfoDialog> AdditionInfoDialog() override;
    std::unique_ptr<IWordEditDialog> WordEditDialog() override;
    std::unique_ptr<IFigureSettingDialog> FigureSettingDialog() override;
    std::unique_ptr<IQRCodeSettingDialog> QRCodeSettingDialog() override;
    std::unique_ptr<IIllustSettingDialog> IllustSettingDialog() override;
    std::unique_ptr<IWordSettingDialog> WordSettingDialog() override;
    std::unique_ptr<ILayoutFontDialog> LayoutFontDialog() override;
    std::unique_ptr<ILayoutDetailDialog> LayoutDetailDialog() override;
    std::unique_ptr<IDataFormDialog> DataFormDialog() override;
    // The design editor's dialogs: each made with this result; edit, when set, changes the
    // dialog's copy before OK as the user would. previewFill keeps the fill the editor handed in.
    std::function<void(TBackImage&)> backImageEdit;
    int backImageResult = kModalOk;
    std::function<void(TSenderRect&)> senderSettingEdit;
    int senderSettingResult = kModalOk;
    std::function<void(TSenderRect&, std::int32_t, const TDataFormSetting&)> previewFill;
    std::unique_ptr<IBackImageDialog> BackImageDialog() override;
    std::unique_ptr<ISenderSettingDialog> SenderSettingDialog(
        std::function<void(TSenderRect&, std::int32_t, const TDataFormSetting&)> fill) override;
    std::unique_ptr<INewDesignDialog> NewDesignDialog() override;
};

// ---- printer, image tool, clock ----

class RecordingPrinter final : public IEditorPrinter {
public:
    bool hasPrinter = true;
    std::string printerName = "Fake Printer";
    std::string paperName = "A4";
    int orientation = 1;
    Metrics metrics{600, 600, 0, 0};
    CallLog log;
    bool HasPrinter() const override { return hasPrinter; }
    void SetPrinterPaper(std::int16_t paperCode, std::int16_t orientation, int width, int length) override;
    void GetPrinterPaperInfo(std::string& printerName, std::string& paperName, int& orientation) override;
    Metrics CurrentMetrics() const override { return metrics; }
};

class ScriptedImageTool final : public IImageTool {
public:
    bool programExists = true;
    // How many WindowShown calls answer false before the window is there.
    int windowAfterPolls = 0;
    CallLog log;
    bool ProgramExists() const override { return programExists; }
    void Start() override;
    bool WindowShown() const override;
    void BringToFront(const QRect& opener) override;
    QRect lastOpener;  // what the last BringToFront was given
    void SetAnswerHandler(std::function<void(const std::filesystem::path&)> handler) override;
    // The tool sends a path, as the user's choice would.
    void Send(const std::filesystem::path& picture);
    void Close() override { log.push_back("Close"); }

private:
    mutable int polls_ = 0;
    std::function<void(const std::filesystem::path&)> handler_;
};

class FixedClock final : public IClock {
public:
    QDateTime now = QDateTime(QDate(2026, 4, 1), QTime(9, 0));
    int slept = 0;  // milliseconds, added to now
    QDateTime Now() const override { return now; }
    void Sleep(int milliseconds) override;
};

// ---- the design editor's dialogs ----

class ScriptedBackImageDialog final : public IBackImageDialog, public ScriptedModalBase {
public:
    std::function<void(TBackImage&)> edit;
    int Execute() override;
    void SetBackImage(const TBackImage& background) override;
    TBackImage& BackImage() override { return background_; }

private:
    TBackImage background_;
};

class ScriptedSenderSettingDialog final : public ISenderSettingDialog, public ScriptedModalBase {
public:
    std::function<void(TSenderRect&)> edit;
    int Execute() override;
    void SetSenderRect(const TSenderRect& block) override;
    void SetScale(int scale) override;
    void SetDataForm(const TDataFormSetting& format) override;
    TSenderRect& SenderRect() override { return block_; }

private:
    TSenderRect block_;
};

}  // namespace qv
