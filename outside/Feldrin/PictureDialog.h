// The image tool's file dialog, 「画像の選択」: BMP and JPEG pictures, in the user's folders. The
// tool keeps one for the run and offers it again at every SELECT.
#pragma once

class QFileDialog;
class QWidget;

namespace qv::imagetool {

// The dialog, owned by owner, starting in the user's documents folder (UserFileFolder).
QFileDialog* MakePictureDialog(QWidget* owner);
// Shows the dialog again, in the folder it was left in unless that folder is gone.
void OfferPictureDialog(QFileDialog& dialog);

}  // namespace qv::imagetool
