// TCanvas: the drawing surface of the print objects, with the system's drawing rules: fonts in
// device pixels (a negative height is the character height), reference points and escapement,
// vertical writing with "@" faces, per-character advances, pens, brushes, clipping and paths.
//
// Text is laid out here, once, from a metrics interface (the installed fonts, or fixed metrics in
// tests), and handed to the device as cells; the device is a display list or a QPainter.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

#include "platform/draw/DisplayList.h"
#include "platform/draw/DrawFont.h"
#include "platform/draw/TextMetrics.h"

class QPainter;
class QPaintDevice;

namespace qv {

struct DeviceCaps {
    int dpiX = 96;
    int dpiY = 96;
};
DeviceCaps CapsOf(const QPaintDevice& device);

class TCanvas {
public:
    TCanvas(DrawSink& sink, ITextMetrics& metrics, DeviceCaps caps = {});
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    const DeviceCaps& Caps() const { return caps_; }
    bool IsRaster() const { return sink_.IsRaster(); }
    ITextMetrics& Metrics() const { return metrics_; }
    // The device below, for drawing a recorded list onto it.
    DrawSink& Sink() const { return sink_; }

    // ---- font ----
    const AppFont& Font() const { return s_.font; }
    // Takes face, style, colour, direction and width; a font without a height takes its point size
    // at the canvas's pixels per inch.
    void SetFont(const AppFont& font);
    int FontHeight() const { return s_.font.height; }
    void SetFontHeight(int height);
    int FontSize() const;  // points
    void SetFontSize(int points);
    int PixelsPerInch() const { return s_.font.pixelsPerInch; }
    void SetPixelsPerInch(int ppi);  // keeps the height
    void SetFontColor(TColor color) { s_.font.color = color; }
    FontMetricsInfo FontMetrics() const;
    // Character width of the font relative to the face's own (1 when the font has no width set).
    double WidthRatio() const;

    // ---- drawing state ----
    TPen& Pen() { return s_.pen; }
    TBrush& Brush() { return s_.brush; }
    void SetTextAlign(unsigned align) { s_.textAlign = align; }
    unsigned TextAlign() const { return s_.textAlign; }
    void SetBkMode(int mode) { s_.bkMode = mode; }
    int BkMode() const { return s_.bkMode; }
    void SetBkColor(TColor color) { s_.bkColor = color; }
    void SetPolyFillMode(int mode) { s_.polyFillMode = mode; }
    QPoint PenPos() const { return pos_; }
    // Keeps and restores font, pen, brush, text state and clipping.
    void SaveDC();
    void RestoreDC();

    // ---- measuring (UTF-16 text) ----
    // Each unit's advance at the current width (the low half of a surrogate pair advances 0).
    std::vector<int> CharAdvances(std::u16string_view text) const;
    int TextWidth(std::u16string_view text) const;
    int TextHeight(std::u16string_view text) const;  // ascent + descent
    QSize TextExtent(std::u16string_view text) const;
    // How many units of text fit into maxExtent (a surrogate pair is never split), the extent of
    // the first i + 1 units in each dx[i], and the whole text's extent.
    void GetTextExtentExPoint(std::u16string_view text, int maxExtent, int* fit, std::vector<int>* dx, QSize* size) const;

    // ---- text output ----
    void TextOut(int x, int y, std::u16string_view text);
    // With dx, character i advances dx[i] (one entry per UTF-16 unit; a surrogate pair advances
    // by both of its entries). rect is the opaque or clip rectangle of ETO_OPAQUE and ETO_CLIPPED.
    void ExtTextOut(int x, int y, unsigned options, const QRect* rect, std::u16string_view text, const int* dx);
    // Draws text in rect by the DT_ format; returns the height of the text. DT_CALCRECT only
    // measures: rect's right and bottom become the text's extent.
    int DrawText(std::u16string_view text, QRect& rect, unsigned format);

    // ---- shapes ----
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polyline(const std::vector<QPoint>& points);
    void Polygon(const std::vector<QPoint>& points);
    void Rectangle(int left, int top, int right, int bottom);
    void RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    void Ellipse(int left, int top, int right, int bottom);
    void FillRect(const QRect& rect);  // with the brush, no outline
    void StretchDraw(const QRect& dest, const QImage& image);
    // A recorded list drawn into dest (unscaled when dest has the list's size, else stretched).
    void DrawList(const DisplayList& list, const QRect& dest);

    // ---- clipping ----
    std::optional<QRegion> ClipRegion() const { return s_.clip; }
    // The rectangle outside which nothing drawn now can show (the device's bounds and clip, and
    // the canvas's own clip); none when anything may, as on a recording without a clip. What is
    // larger than the screen is made only for this part of it.
    std::optional<QRect> VisibleRect() const;
    void SelectClipRgn(const std::optional<QRegion>& region);  // none: no clipping
    void IntersectClipRect(int left, int top, int right, int bottom);

    // ---- paths ----
    void BeginPath();
    void EndPath();
    void AbortPath();
    void CloseFigure();
    void PolyBezierTo(const std::vector<QPoint>& points);  // three points per curve
    void FlattenPath();
    // The path's points and their types (PT_MOVETO 6, PT_LINETO 2, PT_BEZIERTO 4, PT_CLOSEFIGURE 1).
    int GetPath(std::vector<QPoint>* points, std::vector<std::uint8_t>* types) const;
    void StrokePath();
    void FillPath();
    void StrokeAndFillPath();
    QRegion PathToRegion();
    void SelectClipPath(int mode);

private:
    struct State {
        AppFont font;
        TPen pen;
        TBrush brush;
        unsigned textAlign = 0;
        int bkMode = gdi::OPAQUE;
        TColor bkColor = kWhite;
        int polyFillMode = gdi::ALTERNATE;
        std::optional<QRegion> clip;
    };
    TextOp LayOut(int x, int y, std::u16string_view text, const int* dx) const;
    void EmitText(TextOp op, unsigned options, const QRect* rect);
    ShapeOp Shape(ShapeKind kind, const QRect& rect) const;
    void SetClip(std::optional<QRegion> clip);
    void AddPathPoint(QPoint p, std::uint8_t type);
    void EndPathUse();
    QPainterPath CurrentPath() const;

    DrawSink& sink_;
    ITextMetrics& metrics_;
    DeviceCaps caps_;
    State s_;
    std::vector<State> saved_;
    QPoint pos_;
    // the path
    bool inPath_ = false;
    bool figureOpen_ = false;
    QPoint figureStart_;
    std::vector<QPoint> pathPoints_;
    std::vector<std::uint8_t> pathTypes_;
};

// The system's wide text output with advances (the platform's NT path): ExtTextOut of count
// characters of text; true.
bool ExtTextOutWide(TCanvas& canvas, int x, int y, const int* advances, int count, const char16_t* text,
                    const QRect* clipRect, unsigned options);

// Sets the canvas font's character width to ratio x its current average width (half added,
// truncated); a ratio of 0 or 1 gives the face's own width.
void SetFontWidthRatio(TCanvas& canvas, double ratio);

// A canvas that draws on a QPainter with the installed fonts.
class PainterCanvas {
public:
    explicit PainterCanvas(QPainter& painter);
    TCanvas& Canvas() { return canvas_; }

private:
    PainterSink sink_;
    TCanvas canvas_;
};

}  // namespace qv
