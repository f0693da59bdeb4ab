/*
 * Fits a line of text and its honorific into a frame, horizontal or vertical, by shrinking the
 * font until both directions fit. The setters call Invalidate when a value that shows has changed,
 * and Render works from the stored text, honorific and break setting. A line that is much too long
 * is first tried in two lines through BreakAtWideBlank, and goes back to one where two gain
 * nothing. Positions are worked out along and across the line and become x and y at the very end.
 */
#include "printmodel/CorpRect.h"

#include <algorithm>

#include "app/shared/AppSubFont.h"
#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"

namespace qv {
namespace {


constexpr char16_t kWideBlank = u'　';

}  // namespace

// A false return leaves the whole line in first and nothing in second; Render relies on that and
// ignores the result.
bool BreakAtWideBlank(const std::u16string& line, std::u16string& first, std::u16string& second) {
    first = line;
    second.clear();
    const std::size_t count = std::count(line.begin(), line.end(), kWideBlank);
    if (count == 0) return false;
    std::size_t cut = line.find(kWideBlank);
    if (count > 1) {
        const std::size_t middle = line.size() / 2;  // the character at position length div 2 + 1
        if (line[middle] == kWideBlank) {
            cut = middle;
        } else {
            const std::size_t before = line.rfind(kWideBlank, middle);
            const std::size_t after = line.find(kWideBlank, middle);
            const std::size_t toBefore = before == std::u16string::npos ? SIZE_MAX : middle - before;
            const std::size_t toAfter = after == std::u16string::npos ? SIZE_MAX : after - middle;
            cut = toBefore <= toAfter ? before : after;
        }
    }
    std::u16string head = line.substr(0, cut), tail = line.substr(cut + 1);
    if (head.size() < 3 || tail.size() < 3) return false;
    first = std::move(head);
    second = std::move(tail);
    return true;
}

void TCorpRect::Assign(const TDrawRect& source) {
    TMetaRect::Assign(source);
    if (const auto* c = dynamic_cast<const TCorpRect*>(&source)) SizeStep = c->SizeStep;
}

void TCorpRect::SetText(const std::u16string& text) {
    if (text != text_) Invalidate();
    text_ = text;
}

void TCorpRect::SetHonor(const std::u16string& honor) {
    if (honor != honor_ && ShowHonor == 1) Invalidate();
    honor_ = honor;
}

void TCorpRect::SetCorpBreak(std::uint8_t value) {
    if (value != corpBreak_) Invalidate();
    corpBreak_ = value;
}

void TCorpRect::ClearContents() {
    TMetaRect::ClearContents();
    text_.clear();
    honor_.clear();
}

void TCorpRect::RecalcFontHeight() {
    // A sender's line inside a sender block takes its height from the addressee row.
    const bool addressee = InSenderBlock == 1 || SenderFlag == 0;
    SetBaseFontHeight(DefaultFontHeight(addressee ? FontRow::Name : FontRow::NameSender, SizeStep));
    TMetaRect::RecalcFontHeight();
}

void TCorpRect::Render(TCanvas& canvas, TPoint size) {
    if (text_.empty()) return;
    const auto [horizontal, font, mx, my, along, across] = TextFrame(canvas, size);
    if (along <= 0 || across <= 0) return;
    canvas.SetBkMode(gdi::TRANSPARENT);
    TakeDeviceFont(canvas, font);
    const int q = canvas.FontHeight();
    auto width = [&](const std::u16string& s) { return canvas.TextWidth(s); };
    // These measure in the font in force at the call, so they must be called again after FitFont
    // and not be kept across it.
    auto cw = [&] { return width(u"一"); };
    auto th = [&] { return canvas.TextHeight(u"一"); };
    const bool honored = ShowHonor == 1 && !honor_.empty();
    auto honorPart = [&] { return honored ? RoundHalfAwayInt(cw() / 3.0L) + width(honor_) : 0; };

    std::u16string line = text_, continuation;
    auto join = [&] {
        if (continuation.empty()) return;
        line += kWideBlank + continuation;
        continuation.clear();
    };
    // Up to two characters of overflow are left to shrinking: with 40-pixel characters and 400
    // along, 12 characters give 480 - 80 = 400 and stay on one line, 13 give 440 and are broken.
    if (corpBreak_ == 1 && along < width(line) + honorPart() - 2 * cw()) {
        BreakAtWideBlank(text_, line, continuation);
        if (FitFont(canvas, across, 2 * th(), false)) {
            // The font made small enough for two lines may let the text fit on one; then the parts
            // are joined and the fit starts again from the first height q.
            if (width(line) + width(continuation) - cw() + honorPart() < along) {
                join();
                canvas.SetFontHeight(q);
                if (!FitFont(canvas, across, th(), false)) return;
            }
        } else {
            join();
            if (!FitFont(canvas, across, th(), false)) return;
        }
    } else if (!FitFont(canvas, across, th(), false)) {
        return;
    }

    // Two lines need one character more than the longer part, so that the second, set against the
    // far end, stays indented.
    int length = continuation.empty() ? width(line) : std::max(width(line), width(continuation)) + cw();
    length += honorPart();
    if (length > along && !FitFont(canvas, along, length, false)) return;

    const int lineHeight = th();
    // Along and across the line into the frame's x and y.
    // Copied in: clang before 16 cannot capture a structured binding.
    auto draw = [&, horizontal = horizontal](int alongPos, int acrossPos, const std::u16string& text) {
        if (horizontal) DrawTextAt(canvas, size, alongPos, acrossPos, text);
        else DrawTextAt(canvas, size, acrossPos, alongPos, text);
    };
    const int start = horizontal ? mx : my;
    int acrossPos;
    // Horizontal text is placed by its top edge, vertical text by its right edge: with across 100,
    // line height 40 and mx 5, a single column gets 75 and covers 35 to 75.
    if (horizontal) acrossPos = continuation.empty() ? (across - lineHeight) / 2 + my : across / 2 + my - lineHeight;
    else acrossPos = continuation.empty() ? mx + across - (across - lineHeight) / 2 : lineHeight + across / 2 + mx;
    draw(start, acrossPos, line);
    if (!continuation.empty()) {
        const int next = horizontal ? acrossPos + lineHeight : acrossPos - lineHeight;
        draw(start + along - width(continuation) - honorPart(), next, continuation);
        if (honored) draw(start + along - width(honor_), next, honor_);
    } else if (honored) {
        draw(start + width(line) + RoundHalfAwayInt(cw() / 3.0L), acrossPos, honor_);
    }
}

void TCorpRect::ReadFields(StreamReader& reader) {
    TMetaRect::ReadFields(reader);
    // Streams before version 500 hold no size step and get the default, 3.
    SizeStep = LoadedFileVersion >= 500 ? reader.Int32("文字サイズ段階") : 3;
}

void TCorpRect::WriteFields(StreamWriter& writer) const {
    TMetaRect::WriteFields(writer);
    writer.Int32(SizeStep);
}

}  // namespace qv
