// The base of the print texts (postal code, address, name, company line, additional item, free
// text): a font, its height scaled to the paper, the writing direction and the 180-degree turn, and
// the content cached as a recorded picture at the current printer's resolution. Layout runs only
// when the cache is invalid; the screen stretches the picture and the printer draws it unchanged.
#pragma once

#include <cstdint>
#include <string_view>

#include <QRect>

#include "platform/draw/DrawFont.h"
#include "printmodel/DrawRect.h"
#include "printmodel/MetafileEx.h"

namespace qv {

class ITextMetrics;
class DisplayList;

// The fixed sizes of the free texts, in points; entry n is FontSizeTable[n - 1].
inline constexpr int FontSizeTable[27] = {7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                          21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 36, 48, 72};

// The character heights (pixels at 96 dpi for a postcard, negative) of the objects by row and size
// step 1..5; the postal-code rows have one value for every step.
enum class FontRow { PosAddressee, PosSender, Address, AddressSender, Name, NameSender, Addition };
int DefaultFontHeight(FontRow row, int step);

// How the cached pictures measure text: the installed fonts unless a scope installs others (tests).
ITextMetrics& MetaRectMetrics();
class ScopedMetaRectMetrics {
public:
    explicit ScopedMetaRectMetrics(ITextMetrics& metrics);
    ~ScopedMetaRectMetrics();
    ScopedMetaRectMetrics(const ScopedMetaRectMetrics&) = delete;
    ScopedMetaRectMetrics& operator=(const ScopedMetaRectMetrics&) = delete;

private:
    ITextMetrics* previous_;
};

// Draws a recorded list onto a canvas's device, scaled from the list's size into dest, inside
// the canvas's clipping.
void PlayListOn(TCanvas& canvas, const DisplayList& list, const QRect& dest);

class TMetaRect : public TDrawRect {
public:
    TMetaRect();

    void Assign(const TDrawRect& source) override;
    void SetLayoutRect(const TRect& rect) override;
    void SetScreenRect(const TRect& rect) override;
    void SetClipSide(std::uint8_t side) override;
    void SetClipPos(int pos) override;
    void DrawScreen(TCanvas& canvas, int dx, int dy) override;
    void DrawPrinter(TCanvas& canvas, int dx, int dy) override;
    void Prepare(bool force) override;

    // Draws the content; size is the object's size in device pixels.
    virtual void Render(TCanvas& canvas, TPoint size) = 0;
    virtual void SetFont(const AppFont& font);
    virtual void SetHorizontal(std::uint8_t horizontal);
    virtual void SetScale(int scale);
    virtual void ClearContents();
    virtual void RecalcFontHeight();
    void SetFontSizeIndex(int index);
    void SetUpsideDown(std::uint8_t upsideDown);

    const AppFont& Font() const { return font_; }
    int BaseFontHeight() const { return baseFontHeight_; }
    void SetBaseFontHeight(int height) { baseFontHeight_ = height; }
    int FontHeight() const { return fontHeight_; }
    std::uint8_t Horizontal() const { return horizontal_; }
    std::uint8_t UpsideDown() const { return upsideDown_; }
    int FontSizeIndex() const { return fontSizeIndex_; }
    bool Valid() const { return valid_ != 0; }
    const TMetafileEx& Metafile() const { return metafile_; }

    // Scales the canvas font by available / needed (shrinking only unless allowGrow); false, with
    // the font unchanged, when the text would vanish. A needed size of 0 keeps the font.
    static bool FitFont(TCanvas& canvas, int available, int needed, bool allowGrow);

protected:
    void ReadFields(StreamReader& reader) override;
    void WriteFields(StreamWriter& writer) const override;
    void Invalidate() { valid_ = 0; }
    // The canvas takes the object's font (in the given direction) at the device font height.
    void TakeDeviceFont(TCanvas& canvas, const AppFont& font) const;
    // Text at (x, y), or turned by 180 degrees at (size - x, size - y) when the object is upside down.
    void DrawTextAt(TCanvas& canvas, TPoint size, int x, int y, std::u16string_view text, const int* advances = nullptr) const;
    // What a text object lays its lines out in: the writing direction, the object's font turned
    // that way, the margins, and the room along and across the lines inside them.
    struct TTextFrame {
        bool horizontal;
        AppFont font;
        int mx, my;
        int along, across;
    };
    TTextFrame TextFrame(const TCanvas& canvas, TPoint size) const;
    // Margins of the frame: 4 pixels at 96 dpi.
    static int MarginX(const TCanvas& canvas);
    static int MarginY(const TCanvas& canvas);

    int fontSizeIndex_ = 0;

private:
    TMetafileEx metafile_{0, 0};
    std::uint8_t valid_ = 0;
    AppFont font_;
    int baseFontHeight_ = 0;
    int fontHeight_ = 0;
    std::uint8_t horizontal_ = 0;
    std::uint8_t upsideDown_ = 0;
};

}  // namespace qv
