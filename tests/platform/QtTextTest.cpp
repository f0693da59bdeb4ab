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
    // A path's bytes are UTF-8, whatever the locale.
    EXPECT_EQ(qv::PathToCp932(std::filesystem::path("/tmp/日本😀.txt")), "/tmp/\x93\xfa\x96\x7b?.txt");
}

TEST(QtText, CutToCp932BytesNeverSplitsACharacter) {
    struct Case { const char* text; std::size_t maxBytes; const char* expected; };
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"日本語", 5, "日本"},       // two bytes each: the third would need 6
        {"aｱ日", 4, "aｱ日"},         // half-width katakana takes one byte
        {"aｱ日", 3, "aｱ"},
        {"a😀b", 2, "a😀"},           // a character CP932 lacks counts as its one '?'
        {"日本", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::CutToCp932Bytes(QString::fromUtf8(c.text), c.maxBytes), QString::fromUtf8(c.expected))
            << c.text << " / " << c.maxBytes;
}
