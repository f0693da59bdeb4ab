// The save dialog behind an interface, so that the choices that lead to it can be tested with a
// scripted dialog. The Qt one is the non-native file dialog (the same on every desktop).
#pragma once

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include <QPoint>
#include <QString>

class QFileDialog;
class QWidget;

namespace qv {

struct SaveDialogRequest {
    // Each filter: its caption ("テキストファイル (*.txt)") and its pattern ("*.txt").
    std::vector<std::pair<QString, QString>> filters;
    QString folder;    // the initial folder
    QString fileName;  // the initial name in it
    QPoint at;         // the dialog's top-left corner wanted (kept inside the work area)
};

struct SaveDialogAnswer {
    QString file;         // the path chosen, as the dialog gives it
    int filterIndex = 1;  // the filter in force, 1 for the first
};

class ISaveDialog {
public:
    virtual ~ISaveDialog() = default;
    // nullopt when the dialog was closed without a file.
    virtual std::optional<SaveDialogAnswer> Run(QWidget* owner, const SaveDialogRequest& request) = 0;
};

class QtSaveDialog final : public ISaveDialog {
public:
    std::optional<SaveDialogAnswer> Run(QWidget* owner, const SaveDialogRequest& request) override;
};

// The folder a dialog for the user's own files (what he imports, exports, prints to PDF, picks as a
// picture) starts in: last, the folder that dialog used last, when it is a folder that is there;
// else the documents folder (xdg-user-dir DOCUMENTS); else the home folder. Never the working
// folder nor the data folder: a user keeps no files of his in either.
std::filesystem::path UserFileFolder(const std::filesystem::path& last = {});

// Readies one of Qt's file dialogs (the non-native one) for showing: it opens too narrow for its
// detail columns, so it gets the room for the names with their size, type and date (within the
// screen), each of those columns as wide as its texts; and the sizes and dates are written in
// Japanese whatever the machine's locale; a folder chooser (QFileDialog::Directory, set before)
// says フォルダー where Qt says ディレクトリ.
void PrepareFileDialog(QFileDialog& dialog);

// The dialog in force: the Qt one unless a test installed another (not owned); nullptr restores it.
ISaveDialog& CurrentSaveDialog();
ISaveDialog* InstallSaveDialog(ISaveDialog* dialog);

}  // namespace qv
