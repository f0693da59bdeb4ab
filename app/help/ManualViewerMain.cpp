// Quvarn215Manual: the manual's viewer, a program of its own beside Quvarn215, so that the manual
// stays usable while a dialog of the program is modal. The program starts it and tells it the page
// over its socket (ManualChannel.h); one runs per user, and it ends when the program says CLOSE or
// the user closes its window.
#include <string>
#include <vector>

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QToolButton>

#include <unistd.h>

#include "app/help/ManualChannel.h"
#include "app/help/ManualViewer.h"
#include "app/widgets/ProgramIcon.h"
#include "outside/Feldrin/ImageToolProtocol.h"
#include "platform/QvApplication.h"

namespace {

namespace fs = std::filesystem;
namespace mv = qv::manualviewer;

class Server {
public:
    explicit Server(QLocalServer& server)
        : connections_(server, [this](QLocalSocket* socket, const std::string& line) { return Take(socket, line); }) {}

private:
    // One line of the program's; false once the rest is not to be read.
    bool Take(QLocalSocket* socket, const std::string& line) {
        const mv::Message message = mv::ParseLine(line);
        switch (message.command) {
            case mv::Command::Show: {
                int error = 0;
                if (viewer_.Show(message.file.string(), message.page, message.opener, &error) != 0)
                    Answer(socket, mv::FailedLine(error));
                else
                    Answer(socket, State());
                return true;
            }
            case mv::Command::Page: Answer(socket, State()); return true;
            case mv::Command::Next:
                if (qv::TManualViewer* w = viewer_.Window(); w && w->tbtnNext->isEnabled()) w->tbtnNext->click();
                Answer(socket, State());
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

    static void Answer(QLocalSocket* socket, const std::string& line) {
        socket->write(line.data(), qint64(line.size()));
        socket->flush();
    }

    qv::ManualWindowViewer viewer_;
    qv::imagetool::LineConnections connections_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qv::InstallQtTranslation(app);
    qv::InstallProgramIcon();
    const fs::path path = mv::SocketPath();
    if (path.empty()) return 1;
    if (qv::imagetool::AnotherInstanceAnswers(path)) return 0;

    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(QString::fromStdString(path.string()))) return 1;
    Server viewer(server);
    const int result = app.exec();
    server.close();
    return result;
}
