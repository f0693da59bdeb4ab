#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include <QApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include "platform/AppInfo.h"
#include "platform/Folders.h"

namespace qv {
namespace {

constexpr char kActivateRequest[] = "activate\n";

// The user's private data folder (made when missing); empty when there is none.
std::string DataFolder() {
    const std::optional<std::filesystem::path> folder = folders::AppDataFolder();
    return folder ? folder->string() : std::string();
}

// The socket's folder: the user's runtime folder when it is his own (short paths, as sockets
// need; folders::RuntimeFolder), else the data folder. Never the shared temporary folder, where
// another user could take the name first.
std::string SocketFolder() {
    if (const std::optional<std::filesystem::path> runtime = folders::RuntimeFolder()) return runtime->string();
    return DataFolder();
}

}  // namespace

SingleInstance::SingleInstance(std::string name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
    RemoveWindowMarker();
    Release();
}

std::string SingleInstance::DefaultName() {
    std::string name = std::string(kProgramName) + "-" + std::to_string(::getuid());
    const QByteArray appData = qgetenv("QUVARN_APPDATA");
    if (!appData.isEmpty())
        name += "-" + QCryptographicHash::hash(appData, QCryptographicHash::Sha256).toHex().left(12).toStdString();
    return name;
}

std::string SingleInstance::LockPath() const {
    const std::string folder = DataFolder();
    return folder.empty() ? std::string() : folder + "/" + name_ + ".lock";
}

std::string SingleInstance::SocketPath() const {
    const std::string folder = SocketFolder();
    return folder.empty() ? std::string() : folder + "/" + name_ + ".sock";
}

SingleInstance::LockResult SingleInstance::Acquire() {
    if (fd_ >= 0) return LockResult::Acquired;
    // In the data folder the start checked, through its descriptor: whatever its path names by now.
    const int fd = folders::OpenInAppDataFolder(name_ + ".lock", O_RDWR | O_CREAT, 0600);
    if (fd < 0) return LockResult::Error;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? LockResult::HeldElsewhere : LockResult::Error;
    }
    fd_ = fd;
    return LockResult::Acquired;
}

void SingleInstance::Release() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

bool SingleInstance::SetWindowMarker() {
    if (fd_ < 0) return false;  // only the lock holder may own the socket
    if (server_) return true;
    const QString path = QString::fromStdString(SocketPath());
    if (path.isEmpty()) return false;
    QLocalServer::removeServer(path);  // left by a copy that ended without cleaning up
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    server_ = server;
    return true;
}

void SingleInstance::RemoveWindowMarker() {
    if (!server_) return;
    server_->close();  // also removes the socket file
    delete server_;
    server_ = nullptr;
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray line = socket->readLine(64);
            if (line == kActivateRequest) emit activateRequested();
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::ActivateRunningCopy(int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const QString path = QString::fromStdString(SocketPath());
    do {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(500)) {
            socket.write(kActivateRequest);
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return sent;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

bool CheckSingleInstance(SingleInstance& instance, bool activate) {
    switch (instance.Acquire()) {
        case SingleInstance::LockResult::Acquired:
            return false;
        case SingleInstance::LockResult::HeldElsewhere:
            if (activate) instance.ActivateRunningCopy();
            return true;
        case SingleInstance::LockResult::Error:
            // Not knowing whether another copy runs is no reason to refuse to start.
            return false;
    }
    return false;
}

void BringApplicationToFront() {
    QWidget* window = QApplication::activeModalWidget();
    if (!window) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) {
                window = w;
                break;
            }
        }
    }
    if (!window) return;
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace qv
