// The update service of the tests: a small HTTP server on 127.0.0.1 that answers each path as told
// (status, extra headers, body, or a stall after part of the body), and a fixture that points the
// program's folders and the update domain at a temporary folder and that server.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/settings/Settings.h"
#include "platform/testing/TempDir.h"
#include "app/update/UpdDlg.h"

namespace qv::update_test {

namespace fs = std::filesystem;

class TestUpdateService {
public:
    struct Answer {
        int status = 200;
        QByteArray body = {};
        QByteArray headers = {};  // extra header lines, each ending in "\r\n"
        // Sends the headers and half the body, then nothing more while the connection stays open.
        bool stall = false;
    };
    struct Request {
        QByteArray path;
        QByteArray agent;
    };

    TestUpdateService() {
        server_.listen(QHostAddress(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) Serve(s);
        });
    }

    quint16 Port() const { return server_.serverPort(); }
    std::string Domain() const { return "127.0.0.1:" + std::to_string(Port()); }

    void Set(const QByteArray& path, Answer answer) { answers_[path] = std::move(answer); }
    void Set(const QByteArray& path, const std::string& body) { Set(path, Answer{200, QByteArray::fromStdString(body)}); }
    const std::vector<Request>& Requests() const { return requests_; }
    bool WasAsked(const QByteArray& path) const {
        for (const Request& r : requests_)
            if (r.path == path) return true;
        return false;
    }

private:
    void Serve(QTcpSocket* socket) {
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            *received += socket->readAll();
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QList<QByteArray> lines = received->left(end).split('\n');
            Request request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.path = first.value(1);
            for (const QByteArray& line : lines)
                if (line.toLower().startsWith("user-agent:")) request.agent = line.mid(11).trimmed();
            requests_.push_back(request);
            received->clear();
            const auto found = answers_.find(request.path);
            const Answer answer = found != answers_.end() ? found->second : Answer{404, "<html>not here</html>"};
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\nContent-Length: " +
                               QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n" + answer.headers +
                               "\r\n";
            if (answer.stall) {
                socket->write(reply + answer.body.left(answer.body.size() / 2));
                return;
            }
            socket->write(reply + answer.body);
            socket->disconnectFromHost();
        });
    }

    QTcpServer server_;
    std::map<QByteArray, Answer> answers_;
    std::vector<Request> requests_;
};

inline constexpr const char* kManifestPath = "/check/quvarn215/";
inline constexpr const char* kNewsPath = "/info/quvarn215/";

// A manifest: the XML line, then <update> with the program's name and inner.
inline std::string ManifestXml(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<update><app>Quvarn215</app>" + inner + "</update>";
}

// One <file> element whose download is at /dl/<param>/ and is stored as <name>.new.
inline std::string FileXml(const std::string& name, std::size_t size, const std::string& more = "",
                           const std::string& param = "") {
    return "<file><name>" + name + "</name><size>" + std::to_string(size) +
           "</size><datetime>2026/12/01 10:00:00</datetime><dlfile>" + name + ".new</dlfile><dlparam>" +
           (param.empty() ? name : param) + "</dlparam>" + more + "</file>";
}

class UpdateFixture : public ::testing::Test {
protected:
    UpdateFixture() {
        ResetGlobals();
        ProgramGlobals& g = G();
        g.gUserPath = (tmp.path() / "user").string() + "/";
        g.gExePath = (tmp.path() / "prog").string() + "/";
        fs::create_directories(g.gUserPath);
        fs::create_directories(g.gExePath);
        g.gUpdateDomain = service.Domain();
        TUpdateDialog::SetReachabilityProbe([this] { return reachable; });
    }
    ~UpdateFixture() override {
        TUpdateDialog::SetReachabilityProbe(nullptr);
        ResetGlobals();
    }

    fs::path UpdateFolder() const { return fs::path(G().gUserPath) / "update"; }

    TempDir tmp;
    TestUpdateService service;
    bool reachable = true;
};

}  // namespace qv::update_test
