// The base of every object on a print layout: its three rectangles (layout in 1/96 inch, screen,
// printer) and how they follow from each other, zoom, clipping, visibility, the hit zones and
// cursors of the editors, the base stream and the kind codes; with the unit's text helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <Qt>

#include "platform/stream/LayoutStream.h"

namespace qv {

class TCanvas;

// The version of the layout stream being read (set by whoever reads; PrintFileVersion for what
// the running program wrote itself), and the paper size by which text objects scale their fonts
// (1480 = a postcard). Both 0 at start. The print objects call the paper scale PaperScale, the
// editors gPaperScale: one value under both names.
extern int LoadedFileVersion;
extern int gPaperScale;
inline int& PaperScale = gPaperScale;
constexpr int PrintFileVersion = 600;

// Sets both for a scope and puts the previous values back (tests, snapshot reading).
class ScopedLayoutGlobals {
public:
    ScopedLayoutGlobals(int fileVersion, int paperScale);
    ~ScopedLayoutGlobals();
    ScopedLayoutGlobals(const ScopedLayoutGlobals&) = delete;
    ScopedLayoutGlobals& operator=(const ScopedLayoutGlobals&) = delete;

private:
    int version_, scale_;
};

enum TDrawRectKind : std::uint8_t {
    dkPos = 0,
    dkAddress = 1,
    dkName = 2,
    dkSenderPos = 4,
    dkSenderAddress = 5,
    dkSenderName = 6,
    dkAddition = 8,
    dkBarcode = 9,
    dkIllust = 10,
    dkWord = 11,
    dkFigure = 12,
    dkQRCode = 13,
    dkSender = 14,
};

// Hit zones: the horizontal one in the low byte, the vertical one in the high byte.
enum : std::uint8_t { kZoneLeft = 0, kZoneRight = 1, kZoneTop = 2, kZoneBottom = 3, kZoneMiddle = 4, kZoneElsewhere = 5 };

class TDrawRect : public IStreamSnapshot {
public:
    TDrawRect() = default;
    ~TDrawRect() override = default;

    // Takes the layout rectangle (through SetLayoutRect) and the visibility.
    virtual void Assign(const TDrawRect& source);
    virtual void SetZoom(double zoom);
    double Zoom() const { return zoom_; }
    virtual TRect GetLayoutRect() const { return layoutRect_; }
    virtual void SetLayoutRect(const TRect& rect);
    virtual TRect GetScreenRect() const { return screenRect_; }
    virtual void SetScreenRect(const TRect& rect);
    TRect PrinterRect() const { return printerRect_; }
    virtual void SetClipSide(std::uint8_t side) { clipSide_ = side; }
    std::uint8_t ClipSide() const { return clipSide_; }
    virtual void SetClipPos(int pos) { clipPos_ = pos; }
    int ClipPos() const { return clipPos_; }
    std::uint8_t Visible() const { return visible_; }
    void SetVisible(std::uint8_t visible) { visible_ = visible; }

    virtual std::uint8_t GetKind() const = 0;
    virtual void DrawScreen(TCanvas& canvas, int dx, int dy) = 0;
    virtual void DrawPrinter(TCanvas& canvas, int dx, int dy) = 0;
    // The printer rectangle from the layout rectangle at the current printer's resolution, moved by
    // offset (0.1 mm) and, unless keepPhysicalOffset, by minus the printer's physical offsets.
    virtual void CalcPrinterRect(TPoint offset, bool keepPhysicalOffset);
    virtual void Prepare(bool force) {}

    // The object's own stream. Reading follows LoadedFileVersion; a stream that ends early or is
    // damaged throws LayoutStreamError and leaves the object as it was.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const override;

    virtual bool ContainsPoint(int x, int y) const;
    virtual Qt::CursorShape GetCursor(int x, int y) const;
    virtual std::uint16_t GetHitZone(int x, int y) const;

    // The object's name in messages about its stream.
    virtual std::string KindName() const { return "描画オブジェクト"; }

protected:
    // Subclasses read and write the base first and their own fields after it.
    virtual void ReadFields(StreamReader& reader);
    virtual void WriteFields(StreamWriter& writer) const;

private:
    void UpdateScreenRect();

    TRect layoutRect_, screenRect_, printerRect_;
    double zoom_ = 1.0;
    int clipPos_ = 0;
    std::uint8_t clipSide_ = 0;
    std::uint8_t visible_ = 1;
};

// Blank normalisation of personal names: the first full-width blank becomes a half-width one, and
// the blanks after the first half-width blank are dropped; a name without blanks gets one in front.
std::u16string NormalizeNameBlank(std::u16string_view name);
// Keeps in text the longest head that fits maxWidth pixels in the canvas font (never half a
// surrogate pair) and moves the remainder to rest.
void SplitTextAtWidth(TCanvas& canvas, std::u16string& text, int maxWidth, std::u16string& rest);
// Width of text in the canvas font; 0 for an empty text.
int WideTextWidth(const TCanvas& canvas, std::u16string_view text);

}  // namespace qv
