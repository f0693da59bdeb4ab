#include "platform/SaveDialog.h"

#include <algorithm>
#include <system_error>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>
#include <QWidget>

namespace qv {
namespace {

ISaveDialog* gInstalled = nullptr;

}  // namespace

std::filesystem::path UserFileFolder(const std::filesystem::path& last) {
    std::error_code ec;
    // A relative folder would be the working folder's, which is what this keeps the dialogs out of.
    if (last.is_absolute() && std::filesystem::is_directory(last, ec)) return last;
    // A documents folder the desktop names but never made would send the dialog to the working
    // folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return std::filesystem::path(documents.toStdString());
    return std::filesystem::path(QDir::homePath().toStdString());
}

void GiveFileDialogRoom(QFileDialog& dialog) {
    const QWidget* owner = dialog.parentWidget();
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Room for the side bar, a name of some 40 characters and the three detail columns.
    const QSize wanted(dialog.fontMetrics().averageCharWidth() * 130, dialog.fontMetrics().height() * 30);
    dialog.resize(wanted.boundedTo(area.size() * 9 / 10).expandedTo(dialog.sizeHint().boundedTo(area.size())));
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

std::optional<SaveDialogAnswer> QtSaveDialog::Run(QWidget* owner, const SaveDialogRequest& request) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The questions that follow the choice (write over or add) are the caller's.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    for (const auto& f : request.filters) filters << f.first;
    dialog.setNameFilters(filters);
    dialog.setDirectory(request.folder);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    GiveFileDialogRoom(dialog);
    const QScreen* screen = owner && owner->screen() ? owner->screen() : nullptr;
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size = dialog.size();
    QPoint at = request.at;
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height())));
    dialog.move(at);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    SaveDialogAnswer answer;
    answer.file = dialog.selectedFiles().front();
    answer.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (answer.filterIndex < 1) answer.filterIndex = 1;
    return answer;
}

ISaveDialog& CurrentSaveDialog() {
    static QtSaveDialog qt;
    return gInstalled ? *gInstalled : qt;
}

ISaveDialog* InstallSaveDialog(ISaveDialog* dialog) {
    ISaveDialog* previous = gInstalled;
    gInstalled = dialog;
    return previous;
}

}  // namespace qv
