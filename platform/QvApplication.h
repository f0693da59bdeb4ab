// The application object: a QApplication whose event dispatch swallows SilentAbort, the one
// place besides thread entry where the silent abort ends, and reports any other exception (a failed
// allocation above all) instead of letting it end the program, and which speaks Japanese in Qt's own
// dialogs (the print and file dialogs) through Qt's translation.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace qv {

class QvApplication : public QApplication {
public:
    // Also puts Qt's own texts (standard dialogs, context menus) into Japanese, and keeps Qt's
    // global thread pool, with which the painting shares its larger fills, to two threads.
    QvApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs dispatch (an event's delivery to receiver) as the application's event loop does: SilentAbort
// ends it without a word, any other exception with ReportUnhandled; true then.
bool NotifyReporting(QObject* receiver, const std::function<bool()>& dispatch);

// Says that an exception (error; nullptr for an unknown one) ended the operation of receiver's
// window, naming the window and, for a failed allocation, that memory ran short.
void ReportUnhandled(QObject* receiver, const std::exception* error);

// Loads Qt's Japanese translation (qtbase_ja) from Qt's translations folder into app and makes
// Japanese the default locale, whatever the machine's locale: the program speaks Japanese only. False when the translation is not installed
// (Qt's texts then stay English; nothing else changes).
bool InstallQtTranslation(QCoreApplication& app);

}  // namespace qv
