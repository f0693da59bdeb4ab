#include "platform/SaveDialog.h"

#include <algorithm>
#include <system_error>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>
#include <QWidget>

namespace qv {
namespace {

ISaveDialog* gInstalled = nullptr;

// Qt's file list writes a file's size and date in the machine's locale (QLocale::system()), which
// under a C or English locale put "17 bytes" and "17 Dec 2026" among the Japanese. The program's
// own locale writes them: "17 バイト", "2026/12/17 1:03". A folder's type it calls "Folder" in
// every language (its Japanese catalogue lacks the word): フォルダー.
class JapaneseFileColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != kSize && index.column() != kType && index.column() != kDate))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kType)
            return files->isDir(source) ? QStringLiteral("フォルダー") : QIdentityProxyModel::data(index, role);
        if (index.column() == kSize)
            return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    }

private:
    static constexpr int kSize = 1, kType = 2, kDate = 3;  // QFileSystemModel's columns
};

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

void PrepareFileDialog(QFileDialog& dialog) {
    dialog.setProxyModel(new JapaneseFileColumns(&dialog));
    if (dialog.fileMode() == QFileDialog::Directory) {
        // Qt's Japanese words for a folder chooser are ディレクトリ, for its name box and for its
        // one file type; the program and the file list say フォルダー.
        dialog.setLabelText(QFileDialog::FileName, QStringLiteral("フォルダー："));
        if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count(); ++i) types->setItemText(i, QStringLiteral("フォルダー"));
    }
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
    PrepareFileDialog(dialog);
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
