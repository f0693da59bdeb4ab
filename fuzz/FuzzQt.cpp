// The Qt side of the fuzz targets: an application on the offscreen platform and a message box that
// answers without waiting.
#include "fuzz/FuzzTarget.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>

#include "platform/MessageBoxService.h"
#include "fuzz/QtWalk.h"

// Fontconfig keeps its font patterns to the end of the process (Qt's font database holds them); the
// leak check at exit would report them in every target that draws text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace qv::fuzz {
namespace {

class AnsweringMessageBox final : public MessageBoxService {
public:
    int Show(const MsgBoxRequest& request) override {
        const unsigned buttons = request.flags & MB_TYPEMASK;
        const unsigned second = (request.flags & MB_DEFMASK) == MB_DEFBUTTON2;
        switch (buttons) {
        case MB_OKCANCEL: return second ? IDCANCEL : IDOK;
        case MB_YESNO:
        case MB_YESNOCANCEL: return second ? IDNO : IDYES;
        case MB_RETRYCANCEL: return second ? IDCANCEL : IDRETRY;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        default: return IDOK;
        }
    }
};

}  // namespace

void StartQt() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "qv-fuzz";
        static char* argv[] = {name, nullptr};
        static AnsweringMessageBox boxes;
        MessageBoxService::Install(&boxes);
        return new QApplication(argc, argv);
    }();
    (void)app;
}

void WalkChoices(QWidget& window, int limit) {
    for (QComboBox* box : window.findChildren<QComboBox*>())
        for (int i = 0; i < box->count() && i < limit; ++i) {
            box->setCurrentIndex(i);
            for (QListWidget* list : window.findChildren<QListWidget*>())
                for (int row = 0; row < list->count() && row < limit; ++row) list->setCurrentRow(row);
        }
}

}  // namespace qv::fuzz
