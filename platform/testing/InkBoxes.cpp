/*
 * Takes one display list down two paths, through a PDF and pdftoppm and straight into an image,
 * and brings both to grey images at the same resolution. RenderInk must come first; CompareInk
 * then maps each area to rendering pixels, finds the ink box in both images and compares the
 * edges. Failures travel as text in the rendering's error field, which CompareInk passes on as its
 * single fault.
 */
#include "platform/testing/InkBoxes.h"

#include <cmath>
#include <sstream>

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

namespace qv {
namespace {

constexpr int kInkDpi = 300;

// One byte per pixel, which InkBox relies on when it indexes a scan line by x.
QImage ToGrey(const QImage& image) { return image.convertToFormat(QImage::Format_Grayscale8); }

std::string Describe(const std::optional<QRect>& r) {
    if (!r) return "no ink";
    std::ostringstream s;
    s << "(" << r->left() << "," << r->top() << ")-(" << r->right() << "," << r->bottom() << ")";
    return s.str();
}

}  // namespace

InkRendering RenderInk(const DisplayList& list, int dpi, const std::filesystem::path& folder) {
    InkRendering r;
    r.scale = double(kInkDpi) / dpi;
    const QSize size = list.Size();
    if (size.isEmpty() || dpi <= 0) {
        r.error = "the display list has no size";
        return r;
    }
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty()) {
        r.error = "pdftoppm not found: install the Debian package poppler-utils";
        return r;
    }
    const QString pdfPath = QString::fromStdString((folder / "list.pdf").string());
    {
        // Painter and writer end with this block, the painter first, so that the PDF is complete
        // before pdftoppm opens it.
        QPdfWriter writer(pdfPath);
        writer.setResolution(dpi);
        // At 600 dpi a list 6000 pixels wide makes a page of 10 inches, so one list pixel is one
        // writer pixel.
        writer.setPageSize(QPageSize(QSizeF(double(size.width()) / dpi, double(size.height()) / dpi), QPageSize::Inch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        list.Play(painter, QPoint(0, 0));
    }
    const QString outBase = QString::fromStdString((folder / "page").string());
    QProcess process;
    // With -singlefile the output name gets no page number, hence the plain .pgm suffix read
    // below.
    process.start(tool, {QStringLiteral("-r"), QString::number(kInkDpi), QStringLiteral("-gray"), QStringLiteral("-singlefile"), pdfPath, outBase});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        process.kill();
        r.error = "pdftoppm failed: " + process.readAllStandardError().toStdString();
        return r;
    }
    r.pdf = ToGrey(QImage(outBase + QStringLiteral(".pgm")));
    if (r.pdf.isNull()) {
        r.error = "pdftoppm wrote no readable page";
        return r;
    }
    QImage played(int(std::lround(size.width() * r.scale)), int(std::lround(size.height() * r.scale)), QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, which could otherwise count as ink.
    played.fill(Qt::white);
    {
        QPainter painter(&played);
        list.Play(painter, played.rect());
    }
    r.played = ToGrey(played);
    return r;
}

std::optional<QRect> InkBox(const QImage& image, const QRect& area) {
    // An area outside the image gives an empty rectangle: the loops do not run and the result is
    // none.
    const QRect inside = area.intersected(QRect(0, 0, image.width() - 1, image.height() - 1));
    int l = INT32_MAX, t = INT32_MAX, rr = -1, b = -1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (line[x] >= 128) continue;
            l = std::min(l, x);
            rr = std::max(rr, x);
            t = std::min(t, y);
            b = std::max(b, y);
        }
    }
    if (rr < 0) return std::nullopt;
    return QRect(QPoint(l, t), QPoint(rr, b));
}

QRect ToInkPixels(const InkRendering& r, const QRect& area) {
    const int l = int(std::floor(area.left() * r.scale)), t = int(std::floor(area.top() * r.scale));
    // right() and bottom() are inclusive, so the far edge is one further. At scale 0.5, left 3 and
    // right 8 become 1 and 4: floor(1.5), and ceil(4.5) - 1.
    const int right = int(std::ceil((area.right() + 1) * r.scale)) - 1, bottom = int(std::ceil((area.bottom() + 1) * r.scale)) - 1;
    return QRect(QPoint(l, t), QPoint(right, bottom));
}

std::vector<std::string> CompareInk(const InkRendering& r, const std::vector<QRect>& areas, int tolerance) {
    std::vector<std::string> faults;
    if (!r.error.empty()) return {r.error};
    for (const QRect& area : areas) {
        const QRect px = ToInkPixels(r, area);
        const auto a = InkBox(r.pdf, px), b = InkBox(r.played, px);
        // Two empty areas agree, ink in only one does not; the edges are read only when both boxes
        // exist.
        const bool agree = a.has_value() == b.has_value() &&
                           (!a || (std::abs(a->left() - b->left()) <= tolerance && std::abs(a->top() - b->top()) <= tolerance &&
                                   std::abs(a->right() - b->right()) <= tolerance && std::abs(a->bottom() - b->bottom()) <= tolerance));
        if (!agree) faults.push_back("area " + Describe(px) + ": PDF " + Describe(a) + ", played " + Describe(b));
    }
    return faults;
}

}  // namespace qv
