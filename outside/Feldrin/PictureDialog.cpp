#include "outside/Feldrin/PictureDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/QtText.h"
#include "platform/SaveDialog.h"

namespace qv::imagetool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSection = "PictureDialog";
constexpr const char* kFolderKey = "Folder";

QString FolderText(const fs::path& folder) { return QString::fromStdString(folder.string()); }

fs::path RememberedFolder() {
    const std::string folder = IniFile(PictureToolSettingsFile()).ReadString(kSection, kFolderKey, "");
    return folder.empty() ? fs::path() : fs::path(FromCp932(folder).toStdString());
}

void RememberFolder(const QString& folder) {
    std::string stored;
    // A folder CP932 cannot name is not kept: the one kept before is still better than a wrong one.
    if (folder.isEmpty() || !TryToCp932(folder, stored)) return;
    const fs::path file = PictureToolSettingsFile();
    if (!folders::CreatePrivateFolder(file.parent_path())) return;
    IniFile ini(file);
    if (ini.ReadString(kSection, kFolderKey, "") == stored) return;
    ini.WriteString(kSection, kFolderKey, stored);
    ini.UpdateFile();
}

}  // namespace

fs::path PictureToolSettingsFile() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return fs::path(config.toStdString()) / "Kessa" / "Feldrin.ini";
}

QFileDialog* MakePictureDialog(QWidget* owner) {
    // Without a folder of its own the dialog would open in the working folder, the program's.
    auto* dialog = new QFileDialog(owner, QString::fromUtf8("画像の選択"), FolderText(UserFileFolder(RememberedFolder())),
                                   QString::fromUtf8("画像 (*.bmp *.jpg *.jpeg *.BMP *.JPG *.JPEG)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    PrepareFileDialog(*dialog);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog](int result) {
        // A full path typed into ファイル名 leaves the dialog in the folder it showed: the
        // picture's folder is the one the user went to.
        QString folder = dialog->directory().absolutePath();
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
            folder = QFileInfo(dialog->selectedFiles().front()).absolutePath();
            dialog->setDirectory(folder);
        }
        RememberFolder(folder);
    });
    return dialog;
}

void OfferPictureDialog(QFileDialog& dialog) {
    dialog.setDirectory(FolderText(UserFileFolder(dialog.directory().absolutePath().toStdString())));
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

}  // namespace qv::imagetool
