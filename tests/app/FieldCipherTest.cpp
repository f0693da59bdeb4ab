/*
 * Checks the encryption of stored text fields from the bottom up: the AES-128 block cipher on
 * streams, the hex field text built on it, the choice of key, and the file that holds one
 * encrypted field. A field text is two hex digits for the plain length followed by the hex of
 * whole 16-byte blocks, and decryption uses that length to drop the zero filling. ProtectKey reads
 * the global settings, so its test resets them before and after.
 */
#include "app/shared/FieldCipher.h"

#include <sstream>

#include <gtest/gtest.h>

#include "app/shared/AppSubText.h"
#include "app/settings/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;

const std::string kKey = "3948kq210zdwhnsa";

std::string Bytes(std::string_view hex) { return HexToStr(hex).value(); }

TEST(FieldCipher, BlockCipherIsFips197Aes128) {
    // FIPS-197 Appendix C.1
    const std::string key = Bytes("000102030405060708090A0B0C0D0E0F");
    std::istringstream plain(Bytes("00112233445566778899AABBCCDDEEFF"));
    std::ostringstream cipher;
    EncryptStreamECB(plain, 0, key, cipher);
    EXPECT_EQ(StrToHex(cipher.str()), "69C4E0D86A7B0430D8CDB78070B4C55A");

    std::istringstream back(cipher.str());
    std::ostringstream out;
    DecryptStreamECB(back, 0, key, out);
    EXPECT_EQ(StrToHex(out.str()), "00112233445566778899AABBCCDDEEFF");
}

TEST(FieldCipher, StreamCountsAndSizes) {
    const std::string data(40, 'x');
    // The third number is the input rounded up to whole 16-byte blocks: 20 bytes need two blocks,
    // 32. In the first case the stream stands at 10, where 30 bytes are left and would give 32.
    // The expected 48 shows that a count of 0 goes back to the start and takes all 40.
    const struct {
        std::streamoff start;
        std::int64_t count;
        std::size_t written;
    } cases[] = {
        {10, 0, 48},   // 0: the whole stream from its start, last block zero-filled
        {0, 20, 32},
        {30, 20, 16},  // at most the bytes left
        {0, 16, 16},
        {40, 5, 0},
    };
    for (const auto& c : cases) {
        std::istringstream source(data);
        source.seekg(c.start);
        std::ostringstream dest;
        EncryptStreamECB(source, c.count, kKey, dest);
        EXPECT_EQ(dest.str().size(), c.written) << c.start << " " << c.count;
    }

    std::istringstream odd(std::string(17, 'x'));
    std::ostringstream dest;
    // Caught by hand instead of with EXPECT_THROW because the message text is compared too.
    try {
        DecryptStreamECB(odd, 0, kKey, dest);
        ADD_FAILURE() << "no error";
    } catch (const EAESError& e) {
        EXPECT_STREQ(e.what(), "Invalid buffer size for decryption");
    }
}

TEST(FieldCipher, FieldTextsRoundTripWithTheirLengths) {
    // hexLength is 2 + 32 per started block. 16 bytes fit one block and give 34, so a full block
    // gets no extra padding block, while 17 bytes need two and give 66.
    const struct {
        std::string plain;
        std::size_t hexLength;
        std::string readBack;
    } cases[] = {
        {"123456789018", 34, "123456789018"},
        {std::string(16, 'a'), 34, std::string(16, 'a')},
        {std::string(17, 'a'), 66, std::string(17, 'a')},
        {std::string(64, 'm'), 130, std::string(64, 'm')},
        {text::Sjis("秘密のメモ"), 34, text::Sjis("秘密のメモ")},
        // a blank at either end is not stored, so the memo reads back (it used to be unreadable)
        {" memo\t", 34, "memo"},
        {"   ", 0, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        const std::string hex = EncryptStr(c.plain, kKey);
        EXPECT_EQ(hex.size(), c.hexLength) << c.plain;
        EXPECT_EQ(DecryptStr(hex, kKey), c.readBack) << c.plain;
    }
    // The plain text has 12 bytes, hence 0C in front.
    EXPECT_EQ(EncryptStr("123456789018", kKey).substr(0, 2), "0C");
    EXPECT_EQ(EncryptStr("123456789018", kKey), EncryptStr("123456789018", kKey));  // ECB, no salt
}

TEST(FieldCipher, KeyIsFirstSixteenBytesZeroFilled) {
    // The explicit length of 16 keeps the zero bytes in the string; built from the literal alone,
    // it would end after "key".
    EXPECT_EQ(EncryptStr("abc", "key"), EncryptStr("abc", std::string("key\0\0\0\0\0\0\0\0\0\0\0\0\0", 16)));
    EXPECT_EQ(EncryptStr("abc", kKey + "ignored"), EncryptStr("abc", kKey));
}

TEST(FieldCipher, WrongKeyOrDamagedTextAbortsSilently) {
    const std::string hex = EncryptStr("123456789018", kKey);
    EXPECT_THROW(DecryptStr(hex, "another key 1234"), SilentAbort);
    EXPECT_THROW(DecryptStr("0CZZ", kKey), SilentAbort);
    // 30 hex digits are 15 bytes, one short of a block, so the cipher's own error comes through
    // here instead of SilentAbort.
    EXPECT_THROW(DecryptStr("0C" + hex.substr(2, 30), kKey), EAESError);  // not whole blocks
    std::string lengthChanged = hex;
    // Turns the length 0C into 0D. The blocks still decrypt to 12 characters, and the claimed 13
    // no longer fits them.
    lengthChanged[1] = 'D';
    EXPECT_THROW(DecryptStr(lengthChanged, kKey), SilentAbort);
    EXPECT_EQ(DecryptStr("  ", kKey), "");
}

TEST(FieldCipher, ProtectKeyIsTheSettingOrTheBuiltInKey) {
    ResetGlobals();
    G().gProtectKey.clear();
    EXPECT_EQ(ProtectKey(), "3948kq210zdwhnsa");
    G().gProtectKey = "0123456789abcdef";
    EXPECT_EQ(ProtectKey(), "0123456789abcdef");
    ResetGlobals();
    EXPECT_EQ(ProtectKey(), "3948kq210zdwhnsa");
}

TEST(MyNumberFile, ByteTransformAndFile) {
    EXPECT_EQ(ScrambleMyNumberFile("\x30"), "\xFC");
    EXPECT_EQ(UnscrambleMyNumberFile("\xFC"), "\x30");
    // Every byte value goes through once, so the round trip shows that no two values collide. The
    // counter is an int because an 8-bit one could never reach 256.
    const std::string all = [] {
        std::string s;
        for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
        return s;
    }();
    EXPECT_EQ(UnscrambleMyNumberFile(ScrambleMyNumberFile(all)), all);

    TempDir tmp;
    const auto file = tmp.path() / "Quvarn215.mnb";
    const std::string field = EncryptStr("123456789018", kKey);
    ASSERT_TRUE(SaveMyNumberFile(file, field));
    EXPECT_EQ(LoadMyNumberFile(file), field);
    EXPECT_EQ(std::filesystem::file_size(file), field.size());  // no header, no line end
    // Saving an empty field deletes the file, and loading a file that does not exist gives an
    // empty text, so both states read alike.
    ASSERT_TRUE(SaveMyNumberFile(file, ""));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(LoadMyNumberFile(file), "");
}

}  // namespace
