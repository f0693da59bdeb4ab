// An address-book entry for the list tools' tests, with its texts given as UTF-8.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/books/EntryFields.h"
#include "platform/text/SjisLiteral.h"

namespace qv::testing_support {

// Test data sits in plain members behind the TEntryView getters, so a test changes a member
// directly and the code under test sees it on its next read.
struct FakeEntry : TEntryView {
    std::int32_t recNo = 1;
    std::int32_t group = 0;
    std::int32_t telDiv = 0;
    bool privCorp = false;
    std::array<std::string, kEntryTextCount> texts;  // CP932

    FakeEntry() = default;
    FakeEntry(std::int32_t rec, std::initializer_list<std::pair<EntryText, const char*>> utf8Texts) : recNo(rec) {
        for (const auto& [field, value] : utf8Texts) Set(field, value);
    }
    // Converts the UTF-8 text to CP932 before storing it, and returns the entry so that calls can
    // be chained.
    FakeEntry& Set(EntryText field, std::string_view utf8) {
        texts[static_cast<std::size_t>(field)] = text::Sjis(utf8);
        return *this;
    }
    // Stores the bytes unconverted, for CP932 content that should not pass through Set's
    // conversion.
    FakeEntry& SetRaw(EntryText field, std::string cp932) {
        texts[static_cast<std::size_t>(field)] = std::move(cp932);
        return *this;
    }

    std::int32_t RecNo() const override { return recNo; }
    std::int32_t Group() const override { return group; }
    std::int32_t TelDiv() const override { return telDiv; }
    bool PrivCorp() const override { return privCorp; }
    // The view points into texts, so it goes stale once that field is set again or the entry is
    // destroyed.
    std::string_view Text(EntryText field) const override { return texts[static_cast<std::size_t>(field)]; }
};

}  // namespace qv::testing_support
