// Quvarn215Manual: the manual's viewer, a program of its own beside Quvarn215, so that the manual
// stays usable while a dialog of the program is modal. The program starts it and tells it the page
// over its socket (ManualChannel.h); one runs per user, and it ends when the program says CLOSE,
// when the user closes its window, when every program that connected to it has ended (a program
// killed says no CLOSE, and its viewer would stay for good), or when none has connected a few
// seconds after it started.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

#include "app/help/ManualChannel.h"
#include "app/help/ManualViewer.h"
#include "platform/UserChannel.h"

namespace {

namespace fs = std::filesystem;
namespace mv = qv::manualviewer;

// The programs that talk to the viewer, each watched from the moment its connection is accepted
// (PeerWatch: a process that has ended by then, or whose number another process has taken, is
// none); once none is left the viewer ends. Any program of the user may connect: a few are watched,
// each costs a descriptor.
class Askers {
public:
    static constexpr std::size_t kMostWatched = 16;

    ~Askers() {
        for (auto& [key, watch] : watched_) delete watch.notifier;
    }

    bool Empty() const { return watched_.empty(); }

    // The peer of a connection just accepted, when it is one more to watch: a program connects
    // anew for each question, and is taken (a descriptor, its start time read) only the first time.
    void Add(int connection) {
        const int pid = qv::channel::PeerPid(connection);
        if (pid <= 0 || pid == ::getpid() || watched_.size() >= kMostWatched || Watches(pid)) return;
        qv::channel::PeerWatch peer = qv::channel::PeerWatch::Of(connection);
        const Key key{peer.Pid(), peer.Start()};
        if (peer.Ended() || watched_.count(key)) return;
        Watch& watch = watched_[key];
        watch.peer = std::move(peer);
        if (watch.peer.Descriptor() < 0) {
            // Without a descriptor of the process (an old kernel): it is looked for once a second.
            Poll(key);
            return;
        }
        watch.notifier = new QSocketNotifier(watch.peer.Descriptor(), QSocketNotifier::Read);
        QObject::connect(watch.notifier, &QSocketNotifier::activated, watch.notifier, [this, key] { Ended(key); });
    }

private:
    using Key = std::pair<int, std::uint64_t>;  // the process's number and start time
    struct Watch {
        qv::channel::PeerWatch peer;
        QSocketNotifier* notifier = nullptr;
    };

    // A running process of that number is the one watched; one of that number that has ended
    // (its end not yet taken in) may have left the number to another.
    bool Watches(int pid) const {
        return std::any_of(watched_.begin(), watched_.end(),
                           [pid](const auto& w) { return w.first.first == pid && !w.second.peer.Ended(); });
    }

    void Poll(const Key& key) {
        QTimer::singleShot(1000, [this, key] {
            const auto found = watched_.find(key);
            if (found == watched_.end()) return;
            if (found->second.peer.Ended()) Ended(key);
            else Poll(key);
        });
    }

    void Ended(const Key& key) {
        const auto found = watched_.find(key);
        if (found == watched_.end()) return;
        // Called from the notifier's own signal: it goes once control is back.
        if (QSocketNotifier* notifier = found->second.notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        watched_.erase(found);
        if (watched_.empty()) QApplication::quit();
    }

    std::map<Key, Watch> watched_;
};

class Server {
public:
    // How long a viewer that watches no program waits for one to connect: a program that ended
    // while it started, or before its connection was taken, leaves it nothing to watch.
    static constexpr int kAloneWait = 5000;  // ms

    Server() : connections_([this](QLocalSocket* socket, const std::string& line) { return Take(socket, line); }) {
        connections_.onUnreachable = [] { QApplication::exit(1); };
        connections_.onAccepted = [this](int descriptor) { askers_.Add(descriptor); };
    }

    qv::channel::LineConnections::Start Listen(const fs::path& path) {
        const auto start = connections_.Listen(path);
        if (start == qv::channel::LineConnections::Start::Listening)
            QTimer::singleShot(kAloneWait, [this] {
                // A program that connected just now counts, whether or not the loop came to it.
                connections_.AcceptWaiting();
                if (askers_.Empty()) QApplication::quit();
            });
        return start;
    }

private:
    // One line of the program's; false once the rest is not to be read.
    bool Take(QLocalSocket* socket, const std::string& line) {
        const mv::Message message = mv::ParseLine(line);
        switch (message.command) {
            case mv::Command::Show: {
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

    qv::ManualWindowViewer viewer_{mv::ProgramManual()};
    Askers askers_;
    qv::channel::LineConnections connections_;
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
        case qv::channel::LineConnections::Start::Listening: break;
        case qv::channel::LineConnections::Start::AnotherRuns: return 0;  // that one answers the program
        case qv::channel::LineConnections::Start::Failed:
            std::fprintf(stderr, "Quvarn215Manual: %s で待ち受けできません\n", path.c_str());
            return 1;
    }
    return app.exec();
}
