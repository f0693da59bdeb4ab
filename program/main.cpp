// Quvarn215: the program. main() creates the application object and runs the start-up.
#include "outside/automation/AutomationStandIns.h"
#include "outside/automation/RailStandIns.h"
#include "dictionaries/EntryDictionaries.h"
#include "entry/EntryLinks.h"
#include "editors/EditorForms.h"
#include "maplinks/MapDispatch.h"
#include "app/startup/Main.h"
#include "dictionaries/NameDicEdits.h"
#include "app/widgets/ProgramIcon.h"
#include "platform/QvApplication.h"
#include "maplinks/RouteForms.h"
#include "app/startup/StartupServices.h"

int main(int argc, char** argv) {
    qv::QvApplication app(argc, argv);
    // Every window of the program shows the program's icon.
    qv::InstallProgramIcon();
    // The map programs' automation objects are stand-ins in this process; they can be made only
    // where their classes are registered.
    qv::standin::RegisterAutomationStandIns();
    qv::standin::RegisterRailStandIns();
    // The entry editor's name fields get the name dictionary's edits from here on.
    qv::InstallNameDicEdits();
    qv::InstallEntryAddressCodeSearch();
    qv::SetEntryMapDispatch([](qv::TEntryMapRequest& r) {
        qv::MapProgramOptions options;
        options.owner = r.Owner;
        options.programFolder = qv::G().gExePath;
        options.proAtlasHelpContext = qv::kEntryMapHelpContext;
        options.mapFanHelpContext = qv::kEntryMapHelpContext;
        options.wantPosition = r.WantPosition;
        options.atlasMateNothingToShow = r.NothingToShow;
        options.webMapParams = r.WebMapParams;
        if (!qv::G().gWebMapHost.empty()) options.webMapHost = qv::G().gWebMapHost;
        return qv::ShowMapProgram(r.MapSoft, r.Params, options);
    });
    qv::SetEntryRouteDispatch([](const qv::TEntryRouteRequest& r) {
        qv::ShowRouteForm(r.Owner, r.RootSoft, r.Latitude, r.Longitude);
    });
    // The print editors open from the list window.
    qv::RegisterEditorForms();
    std::unique_ptr<qv::StartupServices> services = qv::CreateDefaultStartupServices();
    return qv::RunMainRoutine(*services);
}
