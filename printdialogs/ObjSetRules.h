// The rules of the settings dialogs of the layout objects (free text, picture, figure), free of
// widgets: stored pages and sizes, the example-sentence library, the alignment codes, the preview
// placement, the picture dialog's mask thumbnails and the dragging of the mask rectangle.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QSize>
#include <QString>

#include "app/shared/WorkArea.h"
#include "platform/stream/LayoutStream.h"

namespace qv {

class IniFile;

// A page index stored in the settings: one outside 0 .. pageCount - 1 opens the first page.
int StoredPageIndex(int stored, int pageCount);

// ---- the text editing dialog ----

inline constexpr int kWordEditMinWidth = 500;
inline constexpr int kWordEditMinHeightHidden = 179;  // example panel hidden
inline constexpr int kWordEditMinHeightShown = 451;   // example panel shown

// Section WORDEDIT of the settings file; sizes at 96 dpi, the height without the caption bar.
struct TWordEditSettings {
    int ShowExamples = 0;  // 1 shown; any other stored value reads as 0
    int Width = UnsetPosition;
    int Height = UnsetPosition;
};
TWordEditSettings ReadWordEditSettings(const IniFile& ini);
void WriteWordEditSettings(IniFile& ini, const TWordEditSettings& settings);
// The size the dialog opens with (96 dpi, without caption bar): only when both are stored, each
// at least its minimum.
std::optional<QSize> WordEditOpenSize(const TWordEditSettings& settings);

// Blanks and control characters off both ends, as the program trims texts (a full-width blank stays).
QString TrimControls(const QString& text);
// The memo after an example is added: a memo with text keeps it trimmed and followed by CR LF.
QString AppendExample(const QString& memo, const QString& example);

// The example-sentence library: Common/Text/Index.rbf names one file per class.
struct TExampleClass {
    QString Name;
    std::filesystem::path File;  // relative to the Common folder
};
struct TExampleIndex {
    bool Found = false;  // the index file is there
    std::vector<TExampleClass> Classes;
};
// Reads the index of commonDir. A line whose file would lie outside the Common folder (an
// absolute path or one that climbs with "..") is left out.
TExampleIndex ReadExampleIndex(const std::filesystem::path& commonDir);
// The index line's fields: comma-separated, double quotes grouping (a doubled quote is one).
std::vector<std::string> SplitIndexLine(std::string_view line);

struct TExample {
    QString Heading;
    QString Text;  // the lines joined by CR LF
};
struct TExampleLoad {
    std::vector<TExample> Examples;
    bool Complete = false;  // false: the file is missing or damaged; Examples holds what was read
};
TExampleLoad ReadExampleFile(const std::filesystem::path& file);
// The same over the file's CP932 bytes.
TExampleLoad ParseExampleFile(std::string_view bytes);

// ---- the text settings dialog ----

// Alignment code = 3 x vertical tag (0 top, 1 centre, 2 bottom) + horizontal tag (0 right,
// 1 centre, 2 left).
struct TAlignTags {
    int Vertical;
    int Horizontal;
};
TAlignTags AlignTags(int code);
int AlignWithHorizontal(int code, int tag);
int AlignWithVertical(int code, int tag);

// A frame turned to the other writing direction: left and top, width and height exchanged.
TRect TransposedRect(const TRect& rect);

// A working copy shown centred in a preview of clientWidth x clientHeight pixels.
struct TPreviewPlacement {
    double Zoom;
    TRect Layout;
};
TPreviewPlacement CenterInPreview(const TRect& layout, int clientWidth, int clientHeight);

// ---- the picture settings dialog ----

enum TIllustZoomMode { izWhole = 0, izOne = 1, izTwo = 2 };
// The stored zoom mode: 0 and 1 as they are, anything else x2.
int IllustZoomMode(int stored);
// The zoom of a mode in a preview box boxHeight high for a working copy of width x height.
double IllustZoom(int mode, int boxHeight, int width, int height);
// Where a w x h screen rectangle goes in a box: left and top centred, never below 0.
TPoint CenteredInBox(int boxWidth, int boxHeight, int width, int height);

// Mask thumbnail i of size s with gap g: two rows, filled column by column.
TRect ThumbRect(int index, int size, int gap);
int ThumbColumns(int count);
enum class TThumbKey { Left, Right, Up, Down };
// The selection after an arrow key; the same index when the key leads nowhere.
int MoveThumbSelection(int selected, TThumbKey key, int count);

// A drag of the mask rectangle, hit zones as TDrawRect::GetHitZone gives them.
struct TMaskDrag {
    TRect Rect;
    int HZone;  // 0 left edge, 1 right edge, 4 middle, 5 elsewhere
    int VZone;  // 2 top edge, 3 bottom edge, 4 middle, 5 elsewhere
};
// One step: move the whole rectangle, or put the dragged edges at the mouse (with keepShape the
// rectangle keeps its proportions); edges that cross are exchanged with their zones.
TMaskDrag DragMaskStep(const TMaskDrag& drag, bool move, TPoint last, TPoint mouse, bool keepShape);
// At the end of a drag a mask wholly beside the picture is pulled back onto it.
TRect PullMaskOntoPicture(const TRect& mask, const TRect& picture);

// ---- the figure settings dialog ----

// Colours a figure shows in the dialog: a black first colour of a figure without background, and a
// black second colour of a gradation, are stand-ins for "not chosen yet".
inline constexpr TColor kUnsetBackColor = 0xBFBFFF;
inline constexpr TColor kUnsetFrameColor = 0x0000FF;

}  // namespace qv
