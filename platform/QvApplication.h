// The application object: a QApplication whose event dispatch swallows SilentAbort, the one
// place besides thread entry where the silent abort ends, and which speaks Japanese in Qt's own
// dialogs (the print and file dialogs) through Qt's translation.
#pragma once

#include <QApplication>

namespace qv {

class QvApplication : public QApplication {
public:
    QvApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Installs Qt's Japanese translation (qtbase_ja.qm of Debian's qt6-translations-l10n) on the
// running application; false when it is not installed (Qt's texts then stay English).
bool InstallQtJapanese();

}  // namespace qv
