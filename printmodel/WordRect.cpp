/*
 * Stores the lines of a text box with their layout settings, draws them and reads and writes them
 * in layout files. Setters that change the look call Invalidate. Render draws the frame, settles a
 * font size, turns the lines into pieces that each take one row, and then places the pieces by
 * alignment. It works with two lengths, along the writing direction and across it, so that both
 * directions share the fitting code. ReadFields must take the fields in the order WriteFields puts
 * them.
 */
#include "printmodel/WordRect.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "platform/text/Cp932Wide.h"

namespace qv {
namespace {

// Keeps in head the part of text that fits width; never an empty head while text has a
// character, so that a character wider than the room still makes progress. False when the whole
// text is one such character.
bool SplitHead(TCanvas& canvas, const std::u16string& text, int width, std::u16string& head, std::u16string& rest) {
    head = text;
    SplitTextAtWidth(canvas, head, width, rest);
    if (!head.empty() || text.empty()) return true;
    std::size_t len = 1;
    // len becomes the first character's length in UTF-16 units, so a surrogate pair is not cut in
    // half.
    CodePointAt(text, 0, len);
    if (len >= text.size()) {
        head = text;
        rest.clear();
        return false;
    }
    head = text.substr(0, len);
    rest = text.substr(len);
    return true;
}

}  // namespace

TWordRect::TWordRect() {
    // The callbacks hold this, so a copied frame callback would invalidate the wrong object; the
    // class cannot be copied, and Assign carries the settings over instead.
    frame_.OnFrameChange = [this](TRectFrame&) { Invalidate(); };
    frame_.OnBackChange = [this](TRectFrame&) { Invalidate(); };
}

void TWordRect::Assign(const TDrawRect& source) {
    TMetaRect::Assign(source);
    // A source of another kind passes on only what TMetaRect::Assign takes from it.
    if (const auto* w = dynamic_cast<const TWordRect*>(&source)) {
        lines_ = w->lines_;
        fontSizeIndex_ = w->fontSizeIndex_;
        vhRatio_ = w->vhRatio_;
        align_ = w->align_;
        lineSpace_ = w->lineSpace_;
        wrap_ = w->wrap_;
        frame_.Assign(w->frame_);
    }
}

void TWordRect::SetLineCount(int count) {
    count = std::max(count, 0);
    if (count != int(lines_.size())) Invalidate();
    lines_.resize(std::size_t(count));
}

std::u16string TWordRect::GetLine(int index) const {
    return index >= 0 && index < int(lines_.size()) ? lines_[std::size_t(index)] : std::u16string();
}

void TWordRect::SetLine(int index, const std::u16string& text) {
    if (index < 0 || index >= int(lines_.size())) return;
    lines_[std::size_t(index)] = text;
    Invalidate();
}

void TWordRect::SetAlign(int align) {
    if (align_ != align) Invalidate();
    align_ = align;
}

void TWordRect::SetWrap(std::uint8_t wrap) {
    if (wrap_ != wrap) Invalidate();
    wrap_ = wrap;
}

void TWordRect::SetVHRatio(int ratio) {
    if (vhRatio_ != ratio) Invalidate();
    vhRatio_ = ratio;
}

void TWordRect::SetLineSpace(std::uint8_t space) {
    if (lineSpace_ != space) Invalidate();
    lineSpace_ = space;
}

void TWordRect::ClearContents() {
    TMetaRect::ClearContents();
    lines_.clear();
}

void TWordRect::Render(TCanvas& canvas, TPoint size) {
    // The frame comes before the early returns, so a box without lines still shows it.
    const TRect inner = frame_.DrawFrame(canvas, {0, 0, size.X, size.Y}, canvas.Caps().dpiY / 96.0);
    if (lines_.empty()) return;
    // Text keeps clear of the margin or the frame, whichever reaches further in. The same distance
    // is taken off on both sides: a width of 1000 with px 50 leaves 900.
    const int px = std::max(MarginX(canvas), inner.Left), py = std::max(MarginY(canvas), inner.Top);
    const bool horizontal = Horizontal() == 1;
    const int along = horizontal ? size.X - 2 * px : size.Y - 2 * py;
    const int across = horizontal ? size.Y - 2 * py : size.X - 2 * px;
    if (along <= 0 || across <= 0) return;

    AppFont font = Font();
    if (horizontal) MakeHorizontalFont(font);
    else MakeVerticalFont(font);
    // A large provisional height gives th and ls fine proportions to measure before the real size
    // is chosen.
    font.height = -4096;
    font.width = 0;
    canvas.SetFont(font);
    const double spaceFactor = LineSpaceFactors[std::min<int>(lineSpace_, 5)];
    int th = 0, ls = 0;
    // Must run again after each change of font size, since the row count and the positions rest on
    // th and ls. With th 40 and spacing 4, ls is 20.
    auto measure = [&] {
        th = canvas.TextHeight(u"一");
        ls = static_cast<int>(th * spaceFactor);
    };
    measure();
    // A damaged ratio of 0 or below draws the normal shape rather than dividing by it.
    const int vh = vhRatio_ > 0 ? vhRatio_ : 100;
    // The ratio is width to height on the paper, so vertical writing uses the inverse: 80 gives
    // 0.8 horizontally and 1.25 vertically.
    const double widthRatio = vh == 100 ? 1.0 : horizontal ? vh / 100.0 : 100.0 / vh;
    auto applyRatio = [&] {
        SetFontWidthRatio(canvas, 1);  // the ratio applies to the face's own width at this height
        if (widthRatio != 1.0) SetFontWidthRatio(canvas, widthRatio);
    };

    const int n = int(lines_.size());
    const bool fitted = fontSizeIndex_ == 0;
    if (fitted) {
        // The rows with the gaps between them must fit across: three lines with th 40 and ls 20
        // need 160.
        if (!FitFont(canvas, across, th * n + ls * (n - 1), true)) return;
    } else {
        canvas.SetFontSize(FontSizeTable[std::clamp(fontSizeIndex_, 1, 27) - 1]);
    }
    measure();
    if (th <= 0) return;

    std::vector<std::u16string> pieces;
    if (!fitted) {
        // m is the number of rows that fit, the last one without a gap after it. With th 30, ls 10
        // and across 150 it stops at 3, because a fourth row would need exactly 150 and the test
        // is strict.
        int m = 0;
        while (static_cast<long long>(th) * (m + 1) + static_cast<long long>(ls) * m < across) ++m;
        if (m == 0) return;
        applyRatio();
        for (const std::u16string& line : lines_) {
            std::u16string head, rest;
            if (!wrap_) {
                head = line;
                // Without wrapping, what does not fit along is dropped.
                SplitTextAtWidth(canvas, head, along, rest);
                pieces.push_back(head);
            } else if (line.empty()) {
                // An empty line keeps its row when wrapping.
                pieces.emplace_back();
            } else {
                // SplitHead takes at least one character each time, so the loop ends even in a
                // very narrow box.
                for (std::u16string s = line; !s.empty() && int(pieces.size()) < m; s = rest) {
                    SplitHead(canvas, s, along, head, rest);
                    pieces.push_back(head);
                }
            }
            if (int(pieces.size()) >= m) break;
        }
        pieces.resize(std::min<std::size_t>(pieces.size(), std::size_t(m)));
    } else if (wrap_) {
        // Trade shrinking the font against breaking the line that overflows most, whichever keeps
        // the larger font.
        std::vector<int> breaks(std::size_t(n), 0);
        for (;;) {
            applyRatio();
            pieces.clear();
            int o = INT_MIN, j = 0;
            for (int i = 0; i < n; ++i) {
                std::u16string s = lines_[std::size_t(i)], head, rest;
                for (int b = 0; b < breaks[std::size_t(i)]; ++b) {
                    // At a smaller font a line may need fewer breaks than counted; stopping here
                    // keeps its remainder as one piece and adds no empty row.
                    if (!SplitHead(canvas, s, along, head, rest) || rest.empty()) break;
                    pieces.push_back(head);
                    s = rest;
                }
                const int overflow = WideTextWidth(canvas, s) - along;
                pieces.push_back(std::move(s));
                if (overflow > o) {
                    o = overflow;
                    j = i;
                }
            }
            if (o <= 0) break;
            const int p = int(pieces.size());
            const int needed = th * (p + 1) + p * ls;
            // r1 is the scale at which the widest piece fits along, r2 the scale at which one more
            // row fits across. With along 300, overflow 100, across 100 and needed 120, r1 is 0.75
            // and r2 about 0.83, so the line is broken.
            const double r1 = double(along) / (along + o), r2 = double(across) / needed;
            // A line broken at every character cannot break again: only shrinking helps then.
            if (r1 >= r2 || breaks[std::size_t(j)] >= int(lines_[std::size_t(j)].size())) {
                if (!FitFont(canvas, along, along + o, false)) return;
            } else {
                if (!FitFont(canvas, across, needed, false)) return;
                ++breaks[std::size_t(j)];
            }
            measure();
        }
    } else {
        pieces = lines_;
        int o = 0;
        for (const std::u16string& line : lines_) o = std::max(o, WideTextWidth(canvas, line));
        if (o > 0) {
            // The widths were measured before the ratio was applied, so it is added here: 500 at
            // ratio 80 needs 400 horizontally and 625 vertically. Rounding up keeps the need from
            // falling short.
            const int needed = horizontal ? int(std::ceil(o * vh / 100.0)) : int(std::ceil(100.0 / vh * o));
            if (!FitFont(canvas, along, needed, false)) return;
            measure();
        }
        applyRatio();
    }

    const int p = int(pieces.size());
    if (p == 0) return;
    // Automatic spacing spreads the rows over the whole room: four rows of 30 in 200 leave gaps of
    // 26. A single row gets 0, which avoids dividing by zero.
    const int c = lineSpace_ != 0 ? ls : p == 1 ? 0 : (across - th * p) / (p - 1);
    const int pitch = th + c, block = th * p + (p - 1) * c;
    // Align 5 gives h 2 and v 1, left and middle; the clamps keep damaged values within the tables
    // below.
    const int h = std::clamp(align_ % 3, 0, 2), v = std::clamp(align_ / 3, 0, 2);
    unsigned textAlign;
    if (horizontal) {
        static constexpr unsigned kAlongAlign[3] = {gdi::TA_RIGHT, gdi::TA_CENTER, gdi::TA_LEFT};
        textAlign = kAlongAlign[h] | (v == 2 ? gdi::TA_BOTTOM : gdi::TA_TOP);
    } else {
        // In vertical writing the text runs down the paper, so v picks the anchor along the line
        // and h the side on which rows stack.
        static constexpr unsigned kAlongAlign[3] = {gdi::TA_LEFT, gdi::TA_CENTER, gdi::TA_RIGHT};
        textAlign = kAlongAlign[v] | (h == 2 ? gdi::TA_BOTTOM : gdi::TA_TOP);
    }
    canvas.SetBkMode(gdi::TRANSPARENT);
    canvas.SetTextAlign(textAlign);
    for (int i = 0; i < p; ++i) {
        int x, y;
        if (horizontal) {
            x = h == 0 ? px + along : h == 1 ? px + along / 2 : px;
            // Bottom alignment counts back from the last row, whose bottom edge lies on the lower
            // limit.
            y = v == 0 ? py + i * pitch : v == 1 ? py + across / 2 - block / 2 + i * pitch : py + across - (p - 1 - i) * pitch;
        } else {
            // Vertical rows run from right to left, so x falls as i grows.
            x = h == 0 ? px + across - i * pitch : h == 1 ? block / 2 + across / 2 + px - i * pitch : px + (p - 1 - i) * pitch;
            y = v == 0 ? py : v == 1 ? py + along / 2 : py + along;
        }
        DrawTextAt(canvas, size, x, y, pieces[std::size_t(i)]);
    }
    canvas.SetTextAlign(gdi::TA_LEFT | gdi::TA_TOP);
}

void TWordRect::ReadFields(StreamReader& reader) {
    TMetaRect::ReadFields(reader);
    const int version = LoadedFileVersion;
    const std::int32_t count = reader.Int32("行数");
    // Every line takes at least its 4-byte length: a count beyond that is damage, refused before
    // anything is allocated from it.
    if (count < 0 || std::size_t(count) > reader.Stream().Left() / 4)
        throw LayoutStreamError("レイアウトのデータが壊れています（" + reader.Kind() + "の行数を読めません）。");
    // Values are gathered in locals and stored together at the end, so a refused line count leaves
    // this class's own fields unchanged.
    std::vector<std::u16string> lines;
    lines.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        lines.push_back(version <= 500 ? cp932::ToWide(reader.InvertedString("文字列")) : reader.InvertedWideString("文字列"));
    // From version 600 on, the size index is not among the fields read here, and the value present
    // after the base class has read stays.
    int sizeIndex = FontSizeIndex();
    if (version >= 200 && version < 600) sizeIndex = reader.Int32("サイズ番号");
    else if (version < 200) sizeIndex = 0;
    const int ratio = version >= 400 ? reader.Int32("文字幅の比率") : 100;
    const int align = reader.Int32("配置");
    const std::uint8_t wrap = reader.Byte("折り返し");
    const std::uint8_t space = version >= 200 ? reader.Byte("行間") : 3;
    const TFrameSettings frame = TRectFrame::Read(reader);
    lines_ = std::move(lines);
    fontSizeIndex_ = sizeIndex;
    vhRatio_ = ratio;
    align_ = align;
    wrap_ = wrap;
    lineSpace_ = space;
    frame_.Load(frame);
    Invalidate();
}

void TWordRect::WriteFields(StreamWriter& writer) const {
    TMetaRect::WriteFields(writer);
    // Writes the newest layout only, with wide strings and no size index, matching the branches
    // ReadFields takes from version 600 on.
    writer.Int32(std::int32_t(lines_.size()));
    for (const std::u16string& line : lines_) writer.InvertedWideString(line);
    writer.Int32(vhRatio_);
    writer.Int32(align_);
    writer.Byte(wrap_);
    writer.Byte(lineSpace_);
    frame_.Write(writer);
}

}  // namespace qv
