#include "printmodel/IllustRect.h"

#include <limits>

#include <QTransform>

#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/PrinterMetrics.h"
#include "printmodel/Resample.h"

namespace qv {
namespace {


std::vector<std::filesystem::path>& MaskFiles() {
    static std::vector<std::filesystem::path> files;
    return files;
}

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

TRect Scaled(const TRect& r, long double z) { return {RoundHalfAwayInt(r.Left * z), RoundHalfAwayInt(r.Top * z), RoundHalfAwayInt(r.Right * z), RoundHalfAwayInt(r.Bottom * z)}; }

// The room inside the frame as drawing it would leave it, without drawing.
TRect InnerOf(const TRectFrame& frame, const TRect& rect, double scale) {
    DisplayList scratch(QSize(1, 1));
    FixedTextMetrics metrics;
    TCanvas canvas(scratch, metrics);
    return frame.DrawFrame(canvas, rect, scale);
}

// The part of picture resampled to size: the very pixels of the whole picture resampled, cut
// out, without the rest being made. The picture kept by the object is always 24-bit, which the
// resampler reads without changing: a photo of many megapixels is not copied for it.
Dib Resampled(const Dib& picture, QSize size, const QRect& part, ResampleMode mode) {
    Dib dest = Dib::Make(part.width(), part.height(), 24);
    const TRect rect{part.left(), part.top(), part.left() + part.width(), part.top() + part.height()};
    if (picture.bitsPerPixel == 24) {
        ResampleRect(const_cast<Dib*>(&picture), &dest, size.width(), mode, {0, 0}, rect, size.height());
    } else {
        Dib source = picture;
        ResampleRect(&source, &dest, size.width(), mode, {0, 0}, rect, size.height());
    }
    return dest;
}

Dib Resampled(const Dib& picture, int width, int height, ResampleMode mode) {
    return Resampled(picture, QSize(width, height), QRect(0, 0, width, height), mode);
}

// The region of a mask shape at maskRect (relative to inner), turned by a half turn within inner
// when turned.
QRegion MaskRegion(const TMetafileEx& shape, const QRect& inner, const QRect& maskRect, bool turned) {
    const QRegion region = shape.FilledRegion(maskRect.translated(inner.topLeft()));
    if (!turned) return region;
    return QTransform(-1, 0, 0, -1, 2 * inner.left() + inner.width(), 2 * inner.top() + inner.height()).map(region);
}

// Hit zones and cursors of another rectangle than an object's own.
class ZoneProbe final : public TDrawRect {
public:
    explicit ZoneProbe(const TRect& screen) { SetScreenRect(screen); }
    std::uint8_t GetKind() const override { return dkIllust; }
    void DrawScreen(TCanvas&, int, int) override {}
    void DrawPrinter(TCanvas&, int, int) override {}
};

}  // namespace

void AddIllustMaskFile(const std::filesystem::path& file) { MaskFiles().push_back(file); }
void ClearIllustMaskFiles() { MaskFiles().clear(); }
int IllustMaskFileCount() { return int(MaskFiles().size()); }
std::filesystem::path IllustMaskFile(int index) {
    return index >= 0 && index < int(MaskFiles().size()) ? MaskFiles()[std::size_t(index)] : std::filesystem::path();
}

TIllustRect::TIllustRect() {
    frame_.OnFrameChange = [this](TRectFrame&) { DropScreenCache(); };
}

void TIllustRect::Assign(const TDrawRect& source) {
    TDrawRect::Assign(source);
    const auto* s = dynamic_cast<const TIllustRect*>(&source);
    if (!s) return;
    data_ = s->data_;
    Resolution = s->Resolution;
    maskIndex_ = s->maskIndex_;
    maskRect_ = s->maskRect_;
    maskScreenRect_ = s->maskScreenRect_;
    maskShape_ = s->maskShape_ ? std::make_unique<TMetafileEx>(*s->maskShape_) : nullptr;
    transparentColor_ = s->transparentColor_;
    frame_.Assign(s->frame_);
    LimitedPrinter = s->LimitedPrinter;
    MaskTurned = s->MaskTurned;
    DropScreenCache();
}

void TIllustRect::SetZoom(double zoom) {
    TDrawRect::SetZoom(zoom);
    maskScreenRect_ = Scaled(maskRect_, zoom);
    DropScreenCache();
}

void TIllustRect::MoveMask(long double sx, long double sy, TPoint oldTopLeft, bool scale) {
    const TRect now = TDrawRect::GetLayoutRect();
    if (!scale) {
        maskRect_ = now;
    } else {
        const TRect rel{maskRect_.Left - oldTopLeft.X, maskRect_.Top - oldTopLeft.Y, maskRect_.Right - oldTopLeft.X,
                        maskRect_.Bottom - oldTopLeft.Y};
        maskRect_ = {now.Left + RoundHalfAwayInt(rel.Left * sx), now.Top + RoundHalfAwayInt(rel.Top * sy), now.Left + RoundHalfAwayInt(rel.Right * sx),
                     now.Top + RoundHalfAwayInt(rel.Bottom * sy)};
    }
    maskScreenRect_ = Scaled(maskRect_, Zoom());
    DropScreenCache();
}

void TIllustRect::SetLayoutRect(const TRect& rect) {
    const TRect old = TDrawRect::GetLayoutRect();
    // An old rectangle without extent gives no scale: the mask keeps its size.
    const long double sx = old.Width() != 0 ? (long double)rect.Width() / old.Width() : 1;
    const long double sy = old.Height() != 0 ? (long double)rect.Height() / old.Height() : 1;
    const bool scale = !maskRect_.IsEmpty();
    TDrawRect::SetLayoutRect(rect);
    MoveMask(sx, sy, {old.Left, old.Top}, scale);
}

void TIllustRect::SetScreenRect(const TRect& rect) {
    const TRect old = TDrawRect::GetLayoutRect(), oldScreen = TDrawRect::GetScreenRect();
    const long double sx = oldScreen.Width() != 0 ? (long double)rect.Width() / oldScreen.Width() : 1;
    const long double sy = oldScreen.Height() != 0 ? (long double)rect.Height() / oldScreen.Height() : 1;
    const bool scale = !maskRect_.IsEmpty();
    TDrawRect::SetScreenRect(rect);
    MoveMask(sx, sy, {old.Left, old.Top}, scale);
}

void TIllustRect::SetGraphic(const TGraphic* graphic) {
    data_.SetGraphic(graphic);
    transparentColor_ = clNone;
    DropScreenCache();
}

void TIllustRect::SetGraphic(TGraphic&& graphic) {
    data_.SetGraphic(std::move(graphic));
    transparentColor_ = clNone;
    DropScreenCache();
}

void TIllustRect::Flip(int direction) {
    if (data_.Flip(direction)) DropScreenCache();
}

void TIllustRect::Rotate(int kind) {
    if (data_.Rotate(kind)) DropScreenCache();
}

void TIllustRect::FreeMask() { maskShape_.reset(); }

void TIllustRect::SetMaskIndex(int index) {
    if (index == maskIndex_) return;
    maskIndex_ = index;
    FreeMask();
    if (index >= 0) {
        // An index the list does not hold (its file is missing) loads no shape: the picture shows whole.
        if (index < int(MaskFiles().size())) maskShape_ = TMetafileEx::LoadFromFile(MaskFiles()[std::size_t(index)]);
        transparentColor_ = clNone;
    }
    DropScreenCache();
}

void TIllustRect::SetTransparentColor(TColor color) {
    if (color == transparentColor_) return;
    transparentColor_ = color;
    if (color != clNone) {
        maskIndex_ = -1;
        FreeMask();
    }
    DropScreenCache();
}

void TIllustRect::SetMaskRect(const TRect& rect) {
    maskScreenRect_ = rect;
    if (Zoom() != 0) maskRect_ = Scaled(rect, 1.0L / Zoom());
    DropScreenCache();
}

std::uint16_t TIllustRect::GetMaskHitZone(int x, int y) const { return ZoneProbe(maskScreenRect_).GetHitZone(x, y); }
Qt::CursorShape TIllustRect::GetMaskCursor(int x, int y) const { return ZoneProbe(maskScreenRect_).GetCursor(x, y); }

void TIllustRect::SetSmooth(std::uint8_t smooth) {
    if (smooth == smooth_) return;
    smooth_ = smooth;
    DropScreenCache();
}

void TIllustRect::DrawPicture(TCanvas& canvas, const Dib& picture, const QRect& inner, const QRect& maskRect,
                              bool clipped) const {
    if (maskShape_) {
        if (clipped) DrawMaskedPictureClipped(canvas, picture, *maskShape_, maskRect, inner);
        else DrawMaskedPicture(canvas, picture, *maskShape_, maskRect, inner);
    } else if (transparentColor_ != clNone) {
        if (clipped) DrawTransparentPictureClipped(canvas, picture, transparentColor_, inner);
        else DrawTransparentPicture(canvas, picture, transparentColor_, inner);
    } else {
        StretchDrawDIB(canvas, picture, inner);
    }
}

const QImage& TIllustRect::ScreenPictureFor(const QRect& inner, const QRect& shown, QRect& at) {
    const QRect part = shown.translated(-inner.topLeft());
    if (!screenCache_ || screenCache_->inner != inner.size() || !screenCache_->part.contains(part)) {
        // The quick bilinear method makes the editing picture; the high-quality one is for the
        // preview (smooth drawing).
        const Dib made = Resampled(data_.Picture(), inner.size(), part, smooth_ ? ResampleMode::Area : ResampleMode::Bilinear);
        screenCache_ = ScreenPicture{inner.size(), part, ToQImage(made)};
    }
    at = screenCache_->part.translated(inner.topLeft());
    return screenCache_->image;
}

void TIllustRect::DrawScreen(TCanvas& canvas, int dx, int dy) {
    const TRect s = TDrawRect::GetScreenRect();
    if (data_.IsEmpty() || s.IsEmpty()) return;
    const TRect r{s.Left + dx, s.Top + dy, s.Right + dx, s.Bottom + dy};
    const QRect inner = ToQRect(frame_.DrawFrame(canvas, r, Zoom()));
    if (inner.isEmpty()) return;
    const QRect mask = ToQRect(maskScreenRect_).translated(dx - inner.left(), dy - inner.top());
    // A resampled picture would blend the transparent colour into its neighbours: that one is
    // drawn from the picture itself.
    if (transparentColor_ != clNone) {
        DrawPicture(canvas, data_.Picture(), inner, mask, false);
        return;
    }
    // Any other picture is resampled for its size on the screen, only where it shows, and kept
    // until the zoom, the size or the picture changes or another part comes into view: it is not
    // converted again on every paint. Drawn one to one, the kept part may be larger than what
    // shows now; the clip leaves the rest.
    const std::optional<QRect> visible = canvas.VisibleRect();
    const QRect shown = visible ? inner.intersected(*visible) : inner;
    if (shown.isEmpty()) return;
    QRect at;
    const QImage& picture = ScreenPictureFor(inner, shown, at);
    if (!maskShape_) {
        canvas.StretchDraw(at, picture);
        return;
    }
    const QRegion shape = MaskRegion(*maskShape_, inner, mask, MaskTurned != 0);
    canvas.SaveDC();
    const std::optional<QRegion> clip = canvas.ClipRegion();
    canvas.SelectClipRgn(clip ? clip->intersected(shape) : shape);
    canvas.StretchDraw(at, picture);
    canvas.RestoreDC();
}

void TIllustRect::CalcPrinterRect(TPoint offset, bool keepPhysicalOffset) {
    TDrawRect::CalcPrinterRect(offset, keepPhysicalOffset);
    const IPrinterMetrics& printer = CurrentPrinterMetrics();
    const long double dpiX = printer.DpiX(), dpiY = printer.DpiY();
    const TRect layout = TDrawRect::GetLayoutRect();
    const int left = RoundHalfAwayInt((maskRect_.Left - layout.Left) * dpiX / 96), top = RoundHalfAwayInt((maskRect_.Top - layout.Top) * dpiY / 96);
    maskPrinterRect_ = {left, top, left + RoundHalfAwayInt(maskRect_.Width() * dpiX / 96), top + RoundHalfAwayInt(maskRect_.Height() * dpiY / 96)};
    printPicture_.reset();
    const TRect inner = frame_.FrameLine() == 1 ? InnerOf(frame_, PrinterRect(), double(dpiY / 96)) : PrinterRect();
    if (inner.IsEmpty() || data_.IsEmpty()) return;
    // Larger than the printer rectangle both ways: the printer gets it resampled, not thinned out.
    const Dib& picture = data_.Picture();
    if (transparentColor_ == clNone && inner.Width() < picture.width && inner.Height() < picture.height)
        printPicture_ = Resampled(picture, inner.Width(), inner.Height(), ResampleMode::Area);
}

void TIllustRect::DrawPrinter(TCanvas& canvas, int dx, int dy) {
    const TRect p = PrinterRect();
    if (data_.IsEmpty() || p.IsEmpty()) return;
    const TRect r{p.Left + dx, p.Top + dy, p.Right + dx, p.Bottom + dy};
    const TRect inner = frame_.DrawFrame(canvas, r, canvas.Caps().dpiY / 96.0);
    if (inner.IsEmpty()) return;
    const Dib& picture = printPicture_ ? *printPicture_ : data_.Picture();
    const QRect mask = ToQRect(maskPrinterRect_).translated(r.Left - inner.Left, r.Top - inner.Top);
    DrawPicture(canvas, picture, ToQRect(inner), mask, LimitedPrinter != 0);
}

void TIllustRect::ReadFields(StreamReader& reader) {
    TDrawRect::ReadFields(reader);
    const int version = LoadedFileVersion;
    const std::string type = TPictureData::ReadGraphicType(reader);
    TPictureData data = TPictureData::Read(reader, type);
    const int resolution = reader.Int32("解像度");
    int maskIndex = reader.Int32("マスク番号");
    // Files before version 3 count the masks from 0; a number that cannot grow is no mask of ours.
    if (version < 300 && maskIndex > 0 && maskIndex < std::numeric_limits<int>::max()) ++maskIndex;
    const TRect maskRect = version > 200 ? reader.Rect("マスクの位置") : TDrawRect::GetLayoutRect();
    const TColor transparent = reader.Color("透過色");
    const TFrameSettings frame = TRectFrame::Read(reader);
    const std::uint8_t turned = version > 300 ? reader.Byte("マスクの反転") : 0;

    data_ = std::move(data);
    Resolution = resolution;
    maskRect_ = maskRect;
    maskScreenRect_ = Scaled(maskRect_, Zoom());
    frame_.Load(frame);
    MaskTurned = turned;
    SetMaskIndex(-1);
    SetTransparentColor(clNone);
    SetMaskIndex(maskIndex);
    SetTransparentColor(transparent);
    DropScreenCache();
}

void TIllustRect::WriteFields(StreamWriter& writer) const {
    TDrawRect::WriteFields(writer);
    writer.InvertedString(data_.IsEmpty() ? std::string() : data_.GraphicType());
    data_.Write(writer);
    writer.Int32(Resolution);
    writer.Int32(maskIndex_);
    writer.Rect(maskRect_);
    writer.Color(transparentColor_);
    frame_.Write(writer);
    writer.Byte(MaskTurned);
}

}  // namespace qv
