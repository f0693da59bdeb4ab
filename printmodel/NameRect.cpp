/*
 * Lays out and draws the name object, either as personal names in aligned columns or as a company
 * block with information lines above or beside the name. The setters store the texts and options,
 * and most of those shown drop the cached picture only when something visible changes. Render
 * picks the layout by nameType_. Both layouts first shrink the canvas font until the text fits
 * across and along the lines, then compute positions from the final font. Their measuring lambdas
 * read the canvas's current font, so the order of measuring and font changes matters throughout.
 */
#include "printmodel/NameRect.h"

#include <algorithm>

#include "app/shared/AppSubFont.h"
#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "printmodel/CorpRect.h"

namespace qv {
namespace {


// Family name and given name: the parts before and after the first half-width blank (a name
// without one is all given name).
struct NameParts {
    std::u16string family, given;
    bool blank = false;
};
// Only the first blank divides: "山田 太郎" gives 山田 and 太郎, while a second blank stays in the given
// name. A leading blank gives an empty family name with blank set, which the drawing code tells
// apart from a name with no blank.
NameParts Parts(const std::u16string& name) {
    const std::size_t blank = name.find(u' ');
    if (blank == std::u16string::npos) return {{}, name, false};
    return {name.substr(0, blank), name.substr(blank + 1), true};
}

std::u16string Normalized(const std::u16string& name) {
    return name.find(u' ') != std::u16string::npos ? name : NormalizeNameBlank(name);
}

}  // namespace

void TNameRect::Assign(const TDrawRect& source) {
    TMetaRect::Assign(source);
    // This level takes over two settings and none of the texts; a source of another class
    // contributes only what the base copies.
    if (const auto* n = dynamic_cast<const TNameRect*>(&source)) {
        ShowHonor = n->ShowHonor;
        SizeStep = n->SizeStep;
    }
}

void TNameRect::SetPrivCorp(std::uint8_t type) {
    if (type != nameType_) Invalidate();
    nameType_ = type;
}

void TNameRect::SetName(const std::u16string& name) {
    // The flag is read at the time of the call, so SetIgnoreName must come before SetName for a
    // name to be kept exactly as given.
    name_ = ignoreName_ == 1 ? name : Normalized(name);
    Invalidate();
}

void TNameRect::SetHonor(const std::u16string& honor) {
    // A hidden honorific does not show in the picture, so changing it keeps the cache; the new
    // text is stored either way.
    if (honor != honor_ && ShowHonor == 1) Invalidate();
    honor_ = honor;
}

void TNameRect::SetNote(const std::u16string& note) {
    if (note != note_) Invalidate();
    note_ = note;
}

// A negative count gives no joint names. Entries that remain keep their texts and new ones are
// empty, yet RenderPersonal still reserves a line for each.
void TNameRect::SetJointCount(int count) { joints_.resize(std::max(count, 0)); }

std::u16string TNameRect::GetJointName(int index) const { return ValidJoint(index) ? joints_[index].Name : std::u16string(); }
std::u16string TNameRect::GetJointHonor(int index) const { return ValidJoint(index) ? joints_[index].Honor : std::u16string(); }

// Both ends of the index are checked: a negative one changes nothing either.
void TNameRect::SetJointName(int index, const std::u16string& name) {
    if (!ValidJoint(index)) return;
    // Unlike SetName, this normalizes whatever ignoreName_ says.
    joints_[index].Name = Normalized(name);
    Invalidate();
}

void TNameRect::SetJointHonor(int index, const std::u16string& honor) {
    if (!ValidJoint(index)) return;
    if (joints_[index].Honor != honor) Invalidate();
    joints_[index].Honor = honor;
}

void TNameRect::SetJointNote(int index, const std::u16string& note) {
    if (!ValidJoint(index)) return;
    if (joints_[index].Note != note) Invalidate();
    joints_[index].Note = note;
}

void TNameRect::SetNameAlign(std::uint8_t align) { Change(nameAlign_, align); }
void TNameRect::SetIgnoreName(std::uint8_t value) { Change(ignoreName_, value); }
void TNameRect::SetCorpName(const std::u16string& name) { Change(corpName_, name); }
void TNameRect::SetCorpRatio(double ratio) { Change(corpRatio_, ratio); }
void TNameRect::SetDptmntRatio(double ratio) { Change(dptmntRatio_, ratio); }
void TNameRect::SetPostRatio(double ratio) { Change(postRatio_, ratio); }
void TNameRect::SetCharSpace(std::uint8_t value) { Change(charSpace_, value); }
void TNameRect::SetCorpBreak(std::uint8_t value) { Change(corpBreak_, value); }

// RenderCompany takes items 0 and 1 as the two department lines and item 2 as the post.
void TNameRect::SetCorpItem(int index, const std::u16string& item) { Change(corpItems_.at(index), item); }

void TNameRect::ClearContents() {
    TMetaRect::ClearContents();
    name_.clear();
    honor_.clear();
    note_.clear();
    joints_.clear();
    corpName_.clear();
    for (std::u16string& item : corpItems_) item.clear();
    // Back to 0, so that the next SetName normalizes its blank again; alignment, ratios and
    // spacing are settings and are not reset here.
    ignoreName_ = 0;
}

void TNameRect::RecalcFontHeight() {
    const bool addressee = InSenderBlock == 1 || SenderFlag == 0;
    // The base height has to be set before the base class recalculates, as the size is worked out
    // from it. A name inside a sender block uses the larger-role row Name even when SenderFlag is
    // set.
    SetBaseFontHeight(DefaultFontHeight(addressee ? FontRow::Name : FontRow::NameSender, SizeStep));
    TMetaRect::RecalcFontHeight();
}

void TNameRect::Render(TCanvas& canvas, TPoint size) {
    if (nameType_ == kNameCompany) RenderCompany(canvas, size);
    else RenderPersonal(canvas, size);
}

void TNameRect::RenderPersonal(TCanvas& canvas, TPoint size) {
    if (name_.empty()) return;
    const auto [horizontal, font, mx, my, along, across] = TextFrame(canvas, size);
    if (along <= 0 || across <= 0) return;
    canvas.SetBkMode(gdi::TRANSPARENT);
    TakeDeviceFont(canvas, font);
    auto width = [&](std::u16string_view s) { return canvas.TextWidth(s); };
    auto cw = [&] { return width(u"一"); };
    auto th = [&] { return canvas.TextHeight(u"一"); };

    const bool joint = nameType_ == kNamePrivate;
    const int n = joint ? int(joints_.size()) : 0;
    // Room across for n + 1 lines and n gaps of an eighth: with a text height of 80 and two joint
    // names, 240 + 20 = 260. If only 130 is there, the font is halved.
    if (!FitFont(canvas, across, th() * (n + 1) + (th() / 8) * n, false)) return;

    struct Line {
        NameParts parts;
        std::u16string honor, note;
    };
    std::vector<Line> lines{{Parts(name_), ShowHonor == 1 ? honor_ : u"", note_}};
    for (int i = 0; i < n; ++i) lines.push_back({Parts(joints_[i].Name), ShowHonor == 1 ? joints_[i].Honor : u"", joints_[i].Note});
    // The longest family name and the longest given name set a common grid, so that the given
    // names of all lines start in one column.
    int F = 0, G = 0;
    for (const Line& l : lines) {
        F = std::max(F, int(l.parts.family.size()));
        G = std::max(G, int(l.parts.given.size()));
    }
    // The widest honorific and the widest note, by drawn width and not by number of characters,
    // decide the room kept for every line.
    std::u16string hon = lines[0].honor, nt = note_;
    for (int i = 1; i <= n; ++i) {
        if (width(lines[i].honor) > width(hon)) hon = lines[i].honor;
        if (width(lines[i].note) > width(nt)) nt = lines[i].note;
    }
    // An honorific of more than two characters is drawn at three quarters of its width.
    auto honorWidth = [&](const std::u16string& h) {
        return h.size() > 2 ? RoundHalfAwayInt(width(h) * 3 / 4.0L) + RoundHalfAwayInt(cw() / 3.0L) : RoundHalfAwayInt(cw() / 3.0L) + width(h);
    };
    const int v = F + G;
    // Length of the widest possible line with sp between characters. With characters 60 wide, v =
    // 4 and sp = 10 the names take 240 + 30 = 270, before the blank, the honorific and the note at
    // two thirds of its width.
    auto required = [&](int sp) {
        int len = cw() * v + sp * (v - 1);
        if (F > 0) len += width(u" ");
        if (!hon.empty()) len += honorWidth(hon);
        if (!nt.empty()) len += RoundHalfAwayInt(width(nt) * 2 / 3.0L) + sp;
        return len;
    };
    int len = required(RoundHalfAwayInt(cw() / 6.0L));
    if (len > along && !FitFont(canvas, along, len, false)) return;

    // The spacing is taken anew because FitFont may have made the characters narrower.
    int B = RoundHalfAwayInt(cw() / 6.0L);
    len = required(B);
    if (charSpace_ == 1) {
        const int slack = along - len;
        // The spare length is spread over the gaps between characters; with an honorific, the gap
        // before it takes a share too. A spare 90 with four characters adds 30 to each gap without
        // one, and 90 / 4 = 22 with one.
        if (hon.empty()) B += v < 2 ? slack : slack / (v - 1);
        else if (v > 1) B += slack / v;
    }
    const int c = cw(), h = th();
    const int gs = F > 0 ? width(u" ") + F * (B + c) : 0;
    // Honorific offset, one third of a character after the given name at normal spacing. With c =
    // 60, B = 10, F = G = 2 and a blank of 30, gs is 170, the given name ends at 170 + 130 = 300,
    // and ho is 20 + 170 + 140 - 10 = 320.
    const int ho = RoundHalfAwayInt(c / 3.0L) + gs + G * (B + c) - RoundHalfAwayInt(c / 6.0L);
    const int no = RoundHalfAwayInt(c / 6.0L) + gs + G * c + B * (G - 1);
    const int Sg = G * c + B * (G - 1);

    // Across: the lines stacked from the top, or the columns from right to left, centred.
    const int m = int(lines.size()), gap = h / 8, pitch = h + gap;
    std::vector<int> acrossAt(m);
    for (int i = 0; i < m; ++i) {
        if (m % 2 == 1) {
            // A vertical column is placed by its right edge, hence the added h and the steps to
            // the left. Horizontally, with three lines, h = 80, a gap of 10, across = 300 and no
            // margin, the middle line is at 110 and the others at 20 and 200.
            const int middle = horizontal ? my + (across - h) / 2 : mx + (across - h) / 2 + h;
            acrossAt[i] = horizontal ? middle + (i - m / 2) * pitch : middle - (i - m / 2) * pitch;
        } else {
            // An even number of lines has the centre in a gap: two lines with the same numbers
            // stand at 65 and 155, leaving 65 on both sides.
            const int upper = horizontal ? my + (across - gap) / 2 - h : mx + (across + gap) / 2 + h;
            acrossAt[i] = horizontal ? upper + (i - (m / 2 - 1)) * pitch : upper - (i - (m / 2 - 1)) * pitch;
        }
    }
    const int start = horizontal ? mx : my;
    // Copied in: clang before 16 cannot capture a structured binding.
    auto draw = [&, horizontal = horizontal](int alongPos, int acrossPos, std::u16string_view text, const int* advances) {
        if (horizontal) DrawTextAt(canvas, size, alongPos, acrossPos, text, advances);
        else DrawTextAt(canvas, size, acrossPos, alongPos, text, advances);
    };

    for (int i = 0; i < m; ++i) {
        const NameParts& p = lines[i].parts;
        const int g = int(p.given.size());
        int givenStart = gs, givenAdvance = B + c;
        if (g != G) {
            // What a shorter given name leaves free in the column. With G = 3, g = 2, c = 60 and B
            // = 10, Sg is 200 and rest is 200 - 10 - 120 = 70, so end alignment moves it by 70 and
            // centring by 35.
            const int rest = Sg - B * (g - 1) - g * c;
            switch (nameAlign_) {
                case kAlignStart: break;
                case kAlignEnd: givenStart = gs + rest; break;
                case kAlignCentre: givenStart = gs + rest / 2; break;
                default:
                    if (g == 1) givenStart = gs + (Sg - c) / 2;
                    else if (g > 1) givenAdvance = (Sg - g * c) / (g - 1) + c;
                    break;
            }
        }
        std::u16string text;
        std::vector<int> advances;
        for (char16_t ch : p.family) {
            text += ch;
            advances.push_back(B + c);
        }
        int origin = 0;
        if (p.blank) {
            text += u' ';
            // The blank's advance carries the text from the end of this family name to the common
            // column. With gs = 170 and a step of 70, a one-character family name gets a blank of
            // 100. A name without a blank is shifted as a whole instead.
            advances.push_back(givenStart - int(p.family.size()) * (B + c));
        } else {
            origin = givenStart;
        }
        for (char16_t ch : p.given) {
            text += ch;
            advances.push_back(givenAdvance);
        }
        draw(start + origin, acrossAt[i], text, advances.data());
        if (!hon.empty() && !lines[i].honor.empty()) {
            const bool narrow = lines[i].honor.size() > 2;
            if (narrow) SetFontWidthRatio(canvas, 0.75);
            draw(start + ho, acrossAt[i], lines[i].honor, nullptr);
            // Set back at once, or the narrowing would carry over into the next line's name.
            if (narrow) SetFontWidthRatio(canvas, 0);
        }
    }
    if (joint && !nt.empty()) {
        // Notes come last because the font is changed and not put back. The integer division gives
        // 0 for a font height of 1, and then the notes are left out.
        const int noteHeight = canvas.FontHeight() * 2 / 3;
        if (noteHeight == 0) return;
        canvas.SetFontHeight(noteHeight);
        // Centres the smaller note on the name line, using h from before the font change: 80
        // against 53 moves it by 13.
        const int dh = (h - th()) / 2;
        for (int i = 0; i < m; ++i) {
            if (lines[i].note.empty()) continue;
            draw(start + no, horizontal ? acrossAt[i] + dh : acrossAt[i] - dh, lines[i].note, nullptr);
        }
    }
}

void TNameRect::RenderCompany(TCanvas& canvas, TPoint size) {
    const auto [horizontal, font, mx, my, along, across] = TextFrame(canvas, size);

    // The information lines: company name, the two departments, and a post of 7 characters or
    // more; a shorter post stands on the name line.
    struct Info {
        std::u16string text, cont;
        double ratio;
        bool post;
        int slot;  // 0 company, 1 and 2 the departments, 3 the post
    };
    std::vector<Info> infos;
    for (int i = 0; i < 3; ++i) {
        const std::u16string& text = i == 0 ? corpName_ : corpItems_[i - 1];
        if (!text.empty()) infos.push_back({text, u"", i == 0 ? corpRatio_ : dptmntRatio_, false, i});
    }
    const std::u16string& post = corpItems_[2];
    const bool shortPost = !post.empty() && post.size() <= 6;
    if (!post.empty() && !shortPost) infos.push_back({post, u"", postRatio_, true, 3});
    // A short post counts in k although it is no line of its own, so k can be 1 while infos is
    // empty.
    int k = int(infos.size()) + (shortPost ? 1 : 0);
    if (name_.empty() && k == 0) return;
    if (along <= 0 || across <= 0) return;
    canvas.SetBkMode(gdi::TRANSPARENT);
    TakeDeviceFont(canvas, font);
    int q = canvas.FontHeight();

    auto width = [&](std::u16string_view s) { return canvas.TextWidth(s); };
    auto cw = [&] { return width(u"一"); };
    auto th = [&] { return canvas.TextHeight(u"一"); };
    // A measure taken with the font at ratio of the name font.
    auto atRatio = [&](double ratio, auto&& measure) {
        // The name font is put back before returning, so measures can be mixed freely. The scaled
        // height is cut to a whole number.
        const int name = canvas.FontHeight();
        canvas.SetFontHeight(static_cast<int>(name * ratio));
        const int value = measure();
        canvas.SetFontHeight(name);
        return value;
    };
    // If a single line would come out with height 0, all the information lines and the short post
    // are dropped and the name is laid out alone.
    for (const Info& info : infos)
        if (static_cast<int>(q * info.ratio) == 0) k = 0;
    if (shortPost && static_cast<int>(q * postRatio_) == 0) k = 0;
    if (k == 0) infos.clear();
    const bool withPost = shortPost && k > 0;

    const bool honored = ShowHonor == 1 && !honor_.empty();
    auto honorPart = [&] { return honored ? RoundHalfAwayInt(cw() / 3.0L) + width(honor_) : 0; };
    auto infoHeight = [&] {
        int height = 0;
        for (std::size_t j = 0; j < infos.size(); ++j) {
            const int own = atRatio(infos[j].ratio, th);
            height += own + (j == 0 ? th() / 4 : th() / 16) + (infos[j].cont.empty() ? 0 : own);
        }
        return height;
    };
    // A name kept as given that holds a full-width blank may be broken in two there. Its length is
    // therefore fitted in the loop below and not by nameLength.
    const bool freeName = ignoreName_ == 1 && name_.find(u'　') != std::u16string::npos;
    std::u16string nameLine = name_, nameCont;
    auto blockHeight = [&] { return th() * (nameCont.empty() ? 1 : 2) + (k > 0 ? infoHeight() : 0); };
    auto nameLead = [&] { return k > 0 ? cw() / 2 : 0; };
    const NameParts parts = Parts(name_);
    const int f = int(parts.family.size()), g = int(parts.given.size());
    auto postWidth = [&] { return withPost ? atRatio(postRatio_, [&] { return width(post); }) : 0; };
    auto nameLength = [&](int o) {
        int t = cw() * (f + g) + o * (f + g - 1) + honorPart() + nameLead() + postWidth();
        if (f > 0) t += width(u" ");
        return t;
    };

    // The block is fitted across first and the name along second; q follows each change, as the
    // loop below starts from it.
    const int block = blockHeight();
    if (across < block) {
        if (!FitFont(canvas, across, block, false)) return;
        q = canvas.FontHeight();
    }
    if (!freeName) {
        const int t = nameLength(ignoreName_ == 1 ? 0 : RoundHalfAwayInt(cw() / 6.0L));
        if (along < t) {
            if (!FitFont(canvas, along, t, false)) return;
            q = canvas.FontHeight();
        }
    }

    // The indent of each information line along the line: a quarter character more for each
    // line before it (the post line has none).
    auto indents = [&] {
        std::vector<int> out;
        int indent = 0;
        for (const Info& info : infos) {
            out.push_back(info.post ? 0 : indent);
            if (!info.post) indent += cw() / 4;
        }
        return out;
    };
    if (corpBreak_ == 1) {
        if (freeName && along < width(name_) + nameLead() + honorPart() - 2 * cw()) BreakAtWideBlank(name_, nameLine, nameCont);
        const std::vector<int> indent = indents();
        for (std::size_t j = 0; j < infos.size(); ++j) {
            Info& info = infos[j];
            const int w = atRatio(info.ratio, [&] { return width(info.text); });
            // A line may stick out by one name character before it is broken. With along = 400,
            // characters 60 wide and an indent of 15, a width of 440 stays whole (395) and one of
            // 450 is broken (405).
            if (along < w + indent[j] - cw()) {
                std::u16string first, second;
                if (BreakAtWideBlank(info.text, first, second)) {
                    info.text = first;
                    info.cont = second;
                }
            }
        }
    }
    // Each pass shrinks the font to fit and then joins at most one broken text that has room again
    // on one line. Joining frees height across, so the fit is checked anew. It ends because every
    // further pass has used up one continuation.
    for (;;) {
        canvas.SetFontHeight(q);
        if (freeName && !FitFont(canvas, along, std::max(width(nameLine), width(nameCont)) + cw() + honorPart() + nameLead(), false))
            return;
        if (!FitFont(canvas, across, blockHeight(), false)) return;
        q = canvas.FontHeight();
        // The value -2 means nothing to join, -1 the name, and 0 or more an information line. The
        // narrowest joined text wins, as it has the most room.
        int best = -2, bestWidth = along;
        if (!nameCont.empty()) {
            const int joined = width(nameLine) + width(nameCont) - cw() + honorPart();
            if (joined < bestWidth) best = -1, bestWidth = joined;
        }
        const std::vector<int> indent = indents();
        for (std::size_t j = 0; j < infos.size(); ++j) {
            if (infos[j].cont.empty()) continue;
            const int joined = atRatio(infos[j].ratio, [&] { return width(infos[j].text) + width(infos[j].cont) - cw(); }) + indent[j];
            if (joined < bestWidth) best = int(j), bestWidth = joined;
        }
        if (best == -2) break;
        if (best == -1) {
            nameLine += u'　' + nameCont;
            nameCont.clear();
        } else {
            infos[best].text += u'　' + infos[best].cont;
            infos[best].cont.clear();
        }
    }

    // Each information line no wider than the room at the name font times its ratio.
    bool firstIndented = true;
    for (std::size_t j = 0; j < infos.size(); ++j) {
        Info& info = infos[j];
        // A broken line is measured by its wider half plus one character.
        int w = info.cont.empty() ? width(info.text) : width(std::max(info.text, info.cont, [&](const auto& a, const auto& b) {
            return width(a) < width(b);
        }) + u"一");
        if (!info.post) {
            w += firstIndented ? 0 : cw() / 4;
            firstIndented = false;
        }
        // The width is taken at the full name font, so the quotient is the largest ratio that
        // fits: along = 400, w = 740 and a character of 60 give 0.5.
        const double limit = double(along) / (w + cw());
        if (limit >= info.ratio) continue;
        info.ratio = limit;
        // A smaller company line caps the departments; the departments end alike.
        for (Info& other : infos) {
            // Company 0.5 pulls departments at 0.6 down to 0.5. If the second department drops to
            // 0.4, the first follows even though it was handled before, while the company line and
            // the post keep their ratios.
            const bool capped = (info.slot == 0 && (other.slot == 1 || other.slot == 2)) ||
                                (info.slot == 1 && other.slot == 2) || (info.slot == 2 && other.slot == 1);
            if (capped && other.ratio > info.ratio) other.ratio = info.ratio;
        }
    }

    const int c = cw(), h = th();
    // Measured again, because the ratios may have dropped since the block was fitted.
    const int hb = h + (nameCont.empty() ? 0 : h) + (k > 0 ? infoHeight() : 0);
    const int dir = horizontal ? 1 : -1;
    // The block is centred and filled from the top, or from the right edge when vertical, where
    // dir makes every step go left. With across = 300, hb = 200 and no margin, it starts at 50 or
    // at 250.
    int u = horizontal ? (across - hb) / 2 + my : mx + across - (across - hb) / 2;
    const int start = horizontal ? mx : my;
    // Copied in: clang before 16 cannot capture a structured binding.
    auto draw = [&, horizontal = horizontal](int alongPos, int acrossPos, std::u16string_view text, const int* advances) {
        if (horizontal) DrawTextAt(canvas, size, alongPos, acrossPos, text, advances);
        else DrawTextAt(canvas, size, acrossPos, alongPos, text, advances);
    };
    const int q4 = c / 4, q16 = c / 16;
    int indent = 0;
    for (const Info& info : infos) {
        const int name = canvas.FontHeight();
        canvas.SetFontHeight(static_cast<int>(name * info.ratio));
        const int thi = th(), cwi = cw();
        // The preceding line already left c / 16, so this widens the gap before a post on its own
        // line to c / 4. With no line before it, k is 1 and nothing is added.
        if (info.post && k > 1) {
            u += dir * (q4 - q16);
            indent = 0;
        }
        draw(start + indent, u, info.text, nullptr);
        // The second half stands at the far end of the line, one of its own characters short of
        // the edge.
        if (!info.cont.empty()) draw(start + along - width(info.cont) - cwi, u + dir * thi, info.cont, nullptr);
        u += dir * (thi + q16 + (info.cont.empty() ? 0 : thi));
        indent += q4;
        canvas.SetFontHeight(name);
    }

    // The name is placed from the far end of the block, not from u, so it closes the block however
    // the gaps above were rounded: with hb = 200, h = 80 and across = 300 it covers 170 to 250.
    const int nameAcross = horizontal ? my + across - (across - hb) / 2 - h : mx + (across - hb) / 2 + h;
    int nameStart = start + (k > 0 ? c / 2 : 0);
    if (withPost) {
        const int name = canvas.FontHeight();
        canvas.SetFontHeight(static_cast<int>(name * postRatio_));
        const int thp = th(), wp = width(post);
        // The smaller post is centred on the name line. Its sizes are measured before the name
        // font is put back, and the name then starts half a name character after it.
        const int postAcross = horizontal ? nameAcross + RoundHalfAwayInt(h / 2.0L) - RoundHalfAwayInt(thp / 2.0L)
                                          : nameAcross - RoundHalfAwayInt(h / 2.0L) + RoundHalfAwayInt(thp / 2.0L);
        draw(start, postAcross, post, nullptr);
        canvas.SetFontHeight(name);
        nameStart = start + wp + c / 2;
    }
    if (!nameCont.empty()) {
        // The first half goes one line before, the second ends at the honorific or the edge. With
        // along = 400, a second half of 120, a gap of 20 and an honorific of 60, they start at 200
        // and 340. Character spacing is not applied to a broken name.
        draw(nameStart, nameAcross - dir * h, nameLine, nullptr);
        draw(start + along - width(nameCont) - honorPart(), nameAcross, nameCont, nullptr);
        if (honored) draw(start + along - width(honor_), nameAcross, honor_, nullptr);
        return;
    }
    int B = ignoreName_ == 1 ? 0 : RoundHalfAwayInt(c / 6.0L);
    if (charSpace_ == 1 && ignoreName_ == 0) {
        const int slack = along - nameLength(B);
        const int v = f + g;
        if (!honored) B += v < 2 ? slack : slack / (v - 1);
        else if (v > 1) B += slack / v;
    }
    std::u16string text;
    std::vector<int> advances;
    for (char16_t ch : parts.family) text += ch, advances.push_back(B + c);
    // A blank with no family name before it gets no width, which agrees with nameLength and with
    // the honorific's offset below.
    if (parts.blank) text += u' ', advances.push_back(f > 0 ? width(u" ") : 0);
    for (char16_t ch : parts.given) text += ch, advances.push_back(B + c);
    if (!text.empty()) draw(nameStart, nameAcross, text, advances.data());
    if (honored) {
        const int givenStart = f > 0 ? width(u" ") + f * (B + c) : 0;
        // The last sixth takes back the normal spacing after the final character; a name kept as
        // given has no such spacing, so nothing is taken off.
        const int at = RoundHalfAwayInt(c / 3.0L) + givenStart + g * (B + c) - (ignoreName_ == 1 ? 0 : RoundHalfAwayInt(c / 6.0L));
        draw(nameStart + at, nameAcross, honor_, nullptr);
    }
}

void TNameRect::ReadFields(StreamReader& reader) {
    TMetaRect::ReadFields(reader);
    // The fields follow the base fields in this order. Files before version 200 hold no honorific
    // flag and get 1; files before 500 hold no size step and get 3. Skipping a field that is
    // absent keeps the reader in place for what follows.
    const std::uint8_t showHonor = LoadedFileVersion >= 200 ? reader.Byte("敬称表示") : 1;
    const int step = LoadedFileVersion >= 500 ? reader.Int32("文字サイズ段階") : 3;
    ShowHonor = showHonor;
    SizeStep = step;
}

void TNameRect::WriteFields(StreamWriter& writer) const {
    TMetaRect::WriteFields(writer);
    // Both fields are written without a version test, in the order in which ReadFields takes them.
    writer.Byte(ShowHonor);
    writer.Int32(SizeStep);
}

}  // namespace qv
