// The drawing objects a document holds, in one place: the text frames, the free objects, the
// design's background and sender block, and the customer barcode and QR code.
#pragma once

#include <cstdint>

#include "AdditionRect.h"
#include "AddressRect.h"
#include "BackImage.h"
#include "CorpRect.h"
#include "FigureRect.h"
#include "IllustRect.h"
#include "NameRect.h"
#include "PosRect.h"
#include "SenderRect.h"
#include "WordRect.h"

#if __has_include("BarRect.h")
#include "BarRect.h"
#else
namespace qv {

// The barcode and QR-code objects as far as the document handles them while their own unit is
// not part of this build: a barcode frame keeps its size index, direction and whether it holds a
// picture; a QR code is only owned and ordered. They draw nothing.
class TBarcodeRect : public TDrawRect {
public:
    std::uint8_t GetKind() const override { return dkBarcode; }
    std::string KindName() const override { return "バーコード"; }
    void DrawScreen(TCanvas&, int, int) override {}
    void DrawPrinter(TCanvas&, int, int) override {}
    void ClearBarcode() { hasPicture_ = false; }
    std::uint8_t SizeIndex() const { return sizeIndex_; }
    void SetSizeIndex(std::uint8_t index) { sizeIndex_ = index & 3; }
    std::uint8_t Horizontal() const { return horizontal_; }
    void SetHorizontal(std::uint8_t horizontal) { horizontal_ = horizontal; }
    bool HasPicture() const { return hasPicture_; }
    void SetHasPicture(bool on) { hasPicture_ = on; }

private:
    std::uint8_t sizeIndex_ = 0;
    std::uint8_t horizontal_ = 1;
    bool hasPicture_ = false;
};

class TQRCodeRect : public TDrawRect {
public:
    std::uint8_t GetKind() const override { return dkQRCode; }
    std::string KindName() const override { return "QRコード"; }
    void DrawScreen(TCanvas&, int, int) override {}
    void DrawPrinter(TCanvas&, int, int) override {}
};

}  // namespace qv
#endif

namespace qv {

// Whether a barcode frame holds no picture.
bool BarcodeEmpty(const TBarcodeRect& barcode);

}  // namespace qv
