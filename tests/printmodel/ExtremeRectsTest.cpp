// Rectangles read from damaged layouts: whatever a stream holds, every coordinate comes back within
// kLayoutCoordinateLimit, and each kind of object reads, lays out, draws on screen and on the
// printer and turns from it without overflowing (the sanitizer build checks the arithmetic).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>

#include "printmodel/BarRect.h"
#include "platform/draw/Canvas.h"
#include "printmodel/FigureRect.h"
#include "printmodel/IllustRect.h"
#include "platform/draw/PrinterMetrics.h"
#include "printmodel/SenderRect.h"
#include "platform/draw/TextMetrics.h"
#include "printmodel/WordRect.h"

namespace {

using namespace qv;

// The limit is symmetric: coordinates run from -L to L, both included.
constexpr std::int32_t L = kLayoutCoordinateLimit;

// stored is what the stream holds, read is what the reader has to make of it.
struct Case {
    TRect stored, read;
};
// Each coordinate is limited on its own and the edges are not put in order. In the fifth case -5
// and 3 stay, 1 << 30 becomes L and its negative -L, so the bottom remains above the top.
const Case kCases[] = {
    {{10, 20, 60, 50}, {10, 20, 60, 50}},
    {{-L, -L, L, L}, {-L, -L, L, L}},
    {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {-L, -L, L, L}},
    {{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, {L, L, -L, -L}},
    {{-5, 3, 1 << 30, -(1 << 30)}, {-5, 3, L, -L}},
    {{0, 0, 0, 0}, {0, 0, 0, 0}},
};

// Copies the rectangle's memory as it stands: four 32-bit numbers, 16 bytes, which is also how a
// rectangle lies in the stream. A change to TRect's members or their order would break this.
std::string Bytes(const TRect& r) {
    std::string out(16, '\0');
    std::memcpy(out.data(), &r, 16);
    return out;
}

TEST(ExtremeRects, TheReaderKeepsEveryCoordinateInside) {
    for (const Case& c : kCases) {
        TStream s(Bytes(c.stored));
        StreamReader reader(s, "枠");
        const TRect r = reader.Rect("位置");
        EXPECT_EQ(r, c.read);
        // The width is at most 2 * L in size, and negative for a mirrored rectangle. With the
        // stored extremes, INT32_MAX - INT32_MIN would not fit in 32 bits.
        EXPECT_EQ(r.Width(), c.read.Right - c.read.Left);
    }
}

// One object of each kind that draws from its rectangle, with something to draw.
std::vector<std::pair<const char*, std::function<std::unique_ptr<TDrawRect>()>>> Kinds() {
    // Factories rather than objects, because the test needs two of a kind for each case: one to
    // write the stream and a fresh one to read it.
    return {
        {"text",
         [] {
             auto w = std::make_unique<TWordRect>();
             w->SetLineCount(2);
             w->SetLine(0, u"一行目");
             w->SetLine(1, u"ABC");
             return std::unique_ptr<TDrawRect>(std::move(w));
         }},
        {"figure",
         [] {
             auto f = std::make_unique<TFigureRect>();
             f->SetFigureKind(fkRoundRect);
             // The gradation shows only on a figure with a background, so SetBack and SetGradation
             // go together.
             f->SetLineWidth(3);
             f->SetBack(1);
             f->SetGradation(1);
             f->SetAngle(30);
             return std::unique_ptr<TDrawRect>(std::move(f));
         }},
        {"line",
         [] {
             auto f = std::make_unique<TFigureRect>();
             f->SetFigureKind(fkLine);
             f->SetLineWidth(5);
             return std::unique_ptr<TDrawRect>(std::move(f));
         }},
        {"sector",
         [] {
             auto f = std::make_unique<TFigureRect>();
             f->SetFigureKind(fkSector);
             f->SetSectorDir(2);
             return std::unique_ptr<TDrawRect>(std::move(f));
         }},
        {"picture",
         [] {
             auto p = std::make_unique<TIllustRect>();
             TGraphic g;
             g.bitmap = Dib::Make(4, 3, 24);
             p->SetGraphic(&g);
             return std::unique_ptr<TDrawRect>(std::move(p));
         }},
        {"qr",
         [] {
             auto q = std::make_unique<TQRCodeRect>();
             q->SetText("1");
             return std::unique_ptr<TDrawRect>(std::move(q));
         }},
        {"sender", [] { return std::unique_ptr<TDrawRect>(std::make_unique<TSenderRect>()); }},
    };
}

// The object's stream with every rectangle it holds set to stored: its own first, and the
// sender's item rectangles wherever their bytes stand.
std::string WithRects(const TDrawRect& object, const TRect& stored) {
    // The object writes its own stream and the rectangles are then replaced byte for byte. The
    // length does not change, so the fields around them stay valid and the reader gets as far as
    // the drawing data.
    TStream s;
    object.SaveToStream(s);
    std::string bytes = s.Bytes();
    bytes.replace(0, 16, Bytes(stored));
    if (const auto* sender = dynamic_cast<const TSenderRect*>(&object)) {
        for (int e = 0; e < kSenderItemCount; ++e) {
            const std::string item = Bytes(sender->ItemRect(e));
            // The search starts at 16 to leave the object's own rectangle alone. It goes on behind
            // each replacement, so it ends even when stored equals the item's rectangle.
            for (std::size_t at = bytes.find(item, 16); at != std::string::npos; at = bytes.find(item, at + 16))
                bytes.replace(at, 16, Bytes(stored));
        }
    }
    return bytes;
}

TEST(ExtremeRects, EveryKindReadsDrawsAndTurnsWithinRange) {
    ScopedLayoutGlobals globals(PrintFileVersion, 1480);
    FixedTextMetrics metrics;
    // Each scope refers to the metrics declared just before it. Locals are destroyed in reverse
    // order, so the scope ends before the object it points to.
    ScopedMetaRectMetrics useMetrics(metrics);
    FixedPrinterMetrics printer;  // 96 dpi: a gradient of the largest rectangle stays small
    printer.offsetX = 30;
    printer.offsetY = 50;
    ScopedPrinterMetrics usePrinter(printer);
    for (const auto& [kind, make] : Kinds()) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(c.stored.Left) + "," + std::to_string(c.stored.Top) + "," +
                         std::to_string(c.stored.Right) + "," + std::to_string(c.stored.Bottom));
            const std::unique_ptr<TDrawRect> source = make();
            // The source has an ordinary rectangle; the extreme one enters through the stream
            // alone, as from a damaged file.
            source->SetLayoutRect({10, 20, 60, 50});
            TStream in(WithRects(*source, c.stored));
            const std::unique_ptr<TDrawRect> object = make();
            object->LoadFromStream(in);
            const TRect r = object->GetLayoutRect();
            // std::abs is undefined for INT32_MIN, so this line itself relies on the reader having
            // limited the value.
            for (std::int32_t v : {r.Left, r.Top, r.Right, r.Bottom}) EXPECT_LE(std::abs(v), L);
            // From here the calls run for their arithmetic and their results are not compared. The
            // order is that of real use: zoom and printer rectangle first, then the recording,
            // then drawing.
            object->SetZoom(1.5);
            object->CalcPrinterRect({-100, 100}, false);
            object->Prepare(true);
            DisplayList list(QSize(200, 200));
            TCanvas canvas(list, metrics, {96, 96});
            object->DrawScreen(canvas, 3, 4);
            object->DrawPrinter(canvas, 3, 4);
            object->GetCursor(0, 0);
            if (auto* sender = dynamic_cast<TSenderRect*>(object.get())) {
                sender->SetUpsideDown(1);
                // Turning may carry an item past the limit, by kSenderSquare at most.
                for (int e = 0; e < kSenderItemCount; ++e)
                    for (std::int32_t v : {sender->ItemRect(e).Left, sender->ItemRect(e).Bottom}) EXPECT_LE(std::abs(v), L + kSenderSquare);
                // Turning back starts from the turned rectangles, so the arithmetic runs once more
                // from values that may lie beyond L.
                sender->SetUpsideDown(0);
            }
        }
    }
}

}  // namespace
