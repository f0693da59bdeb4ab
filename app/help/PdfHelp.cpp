#include "app/help/PdfHelp.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/help/ManualChannel.h"
#include "app/help/ManualRoute.h"
#include "platform/MessageBoxService.h"
#include "platform/ProcessLauncher.h"
#include "platform/QtText.h"
#include "platform/UserChannel.h"
#include "platform/WaitCursor.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

std::string PdfHelpErrorText(int code, const std::string& title, int detail) {
    using text::Sjis;
    switch (code) {
        case 101: return Sjis("Adobe Reader がインストールされていません  ");
        case 102:
            return Sjis("インストールされている Adobe Reader には対応していません  \r\nVer.") + "9" +
                   Sjis(" 以降の Adobe Reader をインストールしてください  ");
        case 201: return Sjis("『") + title + Sjis("』が見つかりません  ");
        case 301:
        case 302: return Sjis("PDFファイルの呼び出しができませんでした  \r\nRC = ") + std::to_string(code) + "  ";
        case 303:
            return Sjis("PDFファイルの呼び出しができませんでした  \r\nRC = ") + "303 / " + std::to_string(detail) + "  ";
        default: return {};
    }
}

TPDFHelp::TPDFHelp(std::unique_ptr<IPdfViewer> viewer) : viewer_(std::move(viewer)) {}

void TPDFHelp::LocateReader() {
    const int code = viewer_ ? viewer_->Locate() : 101;
    if (code != 0) {
        errorCode_ = code;
        errorText_ = PdfHelpErrorText(code, title_);
        return;
    }
    notReady_ = false;
    errorCode_ = 0;
    errorText_.clear();
}

void TPDFHelp::SetFileName(const std::string& path) {
    std::error_code ec;
    fileName_ = std::filesystem::is_regular_file(path, ec) ? path : std::string();
}

void TPDFHelp::ShowPage(int page) { OpenDocument(useOffset_ && page > 0 ? page + pageOffset_ : page); }

void TPDFHelp::OpenDocument(int page) {
    std::error_code ec;
    if (fileName_.empty() || !std::filesystem::is_regular_file(fileName_, ec)) {
        errorCode_ = 201;
        errorText_ = PdfHelpErrorText(201, title_);
        ShowMsgBoxPos(nullptr, errorText_, kProductTitle, MB_ICONERROR, kMsgBoxCenter);
        return;
    }
    int detail = 0;
    const int code = viewer_->Open(fileName_, page, &detail);
    if (code == 0) return;
    errorCode_ = code;
    errorText_ = PdfHelpErrorText(code, title_, detail);
    // A viewer that did not start, or a file it cannot read, would otherwise fail without a word;
    // what the reader knows of why goes under the code.
    const std::string problem = viewer_->Problem();
    if (code == 302 || code == 303 || !problem.empty())
        ShowMsgBoxPos(nullptr, problem.empty() ? errorText_ : errorText_ + "\r\n" + problem, kProductTitle, MB_ICONERROR,
                      kMsgBoxCenter);
}

void TPDFHelp::CloseDocument() {
    if (notReady_ || !viewer_) return;
    viewer_->Close(fileName_);
}

// ----- The viewer program --------------------------------------------------------------------------

namespace {

namespace mv = manualviewer;

class ManualReader final : public IPdfViewer {
public:
    ManualReader(std::filesystem::path programFolder, std::filesystem::path socket, std::chrono::milliseconds limit)
        : folder_(std::move(programFolder)), socket_(std::move(socket)), limit_(limit) {}

    int Locate() override { return 0; }

    int Open(const std::string& file, int page, int* detail) override {
        problem_.clear();
        const std::filesystem::path socket = Socket();
        if (socket.empty()) {
            problem_ = text::Sjis("マニュアルの表示プログラムと通信するためのフォルダーを用意できません  ");
            return 301;
        }
        QWidget* asking = QApplication::activeWindow();
        std::error_code ec;
        const std::filesystem::path whole = std::filesystem::absolute(file, ec);
        const std::string line = mv::ShowLine(whole, page, asking ? asking->frameGeometry() : QRect());
        if (line.empty()) return 301;
        mv::Exchange exchange;
        if (const int failed = Reach(socket, line, exchange)) return failed;
        if (exchange.answer.command == mv::Command::Unknown) {
            // No answer in time from a viewer that holds its lock (stopped, or caught in a loop):
            // it would stay in the way of every later request, this run's and the next's, since
            // no other viewer starts while it holds the lock. It is ended and another started in
            // its place, once.
            if (const auto hung = channel::ListenerAt(socket); hung && channel::EndListener(socket, *hung, kEndWait)) {
                if (const int failed = Reach(socket, line, exchange)) return failed;
            }
        }
        switch (exchange.answer.command) {
            case mv::Command::At: return 0;
            case mv::Command::Failed:
                if (detail) *detail = exchange.answer.error;
                if (exchange.answer.error == mv::kFileTooLarge)
                    problem_ = text::Sjis("マニュアルのファイルが大きすぎて表示できません  ");
                else if (exchange.answer.error == mv::kNotTheManual)
                    problem_ = text::Sjis("マニュアルの表示プログラムは、そのプログラムフォルダーのマニュアルのほかは表示しません  ");
                return 303;
            default:
                problem_ = text::Sjis("マニュアルの表示プログラムが応答しませんでした  ");
                return 302;
        }
    }

    void Close(const std::string&) override {
        const std::filesystem::path socket = Socket();
        if (!socket.empty()) mv::Tell(socket, mv::CloseLine());
    }

    std::string Problem() const override { return problem_; }

private:
    // How long an unanswering viewer, once killed, may take to be gone.
    static constexpr std::chrono::milliseconds kEndWait{2000};

    std::filesystem::path Socket() const { return socket_.empty() ? mv::SocketPath() : socket_; }

    // Says line to the viewer, started when none listens and asked again until it listens, all
    // within the request's limit; its answer in exchange (Unknown: none in time). 0, or 302 when
    // the viewer cannot be started at all.
    int Reach(const std::filesystem::path& socket, const std::string& line, mv::Exchange& exchange) {
        using Clock = std::chrono::steady_clock;
        // One bound for the whole request: a viewer that starts listening late and then says
        // nothing must not add a second wait to the first.
        const auto until = Clock::now() + limit_;
        const auto left = [until] {
            return std::max(std::chrono::milliseconds(0),
                            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
        };
        exchange = mv::Ask(socket, line, left());
        if (exchange.connected) return 0;
        // Not running: started, and asked again until it listens.
        WaitCursor wait;
        std::error_code ec;
        const std::filesystem::path program = folder_ / mv::kProgramName;
        if (!std::filesystem::is_regular_file(program, ec)) {
            problem_ = text::Sjis("マニュアルの表示プログラム（") + mv::kProgramName +
                       text::Sjis("）がプログラムフォルダーにありません  ");
            return 302;
        }
        if (!ProcessLauncher::Current().Run(program, {}, folder_).started) {
            problem_ = text::Sjis("マニュアルの表示プログラムを起動できませんでした  ");
            return 302;
        }
        while (!exchange.connected && left().count() > 0) {
            QThread::msleep(std::uint64_t(std::min<std::int64_t>(100, left().count())));
            exchange = mv::Ask(socket, line, left());
        }
        return 0;
    }

    std::filesystem::path folder_;
    std::filesystem::path socket_;
    std::chrono::milliseconds limit_;
    std::string problem_;
};

}  // namespace

std::unique_ptr<IPdfViewer> MakeManualReader(const std::filesystem::path& programFolder, const std::filesystem::path& socket,
                                             std::chrono::milliseconds limit) {
    return std::make_unique<ManualReader>(programFolder, socket, limit);
}

void PrepareProgramManual(PdfManual& manual, const std::string& programFolder) {
    manual.LocateReader();
    manual.SetFileName(programFolder + mv::kManualFile);
    manual.SetTitle(std::string(kProductTitle) + text::Sjis(" 操作ガイド"));
    manual.SetPageOffset(kManualPageOffset);
    manual.SetUseOffset(true);
}

}  // namespace qv
