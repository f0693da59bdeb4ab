#include "NameRect.h"

#include <algorithm>

#include "AppSubFont.h"
#include "AppSubText.h"
#include "Canvas.h"

namespace qv {
namespace {

int Round(long double x) { return static_cast<int>(RoundHalfAway(x)); }

// Family name and given name: the parts before and after the first half-width blank (a name
// without one is all given name).
struct NameParts {
    std::u16string family, given;
    bool blank = false;
};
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
    name_ = ignoreName_ == 1 ? name : Normalized(name);
    Invalidate();
}

void TNameRect::SetHonor(const std::u16string& honor) {
    if (honor != honor_ && ShowHonor == 1) Invalidate();
    honor_ = honor;
}

void TNameRect::SetNote(const std::u16string& note) {
    if (note != note_) Invalidate();
    note_ = note;
}

void TNameRect::SetJointCount(int count) { joints_.resize(std::max(count, 0)); }

std::u16string TNameRect::GetJointName(int index) const { return ValidJoint(index) ? joints_[index].Name : std::u16string(); }
std::u16string TNameRect::GetJointHonor(int index) const { return ValidJoint(index) ? joints_[index].Honor : std::u16string(); }

// Both ends of the index are checked: a negative one changes nothing either.
void TNameRect::SetJointName(int index, const std::u16string& name) {
    if (!ValidJoint(index)) return;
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

#define QV_SETTER(Name, member, Type)            \
    void TNameRect::Name(Type value) {           \
        if (value != member) Invalidate();       \
        member = value;                          \
    }
QV_SETTER(SetNameAlign, nameAlign_, std::uint8_t)
QV_SETTER(SetIgnoreName, ignoreName_, std::uint8_t)
QV_SETTER(SetCorpName, corpName_, const std::u16string&)
QV_SETTER(SetCorpRatio, corpRatio_, double)
QV_SETTER(SetDptmntRatio, dptmntRatio_, double)
QV_SETTER(SetPostRatio, postRatio_, double)
QV_SETTER(SetCharSpace, charSpace_, std::uint8_t)
QV_SETTER(SetCorpBreak, corpBreak_, std::uint8_t)
#undef QV_SETTER

void TNameRect::SetCorpItem(int index, const std::u16string& item) {
    if (corpItems_.at(index) != item) Invalidate();
    corpItems_.at(index) = item;
}

void TNameRect::ClearContents() {
    TMetaRect::ClearContents();
    name_.clear();
    honor_.clear();
    note_.clear();
    joints_.clear();
    corpName_.clear();
    for (std::u16string& item : corpItems_) item.clear();
    ignoreName_ = 0;
}

void TNameRect::RecalcFontHeight() {
    const bool addressee = InSenderBlock == 1 || SenderFlag == 0;
    SetBaseFontHeight(DefaultFontHeight(addressee ? FontRow::Name : FontRow::NameSender, SizeStep));
    TMetaRect::RecalcFontHeight();
}

void TNameRect::Render(TCanvas& canvas, TPoint size) {
    if (nameType_ == kNameCompany) return;  // the company layout is drawn by its own rule, not yet here
    RenderPersonal(canvas, size);
}

void TNameRect::RenderPersonal(TCanvas& canvas, TPoint size) {
    if (name_.empty()) return;
    const bool horizontal = Horizontal() == 1;
    AppFont font = Font();
    if (horizontal) MakeHorizontalFont(font);
    else MakeVerticalFont(font);
    const int mx = MarginX(canvas), my = MarginY(canvas);
    const int along = horizontal ? size.X - 2 * mx : size.Y - 2 * my;
    const int across = horizontal ? size.Y - 2 * my : size.X - 2 * mx;
    if (along <= 0 || across <= 0) return;
    canvas.SetBkMode(gdi::TRANSPARENT);
    TakeDeviceFont(canvas, font);
    auto width = [&](std::u16string_view s) { return canvas.TextWidth(s); };
    auto cw = [&] { return width(u"一"); };
    auto th = [&] { return canvas.TextHeight(u"一"); };

    const bool joint = nameType_ == kNamePrivate;
    const int n = joint ? int(joints_.size()) : 0;
    if (!FitFont(canvas, across, th() * (n + 1) + (th() / 8) * n, false)) return;

    struct Line {
        NameParts parts;
        std::u16string honor, note;
    };
    std::vector<Line> lines{{Parts(name_), ShowHonor == 1 ? honor_ : u"", note_}};
    for (int i = 0; i < n; ++i) lines.push_back({Parts(joints_[i].Name), ShowHonor == 1 ? joints_[i].Honor : u"", joints_[i].Note});
    int F = 0, G = 0;
    for (const Line& l : lines) {
        F = std::max(F, int(l.parts.family.size()));
        G = std::max(G, int(l.parts.given.size()));
    }
    std::u16string hon = lines[0].honor, nt = note_;
    for (int i = 1; i <= n; ++i) {
        if (width(lines[i].honor) > width(hon)) hon = lines[i].honor;
        if (width(lines[i].note) > width(nt)) nt = lines[i].note;
    }
    // An honorific of more than two characters is drawn at three quarters of its width.
    auto honorWidth = [&](const std::u16string& h) {
        return h.size() > 2 ? Round(width(h) * 3 / 4.0L) + Round(cw() / 3.0L) : Round(cw() / 3.0L) + width(h);
    };
    const int v = F + G;
    auto required = [&](int sp) {
        int len = cw() * v + sp * (v - 1);
        if (F > 0) len += width(u" ");
        if (!hon.empty()) len += honorWidth(hon);
        if (!nt.empty()) len += Round(width(nt) * 2 / 3.0L) + sp;
        return len;
    };
    int len = required(Round(cw() / 6.0L));
    if (len > along && !FitFont(canvas, along, len, false)) return;

    int B = Round(cw() / 6.0L);
    len = required(B);
    if (charSpace_ == 1) {
        const int slack = along - len;
        if (hon.empty()) B += v < 2 ? slack : slack / (v - 1);
        else if (v > 1) B += slack / v;
    }
    const int c = cw(), h = th();
    const int gs = F > 0 ? width(u" ") + F * (B + c) : 0;
    const int ho = Round(c / 3.0L) + gs + G * (B + c) - Round(c / 6.0L);
    const int no = Round(c / 6.0L) + gs + G * c + B * (G - 1);
    const int Sg = G * c + B * (G - 1);

    // Across: the lines stacked from the top, or the columns from right to left, centred.
    const int m = int(lines.size()), gap = h / 8, pitch = h + gap;
    std::vector<int> acrossAt(m);
    for (int i = 0; i < m; ++i) {
        if (m % 2 == 1) {
            const int middle = horizontal ? my + (across - h) / 2 : mx + (across - h) / 2 + h;
            acrossAt[i] = horizontal ? middle + (i - m / 2) * pitch : middle - (i - m / 2) * pitch;
        } else {
            const int upper = horizontal ? my + (across - gap) / 2 - h : mx + (across + gap) / 2 + h;
            acrossAt[i] = horizontal ? upper + (i - (m / 2 - 1)) * pitch : upper - (i - (m / 2 - 1)) * pitch;
        }
    }
    const int start = horizontal ? mx : my;
    auto draw = [&](int alongPos, int acrossPos, std::u16string_view text, const int* advances) {
        if (horizontal) DrawTextAt(canvas, size, alongPos, acrossPos, text, advances);
        else DrawTextAt(canvas, size, acrossPos, alongPos, text, advances);
    };

    for (int i = 0; i < m; ++i) {
        const NameParts& p = lines[i].parts;
        const int g = int(p.given.size());
        int givenStart = gs, givenAdvance = B + c;
        if (g != G) {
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
            if (narrow) SetFontWidthRatio(canvas, 0);
        }
    }
    if (joint && !nt.empty()) {
        const int noteHeight = canvas.FontHeight() * 2 / 3;
        if (noteHeight == 0) return;
        canvas.SetFontHeight(noteHeight);
        const int dh = (h - th()) / 2;
        for (int i = 0; i < m; ++i) {
            if (lines[i].note.empty()) continue;
            draw(start + no, horizontal ? acrossAt[i] + dh : acrossAt[i] - dh, lines[i].note, nullptr);
        }
    }
}

void TNameRect::ReadFields(StreamReader& reader) {
    TMetaRect::ReadFields(reader);
    const std::uint8_t showHonor = LoadedFileVersion >= 200 ? reader.Byte("敬称表示") : 1;
    const int step = LoadedFileVersion >= 500 ? reader.Int32("文字サイズ段階") : 3;
    ShowHonor = showHonor;
    SizeStep = step;
}

void TNameRect::WriteFields(StreamWriter& writer) const {
    TMetaRect::WriteFields(writer);
    writer.Byte(ShowHonor);
    writer.Int32(SizeStep);
}

}  // namespace qv
