// The install record reader: the byte transform, and a result code for every defect.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/install/HdiRW.h"
#include "platform/testing/TempDir.h"

namespace qv {
namespace {

// The stored byte is the plain one with its two nibbles exchanged and each bit flipped: 0x12
// becomes 0x21, then 0xDE. A byte whose nibbles are each other's complement, such as 0x0F or 0x1E,
// is stored unchanged.
TEST(HdiText, TransformSwapsNibblesAndInverts) {
    const struct {
        std::uint8_t plain, stored;
    } cases[] = {{0x00, 0xFF}, {0x12, 0xDE}, {0x51, 0xEA}, {0x0F, 0x0F}, {0x1E, 0x1E}, {0xF0, 0xF0}, {0x30, 0xFC}};
    for (const auto& c : cases) {
        const std::string plain(1, static_cast<char>(c.plain));
        const std::string stored = EncodeHdiText(plain);
        EXPECT_EQ(static_cast<std::uint8_t>(stored[0]), c.stored) << int(c.plain);
        EXPECT_EQ(DecodeHdiText(stored), plain);
    }
    // The round trip has to hold for all 256 values, because paths and headers may contain bytes
    // above 0x7F.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(DecodeHdiText(EncodeHdiText(one)), one);
    }
}

// The bytes of a record: header, count, then entries (index, reserved, path).
struct Entry {
    int index;
    std::string path;
    // The defaults describe a well-formed entry. A case lowers one of these sizes to end the file
    // inside that field, and the fields after it are then set to 0 bytes.
    int reservedBytes = 18;
    int lengthBytes = 2;
    int pathBytes = -1;  // bytes of the path actually written; -1 = all
    int announced = -1;  // path length announced; -1 = the path's length
};

// Only the header, the reserved block and the path go through the transform; the header length,
// count, index and path length are written plain.
std::string Record(std::string header, int count, const std::vector<Entry>& entries) {
    std::string out;
    out.push_back(static_cast<char>(header.size()));
    out += EncodeHdiText(header);
    out.push_back(static_cast<char>(count));
    for (const Entry& e : entries) {
        out.push_back(static_cast<char>(e.index));
        out += EncodeHdiText(std::string(e.reservedBytes, 'R'));
        const int announced = e.announced >= 0 ? e.announced : static_cast<int>(e.path.size());
        // The low byte comes first: a path of 261 bytes is announced as 05 01.
        const char length[2] = {static_cast<char>(announced & 0xFF), static_cast<char>(announced >> 8)};
        out.append(length, e.lengthBytes);
        out += EncodeHdiText(e.pathBytes >= 0 ? e.path.substr(0, e.pathBytes) : e.path);
    }
    return out;
}

TEST(HdiRead, ResultForEveryDefect) {
    TempDir dir;
    // This record takes 32 bytes: 1 for the header length, 9 of header, 1 count, 1 index, 18
    // reserved and 2 of path length. So its first 5 bytes end inside the header, and its first 10
    // end just before the count.
    const std::string good = Record("Quvarn215", 1, {{0, ""}});
    struct Case {
        const char* what;
        std::string bytes;
        int result;
    };
    const Case cases[] = {
        {"written by the program", good, HdiOk},
        {"path in slot 0", Record("Quvarn215", 1, {{0, "/opt/data"}}), HdiOk},
        {"empty file", "", HdiNoHeaderLength},
        {"header cut short", good.substr(0, 5), HdiShortHeader},
        {"header of another letter case", Record("quvarn215", 1, {{0, ""}}), HdiOtherProgram},
        {"another program", Record("Other", 1, {{0, ""}}), HdiOtherProgram},
        {"no count", good.substr(0, 10), HdiNoCount},
        {"two announced, one there", Record("Quvarn215", 2, {{0, ""}}), HdiBadIndex},
        {"slot index 7", Record("Quvarn215", 1, {{7, ""}}), HdiBadIndex},
        {"slot index 255", Record("Quvarn215", 1, {{255, ""}}), HdiBadIndex},
        {"reserved cut short", Record("Quvarn215", 1, {{0, "", 17, 0}}), HdiShortReserved},
        {"one byte of the path length", Record("Quvarn215", 1, {{0, "", 18, 1}}), HdiNoPathLength},
        {"path cut short", Record("Quvarn215", 1, {{0, "/opt/data", 18, 2, 4}}), HdiBadPath},
        {"path longer than a path can be", Record("Quvarn215", 1, {{0, std::string(261, 'p')}}), HdiBadPath},
        {"path length says more than the file has", Record("Quvarn215", 1, {{0, "", 18, 2, 0, 65535}}),
         HdiBadPath},
    };
    // The file name is the same each time, so a result depends on the bytes and on the header
    // expected in rec, which is compared case-sensitively.
    for (const Case& c : cases) {
        THdiRecord rec;
        rec.FileName = dir.WriteFile("Quvarn215.hdi", c.bytes);
        rec.Header = "Quvarn215";
        EXPECT_EQ(ReadHdiFile(rec), c.result) << c.what;
    }

    THdiRecord missing;
    missing.FileName = dir.path() / "none.hdi";
    missing.Header = "Quvarn215";
    EXPECT_EQ(ReadHdiFile(missing), HdiNoFile);
}

TEST(HdiRead, FillsTheSlotsItNames) {
    TempDir dir;
    THdiRecord rec;
    rec.FileName = dir.WriteFile("Quvarn215.hdi", Record("Quvarn215", 2, {{0, ""}, {3, "/srv/phone"}}));
    rec.Header = "Quvarn215";
    ASSERT_EQ(ReadHdiFile(rec), HdiOk);
    EXPECT_EQ(rec.Count, 2);
    EXPECT_EQ(rec.Entries[0].PathLength, 0);
    EXPECT_EQ(rec.Entries[0].Reserved, std::string(18, 'R'));
    EXPECT_EQ(rec.Entries[3].PathLength, 10);
    EXPECT_EQ(rec.Entries[3].Path, "/srv/phone");
    // A slot the record doesn't name keeps -1, which sets it apart from slot 0, named with an
    // empty path and so of length 0.
    for (int unused : {1, 2, 4, 5, 6}) EXPECT_EQ(rec.Entries[unused].PathLength, -1) << unused;
}

}  // namespace
}  // namespace qv
