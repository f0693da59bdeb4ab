// The QR map: the stored and typed sizes, the link, and the symbol drawn in memory.
#include <gtest/gtest.h>

#include "entry/QRMap.h"

namespace qv {
namespace {

TEST(QRMapSize, StoredAndTypedSizes) {
    const std::pair<int, int> stored[] = {{0, 3}, {6, 3}, {-1, 3}, {1, 1}, {5, 5}};
    for (auto [value, size] : stored) EXPECT_EQ(NormalizeQRSize(value), size) << value;
    const std::pair<const char*, int> typed[] = {{"7", 2}, {"a", 2}, {"", 2}, {"0", 2}, {"4", 4}, {"1a", 2}};
    for (auto [text, size] : typed) EXPECT_EQ(SizeFromText(QString::fromUtf8(text), 2), size) << text;
}

TEST(QRMapSymbol, LinkAndImageGrowWithTheSize) {
    EXPECT_EQ(QRMapLink(QString::fromUtf8(" ab cd "), "m.example"), "http://m.example/link.cgi?W=D&ZM=11&ADDR=ab+cd");
    // 27 bytes need version 3 at level M: 29 modules and a quiet zone of 4 each side.
    const std::string link = "http://m.example/link.cgi?A";
    const QImage one = QRSymbolImage(link, 1);
    const QImage three = QRSymbolImage(link, 3);
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(one.width(), 29 + 8);
    EXPECT_EQ(three.width(), 3 * (29 + 8));
    EXPECT_EQ(one.pixelColor(4, 4), QColor(Qt::black));  // the corner of the finder pattern
    EXPECT_EQ(one.pixelColor(0, 0), QColor(Qt::white));
}

}  // namespace
}  // namespace qv
