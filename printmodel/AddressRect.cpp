/*
 * Sets an address of up to three lines into its frame, staggering the lines and shrinking the font
 * to fit. Render picks the vertical or the horizontal layout; both run a loop that fits the font
 * and then either settles the positions or joins two neighbouring lines and starts over. The
 * vertical layout works on the blocks of SplitAddressBlocks, measured in the canvas font while
 * fitting and in their own direction before placing. Drawing starts after the loop, so a fit that
 * fails leaves the address undrawn.
 */
#include "printmodel/AddressRect.h"

#include <algorithm>

#include "app/shared/AppSubFont.h"
#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "platform/text/Cp932Wide.h"

namespace qv {
namespace {

const std::u16string kOne = u"一";

bool IsWideDigit(char16_t c) { return c >= u'０' && c <= u'９'; }

// The canvas font turned to one direction, its height kept.
void SetDirection(TCanvas& canvas, bool vertical) {
    // Starts from the canvas font rather than the frame's, so the height reached by fitting
    // survives the turn.
    AppFont f = canvas.Font();
    if (vertical) MakeVerticalFont(f);
    else MakeHorizontalFont(f);
    canvas.SetFont(f);
}

struct Extent {
    int length = 0, thickness = 0;
};

// With the canvas font as it is (while fitting).
void MeasureCurrent(TCanvas& canvas, std::vector<TAddressBlock>& line) {
    const int t = canvas.TextHeight(kOne);
    for (TAddressBlock& b : line) {
        const int width = canvas.TextWidth(b.Text);
        // An upright group takes one text height along the column however many digits it has; its
        // width counts as thickness instead.
        b.Length = b.Kind == 0 ? width : t;
        b.Thickness = b.Kind == 0 ? t : width;
    }
}

// Each block in its own direction (before placing); the canvas is left vertical.
void MeasureOwn(TCanvas& canvas, std::vector<TAddressBlock>& line) {
    for (TAddressBlock& b : line) {
        SetDirection(canvas, b.Kind == 0);
        const int width = canvas.TextWidth(b.Text), h = canvas.TextHeight(kOne);
        b.Length = b.Kind == 0 ? width : h;
        b.Thickness = b.Kind == 0 ? h : width;
    }
    SetDirection(canvas, true);
}

// Blocks follow one another along the line, so lengths add up, while the thickest block sets the
// thickness.
Extent Sum(const std::vector<TAddressBlock>& line) {
    Extent e;
    for (const TAddressBlock& b : line) {
        e.length += b.Length;
        e.thickness = std::max(e.thickness, b.Thickness);
    }
    return e;
}

// Joins line into + 1 onto line into, so that next line must exist. Blocks are not split again: a
// line ending in １２ joined to one starting with ３４ keeps two upright groups.
template <class T>
void Join(std::vector<T>& lines, std::size_t into) {
    if constexpr (std::is_same_v<T, std::u16string>) lines[into] += lines[into + 1];
    else lines[into].insert(lines[into].end(), lines[into + 1].begin(), lines[into + 1].end());
    lines.erase(lines.begin() + std::ptrdiff_t(into) + 1);
}

}  // namespace

// 港区１２－３４５６７ gives 港区 vertical, 12 upright, － vertical and ３４５６７ vertical, since five digits are
// too many for a group. The texts of the blocks in order make up the line, apart from the narrowed
// digits.
std::vector<TAddressBlock> SplitAddressBlocks(std::u16string_view line, std::uint8_t vertNumeral) {
    std::vector<TAddressBlock> blocks;
    if (line.empty()) return blocks;
    if (vertNumeral == 1) return {TAddressBlock{0, std::u16string(line)}};
    std::size_t i = 0;
    while (i < line.size()) {
        const bool digits = IsWideDigit(line[i]);
        // The character at i matches its own class, so a run has at least one character and the
        // outer loop moves on.
        std::size_t j = i;
        while (j < line.size() && IsWideDigit(line[j]) == digits) ++j;
        const std::u16string run(line.substr(i, j - i));
        if (digits && run.size() <= 4) blocks.push_back({1, cp932::ToWide(ToHalfWidth(cp932::FromWide(run)))});
        else blocks.push_back({0, run});
        i = j;
    }
    return blocks;
}

void TAddressRect::Assign(const TDrawRect& source) {
    TMetaRect::Assign(source);
    // The size step is all this override adds; the lines, the numeral setting and the sender flags
    // keep this object's values.
    if (const auto* address = dynamic_cast<const TAddressRect*>(&source)) SizeStep = address->SizeStep;
}

void TAddressRect::SetLine(int index, const std::u16string& text) {
    // An index outside 0 to 2 throws here, before anything changes.
    if (lines_.at(index) != text) Invalidate();
    lines_.at(index) = text;
}

void TAddressRect::SetVertNumeral(std::uint8_t value) {
    if (vertNumeral_ != value) Invalidate();
    vertNumeral_ = value;
}

void TAddressRect::ClearContents() {
    TMetaRect::ClearContents();
    for (std::u16string& line : lines_) line.clear();
}

void TAddressRect::RecalcFontHeight() {
    // A sender address takes the sender's font row unless InSenderBlock is 1; then it is sized
    // like an addressee's.
    const bool addressee = InSenderBlock == 1 || SenderFlag == 0;
    SetBaseFontHeight(DefaultFontHeight(addressee ? FontRow::Address : FontRow::AddressSender, SizeStep));
    TMetaRect::RecalcFontHeight();
}

void TAddressRect::Render(TCanvas& canvas, TPoint size) {
    canvas.SetBkMode(gdi::TRANSPARENT);
    if (Horizontal() == 0) RenderVertical(canvas, size);
    else RenderHorizontal(canvas, size);
}

// A pass of the loop that does not place the columns or give up joins two lines, and a single line
// is never joined, so there are at most three passes.
void TAddressRect::RenderVertical(TCanvas& canvas, TPoint size) {
    AppFont font = Font();
    MakeVerticalFont(font);
    const int mx = MarginX(canvas), my = MarginY(canvas);
    // S is the room along a column, U the room across the columns.
    const int S = size.Y - 2 * my, U = size.X - 2 * mx;
    if (S <= 0 || U <= 0) return;
    std::vector<Line> lines;
    for (const std::u16string& text : lines_)
        if (!text.empty()) lines.push_back(SplitAddressBlocks(text, vertNumeral_));
    // A first line under 5 CP932 bytes does not get a column of its own: 東京 has 4 bytes and is
    // joined to the next line, 東京都 has 6 and stays. Digits already narrowed count one byte each.
    if (lines.size() > 1) {
        std::u16string first;
        for (const TAddressBlock& b : lines[0]) first += b.Text;
        if (cp932::FromWide(first).size() < 5) Join(lines, 0);
    }

    std::vector<QPoint> columns;  // x of each column's reference line, y of its top
    for (;;) {
        // Taken afresh in each pass, so that joined lines are not fitted from a size shrunk for
        // more columns.
        TakeDeviceFont(canvas, font);
        const std::size_t n = lines.size();
        if (n == 0) return;
        auto current = [&](std::vector<Extent>& e, int& c, int& t) {
            c = canvas.TextWidth(kOne);
            t = canvas.TextHeight(kOne);
            e.clear();
            for (Line& line : lines) {
                MeasureCurrent(canvas, line);
                e.push_back(Sum(line));
            }
        };
        // The sizes used for placing. c and t are read last, when MeasureOwn has turned the canvas
        // back to vertical.
        auto own = [&](std::vector<Extent>& e, int& c, int& t) {
            e.clear();
            for (Line& line : lines) {
                MeasureOwn(canvas, line);
                e.push_back(Sum(line));
            }
            c = canvas.TextWidth(kOne);
            t = canvas.TextHeight(kOne);
        };
        std::vector<Extent> e;
        int c = 0, t = 0;
        current(e, c, t);
        if (n == 1) {
            if (!FitFont(canvas, U, e[0].thickness + t / 10, false)) return;
            current(e, c, t);
            if (!FitFont(canvas, S, e[0].length, false)) return;
            own(e, c, t);
            columns = {QPoint(mx + (U - e[0].thickness) / 2 + t, my)};
            break;
        }
        if (n == 2) {
            // Columns too wide for the frame are joined instead of giving up; only a length that
            // cannot be fitted ends the drawing.
            if (!FitFont(canvas, U, e[0].thickness + e[1].thickness + 2 * (t / 10), false)) {
                Join(lines, 0);
                continue;
            }
            current(e, c, t);
            // One character more than the longer line is asked for, which leaves room to stagger
            // the two columns.
            if (!FitFont(canvas, S, std::max(e[0].length, e[1].length) + c, false)) return;
            own(e, c, t);
            // Two lines that together pass the column by less than a character become one. With
            // lengths 200 and 150, c 30 and S 340, 320 is below 340, so they are joined and the
            // next pass fits the 350.
            if (e[0].length + e[1].length - c < S) {
                Join(lines, 0);
                continue;
            }
            const int g = t / 10;
            // Left edges first, the second line on the left, then the shift to the reference line,
            // half a text height right of the column's middle. With U 200, no margin, both
            // thicknesses and t 40 and g 4, the edges 58 and 102 become 98 and 142.
            int x1 = (U - e[0].thickness - e[1].thickness - g) / 2 + mx;
            int x0 = e[1].thickness + x1 + g;
            x0 += (e[0].thickness + t) / 2;
            x1 += (e[1].thickness + t) / 2;
            // The first column starts at the top, the second ends at the bottom.
            columns = {QPoint(x0, my), QPoint(x1, my + S - e[1].length)};
            break;
        }
        // Three lines: the longest one decides the length; joining keeps the longer lines apart.
        const int L0 = e[0].length, L1 = e[1].length, L2 = e[2].length;
        // k is the longest line; on a tie the second goes before the third, and the first comes
        // last.
        const int k = (L1 < L2 && L2 >= L0) ? 2 : (L1 >= L2 && L1 >= L0) ? 1 : 0;
        // The longest line stays apart when it is an outer one: 300, 200, 100 joins the last two
        // and 100, 200, 300 the first two. A longest middle line takes the shorter neighbour, so
        // 100, 300, 200 joins the first two.
        const std::size_t mergeAt = (k != 0 && L2 >= L0) ? 0 : 1;
        if (!FitFont(canvas, U, e[0].thickness + e[1].thickness + e[2].thickness + 3 * (t / 10), false)) {
            Join(lines, mergeAt);
            continue;
        }
        current(e, c, t);
        // Two spare characters, as three columns are staggered twice.
        if (!FitFont(canvas, S, e[k].length + 2 * c, false)) return;
        own(e, c, t);
        if (e[0].length + e[1].length - c < S) {
            Join(lines, mergeAt);
            continue;
        }
        if (e[1].length + e[2].length + c < S) {
            Join(lines, 1);
            continue;
        }
        const int g = t / 10;
        // The second column would end one character above the bottom, but starts at least one
        // character down and otherwise no lower than L0 - 2c. With my 10, S 400, c 30 and lengths
        // 200 and 150, 230 is cut to 140.
        int y1 = my + S - e[1].length - c;
        if (y1 < c + my) y1 = c + my;
        else if (e[0].length - 2 * c < y1) y1 = e[0].length - 2 * c;
        // The third would end at the bottom, but starts no lower than one character before the
        // second's end. Continuing the numbers with a length of 100, 310 is cut to 260, while the
        // second ends at 290.
        int y2 = my + S - e[2].length;
        if (y2 < c + my) y2 = c + my;
        else if (e[1].length + y1 - c < y2) y2 = e[1].length + y1 - c;
        int x2 = (U - (e[0].thickness + e[1].thickness + e[2].thickness + 2 * g)) / 2 + mx;
        int x1 = e[2].thickness + x2 + g;
        int x0 = e[1].thickness + x1 + g;
        x0 += (e[0].thickness + t) / 2;
        x1 += (e[1].thickness + t) / 2;
        x2 += (e[2].thickness + t) / 2;
        columns = {QPoint(x0, my), QPoint(x1, y1), QPoint(x2, y2)};
        break;
    }

    SetDirection(canvas, false);
    // Measured in the horizontal font, hence the turn just before.
    const int halfOne = canvas.TextWidth(kOne) / 2;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        int y = columns[i].y();
        for (const TAddressBlock& b : lines[i]) {
            SetDirection(canvas, b.Kind == 0);
            // An upright group is drawn from its left edge and centred on the vertical glyphs:
            // with the reference line at 142, halfOne 20 and a group 40 wide, it starts at 102 and
            // its middle is 122.
            const int x = b.Kind == 0 ? columns[i].x() : columns[i].x() - b.Thickness / 2 - halfOne;
            DrawTextAt(canvas, size, x, y, b.Text);
            // Relies on the lengths from MeasureOwn; those taken while fitting belong to the
            // canvas font of that moment.
            y += b.Length;
        }
    }
}

// The same scheme as RenderVertical, but on whole strings: digits are not split and vertNumeral_
// has no effect.
void TAddressRect::RenderHorizontal(TCanvas& canvas, TPoint size) {
    AppFont font = Font();
    MakeHorizontalFont(font);
    const int mx = MarginX(canvas), my = MarginY(canvas);
    const int Wd = size.X - 2 * mx, Hd = size.Y - 2 * my;
    if (Wd <= 0 || Hd <= 0) return;
    std::vector<std::u16string> lines;
    for (const std::u16string& text : lines_)
        if (!text.empty()) lines.push_back(text);

    struct Placed {
        int x, y;
    };
    std::vector<Placed> at;
    auto width = [&](const std::u16string& s) { return canvas.TextWidth(s); };
    for (;;) {
        TakeDeviceFont(canvas, font);
        const std::size_t n = lines.size();
        if (n == 0) return;
        int h = canvas.TextHeight(kOne);
        if (n == 1) {
            if (!FitFont(canvas, Hd, h + h / 10, false)) return;
            if (!FitFont(canvas, Wd, width(lines[0]), false)) return;
            h = canvas.TextHeight(kOne);
            at = {{mx, (Hd - h) / 2 + my}};
            break;
        }
        if (n == 2) {
            // Counted in characters here, so four or fewer are joined; the vertical layout counts
            // CP932 bytes.
            if (lines[0].size() < 5) {
                Join(lines, 0);
                continue;
            }
            if (!FitFont(canvas, Hd, 2 * (h + h / 10), false)) {
                Join(lines, 0);
                continue;
            }
            const std::u16string& longer = width(lines[0]) < width(lines[1]) ? lines[1] : lines[0];
            if (!FitFont(canvas, Wd, width(longer + kOne), false)) return;
            // Same rule as for columns: an excess of less than one character still joins the
            // lines.
            if (width(lines[0] + lines[1]) - width(kOne) < Wd) {
                Join(lines, 0);
                continue;
            }
            h = canvas.TextHeight(kOne);
            const int g = h / 10;
            // The first line lies a gap above the middle, the second starts at the middle and ends
            // at the right margin. With Hd 200, no margin and h 40, the tops are 56 and 100.
            at = {{mx, Hd / 2 + my - g - h}, {mx + Wd - width(lines[1]), Hd / 2 + my}};
            break;
        }
        if (lines[0].size() <= 4) {
            Join(lines, 0);
            continue;
        }
        const int w0 = width(lines[0]), w1 = width(lines[1]), w2 = width(lines[2]);
        const int k = (w1 < w2 && w2 >= w0) ? 2 : (w1 >= w2 && w1 >= w0) ? 1 : 0;
        const std::size_t mergeAt = (k != 0 && w2 >= w0) ? 0 : 1;
        if (!FitFont(canvas, Hd, 3 * (h + h / 10), false)) {
            Join(lines, mergeAt);
            continue;
        }
        if (!FitFont(canvas, Wd, width(lines[k] + kOne + kOne), false)) return;
        if (width(lines[0] + lines[1]) - width(kOne) < Wd) {
            Join(lines, mergeAt);
            continue;
        }
        if (width(lines[1] + lines[2] + kOne) < Wd) {
            Join(lines, 1);
            continue;
        }
        h = canvas.TextHeight(kOne);
        const int g = h / 10;
        const int y1 = (Hd - h) / 2 + my;
        // The second line is centred in height and ends one character short of the right margin,
        // where the third ends. With Hd 200, no margin and h 40, the tops are 36, 80 and 124.
        at = {{mx, y1 - g - h}, {mx + Wd - width(lines[1] + kOne), y1}, {mx + Wd - width(lines[2]), y1 + h + g}};
        break;
    }
    for (std::size_t i = 0; i < at.size(); ++i) DrawTextAt(canvas, size, at[i].x, at[i].y, lines[i]);
}

void TAddressRect::ReadFields(StreamReader& reader) {
    TMetaRect::ReadFields(reader);
    // Files before version 500 hold no step; reading one there would take bytes of whatever
    // follows.
    const int step = LoadedFileVersion >= 500 ? reader.Int32("文字サイズ段階") : 3;
    SizeStep = step;
    // Addresses always size their text to the frame.
    fontSizeIndex_ = 0;
}

void TAddressRect::WriteFields(StreamWriter& writer) const {
    TMetaRect::WriteFields(writer);
    writer.Int32(SizeStep);
}

}  // namespace qv
