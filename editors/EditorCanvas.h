// The canvas of the print editors: the white card pnlCard (a TPaintPanel) inside the scroll box
// sbxPreview, sized for the chosen zoom and centred or scrolled; what is painted on it and in which
// order; the grid and the printable-range outline; the zoom and grid choices with their settings;
// which fixed frames stand in the drawing order; and the half turn of a whole address layout that
// printing uses.
//
// The rules are free functions over the document (tests call them without a screen); TEditorCanvas
// is the thin part that holds the widgets of one editor window.
//
// Coordinates: layout rectangles in 1/96 inch; screen rectangles in pixels of pnlCard, the layout
// rectangle times the document's Zoom.
//
// ---- What mouse and keyboard editing use (TEditorCanvas) ----
//   LayoutToScreen                    layout units -> card pixels at the current zoom, rounded as the
//                                     objects round their own rectangles.
//   Zoom(), GridPitch(), SnapToGrid() the zoom, the grid spacing in card pixels, and whether moves
//                                     and resizes snap to the grid.
//   InvalidateRect(r)                 marks a card rectangle for repainting (several may be marked).
//   InvalidateObject(o)               marks an object's screen rectangle with its handles.
//   RepaintChanged()                  repaints the marked rectangles now and only them, selection
//                                     outlines and handles included.
//   InvalidateCard()                  the whole card at the next paint.
//   SetOutlines(rects)                the rubber band or the drag outlines drawn over the card;
//                                     marks the old and the new ones for repainting.
//   SyncViewRect()                    after the selection changed: the frame-choice list and the
//                                     object commands follow the current object.
//   Card()                            the pnlCard widget, for mouse and key events.
// Printing calls SetPrinting around a print run; the address editor's document hook turnLayout180
// is TurnLayout180.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QSize>

#include "editors/document/EditorSettings.h"
#include "editors/document/PrintDocument.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;

namespace qv {

class IniFile;
class TCanvas;
class TEditorWindow;
class TLimitedScrollBox;
class TPaintPanel;

// ---- tables ----

// The zoom choices in the order of the zoom lists; 0 is the whole paper.
inline constexpr std::array<double, 8> ZoomRatioTable = {0, 2.0, 1.75, 1.5, 1.25, 1.0, 0.75, 0.5};
// Grid spacing in card pixels by grid kind (0 none, 1 small, 2 normal, 3 big): the grid does not
// follow the zoom.
inline constexpr std::array<int, 4> GridPitchTable = {0, 15, 25, 35};
// The items of the zoom combo boxes (UTF-8).
extern const std::array<const char*, 8> kRatioCaptions;

// ---- view settings ----

struct ViewSettings {
    int ratio = 0;  // 0-7
    bool printRange = true;
    int grid = 0;  // 0-3
    bool adjustGrid = false;
};
// Ratio from the editor's own section, the others from its view section (the design editor shares
// the address editor's). A stored ratio outside 0-7 or grid outside 0-3 reads as 0.
ViewSettings ReadViewSettings(const IniFile& ini, EditorIdentity id);
void WriteViewSettings(IniFile& ini, EditorIdentity id, const ViewSettings& settings);

// ---- laying out the card ----

struct CardLayoutInput {
    QSize box;            // the scroll box's outer size
    int ratioIndex = 0;   // the checked zoom choice
    double zoom = 0;      // the document's present Zoom
    QSize page;           // layout units: the paper, or the printer's page while the preview shows
    QSize spacer;         // the spacer's present size
    int hBarHeight = 0;   // height of a horizontal scroll bar
    int vBarWidth = 0;    // width of a vertical scroll bar
    QPoint scroll;        // present scroll positions
};
struct CardLayout {
    bool shown = false;   // false for a page of no size: nothing is laid out, Zoom stays
    double zoom = 0;
    QRect spacer;         // in the scroll box's client area
    QRect card;
    bool hScroll = false, vScroll = false;
    QSize client;         // the client area left beside the scroll bars
};
CardLayout LayOutCard(const CardLayoutInput& in);

// The printer's physical page in layout units (each side rounded half away from zero); the page
// the preview lays out.
QSize PrinterPageSize(int deviceWidth, int deviceHeight, int dpiX, int dpiY);

// "  表示： n%" with the zoom in percent rounded half away from zero (UTF-8).
std::string ZoomStatusText(double zoom);

struct GridSteps {
    int pitch = 0, columns = 0, rows = 0;
};
// The grid of kind on a card; none (all 0) for kind 0 or outside 1-3.
GridSteps GridFor(int kind, QSize card);

// Each side of the printable rectangle times zoom, truncated toward zero.
TRect PrintableScreenRect(const TRect& printable, double zoom);

// The eight 7 x 7 handles of a screen rectangle: left column top, middle, bottom; top middle; right
// column top, middle, bottom; bottom middle.
std::array<QRect, 8> HandleRects(const TRect& screen);
// Objects that size themselves get hollow handles: the barcode and the QR code (the design editor
// has only the QR code).
bool HasHollowHandles(EditorKind editor, const TDrawRect& object);

// ---- painting ----

struct CardPaint {
    QSize card;
    GridSteps grid;              // pitch 0: no grid
    bool printRange = false;     // the outline is wanted and a printer is installed
    TRect printableScreen;
    const QImage* paperPicture = nullptr;  // the address editor's paper at card size
    const std::vector<TRect>* outlines = nullptr;  // the rubber band or the drag outlines
};
// Paints the card in its order: the print preview's page, or the paper picture (not on the back of
// an envelope) or the design's background; the border; the objects from the back to the front;
// the grid; the selection outlines (XOR, on a raster canvas only) and handles; the printable range;
// last the rubber band or the drag outlines (white dotted XOR), which lie over everything.
void PaintCard(TCanvas& canvas, PrintDocument& doc, const CardPaint& paint);

// ---- the fixed frames in the drawing order ----

// The document's placeFixedFrames hook: takes the set being left out of ZOrderList, gives the new
// set the paper's writing direction and puts its shown frames in front, checking the barcode
// against the paper's NoBarcode and BarcodeSize.
void PlaceFixedFrames(PrintDocument& doc, const FrameRefs& oldSet);

// Turns every object of the address layout by half a turn on the paper (printing does it before and
// after it renders; twice restores the layout). A straight line keeps its diagonal: a half turn
// maps each diagonal onto itself.
void TurnLayout180(PrintDocument& doc);

// ---- the widgets ----

class TEditorCanvas : public QObject {
    Q_OBJECT
public:
    explicit TEditorCanvas(TEditorWindow& window);

    // sbxPreviewResize: lays the card out for the chosen zoom.
    void LayOut();
    // The zoom choice of the combo box or the menu (index into ZoomRatioTable); the checked one
    // changes nothing, another scrolls back to the top-left corner.
    void ChooseRatio(int index);
    int RatioIndex() const { return ratioIndex_; }
    // The grid choice (0-3).
    void ChooseGrid(int kind);
    int GridKind() const { return gridKind_; }
    int GridPitch() const { return grid_.pitch; }
    bool SnapToGrid() const;
    bool PrintRangeShown() const;

    double Zoom() const;
    QPoint LayoutToScreen(TPoint p) const;
    QRect LayoutToScreen(const TRect& r) const;

    void InvalidateRect(const QRect& screen);
    void InvalidateObject(const TDrawRect& object);
    void InvalidateCard();
    void RepaintChanged();
    void SetOutlines(std::vector<TRect> outlines);

    // The frame-choice list.
    void RebuildViewRectList();
    void SyncViewRect();
    void ViewRectClick(int index);
    void UpdateObjectActions();

    // While a print run is in progress the card paints nothing; the next invalidation paints.
    void SetPrinting(bool printing) { printing_ = printing; }

    TPaintPanel* Card() const { return card_; }
    TLimitedScrollBox* ScrollBox() const { return box_; }
    // The picture the card shows (the back buffer), as the last paint left it.
    const QImage& BackBuffer() const;
    // Renders the card's region into the back buffer now (what the card's paint does first).
    void Render(const QRegion& region);

    ViewSettings Settings() const;
    void ApplySettings(const ViewSettings& settings);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FindOrMakeControls();
    void InstallHooks();
    void SetRatioChecks(int index);
    void UpdateZoomStatus();
    void HideCard();
    void UpdatePaperPicture(QSize card);
    void QueueRefresh();
    void RebuildViewRectListWidget();

    TEditorWindow& window_;
    PrintDocument& doc_;
    TLimitedScrollBox* box_ = nullptr;
    QFrame* spacer_ = nullptr;
    TPaintPanel* card_ = nullptr;
    QComboBox* cbxRatio_ = nullptr;
    QComboBox* cbxRatio2_ = nullptr;
    QComboBox* cbxViewRect_ = nullptr;
    QLabel* status_ = nullptr;
    std::array<QAction*, 8> ratioItems_{};
    std::array<QAction*, 4> gridItems_{};
    QAction* actGrid_ = nullptr;
    QAction* actPrintRange_ = nullptr;
    QAction* actAdjustGrid_ = nullptr;

    int ratioIndex_ = 0;
    int gridKind_ = 0;
    GridSteps grid_;
    TRect printableScreen_;
    QSize cardSize_;
    bool resizing_ = false;
    bool printing_ = false;
    bool syncing_ = false;
    bool refreshQueued_ = false;
    QRegion dirty_;
    std::vector<TRect> outlines_;
    QImage paperPicture_;
    QSize paperPictureFor_;
};

// Puts the canvas into an editor window (once, at the end of its construction) and returns it.
TEditorCanvas* InstallCanvas(TEditorWindow& window);
// The canvas of a window; nullptr before InstallCanvas.
TEditorCanvas* CanvasOf(const TEditorWindow& window);

}  // namespace qv
