// The install record Quvarn215.hdi: remembers that the directory data were copied to the disk.
//
// File format (little-endian; every text byte b is stored as NOT((b << 4) | (b >> 4)), kept to
// 8 bits: nibbles swapped and all bits inverted, a transform that is its own inverse):
//
//   offset  size  content
//   0       1     L: length of the header text
//   1       L     header text (the program name "Quvarn215", so L = 9)
//   1+L     1     N: number of entries
//   then N entries:
//   +0      1     slot index, 0..6
//   +1      18    reserved text
//   +19     2     P: path length, unsigned
//   +21     P     path (absent when P = 0): the folder holding Dt00/, in the file system's bytes
//
// There is no signature or checksum beyond the header text, so the reader trusts nothing: every
// defect gives a result code, and an entry can only ever fill one of the seven slots.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

inline constexpr const char* kHdiFileName = "Quvarn215.hdi";
inline constexpr std::size_t kHdiSlotCount = 7;
inline constexpr std::size_t kHdiReservedBytes = 18;
inline constexpr std::size_t kHdiMaxPathBytes = 260;

struct THdiEntry {
    std::string Reserved;         // 18 bytes, carried through unchanged
    std::int32_t PathLength = -1;  // -1 unused; 0 used without a path; above 0 the length of Path
    std::string Path;
};

struct THdiRecord {
    std::filesystem::path FileName;
    std::string Header;  // expected header before a read
    std::int32_t Count = 0;
    std::array<THdiEntry, kHdiSlotCount> Entries;
};

// Results of ReadHdiFile.
enum HdiReadResult : int {
    HdiOk = 0,
    HdiNoFile = 1,
    HdiNoHeaderLength = 2,
    HdiShortHeader = 3,
    HdiOtherProgram = 4,
    HdiNoCount = 5,
    HdiBadIndex = 6,      // the index byte is missing, or names no slot (above 6)
    HdiShortReserved = 7,
    HdiNoPathLength = 8,
    HdiBadPath = 9,       // the path is shorter than announced, or longer than a path can be
};

// Reads rec.FileName, expecting rec.Header; fills rec in place and returns a HdiReadResult.
int ReadHdiFile(THdiRecord& rec);

// Results of WriteHdiFile: 1 the file must exist and does not; 2-8 the first piece that could not
// be written whole (the file then keeps what it held before).
enum HdiWriteResult : int {
    HdiWriteOk = 0,
    HdiWriteNoFile = 1,
    HdiWriteHeaderLength = 2,
    HdiWriteHeader = 3,
    HdiWriteCount = 4,
    HdiWriteIndex = 5,
    HdiWriteReserved = 6,
    HdiWritePathLength = 7,
    HdiWritePath = 8,
};

// Writes rec to rec.FileName whole, replacing the file at once. Slots with PathLength >= 0 are
// written in slot order; the caller keeps Count equal to their number. A reserved text is cut or
// zero-padded to 18 bytes. A record the reader would refuse (a header over 255 bytes, a path over
// 260 bytes or shorter than its PathLength) is not written: 3 or 8.
int WriteHdiFile(const THdiRecord& rec, bool mustExist);
inline int SaveHdiFile(const THdiRecord& rec) { return WriteHdiFile(rec, false); }

std::string EncodeHdiText(std::string_view text);
std::string DecodeHdiText(std::string_view text);

}  // namespace qv
