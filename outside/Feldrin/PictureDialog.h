// The image tool's file dialog, 「画像の選択」: BMP and JPEG pictures, in the user's folders. The
// tool keeps one for the run and offers it again at every SELECT.
//
// The folder the dialog was left in outlives the tool (a new process for each editor session) in
// a settings file of the tool's own, Feldrin.ini in $XDG_CONFIG_HOME/Kessa: the program rewrites
// its own settings file whole from what it holds, so a key the tool put there would be lost.
#pragma once

#include <filesystem>

class QFileDialog;
class QWidget;

namespace qv::imagetool {

// The dialog, owned by owner, starting in the folder it was last left in, by this run or an earlier
// one, while that folder is there; else in the user's documents folder (UserFileFolder). Closing
// it keeps the folder it was left in, or the chosen picture's folder when the picture was chosen
// (its full path typed into ファイル名 too).
QFileDialog* MakePictureDialog(QWidget* owner);
// Shows the dialog again, in the folder it was left in unless that folder is gone.
void OfferPictureDialog(QFileDialog& dialog);

// The tool's settings file.
std::filesystem::path PictureToolSettingsFile();

}  // namespace qv::imagetool
