/*
 * Carries out the start and end steps of the run by passing each one to the unit that does the
 * work, with paths and settings taken from the globals in G(). The object holds no state of its
 * own: what the steps leave behind is in DMQuvarn215 and in the folder list and index of G().
 */
#include "app/startup/StartupServices.h"

#include "app/books/AdrsFolders.h"
#include "app/listwindow/AdrsList.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubSystem.h"
#include "app/books/DBInfo.h"
#include "platform/MessageBoxService.h"
#include "app/help/PdfHelp.h"
#include "app/help/PdfManual.h"
#include "app/settings/Settings.h"
#include "app/shared/TelHyphen.h"

namespace qv {
namespace {

class DefaultStartupServices final : public StartupServices {
public:
    std::vector<std::string> ScanDrives(bool includeNetwork) override {
        // The optical bit is set in either case, and true adds kDriveNetwork to it. The qv:: is
        // needed because the member of the same name hides the free function.
        return qv::ScanDrives(static_cast<std::uint8_t>(kDriveCdRom | (includeNetwork ? kDriveNetwork : 0)));
    }

    // The manual in the viewer program of the program folder.
    std::unique_ptr<PdfManual> CreatePdfManual() override {
        return std::make_unique<TPDFHelp>(MakeManualReader(G().gExePath));
    }

    void LoadHyphenLibrary() override { LoadHyphenDll(G().gExePath, G().gExePath + "Dic/"); }
    void FreeHyphenLibrary() override { FreeHyphenDll(); }

    void CreateDataModule(QObject*) override { DMQuvarn215 = new TDMQuvarn215(DataModuleSettingsFromGlobals()); }
    void FreeDataModule() override {
        // Without a data module there is nothing to free, so a second call does nothing.
        if (!DMQuvarn215) return;
        DMQuvarn215->FreeCategoryTables();
        DMQuvarn215->FreeSenderTable();
        DMQuvarn215->FreeAdrsTable();
        DMQuvarn215->Disconnect();
        DMQuvarn215->FreeDatabase();
        delete DMQuvarn215;
        DMQuvarn215 = nullptr;
    }

    void ScanAdrsFolders(bool applyPending) override {
        ProgramGlobals& g = G();
        AdrsScanResult result = qv::ScanAdrsFolders(std::filesystem::path(g.gAdrsPath), applyPending);
        g.gAdrsFolders = std::move(result.Folders);
        // An index into the old list could point at another folder in the new one.
        g.gAdrsIndex = -1;
        const std::string message = AdrsScanMessage(result);
        if (!message.empty()) ShowMsgBoxPos(nullptr, message, kProductTitle, MB_ICONWARNING, kMsgBoxSystem);
    }

    QDialog* CreateListWindow(QWidget* owner) override { return new TAddressList(owner); }
};

}  // namespace

std::unique_ptr<StartupServices> CreateDefaultStartupServices() { return std::make_unique<DefaultStartupServices>(); }

}  // namespace qv
