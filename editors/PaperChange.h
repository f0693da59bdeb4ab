// The paper command ("用紙の設定"): the paper dialog of the editor in change mode, then the
// document moved onto the new paper. The free objects (in the design editor every object) are
// scaled to the new paper or pulled back onto it, the fixed frames return to the automatic layout
// at the paper's default positions, and the document is refilled and marked changed.
#pragma once

#include <cstdint>
#include <optional>

#include "editors/document/PrintDocument.h"

namespace qv {

class IEditorDialogs;
class IEditorPrinter;
class PrintDocument;
class TEditorWindow;

// What the paper dialog answered, in the document's terms.
struct PaperAnswer {
    std::int32_t paperId = 0;
    TPaperFormat format{};
    TPaperGrid grid{};
    bool noBarcode = false;
    std::uint8_t barcodeSize = 0;
    std::uint8_t displaySides = 0;
    std::uint8_t horizontal = 0;  // label editor
    TDesignPaper design{};        // design editor
};

enum class PaperChangeResult { Cancelled, Unchanged, Changed };

// The editor's paper dialog in change mode, set to the document's paper; none for Cancel.
std::optional<PaperAnswer> AskPaperChange(PrintDocument& doc, IEditorDialogs& dialogs);
// Moves the document onto the answered paper. Unchanged (nothing touched, not even Modified) when
// the paper, and in the address and label editors the sides shown, are the same.
PaperChangeResult ApplyPaperChange(PrintDocument& doc, const PaperAnswer& answer);
// The whole command.
PaperChangeResult ChangePaper(PrintDocument& doc, IEditorDialogs& dialogs);
// The command for a document read without its paper: a cancelled dialog closes the document, so
// that none stays open without a paper size.
PaperChangeResult ChangeMissingPaper(PrintDocument& doc, IEditorDialogs& dialogs);

// Moves every object of the list by the new paper: scaled by fx, fy (each coordinate rounded half
// away from zero), or moved back onto a paper of width x height (layout units) without resizing.
void ScaleObjects(const FrameRefs& objects, double fx, double fy);
void PullBackObjects(const FrameRefs& objects, int width, int height);

// The window's side: the printable area through printer (the program's printer when nullptr) and
// the paper command on actFormat.
void InstallPaperCommand(TEditorWindow& window, IEditorDialogs& dialogs, IEditorPrinter* printer = nullptr);

}  // namespace qv
