// A small name data file for the name library, written at test time in the address master's
// format, and the built Tessaly.so beside it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "tests/support/TestFolders.h"

namespace qv::testing_support {

inline std::string BinFolder() { return test_folders::Program().string() + "/"; }

// Surnames サトウ (two), サトミ, スズキ; seven given names ハナコ, one ヒロシ, one long タロウザエモン;
// a given name too long for the 12-byte items.
inline std::string NameData() {
    return text::Sjis(
        "# Tessaly 1\n"
        "N\tM\tﾊﾅｺ\t花子\n"
        "N\tM\tﾊﾅｺ\t華子\n"
        "N\tM\tﾊﾅｺ\t英子\n"
        "N\tM\tﾊﾅｺ\t花代子\n"
        "N\tM\tﾊﾅｺ\t羽奈子\n"
        "N\tM\tﾊﾅｺ\t波奈子\n"
        "N\tM\tﾊﾅｺ\t葉菜子\n"
        "N\tM\tﾋﾛｼ\t博\n"
        "N\tM\tﾋﾛｼ\t長い長い長い名\n"
        "N\tM\tﾀﾛｳｻﾞｴﾓﾝ\t太郎左衛門\n"
        "N\tS\tｻﾄｳ\t佐藤\n"
        "N\tS\tｻﾄｳ\t佐東\n"
        "N\tS\tｻﾄﾐ\t里見\n"
        "N\tS\tｽｽﾞｷ\t鈴木\n");
}

// A program folder: Tessaly.so (a link to the built one) and Dic/Tessaly.dat.
struct NameDicFolder {
    TempDir dir;
    NameDicFolder() {
        dir.WriteFile("Dic/Tessaly.dat", NameData());
        std::filesystem::create_symlink(BinFolder() + "Tessaly.so", dir.path() / "Tessaly.so");
    }
    std::string Exe() const { return dir.path().string() + "/"; }
    std::string Dic() const { return Exe() + "Dic/"; }
};

}  // namespace qv::testing_support
