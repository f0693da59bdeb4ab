// The layout byte streams: golden bytes, every cut of a valid stream, damaged lengths and the
// data-format record. Runs in the sanitizer build as well.
#include <gtest/gtest.h>

#include "platform/stream/DataFormSetting.h"
#include "platform/stream/LayoutStream.h"

namespace {

using namespace qv;

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Taken as unsigned, since a negative char shifted right would index before the digits.
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(LayoutStream, GoldenBytes) {
    const struct {
        const char* name;
        void (*write)(StreamWriter&);
        // Strings are a 4-byte length, low byte first, then the complement of each byte: 'a' is
        // 0x61 and becomes 9E. Wide strings count UTF-16 units, not bytes: あ is 0x3042, its
        // complement 0xCFBD, stored as BD CF.
        const char* hex;
    } cases[] = {
        {"ANSI abc", [](StreamWriter& w) { w.InvertedString("abc"); }, "03 00 00 00 9E 9D 9C"},
        {"empty ANSI", [](StreamWriter& w) { w.InvertedString(""); }, "00 00 00 00"},
        {"empty wide", [](StreamWriter& w) { w.InvertedWideString(u""); }, "00 00 00 00"},
        {"wide あ", [](StreamWriter& w) { w.InvertedWideString(u"あA"); }, "02 00 00 00 BD CF BE FF"},
        {"int32 -2", [](StreamWriter& w) { w.Int32(-2); }, "FE FF FF FF"},
        {"colour BGR", [](StreamWriter& w) { w.Color(0x00123456); }, "56 34 12 00"},
        {"rect", [](StreamWriter& w) { w.Rect({1, 2, 3, 4}); }, "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00"},
    };
    for (const auto& c : cases) {
        TStream s;
        StreamWriter w(s);
        c.write(w);
        EXPECT_EQ(Hex(s.Bytes()), c.hex) << c.name;
    }
}

// One of everything the reader offers.
std::string Sample() {
    TStream s;
    StreamWriter w(s);
    // ReadAll must take the fields in exactly this order, as the stream holds values without tags
    // and a changed order would read one field's bytes as another's.
    w.Rect({10, 20, 30, 40});
    w.Byte(1);
    // Written as CP932 bytes, since a plain literal would carry the source file's UTF-8.
    w.InvertedString("\x93\x8C\x8B\x9E");  // 東京
    w.Color(0xFF00);
    w.InvertedWideString(u"山田　太郎");
    w.Record("0123456789", 10);
    return s.Bytes();
}

struct Read {
    TRect rect;
    int visible;
    std::string ansi;
    TColor color;
    std::u16string wide;
    std::string record;
};

Read ReadAll(TStream& s) {
    // The name given here is the one every error must carry; the cut test looks for it in the
    // message.
    StreamReader r(s, "テスト枠");
    Read out;
    out.rect = r.Rect("位置");
    out.visible = r.Byte("表示");
    out.ansi = r.InvertedString("文字列");
    out.color = r.Color("色");
    out.wide = r.InvertedWideString("ワイド文字列");
    out.record = r.Bytes(10, "レコード");
    return out;
}

TEST(LayoutStream, RoundTrip) {
    TStream s(Sample());
    const Read r = ReadAll(s);
    EXPECT_EQ(r.rect, (TRect{10, 20, 30, 40}));
    EXPECT_EQ(r.visible, 1);
    EXPECT_EQ(r.ansi, "\x93\x8C\x8B\x9E");
    EXPECT_EQ(r.color, 0xFF00u);
    EXPECT_EQ(r.wide, u"山田　太郎");
    EXPECT_EQ(r.record, "0123456789");
    // Nothing left over means that reader and writer agree on the size of every field.
    EXPECT_EQ(s.Left(), 0u);
}

TEST(LayoutStream, EveryCutThrowsNamingTheField) {
    const std::string whole = Sample();
    // Starts with the empty stream and stops one byte short of the whole, so each field is cut at
    // its start and inside.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        TStream s(whole.substr(0, n));
        try {
            ReadAll(s);
            ADD_FAILURE() << "cut at " << n << " was read whole";
        } catch (const LayoutStreamError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("テスト枠"), std::string::npos) << what;
            // A failed read must not leave the position beyond the bytes there are.
            EXPECT_LE(s.Position(), n);
        }
    }
}

TEST(LayoutStream, LengthsBeyondTheStreamAreRefusedBeforeAllocating) {
    const struct {
        const char* name;
        // FF FF FF FF is -1 as a signed length. A wide length is doubled to get bytes, so
        // 0x80000000 would become 0 in 32 bits and pass for an empty string. Two units need 4
        // bytes where only 2 follow.
        std::string bytes;
        bool wide;
    } cases[] = {
        {"huge ANSI length", std::string("\xFF\xFF\xFF\x7F", 4), false},
        {"negative ANSI length", std::string("\xFF\xFF\xFF\xFF", 4), false},
        {"huge wide length", std::string("\xFF\xFF\xFF\x7F", 4), true},
        {"wide length one unit too long", std::string("\x02\x00\x00\x00\x00\x00", 6), true},
        {"negative wide length", std::string("\x00\x00\x00\x80", 4), true},
    };
    for (const auto& c : cases) {
        TStream s(c.bytes);
        StreamReader r(s, "テスト枠");
        if (c.wide) EXPECT_THROW(r.InvertedWideString("名前"), LayoutStreamError) << c.name;
        else EXPECT_THROW(r.InvertedString("名前"), LayoutStreamError) << c.name;
    }
}

TEST(LayoutStream, MutatedStreamsReadOrThrow) {
    const std::string whole = Sample();
    for (std::size_t i = 0; i < whole.size(); ++i) {
        for (unsigned char v : {0x00, 0x7F, 0x80, 0xFF}) {
            std::string bad = whole;
            bad[i] = static_cast<char>(v);
            TStream s(bad);
            // Either outcome is fine, as a changed colour or character still reads. Any other
            // exception, such as a failed allocation, is not caught and fails the test.
            try {
                ReadAll(s);
            } catch (const LayoutStreamError&) {
            }
        }
    }
}

TEST(LayoutStream, WritingAgainOverwritesAndTruncates) {
    TStream s;
    StreamWriter w(s);
    w.InvertedString("longer text");
    s.SetPosition(0);
    w.InvertedString("ab");
    // The second write covers 6 of the first one's 15 bytes; without the cut the other 9 would
    // stay behind it.
    s.Truncate();
    EXPECT_EQ(Hex(s.Bytes()), "02 00 00 00 9E 9D");
}

TEST(DataFormSetting, FieldsAtTheirOffsetsAndUnknownBytesKept) {
    TDataFormSetting::Raw raw;
    // Neighbouring bytes differ, so a setter that writes one byte too far or at a wrong offset
    // changes something that the checks below can see.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 7 + 1);
    TDataFormSetting d(raw);
    d.SetCorpOmit(2);
    d.SetPosMark(0x01020304);
    d.SetDefHonor("\x97\x6C");  // 様
    d.SetAddressSize(5);
    d.SetCorpBreak(1);
    EXPECT_EQ(d.Bytes()[4], 2);
    // The mark is stored low byte first over bytes 8 to 11, so 0x01020304 has 4 at 8 and 1 at 11.
    EXPECT_EQ(d.Bytes()[8], 4);
    EXPECT_EQ(d.Bytes()[11], 1);
    // Byte 16 holds the length of the text and the text starts at 17, so two bytes end at 18.
    EXPECT_EQ(d.Bytes()[16], 2);
    EXPECT_EQ(d.Bytes()[17], 0x97);
    EXPECT_EQ(d.Bytes()[19], raw[19]);  // the tail after the text keeps its bytes
    EXPECT_EQ(d.Bytes()[60], 5);
    EXPECT_EQ(d.Bytes()[100], 1);
    for (std::size_t i = 101; i < 108; ++i) EXPECT_EQ(d.Bytes()[i], raw[i]);  // reserved
    EXPECT_EQ(d.DefHonor(), "\x97\x6C");
    EXPECT_EQ(d.PosMark(), 0x01020304);

    // Ten bytes at most, never half a double-byte character; a stored length above 10 reads 10.
    d.SetCorpHonor("\x8C\xE4\x92\x86\x8C\xE4\x92\x86\x8C\xE4\x92\x86");  // 御中御中御中
    EXPECT_EQ(d.CorpHonor().size(), 10u);
    // One single byte and five double-byte characters make 11 bytes. A cut at 10 would split the
    // last character, so it goes whole and 9 remain.
    d.SetPostHonor("a\x97\x6C\x97\x6C\x97\x6C\x97\x6C\x97\x6C");
    EXPECT_EQ(d.PostHonor().size(), 9u);
    // Puts an impossible length straight into the record, past the setter, as a damaged file could
    // hold it.
    d.Bytes()[49] = 200;
    EXPECT_EQ(d.SenderHonor().size(), 10u);

    TDataFormSetting copy(d.Bytes());
    EXPECT_EQ(copy, d);
}

}  // namespace
