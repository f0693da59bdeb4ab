// The metafile subset of the picture masks: every shipped mask reads back as written, anything
// outside the subset gives no picture, and damaged files never read past their end (ASan).
#include <random>

#include <gtest/gtest.h>

#include "platform/stream/Emf.h"
#include "tools/masks/MaskShapes.h"

namespace {

using namespace qv;
using namespace qv::emf;

std::string EmfDword(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

TEST(Emf, EveryMaskReadsBackAsWritten) {
    const auto shapes = MaskShapes();
    // Stops here on a wrong count, as the loop below would simply check fewer or more masks.
    ASSERT_EQ(shapes.size(), std::size_t(kMaskCount));
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const std::string file = WriteEmf(shapes[i]);
        EXPECT_EQ(file.substr(40, 4), " EMF");
        // The metafile header keeps the length of the whole file at byte 48, so the writer has to
        // know it by the time the file is complete.
        EXPECT_EQ(EmfDword(std::uint32_t(file.size())), file.substr(48, 4));
        const auto back = ReadEmf(file);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, shapes[i]);
    }
}

TEST(Emf, OutsideTheSubsetGivesNoPicture) {
    const std::string good = WriteEmf(MaskShapes()[0]);
    // The end record takes the last 20 bytes. New records are put in before it, so that they are
    // met before the file ends.
    const std::size_t eof = good.size() - 20;
    const std::string textColour = EmfDword(24) + EmfDword(12) + EmfDword(0);  // EMR_SETTEXTCOLOR
    // Each record starts with its type and its size in bytes, these eight included: 12, 16 and 24
    // for the three built here.
    const std::string lineTo = EmfDword(54) + EmfDword(16) + EmfDword(1) + EmfDword(1);
    const std::string fillPath = EmfDword(62) + EmfDword(24) + std::string(16, '\0');
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"another record", good.substr(0, eof) + textColour + good.substr(eof)},
        {"a line outside a path", good.substr(0, eof) + lineTo + good.substr(eof)},
        {"a fill without a path", good.substr(0, eof) + fillPath + good.substr(eof)},
        {"no end record", good.substr(0, eof)},
        {"a record size not a multiple of 4", good.substr(0, 92) + EmfDword(13) + good.substr(96)},
        {"no signature", good.substr(0, 40) + "WMF " + good.substr(44)},
        {"empty", ""},
    };
    for (const Case& c : cases) EXPECT_FALSE(ReadEmf(c.file).has_value()) << c.what;
    // The unchanged file is read, so a refusal above comes from the change made in that case.
    EXPECT_TRUE(ReadEmf(good).has_value());
}

TEST(DamagedMetafiles, NeverReadPastTheEnd) {
    std::mt19937 random(11);
    int read = 0;
    for (const Picture& shape : MaskShapes()) {
        const std::string seed = WriteEmf(shape);
        for (std::size_t cut = 0; cut < seed.size(); ++cut) {
            const std::vector<char> bytes(seed.begin(), seed.begin() + std::ptrdiff_t(cut));
            // Unlike the bitmap test, every cut must be refused, even one that loses a single
            // byte.
            EXPECT_FALSE(ReadEmf(std::string_view(bytes.data(), bytes.size())).has_value());
        }
        for (int round = 0; round < 1000; ++round) {
            std::string m = seed;
            for (int k = 0; k < 2; ++k) m[random() % m.size()] = char(random());
            if (round % 5 == 0) {  // a count or size set to its end
                // A place on a 4-byte boundary with room for four bytes: 100 bytes have 25 such
                // places, the last at 96.
                const std::size_t at = (random() % (m.size() / 4)) * 4;
                // Rounds ending in 5 write 0x7FFFFFFF, those ending in 0 write 0xFFFFFFFC. The
                // latter is a multiple of 4, so as a record size it gets past a check of the
                // alignment and has to be stopped by its magnitude.
                m.replace(at, 4, EmfDword(round % 10 ? 0x7FFFFFFF : 0xFFFFFFFC));
            }
            const std::vector<char> bytes(m.begin(), m.end());
            read += ReadEmf(std::string_view(bytes.data(), bytes.size())).has_value();
        }
    }
    // At least one altered file must still be read, or the rounds would only have tried refusals.
    EXPECT_GT(read, 0);
}

}  // namespace
