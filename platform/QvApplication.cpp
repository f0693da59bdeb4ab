#include "QvApplication.h"

#include <QLibraryInfo>
#include <QTranslator>

#include "SilentAbort.h"

namespace qv {

QvApplication::QvApplication(int& argc, char** argv) : QApplication(argc, argv) { InstallQtJapanese(); }

bool InstallQtJapanese() {
    auto* translator = new QTranslator(qApp);
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

bool QvApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const SilentAbort&) {
        return true;  // the operation ends without a word, as the user asked or a message already said
    }
}

}  // namespace qv
