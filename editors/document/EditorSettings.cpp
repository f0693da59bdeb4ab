/*
 * Maps an editor's identity to its settings sections, file names, texts and numbers, and moves
 * window geometry and recent files between the settings file and memory. Window sizes are stored
 * in design pixels and scaled by the screen's dpi in both directions, while positions are passed
 * on unscaled. Recent files are read in key order, and are deduplicated before they are written
 * back. The label editor's mode splits it into labels and cards, which keep separate sections.
 */
#include "editors/document/EditorSettings.h"

#include <algorithm>

#include "app/shared/WorkArea.h"
#include "platform/IniFile.h"
#include "platform/QtText.h"
#include "platform/WindowPlaces.h"

namespace qv {

namespace {

// Folds only A to Z. Bytes of multi-byte UTF-8 characters are 0x80 or above and pass through
// unchanged.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
    });
    return s;
}

// A lone "/" is kept, so the root folder does not become an empty string.
std::string NoTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Paths are UTF-8; the settings file holds CP932.
std::string PathToIni(const std::filesystem::path& p) { return ToCp932(QString::fromStdString(p.string())); }
std::filesystem::path PathFromIni(const std::string& s) { return FromCp932(s).toStdString(); }

std::string HistoryKey(std::size_t i) { return "History" + std::to_string(i); }

// The word each editor's prompts use for what it edits.
struct PromptWords {
    const char* editor;   // "宛名印刷"
    const char* subject;  // "レイアウト" or "デザイン"
};
PromptWords WordsOf(EditorIdentity id) {
    switch (id.kind) {
    case EditorKind::Address: return {"宛名印刷", "レイアウト"};
    case EditorKind::Label: return {id.IsCard() ? "名刺印刷" : "ラベル印刷", "レイアウト"};
    case EditorKind::Design: return {"文面印刷", "デザイン"};
    }
    return {"", ""};
}

}  // namespace

// Compares the text alone, so two spellings of one file, such as a/b and a/./b, count as
// different.
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
    return Lower(a.string()) == Lower(b.string());
}

const char* SettingsSection(EditorIdentity id) {
    switch (id.kind) {
    case EditorKind::Address: return "LAYOUT";
    case EditorKind::Label: return id.IsCard() ? "CARD" : "LABEL";
    case EditorKind::Design: return "DESIGN";
    }
    return "LAYOUT";
}

const char* ViewSection(EditorIdentity id) {
    return id.kind == EditorKind::Design ? "LAYOUT" : SettingsSection(id);
}

int MinClientWidth(EditorIdentity id) { return id.kind == EditorKind::Label ? 498 : 529; }

StoredGeometry ReadGeometry(const IniFile& ini, const char* section) {
    StoredGeometry g;
    // The place is read as a pair, so left and top are either both taken from it or both unset.
    const std::optional<QPoint> place = ReadWindowPlace(ini, section);
    g.left = place ? place->x() : UnsetPosition;
    g.top = place ? place->y() : UnsetPosition;
    g.width = ini.ReadInteger(section, "Width", UnsetPosition);
    g.height = ini.ReadInteger(section, "Height", UnsetPosition);
    g.max = ini.ReadBool(section, "Max", false);
    return g;
}

void WriteGeometry(IniFile& ini, const char* section, QPoint pos, QSize clientSize, bool max, double screenDpi) {
    WriteWindowPlace(ini, section, pos);
    ini.WriteInteger(section, "Width", ScaleByDpi(clientSize.width(), false, screenDpi));
    ini.WriteInteger(section, "Height", ScaleByDpi(clientSize.height(), false, screenDpi));
    ini.WriteBool(section, "Max", max);
}

WindowPlacement PlaceEditorWindow(const StoredGeometry& s, EditorIdentity id, const QRect& workArea, double dpi,
                                  int toolRowWidth) {
    WindowPlacement p;
    // One unset value discards the other three as well, so a stored size without a position is not
    // used.
    if (s.left == UnsetPosition || s.top == UnsetPosition || s.width == UnsetPosition || s.height == UnsetPosition) {
        QSize size(ScaleByDpi(690, true, dpi), ScaleByDpi(680, true, dpi));
        // Only the height gives way; the width stays at 690 design pixels even when it was the
        // side that did not fit.
        if (size.width() > workArea.width() || size.height() > workArea.height())
            size.setHeight(ScaleByDpi(550, true, dpi));
        // The tool rows show every button at the first start, where the screen is wide enough.
        const int roomForRows = workArea.width() - kWindowFrameAllowance.width();
        // The tool rows can widen the window but not narrow it. With a width of 690 and rows of
        // 900, room for 800 gives 800, and room for 600 leaves 690.
        size.setWidth(std::max(size.width(), std::min(toolRowWidth, roomForRows)));
        p.clientSize = size;
        p.pos = CenteredFormPos(size, nullptr, workArea);
        return p;
    }
    // The minimum applies in design pixels, before scaling: a stored width of 400 becomes 498 for
    // labels and cards and 529 for the others.
    const int w = std::max(s.width, MinClientWidth(id));
    const int h = std::max(s.height, kMinClientHeight);
    p.clientSize = QSize(ScaleByDpi(w, true, dpi), ScaleByDpi(h, true, dpi));
    p.pos = QPoint(s.left, s.top);
    return p;
}

std::vector<std::filesystem::path> ReadHistory(const IniFile& ini, const char* section,
                                               const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    const std::string want = Lower(NoTrailingSlash(folder.string()));
    for (std::size_t i = 1; i <= kMaxRecentFiles; ++i) {
        const std::string value = ini.ReadString(section, HistoryKey(i), "");
        // A gap ends the list: with History2 empty, History3 is not read. A file from another
        // folder is only skipped, and reading goes on.
        if (value.empty()) break;
        const std::filesystem::path file = PathFromIni(value);
        // Only the direct parent folder counts, so a file in a subfolder of folder is left out.
        if (Lower(NoTrailingSlash(file.parent_path().string())) == want) files.push_back(file);
    }
    return files;
}

void DedupeRecentFiles(std::vector<std::filesystem::path>& files) {
    std::vector<std::filesystem::path> kept;
    // The first of several equal paths stays, so the order of the remaining files does not change.
    for (const auto& f : files)
        if (std::none_of(kept.begin(), kept.end(), [&](const auto& k) { return SamePath(k, f); })) kept.push_back(f);
    files = std::move(kept);
}

void WriteHistory(IniFile& ini, const char* section, std::vector<std::filesystem::path>& files) {
    // Changes the caller's list too. Entries past the fifth stay in that list but are not written.
    DedupeRecentFiles(files);
    for (std::size_t i = 1; i <= kMaxRecentFiles; ++i) {
        // Keys past the end must go, or a shortened list would bring its old paths back at the
        // next ReadHistory.
        if (i <= files.size())
            ini.WriteString(section, HistoryKey(i), PathToIni(files[i - 1]));
        else
            ini.DeleteKey(section, HistoryKey(i));
    }
}

SavePromptTexts SavePrompts(EditorIdentity id) {
    const PromptWords w = WordsOf(id);
    // For the label editor this gives ラベル印刷のレイアウト, the phrase all three prompts are built around.
    const std::string what = std::string(w.editor) + "の" + w.subject;
    return {what + "の変更を保存しますか？  ",
            what + "は変更前の状態に戻ります  \r\n本当によろしいですか？",
            "作成した" + what + "は破棄されます  \r\n本当によろしいですか？"};
}

// Goes through EditorMenuKind, so a change to those numbers also changes which data files the
// editor uses.
PrintDataKind EditorDataKind(EditorIdentity id) { return PrintDataKindOf(EditorMenuKind(id)); }

const char* PrinterSettingsFile(EditorIdentity id) {
    switch (id.kind) {
    case EditorKind::Address: return "Layout.pi";
    case EditorKind::Label: return id.IsCard() ? "Card.pi" : "Label.pi";
    case EditorKind::Design: return "Design.pi";
    }
    // A kind outside the enumeration falls back to the address editor's value, as in
    // SettingsSection.
    return "Layout.pi";
}

int EditorHelpContext(EditorIdentity id) {
    switch (id.kind) {
    case EditorKind::Address: return 74;
    case EditorKind::Label: return id.IsCard() ? 95 : 87;
    case EditorKind::Design: return 103;
    }
    return 74;
}

std::uint8_t EditorMenuKind(EditorIdentity id) {
    switch (id.kind) {
    case EditorKind::Address: return 0;
    case EditorKind::Label: return id.IsCard() ? 2 : 1;
    case EditorKind::Design: return 3;
    }
    return 0;
}

// index counts from 0 and only the last extension is dropped: index 0 with a.b.dat gives "&1 a.b".
std::string RecentItemCaption(std::size_t index, const std::filesystem::path& file) {
    return "&" + std::to_string(index + 1) + " " + file.stem().string();
}

const char* RecentItemHint(EditorIdentity id) {
    switch (id.kind) {
    case EditorKind::Address: return "最近開いた宛名レイアウトを開きます";
    case EditorKind::Label:
        return id.IsCard() ? "最近開いた名刺印刷レイアウトを開きます" : "最近開いたラベル印刷レイアウトを開きます";
    case EditorKind::Design: return "最近開いた文面デザインを開きます";
    }
    return "";
}

}  // namespace qv
