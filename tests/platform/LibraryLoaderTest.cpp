#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/FakeLibraryLoader.h"
#include "platform/LibraryLoader.h"
#include "platform/testing/TempDir.h"

namespace qv {
namespace {

using AddFn = int (*)(int, int);

TEST(LibraryLoader, LoadsByFullPathBindsByNameAndStaysMapped) {
    const char* testLib = std::getenv("QV_TEST_LIB");
    ASSERT_TRUE(testLib) << "QV_TEST_LIB names the library to load (ctest sets it)";
    const std::filesystem::path path = testLib;
    std::string error = "stale";
    auto library = LibraryLoader::Current().Load(path, &error);
    ASSERT_NE(library, nullptr) << error;
    EXPECT_EQ(library->Path(), path);
    auto add = library->Function<AddFn>("qv_test_add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(library->Symbol("qv_test_missing"), nullptr);

    library.reset();
    // The file stays in the process after its handle is gone, so what a library keeps between
    // calls (the search library's caches) outlives a free and the next load.
    void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr);
    if (still) dlclose(still);
}

TEST(LibraryLoader, FailuresSayWhy) {
    TempDir dir;
    const auto notElf = dir.WriteFile("Broken.so", "this is not a library");
    struct Case {
        std::filesystem::path path;
        const char* reason;
    };
    const Case cases[] = {
        {dir.path() / "Missing.so", "No such file"},
        {notElf, "Broken.so"},
        // A bare name would be looked up along the library path by dlopen; here it means a file
        // in the current folder, and there is none.
        {"libc.so.6", "No such file"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(LibraryLoader::Current().Load(c.path, &error), nullptr) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(LibraryLoader::Current().Load(c.path), nullptr);  // no error wanted: no crash either
    }
}

int Twice(int v) { return 2 * v; }

TEST(FakeLibraryLoader, ServesRegisteredLibrariesAndCounts) {
    LibraryLoader* real = &LibraryLoader::Current();
    {
        FakeLibraryLoader fake;
        EXPECT_EQ(&LibraryLoader::Current(), &fake);
        const std::filesystem::path vornek = "/opt/q/Vornek.so";
        const std::filesystem::path sokelt = "/opt/q/Sokelt.so";
        fake.AddLibrary(vornek, {{"Twice", FakeLibraryLoader::Entry(&Twice)}});
        fake.FailLoad(sokelt, "broken");

        std::string error;
        {
            auto lib = LibraryLoader::Current().Load("/opt/q/./Vornek.so", &error);
            ASSERT_NE(lib, nullptr);
            EXPECT_EQ(lib->Function<int (*)(int)>("Twice")(21), 42);
            EXPECT_EQ(lib->Symbol("Other"), nullptr);
            EXPECT_EQ(fake.Unloads(vornek), 0);
        }
        EXPECT_EQ(fake.Loads(vornek), 1);
        EXPECT_EQ(fake.Unloads(vornek), 1);

        EXPECT_EQ(LibraryLoader::Current().Load(sokelt, &error), nullptr);
        EXPECT_EQ(error, "/opt/q/Sokelt.so: broken");
        EXPECT_EQ(LibraryLoader::Current().Load("/opt/q/Koduna.so", &error), nullptr);
        EXPECT_NE(error.find("No such file"), std::string::npos);
        EXPECT_EQ(fake.Attempts(sokelt), 1);
        EXPECT_EQ(fake.Loads(sokelt), 0);
        EXPECT_EQ(fake.Attempts("/opt/q/Koduna.so"), 1);
    }
    EXPECT_EQ(&LibraryLoader::Current(), real);
}

}  // namespace
}  // namespace qv
