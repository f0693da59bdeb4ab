// Quvarn215Manual: the manual's viewer, a program of its own beside Quvarn215, so that the manual
// stays usable while a dialog of the program is modal. The program starts it and tells it the page
// over its socket (ManualChannel.h); one runs per user, and it ends when the program says CLOSE,
// when the user closes its window, or when every program that asked it for a page has ended (a
// program killed says no CLOSE, and its viewer would stay for good).
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

#include "app/help/ManualChannel.h"
#include "app/help/ManualViewer.h"
#include "outside/Feldrin/ImageToolProtocol.h"

namespace {

namespace fs = std::filesystem;
namespace mv = qv::manualviewer;

// The programs that asked for a page, each watched through a descriptor of its process (a pidfd,
// which no later process of the same number can stand for); once none is left the viewer ends.
// Any program of the user may ask: a few are watched, each costs a descriptor.
class Askers {
public:
    static constexpr std::size_t kMostWatched = 16;

    ~Askers() {
        for (auto& [pid, watch] : watched_) {
            delete watch.notifier;
            if (watch.fd >= 0) ::close(watch.fd);
        }
    }

    void Add(int pid) {
        if (pid <= 0 || pid == ::getpid() || watched_.count(pid) || watched_.size() >= kMostWatched) return;
        const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (fd < 0) {
            // Without pidfds (an old kernel): the process is looked for once a second.
            if (errno != ESRCH) Poll(pid);
            return;
        }
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        watched_[pid] = {fd, notifier};
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this, pid] { Ended(pid); });
    }

private:
    struct Watch {
        int fd = -1;
        QSocketNotifier* notifier = nullptr;
    };

    void Poll(int pid) {
        watched_[pid] = {};
        QTimer::singleShot(1000, [this, pid] {
            if (!watched_.count(pid)) return;
            if (::kill(pid, 0) == 0 || errno == EPERM) Poll(pid);
            else Ended(pid);
        });
    }

    void Ended(int pid) {
        const auto found = watched_.find(pid);
        if (found == watched_.end()) return;
        // Called from the notifier's own signal: it goes once control is back.
        if (QSocketNotifier* notifier = found->second.notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        if (found->second.fd >= 0) ::close(found->second.fd);
        watched_.erase(found);
        if (watched_.empty()) QApplication::quit();
    }

    std::map<int, Watch> watched_;
};

class Server {
public:
    Server() : connections_([this](QLocalSocket* socket, const std::string& line) { return Take(socket, line); }) {
        connections_.onUnreachable = [] { QApplication::exit(1); };
    }

    qv::imagetool::LineConnections::Start Listen(const fs::path& path) { return connections_.Listen(path); }

private:
    // One line of the program's; false once the rest is not to be read.
    bool Take(QLocalSocket* socket, const std::string& line) {
        const mv::Message message = mv::ParseLine(line);
        switch (message.command) {
            case mv::Command::Show: {
                askers_.Add(qv::imagetool::PeerProcess(int(socket->socketDescriptor())));
                int error = 0;
                if (viewer_.Show(message.file.string(), message.page, message.opener, &error) != 0)
                    connections_.Answer(socket, mv::FailedLine(error));
                else
                    connections_.Answer(socket, State());
                return true;
            }
            case mv::Command::Page: connections_.Answer(socket, State()); return true;
            case mv::Command::Next:
                if (qv::TManualViewer* w = viewer_.Window(); w && w->tbtnNext->isEnabled()) w->tbtnNext->click();
                connections_.Answer(socket, State());
                return true;
            case mv::Command::Close:
                viewer_.Close({});
                QApplication::quit();
                return false;
            default: connections_.Drop(socket); return false;
        }
    }

    std::string State() const {
        const qv::TManualViewer* w = viewer_.Window();
        return w ? mv::AtLine(w->Page(), w->PageCount()) : mv::AtLine(0, 0);
    }

    qv::ManualWindowViewer viewer_;
    Askers askers_;
    qv::imagetool::LineConnections connections_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qv::PrepareManualViewerProgram(app);
    const fs::path path = mv::SocketPath();
    if (path.empty()) {
        std::fputs("Quvarn215Manual: ソケットを置く、利用者専用のフォルダーがありません\n", stderr);
        return 1;
    }
    Server viewer;
    switch (viewer.Listen(path)) {
        case qv::imagetool::LineConnections::Start::Listening: break;
        case qv::imagetool::LineConnections::Start::AnotherRuns: return 0;  // that one answers the program
        case qv::imagetool::LineConnections::Start::Failed:
            std::fprintf(stderr, "Quvarn215Manual: %s で待ち受けできません\n", path.c_str());
            return 1;
    }
    return app.exec();
}
