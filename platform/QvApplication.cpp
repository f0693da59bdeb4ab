#include "platform/QvApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QThreadPool>
#include <QTranslator>

#include <exception>
#include <functional>
#include <new>
#include <string>

#include <QWidget>

#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/SilentAbort.h"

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

namespace {

// The window the failed operation belongs to, as its caption names it.
std::string WindowCaption(QObject* receiver) {
    const auto* widget = qobject_cast<QWidget*>(receiver);
    const QWidget* window = widget ? widget->window() : nullptr;
    return window ? ToCp932(window->windowTitle()) : std::string();
}

}  // namespace

void ReportUnhandled(QObject* receiver, const std::exception* error) {
    // Said with as little new memory as can be: after a failed allocation, what is left may be
    // little. The operation is given up; what it had not stored stays unstored.
    try {
        const std::string window = WindowCaption(receiver);
        std::string text = window.empty() ? std::string() : ToCp932(QStringLiteral("「")) + window + ToCp932(QStringLiteral("」の"));
        if (dynamic_cast<const std::bad_alloc*>(error)) {
            text += ToCp932(QString::fromUtf8("操作に必要なメモリを確保できなかったため  \r\n操作を中止しました  "));
        } else {
            text += ToCp932(QString::fromUtf8("操作中に予期しないエラーが起きたため  \r\n操作を中止しました  \r\n"));
            text += ToCp932(QString::fromUtf8(error ? error->what() : "unknown"));
        }
        MsgBoxRequest box;
        box.owner = qobject_cast<QWidget*>(receiver) ? qobject_cast<QWidget*>(receiver)->window() : nullptr;
        box.text = std::move(text);
        box.caption = ToCp932(QCoreApplication::applicationName());
        box.flags = MB_OK | MB_ICONERROR;
        MessageBoxService::Current().Show(box);
    } catch (...) {
        // Not even the message could be made: the program goes on without it rather than ending.
    }
}

bool NotifyReporting(QObject* receiver, const std::function<bool()>& dispatch) {
    try {
        return dispatch();
    } catch (const SilentAbort&) {
        return true;  // the operation ends without a word, as the user asked or a message already said
    } catch (const std::exception& e) {
        // Qt cannot pass an exception through its event loop: uncaught, it would end the program
        // without a word and lose what the user had not saved.
        ReportUnhandled(receiver, &e);
        return true;
    } catch (...) {
        ReportUnhandled(receiver, nullptr);
        return true;
    }
}

bool QvApplication::notify(QObject* receiver, QEvent* event) {
    return NotifyReporting(receiver, [&] { return QApplication::notify(receiver, event); });
}

bool InstallQtTranslation(QCoreApplication& app) {
    // Qt formats what its widgets show (a file dialog's sizes, dates and file types) in the default
    // locale, which is the machine's: a C or English locale would put English among the Japanese.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace qv
