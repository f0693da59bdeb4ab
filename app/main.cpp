// Quvarn215: starts the program. The start-up sequence proper lives in the application units;
// main() only creates the application object and hands over.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "AppInfo.h"
#include "QvApplication.h"

int main(int argc, char** argv) {
    qv::QvApplication app(argc, argv);
    QMainWindow window;
    window.setObjectName("AddressList");
    window.setWindowTitle(QString::fromUtf8(qv::kProductTitle));
    auto* label = new QLabel(QString::fromUtf8("住所録"), &window);
    window.setCentralWidget(label);
    window.resize(800, 600);
    window.show();
    return app.exec();
}
