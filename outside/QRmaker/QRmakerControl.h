// The QR-code control the layouts draw their QR symbols with, and the entry editor its QR map:
// the operations the program reaches by dispatch number (numbers in brackets), over libqrencode.
// Data are CP932 and go in kanji mode where they fit; the error-correction level is M. A module is
// Size pixels at 96 dpi, scaled by the resolution; the picture and the millimetre size include a
// quiet zone of four modules in the background colour. The picture stays in memory.
//
// No Qt: a 1-bit bitmap whose palette holds the background (0) and module (1) colours.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stream/Dib.h"

namespace qv {

class TQRmakerControl {
public:
    enum DispId : int {
        kDispData = 3,
        kDispSize = 10,
        kDispResolution = 11,
        kDispForeColor = 20,
        kDispBackColor = 21,
        kDispHeightMm = 33,
        kDispWidthMm = 34,
        kDispRefresh = -550,
        kDispPicture = 49,
    };
    static constexpr int kQuietModules = 4;
    // The largest symbol drawn, in pixels a side: the longest side of the largest paper (594 mm)
    // at 1,200 dpi. A larger size or resolution makes the modules smaller instead, so that no
    // size asks for more memory than a page can show.
    static constexpr int kLargestSide = 28063;

    void SetData(std::string cp932) { data_ = std::move(cp932); }  // [3]
    void SetSize(std::int16_t size) { size_ = size; }               // [10]
    void SetResolution(std::int16_t dpi) { dpi_ = dpi; }            // [11]
    void SetForeColor(std::uint32_t bgr) { fore_ = bgr; }           // [20]
    void SetBackColor(std::uint32_t bgr) { back_ = bgr; }           // [21]
    float HeightMm() const { return mm_; }                          // [33]
    float WidthMm() const { return mm_; }                           // [34]
    // [-550] Encodes the data. False when they cannot be encoded (too long); the symbol is then
    // empty. Empty data give a blank symbol of the smallest version.
    bool Refresh();
    // [49] The symbol at the resolution in force; empty before a refresh or after a failed one.
    const Dib& Picture() const { return picture_; }
    // Modules across the symbol, quiet zone included (0 before a refresh).
    int Modules() const { return modules_; }

private:
    std::string data_;
    std::int16_t size_ = 3, dpi_ = 96;
    std::uint32_t fore_ = 0x000000, back_ = 0xFFFFFF;
    Dib picture_;
    int modules_ = 0;
    float mm_ = 0;
};

// BGR (TColor) to 0x00RRGGBB.
inline std::uint32_t BgrToRgb(std::uint32_t bgr) { return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF); }

}  // namespace qv
