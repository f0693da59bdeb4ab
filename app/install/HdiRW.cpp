/*
 * Stores and reads back a small record of up to seven path entries, whose texts pass through a
 * reversible byte transform. Reading takes the file into memory, walks a bounds-checked cursor
 * over it and stops at the first defect with the code that names it. Writing first checks the
 * header and path lengths, then builds the file image in memory while noting where each piece
 * ends. The image goes to a temporary file that is renamed over the record, and a short write is
 * translated back into the piece it broke off in.
 */
#include "app/install/HdiRW.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <utility>
#include <vector>
#include <iterator>
#include <system_error>

#include "platform/tempfiles/TempFiles.h"

namespace qv {
namespace {

// A cursor over the file's bytes that never reads past the end.
class Reader {
public:
    explicit Reader(std::string data) : data_(std::move(data)) {}
    bool Take(std::size_t n, std::string& out) {
        // pos_ never passes data_.size(), so the subtraction cannot wrap. A refused take moves
        // nothing and leaves out as it was.
        if (data_.size() - pos_ < n) return false;
        out.assign(data_, pos_, n);
        pos_ += n;
        return true;
    }
    bool Byte(unsigned& out) {
        std::string b;
        if (!Take(1, b)) return false;
        out = static_cast<unsigned char>(b[0]);
        return true;
    }

private:
    std::string data_;
    std::size_t pos_ = 0;
};

}  // namespace

std::string EncodeHdiText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        // Example: 0x51 has its nibbles swapped to 0x15 and is inverted to 0xEA; the same steps
        // turn 0xEA into 0xAE and back into 0x51.
        c = static_cast<char>(~((b << 4) | (b >> 4)) & 0xFF);
    }
    return out;
}

std::string DecodeHdiText(std::string_view text) { return EncodeHdiText(text); }

int ReadHdiFile(THdiRecord& rec) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(rec.FileName, ec)) return HdiNoFile;
    std::ifstream in(rec.FileName, std::ios::binary);
    if (!in) return HdiNoFile;
    Reader r(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));

    unsigned headerLength = 0;
    std::string text;
    if (!r.Byte(headerLength)) return HdiNoHeaderLength;
    if (!r.Take(headerLength, text)) return HdiShortHeader;
    if (DecodeHdiText(text) != rec.Header) return HdiOtherProgram;

    unsigned count = 0;
    if (!r.Byte(count)) return HdiNoCount;
    rec.Count = static_cast<std::int32_t>(count);
    // Slots the file does not mention end up unused (PathLength -1). From here on a failed read
    // leaves rec partly filled, so its contents count only with HdiOk.
    for (THdiEntry& e : rec.Entries) e = THdiEntry();

    for (unsigned i = 0; i < count; ++i) {
        unsigned slot = 0;
        // The range check has to come before the slot is used as an array index. A repeated index
        // is accepted, and the later entry overwrites the earlier one.
        if (!r.Byte(slot) || slot >= kHdiSlotCount) return HdiBadIndex;
        THdiEntry& e = rec.Entries[slot];
        if (!r.Take(kHdiReservedBytes, text)) return HdiShortReserved;
        e.Reserved = DecodeHdiText(text);
        unsigned lo = 0, hi = 0;
        if (!r.Byte(lo) || !r.Byte(hi)) return HdiNoPathLength;
        // Low byte first: 0x04 then 0x01 gives 4 + 256 = 260, the longest path accepted below.
        const unsigned length = lo | hi << 8;
        e.PathLength = static_cast<std::int32_t>(length);
        e.Path.clear();
        if (length > 0) {
            if (length > kHdiMaxPathBytes || !r.Take(length, text)) return HdiBadPath;
            e.Path = DecodeHdiText(text);
        }
    }
    return HdiOk;
}

namespace {

// The file's bytes with, for each piece, where it ends and the result that names it.
struct Pieces {
    std::string bytes;
    std::vector<std::pair<std::size_t, int>> ends;
    void Add(std::string_view piece, int result) {
        bytes.append(piece);
        ends.emplace_back(bytes.size(), result);
    }
    // Finds the first piece that ends beyond the bytes written. With a 9-byte header the ends are
    // 1, 10, 11 and so on, so a write that stopped after 5 bytes reports HdiWriteHeader.
    int ResultAt(std::size_t written) const {
        for (const auto& [end, result] : ends)
            if (written < end) return result;
        return HdiWriteOk;
    }
};

}  // namespace

int WriteHdiFile(const THdiRecord& rec, bool mustExist) {
    std::error_code ec;
    if (mustExist && !std::filesystem::exists(rec.FileName, ec)) return HdiWriteNoFile;
    if (rec.Header.size() > 255) return HdiWriteHeader;
    for (const THdiEntry& e : rec.Entries)
        if (e.PathLength > 0 && (static_cast<std::size_t>(e.PathLength) > kHdiMaxPathBytes ||
                                 static_cast<std::size_t>(e.PathLength) > e.Path.size()))
            return HdiWritePath;

    Pieces p;
    p.Add(std::string(1, static_cast<char>(rec.Header.size())), HdiWriteHeaderLength);
    p.Add(EncodeHdiText(rec.Header), HdiWriteHeader);
    // Stored as the caller gave it, not counted here. The reader loops by this byte: too high and
    // it runs off the end, too low and the last slots are lost.
    p.Add(std::string(1, static_cast<char>(rec.Count & 0xFF)), HdiWriteCount);
    for (std::size_t slot = 0; slot < kHdiSlotCount; ++slot) {
        const THdiEntry& e = rec.Entries[slot];
        if (e.PathLength < 0) continue;
        p.Add(std::string(1, static_cast<char>(slot)), HdiWriteIndex);
        std::string reserved = e.Reserved.substr(0, kHdiReservedBytes);
        // Padded before encoding, so the filler bytes stand in the file as 0xFF and decode back to
        // zero.
        reserved.resize(kHdiReservedBytes, '\0');
        p.Add(EncodeHdiText(reserved), HdiWriteReserved);
        const auto length = static_cast<unsigned>(e.PathLength);
        const char lengthBytes[2] = {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
        p.Add(std::string_view(lengthBytes, 2), HdiWritePathLength);
        if (length > 0) p.Add(EncodeHdiText(std::string_view(e.Path).substr(0, length)), HdiWritePath);
    }

    // Written beside the record and put in its place in one step, so that a failure never leaves a
    // record that reads as another.
    std::filesystem::path temp;
    const int fd = tempfiles::CreateBeside(rec.FileName, temp, 0600);
    if (fd < 0) return HdiWriteHeaderLength;
    std::size_t written = 0;
    while (written < p.bytes.size()) {
        const ssize_t n = ::write(fd, p.bytes.data() + written, p.bytes.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // Synced before the rename, so that the record's name does not come to point at data that
    // never reached the disk.
    const bool synced = written == p.bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || ::rename(temp.c_str(), rec.FileName.c_str()) != 0) {
        ::unlink(temp.c_str());
        // When every byte was written but the sync or the rename failed, the last piece stands for
        // the failure.
        return written < p.bytes.size() ? p.ResultAt(written) : p.ends.back().second;
    }
    return HdiWriteOk;
}

}  // namespace qv
