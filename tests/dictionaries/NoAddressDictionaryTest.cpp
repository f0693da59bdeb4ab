// The message of the windows that need the address dictionaries when they are not installed: it
// names the packages the machine lacks to build them, and only those.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dictionaries/NoAddressDictionary.h"

namespace qv {
namespace {

// Runs the package check against made-up machines, with two lambdas standing in for the package
// and command lookups, and feeds the resulting list into the message text. Each case thus checks
// both the list, order included, and the wording built from it.
TEST(NoAddressDictionary, NamesOnlyThePackagesTheMachineLacks) {
    const struct {
        const char* name;
        std::set<std::string> installed, commands;
        std::vector<std::string> missing;
    } cases[] = {
        {"a fresh machine", {}, {}, {"mecab-ipadic", "mecab-ipadic-utf8", "libmecab-dev", "npm"}},
        {"npm from Debian", {"npm"}, {"npm"}, {"mecab-ipadic", "mecab-ipadic-utf8", "libmecab-dev"}},
        {"an npm of its own", {}, {"npm"}, {"mecab-ipadic", "mecab-ipadic-utf8", "libmecab-dev"}},
        {"MeCab without its UTF-8 dictionary", {"mecab-ipadic", "libmecab-dev"}, {"npm"}, {"mecab-ipadic-utf8"}},
        {"everything", {"mecab-ipadic", "mecab-ipadic-utf8", "libmecab-dev"}, {"npm"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AddressMasterPackageCheck check;
        // Both lambdas hold c by reference, so check must not outlive this pass of the loop.
        check.installed = [&](const std::string& p) { return c.installed.count(p) > 0; };
        check.found = [&](const std::string& p) { return c.commands.count(p) > 0; };
        const std::vector<std::string> missing = MissingAddressMasterPackages(check);
        EXPECT_EQ(missing, c.missing);
        const std::string text = NoAddressDictionaryText(missing);
        EXPECT_EQ(text.rfind("住所辞書がインストールされていません。", 0), 0u);
        EXPECT_NE(text.find("./run.sh"), std::string::npos);
        std::string listed;
        // Rebuilds the list as the message prints it: two missing packages a and b give （a、b, and
        // the closing bracket is added in the search below.
        for (const std::string& m : missing) listed += (listed.empty() ? "（" : "、") + m;
        if (!missing.empty()) EXPECT_NE(text.find(listed + "）"), std::string::npos) << text;
        // The command decides here: npm goes unnamed once it is found, even when no package of
        // that name is installed.
        EXPECT_EQ(text.find("npm") != std::string::npos, c.commands.count("npm") == 0) << text;
        EXPECT_EQ(text.find("足りないパッケージ") != std::string::npos, !missing.empty()) << text;
    }
}

}  // namespace
}  // namespace qv
