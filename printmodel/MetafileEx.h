// The program's metafile: a recorded display list of a given size in pixels, drawn stretched into
// its rectangle grown by one pixel to the right and to the bottom. The picture masks are metafiles
// read from our metafile subset; a mask cuts a picture to the area its figures fill.
#pragma once

#include <filesystem>
#include <memory>

#include <QRect>
#include <QRegion>

#include "platform/stream/Dib.h"
#include "platform/draw/DisplayList.h"
#include "platform/stream/Emf.h"

class QPainter;

namespace qv {

class TCanvas;

class TMetafileEx {
public:
    TMetafileEx(int width, int height) : list_(QSize(width, height)) {}
    int Width() const { return list_.Size().width(); }
    int Height() const { return list_.Size().height(); }
    // Drawn on through a canvas over it.
    DisplayList& List() { return list_; }
    const DisplayList& List() const { return list_; }

    void Draw(QPainter& painter, const QRect& rect) const;
    // The area its filled figures cover when it is drawn into rect, in the device's pixels.
    QRegion FilledRegion(const QRect& rect) const;

    static std::unique_ptr<TMetafileEx> FromEmf(const emf::Picture& picture);
    // None for a file outside the subset or one that cannot be read.
    static std::unique_ptr<TMetafileEx> LoadFromFile(const std::filesystem::path& file);

private:
    DisplayList list_;
};

// Draws picture stretched into dest, only inside the shape of mask drawn at maskRect (relative to
// dest). Both variants clip to the mask's own figures, on every device, and draw the same.
void DrawMaskedPicture(TCanvas& canvas, const Dib& picture, const TMetafileEx& mask, const QRect& maskRect, const QRect& dest);
void DrawMaskedPictureClipped(TCanvas& canvas, const Dib& picture, const TMetafileEx& mask, const QRect& maskRect,
                              const QRect& dest);

}  // namespace qv
