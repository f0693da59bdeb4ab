/*
 * Reads and writes printer settings kept as a flat byte record, assembling numbers low byte first
 * whatever the host's byte order. The numeric accessors check that the field fits: a read outside
 * the record gives 0 and a write there does nothing. The two text fields have fixed sizes and are
 * padded with NULs. NewRecord fills a zeroed record through the same setters.
 */
#include "platform/printer/DevMode.h"

#include <algorithm>

#include "platform/text/Cp932.h"

namespace qv::devmode {
namespace {

// The sign test comes first because a negative offset would become a huge value in the unsigned
// sum.
bool Fits(const DevModeRecord& dm, int offset, int size) { return offset >= 0 && std::size_t(offset) + std::size_t(size) <= dm.size(); }

}  // namespace

std::uint16_t GetWord(const DevModeRecord& dm, int offset) {
    if (!Fits(dm, offset, 2)) return 0;
    return std::uint16_t(dm[offset] | (dm[offset + 1] << 8));
}

// Reinterprets the same 16 bits as signed, so a stored 0xFFFF reads as -1.
std::int16_t GetShort(const DevModeRecord& dm, int offset) { return std::int16_t(GetWord(dm, offset)); }

void SetShort(DevModeRecord& dm, int offset, std::int16_t value) {
    if (!Fits(dm, offset, 2)) return;
    const auto v = std::uint16_t(value);
    dm[offset] = std::uint8_t(v & 0xFF);
    dm[offset + 1] = std::uint8_t(v >> 8);
}

std::uint32_t GetDword(const DevModeRecord& dm, int offset) {
    if (!Fits(dm, offset, 4)) return 0;
    return std::uint32_t(dm[offset]) | std::uint32_t(dm[offset + 1]) << 8 | std::uint32_t(dm[offset + 2]) << 16 |
           std::uint32_t(dm[offset + 3]) << 24;
}

void SetDword(DevModeRecord& dm, int offset, std::uint32_t value) {
    if (!Fits(dm, offset, 4)) return;
    // Lowest byte first: 0x00010203 is stored as 03 02 01 00.
    for (int i = 0; i < 4; ++i) dm[offset + i] = std::uint8_t(value >> (8 * i));
}

std::string DeviceName(const DevModeRecord& dm) {
    std::string name;
    // Stops at the first NUL, the field's end or the record's end, so an unterminated name is
    // still returned, unlike an unterminated private folder.
    for (int i = 0; i < kDeviceNameSize && std::size_t(i) < dm.size() && dm[i] != 0; ++i) name.push_back(char(dm[i]));
    return name;
}

void SetDeviceName(DevModeRecord& dm, const std::string& name) {
    if (!Fits(dm, kDeviceName, kDeviceNameSize)) return;
    // One byte of the field is held back for the terminating NUL.
    const std::string cut = cp932::CutBytes(name, kDeviceNameSize - 1);
    // Clearing the whole field first keeps the tail of a longer old name from surviving behind the
    // new one.
    std::fill(dm.begin(), dm.begin() + kDeviceNameSize, std::uint8_t(0));
    std::copy(cut.begin(), cut.end(), dm.begin());
}

std::string PrivateFolder(const DevModeRecord& dm) {
    std::string folder;
    for (int i = kPrivateFolder; i < kPrivateFolder + kPrivateFolderSize && std::size_t(i) < dm.size() && dm[i] != 0; ++i)
        folder.push_back(char(dm[i]));
    // A folder without its terminating NUL within the field is damaged.
    if (int(folder.size()) >= kPrivateFolderSize) return {};
    return folder;
}

void SetPrivateFolder(DevModeRecord& dm, const std::string& folder) {
    if (!Fits(dm, kPrivateFolder, kPrivateFolderSize)) return;
    std::fill(dm.begin() + kPrivateFolder, dm.begin() + kPrivateFolder + kPrivateFolderSize, std::uint8_t(0));
    // The field is already cleared here, so a folder that is too long or holds a NUL leaves it
    // empty instead of storing a shortened path that names another place.
    if (int(folder.size()) >= kPrivateFolderSize || folder.find('\0') != std::string::npos) return;
    std::copy(folder.begin(), folder.end(), dm.begin() + kPrivateFolder);
}

DevModeRecord NewRecord(const std::string& deviceName, std::uint16_t driverVersion) {
    DevModeRecord dm(kRecordSize, 0);
    SetDeviceName(dm, deviceName);
    SetShort(dm, kSpecVersion, std::int16_t(kSpecVersionValue));
    SetShort(dm, kDriverVersion, std::int16_t(driverVersion));
    // The public and private lengths are recorded separately, because the driver's own data is
    // found by skipping the public part.
    SetShort(dm, kSize, kPublicSize);
    SetShort(dm, kDriverExtra, kPrivateSize);
    SetDword(dm, kFields, DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_COLLATE);
    SetShort(dm, kOrientation, DMORIENT_PORTRAIT);
    // The scale is a percentage, so 100 means actual size.
    SetShort(dm, kScale, 100);
    SetShort(dm, kCopies, 1);
    SetShort(dm, kCollate, 1);
    return dm;
}

}  // namespace qv::devmode
