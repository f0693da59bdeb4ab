/*
 * Holds a picture as a bitmap for drawing and, for a JPEG, also its original bytes and the mirrors
 * and turns made since. Flip and Rotate change the pixels and, for a JPEG, the recorded
 * orientation along with them. Write can thus store the JPEG bytes unchanged with three state
 * bytes, and Read decodes them and repeats the same steps. Other pictures need no such record, as
 * their changed pixels are written out.
 */
#include "printmodel/PictureData.h"

#include <algorithm>
#include <new>

namespace qv {

const char* const kPictureReadError = "画像が読み込めませんでした  ";

namespace {

[[noreturn]] void Unreadable() { throw LayoutStreamError(kPictureReadError); }

// The bytes go through uint8_t because a plain char may be signed and would spread its sign over
// the higher bytes. The caller makes sure that four bytes are there.
std::uint32_t Le32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// New rotation by kind (counter-clockwise, clockwise, half) and old rotation.
constexpr std::uint8_t kRotate[3][4] = {{2, 3, 1, 0}, {3, 2, 0, 1}, {1, 0, 3, 2}};

// A 24-bit bitmap kept as it came, but for the bytes that fill its rows out to whole words:
// those are zero, as a converted bitmap has them.
Dib& WithBlankPadding(Dib& dib) {
    // A row 5 pixels wide uses 15 bytes of a stride of 16, so one byte is cleared.
    const std::size_t used = std::size_t(3) * std::size_t(dib.width), stride = std::size_t(dib.Stride());
    if (used < stride)
        for (int y = 0; y < dib.height; ++y)
            std::fill_n(dib.bits.begin() + std::ptrdiff_t(std::size_t(y) * stride + used), stride - used, std::uint8_t(0));
    return dib;
}

bool Plain24Bit(const Dib& dib) {
    // The size must match exactly, because WithBlankPadding writes at positions worked out from
    // stride and height.
    return dib.bitsPerPixel == 24 && dib.palette.empty() && dib.bits.size() == std::size_t(dib.Stride()) * std::size_t(dib.height);
}

std::string LowerAscii(std::string s) {
    for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
}

}  // namespace

// The state means mirrors first, then the turn, the order in which Read repeats them. A mirror
// added after a quarter turn equals the same mirror before the opposite turn, hence the exchange
// of left and right. A half turn is its own opposite and stays.
void TPictureOrientation::Flip(int direction) {
    (direction == 0 ? FlipTopBottom : FlipLeftRight) ^= 1;
    if (FlipTopBottom && FlipLeftRight) {
        // Both mirrors are a half turn. (A quarter turn would change direction under the mirror and
        // again under the half turn: it stays.)
        FlipTopBottom = FlipLeftRight = 0;
        if (Rotation == kTurnNone) Rotation = kTurnHalf;
        else if (Rotation == kTurnHalf) Rotation = kTurnNone;
    } else if (Rotation == kTurnLeft || Rotation == kTurnRight) {
        Rotation = Rotation == kTurnLeft ? kTurnRight : kTurnLeft;
    }
}

void TPictureOrientation::Rotate(int kind) {
    // Keeps both indexes inside kRotate.
    if (kind < 0 || kind > 2 || Rotation > 3) return;
    Rotation = kRotate[kind][Rotation];
}

void TPictureData::SetGraphic(const TGraphic* graphic) {
    orientation_ = {};
    if (!graphic || graphic->bitmap.IsEmpty()) {
        Clear();
        return;
    }
    const bool jpeg = graphic->kind == TGraphic::Kind::Jpeg;
    type_ = jpeg ? "jpg" : "bmp";
    // The original bytes are kept beside the decoded picture, so writing needs no second lossy
    // compression.
    jpeg_ = jpeg ? graphic->jpeg : std::string();
    // Pictures mostly come 24-bit already: a plain copy, not one converted pixel by pixel.
    if (Plain24Bit(graphic->bitmap)) {
        picture_ = graphic->bitmap;
        WithBlankPadding(picture_);
    } else {
        picture_ = To24Bit(graphic->bitmap);
    }
}

void TPictureData::SetGraphic(TGraphic&& graphic) {
    // Only a bitmap that needs no conversion is worth moving; the copying version deals with the
    // rest, empty ones included.
    if (graphic.bitmap.IsEmpty() || !Plain24Bit(graphic.bitmap)) {
        SetGraphic(&graphic);
        return;
    }
    orientation_ = {};
    const bool jpeg = graphic.kind == TGraphic::Kind::Jpeg;
    type_ = jpeg ? "jpg" : "bmp";
    jpeg_ = jpeg ? std::move(graphic.jpeg) : std::string();
    picture_ = std::move(graphic.bitmap);
    WithBlankPadding(picture_);
}

void TPictureData::Clear() {
    picture_ = Dib{};
    picture_.width = picture_.height = 0;
    type_.clear();
    jpeg_.clear();
    orientation_ = {};
}

bool TPictureData::Flip(int direction) {
    if (picture_.IsEmpty()) return false;
    std::optional<Dib> flipped = FlipBitmap(picture_, direction == 1);
    // On failure nothing has changed yet, so pixels and orientation still agree.
    if (!flipped) return false;
    picture_ = std::move(*flipped);
    if (IsJpeg()) orientation_.Flip(direction);
    return true;
}

bool TPictureData::Rotate(int kind) {
    if (picture_.IsEmpty()) return false;
    std::optional<Dib> turned = RotateBitmap(picture_, kind);
    if (!turned) return false;
    picture_ = std::move(*turned);
    if (IsJpeg()) orientation_.Rotate(kind);
    return true;
}

// Turns the pixels but leaves orientation_ alone, so what Write stores for a JPEG does not contain
// this turn.
bool TPictureData::TurnBitmap(int kind) {
    if (picture_.IsEmpty()) return false;
    std::optional<Dib> turned = RotateBitmap(picture_, kind);
    if (!turned) return false;
    picture_ = std::move(*turned);
    return true;
}

// Lower case matters: Read compares with "jpg", "jpeg" and "bmp", and for another type it takes
// nothing from the stream and returns an empty picture.
std::string TPictureData::ReadGraphicType(StreamReader& reader) { return LowerAscii(reader.InvertedString("画像の種類")); }

TPictureData TPictureData::Read(StreamReader& reader, const std::string& type) try {
    TPictureData d;
    TStream& s = reader.Stream();
    if (type == "jpg" || type == "jpeg") {
        std::uint8_t length[4];
        if (s.Read(length, 4) != 4) Unreadable();
        const std::uint32_t n = Le32(std::string(reinterpret_cast<char*>(length), 4), 0);
        // Checked before the buffer is allocated, so a wrong length cannot ask for gigabytes.
        // Testing n against Left() first keeps the unsigned subtraction from wrapping round.
        if (n > s.Left() || s.Left() - n < 3) Unreadable();
        std::string bytes(n, '\0');
        s.Read(bytes.data(), n);
        std::uint8_t state[3];
        s.Read(state, 3);
        std::optional<Dib> picture = DecodeJpeg(bytes);
        if (!picture) Unreadable();
        // Type, bytes and picture have to be in place before the replay, since Flip and Rotate do
        // nothing without a picture and record only for a JPEG.
        d.type_ = type;
        d.jpeg_ = std::move(bytes);
        d.picture_ = std::move(*picture);
        // Replayed from the JPEG's own orientation, so that the picture and the state agree.
        if (state[0]) d.Flip(0);
        if (state[1]) d.Flip(1);
        // The stored turn serves as the kind of rotation. The last column of kRotate holds 0, 1, 2
        // for the kinds 0, 1, 2, so starting from rotation 3 the state gets the stored code back.
        if (state[2] != kTurnNone) d.Rotate(state[2]);
    } else if (type == "bmp") {
        if (s.Left() < 14) Unreadable();
        std::string header(14, '\0');
        const std::size_t at = s.Position();
        s.Read(header.data(), 14);
        const std::uint32_t size = Le32(header, 2);
        // The size in the header counts the 14 header bytes as well: for 1000, another 986 must be
        // left.
        if (header[0] != 'B' || header[1] != 'M' || size < 14 || size - 14 > s.Left()) Unreadable();
        // Goes back to the start, because DecodeBmp is given the whole file with its header.
        s.SetPosition(at);
        std::string file(size, '\0');
        s.Read(file.data(), size);
        std::optional<Dib> picture = DecodeBmp(file);
        if (!picture) Unreadable();
        d.type_ = type;
        d.picture_ = std::move(*picture);
    }
    return d;
} catch (const std::bad_alloc&) {
    // The turns after decoding take memory too.
    throw PictureTooLargeError();
}

void TPictureData::Write(StreamWriter& writer) const {
    // An empty picture leaves no trace in the stream, not even a length.
    if (picture_.IsEmpty()) return;
    if (IsJpeg()) {
        // Length, bytes, then the two mirrors and the turn: Read takes them in this order.
        writer.Int32(std::int32_t(jpeg_.size()));
        writer.Bytes(jpeg_);
        writer.Byte(orientation_.FlipTopBottom);
        writer.Byte(orientation_.FlipLeftRight);
        writer.Byte(orientation_.Rotation);
    } else {
        writer.Bytes(WriteBmp(picture_));
    }
}

}  // namespace qv
