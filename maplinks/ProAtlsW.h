// The ProAtlas W and SV link: drives the map program through its automation object, shows the
// entry's address or position in the program's own window and follows the program until it is
// closed; a mark the user sets there (versions 1 and 2) or the map position (versions 3 to 5)
// comes back to the caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "outside/mapprograms/IProAtlasWMap.h"
#include "maplinks/LinkLibrary.h"
#include "maplinks/LinkRunner.h"
#include "maplinks/MapCmn.h"

class QWidget;

namespace qv {

inline constexpr int kProAtlasWEventMessage = 2048;

// Set by IsProAtlasWInstalled: the version found (1-5), its install folder (with '/') and program.
extern int gProAtlasWVersion;
extern std::string gProAtlasWInstallPath;
extern std::string gProAtlasWAppPath;

// The newest installed version whose folder and program file exist.
bool IsProAtlasWInstalled();

class TProAtlasWView final : public IProAtlasWEvents {
public:
    explicit TProAtlasWView(QWidget* owner, LinkLimits limits = {});
    ~TProAtlasWView() override;

    void SetProgramPath(const std::filesystem::path& folder) { programFolder_ = folder; }
    void SetOwnerHandle(QWidget* window) { messageOwner_ = window; }
    int SetSearchParams(const TMapSearchParams& params);
    // Runs the link as the modal hidden window did; returns when the program was closed (or the
    // follow limit passed).
    void ShowModal();
    void GetMapPosition(std::uint32_t& latitude, std::uint32_t& longitude) const;

    // The program's mark report.
    void ProAtlasWEvent(int message) override;

private:
    void RunLink(LinkRunner& runner);
    bool Show();
    bool ChooseLayer();
    bool RaiseMain(std::intptr_t& window);
    void EndHook();

    QWidget* owner_;
    QWidget* messageOwner_ = nullptr;
    LinkLimits limits_;
    std::filesystem::path programFolder_;
    int version_ = 0;
    std::int32_t mode_ = 0;
    std::string latitudeText_;
    std::string longitudeText_;
    std::string address_;
    std::uint8_t option_ = 0;
    std::string markLatitude_;
    std::string markLongitude_;
    std::uint32_t mapLatitude_ = 0;
    std::uint32_t mapLongitude_ = 0;
    std::unique_ptr<IProAtlasWMap> map_;
    std::intptr_t mainWindow_ = 0;
    LinkLibrary hookLibrary_;
    bool hookActive_ = false;
};

}  // namespace qv
