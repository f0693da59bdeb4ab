// The program's side of the image-selection tool Feldrin (outside/Feldrin): one bridge for the
// whole program over the tool's socket, the routing of its answers to whoever may take them, and
// the command that raises or starts the tool.
//
// Answers go to the background dialog while it is open, else to the editor that asked, and only
// paths of BMP and JPEG files that are regular files reach either. The wait for a starting tool
// runs on a timer, never in a nested event loop, so that nothing else runs inside the command.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>

#include "printdialogs/core/EditorContracts.h"

class QLocalSocket;
class QTimer;
class QWidget;

namespace qv {

namespace channel {
class LineBuffer;
}

// The real tool: "Feldrin" in the program folder, started through the process launcher, reached
// on its socket. The connection that sent the last SELECT receives the answer.
class ImageToolBridge final : public QObject, public IImageTool {
public:
    // Empty folder: gExePath; empty socket: the tool's own place (imagetool::SocketPath()).
    explicit ImageToolBridge(std::filesystem::path programFolder = {}, std::filesystem::path socket = {});
    ~ImageToolBridge() override;

    bool ProgramExists() const override;
    void Start() override;
    // Running when a connection succeeds within 200 ms to a peer of our own uid.
    bool WindowShown() const override;
    void BringToFront(const QRect& opener) override;
    void SetAnswerHandler(std::function<void(const std::filesystem::path&)> handler) override;
    // Sends CLOSE over the connection of an earlier use; nothing without one.
    void Close() override;

    std::filesystem::path ProgramFile() const;

private:
    bool Connect() const;
    void Read();
    void Disconnect() const;

    std::filesystem::path folder_;
    std::filesystem::path socketPath_;
    mutable std::unique_ptr<QLocalSocket> socket_;
    mutable std::unique_ptr<channel::LineBuffer> buffer_;
    std::function<void(const std::filesystem::path&)> handler_;
};

// Where the tool's answers go: the background dialog while one is open, else the editor that
// asked last (which itself drops what arrives while a modal window or its preview is up); a
// closed receiver gets nothing more. Only acceptable picture paths are passed on.
class ImageToolAnswers {
public:
    using Handler = std::function<void(const std::filesystem::path&)>;
    void SetDialog(QObject* dialog, Handler handler);
    void SetEditor(QObject* editor, Handler handler);
    // Forgets owner in either role.
    void Forget(QObject* owner);
    void Deliver(const std::filesystem::path& picture) const;

private:
    QPointer<QObject> dialog_, editor_;
    Handler dialogHandler_, editorHandler_;
};

// The program-wide tool and its routing. The first use makes the bridge; tests install a double
// (nullptr goes back to the bridge). Installing hands the tool's answers to the routing.
IImageTool& ProgramImageTool();
void InstallImageTool(IImageTool* tool);
ImageToolAnswers& ProgramImageToolAnswers();

// The command of an editor or of the background dialog: raises a running tool and asks for a
// choice, or starts the tool and waits for it on a timer (wait cursor) for at most limit, then
// asks; a missing program or a tool that does not come gives "画像参照ツールがみつかりません  ".
// The owner's close (or this object's end) stops the wait.
class ImageToolRequest : public QObject {
public:
    struct Timing {
        std::chrono::milliseconds interval{100};
        std::chrono::milliseconds limit{10000};
    };
    ImageToolRequest(QWidget* owner, IImageTool& tool, Timing timing);
    ImageToolRequest(QWidget* owner, IImageTool& tool) : ImageToolRequest(owner, tool, Timing{}) {}
    ~ImageToolRequest() override;

    void Run();
    void Stop();
    bool Waiting() const { return waiting_; }
    // Told when a wait begins (true) and ends (false): the command is disabled meanwhile.
    std::function<void(bool)> OnWaitingChanged;

private:
    void Tick();
    void EndWait();
    void ReportMissing();
    // The asking window's frame, which the tool's window stands beside.
    QRect OpenerFrame() const;

    QPointer<QWidget> owner_;
    IImageTool& tool_;
    Timing timing_;
    QTimer* timer_ = nullptr;
    bool waiting_ = false;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace qv
