/*
 * Keeps an object's layout, screen and printer rectangles in step, and gives the editors their hit
 * zones and cursors. Layout and screen follow from each other through the zoom, whichever is set;
 * the printer rectangle is worked out from the layout on request. Loading and saving run through
 * the virtual ReadFields and WriteFields, with LoadedFileVersion deciding which fields a stream
 * holds. Two text helpers for names and line splitting stand at the end.
 */
#include "printmodel/DrawRect.h"

#include <vector>

#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/PrinterMetrics.h"

namespace qv {

int LoadedFileVersion = 0;
int gPaperScale = 0;

// The old values are taken in the initialisers, before the body overwrites them; the destructor
// puts them back also when an exception leaves the scope.
ScopedLayoutGlobals::ScopedLayoutGlobals(int fileVersion, int paperScale) : version_(LoadedFileVersion), scale_(gPaperScale) {
    LoadedFileVersion = fileVersion;
    gPaperScale = paperScale;
}

ScopedLayoutGlobals::~ScopedLayoutGlobals() {
    LoadedFileVersion = version_;
    gPaperScale = scale_;
}

namespace {


// The zone of v against the edges low and high (high exclusive), as the editors test it: the low
// edge first, then the middle, then the high edge, each within 3 pixels.
std::uint8_t Zone(int v, int low, int high, std::uint8_t lowZone, std::uint8_t highZone) {
    // For edges 10 and 110 the zones are 7 to 13, 57 to 63 and 106 to 112, the last one around
    // pixel 109 because high is exclusive. On a very small object they overlap and the order of
    // the tests decides.
    const int middle = low + (high - low) / 2;
    if (v >= low - 3 && v <= low + 3) return lowZone;
    if (v >= middle - 3 && v <= middle + 3) return kZoneMiddle;
    if (v >= high - 1 - 3 && v <= high - 1 + 3) return highZone;
    return kZoneElsewhere;
}

}  // namespace

void TDrawRect::Assign(const TDrawRect& source) {
    SetLayoutRect(source.layoutRect_);  // the source's own rectangle, whatever its getter reports
    visible_ = source.visible_;
}

void TDrawRect::UpdateScreenRect() {
    // Each edge is rounded by itself, so objects that share a layout edge share the screen edge
    // too. The width may differ by a pixel from the scaled width: 1 to 2 at zoom 1.5 becomes 2 to
    // 3.
    screenRect_ = {RoundHalfAwayInt(layoutRect_.Left * (long double)zoom_), RoundHalfAwayInt(layoutRect_.Top * (long double)zoom_),
                   RoundHalfAwayInt(layoutRect_.Right * (long double)zoom_), RoundHalfAwayInt(layoutRect_.Bottom * (long double)zoom_)};
}

void TDrawRect::SetZoom(double zoom) {
    zoom_ = zoom;
    // A zoom of 0 is stored, but the screen rectangle stays as it was.
    if (zoom != 0) UpdateScreenRect();
}

void TDrawRect::SetLayoutRect(const TRect& rect) {
    layoutRect_ = rect;
    UpdateScreenRect();
}

void TDrawRect::SetScreenRect(const TRect& rect) {
    screenRect_ = rect;
    // Without a zoom no layout rectangle follows from the screen; the owners set one first.
    if (zoom_ == 0) return;
    const long double z = zoom_;
    // The screen rectangle is kept as given, not derived back: at zoom 2 a left edge of 51 gives
    // layout 26, which would come back as 52.
    layoutRect_ = {RoundHalfAwayInt(rect.Left / z), RoundHalfAwayInt(rect.Top / z), RoundHalfAwayInt(rect.Right / z), RoundHalfAwayInt(rect.Bottom / z)};
}

void TDrawRect::CalcPrinterRect(TPoint offset, bool keepPhysicalOffset) {
    const IPrinterMetrics& printer = CurrentPrinterMetrics();
    const long double dpiX = printer.DpiX(), dpiY = printer.DpiY();
    const int offX = RoundHalfAwayInt(offset.X / 254.0L * dpiX), offY = RoundHalfAwayInt(offset.Y / 254.0L * dpiY);
    // Width and height are rounded apart from the position, so the printed size does not depend on
    // where the object stands. TFigureRect::RenderFigure uses the same formula, and DrawPrinter
    // there compares the two sizes.
    const int width = RoundHalfAwayInt(layoutRect_.Width() * dpiX / 96), height = RoundHalfAwayInt(layoutRect_.Height() * dpiY / 96);
    const int left = RoundHalfAwayInt(layoutRect_.Left * dpiX / 96) + offX, top = RoundHalfAwayInt(layoutRect_.Top * dpiY / 96) + offY;
    printerRect_ = {left, top, left + width, top + height};
    if (!keepPhysicalOffset) {
        printerRect_.Left -= printer.PhysicalOffsetX();
        printerRect_.Right -= printer.PhysicalOffsetX();
        printerRect_.Top -= printer.PhysicalOffsetY();
        printerRect_.Bottom -= printer.PhysicalOffsetY();
    }
}

void TDrawRect::ReadFields(StreamReader& reader) {
    const TRect rect = reader.Rect("位置");
    const std::uint8_t visible = LoadedFileVersion > 200 ? reader.Byte("表示") : 1;
    layoutRect_ = rect;  // the screen rectangle follows when the owner sets the zoom
    visible_ = visible;
}

void TDrawRect::WriteFields(StreamWriter& writer) const {
    writer.Rect(layoutRect_);
    writer.Byte(visible_);
}

void TDrawRect::LoadFromStream(TStream& stream) {
    // A stream that fails part way must not leave a half-filled object: the state before is kept
    // and put back.
    TStream before;
    SaveToStream(before);
    // Writing leaves the position at the end; the restore reads from the start.
    before.SetPosition(0);
    try {
        StreamReader reader(stream, KindName());
        ReadFields(reader);
    } catch (const LayoutStreamError&) {
        // The snapshot was written in the current format, so it must be read with PrintFileVersion
        // and not with the version of the failed stream.
        ScopedLayoutGlobals current(PrintFileVersion, gPaperScale);
        StreamReader reader(before, KindName());
        ReadFields(reader);
        throw;
    }
}

void TDrawRect::SaveToStream(TStream& stream) const {
    StreamWriter writer(stream);
    WriteFields(writer);
}

bool TDrawRect::ContainsPoint(int x, int y) const {
    const TRect r = GetScreenRect();
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

std::uint16_t TDrawRect::GetHitZone(int x, int y) const {
    const TRect r = GetScreenRect();
    const std::uint8_t h = Zone(x, r.Left, r.Right, kZoneLeft, kZoneRight);
    const std::uint8_t v = Zone(y, r.Top, r.Bottom, kZoneTop, kZoneBottom);
    // The right edge at the bottom gives 1 | 3 << 8 = 0x0301.
    return static_cast<std::uint16_t>(h | (v << 8));
}

Qt::CursorShape TDrawRect::GetCursor(int x, int y) const {
    struct Entry {
        std::uint8_t h, v;
        Qt::CursorShape cursor;
    };
    static const Entry kCursors[] = {
        {kZoneLeft, kZoneTop, Qt::SizeFDiagCursor},    {kZoneLeft, kZoneMiddle, Qt::SizeHorCursor},
        {kZoneLeft, kZoneBottom, Qt::SizeBDiagCursor}, {kZoneMiddle, kZoneTop, Qt::SizeVerCursor},
        {kZoneMiddle, kZoneBottom, Qt::SizeVerCursor}, {kZoneRight, kZoneTop, Qt::SizeBDiagCursor},
        {kZoneRight, kZoneMiddle, Qt::SizeHorCursor},  {kZoneRight, kZoneBottom, Qt::SizeFDiagCursor},
    };
    const std::uint16_t zone = GetHitZone(x, y);
    for (const Entry& e : kCursors)
        if (e.h == (zone & 0xFF) && e.v == (zone >> 8)) return e.cursor;
    // The middle of both axes and places off the edges are not in the table and end here. The
    // table entries also apply up to 3 pixels outside the rectangle.
    return ContainsPoint(x, y) ? Qt::SizeAllCursor : Qt::ArrowCursor;
}

std::u16string NormalizeNameBlank(std::u16string_view name) {
    if (name.empty()) return {};
    std::u16string s(name);
    const std::size_t wide = s.find(u'　');
    if (wide != std::u16string::npos) s[wide] = u' ';
    const std::size_t blank = s.find(u' ');
    if (blank == std::u16string::npos) return u" " + s;
    std::size_t rest = blank + 1;
    while (rest < s.size() && (s[rest] == u' ' || s[rest] == u'　')) ++rest;
    return s.substr(0, blank) + u" " + s.substr(rest);
}

void SplitTextAtWidth(TCanvas& canvas, std::u16string& text, int maxWidth, std::u16string& rest) {
    if (text.empty()) {
        rest.clear();
        return;
    }
    int fit = 0;
    canvas.GetTextExtentExPoint(text, maxWidth, &fit, nullptr, nullptr);
    // When not even one character fits, fit is 0 and the whole text moves to rest, so a caller
    // looping over rest must expect no progress.
    rest = text.substr(static_cast<std::size_t>(fit));
    text.resize(static_cast<std::size_t>(fit));
}

int WideTextWidth(const TCanvas& canvas, std::u16string_view text) { return text.empty() ? 0 : canvas.TextWidth(text); }

}  // namespace qv
