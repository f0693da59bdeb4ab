// Every window class of the program once, as the window tests open them on the manual's stage: as
// the manual's first view of each shows it, and the few windows the manual has no picture of.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace qv {
class TempDir;
}

namespace qv::manual {
class ManualStage;
}

namespace qv::windowcases {

struct WindowCase {
    std::string name;  // the class
    std::function<QWidget*(manual::ManualStage&)> make;
};

const std::vector<WindowCase>& ProgramWindows();

// The manual's stage, one for a whole test suite: opened in SetUpTestSuite in a folder of its own,
// over the program folder that ctest names, and closed in TearDownTestSuite.
class SuiteStage {
public:
    SuiteStage();
    ~SuiteStage();
    void Open();
    void Close();
    manual::ManualStage& operator*() const { return *stage_; }

private:
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<manual::ManualStage> stage_;
};

// A window that opens a modal dialog of its own while it is shown would stop the test: the dialog
// is closed and named.
class ModalGuard : public QObject {
public:
    ModalGuard() {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened.push_back(modal->metaObject()->className());
                if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
                else modal->close();
            }
        });
        timer_.start();
    }
    std::vector<std::string> opened;

private:
    QTimer timer_;
};

}  // namespace qv::windowcases
