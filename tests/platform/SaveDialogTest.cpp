// The file dialogs as the program readies them.

#include <gtest/gtest.h>

#include <fstream>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QTreeView>

#include "platform/SaveDialog.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;

// The detail list writes sizes, a folder's type and dates in Japanese whatever the machine's locale (ctest runs
// under C), in the folder the dialog was given.
TEST(PrepareFileDialog, TheDetailListIsJapaneseInTheFolderGiven) {
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));  // as the program's start sets it
    TempDir tmp;
    std::ofstream(tmp.path() / "顧客一覧.csv") << "a,b\r\n";
    std::filesystem::create_directory(tmp.path() / "sub");
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(QString::fromStdString(tmp.path().string()));
    PrepareFileDialog(dialog);
    EXPECT_EQ(dialog.directory().absolutePath().toStdString(), tmp.path().string());

    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(details);
    QAbstractItemModel* model = details->model();
    auto row = [&](const QString& name) {
        const QModelIndex root = details->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r)
            if (model->index(r, 0, root).data().toString() == name) return r;
        return -1;
    };
    QElapsedTimer waited;
    waited.start();
    while ((row(QStringLiteral("顧客一覧.csv")) < 0 || row(QStringLiteral("sub")) < 0) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const int file = row(QStringLiteral("顧客一覧.csv")), folder = row(QStringLiteral("sub"));
    ASSERT_GE(file, 0);
    ASSERT_GE(folder, 0);
    const QModelIndex root = details->rootIndex();
    EXPECT_EQ(model->index(file, 1, root).data().toString(), QStringLiteral("5 バイト"));
    EXPECT_EQ(model->index(folder, 1, root).data().toString(), QString());
    EXPECT_EQ(model->index(folder, 2, root).data().toString(), QStringLiteral("フォルダー"));
    const QDateTime modified = QFileInfo(QString::fromStdString((tmp.path() / "顧客一覧.csv").string())).lastModified();
    EXPECT_EQ(model->index(file, 3, root).data().toString(),
              QLocale(QLocale::Japanese, QLocale::Japan).toString(modified, QLocale::ShortFormat));
}

// A folder chooser (バックアップ's and 復元's 参照) names its name box and its one file type
// フォルダー, as the file list does, whatever word Qt's catalogue has.
TEST(PrepareFileDialog, AFolderChooserSaysFolder) {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    PrepareFileDialog(dialog);
    dialog.show();  // as the user sees it
    QCoreApplication::processEvents();
    auto* name = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_TRUE(name && types);
    EXPECT_EQ(name->text(), QStringLiteral("フォルダー："));
    ASSERT_EQ(types->count(), 1);
    EXPECT_EQ(types->itemText(0), QStringLiteral("フォルダー"));
}

}  // namespace
