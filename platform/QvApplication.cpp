#include "QvApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "SilentAbort.h"

namespace qv {

QvApplication::QvApplication(int& argc, char** argv) : QApplication(argc, argv) { InstallQtTranslation(*this); }

bool QvApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const SilentAbort&) {
        return true;  // the operation ends without a word, as the user asked or a message already said
    }
}

bool InstallQtTranslation(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace qv
