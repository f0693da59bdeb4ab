// Checks that a display list prints as it draws: the list is printed to a PDF, the PDF is rendered
// by poppler's pdftoppm at 300 dpi in grey, the same list is played into a 300-dpi image, and the
// ink bounding boxes of each given region (a recorded text cell, a shape's box) are compared.
// Used by every test that prints through the drawing layer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "platform/draw/DisplayList.h"

namespace qv {

struct InkRendering {
    QImage pdf;     // the PDF page as pdftoppm renders it (Format_Grayscale8)
    QImage played;  // the list played into an image of the same resolution
    double scale = 1;  // 300-dpi pixels per list pixel
    std::string error;  // why the rendering failed; empty on success
};

// Prints list, whose pixels are at dpi, as one PDF page of the list's size into folder (the file
// list.pdf is kept there) and renders it both ways at 300 dpi. A missing pdftoppm is an error that
// names the package to install (poppler-utils).
InkRendering RenderInk(const DisplayList& list, int dpi, const std::filesystem::path& folder);

// The bounding box of the pixels darker than 50 % within area of a grey image (the image's last
// row and column are left out: Qt rounds the page to whole points); none when area holds no ink.
std::optional<QRect> InkBox(const QImage& image, const QRect& area);

// area (in list pixels) in the rendering's pixels, rounded outwards.
QRect ToInkPixels(const InkRendering& r, const QRect& area);

// Compares the ink boxes of every area (in list pixels) in both renderings; each edge may differ
// by tolerance pixels. Returns one line per disagreement (empty when all agree).
std::vector<std::string> CompareInk(const InkRendering& r, const std::vector<QRect>& areas, int tolerance = 1);

}  // namespace qv
