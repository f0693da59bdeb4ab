#include "outside/Feldrin/PictureDialog.h"

#include <QFileDialog>

#include "platform/SaveDialog.h"

namespace qv::imagetool {
namespace {

QString FolderText(const std::filesystem::path& folder) { return QString::fromStdString(folder.string()); }

}  // namespace

QFileDialog* MakePictureDialog(QWidget* owner) {
    // Without a folder of its own the dialog would open in the working folder, the program's.
    auto* dialog = new QFileDialog(owner, QString::fromUtf8("画像の選択"), FolderText(UserFileFolder()),
                                   QString::fromUtf8("画像 (*.bmp *.jpg *.jpeg *.BMP *.JPG *.JPEG)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    PrepareFileDialog(*dialog);
    return dialog;
}

void OfferPictureDialog(QFileDialog& dialog) {
    dialog.setDirectory(FolderText(UserFileFolder(dialog.directory().absolutePath().toStdString())));
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

}  // namespace qv::imagetool
