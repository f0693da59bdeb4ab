// The list printing window's rules that need no screen: its two settings sections, the record
// range, the number and margin editors' texts, the ruled-line buttons, the record count and the
// print gate. The window holds a TListPrintState and hands the user's actions to these functions.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "printdialogs/core/ListPrt.h"
#include "printdialogs/core/ListPrtLayout.h"

namespace qv {

class IniFile;

inline constexpr std::string_view kListPrintLayoutSection = "LIST PRINT LAYOUT";
inline constexpr std::string_view kListPrintSection = "LIST PRINT";
inline constexpr int kListPrintMaxColors = 10;
inline constexpr int kListPrintMaxMargin = 500;  // 0.1 mm

// The point sizes the size box offers (index 0 = 7 points ... 23 = 30 points).
int ListPrintFontSizeAt(int index);
// Index of size in the table; -1 when the table has no such size.
int ListPrintFontSizeIndex(int points);

// What both sections hold.
struct TListPrintSettings {
    TListPrintColumns Columns;
    TLayoutInfo Layout;
    int BeginPos = 0, EndPos = 0;
};
// Reads both sections; a value outside its accepted range takes its default. The date is not
// stored: PrintDate is left for the window to set to today.
TListPrintSettings ReadListPrintSettings(const IniFile& ini);
// Writes both sections (not the window's position) into ini; the caller writes the file.
void WriteListPrintSettings(IniFile& ini, const TListPrintSettings& s);

// ---- the record range ----
struct TDataRange {
    int BeginMin = 0, BeginMax = 0, BeginPos = 0;
    int EndMin = 0, EndMax = 0, EndPos = 0;
};
// The bounds for a list of recordCount rows with the stored positions fitted into them.
TDataRange FitDataRange(int storedBegin, int storedEnd, int recordCount);
// A new begin (or end) within its bounds; false when value is outside them. A begin above the end
// raises the end, an end below the begin lowers the begin.
bool SetRangeBegin(TDataRange& r, int value);
bool SetRangeEnd(TDataRange& r, int value);
// The records a job of dataSelect prints.
int CountListPrintRecords(int dataSelect, const TDataRange& range, const IListPrintRows& rows);

// ---- the editors' texts ----
// How an editor treats a value outside its bounds.
enum class TRangeRule { Refuse, Clamp };
// A number editor's text: all digits (at most maxLength) and, under Refuse, within min..max;
// under Clamp a value outside is brought into the bounds. nullopt: show the last value again.
std::optional<int> ParseNumberText(std::string_view text, int min, int max, TRangeRule rule, int maxLength = 6);
// How a decimal editor reads its millimetres.
enum class TDecimalRule {
    OneDecimal,  // digits with at most one decimal, at most maxLength characters
    Rounded,     // any decimal number, round(x * 10) capped at 32767
};
// A decimal editor's text in 0.1 mm; nullopt: show the last value again.
std::optional<int> ParseDecimalText(std::string_view text, int min, int max, TDecimalRule rule, TRangeRule range,
                                    int maxLength = 4);
// "12.5" for 125.
std::string FormatTenths(int tenths);
// A value stepped by delta (PageUp/PageDown 10, arrows 1); under Refuse a step beyond the bounds
// changes nothing, under Clamp it stops at them.
int StepValue(int value, int delta, int min, int max, TRangeRule rule);

// ---- the ruled-line buttons ----
enum class TLineButton { Top, InnerHorz, Bottom, Left, InnerVert, Right, None, Outer, Inner };
struct TRuledLines {
    std::array<bool, 6> Lines{};
    std::array<int, 6> Types{};
};
// Applies a button with the chosen type; true when the top or bottom line changed (switch or type).
bool PressLineButton(TRuledLines& lines, TLineButton button, int type);

// ---- printing ----
enum class TPrintGate { Ok, NoColumn, ProtectedColumn };
// Whether the columns may print: not without a column, and protected items only when no
// administrator password is set or administrator mode is on.
TPrintGate CheckPrintGate(const TListPrintColumns& columns, bool adminPasswordSet, bool adminMode);
// Whether protected cells show as "*" in the preview.
bool MaskProtectedCells(bool adminPasswordSet, bool adminMode);

// The program's texts (CP932).
std::string NoColumnMessage();
std::string ProtectedColumnMessage();
std::string PrintQuestion();
std::string PrintDoneMessage();
// Asked instead of PrintQuestion when the page cannot hold every column; firstCut is the heading
// of the first column the page cuts (empty for a blank column).
std::string ColumnsCutQuestion(const std::string& firstCut);
// The completion after such a print: it does not claim the columns it left out.
std::string PrintDoneCutMessage();

}  // namespace qv
