// A printer for tests: any resolution (X and Y may differ), physical offsets and margins, paper
// list and driver behaviour, keeping each job's pages as display lists. And a setup dialog that
// answers from a script.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/printer/PrinterService.h"

namespace qv {

class FakePrinterDevice final : public IPrinterDevice {
public:
    struct Job {
        std::string title;
        DevModeRecord settings;
        std::vector<DisplayList> pages;
    };

    std::string name = "Fake Printer";
    std::string description;  // empty: the system gives none
    std::string driver = "Fake Driver";
    std::string port = "FAKE:";
    std::uint16_t driverVersion = 1;
    int dpiX = 600, dpiY = 600;
    int offsetX = 0, offsetY = 0;              // device pixels
    int rightMargin = 0, bottomMargin = 0;     // device pixels
    std::vector<PaperSize> papers;             // empty: A4 and the postcard
    bool noPapers = false;                     // the driver lists no paper at all
    std::int16_t defaultPaper = 0;             // 0: the first listed
    // A user size the driver takes is changed by this much (0.1 mm) on its width.
    int alterUserWidth = 0;
    std::vector<Job> jobs;

    std::string Name() const override { return name; }
    std::string Description() const override { return description.empty() ? name : description; }
    std::string Driver() const override { return driver; }
    std::string Port() const override { return port; }
    std::uint16_t DriverVersion() const override { return driverVersion; }
    std::vector<PaperSize> Papers() const override;
    DevModeRecord Defaults() const override;
    void Validate(DevModeRecord& dm) const override;
    PageGeometry Geometry(const DevModeRecord& dm) const override;
    void BeginJob(DevModeRecord& dm, const std::string& title) override {}
    void EndJob(const DevModeRecord& dm, const std::string& title, const std::vector<DisplayList>& pages) override {
        jobs.push_back({title, dm, pages});
    }
};

class ScriptedPrintSetupDialog final : public IPrintSetupDialog {
public:
    std::deque<std::optional<PrintSetupChoice>> answers;  // none: the user cancels
    int shown = 0;
    std::optional<PrintSetupChoice> Choose(const PrinterService&, QWidget*) override;
};

// An office's shared queue as the system lists it, its name ("Office-MFP") apart from its
// description (「総務部 複合機」): a service of a plain printer and that queue, and the set-up's
// answer that chooses the queue.
struct DescribedQueue {
    std::unique_ptr<PrinterService> service;
    PrintSetupChoice choice;
};
DescribedQueue ServiceWithDescribedQueue();

}  // namespace qv
