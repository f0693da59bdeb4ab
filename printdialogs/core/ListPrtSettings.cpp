/*
 * Turns the list printing window's two ini sections into a TListPrintSettings and back, and works
 * out the rules behind the window's controls: fitting a record range, reading an editor's text,
 * pressing a ruled-line button, deciding whether a job may print. The functions keep no state
 * between calls and work on what the caller passes. A setting that cannot be used falls back to a
 * default instead of failing the read, and an editor text that cannot be used gives nullopt.
 * Reader and writer must stay in step, since the font size and the row count are stored as indexes
 * and not as the values the layout holds.
 */
#include "printdialogs/core/ListPrtSettings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "platform/IniFile.h"
#include "platform/text/TrimBlanks.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

namespace {
std::string Trim(std::string_view s) { return std::string(TrimBlanks(s)); }
}  // namespace

using text::Sjis;

namespace {

// The settings file holds an index counted from kFirstFontSize, so moving this bound would give
// another size to the indexes already saved.
constexpr int kFirstFontSize = 7, kLastFontSize = 30;

// An empty text fails, as do signs and blanks, so a text that passes gives std::stoi at least one
// digit to convert.
bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Replaces a value outside min..max by def and not by the nearer bound: InRange(7, 0, 5, 0) gives
// 0, not 5.
int InRange(int value, int min, int max, int def) { return value < min || value > max ? def : value; }

// Key("Line", 1) gives "Line1". The numbered keys count from 1 while the arrays and vectors count
// from 0, hence the i + 1 at the calls.
std::string Key(std::string_view base, int n) { return std::string(base) + std::to_string(n); }

}  // namespace

int ListPrintFontSizeAt(int index) { return kFirstFontSize + index; }

int ListPrintFontSizeIndex(int points) {
    return points < kFirstFontSize || points > kLastFontSize ? -1 : points - kFirstFontSize;
}

TListPrintSettings ReadListPrintSettings(const IniFile& ini) {
    TListPrintSettings s;
    const auto sec = kListPrintLayoutSection;
    // The three lists describe the columns together, so they are used or dropped together. When
    // they are dropped, Columns stays empty, which CheckPrintGate later answers with NoColumn.
    const std::string itemNo = ini.ReadString(sec, "ItemNo", "");
    const std::string itemSize = ini.ReadString(sec, "ItemSize", "");
    const std::string itemAlign = ini.ReadString(sec, "ItemAlign", "");
    // Lists with a part that is not a number count as absent, as do unequal ones.
    if (auto cols = ParseColumnLists(itemNo, itemSize, itemAlign)) s.Columns = *cols;

    TLayoutInfo& l = s.Layout;
    l.IgnoreTdfkn = ini.ReadBool(sec, "IgnoreTdfkn", false);
    // The limit counts CP932 bytes: 200 bytes are 100 two-byte characters.
    l.Title = cp932::CutBytes(ini.ReadString(sec, "Title", ""), 200);
    l.TitlePosX = InRange(ini.ReadInteger(sec, "TitlePosX", 1), 0, 2, 1);
    // A missing key takes the default given here, not the member initialiser of TLayoutInfo: with
    // an empty file the date and the page number are on, though a fresh TLayoutInfo has both off.
    l.ViewDate = ini.ReadBool(sec, "ViewDate", true);
    l.DatePosX = InRange(ini.ReadInteger(sec, "DatePosX", 2), 0, 2, 2);
    l.DatePosY = InRange(ini.ReadInteger(sec, "DatePosY", 0), 0, 1, 0);
    l.ViewPage = ini.ReadBool(sec, "ViewPage", true);
    l.PageType = InRange(ini.ReadInteger(sec, "PageType", 0), 0, 5, 0);
    l.PagePosX = InRange(ini.ReadInteger(sec, "PagePosX", 1), 0, 2, 1);
    l.PagePosY = InRange(ini.ReadInteger(sec, "PagePosY", 1), 0, 1, 1);
    l.FontName = ini.ReadString(sec, "FontName", "");
    // Trimming serves the test alone: a name of nothing but blanks takes the default font, any
    // other name is kept as read.
    if (Trim(l.FontName).empty()) l.FontName = Sjis("ＭＳ ゴシック");
    // The key holds a table index, not points: the default 2 means 9 points and the last index,
    // 23, means 30.
    l.FontSize = ListPrintFontSizeAt(InRange(ini.ReadInteger(sec, "FontSize", 2), 0, 23, 2));
    l.FontStyle = InRange(ini.ReadInteger(sec, "FontStyle", 0), 0, 3, 0);
    // The two accepted values are not neighbours, so InRange does not fit here; anything else
    // becomes 128.
    const int charset = ini.ReadInteger(sec, "FontCharset", 128);
    l.FontCharset = charset == 0 || charset == 128 ? charset : 128;
    // Stored from 0 and used from 1: iRowCount 0..2 becomes RowCount 1..3. The writer subtracts
    // the 1 again.
    l.RowCount = InRange(ini.ReadInteger(sec, "iRowCount", 0), 0, 2, 0) + 1;
    l.OffsetX = InRange(ini.ReadInteger(sec, "OffsetX", 0), 0, kListPrintMaxMargin, 0);
    l.OffsetY = InRange(ini.ReadInteger(sec, "OffsetY", 0), 0, kListPrintMaxMargin, 0);
    for (int i = 0; i < 6; ++i) {
        l.Lines[std::size_t(i)] = ini.ReadBool(sec, Key("Line", i + 1), false);
        // A type the line buttons cannot show would draw as nothing the user can choose: thin.
        l.LineTypes[std::size_t(i)] = InRange(ini.ReadInteger(sec, Key("LineType", i + 1), 0), 0, 5, 0);
    }
    l.HorzInterval = InRange(ini.ReadInteger(sec, "HorzInterval", 1), 1, 20, 1);
    l.HeaderColor = TColor(ini.ReadInteger(sec, "HeaderColor", int(kWhite)));
    l.HeaderColorExists = ini.ReadBool(sec, "HeaderColorExists", false);
    // A count above kListPrintMaxColors reads as 0, so the whole colour list is dropped and not
    // shortened to the first ten.
    const int colors = InRange(ini.ReadInteger(sec, "ColorCount", 0), 0, kListPrintMaxColors, 0);
    for (int i = 1; i <= colors; ++i) l.Colors.push_back(TColor(ini.ReadInteger(sec, Key("Color", i), int(kWhite))));

    // A missing key gives 0, the selected rows, while a fresh TLayoutInfo starts with 2.
    l.DataSelect = InRange(ini.ReadInteger(kListPrintSection, "DataSelect", 0), 0, 2, 0);
    // Both positions are taken as stored, without a check, because their bounds depend on the
    // number of rows; FitDataRange brings them into range once that is known.
    s.BeginPos = ini.ReadInteger(kListPrintSection, "BeginPos", 0);
    s.EndPos = ini.ReadInteger(kListPrintSection, "EndPos", 0);
    l.Copies = InRange(ini.ReadInteger(kListPrintSection, "Copies", 1), 1, 100, 1);
    return s;
}

void WriteListPrintSettings(IniFile& ini, const TListPrintSettings& s) {
    const auto sec = kListPrintLayoutSection;
    const TLayoutInfo& l = s.Layout;
    // The columns go out as three parallel lists, the form ParseColumnLists takes back.
    const TColumnLists lists = FormatColumnLists(s.Columns);
    ini.WriteString(sec, "ItemNo", lists.ItemNo);
    ini.WriteString(sec, "ItemSize", lists.ItemSize);
    ini.WriteString(sec, "ItemAlign", lists.ItemAlign);
    ini.WriteBool(sec, "IgnoreTdfkn", l.IgnoreTdfkn);
    ini.WriteString(sec, "Title", Trim(l.Title));
    ini.WriteInteger(sec, "TitlePosX", l.TitlePosX);
    ini.WriteBool(sec, "ViewDate", l.ViewDate);
    ini.WriteInteger(sec, "DatePosX", l.DatePosX);
    ini.WriteInteger(sec, "DatePosY", l.DatePosY);
    ini.WriteBool(sec, "ViewPage", l.ViewPage);
    ini.WriteInteger(sec, "PageType", l.PageType);
    ini.WriteInteger(sec, "PagePosX", l.PagePosX);
    ini.WriteInteger(sec, "PagePosY", l.PagePosY);
    ini.WriteString(sec, "FontName", Trim(l.FontName));
    // A size outside 7..30 has no index. The key is then left untouched, so ini keeps the size it
    // held before.
    if (const int index = ListPrintFontSizeIndex(l.FontSize); index >= 0) ini.WriteInteger(sec, "FontSize", index);
    ini.WriteInteger(sec, "FontStyle", l.FontStyle);
    ini.WriteInteger(sec, "FontCharset", l.FontCharset);
    ini.WriteInteger(sec, "iRowCount", l.RowCount - 1);
    ini.WriteInteger(sec, "OffsetX", l.OffsetX);
    ini.WriteInteger(sec, "OffsetY", l.OffsetY);
    for (int i = 0; i < 6; ++i) {
        ini.WriteBool(sec, Key("Line", i + 1), l.Lines[std::size_t(i)]);
        ini.WriteInteger(sec, Key("LineType", i + 1), l.LineTypes[std::size_t(i)]);
    }
    ini.WriteInteger(sec, "HorzInterval", l.HorzInterval);
    ini.WriteInteger(sec, "HeaderColor", int(l.HeaderColor));
    ini.WriteBool(sec, "HeaderColorExists", l.HeaderColorExists);
    // Writing fewer colours than before does not remove the higher ColorN keys from ini; the
    // reader ignores them because it stops at ColorCount.
    ini.WriteInteger(sec, "ColorCount", int(l.Colors.size()));
    for (std::size_t i = 0; i < l.Colors.size(); ++i) ini.WriteInteger(sec, Key("Color", int(i) + 1), int(l.Colors[i]));

    ini.WriteInteger(kListPrintSection, "DataSelect", l.DataSelect);
    ini.WriteInteger(kListPrintSection, "BeginPos", s.BeginPos);
    ini.WriteInteger(kListPrintSection, "EndPos", s.EndPos);
    ini.WriteInteger(kListPrintSection, "Copies", l.Copies);
}

// ---- range ----

TDataRange FitDataRange(int storedBegin, int storedEnd, int recordCount) {
    TDataRange r;
    // An empty list gets the range 0..0, and a BeginPos of 0 is what CountListPrintRecords takes
    // as no records.
    r.BeginMin = r.EndMin = recordCount > 0 ? 1 : 0;
    r.BeginMax = r.EndMax = recordCount;
    r.BeginPos = storedBegin < 1 || storedBegin > r.EndMax ? r.BeginMin : storedBegin;
    r.EndPos = storedEnd < 1 || storedEnd > r.EndMax ? r.EndMax : storedEnd;
    // Each position may be valid alone and the pair still reversed: with 10 rows, a stored 8 and 3
    // become 1..3. The end is kept and the begin gives way.
    if (r.EndPos < r.BeginPos) r.BeginPos = r.BeginMin;
    return r;
}

bool SetRangeBegin(TDataRange& r, int value) {
    if (value < r.BeginMin || value > r.BeginMax) return false;
    r.BeginPos = value;
    // With the range 3..5, a new begin of 8 gives 8..8, so the begin never passes the end.
    if (r.BeginPos > r.EndPos) r.EndPos = r.BeginPos;
    return true;
}

bool SetRangeEnd(TDataRange& r, int value) {
    if (value < r.EndMin || value > r.EndMax) return false;
    r.EndPos = value;
    if (r.BeginPos > r.EndPos) r.BeginPos = r.EndPos;
    return true;
}

int CountListPrintRecords(int dataSelect, const TDataRange& range, const IListPrintRows& rows) {
    switch (dataSelect) {
        case 0: return rows.SelCount();
        // Both ends count, so 3..5 is 3 records. The test for 0 is needed because the empty range
        // 0..0 would otherwise count as 1.
        case 1: return range.BeginPos == 0 ? 0 : range.EndPos - range.BeginPos + 1;
        default: return rows.RecordCount();
    }
}

// ---- editors ----

std::optional<int> ParseNumberText(std::string_view text, int min, int max, TRangeRule rule, int maxLength) {
    // The length limit also keeps std::stoi from overflowing: the default of 6 digits ends at
    // 999999. A caller passing a larger maxLength has to keep the number within int.
    if (!AllDigits(text) || int(text.size()) > maxLength) return std::nullopt;
    const int value = std::stoi(std::string(text));
    if (value >= min && value <= max) return value;
    if (rule == TRangeRule::Refuse) return std::nullopt;
    return std::clamp(value, min, max);
}

std::optional<int> ParseDecimalText(std::string_view text, int min, int max, TDecimalRule rule, TRangeRule range,
                                    int maxLength) {
    // Works on long long so that the comparison with the bounds comes before the narrowing to int.
    const auto bounded = [&](long long v) -> std::optional<int> {
        if (v >= min && v <= max) return int(v);
        if (range == TRangeRule::Refuse) return std::nullopt;
        return int(std::clamp<long long>(v, min, max));
    };
    if (text.empty() || int(text.size()) > maxLength) return std::nullopt;
    // Digits and dots are the whole alphabet, which shuts out signs, blanks and exponents that
    // std::stod would accept.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return std::nullopt;
    const std::size_t dots = std::size_t(std::count(text.begin(), text.end(), '.'));
    // A text of dots alone has nothing to convert, and std::stod would throw on it.
    if (dots > 1 || !std::any_of(text.begin(), text.end(), [](char c) { return c != '.'; })) return std::nullopt;
    std::string t(text);
    if (rule == TDecimalRule::Rounded) {
        // Halves round away from zero: "3.25" gives 32.5 and then 33. The cap is applied before
        // the bounds, so under Refuse a capped value can still be turned down.
        const long long v = std::llround(std::stod(t) * 10.0);
        return bounded(std::min<long long>(v, 32767));
    }
    // One decimal exactly, the completed text still within the editor's length.
    if (dots == 0) t += ".0";
    else if (t.back() == '.') t += "0";
    // The added characters count too: with a maxLength of 4, "12" becomes "12.0" and passes, while
    // "123" becomes "123.0" and is refused.
    if (int(t.size()) > maxLength) return std::nullopt;
    const std::size_t dot = t.find('.');
    // Refuses "1.25" for its second decimal and ".5" for its missing whole part. Dropping the dot
    // from what is left gives tenths directly: "12.5" becomes "125".
    if (t.size() - dot - 1 != 1 || dot == 0) return std::nullopt;
    t.erase(dot, 1);
    return bounded(std::stoll(t));
}

// Expects tenths of 0 or more, since a negative value would put its sign on the remainder as well.
// 5 gives "0.5".
std::string FormatTenths(int tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

// With 95, a step of 10 and a maximum of 100, Refuse stays at 95 and Clamp goes to 100.
int StepValue(int value, int delta, int min, int max, TRangeRule rule) {
    const int next = value + delta;
    if (next >= min && next <= max) return next;
    return rule == TRangeRule::Refuse ? value : std::clamp(next, min, max);
}

// ---- lines ----

bool PressLineButton(TRuledLines& l, TLineButton button, int type) {
    // Kept to tell at the end whether the press changed the top or bottom line.
    const TRuledLines before = l;
    // Pressing a line that is on with another type changes its type and leaves it on; a press with
    // the type it already has switches it off. The type is kept while the line is off.
    auto toggle = [&](int k) {
        auto& on = l.Lines[std::size_t(k)];
        auto& t = l.Types[std::size_t(k)];
        if (on && t == type) on = false;
        else {
            on = true;
            t = type;
        }
    };
    // A group goes off only when each of its lines is on with this very type. If three outer lines
    // match and the fourth is off, the press completes the frame, and the next press clears it.
    auto group = [&](std::initializer_list<int> kinds) {
        const bool allSet = std::all_of(kinds.begin(), kinds.end(), [&](int k) {
            return l.Lines[std::size_t(k)] && l.Types[std::size_t(k)] == type;
        });
        for (int k : kinds) {
            l.Lines[std::size_t(k)] = !allSet;
            if (!allSet) l.Types[std::size_t(k)] = type;
        }
    };
    switch (button) {
        case TLineButton::None: l.Lines.fill(false); break;
        case TLineButton::Outer: group({kLineTop, kLineBottom, kLineLeft, kLineRight}); break;
        case TLineButton::Inner: group({kLineInnerHorz, kLineInnerVert}); break;
        // The first six TLineButton values have the same order as kLineTop..kLineRight, so the
        // button's number is the line's index. Reordering either enum would switch the wrong line.
        default: toggle(int(button)); break;
    }
    // A differing type counts only while the line is on, since the type of a line that is off has
    // no effect.
    auto changed = [&](int k) {
        const auto i = std::size_t(k);
        return before.Lines[i] != l.Lines[i] || (l.Lines[i] && before.Types[i] != l.Types[i]);
    };
    return changed(kLineTop) || changed(kLineBottom);
}

// ---- printing ----

TPrintGate CheckPrintGate(const TListPrintColumns& columns, bool adminPasswordSet, bool adminMode) {
    if (columns.empty()) return TPrintGate::NoColumn;
    // Uses the same test as the masking of the preview, so a column that shows as "*" there is
    // also one that cannot be printed.
    if (MaskProtectedCells(adminPasswordSet, adminMode) &&
        std::any_of(columns.begin(), columns.end(), [](const TListPrintColumn& c) { return IsProtectedItem(c.Item); }))
        return TPrintGate::ProtectedColumn;
    return TPrintGate::Ok;
}

bool MaskProtectedCells(bool adminPasswordSet, bool adminMode) { return adminPasswordSet && !adminMode; }

std::string NoColumnMessage() { return Sjis("印刷する項目をセットしてください  "); }
std::string ProtectedColumnMessage() {
    return Sjis("管理者モードでなければマイナンバー項目や  \r\n保護メモ項目などを印刷できません  ");
}
std::string PrintQuestion() { return Sjis("アドレス帳の一覧表を印刷します  \r\nよろしいですか？  "); }
std::string PrintDoneMessage() { return Sjis("一覧表の印刷が完了しました  "); }
std::string ColumnsCutQuestion(const std::string& firstCut) {
    // firstCut is joined to CP932 text and must be CP932 itself. Without a heading to quote, the
    // sentence speaks of the items on the right instead.
    const std::string which = firstCut.empty() ? Sjis("右側の項目は") : Sjis("「") + firstCut + Sjis("」から右の項目は");
    return Sjis("印刷する項目が用紙の幅に収まりません  \r\n") + which + Sjis("途中で切れるか印刷されません  \r\n\r\n") +
           Sjis("項目の幅、フォントのサイズ、余白、用紙サイズ  \r\nまたは印刷方向を見直してください  \r\n\r\n") +
           Sjis("このまま印刷しますか？  ");
}
std::string PrintDoneCutMessage() {
    return Sjis("一覧表の印刷が完了しました  \r\n用紙の幅に収まらない項目は印刷されていません  ");
}

}  // namespace qv
