#include "QtText.h"

#include <gtest/gtest.h>

TEST(QtText, RoundTripsJapaneseAndRefusesWhatCp932Lacks) {
    const std::string cp932 = "\x93\xfa\x96\x7b\xb1";  // 日本 + half-width ｱ
    const QString q = qv::FromCp932(cp932);
    EXPECT_EQ(q, QString::fromUtf8("日本ｱ"));
    EXPECT_EQ(qv::ToCp932(q), cp932);

    std::string out;
    EXPECT_FALSE(qv::TryToCp932(QString::fromUtf8("😀"), out));
    EXPECT_EQ(qv::ToCp932(QString::fromUtf8("a😀")), "a?");
}
