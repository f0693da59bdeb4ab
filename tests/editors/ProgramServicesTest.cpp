/*
 * Installs a fake printer device as the printer service in use and checks that ProgramPrinter,
 * which is given no service itself, reads its metrics from that device and passes paper settings
 * through to it.
 */
#include <gtest/gtest.h>

#include "platform/testing/FakePrinter.h"
#include "editors/ProgramServices.h"

namespace {

using namespace qv;

TEST(ProgramPrinter, DrivesTheProgramsPrinterObject) {
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    auto device = std::make_unique<FakePrinterDevice>();
    device->dpiX = 300;
    device->dpiY = 600;
    device->offsetX = 12;
    device->offsetY = 20;
    devices.push_back(std::move(device));
    PrinterService service(std::move(devices), 0);
    ScopedPrinterService use(service);

    ProgramPrinter printer;
    EXPECT_TRUE(printer.HasPrinter());
    const IEditorPrinter::Metrics m = printer.CurrentMetrics();
    // Four different values, so swapped axes or a resolution mixed up with an offset would show.
    EXPECT_EQ(std::vector<int>({m.dpiX, m.dpiY, m.offsetX, m.offsetY}), std::vector<int>({300, 600, 12, 20}));
    printer.SetPrinterPaper(0, 2, 1000, 1480);
    std::string name, paper;
    int orientation = 0;
    printer.GetPrinterPaperInfo(name, paper, orientation);
    EXPECT_EQ(name, "Fake Printer");
    EXPECT_EQ(orientation, 2);
}

}  // namespace
