/*
 * Draws two layout objects from 1-bit or colour bitmaps: a bar code that an outside library writes
 * to a temporary BMP file, and a QR code rendered by one control that the QR objects share. The
 * bar code has to be made by MakeBarcode first, because its drawing calls do not render. The QR
 * code clears valid_ when its data changes and renders itself at the next screen drawing; for
 * printing, CalcPrinterRect must run before DrawPrinter, and EndPrint after it. In both,
 * SetLayoutRect keeps the object's own size unless the one-shot flag resizing_ lets an exact
 * rectangle through.
 */
#include "printmodel/BarRect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include <fstream>
#include <iterator>
#include <memory>

#include <QRect>

#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "platform/text/Cp932.h"
#include "printmodel/ImageUtils.h"
#include "platform/LibraryLoader.h"
#include "platform/MessageBoxService.h"
#include "platform/draw/PrinterMetrics.h"
#include "outside/QRmaker/QRmakerControl.h"
#include "platform/text/SjisLiteral.h"
#include "outside/Strobika/StrobikaApi.h"
#include "platform/tempfiles/TempFiles.h"

namespace qv {

namespace {


// ---- the barcode library: used from the user-interface thread only ----

struct BarcodeLibrary {
    // Counts the holders, not the successful loads: a holder whose load failed still counts, while
    // module and createAdrsBar stay null.
    int references = 0;
    std::unique_ptr<LoadedLibrary> module;
    CreateAdrsBarFn createAdrsBar = nullptr;
};

BarcodeLibrary& Library() {
    static BarcodeLibrary library;
    return library;
}

// The rectangle r moved by (dx, dy).
TRect Moved(const TRect& r, int dx, int dy) { return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; }

// A rectangle of width x height centred on old (offsets truncated toward zero).
TRect CentredOn(const TRect& old, int width, int height) {
    // Half of the size difference goes to each side. Old width 100 and new width 50 move the left
    // edge by +25; new width 151 gives -51 / 2 = -25.
    const int left = old.Left + (old.Width() - width) / 2, top = old.Top + (old.Height() - height) / 2;
    return {left, top, left + width, top + height};
}

// The process's private folder (0700) for the library's bitmap file, removed when the program ends
// (or, after a kill, at the next start). nullptr when it cannot be made.
const tempfiles::WorkFolder* BarcodeFolder() {
    // Made at the first call and kept for the whole process. A failure is kept too, so later calls
    // return nullptr without trying again.
    static const std::optional<tempfiles::WorkFolder> folder =
        tempfiles::WorkFolder::Make(tempfiles::PrivateWorkParent(std::filesystem::temp_directory_path()), "Barcode");
    return folder ? &*folder : nullptr;
}

// A 1-bit bitmap as a 1-bit image (the PDF keeps it so, a fraction of the colour copy's size);
// any other depth in colour.
QImage BarImage(const Dib& dib) {
    if (dib.bitsPerPixel != 1 || dib.palette.size() != 2) return ToQImage(dib);
    QImage image(dib.width, dib.height, QImage::Format_Mono);
    // The palette entries have no alpha, so 0xFF is put in the top byte to make both colours
    // opaque.
    image.setColorTable({0xFF000000u | dib.palette[0], 0xFF000000u | dib.palette[1]});
    // Only the bytes that hold pixels are copied, row by row, because the two row strides need not
    // be equal: 41 pixels take (41 + 7) / 8 = 6 bytes.
    const int bytes = (dib.width + 7) / 8;
    for (int y = 0; y < dib.height; ++y)
        std::copy_n(dib.bits.data() + std::size_t(y) * std::size_t(dib.Stride()), bytes, image.scanLine(y));
    return image;
}

// A 1-bit bitmap stretched into dest as filled rectangles: its background, then each block of
// rows that share a run of set pixels. Sharper than a stretched picture on any printer, and
// a PDF page holds some seventy rectangles instead of a picture.
void FillBitmapRuns(TCanvas& canvas, const Dib& dib, const QRect& dest) {
    const TBrush saved = canvas.Brush();
    // Edges are rounded, not widths, so neighbouring blocks share an edge and leave neither gap
    // nor overlap. Three pixels stretched to a width of 10 have their edges at 0, 3, 7 and 10.
    auto edgeX = [&](int x) { return dest.left() + static_cast<int>(std::lround(double(x) * dest.width() / dib.width)); };
    auto edgeY = [&](int y) { return dest.top() + static_cast<int>(std::lround(double(y) * dest.height() / dib.height)); };
    // A QRect built from two points includes both of them, hence the -1 on the right and bottom
    // edges.
    auto fill = [&](int x0, int y0, int x1, int y1) { canvas.FillRect(QRect(QPoint(edgeX(x0), edgeY(y0)), QPoint(edgeX(x1) - 1, edgeY(y1) - 1))); };
    // The palette holds 0x00RRGGBB, the brush a BGR colour: the same swap.
    canvas.Brush() = TBrush{BgrToRgb(dib.palette[0]), BrushStyle::Solid};
    canvas.FillRect(dest);
    canvas.Brush() = TBrush{BgrToRgb(dib.palette[1]), BrushStyle::Solid};
    struct Open {
        int x0, x1, y0;
    };
    // open holds the blocks that reach down to the row before, next those that reach the current
    // row; y0 is the row where a block began.
    std::vector<Open> open, next;
    // The extra pass at y == dib.height finds no runs, so it closes the blocks that reach the last
    // row.
    for (int y = 0; y <= dib.height; ++y) {
        next.clear();
        for (int x = 0; y < dib.height && x < dib.width;) {
            if (!dib.Raw(x, y)) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < dib.width && dib.Raw(x, y)) ++x;
            // A block goes on only when both ends of the run match. A run that is one pixel wider
            // starts a new block, and the old one is filled.
            auto same = std::find_if(open.begin(), open.end(), [&](const Open& o) { return o.x0 == x0 && o.x1 == x; });
            if (same != open.end()) {
                // The moved entry keeps its y0, so the block grows downward. Taking it out of open
                // leaves there only the blocks that have ended.
                next.push_back(*same);
                open.erase(same);
            } else {
                next.push_back({x0, x, y});
            }
        }
        for (const Open& o : open) fill(o.x0, o.y0, o.x1, y);  // ended on the row before
        open.swap(next);
    }
    canvas.Brush() = saved;
}

QRect BarToQRect(const TRect& r, int dx, int dy) { return QRect(r.Left + dx, r.Top + dy, r.Width(), r.Height()); }

}  // namespace

// Each call takes a reference, and only the first one loads. After kBarcodeLoadFailed the
// reference stays with the caller, who must give it back with FreeBarcodeLibrary; after
// kBarcodeNoFunction it has already been given back. While a failed load is still referenced,
// further calls return kBarcodeOk without loading or showing the message again, and
// CreateBarcodeFile answers kBarcodeNotLoaded.
int LoadBarcodeLibrary(const std::filesystem::path& folder) {
    BarcodeLibrary& b = Library();
    if (b.references++ > 0) return kBarcodeOk;
    const std::filesystem::path path = folder / kStrobikaLibraryFile;
    const std::string file = path.filename().string();
    auto module = LibraryLoader::Current().Load(path);
    if (!module) {
        ShowMessageBox(nullptr, file + text::Sjis("\r\nDLLのロードに失敗しました"), file + " LoadLibrary Error",
                       MB_OK | MB_ICONERROR);
        return kBarcodeLoadFailed;
    }
    auto fn = module->Function<CreateAdrsBarFn>("CreateAdrsBar");
    if (!fn) {
        module.reset();
        ShowMessageBox(nullptr, "CreateAdrsBar" + text::Sjis("\r\n関数の割り当てに失敗しました"),
                       file + " GetProcAddress Error", MB_OK | MB_ICONERROR);
        FreeBarcodeLibrary();
        return kBarcodeNoFunction;
    }
    // Stored only once the function has been found, so createAdrsBar is never set without its
    // module.
    b.module = std::move(module);
    b.createAdrsBar = fn;
    return kBarcodeOk;
}

// Calls beyond the last reference are ignored. The function pointer points into the module, so it
// is cleared before the module goes.
void FreeBarcodeLibrary() {
    BarcodeLibrary& b = Library();
    if (b.references <= 0) return;
    if (--b.references == 0) {
        b.createAdrsBar = nullptr;
        b.module.reset();
    }
}

int BarcodeLibraryReferences() { return Library().references; }

int CreateBarcodeFile(const std::string& posCode, const std::string& address, int vertical,
                      const std::filesystem::path& libraryFolder, const std::filesystem::path& dicFolder,
                      const std::filesystem::path& fileName) {
    const BarcodeLibrary& b = Library();
    // Covers both a library that was never loaded and one whose load failed but is still
    // referenced.
    if (!b.createAdrsBar) return kBarcodeNotLoaded;
    std::array<char, kStrobikaWorkSize> work{};
    // The folders as the library expects them, each with its final separator.
    const std::string library = (libraryFolder / "").string(), dic = (dicFolder / "").string();
    return b.createAdrsBar(posCode.c_str(), address.c_str(), vertical, work.data(), library.c_str(), dic.c_str(),
                           fileName.string().c_str());
}

// Converts 72nds of an inch to 96ths: a size of 9 would give 12. The mask keeps the index within 0
// to 3, so 4 counts as 0.
int BarcodeHeight(int sizeIndex) { return RoundHalfAwayInt(BarcodeSizes[static_cast<std::size_t>(sizeIndex & 3)] * 96.0L / 72); }

// The length follows from the rounded height in the fixed ratio 7612 : 325. A height of 12 gives
// 281.06, rounded to 281.
int BarcodeLength(int sizeIndex) { return RoundHalfAwayInt(BarcodeHeight(sizeIndex) * 7612.0L / 325); }

// Starts from the height and not from the rounded BarcodeLength, and rounds up so that the result
// is not shorter than the symbol. A height of 12 gives 743.6, hence 744.
int BarcodeLengthTenthMm(int sizeIndex) {
    // Exact in integers: ceil(h x 254 x 7612 / (96 x 325)).
    const long long numerator = static_cast<long long>(BarcodeHeight(sizeIndex)) * 254 * 7612, denominator = 96LL * 325;
    return static_cast<int>((numerator + denominator - 1) / denominator);
}

// Tries the sizes from the last index down and takes the first whose length is strictly below
// width (0.1 mm); an equal length does not fit. When none fits, sizeIndex is left unchanged.
bool FitBarcodeSize(int width, int& sizeIndex) {
    for (int i = static_cast<int>(BarcodeSizes.size()) - 1; i >= 0; --i)
        if (BarcodeLengthTenthMm(i) < width) {
            sizeIndex = i;
            return true;
        }
    return false;
}

// The limit counts bytes, not characters; a full-width character takes two bytes in CP932.
std::string CutBarcodeAddress(const std::string& address) { return cp932::CutBytes(address, 255); }

// ---- TBarcodeRect ----

TBarcodeRect::TBarcodeRect() = default;

TBarcodeRect::~TBarcodeRect() {
    // holdsReference_ is false when no load was tried or when the library lacked its function;
    // freeing then would take away another object's reference.
    if (holdsReference_) FreeBarcodeLibrary();
}

// The rectangle for the current size index with its corner at (left, top). Length and height
// change places when the bar code runs vertically.
TRect TBarcodeRect::SizedAt(int left, int top) const {
    const int length = BarcodeLength(sizeIndex_), height = BarcodeHeight(sizeIndex_);
    return horizontal_ ? TRect{left, top, left + length, top + height} : TRect{left, top, left + height, top + length};
}

void TBarcodeRect::SetLayoutRect(const TRect& rect) {
    // An ordinary call only moves the bar code: the right and bottom edges of rect are ignored and
    // worked out from the size index. resizing_ is set just before a call that brings a finished
    // rectangle, and holds for that one call.
    const TRect r = resizing_ ? rect : SizedAt(rect.Left, rect.Top);
    resizing_ = false;
    TDrawRect::SetLayoutRect(r);
}

// Takes only the shift of the top-left corner and turns it back into layout units, so dragging
// cannot change the size. At zoom 2 a shift of 5 is 2.5, rounded away from zero to 3. Zoom 0 would
// divide by zero.
void TBarcodeRect::SetScreenRect(const TRect& rect) {
    if (Zoom() == 0) return;
    const int dx = RoundHalfAwayInt((rect.Left - GetScreenRect().Left) / (long double)Zoom());
    const int dy = RoundHalfAwayInt((rect.Top - GetScreenRect().Top) / (long double)Zoom());
    resizing_ = true;
    SetLayoutRect(Moved(GetLayoutRect(), dx, dy));
}

void TBarcodeRect::SetSizeIndex(std::uint8_t index) {
    index &= 3;
    if (index == sizeIndex_) return;
    // Must be set before SizedAt, which reads it. The bitmap is kept, as drawing stretches it into
    // the new rectangle around the same centre.
    sizeIndex_ = index;
    const TRect sized = SizedAt(0, 0);
    resizing_ = true;
    SetLayoutRect(CentredOn(GetLayoutRect(), sized.Width(), sized.Height()));
}

void TBarcodeRect::RotateBitmap180() {
    if (bitmap_.IsEmpty()) return;
    // When no turned bitmap comes back, the present one stays as it is.
    if (auto turned = RotateBitmap(bitmap_, 2)) bitmap_ = std::move(*turned);
}

// Leaves either a new bitmap or an empty one, and draws nothing itself. The library is loaded at
// the first call only; folders.library is used for that load, so a failed load is not tried again
// by this object.
void TBarcodeRect::MakeBarcode(const std::string& posCode, const std::string& address, const BarcodeFolders& folders) {
    if (!libraryLoaded_) {
        // A library without its function has already given its reference back.
        holdsReference_ = LoadBarcodeLibrary(folders.library) != kBarcodeNoFunction;
        libraryLoaded_ = true;
    }
    // The old symbol goes first, so that after a failure no bar code of an earlier address is
    // drawn.
    bitmap_ = Dib();
    try {
        const std::string cut = CutBarcodeAddress(ToFullWidth(address));
        const tempfiles::WorkFolder* folder = BarcodeFolder();
        if (!folder) return;
        const std::filesystem::path file = folder->Path() / "Barcode.bmp";
        const int result = CreateBarcodeFile(posCode, cut, horizontal_ ? 0 : 1, folders.library, folders.dic, file);
        std::string bytes;
        if (result == kBarcodeOk) {
            // The inner block closes the stream before the file is removed; Windows does not
            // delete a file that is open in this way.
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::error_code ec;
        // Removed after a failure as well, so that a later call cannot read a left-over file. The
        // error code keeps a failed removal from throwing and losing the symbol just read.
        std::filesystem::remove(file, ec);
        if (auto dib = ReadBmp(bytes); dib && result == kBarcodeOk) bitmap_ = std::move(*dib);
    } catch (const std::exception&) {
        bitmap_ = Dib();
    }
}

void TBarcodeRect::DrawScreen(TCanvas& canvas, int dx, int dy) {
    if (bitmap_.IsEmpty()) return;
    canvas.StretchDraw(BarToQRect(GetScreenRect(), dx, dy), BarImage(bitmap_));
}

void TBarcodeRect::DrawPrinter(TCanvas& canvas, int dx, int dy) {
    if (bitmap_.IsEmpty()) return;
    // FillBitmapRuns reads palette entries 0 and 1 and treats pixels as set or not set, so other
    // bitmaps are stretched as pictures.
    if (bitmap_.bitsPerPixel == 1 && bitmap_.palette.size() == 2)
        FillBitmapRuns(canvas, bitmap_, BarToQRect(PrinterRect(), dx, dy));
    else
        StretchDrawDIB(canvas, bitmap_, BarToQRect(PrinterRect(), dx, dy));
}

void TBarcodeRect::ReadFields(StreamReader& reader) {
    TDrawRect::ReadFields(reader);
    // Files before version 200 hold the visible flag at this place, between the base fields and
    // the size. It has to be read there, or the bytes after it would be taken for the wrong
    // fields.
    if (LoadedFileVersion < 200) SetVisible(reader.Byte("表示"));
    const std::uint8_t index = reader.Byte("サイズ");
    const std::uint8_t horizontal = reader.Byte("方向");
    // Assigned only after both bytes have been read, so a stream that ends between them does not
    // leave a new size with the old direction. The bitmap is not in the stream; MakeBarcode has to
    // make it.
    sizeIndex_ = index & 3;
    horizontal_ = horizontal;
}

void TBarcodeRect::WriteFields(StreamWriter& writer) const {
    TDrawRect::WriteFields(writer);
    writer.Byte(sizeIndex_);
    writer.Byte(horizontal_);
}

// ---- TQRCodeRect ----

namespace {

// One control serves the QR objects together: the first object creates it and the last one
// destroys it. Its settings are those of whichever object rendered last.
struct SharedControl {
    int objects = 0;
    std::unique_ptr<TQRmakerControl> control;
};

SharedControl& Shared() {
    static SharedControl shared;
    return shared;
}

// Puts a backslash before every character of specials (and the backslash itself), walking
// characters so that a trail byte equal to one of them is left alone.
std::string Escape(const std::string& s, bool comma) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = cp932::CharLength(s, i);
        // The comma is escaped on request only: "A,B:C" becomes "A\,B\:C" with comma set and
        // "A,B\:C" without it.
        if (n == 1 && (s[i] == '\\' || s[i] == ':' || s[i] == ';' || (comma && s[i] == ','))) out += '\\';
        out.append(s, i, n);
        i += n;
    }
    return out;
}

}  // namespace

TQRCodeRect::TQRCodeRect() {
    SharedControl& shared = Shared();
    if (shared.objects++ == 0) shared.control = std::make_unique<TQRmakerControl>();
}

TQRCodeRect::~TQRCodeRect() {
    SharedControl& shared = Shared();
    if (--shared.objects == 0) shared.control.reset();
}

int TQRCodeRect::LiveObjects() { return Shared().objects; }

void TQRCodeRect::Assign(const TDrawRect& source) {
    TDrawRect::Assign(source);
    const auto* q = dynamic_cast<const TQRCodeRect*>(&source);
    // From an object of another class only the base part is taken.
    if (!q) return;
    size_ = q->size_;
    color_ = q->color_;
    backColor_ = q->backColor_;
    kind_ = q->kind_;
    text_ = q->text_;
    name_ = q->name_;
    kana_ = q->kana_;
    tel_ = q->tel_;
    mail_ = q->mail_;
    memo_ = q->memo_;
    mailTo_ = q->mailTo_;
    subject_ = q->subject_;
    body_ = q->body_;
    // The bitmap is not copied; the cleared valid_ makes the next screen drawing render it from
    // the new fields.
    bitmap_ = Dib();
    valid_ = false;
}

void TQRCodeRect::SetLayoutRect(const TRect& rect) {
    const TRect current = GetLayoutRect();
    // Without resizing_ only the position is taken from rect, and the present width and height
    // stay. MakeQRCode is what sets the size.
    const TRect r = resizing_ ? rect : TRect{rect.Left, rect.Top, rect.Left + current.Width(), rect.Top + current.Height()};
    resizing_ = false;
    TDrawRect::SetLayoutRect(r);
}

void TQRCodeRect::SetScreenRect(const TRect& rect) {
    if (Zoom() == 0) return;
    const int dx = RoundHalfAwayInt((rect.Left - GetScreenRect().Left) / (long double)Zoom());
    const int dy = RoundHalfAwayInt((rect.Top - GetScreenRect().Top) / (long double)Zoom());
    resizing_ = true;
    SetLayoutRect(Moved(GetLayoutRect(), dx, dy));
}

void TQRCodeRect::Prepare(bool force) {
    if (force || !valid_) MakeQRCode();
}

void TQRCodeRect::DrawScreen(TCanvas& canvas, int dx, int dy) {
    Prepare(false);
    if (bitmap_.IsEmpty()) return;
    canvas.StretchDraw(BarToQRect(GetScreenRect(), dx, dy), BarImage(bitmap_));
}

// Draws one bitmap pixel per printer pixel and takes only the corner from PrinterRect, so modules
// are not distorted by stretching. This relies on CalcPrinterRect having rendered at the printer's
// resolution; nothing is rendered here.
void TQRCodeRect::DrawPrinter(TCanvas& canvas, int dx, int dy) {
    if (bitmap_.IsEmpty()) return;
    const TRect r = PrinterRect();
    canvas.StretchDraw(QRect(r.Left + dx, r.Top + dy, bitmap_.width, bitmap_.height), BarImage(bitmap_));
}

void TQRCodeRect::CalcPrinterRect(TPoint offset, bool keepPhysicalOffset) {
    TDrawRect::CalcPrinterRect(offset, keepPhysicalOffset);
    // Set before Prepare, since MakeQRCode picks the resolution by it. The forced rendering is
    // needed because a valid screen bitmap would otherwise be kept.
    printing_ = true;
    Prepare(true);
}

void TQRCodeRect::EndPrint() {
    // Renders again at 96 dpi, so the screen does not go on using the printer's bitmap.
    printing_ = false;
    Prepare(true);
}

// Builds the text to encode from the fields of the current kind. An empty result means that there
// is nothing to encode, and MakeQRCode then shows a blank area.
std::string TQRCodeRect::DataText() const {
    std::string parts;
    switch (kind_) {
    case qkText:
        return text_;
    case qkMecard: {
        const std::pair<const char*, std::string> fields[] = {
            {"N:", Escape(name_, true)},     {"SOUND:", Escape(kana_, true)},  {"TEL:", Escape(tel_[0], false)},
            {"TEL:", Escape(tel_[1], false)}, {"EMAIL:", Escape(mail_[0], false)}, {"EMAIL:", Escape(mail_[1], false)},
            {"NOTE:", Escape(memo_, false)}};
        // Empty fields are left out together with their label. The name "A,B" and the first number
        // "123" give "MECARD:N:A\,B;TEL:123;;", where the last semicolon ends the whole record.
        for (const auto& [label, value] : fields)
            if (!value.empty()) parts += label + value + ";";
        return parts.empty() ? std::string() : "MECARD:" + parts + ";";
    }
    case qkMemory: {
        // A second number or address stands first when the first is empty.
        const std::pair<std::string, const std::string&> lines[] = {
            {"NAME1:", name_},
            {"NAME2:", kana_},
            {"TEL1:", tel_[0]},
            {tel_[0].empty() ? "TEL1:" : "TEL2:", tel_[1]},
            {"MAIL1:", mail_[0]},
            {mail_[0].empty() ? "MAIL1:" : "MAIL2:", mail_[1]}};
        for (const auto& [label, value] : lines)
            if (!value.empty()) parts += label + value + "\r\n";
        // The memo stands on the first line and does not count as a field: without a name, number
        // or address the result is empty. Name "A" and memo "M" give "MEMORY:M", then "NAME1:A",
        // each ended by CR LF.
        return parts.empty() ? std::string() : "MEMORY:" + memo_ + "\r\n" + parts;
    }
    case qkMatmsg: {
        const std::pair<const char*, std::string> fields[] = {
            {"TO:", Escape(mailTo_, false)}, {"SUB:", Escape(subject_, false)}, {"BODY:", Escape(body_, false)}};
        for (const auto& [label, value] : fields)
            if (!value.empty()) parts += label + value + ";";
        return parts.empty() ? std::string() : "MATMSG:" + parts + ";";
    }
    case qkMailto:
        // The recipient is required here, whereas for qkMatmsg any one of the three fields is
        // enough.
        if (mailTo_.empty()) return {};
        parts = "MAILTO:" + mailTo_ + "\r\n";
        if (!body_.empty()) parts += "BODY:" + body_ + "\r\n";
        if (!subject_.empty()) parts += "SUBJECT:" + subject_ + "\r\n";
        return parts;
    // The kind byte from a file may have a value without a case; such an object has no data and is
    // drawn blank.
    default:
        return {};
    }
}

// Renders the bitmap for screen or printer and then fits the layout rectangle to the symbol's
// physical size.
void TQRCodeRect::MakeQRCode() {
    bitmap_ = Dib();
    const int dpi = printing_ ? CurrentPrinterMetrics().DpiY() : 96;
    TQRmakerControl& control = *Shared().control;
    const std::string data = DataText();
    // The shared control may still hold the printer's resolution from an earlier rendering, so it
    // goes back to 96 before the size is set, and the wanted resolution follows.
    control.SetResolution(96);
    control.SetSize(static_cast<std::int16_t>(size_));
    control.SetResolution(static_cast<std::int16_t>(dpi));
    control.SetForeColor(color_);
    control.SetBackColor(backColor_);
    control.SetData(data);
    control.Refresh();
    if (!control.Picture().IsEmpty()) {
        bitmap_ = control.Picture();
        if (!data.empty() && upsideDown_)
            if (auto turned = RotateBitmap(bitmap_, 2)) bitmap_ = std::move(*turned);
        // Without data the picture serves only for its size: with all bits zero each pixel takes
        // palette entry 0, the background colour. Turning it would change nothing, so that is
        // skipped above.
        if (data.empty()) std::fill(bitmap_.bits.begin(), bitmap_.bits.end(), 0);
        bitmap_.palette = {BgrToRgb(backColor_), BgrToRgb(color_)};
    }
    // A text the control cannot encode keeps the object's size; anything else takes the symbol's.
    if (control.WidthMm() > 0) {
        // Millimetres become 96ths of an inch: 10 mm is 37.8, rounded to 38. The result does not
        // depend on the printer's resolution.
        const int width = RoundHalfAwayInt(control.WidthMm() / 25.4L * 96), height = RoundHalfAwayInt(control.HeightMm() / 25.4L * 96);
        const TRect old = GetLayoutRect();
        // An object that already has a size keeps its centre when the symbol grows or shrinks; one
        // without width or height is laid out from its top-left corner.
        const TRect r = old.Width() != 0 && old.Height() != 0 ? CentredOn(old, width, height)
                                                            : TRect{old.Left, old.Top, old.Left + width, old.Top + height};
        // Without the flag SetLayoutRect would keep the old width and height.
        resizing_ = true;
        SetLayoutRect(r);
    }
    // Set even when no picture came back, so that drawing does not try again until a setter clears
    // it.
    valid_ = true;
}

// The value is always stored, but the bitmap is outdated only when the current kind uses the
// field. A later SetKind clears valid_ itself and so picks up fields stored meanwhile.
void TQRCodeRect::Store(std::string& field, const std::string& value, bool dirties) {
    if (field == value) return;
    field = value;
    if (dirties) valid_ = false;
}

void TQRCodeRect::SetKind(std::uint8_t kind) {
    if (kind == kind_) return;
    kind_ = kind;
    valid_ = false;
}

void TQRCodeRect::SetSize(int size) {
    // Limited before the comparison, so a value outside the range that ends up at the present size
    // causes no new rendering.
    size = std::clamp(size, kQRSizeMin, kQRSizeMax);
    if (size == size_) return;
    size_ = size;
    valid_ = false;
}

void TQRCodeRect::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    valid_ = false;
}

void TQRCodeRect::SetBackColor(TColor color) {
    if (color == backColor_) return;
    backColor_ = color;
    valid_ = false;
}

void TQRCodeRect::SetUpsideDown(std::uint8_t upsideDown) {
    if (upsideDown == upsideDown_) return;
    upsideDown_ = upsideDown;
    valid_ = false;
}

// The conditions in these setters mirror the fields DataText reads for each kind; a kind that
// starts to use another field must be added here too, or the old symbol stays on screen.
void TQRCodeRect::SetText(const std::string& text) { Store(text_, text, kind_ == qkText); }
void TQRCodeRect::SetName(const std::string& name) { Store(name_, name, kind_ == qkMecard || kind_ == qkMemory); }
void TQRCodeRect::SetKana(const std::string& kana) { Store(kana_, kana, kind_ == qkMecard || kind_ == qkMemory); }
// The mask keeps the index within the two entries, so 2 addresses the first again.
void TQRCodeRect::SetTel(int index, const std::string& tel) { Store(tel_[index & 1], tel, kind_ == qkMecard || kind_ == qkMemory); }
void TQRCodeRect::SetMail(int index, const std::string& mail) { Store(mail_[index & 1], mail, kind_ == qkMecard || kind_ == qkMemory); }
void TQRCodeRect::SetMemo(const std::string& memo) { Store(memo_, memo, kind_ == qkMecard || kind_ == qkMemory); }
void TQRCodeRect::SetMailTo(const std::string& mailTo) { Store(mailTo_, mailTo, kind_ == qkMatmsg || kind_ == qkMailto); }
void TQRCodeRect::SetSubject(const std::string& subject) { Store(subject_, subject, kind_ == qkMatmsg || kind_ == qkMailto); }
void TQRCodeRect::SetBody(const std::string& body) { Store(body_, body, kind_ == qkMatmsg || kind_ == qkMailto); }

void TQRCodeRect::ReadFields(StreamReader& reader) {
    TDrawRect::ReadFields(reader);
    const int size = reader.Int32("サイズ");
    const TColor color = reader.Color("色");
    const TColor backColor = reader.Color("背景色");
    const std::uint8_t kind = reader.Byte("種類");
    static constexpr const char* kFields[] = {"テキスト", "名前", "フリガナ", "電話番号1", "電話番号2", "メール1",
                                              "メール2",  "メモ", "宛先",     "件名",       "本文"};
    std::array<std::string, 11> texts;
    // The strings have no tags in the stream, so their order is the format; it must match the list
    // in WriteFields.
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = reader.InvertedString(kFields[i]);
    // Files up to version 300 have no such byte, and their symbols load upright.
    const std::uint8_t upsideDown = LoadedFileVersion > 300 ? reader.Byte("上下反転") : 0;
    // This class's members are assigned only after everything has been read, so an exception from
    // the reader leaves them as they were.
    size_ = std::clamp(size, kQRSizeMin, kQRSizeMax);
    color_ = color;
    backColor_ = backColor;
    kind_ = kind;
    text_ = texts[0];
    name_ = texts[1];
    kana_ = texts[2];
    tel_ = {texts[3], texts[4]};
    mail_ = {texts[5], texts[6]};
    memo_ = texts[7];
    mailTo_ = texts[8];
    subject_ = texts[9];
    body_ = texts[10];
    upsideDown_ = upsideDown;
    valid_ = false;
}

void TQRCodeRect::WriteFields(StreamWriter& writer) const {
    TDrawRect::WriteFields(writer);
    writer.Int32(size_);
    writer.Color(color_);
    writer.Color(backColor_);
    writer.Byte(kind_);
    for (const std::string* s : {&text_, &name_, &kana_, &tel_[0], &tel_[1], &mail_[0], &mail_[1], &memo_, &mailTo_, &subject_, &body_})
        writer.InvertedString(*s);
    // Comes last, where ReadFields looks for it in files above version 300.
    writer.Byte(upsideDown_);
}

}  // namespace qv
