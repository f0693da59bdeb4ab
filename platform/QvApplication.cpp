#include "QvApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QThreadPool>
#include <QTranslator>

#include "SilentAbort.h"

namespace qv {

namespace {

void BoundPaintThreads() {
    // Qt's raster painting hands a fill of more than about a hundred lines (a tall scroll bar's
    // groove and edges, a header) to the global thread pool in parts, and the pool starts a thread
    // per processor for them. The fills of these windows are a few pixels wide, so making and
    // waking those threads costs far more than it saves: on eight processors, 14-20 ms of
    // processor time at the start, when the list's scroll bars are first painted. Two threads
    // still share large image work (a photograph scaled for printing).
    constexpr int kPaintThreads = 2;
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->maxThreadCount() > kPaintThreads) pool->setMaxThreadCount(kPaintThreads);
}

}  // namespace

QvApplication::QvApplication(int& argc, char** argv) : QApplication(argc, argv) {
    InstallQtTranslation(*this);
    BoundPaintThreads();
}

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
