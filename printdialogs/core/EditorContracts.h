// What the print layout editors ask of their surroundings, as interfaces: the address and sender
// tables, the list window's rows and its sender command, the dialogs they open (setters before the
// modal show, getters after it, under the names the dialogs use), the printer, the outside
// image-selection tool and the clock. The real classes implement them; editors/testing holds a
// scripted double of each that records its calls, so the editors' rules run without a screen.
//
// Texts are CP932 unless a member says otherwise; Execute shows a dialog modally and returns its
// modal result (1 OK, 2 Cancel).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDateTime>
#include <QRect>
#include <QStringList>

#include "platform/stream/DataFormSetting.h"
#include "printdialogs/paper/DesignPapers.h"
#include "platform/draw/DrawFont.h"
#include "printdialogs/core/LytPrtRules.h"
#include "printdialogs/paper/PaperRecords.h"

namespace qv {

class TBackImage;
class TDrawRect;
class TFigureRect;
class TSenderRect;
class TIllustRect;
class TQRCodeRect;
class TWordRect;
class IBackImageDialog;
class ISenderSettingDialog;

enum : int { kModalOk = 1, kModalCancel = 2 };

// ---- tables -------------------------------------------------------------------------------------

// The address table (Adrs.DB) or the sender table (Sender.DB) as the editors read them: opened
// and closed by reference count, walked in table order, a row found by RecNo or (sender table) by
// its exact Title; the current row's fields by name. A name the table lacks reads as empty, 0 or
// false.
class IEditorTable {
public:
    virtual ~IEditorTable() = default;
    // False when the table cannot be opened (the table has shown its message).
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual int RecordCount() const = 0;
    virtual bool First() = 0;  // false for an empty table
    virtual bool Next() = 0;   // false past the last row
    virtual bool LocateRecNo(std::int32_t recNo) = 0;
    // Exact and case-sensitive.
    virtual bool LocateTitle(std::string_view title) = 0;
    virtual std::string Text(std::string_view field) const = 0;
    virtual std::int32_t Int(std::string_view field) const = 0;
    virtual bool Bool(std::string_view field) const = 0;
};

// ---- the list window ----------------------------------------------------------------------------

class IEditorAddressList {
public:
    virtual ~IEditorAddressList() = default;
    virtual int GetRecordCount() const = 0;
    virtual int GetSelCount() const = 0;
    virtual bool IsSelected(int index) const = 0;
    virtual int GetSelectedIndex() const = 0;
    virtual int GetLastSelectedIndex() const = 0;
    virtual std::int32_t GetRecNo(int index) const = 0;
    virtual void SelectRow(int index, bool exclusive, bool makeVisible) = 0;
    virtual int GetSenderCount() const = 0;
    virtual std::string GetSenderTitle(int index) const = 0;
    virtual std::int32_t GetSenderRecNo(int index) const = 0;
    virtual void LoadSenderList() = 0;
    virtual void SetSender(std::int32_t recNo, std::int32_t senderRecNo) = 0;
};

// ---- dialogs ------------------------------------------------------------------------------------

class IModalDialog {
public:
    virtual ~IModalDialog() = default;
    virtual int Execute() = 0;
};

// What the paper dialogs hand over after OK.
struct TPaperChoice {
    std::int32_t FormatId = 0;
    TPaperFormat PaperFormat{};
    TPaperGrid PaperGrid{};
    bool NoBarcode = false;
    std::uint8_t BarcodeSize = 0;
};

// The address editor's paper dialog.
class INewLayoutDialog : public IModalDialog {
public:
    virtual void SetChangeMode(bool change) = 0;
    virtual void SetFormatId(std::int32_t id) = 0;
    virtual void SetSenderSide(bool sender) = 0;
    virtual bool IsSenderSide() const = 0;
    // The dialog's fields FormatId, PaperFormat, PaperGrid, NoBarcode and BarcodeSize after OK.
    virtual TPaperChoice PaperChoice() const = 0;
};

// The label and card editor's paper dialog.
class INewLabelDialog : public IModalDialog {
public:
    virtual void SetPaperKind(std::uint8_t kind) = 0;
    virtual void SetChangeMode(bool change) = 0;
    virtual void SetFormatId(std::int32_t id) = 0;
    virtual void SetSenderData(bool sender) = 0;
    virtual bool IsSenderData() const = 0;
    virtual bool IsHorizontal() const = 0;
    // The dialog's fields FormatId, PaperFormat, PaperGrid, NoBarcode and BarcodeSize after OK.
    virtual TPaperChoice PaperChoice() const = 0;
};

class IPrintMenuDialog : public IModalDialog {
public:
    virtual void SetKind(std::uint8_t kind) = 0;
    virtual void SetChoice(std::uint8_t choice) = 0;
    virtual std::uint8_t GetChoice() const = 0;
    virtual bool GetShowMenu() const = 0;
};

// The open and the save dialog of print-data files.
class IPrintDataFileDialog : public IModalDialog {
public:
    virtual void SetFileKind(std::uint8_t kind) = 0;
    virtual void SetPaperKind(std::uint8_t kind) = 0;
    virtual void SetCurrentTitle(const std::string& title) = 0;
    virtual std::string GetTitle() const = 0;
    virtual bool FilesChanged() const = 0;
};

// The print wizard of the address and label editors.
class ILayoutPrintDialog : public IModalDialog {
public:
    virtual void SetDataPage(bool value) = 0;
    virtual void SetPaperKind(int kind) = 0;
    virtual void SetLabelsPerSheet(int n) = 0;
    virtual void SetContentRect(const TContentRect& rect) = 0;
    // The dialog's fields AfterPreview (in), PreviewRequested and PrinterChanged (out).
    virtual void SetAfterPreview(bool value) = 0;
    virtual const TDataList& DataList() const = 0;
    virtual void GetOffset(int& x, int& y) const = 0;
    virtual int GetFlap() const = 0;
    virtual bool GetReverse() const = 0;
    virtual int GetLabelStart() const = 0;
    virtual int GetLabelCount() const = 0;
    virtual bool GetLimitedPrinter() const = 0;
    virtual bool IsPreviewRequested() const = 0;
    virtual bool IsPrinterChanged() const = 0;
};

// The sender editor: SenderRecNo in before the show (0 when none is known), the chosen one after OK.
class ISenderForm : public IModalDialog {
public:
    virtual void SetSenderRecNo(std::int32_t recNo) = 0;
    virtual std::int32_t GetSenderRecNo() const = 0;
};

class IAdditionInfoDialog : public IModalDialog {
public:
    virtual void SetPaperKind(std::uint8_t kind) = 0;
    virtual void SetDataSource(std::uint8_t source) = 0;
    virtual bool GetItemChecked(int item) const = 0;
    virtual void SetItemChecked(int item, bool on) = 0;
    virtual int GetItemKind(int item) const = 0;
    virtual void SetItemKind(int item, int code) = 0;
    virtual std::string GetItemText(int item) const = 0;
    virtual void SetItemText(int item, const std::string& text) = 0;
    virtual bool GetBarcode() const = 0;
    virtual void SetBarcode(bool on) = 0;
    virtual int GetBarcodeSize() const = 0;
    virtual void SetBarcodeSize(std::uint8_t size) = 0;
    virtual void DisableBarcode(bool disable) = 0;
    virtual void SetMaxBarcodeSize(std::uint8_t size) = 0;
};

// The text editor of a free text: the text's lines in before the show, the memo's lines out
// after OK.
class IWordEditDialog : public IModalDialog {
public:
    virtual QStringList GetLines() const = 0;
    virtual void SetLines(const QStringList& lines) = 0;
    virtual void SetTextFont(const AppFont& font) = 0;
    virtual void SetDirection(int direction) = 0;  // 0 vertical, 1 horizontal
    virtual bool IsHorizontal() const = 0;
};

// The settings dialogs of a free object: LoadFromRect takes the object into the dialog's working
// copy; after OK the editor assigns EditRect into its object.
template <class T>
class IObjectSettingDialog : public IModalDialog {
public:
    virtual void LoadFromRect(const T& rect) = 0;
    virtual T& EditRect() = 0;
};
using IFigureSettingDialog = IObjectSettingDialog<TFigureRect>;
using IQRCodeSettingDialog = IObjectSettingDialog<TQRCodeRect>;
using IIllustSettingDialog = IObjectSettingDialog<TIllustRect>;
using IWordSettingDialog = IObjectSettingDialog<TWordRect>;

class ILayoutFontDialog : public IModalDialog {
public:
    virtual void SetSampleFont(const AppFont& font) = 0;
    virtual const AppFont& GetSampleFont() const = 0;
    virtual bool GetChangeAll() const = 0;
};

class ILayoutDetailDialog : public IModalDialog {
public:
    virtual void SetPaperKind(std::uint8_t kind) = 0;
    virtual void SetManualLayout(std::uint8_t manual) = 0;
    virtual void SetSides(std::uint8_t sides) = 0;
    virtual void SetDesignMode(bool design) = 0;
    virtual void SetLayoutDetail(const TDataFormSetting& detail) = 0;
    virtual void GetLayoutDetail(TDataFormSetting& detail) const = 0;
    virtual std::uint8_t ManualLayout() const = 0;
    virtual bool GetPosVisible() const = 0;
    virtual void SetPosVisible(bool on) = 0;
    virtual bool GetAddressVisible(int line) const = 0;
    virtual void SetAddressVisible(int line, bool on) = 0;
    virtual bool GetNameVisible() const = 0;
    virtual void SetNameVisible(bool on) = 0;
    virtual bool GetCorpVisible() const = 0;
    virtual void SetCorpVisible(bool on) = 0;
    virtual bool GetDptmntVisible() const = 0;
    virtual void SetDptmntVisible(bool on) = 0;
    virtual bool GetPostVisible() const = 0;
    virtual void SetPostVisible(bool on) = 0;
    virtual bool GetSenderPosVisible() const = 0;
    virtual void SetSenderPosVisible(bool on) = 0;
    virtual bool GetSenderAddressVisible(int line) const = 0;
    virtual void SetSenderAddressVisible(int line, bool on) = 0;
    virtual bool GetSenderNameVisible() const = 0;
    virtual void SetSenderNameVisible(bool on) = 0;
    virtual bool GetSenderCorpVisible() const = 0;
    virtual void SetSenderCorpVisible(bool on) = 0;
    virtual bool GetSenderDptmntVisible() const = 0;
    virtual void SetSenderDptmntVisible(bool on) = 0;
    virtual bool GetSenderPostVisible() const = 0;
    virtual void SetSenderPostVisible(bool on) = 0;
    virtual bool GetSenderAdditionVisible(int contact) const = 0;
    virtual void SetSenderAdditionVisible(int contact, bool on) = 0;
};

class IDataFormDialog : public IModalDialog {
public:
    virtual void SetDataFormat(const TDataFormSetting& format) = 0;
    virtual void GetDataFormat(TDataFormSetting& format) const = 0;
    virtual void SetPaperKind(std::uint8_t kind) = 0;
    virtual void SetDesignMode(bool design) = 0;
};

// The design editor's paper dialog: a record index of Dsn.fmt in, the chosen one and its record
// after OK.
class INewDesignDialog : public IModalDialog {
public:
    virtual void SetChangeMode(bool change) = 0;
    virtual void SetPaperIndex(std::int32_t index) = 0;
    virtual std::int32_t PaperIndex() const = 0;
    virtual void GetPaper(TDesignPaper& paper) const = 0;
};

// Makes the dialogs, each with the editor window as owner; the caller owns the result.
class IEditorDialogs {
public:
    virtual ~IEditorDialogs() = default;
    virtual std::unique_ptr<INewLayoutDialog> NewLayoutDialog() = 0;
    virtual std::unique_ptr<INewLabelDialog> NewLabelDialog() = 0;
    virtual std::unique_ptr<IPrintMenuDialog> PrintMenuDialog() = 0;
    virtual std::unique_ptr<IPrintDataFileDialog> OpenDialog() = 0;
    virtual std::unique_ptr<IPrintDataFileDialog> SaveDialog() = 0;
    virtual std::unique_ptr<ILayoutPrintDialog> LayoutPrintDialog() = 0;
    virtual std::unique_ptr<ISenderForm> SenderForm() = 0;
    virtual std::unique_ptr<IAdditionInfoDialog> AdditionInfoDialog() = 0;
    virtual std::unique_ptr<IWordEditDialog> WordEditDialog() = 0;
    virtual std::unique_ptr<IFigureSettingDialog> FigureSettingDialog() = 0;
    virtual std::unique_ptr<IQRCodeSettingDialog> QRCodeSettingDialog() = 0;
    virtual std::unique_ptr<IIllustSettingDialog> IllustSettingDialog() = 0;
    virtual std::unique_ptr<IWordSettingDialog> WordSettingDialog() = 0;
    virtual std::unique_ptr<ILayoutFontDialog> LayoutFontDialog() = 0;
    virtual std::unique_ptr<ILayoutDetailDialog> LayoutDetailDialog() = 0;
    virtual std::unique_ptr<IDataFormDialog> DataFormDialog() = 0;
    // The design editor's background and sender-block dialogs; nullptr where none is made (the
    // command then does nothing). fill: how the settings dialog fills its preview block.
    virtual std::unique_ptr<IBackImageDialog> BackImageDialog();
    virtual std::unique_ptr<ISenderSettingDialog> SenderSettingDialog(
        std::function<void(TSenderRect& block, std::int32_t senderRecNo, const TDataFormSetting& format)> fill);
    virtual std::unique_ptr<INewDesignDialog> NewDesignDialog() = 0;
};

// ---- printer, image tool, clock -----------------------------------------------------------------

// The printer as the editors drive it: the current printer's paper and the metrics an editor's
// printer settings take from it.
class IEditorPrinter {
public:
    struct Metrics {
        int dpiX = 0, dpiY = 0;
        int offsetX = 0, offsetY = 0;  // device pixels
    };
    virtual ~IEditorPrinter() = default;
    // False when no printer is installed.
    virtual bool HasPrinter() const = 0;
    // orientation 1 portrait, 2 landscape; width and length in 0.1 mm.
    virtual void SetPrinterPaper(std::int16_t paperCode, std::int16_t orientation, int width, int length) = 0;
    virtual void GetPrinterPaperInfo(std::string& printerName, std::string& paperName, int& orientation) = 0;
    virtual Metrics CurrentMetrics() const = 0;
};

// The outside image-selection tool: a program in the program folder that, once started, sends
// back the path of the picture the user chose.
class IImageTool {
public:
    virtual ~IImageTool() = default;
    virtual bool ProgramExists() const = 0;
    // Starts the program with "Select" and returns at once.
    virtual void Start() = 0;
    // Whether the tool runs ("画像参照ツール" answers).
    virtual bool WindowShown() const = 0;
    // Asks the running tool to come to the front beside opener (the asking window's frame in
    // screen pixels; empty: wherever it is) and offer a choice; its answer goes to the answer
    // handler.
    virtual void BringToFront(const QRect& opener) = 0;
    // Called with every path the tool sends (UTF-8 path).
    virtual void SetAnswerHandler(std::function<void(const std::filesystem::path&)> handler) = 0;
    // Asks a running tool to end (an editor closing); nothing when none runs.
    virtual void Close() = 0;
};

class IClock {
public:
    virtual ~IClock() = default;
    virtual QDateTime Now() const = 0;
    // Waits without handling events.
    virtual void Sleep(int milliseconds) = 0;
};

// ---- the design editor's background and sender block ---------------------------------------

// The background dialog: a copy of the editor's background in before the show, the chosen one
// taken from BackImage after OK.
class IBackImageDialog : public IModalDialog {
public:
    virtual void SetBackImage(const TBackImage& background) = 0;
    virtual TBackImage& BackImage() = 0;
};

// The sender-block display settings: a copy of the block, the paper's font scale and the data
// format in before the show; the block to take from SenderRect after OK.
class ISenderSettingDialog : public IModalDialog {
public:
    virtual void SetSenderRect(const TSenderRect& block) = 0;
    virtual void SetScale(int scale) = 0;
    virtual void SetDataForm(const TDataFormSetting& format) = 0;
    virtual TSenderRect& SenderRect() = 0;
};

inline std::unique_ptr<IBackImageDialog> IEditorDialogs::BackImageDialog() { return nullptr; }
inline std::unique_ptr<ISenderSettingDialog> IEditorDialogs::SenderSettingDialog(
    std::function<void(TSenderRect&, std::int32_t, const TDataFormSetting&)>) {
    return nullptr;
}

}  // namespace qv
