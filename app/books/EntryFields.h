// The fields of an address-book entry that the list's tools read without the table: the narrow-down
// test, the duplicate display and the sort orders. An entry is seen through TEntryView, so that the
// in-memory copy of the book (BookCopy.h) and the tests' small fixtures serve alike.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>

#include "platform/text/TrimBlanks.h"

namespace qv {

// The text fields, named as in Adrs.DB.
enum class EntryText : std::uint8_t {
    CustomCode,
    Tel,
    Fax,
    PubDate,
    Portable1,
    Portable2,
    Pos,
    Tdfkn,
    Adrs1,
    Adrs2,
    Adrs3,
    JisCode,
    MyNumber,  // the stored (enciphered) field text
    CorpKanji,
    CorpKana,
    Dptmnt,
    Post,
    EmployeeNo,
    NameKanji,  // stored form ("@XXXX" groups, or plain text)
    NameKana,
    URL,
    EMail1,
    EMail2,
    Joint1,
    Joint2,
    Joint3,
    Joint4,
    Joint5,
    Keyword1,
    Keyword2,
    Keyword3,
    Keyword4,
    Keyword5,
    Keyword6,
    Keyword7,
    Keyword8,
    Note,
    SymbolMark,
    Count
};

inline constexpr std::size_t kEntryTextCount = static_cast<std::size_t>(EntryText::Count);

// Field names in Adrs.DB, by EntryText.
inline constexpr std::array<const char*, kEntryTextCount> kEntryTextFieldNames = {
    "CustomCode", "Tel",       "Fax",        "PubDate",   "Portable1", "Portable2", "Pos",      "Tdfkn",
    "Adrs1",      "Adrs2",     "Adrs3",      "JisCode",   "MyNumber",  "CorpKanji", "CorpKana", "Dptmnt",
    "Post",       "EmployeeNo", "NameKanji", "NameKana",  "URL",       "EMail1",    "EMail2",   "Joint1",
    "Joint2",     "Joint3",    "Joint4",     "Joint5",    "Keyword1",  "Keyword2",  "Keyword3", "Keyword4",
    "Keyword5",   "Keyword6",  "Keyword7",   "Keyword8",  "Note",      "SymbolMark",
};

constexpr EntryText KeywordField(int n) {  // n = 1..8
    return static_cast<EntryText>(static_cast<int>(EntryText::Keyword1) + n - 1);
}
constexpr EntryText JointField(int n) {  // n = 1..5
    return static_cast<EntryText>(static_cast<int>(EntryText::Joint1) + n - 1);
}

// The fields a test reads besides RecNo and Group, so that only those need to be at hand.
struct TFieldNeeds {
    std::bitset<kEntryTextCount> Texts;
    bool TelDiv = false;
    bool PrivCorp = false;

    TFieldNeeds& Add(EntryText field) {
        Texts.set(static_cast<std::size_t>(field));
        return *this;
    }
    bool Any() const { return Texts.any() || TelDiv || PrivCorp; }
    bool Overlaps(const TFieldNeeds& other) const {
        return (Texts & other.Texts).any() || (TelDiv && other.TelDiv) || (PrivCorp && other.PrivCorp);
    }
    TFieldNeeds& operator|=(const TFieldNeeds& other) {
        Texts |= other.Texts;
        TelDiv = TelDiv || other.TelDiv;
        PrivCorp = PrivCorp || other.PrivCorp;
        return *this;
    }
};

// One entry as stored: texts are CP932 bytes, untrimmed.
class TEntryView {
public:
    virtual ~TEntryView() = default;
    virtual std::int32_t RecNo() const = 0;
    virtual std::int32_t Group() const = 0;
    virtual std::int32_t TelDiv() const = 0;
    virtual bool PrivCorp() const = 0;
    virtual std::string_view Text(EntryText field) const = 0;
};

}  // namespace qv
