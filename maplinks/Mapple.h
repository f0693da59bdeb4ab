// The Super Mapple Digital link. Newer versions are started through their starter program
// MappleKick in the program folder; the old program (version 1) is driven by its automation object
// "Mapple.Document" and followed until it closes, and the map position it was left at comes back.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "outside/mapprograms/IMappleDocument.h"
#include "maplinks/LinkRunner.h"
#include "maplinks/MapCmn.h"

class QWidget;

namespace qv {

inline constexpr const char* kMappleKick = "MappleKick";
inline constexpr const char* kMappleAppKey = "HKEY_CURRENT_USER\\Software\\Super Mapple\\Version 1.0.1R\\Mapple\\App";
inline constexpr const char* kMappleWindowTitle = "Super Mapple Digital";

// Set by IsMappleInstalled: the version (1 = the old program; otherwise what the starter
// reported), the old program's folder (with its trailing '/') and its file name.
extern int gMappleVersion;
extern std::string gMapplePath;
extern const char* const gMappleExe;

// The version in an exit code of "MappleKick -V": exit codes here hold 0-255, so a code below 100
// is the version itself and a larger one the version times 100.
int MappleVersionFromExitCode(int exitCode);

// Asks the starter program (waiting for its answer at most answerLimit), else looks for the old
// program through the user's registry.
bool IsMappleInstalled(const std::filesystem::path& programFolder,
                       std::chrono::milliseconds answerLimit = LinkLimits{}.answer);

class TMappleView {
public:
    TMappleView(QWidget* owner, std::filesystem::path programFolder, LinkLimits limits = {});
    ~TMappleView();

    void SetOwnerHandle(QWidget* window) { messageOwner_ = window; }
    int SetSearchParams(const TMapSearchParams& params);
    // Runs the link as the modal hidden window did; returns when it has finished, for the old
    // program when the program went (or the follow limit passed).
    void ShowModal();

    std::uint32_t MapLatitude = 0;
    std::uint32_t MapLongitude = 0;

private:
    void RunLink(LinkRunner& runner);
    void RunStarter(LinkRunner& runner);
    void RunAutomation(LinkRunner& runner);
    bool HasPosition() const { return qv::HasPosition(latitude_, longitude_); }

    QWidget* owner_;
    QWidget* messageOwner_ = nullptr;
    std::filesystem::path programFolder_;
    LinkLimits limits_;
    std::int32_t mode_ = 0;
    std::uint32_t latitude_ = 0;
    std::uint32_t longitude_ = 0;
    std::string address_;
    std::int32_t mapClass_ = 0;
    std::int32_t zoom_ = 100;
    TMapBounds bounds_;
    std::unique_ptr<IMappleDocument> document_;
};

}  // namespace qv
