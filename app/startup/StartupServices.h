// What the hidden main form asks of the rest of the program while it starts and ends the run: the
// drive scan, the manual, the telephone-hyphenation library, the data module, the book folders
// and the list window. One interface so that the start order can be followed in tests with a
// recording fake; DefaultStartupServices is the program's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

class QDialog;
class QObject;
class QWidget;

namespace qv {

class PdfManual;

class StartupServices {
public:
    virtual ~StartupServices() = default;

    // Mount points of the optical drives (and network drives when includeNetwork), in order.
    virtual std::vector<std::string> ScanDrives(bool includeNetwork) = 0;
    virtual std::unique_ptr<PdfManual> CreatePdfManual() = 0;

    // Loads the library from gExePath with gExePath + "Dic/" as its dictionary folder; the
    // result is not looked at. FreeHyphenLibrary pairs with it once at the end.
    virtual void LoadHyphenLibrary() = 0;
    virtual void FreeHyphenLibrary() = 0;

    // Creates the one data module, owned by owner; FreeDataModule frees its tables, disconnects
    // and frees it, when it exists.
    virtual void CreateDataModule(QObject* owner) = 0;
    virtual void FreeDataModule() = 0;

    // Rebuilds gAdrsFolders (and sets gAdrsIndex to -1); with applyPending the book operations
    // that wait for the start are carried out first.
    virtual void ScanAdrsFolders(bool applyPending) = 0;

    // The list window, the visible main window, shown modally by the caller.
    virtual QDialog* CreateListWindow(QWidget* owner) = 0;
};

// The program's services: the real units where they exist.
std::unique_ptr<StartupServices> CreateDefaultStartupServices();

}  // namespace qv
