// The editor commands that add texts, figures and QR codes and change their content, switch the
// customer barcode and the additional items on and off, set fonts, the layout details and the data
// format, the display settings of pictures and texts, and give pictures back their natural size.
// Each works on the document and its dialogs; every undoable command leaves one step in the
// history, and a command that changes nothing leaves none.
#pragma once

#include <functional>
#include <string>

#include "printdialogs/core/EditorContracts.h"
#include "editors/NewObjectPlacement.h"
#include "editors/document/PrintDocument.h"

namespace qv {

class TEditorWindow;

// What the window around the document adds: the grid state, the frame-choice list's chosen entry,
// the repaint and the caption. Unset members do nothing (no grid).
struct ObjectCommandView {
    std::function<GridSnap()> grid;
    // The frame-choice list shows this entry of PrintDocument::ViewRectList.
    std::function<void(int)> chooseViewRect;
    // The frame-choice list follows the selection.
    std::function<void()> syncViewRect;
    std::function<void()> repaint;
    // The document's caption changed.
    std::function<void()> captionChanged;
    // Design editor: the sender block went back to whole-block handling.
    std::function<void()> senderBlockWhole;
};

class ObjectCommands {
public:
    ObjectCommands(PrintDocument& doc, IEditorDialogs& dialogs, ObjectCommandView view = {});

    // ---- free objects ----
    // Adds a text (edit false) or edits the current one.
    void Word(bool edit);
    void Figure(bool edit);
    void QRCode(bool edit);

    // ---- fixed frames ----
    // The address editor's customer barcode.
    void BarcodeSet();
    bool BarcodeSetEnabled() const;
    // The label and card editor's additional items (and, for labels, the barcode).
    void AdditionSet();
    // Each records its change into the document's UndoGroup; true when something changed.
    bool ApplyBarcodeSetting(TBarcodeRect& frame, bool shown, int sizeIndex);
    bool ApplyAdditionItem(TAdditionRect& item, bool shown, int kind, const std::string& text);
    // Puts a frame on the paper (front, selected) or takes it off as its print flag changes.
    void UpdateFramePlacement(TDrawRect& frame, bool shown, bool wasShown);
    // Puts a frame on or off the paper as its print flag says; true when its placement changed.
    bool SyncFramePlacement(TDrawRect& frame);

    // ---- font, layout details, data format ----
    void Font();
    bool FontEnabled() const;
    void Detail();
    void DataForm();

    // ---- display settings and natural size ----
    void IllustSet();
    void WordSet();
    void IllustNaturalSize();

    // The current object; nullptr when none.
    TDrawRect* Current() const;

private:
    // Start of a command that may place frames: the first one placed empties the selection.
    void BeginPlacement() { placedFirst_ = false; }
    void NewGroup(std::uint8_t kind);
    void StoreSelection(int state);
    // Records object's state before into UndoGroup; returns the item's index.
    int RecordBefore(const TDrawRect& object, int listIndex);
    void RecordAfter(int item, const TDrawRect& object);
    // change applied to object, its states before and after recorded into UndoGroup.
    template <class F>
    void Change(TDrawRect& object, int listIndex, F&& change) {
        const int item = RecordBefore(object, listIndex);
        change();
        RecordAfter(item, object);
    }
    // Selection after, history, modified, caption, repaint.
    void Finish();
    void MarkModified();
    void Repaint();
    // The frames filled again, the document modified and repainted (no history step).
    void FramesChanged();

    int ZIndex(const TDrawRect* object) const;
    int FixedIndex(const TDrawRect* object) const;
    // The index in the object's own list (its kind's list, FixedFrames, -1 for the sender block).
    int ListIndex(const TDrawRect* object) const;

    // A new free object's entry in the frame-choice list: before the first entry of a later kind.
    void InsertViewEntry(const std::string& caption, TDrawRect* object);
    void AfterAdd(TDrawRect& object, int listIndex);
    // An edit command's start: the current object of kind T (nullptr when it is another), its state
    // recorded in a new change group, and the selection stored.
    template <class T>
    T* StartEdit();
    // A command that adds (edit false: a new change group) or edits the current object of kind T
    // (current; false when the current object is of another kind).
    template <class T>
    bool StartCommand(bool edit, T*& current);
    // The dialog's answer: false, and the change group dropped, when it was cancelled.
    template <class Dialog>
    bool Confirmed(Dialog& dialog);
    // change applied to every other selected object of kind T, each recorded.
    template <class T, class F>
    void ForOthersSelected(const T* current, F&& change);
    // A new free object goes to the end of its kind's list and becomes the selection.
    template <class T>
    void AddFree(std::unique_ptr<T> object, std::vector<std::unique_ptr<T>>& list);
    void WholeSenderBlock();
    // The current object takes the dialog's copy and keeps its top-left corner.
    void PutBack(TDrawRect& object, const TDrawRect& copy);
    void RefillFrames();
    // A fixed frame's change begun: its state recorded (into a new change group when none is open),
    // its placement and print flag set; returns the record's index.
    int BeginFrameChange(TDrawRect& frame, bool shown, bool wasShown);
    // After fixed frames came or went: frames, frame-choice list, history step.
    void FinishFrames();
    void RelayoutAfterPlacement();
    void DetailSender();
    void DataFormSender();

    PrintDocument& doc_;
    IEditorDialogs& dialogs_;
    ObjectCommandView view_;
    bool placedFirst_ = false;
};

// Texts turn about their top-left corner: width and height exchanged.
TRect TurnedRect(const TRect& rect);
// Natural size of a picture at its resolution (0 counts as 72 dpi), shrunk to fit the usable
// part of the paper; top-left corner raised to 0.
TRect NaturalPictureRect(const TRect& old, int pixelWidth, int pixelHeight, int resolution, const TRect& printable,
                         int paperWidth, int paperHeight);

// What the layout-detail and data-format dialogs show when the address or label editor opens them
// on doc (its frames' flags, its paper, its record), and the additional-item dialog the label and
// card editors open (their items, their paper, the labels' barcode).
void ShowLayoutDetail(const PrintDocument& doc, ILayoutDetailDialog& dialog);
void ShowDataFormat(const PrintDocument& doc, IDataFormDialog& dialog);
void ShowAdditionInfo(const PrintDocument& doc, IAdditionInfoDialog& dialog);

// Hooks the commands up to the window's actions (the grid from its grid actions, repaint,
// caption and frame-choice list from its widgets).
void InstallObjectCommands(TEditorWindow& window, IEditorDialogs& dialogs);

}  // namespace qv
