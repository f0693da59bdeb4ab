// The device settings of one printer as a byte record in the shape of the system's DEVMODE (ANSI
// form): the fields the program reads and writes sit at their usual offsets, so a stored record
// keeps its meaning between runs; the backend's private part follows the public one. Every access
// is bounds-checked: a record read from a file may be shorter than the layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

using DevModeRecord = std::vector<std::uint8_t>;

namespace devmode {

// Offsets of the public part.
constexpr int kDeviceName = 0;  // 32 bytes, NUL-padded
constexpr int kDeviceNameSize = 32;
constexpr int kSpecVersion = 32;
constexpr int kDriverVersion = 34;
constexpr int kSize = 36;
constexpr int kDriverExtra = 38;
constexpr int kFields = 40;
constexpr int kOrientation = 44;
constexpr int kPaperSize = 46;
constexpr int kPaperLength = 48;
constexpr int kPaperWidth = 50;
constexpr int kScale = 52;
constexpr int kCopies = 54;
constexpr int kCollate = 68;
constexpr int kPublicSize = 156;
constexpr std::uint16_t kSpecVersionValue = 0x0401;

// The private part: the resolution the PDF printer renders at and the folder its last file went
// to (UTF-8, NUL-terminated).
constexpr int kPrivateDpiX = kPublicSize;
constexpr int kPrivateDpiY = kPublicSize + 4;
constexpr int kPrivateFolder = kPublicSize + 8;
constexpr int kPrivateFolderSize = 1024;
constexpr int kPrivateSize = 8 + kPrivateFolderSize;
constexpr int kRecordSize = kPublicSize + kPrivateSize;

// dmFields bits.
constexpr std::uint32_t DM_ORIENTATION = 0x1;
constexpr std::uint32_t DM_PAPERSIZE = 0x2;
constexpr std::uint32_t DM_PAPERLENGTH = 0x4;
constexpr std::uint32_t DM_PAPERWIDTH = 0x8;
constexpr std::uint32_t DM_SCALE = 0x10;
constexpr std::uint32_t DM_COPIES = 0x100;
constexpr std::uint32_t DM_COLLATE = 0x8000;

constexpr std::int16_t DMORIENT_PORTRAIT = 1;
constexpr std::int16_t DMORIENT_LANDSCAPE = 2;
constexpr std::int16_t DMPAPER_USER = 256;

// Little-endian fields; reads beyond the record give 0, writes beyond it are dropped.
std::int16_t GetShort(const DevModeRecord& dm, int offset);
std::uint16_t GetWord(const DevModeRecord& dm, int offset);
void SetShort(DevModeRecord& dm, int offset, std::int16_t value);
std::uint32_t GetDword(const DevModeRecord& dm, int offset);
void SetDword(DevModeRecord& dm, int offset, std::uint32_t value);

// dmDeviceName up to its first NUL (CP932 bytes).
std::string DeviceName(const DevModeRecord& dm);
// Stores the first 31 bytes of name (never half a double-byte character) and a NUL.
void SetDeviceName(DevModeRecord& dm, const std::string& name);
// The private folder (UTF-8); empty when not set.
std::string PrivateFolder(const DevModeRecord& dm);
void SetPrivateFolder(DevModeRecord& dm, const std::string& folder);  // too long: left empty

// A fresh record of the full layout: name, version, sizes, portrait, one copy, scale 100.
DevModeRecord NewRecord(const std::string& deviceName, std::uint16_t driverVersion);

}  // namespace devmode
}  // namespace qv
