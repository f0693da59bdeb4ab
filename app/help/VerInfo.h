// The about dialog "バージョン情報": the product title and version, the operating system, the free
// memory refreshed every second, and two links to the maker's pages. The texts are made by pure
// functions below, so that tests check them without a screen or a particular machine.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace qv {

// "(21.5)" for 21.5.0.x, "(21.5.1)" for 21.5.1.x: the fourth number is never shown.
std::string FormatAppVersion(int major, int minor, int third, int fourth);

// A Windows version record, as the label of a Windows system was made from it.
struct TWinOsRecord {
    std::uint32_t platform = 0;      // 0 Win32s, 1 Windows 9x, 2 NT
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t buildField = 0;    // on 9x: major and minor in the high half, the build in the low
    std::uint32_t productType = 0;   // 1 workstation
    bool personalSuite = false;      // the "personal" suite bit (XP Home Edition)
    std::string servicePack;         // e.g. "Service Pack 3"
    std::uint32_t editionType = 0;   // the product-information type that names the edition
};
std::string WindowsOsLabel(const TWinOsRecord& os);
// This system: the PRETTY_NAME of os-release, two blanks and the kernel release in brackets.
std::string LinuxOsLabel(const std::string& osReleaseText, const std::string& kernelRelease);

// "利用可能なメモリ:  1,234 / 5,678 (KB)" (UTF-8) from bytes.
std::string FormatMemoryText(std::uint64_t availableBytes, std::uint64_t totalBytes);
// "[12.3 %]".
std::string FormatMemoryPercent(std::uint64_t availableBytes, std::uint64_t totalBytes);

// The maker's pages the two links open.
inline constexpr const char* kMakerUrl = "https://www.kessa.example/";
inline constexpr const char* kProductUrl = "https://www.kessa.example/products/tovana/";
// Opens url with the desktop's handler, else with xdg-open. False when neither started.
bool OpenLink(const std::string& url);

class TVersionInfo : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 999;

    explicit TVersionInfo(QWidget* parent = nullptr);

    // Reads the memory figures again (the timer's tick).
    void UpdateMemory();

    QLabel* lblTitle = nullptr;
    QLabel* lblAppVersion = nullptr;
    QLabel* lblOSVersion = nullptr;
    QLabel* lblMemoryAvailable = nullptr;
    QLabel* lblMemoryAvailablePer = nullptr;
    QProgressBar* pgbarMemoryAvailable = nullptr;
    QLabel* lblURL = nullptr;
    QLabel* lblURLApp = nullptr;
    QPushButton* btnOK = nullptr;
    QTimer* tmrMemory = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace qv
