// The border and background that a picture, a free text and a sender block can carry: how they
// are drawn, the room they leave inside and how far they reach outside.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/draw/DrawTypes.h"
#include "platform/stream/LayoutStream.h"

namespace qv {

class TCanvas;

// Border widths in pixels at 96 dpi, by line width 0 thin, 1 normal, 2 thick.
inline constexpr int FrameLineWidths[3] = {2, 6, 10};

// The seven settings, in the order the object keeps them.
struct TFrameSettings {
    std::uint8_t FrameLine = 0;  // 1 = the border line is drawn
    std::uint8_t LineCount = 0;  // 0 single, 1 double line
    std::uint8_t Corner = 0;     // 0 square, 1 round corners
    std::uint8_t LineWidth = 0;  // index into FrameLineWidths
    TColor FrameColor = kBlack;
    std::uint8_t Back = 0;  // 1 = the background is filled
    TColor BackColor = kBlack;
    bool operator==(const TFrameSettings&) const = default;
};

class TRectFrame {
public:
    TRectFrame() = default;
    // The owner binds the events to its own objects: a frame is never copied along with them.
    TRectFrame(const TRectFrame&) = delete;
    TRectFrame& operator=(const TRectFrame&) = delete;

    std::function<void(TRectFrame&)> OnFrameChange;
    std::function<void(TRectFrame&)> OnBackChange;

    const TFrameSettings& Settings() const { return s_; }
    std::uint8_t FrameLine() const { return s_.FrameLine; }
    std::uint8_t LineCount() const { return s_.LineCount; }
    std::uint8_t Corner() const { return s_.Corner; }
    std::uint8_t LineWidth() const { return s_.LineWidth; }
    TColor FrameColor() const { return s_.FrameColor; }
    std::uint8_t Back() const { return s_.Back; }
    TColor BackColor() const { return s_.BackColor; }

    // Every setting 0 and both colours black; no events.
    void Reset() { s_ = {}; }
    // Copies all settings; the border event when a border setting differed, the background event
    // when a background setting did.
    void Assign(const TRectFrame& source);
    void SetFrame(std::uint8_t value);
    void SetLineCount(std::uint8_t value);
    void SetCorner(std::uint8_t value);
    void SetLineWidth(std::uint8_t value);
    void SetFrameColor(TColor value);
    void SetBack(std::uint8_t value);
    void SetBackColor(TColor value);

    // The 13-byte frame stream. Reading gives the settings without storing them, so that the owner
    // stores everything it read at once; Load stores them (no events).
    static TFrameSettings Read(StreamReader& reader);
    void Load(const TFrameSettings& settings) { s_ = settings; }
    void Write(StreamWriter& writer) const;

    // Draws background and border into rect at scale (device pixels per pixel at 96 dpi) and
    // returns the room left inside.
    TRect DrawFrame(TCanvas& canvas, const TRect& rect, double scale) const;
    // The room inside the border without drawing, for objects that lay out their content inside
    // a frame they draw later. The border flag is not asked: callers ask only when it is shown.
    TRect ContentRect(const TRect& rect, double scale) const;
    // rect grown by the border's extent, in layout units.
    TRect OuterRect(const TRect& rect) const;

private:
    TRect Draw(TCanvas& canvas, const TRect& rect, double scale) const;
    int Width() const;  // FrameLineWidths of the stored index (a damaged index counts as thick)
    void FrameChanged() {
        if (OnFrameChange) OnFrameChange(*this);
    }
    void BackChanged() {
        if (OnBackChange) OnBackChange(*this);
    }

    TFrameSettings s_;
};

}  // namespace qv
