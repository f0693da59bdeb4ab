// The rules of the editor windows that need no screen: which settings section an editor keeps,
// where its window opens, its recent-files list in the settings file, its save prompt texts, its
// data folder, file extension, printer-settings file and help context.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>

#include "app/shared/WorkArea.h"
#include "editors/document/PrintDocument.h"
#include "printdialogs/core/PrtData.h"

namespace qv {

class IniFile;

// One editor as its settings see it: the kind and, for the label editor, its mode.
struct EditorIdentity {
    EditorKind kind = EditorKind::Address;
    std::uint8_t labelMode = kLabelModeLabel;
    bool IsCard() const { return kind == EditorKind::Label && labelMode == kLabelModeCard; }
};

// "LAYOUT", "LABEL", "CARD" or "DESIGN": window, recent files.
const char* SettingsSection(EditorIdentity id);
// Where Menu and ToolBar live: the design editor shares the address editor's section.
const char* ViewSection(EditorIdentity id);

// Narrowest client width the window keeps (529, the label and card editor 498), in design pixels.
int MinClientWidth(EditorIdentity id);
inline constexpr int kMinClientHeight = 500;

// What the settings hold of the window, as read (UnsetPosition when a key is missing).
struct StoredGeometry {
    int left = UnsetPosition, top = UnsetPosition, width = UnsetPosition, height = UnsetPosition;
    bool max = false;
};
StoredGeometry ReadGeometry(const IniFile& ini, const char* section);
// Writes the window's normal rectangle: position of the frame, client size back in design pixels.
void WriteGeometry(IniFile& ini, const char* section, QPoint pos, QSize clientSize, bool max, double screenDpi);

// Where the window opens: the frame's top-left corner and the client size in screen pixels. With
// any value missing: 690 x 680 when that fits in the work area, else 690 x 550, centred on it; wider
// when the tool rows need toolRowWidth pixels to show all their buttons, as far as the work area
// allows.
// Otherwise the stored position and the stored size, no smaller than the minimum.
struct WindowPlacement {
    QPoint pos;
    QSize clientSize;
};
WindowPlacement PlaceEditorWindow(const StoredGeometry& stored, EditorIdentity id, const QRect& workArea,
                                  double screenDpi, int toolRowWidth = 0);

// The recent files kept under History1 .. History5: read up to the first empty value, keeping those
// whose folder is folder (compared without regard to case).
std::vector<std::filesystem::path> ReadHistory(const IniFile& ini, const char* section,
                                               const std::filesystem::path& folder);
// Later duplicates removed (without regard to case).
void DedupeRecentFiles(std::vector<std::filesystem::path>& files);
// Dedupes files, then writes History1 .. History5 and deletes the keys past the list's end.
void WriteHistory(IniFile& ini, const char* section, std::vector<std::filesystem::path>& files);
inline constexpr std::size_t kMaxRecentFiles = 5;

// The save prompt's question and the second question with and without a file (UTF-8).
struct SavePromptTexts {
    std::string ask, revertNamed, discardNew;
};
SavePromptTexts SavePrompts(EditorIdentity id);

// The kind of print-data file the editor reads and writes (its folder and extension), its
// printer-settings file name and its help context.
PrintDataKind EditorDataKind(EditorIdentity id);
const char* PrinterSettingsFile(EditorIdentity id);
int EditorHelpContext(EditorIdentity id);
// The kind the print menu and the open and save dialogs know the editor by (0 address, 1 label,
// 2 card, 3 design).
std::uint8_t EditorMenuKind(EditorIdentity id);

// A recent-files item: "&" + number + blank + the file name without folder and extension (UTF-8).
std::string RecentItemCaption(std::size_t index, const std::filesystem::path& file);
// The hint of the recent-files items (UTF-8).
const char* RecentItemHint(EditorIdentity id);

// Case-insensitive (ASCII) path comparison, as the settings and the recent files compare.
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace qv
