#include "app/help/PdfHelp.h"

#include <QPointer>

#include <filesystem>
#include <system_error>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/help/ManualViewer.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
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
    // A file the viewer cannot read would otherwise fail without a word.
    if (code == 303) ShowMsgBoxPos(nullptr, errorText_, kProductTitle, MB_ICONERROR, kMsgBoxCenter);
}

void TPDFHelp::CloseDocument() {
    if (notReady_ || !viewer_) return;
    viewer_->Close(fileName_);
}

// ----- The viewer window ---------------------------------------------------------------------------

namespace {

class QtPdfViewer final : public IPdfViewer {
public:
    ~QtPdfViewer() override { delete window_.data(); }
    int Locate() override { return 0; }
    int Open(const std::string& file, int page, int* detail) override {
        if (!window_) window_ = new TManualViewer;
        TManualViewer& w = *window_;
        if (w.File() != file || !w.Ready()) {
            const QPdfDocument::Error error = w.LoadFile(file);
            if (error != QPdfDocument::Error::None) {
                if (detail) *detail = static_cast<int>(error);
                return 303;
            }
        }
        w.ShowPage(page);
        return 0;
    }
    void Close(const std::string&) override {
        if (!window_) return;
        window_->hide();
        window_->CloseFile();
    }
    // The window, for tests.
    QPointer<TManualViewer> window_;
};

}  // namespace

std::unique_ptr<IPdfViewer> MakeQtPdfViewer() { return std::make_unique<QtPdfViewer>(); }

}  // namespace qv
