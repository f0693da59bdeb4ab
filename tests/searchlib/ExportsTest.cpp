// The built Zelmot17.so as the program sees it: loaded by file name, bound by name.
#include "searchlib/include/ZelmotRecords.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Loads the shared object afresh for each test and closes it afterwards. Nothing here links to the
// exports: each test reaches them through dlsym on handle_, so a renamed export shows up as a null
// pointer at run time, not as a link error.
class ZelmotLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves the library's undefined functions at load, so a missing one fails here
        // with dlerror's text and not halfway through a test. RTLD_LOCAL keeps its symbols out of
        // the global scope.
        handle_ = dlopen((qv::test_folders::Program() / "Zelmot17.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when the assertion in SetUp failed, and then the handle
        // is null.
        if (handle_) dlclose(handle_);
    }
    // F must match the export's real signature, since the cast checks nothing. The result is null
    // for a name the library does not export.
    template <typename F>
    F Bind(const char* name) {
        return reinterpret_cast<F>(dlsym(handle_, name));
    }
    void* handle_ = nullptr;
};

// Fills an output with a non-zero pattern before a call, so that a later zero proves the library
// wrote it. T must be plain data, because its bytes are overwritten directly.
template <typename T>
void Poison(T& value) {
    std::memset(static_cast<void*>(&value), 0xAB, sizeof value);
}

// Looks at every byte, padding included, so clearing an output field by field could still leave
// 0xAB behind and fail.
template <typename T>
bool IsZero(const T& value) {
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof value; ++i)
        if (p[i] != 0) return false;
    return true;
}

// True only while no byte has changed since Poison; used on the element just past what the library
// may write.
template <typename T>
bool IsPoisoned(const T& value) {
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof value; ++i)
        if (p[i] != 0xAB) return false;
    return true;
}

// Requests keep the address of this object, so it lives at namespace scope and outlasts them all.
TSearchNameLists kNoKeywords = {"", ""};

TAreaSearchRequest AreaRequest(std::int32_t maxCount) {
    TAreaSearchRequest request{};
    request.Marker = 1;
    request.MaxCount = maxCount;
    request.NameLists = &kNoKeywords;
    return request;
}


// That nothing else is exported is checked on the symbol table (check_exports.sh).
TEST_F(ZelmotLibrary, BindsEveryExportByName) {
    for (const char* name : kZelmotExportNames) EXPECT_NE(dlsym(handle_, name), nullptr) << name;
}

// Without data files every search answers that its first file cannot be read, and leaves nothing
// in the caller's buffers: no rows of a failed call, and nothing past MaxCount.
TEST_F(ZelmotLibrary, AreaExportsZeroFillTheirOutputsOnFailure) {
    const struct { const char* name; bool withCallback; } pages[] = {
        {"corp_search_area", true}, {"corp_search_area_fax", true},
        {"corp5_search_area", false}, {"corp5_search_area_fax", false},
    };
    for (const auto& p : pages) {
        const TAreaSearchRequest request = AreaRequest(3);
        // One row more than MaxCount: rows 0 to 2 must come back zero, row 3 must still hold 0xAB.
        TAreaSearchRow rows[4];
        Poison(rows);
        // A non-zero start, so a count of 0 afterwards was written by the call.
        std::int32_t count = 0x5A5A;
        TAreaSearchCursor cursor;
        Poison(cursor);
        std::int32_t code = -1;
        if (p.withCallback) {
            auto f = Bind<CorpSearchAreaFunc>(p.name);
            // Fatal, because the next line calls through the pointer.
            ASSERT_NE(f, nullptr) << p.name;
            code = f(&request, rows, &count, &cursor, 10000, nullptr);
        } else {
            auto f = Bind<Corp5SearchAreaFunc>(p.name);
            ASSERT_NE(f, nullptr) << p.name;
            code = f(&request, rows, &count, &cursor);
        }
        EXPECT_EQ(code, zelmot::kAreaIndex1Error) << p.name;
        EXPECT_EQ(count, 0) << p.name;
        EXPECT_TRUE(IsZero(cursor)) << p.name;
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsZero(rows[i])) << p.name << " row " << i;
        EXPECT_TRUE(IsPoisoned(rows[3])) << p.name << ": wrote past MaxCount";
    }

    for (const char* name : {"corp_search_area_count", "corp_search_area_count_fax"}) {
        const TAreaSearchRequest request = AreaRequest(0);
        std::int32_t count = 0x5A5A;
        EXPECT_EQ(Bind<CorpSearchAreaCountFunc>(name)(&request, &count, 10000, nullptr), zelmot::kAreaIndex1Error);
        EXPECT_EQ(count, 0) << name;
    }
    for (const char* name : {"corp5_search_area_count", "corp5_search_area_count_fax"}) {
        const TAreaSearchRequest request = AreaRequest(0);
        std::int32_t count = 0x5A5A;
        EXPECT_EQ(Bind<Corp5SearchAreaCountFunc>(name)(&request, &count), zelmot::kAreaIndex1Error);
        EXPECT_EQ(count, 0) << name;
    }
}

// A null NameLists gives kInvalidRequest, yet the row, count and cursor are cleared just as when a
// file cannot be read.
TEST_F(ZelmotLibrary, AreaExportsRefuseARequestWithoutNameLists) {
    TAreaSearchRequest request = AreaRequest(1);
    request.NameLists = nullptr;
    TAreaSearchRow row;
    Poison(row);
    std::int32_t count = 7;
    TAreaSearchCursor cursor;
    Poison(cursor);
    EXPECT_EQ(Bind<CorpSearchAreaFunc>("corp_search_area")(&request, &row, &count, &cursor, 1, nullptr),
              zelmot::kInvalidRequest);
    EXPECT_TRUE(IsZero(row));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(IsZero(cursor));
}

TEST_F(ZelmotLibrary, TelephoneExportsZeroFillTheirOutputsOnFailure) {
    TTelSearchRequest request{};
    std::strcpy(request.Tel, "03-1234-5678");
    // The extra element is the guard: the call has no size argument, so it must stop at
    // kTelResultSlots by itself.
    TTelSearchResult results[kTelResultSlots + 1];
    Poison(results);
    std::int32_t count = 3;
    EXPECT_EQ(Bind<CorpSearchTelFunc>("corp_search_tel")(&request, results, &count), zelmot::kTelIndex1Error);
    EXPECT_EQ(count, 0);
    for (int i = 0; i < kTelResultSlots; ++i) EXPECT_TRUE(IsZero(results[i])) << "slot " << i;
    EXPECT_TRUE(IsPoisoned(results[kTelResultSlots])) << "wrote past the eight slots";

    TTelSearchResult one;
    Poison(one);
    EXPECT_EQ(Bind<CorpSearchTelOneFunc>("corp_search_tel_one")(&request, &one, 0), zelmot::kTelIndex1Error);
    EXPECT_TRUE(IsZero(one));

    auto mask = Bind<ZorTelMaskFunc>("zor_tel_mask");
    // Only the low byte of the result is compared. It is 0 both for a folder that does not exist
    // and for null arguments.
    EXPECT_EQ(mask("0312345678", "/nonexistent/") & 0xFF, 0);
    EXPECT_EQ(mask(nullptr, nullptr) & 0xFF, 0);
}

// The 64-bit area condition record: the reserved slot first, the pointer at the end.
TEST(ZelmotRecords, AreaRequestCarriesItsPointerAtTheEnd) {
    TAreaSearchRequest request{};
    request.Marker = 1;
    request.NameLists = &kNoKeywords;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&request);
    // Marker was set to 1, so its low byte, first on a little-endian machine, must be at offset
    // 60.
    EXPECT_EQ(bytes[60], 1);
    EXPECT_EQ(std::memcmp(bytes, "\0\0\0\0", 4), 0);
    const void* pointer = nullptr;
    // Copies the pointer's bytes out of the record, which checks that NameLists starts at offset
    // 616, a multiple of 8 as a 64-bit pointer's alignment needs.
    std::memcpy(&pointer, bytes + 616, sizeof pointer);
    EXPECT_EQ(pointer, &kNoKeywords);
}

}  // namespace
