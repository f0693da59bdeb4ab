// The image-selection tool: a small window in which the user picks a BMP or JPEG picture; the
// picture's full path goes back to the program that asked for it (ImageToolProtocol.h).
//
// Started with "Select" it waits for the program's SELECT and then shows its window beside the
// window that asked. While it runs, a SELECT raises the window there and offers the choice again;
// the answer goes on the connection that sent the last SELECT. Only pictures the editors can use
// (BMP and JPEG) are taken: another file is refused with a word, and the choice is offered again. FELDRIN_TEST_ANSWER names a path that every SELECT is answered with at
// once, without a dialog (the tests of the program's side).
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <map>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <unistd.h>

#include "outside/Feldrin/ImageToolProtocol.h"
#include "outside/Feldrin/PictureDialog.h"
#include "platform/QvApplication.h"

namespace {

namespace fs = std::filesystem;
namespace it = qv::imagetool;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The tool's icon, for its title bar and the task bar: a framed picture of a hill under the sun,
// drawn at each size a desktop asks for.
QIcon ToolIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal u = size / 16.0;
        const QRectF frame(u * 1, u * 2.5, u * 14, u * 11);
        p.setPen(QPen(QColor(70, 70, 70), std::max<qreal>(1, u)));
        p.setBrush(QColor(200, 228, 250));
        p.drawRoundedRect(frame, u, u);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(245, 190, 40));
        p.drawEllipse(QPointF(u * 11, u * 6), u * 1.6, u * 1.6);
        p.setBrush(QColor(70, 150, 70));
        p.drawPolygon(QPolygonF({QPointF(u * 1.5, u * 13), QPointF(u * 6, u * 7), QPointF(u * 9.5, u * 10.5),
                                 QPointF(u * 11, u * 9), QPointF(u * 14.5, u * 13)}));
        icon.addPixmap(pixmap);
    }
    return icon;
}

class ToolWindow {
public:
    ToolWindow() : connections_([this](QLocalSocket* socket, const std::string& line) { return Take(socket, line); }) {
        connections_.onUnreachable = [] { QApplication::exit(1); };
        window_.setObjectName("Feldrin");
        window_.setWindowTitle(U(it::kWindowTitle));
        auto* column = new QVBoxLayout(&window_);
        preview_ = new QLabel(U("画像が選択されていません"), &window_);
        preview_->setMinimumSize(240, 180);
        preview_->setAlignment(Qt::AlignCenter);
        column->addWidget(preview_, 1);
        auto* choose = new QPushButton(U("画像を選択(&S)..."), &window_);
        column->addWidget(choose);
        QObject::connect(choose, &QPushButton::clicked, &window_, [this] { OfferChoice(); });
        if (const char* answer = std::getenv("FELDRIN_TEST_ANSWER"); answer && *answer) testAnswer_ = answer;
    }

    qv::channel::LineConnections::Start Listen(const fs::path& path) { return connections_.Listen(path); }

    void Show() {
        PlaceBeside({});
        window_.show();
    }

private:
    // One line of the program's; false once the rest is not to be read.
    bool Take(QLocalSocket* socket, const std::string& line) {
        const it::Message message = it::ParseLine(line);
        switch (message.command) {
        case it::Command::Select:
            asker_ = socket;
            if (!testAnswer_.empty()) {
                Answer(testAnswer_);
            } else {
                PlaceBeside(message.opener);
                window_.show();
                window_.raise();
                window_.activateWindow();
                OfferChoice();
            }
            return true;
        case it::Command::Close: QApplication::quit(); return false;
        default: connections_.Drop(socket); return false;
        }
    }

    // Beside the asking window, on its screen; with none, in the middle of the main screen.
    void PlaceBeside(const QRect& opener) {
        QScreen* screen = opener.isEmpty() ? nullptr : QGuiApplication::screenAt(opener.center());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const QSize size = window_.isVisible() ? window_.frameGeometry().size() : window_.sizeHint();
        window_.move(it::PlaceBeside(size, opener, screen->availableGeometry()));
    }

    void OfferChoice() {
        if (!dialog_) {
            dialog_ = it::MakePictureDialog(&window_);
            // The dialog is kept for the next choice, hidden: the list of names its name box
            // offered must go with it, not stay on the screen on its own.
            QObject::connect(dialog_, &QDialog::finished, &window_, [this] {
                for (QCompleter* completer : dialog_->findChildren<QCompleter*>())
                    if (completer->popup()) completer->popup()->hide();
            });
            QObject::connect(dialog_, &QFileDialog::fileSelected, &window_, [this](const QString& file) {
                const fs::path picture = fs::path(file.toStdString());
                if (!it::IsAcceptablePicturePath(picture)) {
                    // Typed by name, or named .jpg without being one: the editors could not use it.
                    QMessageBox::information(&window_, U(it::kWindowTitle), U(it::kUnusablePictureText));
                    QMetaObject::invokeMethod(&window_, [this] { OfferChoice(); }, Qt::QueuedConnection);
                    return;
                }
                preview_->setPixmap(QPixmap(file).scaled(preview_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
                Answer(picture);
            });
        }
        it::OfferPictureDialog(*dialog_);
    }

    void Answer(const fs::path& picture) {
        if (!asker_) return;
        const std::string line = it::PathLine(picture);
        if (!line.empty()) connections_.Answer(asker_, line);
    }

    QWidget window_;
    QLabel* preview_ = nullptr;
    QPointer<QFileDialog> dialog_;
    QPointer<QLocalSocket> asker_;
    qv::channel::LineConnections connections_;
    fs::path testAnswer_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setWindowIcon(ToolIcon());
    // The file dialog is Qt's own: its buttons and labels speak Japanese like the program's.
    qv::InstallQtTranslation(app);
    const fs::path path = it::SocketPath();
    if (path.empty()) {
        std::fputs("Feldrin: ソケットを置く、利用者専用のフォルダーがありません\n", stderr);
        return 1;
    }
    ToolWindow window;
    switch (window.Listen(path)) {
        case qv::channel::LineConnections::Start::Listening: break;
        case qv::channel::LineConnections::Start::AnotherRuns: return 0;  // that one answers the program
        case qv::channel::LineConnections::Start::Failed:
            std::fprintf(stderr, "Feldrin: %s で待ち受けできません\n", path.c_str());
            return 1;
    }
    // Asked for by the program, the window waits for the SELECT that says where the asker is.
    const bool asked = argc > 1 && std::string_view(argv[1]) == it::kSelectArgument;
    if (!asked) window.Show();
    return app.exec();
}
