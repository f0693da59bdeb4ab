// The stored password form: typed text is trimmed, compared in constant form, and anything that
// is not exactly the stored form matches nothing.
#include <gtest/gtest.h>

#include "platform/PasswordCheck.h"

namespace qv::password {
namespace {

// The count is spelled out as 1000 in the stored forms below, so both change together; a count
// with another number of digits would also move the offsets 19 and 52.
constexpr int kFast = 1000;

TEST(PasswordCheck, TrimmedTextMatchesAndOtherTextDoesNot) {
    const std::string stored = Hash("  secret\t", kFast);
    ASSERT_TRUE(IsWellFormed(stored)) << stored;
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$1000$", 0), 0u);
    EXPECT_TRUE(Verify("secret", stored));
    EXPECT_TRUE(Verify(" secret \r\n", stored));
    EXPECT_FALSE(Verify("Secret", stored));
    EXPECT_FALSE(Verify("secre", stored));
    EXPECT_FALSE(Verify("", stored));
    EXPECT_NE(Hash("secret", kFast), Hash("secret", kFast)) << "every hash has its own salt";
}

TEST(PasswordCheck, MalformedStoredFormsMatchNothing) {
    const std::string good = Hash("pw", kFast);
    // The prefix "pbkdf2-sha256$1000$" takes 13 + 1 + 4 + 1 = 19 characters, the salt the next 32,
    // a "$" stands at 51 and the hash runs from 52 to the end.
    const std::string salt = good.substr(19, 32);
    const std::string hash = good.substr(52);
    // Put together again, the parts must still match, so that the cases built from them fail by
    // their own defect and not by a wrong cut.
    ASSERT_TRUE(Verify("pw", "pbkdf2-sha256$1000$" + salt + "$" + hash));
    const std::string cases[] = {
        "",
        "pw",
        "pbkdf2-sha1$1000$" + salt + "$" + hash,
        "pbkdf2-sha256$0$" + salt + "$" + hash,
        "pbkdf2-sha256$01000$" + salt + "$" + hash,
        "pbkdf2-sha256$-1000$" + salt + "$" + hash,
        "pbkdf2-sha256$10000001$" + salt + "$" + hash,
        "pbkdf2-sha256$1000$" + salt.substr(2) + "$" + hash,
        "pbkdf2-sha256$1000$" + salt + "$" + hash.substr(2),
        "pbkdf2-sha256$1000$" + salt + "$" + hash + "$",
        "pbkdf2-sha256$1000$" + salt + "$" + hash + "00",
        "pbkdf2-sha256$1000$" + salt + hash,
        "pbkdf2-sha256$1000$" + std::string(32, 'G') + "$" + hash,
    };
    for (const std::string& stored : cases) {
        EXPECT_FALSE(IsWellFormed(stored)) << stored;
        EXPECT_FALSE(Verify("pw", stored)) << stored;
    }
}

TEST(PasswordCheck, IterationsOutOfRangeGiveNoHash) {
    EXPECT_EQ(Hash("pw", 0), "");
    // One above the limit is the nearest refused count. The empty result is itself malformed, as
    // the first case above shows.
    EXPECT_EQ(Hash("pw", kMaxIterations + 1), "");
}

}  // namespace
}  // namespace qv::password
