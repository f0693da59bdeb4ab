/*
 * Finds the installed Super Mapple Digital and shows an entry in it, by one of two routes chosen
 * from gMappleVersion. IsMappleInstalled must run first, since it sets that version, which both
 * SetSearchParams and RunLink read. From version 2 a starter program gets the request as arguments
 * and its exit code is the answer; below that a document object is driven directly, and its map is
 * then followed so that MapLatitude and MapLongitude hold the position shown last.
 */
#include "maplinks/Mapple.h"

#include <QApplication>
#include <QWidget>

#include "platform/ProcessLauncher.h"

namespace qv {

int gMappleVersion = 0;
std::string gMapplePath;
const char* const gMappleExe = "Mapple";

namespace {

constexpr const char* kMappleShowFailed =
    "スーパーマップル・デジタルが表示できませんでした\r\nスーパーマップル・デジタルのインストール状況を確認してください";
constexpr const char* kMappleClassFailed =
    "スーパーマップル・デジタルのクラスが生成できませんでした\r\n一度スーパーマップル・デジタルを単体起動させてください";

// The starter's answer: its exit code when it ran and ended in time, else nothing.
std::optional<int> AskStarter(const std::filesystem::path& programFolder, std::vector<std::string> args,
                              std::chrono::milliseconds limit) {
    const ProcessResult r = ProcessLauncher::Current().Run(programFolder / kMappleKick, args, programFolder, limit);
    // A starter that runs past the limit counts the same as one that never started.
    if (!r.started || !r.finished) return std::nullopt;
    return r.exitCode;
}

// Brings the old program's window forward, as the link did after making it visible.
void RaiseMappleWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle().contains(QLatin1String(kMappleWindowTitle))) {
            window->raise();
            window->activateWindow();
            return;
        }
    }
}

}  // namespace

// Codes from 100 up carry the version in the hundreds: 410 gives 4, while 4 stays 4.
int MappleVersionFromExitCode(int exitCode) { return exitCode < 100 ? exitCode : exitCode / 100; }

bool IsMappleInstalled(const std::filesystem::path& programFolder, std::chrono::milliseconds answerLimit) {
    const std::optional<int> installed = AskStarter(programFolder, {"-I"}, answerLimit);
    // True for no answer as well as for a code other than 0. The registry folder then decides, and
    // finding the program file there means version 1.
    if (installed != 0) {
        const std::string folder = RegistryPath(kMappleAppKey, "Path");
        // With an error code the file checks report failure as false instead of throwing.
        std::error_code ec;
        if (folder.empty() || !std::filesystem::is_directory(folder, ec) ||
            !std::filesystem::is_regular_file(std::filesystem::path(folder) / gMappleExe, ec))
            return false;
        gMapplePath = folder.back() == '/' ? folder : folder + "/";
        gMappleVersion = 1;
        return true;
    }
    const std::optional<int> version = AskStarter(programFolder, {"-V"}, answerLimit);
    if (!version) return false;
    gMappleVersion = MappleVersionFromExitCode(*version);
    return true;
}

TMappleView::TMappleView(QWidget* owner, std::filesystem::path programFolder, LinkLimits limits)
    : owner_(owner), programFolder_(std::move(programFolder)), limits_(limits) {}

TMappleView::~TMappleView() = default;

int TMappleView::SetSearchParams(const TMapSearchParams& params) {
    mode_ = params.Mode;
    latitude_ = params.Latitude;
    longitude_ = params.Longitude;
    address_ = params.Address;
    mapClass_ = params.MapClass;
    zoom_ = params.Zoom;
    bounds_ = params.Bounds;
    // The entry's own position is the result until the followed map reports another.
    MapLatitude = latitude_;
    MapLongitude = longitude_;
    // Versions before 4 have no address search.
    return ResolveLinkMode(mode_, HasPosition(), address_, gMappleVersion < 4, gMappleVersion == 1);
}

void TMappleView::ShowModal() {
    LinkRunner runner(owner_, limits_);
    runner.Run([&] { RunLink(runner); });
}

void TMappleView::RunLink(LinkRunner& runner) {
    if (gMappleVersion >= 2)
        RunStarter(runner);
    else
        RunAutomation(runner);
}

// Sends the position or the address, never both: mode 1 prefers the address, mode 0 the position,
// and the other is used when the preferred one is empty. Any other mode starts the program without
// arguments.
void TMappleView::RunStarter(LinkRunner& runner) {
    std::vector<std::string> position;
    if (HasPosition()) position = {"/LAT=" + std::to_string(latitude_), "/LON=" + std::to_string(longitude_)};
    std::vector<std::string> address;
    if (!address_.empty()) address = {"/ADDRESS=" + ArgumentText(address_)};
    std::vector<std::string> args;
    if (mode_ == 1)
        args = !address.empty() ? address : position;
    else if (mode_ == 0)
        args = !position.empty() ? position : address;
    if (AskStarter(programFolder_, args, runner.Limits().answer) != 0) ShowMapMessage(messageOwner_, kMappleShowFailed);
}

void TMappleView::RunAutomation(LinkRunner& runner) {
    document_ = AutomationFactory::Create<IMappleDocument>(kMappleDocumentClass);
    if (!document_) {
        ShowMapMessage(messageOwner_, kMappleClassFailed);
        return;
    }
    const auto shown = [this] {
        if (!document_->SetVisible(1)) return false;
        RaiseMappleWindow();
        int longitude = static_cast<int>(longitude_);
        int latitude = static_cast<int>(latitude_);
        std::string address = address_;
        if (mode_ == 1) {
            bool found = false;
            if (!address.empty()) {
                const std::optional<int> r = document_->MoveAddress(address);
                if (!r) return false;
                // An answer of 0 means the address was not found, and the position is tried next;
                // no answer at all ends the link with the message.
                found = *r > 0;
            }
            // This tests only whether Move answered: an answer of false still counts as shown.
            if (!found && HasPosition() && !document_->Move(longitude, latitude)) return false;
        } else if (mode_ == 0) {
            bool moved = false;
            if (HasPosition()) {
                const std::optional<bool> r = document_->Move(longitude, latitude);
                if (!r) return false;
                moved = *r;
            }
            if (!moved && !address.empty() && !document_->MoveAddress(address)) return false;
        }
        int mapClass = mapClass_;
        int zoom = zoom_;
        return document_->SetMapClass(mapClass) && document_->SetZoom(zoom);
    };
    if (!shown()) {
        ShowMapMessage(messageOwner_, kMappleShowFailed);
        return;
    }
    // Follows the map until the program no longer answers.
    runner.Follow([this] {
        const std::optional<int> latitude = document_->GetLat();
        // Longitude is asked only after latitude has answered, and the two are stored together, so
        // a program closed in between leaves the last complete pair.
        const std::optional<int> longitude = latitude ? document_->GetLon() : std::nullopt;
        if (!latitude || !longitude) return false;
        MapLatitude = static_cast<std::uint32_t>(*latitude);
        MapLongitude = static_cast<std::uint32_t>(*longitude);
        return true;
    });
}

}  // namespace qv
