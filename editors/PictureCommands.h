// Pictures on the paper of a print layout editor: a picture file made into a picture object at its
// natural size (shrunk to the printable area, snapped to the grid, in front of everything), the
// image tool's answer (a new picture, or a new image for the current picture) and dropped files,
// each recorded as one undo action. These work on the document alone; InstallPictureCommands
// hooks them into a window.
#pragma once

#include <filesystem>
#include <vector>

#include <QPoint>

#include "platform/stream/LayoutStream.h"

namespace qv {

class PrintDocument;
class TBackImageDialog;
class TEditorWindow;

// What a picture command needs beyond the document.
struct PictureContext {
    // The grid step in screen pixels new pictures snap to; 0 while snapping is off.
    int snapStep = 0;
};

// What a command did: whether the document changed, and the frame-choice entry to show
// (-1: leave the chooser alone).
struct PictureOutcome {
    bool changed = false;
    int chooserIndex = -1;
};

// Whether a file may be taken as a picture at all: an absolute path ending .bmp, .jpg or .jpeg
// that is a regular file opening without blocking.
bool IsPictureCandidate(const std::filesystem::path& file);

// Makes a new picture object at pos (layout units), or (asNew false) gives the current picture
// the new image, recording into doc.UndoGroup. False, with nothing changed, when the file holds
// no picture or cannot be read.
bool AddIllustFile(PrintDocument& doc, const std::filesystem::path& file, TPoint pos, bool asNew,
                   const PictureContext& context);

// The image tool's answer: replaces the current picture's image, or adds a new picture at the
// printable area's top-left corner. The caller has made sure no modal window or preview is up.
PictureOutcome ReceiveToolPicture(PrintDocument& doc, const std::filesystem::path& picture, const PictureContext& context);

// Files dropped at clientPoint of the paper panel (screen pixels): a cascade of 10 layout units per
// file, one undo action for all pictures made.
PictureOutcome DropPictureFiles(PrintDocument& doc, const std::vector<std::filesystem::path>& files, QPoint clientPoint,
                                const PictureContext& context);

// The snapping step the window's grid actions stand for (0 when the grid is hidden or snapping off).
int WindowSnapStep(const TEditorWindow& window);

// Hooks the picture command, the image tool's answers and file drops on the paper into window.
void InstallPictureCommands(TEditorWindow& window);

// Gives the background dialog the image tool: its 画像を選択 button raises or starts the tool, and
// while the dialog is open the tool's answers go to it; its close stops a wait.
void AttachImageTool(TBackImageDialog& dialog);

}  // namespace qv
