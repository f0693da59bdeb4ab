// Loaded into the manual's viewer by manual_viewer_bench (LD_PRELOAD). It changes nothing in the
// viewer; QV_MANUAL_PROBE_OUT gets, once the view of the pages has painted the picture of a page
// (its renderer handed one over before that paint), that moment (CLOCK_MONOTONIC, nanoseconds) and
// the process's id.
#include <QCoreApplication>
#include <QEvent>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QTimer>
#include <QWidget>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchSupport.h"

namespace {

void Note() {
    const char* file = std::getenv("QV_MANUAL_PROBE_OUT");
    if (!file) return;
    const std::string tmp = std::string(file) + ".tmp";
    if (std::FILE* out = std::fopen(tmp.c_str(), "w")) {
        std::fprintf(out, "%lld %d\n", qv::bench::MonotonicNs(), int(::getpid()));
        std::fclose(out);
        std::rename(tmp.c_str(), file);
    }
}

class FirstPage final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_ || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        auto* view = qobject_cast<QPdfView*>(static_cast<QWidget*>(watched)->parentWidget());
        if (!view) return false;
        if (!watching_) {
            watching_ = true;
            if (auto* renderer = view->findChild<QPdfPageRenderer*>())
                connect(renderer, &QPdfPageRenderer::pageRendered, this, [this] { rendered_ = true; });
        } else if (rendered_) {
            done_ = true;
            // After the paint that runs now has reached the screen.
            QTimer::singleShot(0, this, &Note);
        }
        return false;
    }

private:
    bool watching_ = false;
    bool rendered_ = false;
    bool done_ = false;
};

void InstallProbe() { QCoreApplication::instance()->installEventFilter(new FirstPage); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
