// The document of a print layout editor, free of widgets: the paper, the two sets of fixed frames
// (address and label editors), the free objects, the drawing order, the selection, the data-format
// record, the default objects, the undo history and the flags, and the operations that empty a
// document, set up a new one and switch the set of fixed frames. The three editor windows are thin
// shells over one of these; what the paper choice, the fills and the canvas add is reached through
// the hooks, so that a document works (and is tested) without them.
//
// Units: layout rectangles in 1/96 inch ("layout units"), paper sizes in 0.1 mm.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/stream/DataFormSetting.h"
#include "platform/stream/Dib.h"
#include "editors/document/EditorObjects.h"
#include "editors/document/EditorPaper.h"
#include "printmodel/MetafileEx.h"
#include "printmodel/PrtInfo.h"
#include "printmodel/UndoList.h"
#include "editors/document/CellGrid.h"

class QWidget;

namespace qv {

enum class EditorKind : std::uint8_t { Address, Label, Design };
// LabelMode of the label editor.
enum : std::uint8_t { kLabelModeLabel = 1, kLabelModeCard = 2 };

enum class DocumentState : std::uint8_t { NoDocument, Document, Preview };

// The classes a fixed frame is made of.
enum class FrameClass : std::uint8_t { Pos, Address, Corp, Name, Addition, Barcode };

// One fixed frame as its editor makes it: class, sender flag, caption in the frame-choice list
// and, for contact items, the item code.
struct FixedFrameDef {
    FrameClass cls;
    bool sender;
    const char* caption;  // UTF-8
    std::uint8_t itemCode;
};

// The fixed frames of an editor, in set (and file) order: the auto-layout set first.
const std::vector<FixedFrameDef>& AutoFrameDefs(EditorKind kind, std::uint8_t labelMode);
const std::vector<FixedFrameDef>& ManualFrameDefs(EditorKind kind, std::uint8_t labelMode);

using OwnedFrames = std::vector<std::unique_ptr<TDrawRect>>;
using FrameRefs = std::vector<TDrawRect*>;

class PrintDocument;

// What other parts of the editor do when the document is set up or emptied. Unset hooks do
// nothing, but for UpdatePrintableRect, whose default is the whole paper.
struct DocumentHooks {
    std::function<void(PrintDocument&)> updatePrintableRect;
    // The refill of the frames from the address book and the sender after New.
    std::function<void(PrintDocument&)> fillFrames;
    std::function<void(PrintDocument&)> rebuildViewRectList;
    std::function<void(PrintDocument&)> updateObjectActions;
    std::function<void(PrintDocument&)> layoutView;
    // Takes the set being left (old) out of ZOrderList and places the new set's printed frames.
    std::function<void(PrintDocument&, const FrameRefs& oldSet)> placeFixedFrames;
    // Printing: one entry (RecNo) into the addressee frames; the sender frames, true when that
    // fill placed or took out frames so that the undo history must be cleared; the half turn of
    // every placed object within the paper; the sender the label editor's sender side prints.
    std::function<void(PrintDocument&, std::int32_t recNo)> fillAddressFrames;
    std::function<bool(PrintDocument&)> fillSenderFrames;
    std::function<void(PrintDocument&)> turnLayout180;
    std::function<std::int32_t(const PrintDocument&)> senderNo;
    // The paper command, run after reading a file whose paper no longer exists.
    std::function<void(PrintDocument&)> changePaper;
};

class PrintDocument {
public:
    // The address and design editors make their frames here; the label editor once its mode is
    // known (CreateFixedFrames).
    explicit PrintDocument(EditorKind kind);
    ~PrintDocument();
    PrintDocument(const PrintDocument&) = delete;
    PrintDocument& operator=(const PrintDocument&) = delete;

    EditorKind Kind() const { return kind_; }
    // Label editor: LabelMode, then the frames (once).
    void SetLabelMode(std::uint8_t mode) { LabelMode = mode; }
    void CreateFixedFrames();
    bool IsCard() const { return kind_ == EditorKind::Label && LabelMode == kLabelModeCard; }
    // 0 postcard .. 3 card as the editor knows it: the paper's kind, the design editor 0.
    std::uint8_t PaperKind() const;

    // ---- members ----
    std::unique_ptr<TPrinterInfo> PrinterInfo;  // nullptr when no printer is installed
    std::filesystem::path FileName;
    std::vector<std::filesystem::path> RecentFiles;
    std::uint8_t LabelMode = kLabelModeLabel;
    std::int32_t PaperId = 0;
    TPaperFormat PaperFormat{};
    TPaperGrid PaperGrid{};
    TDesignPaper DesignPaper{};
    std::int32_t PaperPixelWidth = 0, PaperPixelHeight = 0;
    std::optional<Dib> PaperImage;
    std::optional<Dib> PaperScreenImage;
    std::uint8_t Horizontal = 0;
    double Zoom = 0;
    TRect PrintableRect{};
    OwnedFrames AutoFrames, ManualFrames;
    FrameRefs FixedFrames;
    std::uint8_t ManualLayout = 0;
    std::uint8_t DisplaySides = 0;
    std::uint8_t NoBarcode = 0;
    std::uint8_t BarcodeSize = 0;
    std::vector<std::unique_ptr<TIllustRect>> IllustList;
    std::vector<std::unique_ptr<TWordRect>> WordList;
    std::vector<std::unique_ptr<TFigureRect>> FigureList;
    std::vector<std::unique_ptr<TQRCodeRect>> QRCodeList;
    std::unique_ptr<TBackImage> BackImage;     // design editor; always there
    std::unique_ptr<TSenderRect> SenderBlock;  // design editor; nullptr when the design has none
    FrameRefs ZOrderList;                      // index 0 frontmost; owns nothing
    FrameRefs Selection;
    std::int32_t SelectionIndex = -1;
    TDataFormSetting DataFormSetting;
    std::unique_ptr<TWordRect> DefaultWord;
    std::unique_ptr<TFigureRect> DefaultFigure;
    std::unique_ptr<TSenderRect> DefaultSender;  // design editor
    bool DefaultsChanged = false;
    TUndoList UndoHistory;
    std::unique_ptr<TUndoDatas> UndoGroup;
    std::unique_ptr<TMetafileEx> PreviewMetafile;
    bool LayoutReady = false;
    bool Modified = false;
    bool Loading = false;
    bool FilesChanged = false;

    // The frame-choice list (rebuilt by the canvas; emptying resets it to "なし"): caption
    // (CP932) and object (nullptr for "なし").
    struct ViewRectEntry {
        std::string caption;
        TDrawRect* object;
    };
    std::vector<ViewRectEntry> ViewRectList;
    // Checked state of the sender command.
    bool SenderChecked = false;
    // The window's title (CP932).
    std::string Caption;
    // Owner of the document's messages.
    QWidget* MessageOwner = nullptr;

    DocumentHooks Hooks;
    // Undo and redo: the data frames are filled again after a replay that asks for it; a history
    // clear asked for during a replay waits until the replay is over.
    bool RefillPending = false;
    bool Replaying = false;
    bool HistoryClearPending = false;

    // Printing: the print wizard's choices, the sheet grid and the preview's pages.
    std::vector<std::int32_t> PrintRecNos;
    TPoint PrintOffset{};           // 0.1 mm
    std::int32_t FlapLength = 0;    // 0.1 mm, envelopes
    bool PrintUpsideDown = false;   // envelopes
    std::int32_t StartCell = 0;     // 1-based
    std::int32_t CopiesPerRecord = 0;
    bool PrintLimitedPrinter = false;
    bool ReopenPrintWizard = false;
    TCellGrid PrintGrid{};          // 96 dpi for the preview, printer pixels during a job
    int PreviewPageCount = 0, PreviewPage = 0;
    // Address-book and sender fill: RecNo of the sender shown (0 none chosen); lives as long as the editor.
    std::int32_t SenderNo = 0;

    // ---- fixed frames ----
    // Caption (CP932) of a fixed frame; empty for any other object.
    std::string FrameCaption(const TDrawRect* frame) const;
    // The frame of the auto (manual) set at index, as its class; nullptr when it is another.
    template <class T>
    T* AutoFrame(std::size_t index) const {
        return index < AutoFrames.size() ? dynamic_cast<T*>(AutoFrames[index].get()) : nullptr;
    }
    template <class T>
    T* ManualFrame(std::size_t index) const {
        return index < ManualFrames.size() ? dynamic_cast<T*>(ManualFrames[index].get()) : nullptr;
    }
    // The barcode of a set; nullptr for cards and the design editor.
    TBarcodeRect* Barcode(bool manual) const;
    // Hands the data-format record's size steps, ratios and vertical-digit flag to the fixed
    // frames (after New and after reading).
    void ApplyDataFormToFrames();

    // ---- operations ----
    // Empties the document; PaperId, PaperFormat, PaperGrid, DesignPaper and FileName stay.
    void ClearLayout();
    // Sets up a new document for the paper already copied in (and, in the address editor, after
    // SetManualLayout(0) under Loading). A paper picture that cannot be loaded is reported and
    // left out. True.
    bool InitNewLayout();
    // Switches the active set of fixed frames (0 auto, 1 manual).
    void SetManualLayout(std::uint8_t value);

    // ---- state ----
    DocumentState State() const;
    // "宛名印刷", "ラベル印刷", "名刺印刷" or "文面印刷" (CP932).
    std::string EditorTitle() const;
    // Back to no document: emptied, not ready, the editor's bare title.
    void CloseDocument();
    // New, Open, Save and Save As do nothing while the preview is shown.
    bool FileCommandsEnabled() const { return State() != DocumentState::Preview; }

    // ---- free objects ----
    // Every free object (pictures, texts, figures, QR codes) in list order.
    FrameRefs FreeObjects() const;
    // The current object of the selection; nullptr when none is current.
    TDrawRect* CurrentObject() const;

    // ---- paper change and print-data files ----
    // Loads the paper picture the paper record names, or frees it, as New does.
    void TakePaperPicture() { LoadPaperPicture(); }

private:
    void MakeFrames();
    void ClearFreeObjects();
    void ResetViewRectList();
    void LoadPaperPicture();
    static void Run(const std::function<void(PrintDocument&)>& hook, PrintDocument& doc) {
        if (hook) hook(doc);
    }

    EditorKind kind_;
    std::vector<std::string> autoCaptions_, manualCaptions_;
};

}  // namespace qv
