// The editors' card as it is painted (objects, grid, selection, print range), the fixed frames'
// place in the drawing order and the turn of a layout by 180 degrees.
#include "editors/EditorCanvas.h"

#include <algorithm>

#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "editors/EditGeometry.h"
#include "printdialogs/core/LytPrtRules.h"

namespace qv {

namespace {

// The yellow and aqua pens below draw in Xor mode, so what shows on the card is the colour
// combined with the pixels beneath.
constexpr TColor kYellow = Rgb(255, 255, 0);
constexpr TColor kAqua = Rgb(0, 255, 255);
constexpr TColor kSilver = Rgb(192, 192, 192);
constexpr TColor kGray = Rgb(128, 128, 128);

// Square line ends are the default here; the grid in PaintCard needs round ones and therefore sets
// its pen itself.
void SetPen(TCanvas& c, TColor color, int width, PenStyle style, PenMode mode = PenMode::Copy) {
    c.Pen() = TPen{color, width, style, mode, PenEnds::Square};
}
void ClearBrush(TCanvas& c) { c.Brush() = TBrush{kWhite, BrushStyle::Clear}; }
void Outline(TCanvas& c, const TRect& r) { c.Rectangle(r.Left, r.Top, r.Right, r.Bottom); }

// Both branches set a pen in Copy mode. That ends the Xor mode the callers used for the outline,
// so the handles keep their own colour over any background.
void DrawHandles(TCanvas& c, const TRect& r, bool hollow, TColor fill) {
    for (const QRect& h : HandleRects(r)) {
        if (hollow) {
            SetPen(c, kBlack, 1, PenStyle::Solid);
            ClearBrush(c);
            c.Rectangle(h.left(), h.top(), h.left() + h.width(), h.top() + h.height());
        } else {
            SetPen(c, fill, 1, PenStyle::Clear);
            c.Brush() = TBrush{fill, BrushStyle::Solid};
            c.FillRect(h);
        }
    }
}

// The design's sender block in its item-by-item mode: the block and its items in aqua.
void DrawSenderItems(TCanvas& c, TSenderRect& block) {
    // The block's outline comes first, then its visible items dotted, and the selected item last
    // with a solid outline and handles, so that the others do not cover it.
    ClearBrush(c);
    SetPen(c, kAqua, 1, PenStyle::Solid, PenMode::Xor);
    Outline(c, block.GetBlockScreenRect());
    TMetaRect* selected = block.SelectedItem();
    for (TMetaRect* item : block.VisibleItems()) {
        // Drawn dotted here as well, the selected item's outline would be hit twice in Xor mode
        // and its dots would cancel out under the solid line.
        if (item == selected) continue;
        SetPen(c, kAqua, 1, PenStyle::Dot, PenMode::Xor);
        ClearBrush(c);
        Outline(c, item->GetScreenRect());
    }
    if (selected) {
        SetPen(c, kAqua, 1, PenStyle::Solid, PenMode::Xor);
        ClearBrush(c);
        Outline(c, selected->GetScreenRect());
        DrawHandles(c, selected->GetScreenRect(), false, kBlack);
    }
}

// The writing direction a new set of frames takes from the paper.
std::uint8_t PaperDirection(const PrintDocument& doc) {
    // A label layout keeps its direction in the document itself; the other editors take it from
    // the paper, where any nonzero Direction counts as 1.
    if (doc.Kind() == EditorKind::Label) return doc.Horizontal;
    return doc.PaperFormat.Direction != 0 ? 1 : 0;
}

// Index 0 of the order is the front. The frame is taken out before it is put in, so it stands in
// the list once however often it is placed; a frame not yet listed is simply added.
void ToFront(FrameRefs& order, TDrawRect* frame) {
    order.erase(std::remove(order.begin(), order.end(), frame), order.end());
    order.insert(order.begin(), frame);
}

bool IsDataFrame(const FixedFrameDef& def) { return def.cls != FrameClass::Addition && def.cls != FrameClass::Barcode; }

}  // namespace

// ---- painting ----

void PaintCard(TCanvas& c, PrintDocument& doc, const CardPaint& p) {
    // The design editor is drawn from its live objects even if a preview metafile is set.
    const bool preview = doc.PreviewMetafile && doc.Kind() != EditorKind::Design;
    if (preview) {
        // The page takes the zoomed paper size, halves going to the even number: 375 pixels at
        // zoom 0.5 are 187.5 and become 188, and 377 are 188.5 and become 188 too.
        const QRect page(0, 0, int(RoundHalfEven(doc.PaperPixelWidth * (long double)doc.Zoom)),
                         int(RoundHalfEven(doc.PaperPixelHeight * (long double)doc.Zoom)));
        c.DrawList(doc.PreviewMetafile->List(), page);
    } else {
        if (doc.Kind() == EditorKind::Address && p.paperPicture && !p.paperPicture->isNull()) {
            // The back of an envelope shows blank.
            const bool back = doc.PaperFormat.Kind == kPaperEnvelope && (doc.DisplaySides == 2 || doc.DisplaySides == 3);
            if (!back) c.StretchDraw(QRect(QPoint(0, 0), p.card), *p.paperPicture);
        }
        if (doc.Kind() == EditorKind::Design && doc.BackImage) doc.BackImage->Draw(c, 0, 0);

        // The card's border uses a clear brush, so the paper picture or background drawn just
        // before stays visible.
        SetPen(c, kBlack, 1, PenStyle::Solid);
        ClearBrush(c);
        c.Rectangle(0, 0, p.card.width(), p.card.height());

        // Runs from the back of the list to index 0, so the frontmost object is painted last. The
        // test decrements the unsigned index after comparing: three objects give 2, 1, 0 and an
        // empty list gives no pass.
        for (std::size_t i = doc.ZOrderList.size(); i-- > 0;) doc.ZOrderList[i]->DrawScreen(c, 0, 0);

        if (p.grid.pitch > 0) {
            // A wide pen of the system has round ends: each one-pixel line is a dot of about 3 x 3.
            c.Pen() = TPen{kSilver, 3, PenStyle::Solid, PenMode::Copy, PenEnds::Round};
            // Both bounds are inclusive, so the far edges get dots too: 4 columns and 3 rows make
            // 5 x 4 = 20 dots.
            for (int i = 0; i <= p.grid.columns; ++i)
                for (int j = 0; j <= p.grid.rows; ++j) {
                    c.MoveTo(i * p.grid.pitch, j * p.grid.pitch);
                    c.LineTo(i * p.grid.pitch + 1, j * p.grid.pitch);
                }
        }

        // Selection marks come after all the objects, so the frame of an object lying behind
        // others can still be seen.
        for (std::size_t k = 0; k < doc.Selection.size(); ++k) {
            TDrawRect* object = doc.Selection[k];
            const bool current = int(k) == doc.SelectionIndex;
            // The mask drops the top bit of the kind before comparing. Only a sender block that is
            // first in the selection and in BlockMode 0 gets the item view; otherwise it falls
            // through to the ordinary yellow frame.
            if (k == 0 && doc.Kind() == EditorKind::Design && (object->GetKind() & 0x7F) == dkSender) {
                auto* block = dynamic_cast<TSenderRect*>(object);
                if (block && block->BlockMode == 0) {
                    DrawSenderItems(c, *block);
                    continue;
                }
            }
            const TRect r = object->GetScreenRect();
            // The current object has a solid frame and black handles, the rest of the selection
            // dotted frames and gray ones. With SelectionIndex at -1 no object counts as current.
            SetPen(c, kYellow, 1, current ? PenStyle::Solid : PenStyle::Dot, PenMode::Xor);
            ClearBrush(c);
            Outline(c, r);
            DrawHandles(c, r, HasHollowHandles(doc.Kind(), *object), current ? kBlack : kGray);
        }
    }
    // The print range is drawn over the preview as well, while the outlines below are left out
    // there.
    if (p.printRange) {
        SetPen(c, kSilver, 1, PenStyle::Dot);
        ClearBrush(c);
        Outline(c, p.printableScreen);
    }
    if (p.outlines && !preview) {
        SetPen(c, kWhite, 1, PenStyle::Dot, PenMode::Xor);
        ClearBrush(c);
        // Normalized puts the edges in order first, so a rectangle given with its sides swapped is
        // outlined too.
        for (const TRect& r : *p.outlines) Outline(c, Normalized(r));
    }
}

// ---- the fixed frames in the drawing order ----

void PlaceFixedFrames(PrintDocument& doc, const FrameRefs& oldSet) {
    FrameRefs& order = doc.ZOrderList;
    // The old frames are only compared by address, not used. This runs before the early return, so
    // the order drops them even while loading or when no new frames are placed.
    for (TDrawRect* f : oldSet) order.erase(std::remove(order.begin(), order.end(), f), order.end());
    if (doc.Loading || !doc.LayoutReady || doc.Kind() == EditorKind::Design) return;

    const std::uint8_t direction = PaperDirection(doc);
    for (TDrawRect* f : doc.FixedFrames) {
        // A barcode takes only the direction; a text frame must also work out its font height
        // again, because that is done for the direction just set.
        if (auto* b = dynamic_cast<TBarcodeRect*>(f)) {
            b->SetHorizontal(direction);
        } else if (auto* m = dynamic_cast<TMetaRect*>(f)) {
            m->SetHorizontal(direction);
            m->RecalcFontHeight();
        }
    }

    const bool manual = doc.ManualLayout != 0;
    const std::vector<FixedFrameDef>& defs =
        manual ? ManualFrameDefs(doc.Kind(), doc.LabelMode) : AutoFrameDefs(doc.Kind(), doc.LabelMode);
    // Definitions and frames are paired by index. The shorter length bounds the loops, so a set
    // with a different count cannot be read past its end.
    const std::size_t n = std::min(defs.size(), doc.FixedFrames.size());
    // Data frames of the manual set only when printed, of the auto set always; additional items
    // when printed.
    auto place = [&](auto&& wanted) {
        // Each accepted frame goes to the front in turn, so later definitions end up above earlier
        // ones: A, B, C leave the order C, B, A, followed by the objects already there.
        for (std::size_t i = 0; i < n; ++i) {
            const FixedFrameDef& def = defs[i];
            if (!wanted(def)) continue;
            TDrawRect* f = doc.FixedFrames[i];
            const bool always = !manual && IsDataFrame(def);
            if (always || f->Visible()) ToFront(order, f);
        }
    };
    auto placeBarcode = [&] {
        for (std::size_t i = 0; i < n; ++i) {
            auto* b = dynamic_cast<TBarcodeRect*>(doc.FixedFrames[i]);
            if (!b) continue;
            // With NoBarcode set, a visible barcode is emptied and hidden, so the two tests below
            // skip it.
            if (doc.NoBarcode && b->Visible()) {
                b->ClearBarcode();
                b->SetVisible(0);
            }
            // The size is only ever lowered to the document's limit: index 4 under a limit of 2
            // becomes 2, while index 1 stays.
            if (b->Visible() && b->SizeIndex() > doc.BarcodeSize) b->SetSizeIndex(doc.BarcodeSize);
            if (b->Visible()) ToFront(order, b);
        }
    };

    // The calls run from back to front: with both sides shown (0) the addressee's data frames lie
    // lowest, then the barcode, the sender's data frames and the additional items. The additional
    // items come with the sender's side only.
    if (doc.Kind() == EditorKind::Address) {
        if (doc.DisplaySides == 0 || doc.DisplaySides == 1) {
            place([](const FixedFrameDef& d) { return !d.sender && IsDataFrame(d); });
            placeBarcode();
        }
        if (doc.DisplaySides == 0 || doc.DisplaySides == 2) {
            place([](const FixedFrameDef& d) { return d.sender && IsDataFrame(d); });
            place([](const FixedFrameDef& d) { return d.cls == FrameClass::Addition; });
        }
    } else {
        place([](const FixedFrameDef& d) { return d.cls != FrameClass::Barcode; });
        // On other papers of this editor the barcode stays out of the drawing order.
        if (doc.PaperKind() == kPaperLabel) placeBarcode();
    }
}

// Each object in the drawing order is first turned in itself, by whatever means its class has, and
// then moved to the point opposite the paper's centre. Turning twice brings the rectangles back to
// where they were.
void TurnLayout180(PrintDocument& doc) {
    const int pw = doc.PaperPixelWidth, ph = doc.PaperPixelHeight;
    for (TDrawRect* o : doc.ZOrderList) {
        if (auto* b = dynamic_cast<TBarcodeRect*>(o)) {
            b->RotateBitmap180();
        } else if (auto* i = dynamic_cast<TIllustRect*>(o)) {
            i->Rotate(2);
        } else if (auto* f = dynamic_cast<TFigureRect*>(o)) {
            // The subtraction swaps opposite directions: 0 with 3 and 1 with 2.
            if (f->FigureKind() == fkSector) f->SetSectorDir(std::uint8_t(3 - f->SectorDir()));
            // Choosing between adding and subtracting keeps the angle below 360: 90 becomes 270,
            // 270 becomes 90 and 180 becomes 0.
            if (f->Gradation()) f->SetAngle(f->Angle() < 180 ? f->Angle() + 180 : f->Angle() - 180);
        } else if (auto* q = dynamic_cast<TQRCodeRect*>(o)) {
            q->SetUpsideDown(q->UpsideDown() ? 0 : 1);
        } else if (auto* m = dynamic_cast<TMetaRect*>(o)) {
            m->SetUpsideDown(m->UpsideDown() ? 0 : 1);
        }
        const TRect r = o->GetLayoutRect();
        // The old right edge gives the new left one, so left stays before right. On paper of 400 x
        // 600 the rectangle (10, 20, 110, 70) becomes (290, 530, 390, 580).
        o->SetLayoutRect({pw - r.Right, ph - r.Bottom, pw - r.Left, ph - r.Top});
        // Prepare comes last, when both the turn and the new place are set.
        o->Prepare(true);
    }
}

}  // namespace qv
