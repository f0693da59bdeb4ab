// The program's manual, opened at the page of a help context. The real viewer binding comes with
// its own unit; until then NullPdfManual stands in, always "not ready" with the text the program
// shows when no PDF reader is installed, so that the start-up, the help requests and the end of
// the run already go through it.
#pragma once

#include <string>

namespace qv {

class PdfManual {
public:
    virtual ~PdfManual() = default;

    virtual void LocateReader() = 0;
    virtual void SetFileName(const std::string& path) = 0;  // UTF-8
    virtual void SetTitle(const std::string& title) = 0;    // CP932
    virtual void SetPageOffset(int offset) = 0;
    virtual void SetUseOffset(bool use) = 0;

    // True until a usable reader was found; ErrorText() then says why (CP932).
    virtual bool NotReady() const = 0;
    virtual std::string ErrorText() const = 0;

    virtual void ShowPage(int page) = 0;
    virtual void CloseDocument() = 0;
};

class NullPdfManual final : public PdfManual {
public:
    void LocateReader() override {}
    void SetFileName(const std::string&) override {}
    void SetTitle(const std::string&) override {}
    void SetPageOffset(int) override {}
    void SetUseOffset(bool) override {}
    bool NotReady() const override { return true; }
    std::string ErrorText() const override;
    void ShowPage(int) override {}
    void CloseDocument() override {}
};

}  // namespace qv
