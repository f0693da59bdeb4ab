/*
 * Turns plain arguments into the values the dialogs act on and keeps nothing between calls, so
 * settings, selection and drag state stay with the caller. The example library goes from
 * ReadWholeFile through SplitLines to SplitIndexLine or ParseExampleFile; the bytes are split as
 * CP932 and become QString only afterwards. Class files come out relative, so they must be joined
 * to the Common folder before ReadExampleFile can open them. DragMaskStep may change the zones as
 * well as the rectangle, so its whole result has to go into the next step.
 */
#include "printdialogs/ObjSetRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/text/Cp932.h"
#include "platform/IniFile.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

namespace {

constexpr const char* kWordEdit = "WORDEDIT";

// Halves go away from zero, 2.5 to 3 and -2.5 to -3, so a drag to the left rounds like its mirror
// image to the right.
int RoundAway(double v) { return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

QString FromSjis(std::string_view s) { return QString::fromStdString(cp932::ToUtf8Lossy(s)); }

// The file's lines, CR LF or LF separated.
std::vector<std::string> SplitLines(std::string_view bytes) {
    // Empty lines inside the file are kept, but a line end at the very end adds none: "a", "", "b"
    // for a LF LF b LF. Cutting at the LF byte cannot split a character, as no CP932 trail byte
    // has that value.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

// The whole trimmed string must be the number: "12a", "+3" and a value too large for int all give
// nullopt, while "-3" is read and left to the caller to refuse.
std::optional<int> WholeNumber(std::string_view s) {
    s = TrimBlanks(s);
    int v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::error_code ec;
    // The error_code form reports a failed lookup as false instead of throwing, and a folder is
    // turned away before the stream tries it.
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    // Only in is tested: an empty file puts s into a failed state because nothing was inserted,
    // yet it must count as read and give an empty string.
    if (in.bad()) return std::nullopt;
    return s.str();
}

}  // namespace

int StoredPageIndex(int stored, int pageCount) { return stored >= 0 && stored < pageCount ? stored : 0; }

TWordEditSettings ReadWordEditSettings(const IniFile& ini) {
    TWordEditSettings s;
    s.ShowExamples = ini.ReadInteger(kWordEdit, "Example", 0) == 1 ? 1 : 0;
    s.Width = ini.ReadInteger(kWordEdit, "Width", UnsetPosition);
    s.Height = ini.ReadInteger(kWordEdit, "Height", UnsetPosition);
    return s;
}

void WriteWordEditSettings(IniFile& ini, const TWordEditSettings& s) {
    ini.WriteInteger(kWordEdit, "Example", s.ShowExamples);
    ini.WriteInteger(kWordEdit, "Width", s.Width);
    ini.WriteInteger(kWordEdit, "Height", s.Height);
}

std::optional<QSize> WordEditOpenSize(const TWordEditSettings& s) {
    if (s.Width == UnsetPosition || s.Height == UnsetPosition) return std::nullopt;
    // With the examples shown, a stored 400 x 300 opens as 500 x 451; with them hidden it opens as
    // 500 x 300.
    return QSize(std::max(s.Width, kWordEditMinWidth),
                 std::max(s.Height, s.ShowExamples ? kWordEditMinHeightShown : kWordEditMinHeightHidden));
}

QString TrimControls(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 0x20) ++b;
    while (e > b && text[e - 1].unicode() <= 0x20) --e;
    return text.mid(b, e - b);
}

QString AppendExample(const QString& memo, const QString& example) {
    // A memo of nothing but blanks counts as empty and is replaced by the example, without a
    // leading line break.
    const QString kept = TrimControls(memo);
    return kept.isEmpty() ? example : kept + QStringLiteral("\r\n") + example;
}

// The line "a ""b"", c",x.txt gives the two fields a "b", c and x.txt. The last field is added
// after the loop, so even an empty line gives one field. Blanks are trimmed after the quotes are
// gone, so quoting does not protect them at a field's ends.
std::vector<std::string> SplitIndexLine(std::string_view line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); i += cp932::CharLength(line, i)) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    // Steps onto the second quote of the pair; the loop's own step then passes it,
                    // so it does not end the quoting.
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(line.substr(i, cp932::CharLength(line, i)));
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back(TrimBlanks(field));
            field.clear();
        } else {
            field.append(line.substr(i, cp932::CharLength(line, i)));
        }
    }
    fields.emplace_back(TrimBlanks(field));
    return fields;
}

TExampleIndex ReadExampleIndex(const std::filesystem::path& commonDir) {
    TExampleIndex index;
    const std::optional<std::string> bytes = ReadWholeFile(commonDir / "Text" / "Index.rbf");
    if (!bytes) return index;
    index.Found = true;
    for (const std::string& line : SplitLines(*bytes)) {
        // The first blank line ends the index, whatever follows it.
        if (TrimBlanks(line).empty()) break;
        const std::vector<std::string> fields = SplitIndexLine(line);
        if (fields.size() < 2 || fields[1].empty()) continue;
        // The index names its files the Windows way, relative to the Common folder; a name that
        // would reach outside that folder is not followed.
        std::string name = cp932::ToUtf8Lossy(fields[1]);
        // Done after the conversion to UTF-8 on purpose: in CP932 the second byte of a character
        // can equal the backslash, and replacing it there would break the name.
        std::replace(name.begin(), name.end(), '\\', '/');
        const std::filesystem::path rel(name);
        // The colon test also stops a drive name such as C:x.txt where the platform's path type
        // sees no root in it.
        if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory() || name.find(':') != std::string::npos)
            continue;
        // Whole path parts are compared, so a file name that merely contains two dots stays
        // allowed.
        if (std::any_of(rel.begin(), rel.end(), [](const std::filesystem::path& p) { return p == ".."; })) continue;
        index.Classes.push_back({FromSjis(fields[0]), rel});
    }
    return index;
}

TExampleLoad ParseExampleFile(std::string_view bytes) {
    TExampleLoad load;
    const std::vector<std::string> lines = SplitLines(bytes);
    std::size_t at = 0;
    auto next = [&]() -> const std::string* { return at < lines.size() ? &lines[at++] : nullptr; };
    const std::string* countLine = next();
    const std::optional<int> count = countLine ? WholeNumber(*countLine) : std::nullopt;
    if (!count || *count < 0) return load;
    for (int n = 0; n < *count; ++n) {
        const std::string* sizeLine = next();
        const std::optional<int> m = sizeLine ? WholeNumber(*sizeLine) : std::nullopt;
        // Checked against the lines left before any is taken, so next() cannot return null in the
        // inner loop. A broken example ends the reading, and the ones before it are kept.
        if (!m || *m < 1 || std::size_t(*m) > lines.size() - at) return load;
        TExample example;
        for (int k = 0; k < *m; ++k) {
            const QString line = FromSjis(*next());
            if (k == 0) example.Heading = line;
            else example.Text += QStringLiteral("\r\n");
            example.Text += line;
        }
        load.Examples.push_back(std::move(example));
    }
    // Reached with a count of 0 as well; lines after the last announced example are ignored.
    load.Complete = true;
    return load;
}

TExampleLoad ReadExampleFile(const std::filesystem::path& file) {
    const std::optional<std::string> bytes = ReadWholeFile(file);
    if (!bytes) return {};
    return ParseExampleFile(*bytes);
}

TAlignTags AlignTags(int code) { return {code / 3, code % 3}; }
// Both functions replace one half of the code and keep the other: from 5 (centre, left),
// horizontal tag 0 gives 3 and vertical tag 2 gives 8.
int AlignWithHorizontal(int code, int tag) { return tag + (code / 3) * 3; }
int AlignWithVertical(int code, int tag) { return tag * 3 + code % 3; }

TRect TransposedRect(const TRect& r) { return {r.Top, r.Left, r.Top + r.Height(), r.Left + r.Width()}; }

// The tighter direction fills nine tenths of the preview. The offsets are in layout units, before
// zooming: a 100 x 200 layout in 300 x 300 pixels gets zoom 1.35, the preview is then 222 units
// wide and high, and the layout goes to 61, 11. Its own left and top are dropped.
TPreviewPlacement CenterInPreview(const TRect& layout, int clientWidth, int clientHeight) {
    const int w = std::max(1, layout.Width()), h = std::max(1, layout.Height());
    const double zoom = std::min(clientHeight * 0.9 / h, clientWidth * 0.9 / w);
    const int dx = (RoundAway(clientWidth / zoom) - layout.Width()) / 2;
    const int dy = (RoundAway(clientHeight / zoom) - layout.Height()) / 2;
    return {zoom, {dx, dy, dx + layout.Width(), dy + layout.Height()}};
}

int IllustZoomMode(int stored) { return stored == izWhole || stored == izOne ? stored : izTwo; }

double IllustZoom(int mode, int boxHeight, int width, int height) {
    if (mode == izOne) return 1.0;
    if (mode == izTwo) return 2.0;
    // The longer side takes nine tenths of the box height: 300 x 100 in a box 200 high gives 0.6.
    return boxHeight * 0.9 / std::max(1, std::max(width, height));
}

TPoint CenteredInBox(int boxWidth, int boxHeight, int width, int height) {
    return {std::max(0, (boxWidth - width - 4) / 2), std::max(0, (boxHeight - height - 4) / 2)};
}

TRect ThumbRect(int index, int size, int gap) {
    // Index 3 is column 1, row 1; with size 50 and gap 10 its left and top are both 2 * 10 + 50 =
    // 70.
    const int c = index / 2, r = index % 2;
    const int left = (c + 1) * gap + c * size, top = (r + 1) * gap + r * size;
    return {left, top, left + size, top + size};
}

int ThumbColumns(int count) { return (count + 1) / 2; }

// A column holds two thumbnails, so a sideways key moves by 2 and an upright one by 1. Up from the
// top of a column therefore lands at the bottom of the column before it.
int MoveThumbSelection(int selected, TThumbKey key, int count) {
    switch (key) {
    case TThumbKey::Left: return selected >= 2 ? selected - 2 : selected;
    case TThumbKey::Right: return selected < count - 2 ? selected + 2 : selected;
    case TThumbKey::Up: return selected > 0 ? selected - 1 : selected;
    case TThumbKey::Down: return selected < count - 1 ? selected + 1 : selected;
    }
    return selected;
}

TMaskDrag DragMaskStep(const TMaskDrag& drag, bool move, TPoint last, TPoint mouse, bool keepShape) {
    TMaskDrag out = drag;
    TRect& r = out.Rect;
    // The rectangle as it was before this step; r changes below, and the proportions and distances
    // are measured against this one.
    const TRect& o = drag.Rect;
    if (move) {
        const int dx = mouse.X - last.X, dy = mouse.Y - last.Y;
        r = {o.Left + dx, o.Top + dy, o.Right + dx, o.Bottom + dy};
        return out;
    }
    const int h = drag.HZone, v = drag.VZone;
    if (h == 0) r.Left = mouse.X;
    else if (h == 1) r.Right = mouse.X;
    if (v == 2) r.Top = mouse.Y;
    else if (v == 3) r.Bottom = mouse.Y;
    // A rectangle without width or height has no proportions to keep, so its edges just follow the
    // mouse.
    if (keepShape && o.Width() != 0 && o.Height() != 0) {
        const double sx = (h == 0 || h == 1) ? double(r.Width()) / o.Width() : 0;
        const double sy = (v == 2 || v == 3) ? double(r.Height()) / o.Height() : 0;
        const double a = double(o.Width()) / o.Height();
        int dx = h == 0 ? r.Left - o.Left : h == 1 ? r.Right - o.Right : 0;
        int dy = v == 2 ? r.Top - o.Top : v == 3 ? r.Bottom - o.Bottom : 0;
        // The axis with the larger new-to-old ratio leads and the other is derived. Dragging the
        // lower right corner of 0, 0, 200, 100 to 300, 120 gives ratios 1.5 and 1.2, so dx = 100
        // sets dy = 50 and the bottom lands at 150, not 120.
        if (std::abs(sx) >= std::abs(sy)) {
            dy = RoundAway(dx / a);
            // Right and bottom edges grow with positive steps, left and top edges with negative
            // ones, and a middle axis counts as growing when positive. The derived step changes
            // sign where the two axes differ in this.
            if ((h == 1 && v == 2) || (h == 0 && v != 2)) dy = -dy;
        } else {
            dx = RoundAway(dy * a);
            if ((h != 0 && v == 2) || (h == 0 && v == 3)) dx = -dx;
        }
        if (h == 0) r.Left = o.Left + dx;
        else if (h == 1) r.Right = o.Right + dx;
        else {
            // An axis without a dragged edge grows about its middle, half on each side; an odd
            // step loses its last unit, 5 giving 2 and 2.
            r.Left = o.Left - dx / 2;
            r.Right = o.Right + dx / 2;
        }
        if (v == 2) r.Top = o.Top + dy;
        else if (v == 3) r.Bottom = o.Bottom + dy;
        else {
            r.Top = o.Top - dy / 2;
            r.Bottom = o.Bottom + dy / 2;
        }
    }
    if (r.Right < r.Left) {
        std::swap(r.Left, r.Right);
        // The mouse now holds the opposite edge; without the exchange the next step would move the
        // wrong one.
        if (out.HZone == 0) out.HZone = 1;
        else if (out.HZone == 1) out.HZone = 0;
    }
    if (r.Bottom < r.Top) {
        std::swap(r.Top, r.Bottom);
        if (out.VZone == 2) out.VZone = 3;
        else if (out.VZone == 3) out.VZone = 2;
    }
    return out;
}

// Each axis is handled alone and the size never changes; a mask that only touches the picture's
// edge counts as beside it. With a picture from 0 to 100, a mask from 150 to 180 goes to 70 to
// 100, but one from 150 to 300 is wider than the picture and goes to 0 to 150.
TRect PullMaskOntoPicture(const TRect& mask, const TRect& s) {
    TRect r = mask;
    auto shiftX = [&r](int dx) { r.Left += dx, r.Right += dx; };
    auto shiftY = [&r](int dy) { r.Top += dy, r.Bottom += dy; };
    if (r.Right <= s.Left) shiftX(s.Left - r.Left);
    else if (r.Left >= s.Right) shiftX(s.Width() < r.Width() ? s.Left - r.Left : s.Right - r.Right);
    if (r.Bottom <= s.Top) shiftY(s.Top - r.Top);
    else if (r.Top >= s.Bottom) shiftY(s.Height() < r.Height() ? s.Top - r.Top : s.Bottom - r.Bottom);
    return r;
}

}  // namespace qv
