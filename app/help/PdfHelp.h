// The manual Quvarn215.pdf, opened at the page of a help context in the program's own viewer
// window (QtPdf), one window reused for every request; a request never waits for the window.
//
// The viewer is a program of its own, Quvarn215Manual in the program folder (ManualChannel.h): the
// program starts it when it does not run, tells it the page, and closes it at the end of the run,
// so that the manual stays usable while a dialog of the program is modal. A viewer that holds its
// lock and does not answer within the request's limit is ended and another started in its place,
// once, within the same request.
//
// The error codes and texts are those the program always had: 0 ready, 1 not yet looked for,
// 101 no viewer, 102 viewer too old, 201 manual missing, 301-303 the viewer could not be reached or
// could not open the file. With the program's own viewer 201, 301 (no private place for its
// socket), 302 (it did not start or answer) and 303 (a damaged file) can happen; the others stay in
// the table for a viewer behind the same interface, and the test double reaches them.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/help/PdfManual.h"

namespace qv {

// The viewer as the manual uses it.
class IPdfViewer {
public:
    virtual ~IPdfViewer() = default;
    // 0 when a viewer can be used, else 101 or 102.
    virtual int Locate() = 0;
    // Shows file (UTF-8 path) at page (0-based). 0 when shown; else 301, 302 or 303 with the
    // viewer's own error number in *detail (0 when it has none).
    virtual int Open(const std::string& file, int page, int* detail) = 0;
    virtual void Close(const std::string& file) = 0;
    // Why the last Open did not reach the viewer, in the user's words (CP932); empty when the
    // error code says all.
    virtual std::string Problem() const { return {}; }
};

// The text of an error code (CP932); title is the manual's title (CP932).
std::string PdfHelpErrorText(int code, const std::string& title, int detail = 0);

class TPDFHelp final : public PdfManual {
public:
    explicit TPDFHelp(std::unique_ptr<IPdfViewer> viewer);

    void LocateReader() override;
    void SetFileName(const std::string& path) override;
    void SetTitle(const std::string& title) override { title_ = title; }
    void SetPageOffset(int offset) override { pageOffset_ = offset; }
    void SetUseOffset(bool use) override { useOffset_ = use; }

    bool NotReady() const override { return notReady_; }
    std::string ErrorText() const override { return errorText_; }
    int ErrorCode() const { return errorCode_; }
    const std::string& FileName() const { return fileName_; }

    // Page n of a help context: n + offset when the offset is on and n is above 0.
    void ShowPage(int page) override;
    // Opens the manual at page (0-based); a missing file is said at once, a file the viewer could
    // not open too.
    void OpenDocument(int page);
    void CloseDocument() override;

private:
    std::unique_ptr<IPdfViewer> viewer_;
    bool notReady_ = true;
    int errorCode_ = 1;
    std::string errorText_;
    std::string fileName_;
    std::string title_;
    bool useOffset_ = false;
    int pageOffset_ = 0;
};

// The viewer window in this process (QtPdf), as the viewer program runs it (ManualViewer.cpp),
// showing manual alone.
std::unique_ptr<IPdfViewer> MakeQtPdfViewer(const std::filesystem::path& manual);

// The longest a help request waits for the viewer, its start included, as the program always
// waited for a reader.
inline constexpr std::chrono::milliseconds kManualRequestLimit{10000};

// The viewer program of programFolder, reached on socket (empty: its own, ManualChannel.h); a
// request waits at most limit in all.
std::unique_ptr<IPdfViewer> MakeManualReader(const std::filesystem::path& programFolder,
                                             const std::filesystem::path& socket = {},
                                             std::chrono::milliseconds limit = kManualRequestLimit);

// The manual as the program sets it up at its start: the reader looked for, Quvarn215.pdf of the
// program folder (ending in '/'), the title, and help context n opening page n + kManualPageOffset.
void PrepareProgramManual(PdfManual& manual, const std::string& programFolder);

}  // namespace qv
