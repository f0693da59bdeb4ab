// The map links against the stand-ins as qv-install-standins installs them, with real processes.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "AutomationStandIns.h"
#include "IMapFanCooperate.h"
#include "MapDispatch.h"
#include "MapLinkFixture.h"
#include "Mapple.h"
#include "ProcessLauncher.h"
#include "SjisLiteral.h"
#include "../app/WaitFor.h"

namespace qv {
namespace {

class StandIns : public testing_support::MapLinkFixture {
protected:
    void SetUp() override {
        const char* binDir = std::getenv("QV_BIN_DIR");
        if (!binDir) GTEST_SKIP() << "QV_BIN_DIR not set (run through ctest)";
        env_.Set("QUVARN_EXEDIR", (Dir() / "bin").c_str());
        env_.Set("QUVARN_STANDIN_LOG", Log().c_str());
        const ProcessResult r = ProcessLauncher::Current().Run(std::filesystem::path(binDir) / "qv-install-standins",
                                                               {(Dir() / "standins").string()}, {}, std::chrono::seconds(30));
        ASSERT_TRUE(r.finished && r.exitCode == 0) << r.error;
        standin::RegisterAutomationStandIns();
        gMappleVersion = 0;
    }
    void TearDown() override {
        for (const char* name : {kMappleDocumentClass, kMapFanNetClass, kMapFanPlanClass}) AutomationFactory::Unregister(name);
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        gMappleVersion = 0;
    }

    std::filesystem::path Log() const { return Dir() / "standin.log"; }
    std::string LogText() const {
        std::ifstream in(Log());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool LogHas(const std::string& line) const {
        return testing_support::WaitFor([&] { return LogText().find(line) != std::string::npos; });
    }

    EnvGuard env_;
};

TEST_F(StandIns, EachInstalledProgramIsStartedAndLogsWhatItWasAsked) {
    const std::string s = (Dir() / "standins").string();
    const std::string bin = (Dir() / "bin").string();
    struct Case {
        int soft;
        std::string line;
    };
    const Case cases[] = {
        {3, "EmapZ\t" + std::filesystem::current_path().string() + "\t5030000\t1284123\t0\t0\t0\t0\t2\t1\t東京都港区 赤坂\n"},
        {4, "its-moNavi\t" + std::filesystem::current_path().string() + "\t3\t東京都港区 赤坂\tg\t1\t0\n"},
        {6, std::string(kMapFanNetClass) + "\tShowAddress\t東京都港区 赤坂\n"},
        {7, std::string(kMapFanPlanClass) + "\tShowAddress\t東京都港区 赤坂\n"},
        {8, "MappleKick\t" + bin + "\t/ADDRESS=東京都港区 赤坂\n"},
        {9, "GrandMap\t" + s + "/GrandMap\t/A\t東京都港区 赤坂\t2500\n"},
    };
    QWidget owner;
    MapProgramOptions options;
    options.owner = &owner;
    options.programFolder = Dir() / "bin";
    for (const Case& c : cases) {
        TMapSearchParams p;
        p.Mode = 1;
        p.Latitude = 128'412'340;
        p.Longitude = 503'000'000;
        p.Address = text::Sjis("東京都港区 赤坂");
        EXPECT_TRUE(ShowMapProgram(c.soft, p, options)) << c.soft;
        EXPECT_TRUE(LogHas(c.line)) << c.soft << "\n" << LogText();
    }
    EXPECT_EQ(gMappleVersion, 17);
    EXPECT_TRUE(LogHas("MappleKick\t" + bin + "\t-V\n"));
}

TEST_F(StandIns, TheOldSuperMappleIsFollowedUntilItsWindowIsClosed) {
    ASSERT_TRUE(std::filesystem::remove(Dir() / "bin" / "MappleKick"));
    ASSERT_TRUE(IsMappleInstalled(Dir() / "bin"));
    ASSERT_EQ(gMappleVersion, 1);
    TMappleView view(nullptr, Dir() / "bin");
    TMapSearchParams p;
    p.Latitude = 128'412'340;
    p.Longitude = 503'000'000;
    p.MapClass = -1;
    p.Zoom = 300;
    view.SetSearchParams(p);
    bool windowSeen = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle().contains("Super Mapple Digital")) {
                windowSeen = true;
                w->close();
            }
    });
    closer.start(300);
    view.ShowModal();
    EXPECT_TRUE(windowSeen);
    EXPECT_EQ(view.MapLatitude, 128'412'340u);
    EXPECT_TRUE(LogHas("Mapple.Document\tMove\t503000000\t128412340\n"));
    EXPECT_TRUE(LogHas("Mapple.Document\tSetZoom\t300\n"));
}

}  // namespace
}  // namespace qv
