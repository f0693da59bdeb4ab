// The web search: its two encodings and the addresses of the four services.
#include <gtest/gtest.h>

#include <string>

#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"
#include "entry/WebSch.h"

namespace qv {
namespace {

// The form encoding works on Shift_JIS bytes: a space becomes a plus, letters, digits and - _ . *
// @ stay, and other bytes are escaped. The UTF-8 one escapes every byte, even plain letters. So 田,
// 93 63 in Shift_JIS, gives %93c in the first and three escapes in the second.
TEST(WebSearchEncoding, SjisFormAndUtf8Every) {
    struct Case {
        const char* text;
        const char* sjisForm;
        const char* utf8Every;
    };
    const Case cases[] = {
        {"ab cd", "ab+cd", "%61%62%20%63%64"},
        {"A-z_0.9*@", "A-z_0.9*@", "%41%2D%7A%5F%30%2E%39%2A%40"},
        {"a&b=c", "a%26b%3Dc", "%61%26%62%3D%63"},
        {"山田", "%8ER%93c", "%E5%B1%B1%E7%94%B0"},  // 山 is 8E 52: its second byte is the letter R
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(EncodeSjisForm(ToCp932(text)), c.sjisForm) << c.text;
        EXPECT_EQ(EncodeUtf8Every(text), c.utf8Every) << c.text;
    }
}

// The engine number is the index into Hosts. The spaces around the text are dropped before
// encoding, and only engine 3 takes the UTF-8 form.
TEST(WebSearchUrl, TheFourServices) {
    TWebSearchHosts hosts;
    hosts.Hosts = {"g.example", "y.example", "e.example", "i.example"};
    hosts.PartnerCode = "PC";
    const std::string expected[] = {
        "http://g.example/web.jsp?from=PC&PT=PC&IE=SJIS&MT=ab+cd",
        "http://y.example/search?ei=SJIS&p=ab+cd",
        "http://e.example/search.gw?target=combined&look=excite_jp&lang=jp&search=ab+cd",
        "http://i.example/Web?col=OW&svx=101102&qt=%61%62%20%63%64",
    };
    for (int engine = 0; engine < 4; ++engine)
        EXPECT_EQ(WebSearchUrl(engine, QString::fromUtf8("  ab cd "), hosts), expected[engine]) << engine;
    // Numbers just outside 0 to 3 give an empty address.
    EXPECT_EQ(WebSearchUrl(4, QString::fromUtf8("ab"), hosts), "");
    EXPECT_EQ(WebSearchUrl(-1, QString::fromUtf8("ab"), hosts), "");
}

}  // namespace
}  // namespace qv
