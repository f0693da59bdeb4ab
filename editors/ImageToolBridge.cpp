/*
 * Drives a separate image tool over a local socket and brings the picture paths it sends back to
 * one receiver. A request first tries to connect; failing that it launches the program and lets a
 * timer retry until a connection succeeds or the limit passes, and then sends the select line.
 * Answers come in through readyRead, are split into lines and parsed, and pass through the answer
 * handler to the routing object, which prefers the dialog to the editor. Tool and routing sit in
 * one function-local static, so users of the program-wide accessors share one connection.
 */
#include "editors/ImageToolBridge.h"

#include <QApplication>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>

#include "app/shared/AppSubMsgBox.h"
#include "outside/Feldrin/ImageToolProtocol.h"
#include "platform/MessageBoxService.h"
#include "platform/ProcessLauncher.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

namespace fs = std::filesystem;
namespace it = imagetool;

// ---- the bridge ---------------------------------------------------------------------------------

ImageToolBridge::ImageToolBridge(fs::path programFolder, fs::path socket)
    : folder_(std::move(programFolder)), socketPath_(std::move(socket)), buffer_(std::make_unique<channel::LineBuffer>()) {}

ImageToolBridge::~ImageToolBridge() { Disconnect(); }

fs::path ImageToolBridge::ProgramFile() const {
    return (folder_.empty() ? fs::path(G().gExePath) : folder_) / it::kProgramName;
}

bool ImageToolBridge::ProgramExists() const {
    std::error_code ec;
    return fs::is_regular_file(ProgramFile(), ec);
}

void ImageToolBridge::Start() { ProcessLauncher::Current().Run(ProgramFile(), {it::kSelectArgument}); }

// Keeps a live connection and otherwise builds a new one, so repeated calls cost little once the
// tool answers. A new attempt can block for up to 200 ms. The socket is stored only after the peer
// check, so a failed attempt leaves socket_ null. WindowShown() is const and connects through
// here, hence the mutable members and the cast.
bool ImageToolBridge::Connect() const {
    if (socket_ && socket_->state() == QLocalSocket::ConnectedState) return true;
    Disconnect();
    const fs::path path = socketPath_.empty() ? it::SocketPath() : socketPath_;
    if (path.empty()) return false;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(QString::fromStdString(path.string()));
    if (!socket->waitForConnected(200) || !channel::PeerIsOwnUser(*socket)) return false;
    // A new connection starts with an empty buffer, so that a half line from the previous one is
    // not joined to its first bytes.
    buffer_ = std::make_unique<channel::LineBuffer>();
    auto* self = const_cast<ImageToolBridge*>(this);
    connect(socket.get(), &QLocalSocket::readyRead, self, [self] { self->Read(); });
    socket_ = std::move(socket);
    return true;
}

void ImageToolBridge::Disconnect() const {
    if (!socket_) return;
    // This is QObject's disconnect: it cuts the signal connections, not the link. It comes first
    // so that nothing emitted by abort() gets back into Read().
    socket_->disconnect();
    socket_->abort();
    // The socket may be the sender of the signal being handled: it goes once control is back.
    socket_.release()->deleteLater();
}

bool ImageToolBridge::WindowShown() const { return Connect(); }

void ImageToolBridge::BringToFront(const QRect& opener) {
    if (!Connect()) return;
    const std::string line = it::SelectLine(opener);
    socket_->write(line.data(), qint64(line.size()));
    socket_->flush();
}

void ImageToolBridge::SetAnswerHandler(std::function<void(const fs::path&)> handler) { handler_ = std::move(handler); }

void ImageToolBridge::Close() {
    // Only a tool this program has talked to: an editor closing before any use of the tool
    // leaves alone whatever else runs.
    if (!socket_ || socket_->state() != QLocalSocket::ConnectedState) return;
    const std::string line = it::CloseLine();
    socket_->write(line.data(), qint64(line.size()));
    socket_->flush();
    socket_->waitForBytesWritten(200);
    Disconnect();
}

// Passes on the paths in the order received. Input the buffer refuses, or a line with another
// command, ends the connection and drops the rest of the batch: of path, other, path only the
// first is delivered. The lines are held locally, so the loop goes on even if a handler closes the
// connection.
void ImageToolBridge::Read() {
    if (!socket_) return;
    const QByteArray bytes = socket_->readAll();
    std::vector<std::string> lines;
    if (!buffer_->Feed(std::string_view(bytes.constData(), std::size_t(bytes.size())), lines)) {
        Disconnect();
        return;
    }
    for (const std::string& line : lines) {
        const it::Message message = it::ParseLine(line);
        if (message.command != it::Command::Path) {
            Disconnect();
            return;
        }
        if (handler_) handler_(message.path);
    }
}

// ---- routing ------------------------------------------------------------------------------------

void ImageToolAnswers::SetDialog(QObject* dialog, Handler handler) {
    dialog_ = dialog;
    dialogHandler_ = std::move(handler);
}

void ImageToolAnswers::SetEditor(QObject* editor, Handler handler) {
    editor_ = editor;
    editorHandler_ = std::move(handler);
}

// A null owner is ignored. The two roles are checked separately because one object may hold both.
void ImageToolAnswers::Forget(QObject* owner) {
    if (owner && dialog_ == owner) {
        dialog_ = nullptr;
        dialogHandler_ = nullptr;
    }
    if (owner && editor_ == owner) {
        editor_ = nullptr;
        editorHandler_ = nullptr;
    }
}

// Hands the picture to one receiver at most. The QPointers become null when their object is
// destroyed, so a handler left behind by a dead owner is not called, and a dead dialog lets the
// answer fall through to the editor.
void ImageToolAnswers::Deliver(const fs::path& picture) const {
    if (!it::IsAcceptablePicturePath(picture)) return;
    if (dialog_ && dialogHandler_) {
        dialogHandler_(picture);
        return;
    }
    if (editor_ && editorHandler_) editorHandler_(picture);
}

namespace {

struct ProgramTool {
    std::unique_ptr<ImageToolBridge> bridge;
    // Borrowed, not owned: whoever installs a tool must keep it alive until another one or nullptr
    // takes its place.
    IImageTool* installed = nullptr;
    ImageToolAnswers answers;
};

ProgramTool& Program() {
    static ProgramTool tool;
    return tool;
}

}  // namespace

ImageToolAnswers& ProgramImageToolAnswers() { return Program().answers; }

void InstallImageTool(IImageTool* tool) {
    Program().installed = tool;
    if (tool) tool->SetAnswerHandler([](const fs::path& picture) { ProgramImageToolAnswers().Deliver(picture); });
}

IImageTool& ProgramImageTool() {
    ProgramTool& p = Program();
    if (p.installed) return *p.installed;
    if (!p.bridge) {
        p.bridge = std::make_unique<ImageToolBridge>();
        p.bridge->SetAnswerHandler([](const fs::path& picture) { ProgramImageToolAnswers().Deliver(picture); });
    }
    return *p.bridge;
}

// ---- the command --------------------------------------------------------------------------------

ImageToolRequest::ImageToolRequest(QWidget* owner, IImageTool& tool, Timing timing)
    : QObject(owner), owner_(owner), tool_(tool), timing_(timing) {
    timer_ = new QTimer(this);
    timer_->setInterval(int(timing_.interval.count()));
    connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
}

ImageToolRequest::~ImageToolRequest() {
    // What the callback touches may already be gone with the owner.
    OnWaitingChanged = nullptr;
    // The override cursor belongs to the whole application and would outlast this object if a
    // running wait were not ended here.
    Stop();
}

QRect ImageToolRequest::OpenerFrame() const { return owner_ ? owner_->window()->frameGeometry() : QRect(); }

void ImageToolRequest::ReportMissing() {
    ShowMsgBoxPos(owner_, text::Sjis("画像参照ツールがみつかりません  "), "", MB_OK | MB_ICONINFORMATION);
}

void ImageToolRequest::Run() {
    if (waiting_) return;
    if (tool_.WindowShown()) {
        tool_.BringToFront(OpenerFrame());
        return;
    }
    if (!tool_.ProgramExists()) {
        ReportMissing();
        return;
    }
    // Start() reports no result, so a launch that fails shows up only when the wait reaches its
    // limit.
    tool_.Start();
    waiting_ = true;
    started_ = std::chrono::steady_clock::now();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (OnWaitingChanged) OnWaitingChanged(true);
    timer_->start();
}

// The connection is tried before the clock is read, so a tool that answers on the last tick still
// counts. With the default timing, the first tick at or after 10000 ms without a connection
// reports the tool missing.
void ImageToolRequest::Tick() {
    if (!waiting_) return;
    if (tool_.WindowShown()) {
        EndWait();
        tool_.BringToFront(OpenerFrame());
        return;
    }
    if (std::chrono::steady_clock::now() - started_ >= timing_.limit) {
        EndWait();
        ReportMissing();
    }
}

// Qt stacks override cursors. The guard pairs each restore with the one set in Run(); a second
// restore could remove a cursor set by someone else.
void ImageToolRequest::EndWait() {
    if (!waiting_) return;
    timer_->stop();
    waiting_ = false;
    QApplication::restoreOverrideCursor();
    if (OnWaitingChanged) OnWaitingChanged(false);
}

void ImageToolRequest::Stop() { EndWait(); }

}  // namespace qv
