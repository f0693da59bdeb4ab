// The picture a picture object or the background holds: a 24-bit bitmap in its current
// orientation, and, when it came from a JPEG file, the JPEG's own bytes (never encoded again) with
// the orientation state that turns them into the bitmap: mirrored top to bottom and left to right,
// then turned.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stream/Dib.h"
#include "printmodel/ImageUtils.h"
#include "platform/stream/LayoutStream.h"

namespace qv {

// Rotation values: a quarter turn counter-clockwise, clockwise, a half turn, none.
enum : std::uint8_t { kTurnLeft = 0, kTurnRight = 1, kTurnHalf = 2, kTurnNone = 3 };

struct TPictureOrientation {
    std::uint8_t FlipTopBottom = 0;
    std::uint8_t FlipLeftRight = 0;
    std::uint8_t Rotation = kTurnNone;

    // The state after the picture is mirrored (direction 0 top to bottom, 1 left to right) or
    // turned (kind 0 counter-clockwise, 1 clockwise, 2 a half turn).
    void Flip(int direction);
    void Rotate(int kind);
    bool operator==(const TPictureOrientation&) const = default;
};

// The message of a picture that cannot be read from a stream.
extern const char* const kPictureReadError;

class TPictureData {
public:
    const Dib& Picture() const { return picture_; }
    bool IsEmpty() const { return picture_.IsEmpty(); }
    // "bmp", "jpg", "jpeg", or empty for no picture.
    const std::string& GraphicType() const { return type_; }
    bool IsJpeg() const { return type_ == "jpg" || type_ == "jpeg"; }
    const std::string& JpegData() const { return jpeg_; }
    const TPictureOrientation& Orientation() const { return orientation_; }

    // Takes a copy of graphic (none empties the picture); the orientation state starts afresh.
    void SetGraphic(const TGraphic* graphic);
    // The same, taking graphic over instead of copying it: a large photo is not copied again.
    void SetGraphic(TGraphic&& graphic);
    void Clear();
    // False, changing nothing, for a picture the bitmap helpers cannot turn.
    bool Flip(int direction);
    bool Rotate(int kind);
    // Turns the bitmap alone: a turn that belongs to the owner, not to the picture's orientation.
    bool TurnBitmap(int kind);

    // The picture part of a stream for the stored type: a JPEG's length, bytes and orientation
    // state, or a BMP file image. Every length is checked against the bytes left before anything
    // is allocated; a picture that cannot be read throws LayoutStreamError(kPictureReadError).
    // Reading returns the picture without storing it, so that the owner stores all it read at once.
    static TPictureData Read(StreamReader& reader, const std::string& type);
    // The stored type that comes before the picture, lower-cased: the file may hold it in
    // either case, and Read and IsJpeg compare it in lower case.
    static std::string ReadGraphicType(StreamReader& reader);
    void Write(StreamWriter& writer) const;

private:
    Dib picture_;
    std::string type_;
    std::string jpeg_;
    TPictureOrientation orientation_;
};

}  // namespace qv
