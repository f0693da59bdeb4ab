// The Tab order of the largest window, the entry editor (照会) on its first page, set from its
// controls' places (a window is ordered as it shows and again as a page of it shows) against its
// target: one ordering <= 1 ms, well within a frame. Prints the figure with its target and ends
// with 1 when it is missed. Runs offscreen on the manual's stage over the build's program folder.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <QWidget>

#include "app/shared/TabOrder.h"
#include "platform/QvApplication.h"
#include "platform/testing/TempDir.h"
#include "tools/manual/ManualWindows.h"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::QvApplication app(argc, argv);
    qv::TempDir dir;
    qv::manual::ManualStage stage(dir.path() / "stage", QV_BIN_DIR);
    const auto& views = qv::manual::WindowViews();
    const auto view = std::find_if(views.begin(), views.end(), [](const qv::manual::WindowView& v) {
        return v.context == 52 && std::string(v.name) == "TDataInquiry";
    });
    QWidget* w = view == views.end() ? nullptr : qv::manual::ShowView(stage, *view, 0);
    if (!w) {
        std::fprintf(stderr, "the entry editor could not be opened\n");
        return 1;
    }
    // Each ordering starts from the chain backwards, so that it has every link to set anew.
    std::vector<QWidget*> made;
    for (QWidget* c : w->findChildren<QWidget*>())
        if (c->focusPolicy() & Qt::TabFocus) made.push_back(c);
    std::vector<double> times;
    for (int round = 0; round < 500; ++round) {
        for (std::size_t i = made.size() - 1; i > 0; --i) QWidget::setTabOrder(made[i], made[i - 1]);
        const auto start = Clock::now();
        qv::OrderTabsByPlace(*w);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const bool met = median <= 1;
    std::printf("entry editor (%lld widgets): Tab order set in %8.3f ms, median of %zu  (target <= 1 ms)%s\n",
                static_cast<long long>(w->findChildren<QWidget*>().size()), median, times.size(), met ? "" : "  MISSED");
    qv::manual::CloseView(stage, w);
    return met ? 0 : 1;
}
