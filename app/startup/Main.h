// The program's spine: the main routine from the start of the process to its end, the hidden main
// form that prepares the shared services and shows the list window modally, and the start-up
// password prompt.
//
// Start, in this order: refuse while the administrator tool runs; one copy per user (a later
// copy brings the running one to the front and ends); application title and hint timings; the
// program and data folders; an update the updater was stopped in, finished or undone; the install
// record; ViewSplash and the splash; the main form, whose creation loads the settings, prepares the
// manual, the hyphenation library and the data module, copies missing category tables and waits
// for the splash; then the event loop, in which the main form asks for the start-up password,
// sweeps the folders of the user's that killed exports and backups were writing into, writes back
// a reset data folder, copies missing history files, scans the book folders and shows the list
// window. When the list window closes, the main form closes and the run ends.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <QDialog>
#include <QObject>
#include <QPointer>

#include "app/listwindow/ListWindowHost.h"
#include "app/startup/StartupServices.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class PdfManual;

// The per-user data folder (created when missing), else the program folder; with a trailing '/'.
std::string GetAppDataFolder();

// Reads the install record in gUserPath and sets gHddInstalled and gHddDataPath; tells the user
// when the record is wrong or the installed data are gone.
void ReadHddInstallState();

// Removes what killed runs of the program left under temporary names (TempFiles.h): in the
// app-data folder, the data folder, the user's runtime folder and the system's temporary folder.
// The main form calls it once the settings are read, while this copy alone holds the instance
// lock; a temporary whose process still runs stays. The number of files and folders removed.
std::size_t RemoveStaleTemporaries();

// The whole run; returns the process's exit code (1 when the start stopped because the registry
// file could not be read).
int RunMainRoutine(StartupServices& services);

// What a start puts into the user's folders from the program folder's Common/History and
// Category: the input histories and the search-name tables the user has none of yet (the latter
// also sets gCategoryPath).
void CopyShippedHistoryFiles();
void CopyShippedCategoryTables();

class TMainForm : public QObject, public IListWindowHost {
    Q_OBJECT
public:
    // The creation handler: settings, manual, hyphenation library, data module, category tables,
    // the wait for the splash, and the queued start message.
    explicit TMainForm(StartupServices& services, QObject* parent = nullptr);
    // The destruction handler: frees what the creation made, in the order of the run's end.
    ~TMainForm() override;

    // False when the start must stop (LoadSettings of Settings.h has said why).
    bool LoadSettings();
    bool SaveDataPath();
    void CopyHistoryFiles() override;
    void CopyCategoryTables();
    void ScanAdrsFolders(bool applyPending) override;

    // The application's help handler: opens the manual at the page of a help context, or tells
    // why it cannot. False when nothing was opened.
    bool AppHelp(int context) override;
    bool ManualAvailable() const override;

    // Closing the main form ends the run. While the list window is up, closing only asks the list
    // window to close (answers false); the run then ends when its modal loop returns.
    bool Close();

    QDialog* ListWindow() const { return listWindow_.data(); }
    // True when the settings could not be loaded and the run ends without its work.
    bool Stopped() const { return stopped_; }
    PdfManual* Manual() const { return manual_.get(); }

signals:
    // The main form has closed: the event loop may end.
    void closed();

private:
    void MainStart();
    void FormClose();

    StartupServices& services_;
    std::unique_ptr<PdfManual> manual_;
    std::unique_ptr<QObject> applicationHandler_;
    QPointer<QDialog> listWindow_;
    bool closed_ = false;
    bool stopped_ = false;
};

// The main form of the run while it exists; it is also the list window's host (ListWindowHost.h).
TMainForm* MainForm();

// The start-up password prompt.
class TInputPassword : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 1;
    static constexpr int kMaxLength = 16;

    explicit TInputPassword(QWidget* parent = nullptr);
    ~TInputPassword() override;

    void btnOkClick();
    void btnCancelClick();
    void done(int result) override;  // the close query: every close but OK asks first

    QLabel* lblMsg1 = nullptr;
    QLabel* lblMsg2 = nullptr;
    QLineEdit* medtPassword = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// The prompt while it is shown.
TInputPassword* InputPassword();

}  // namespace qv
