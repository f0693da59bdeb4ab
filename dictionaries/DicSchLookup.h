// The dictionary search dialog's look-ups, free of widgets: the dictionaries of its three pages
// (area code, postal code, address) with their cities, towns and addresses, the town list's kana
// rows, the checks of what is typed, the matches of a number in the address book and the directory,
// and the record the dialog hands over. TDicSearch (DicSch.h) shows them; tests call them directly.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "entry/EntryFills.h"
#include "platform/text/TrimBlanks.h"
#include "searchlib/include/ZelmotRecords.h"

namespace qv {

namespace table {
class Table;
}

class TKykbnSearch;
class TPosSearch;
class TAdrsSearch;

// A fixed-width field of the dictionaries' and the directory's records as text: up to its first
// NUL, blanks trimmed.
template <std::size_t N>
std::string TrimmedField(const char (&f)[N]) {
    return std::string(TrimBlanks(std::string_view(f, strnlen(f, N))));
}

// The record handed to the openers (CP932 texts, each trimmed and cut to its byte width).
struct TDicSchResult {
    bool Private = false;
    std::string Tel;  // 13 bytes
    std::int32_t TelKind = 0;
    std::string Pos, Tdfkn;  // 8 bytes each
    std::string Adrs1;       // 32
    std::string Adrs2;       // 100
    std::string Adrs3;       // 116, always empty
    std::string AdrsKana;    // 146
    std::string JisCode;     // 5
    std::string KajoCode;    // 6
    std::string Name;        // 120
    std::string NameKana;    // 62
    std::string PubDate;     // 6
    std::int32_t Latitude = 0, Longitude = 0;  // milliseconds of arc
};

// The result as the entry editor fills its fields from it.
TDicFillResult ToFillResult(const TDicSchResult& s);

// One address-book entry whose number matched.
struct TAdrsSchInfo {
    bool PrivCorp = false;
    std::string Name;    // the person for a private entry, else the company
    std::string Person;  // empty for a private entry, else the person
};

// ----- Rules shared by the pages ------------------------------------------------------------------

// The kana-row filter's entries: "すべて" then あ行 ... わ行 (UTF-8).
const std::array<const char*, 11>& KanaRowFilterNames();
// Whether a reading whose first byte is b shows under filter entry (0 shows everything).
bool KanaRowPasses(int entry, unsigned char b);
// The row label of a reading's first byte: its hiragana row initial, or the byte itself (CP932).
std::string KanaRowLabel(unsigned char b);

// The checks of a typed number or postal code: 0 accepted, else the label text (CP932 of the
// messages) and whether it is an error (maroon) rather than a prompt.
struct TInputCheck {
    bool ok = false;
    std::string message;  // UTF-8
    bool error = false;
};
TInputCheck CheckNumberInput(const std::string& trimmed, const char* emptyPrompt);

// The result of a directory company (every text trimmed; legal forms written out; the position
// from 1/256 seconds to milliseconds of arc).
TDicSchResult ResultFromDirectory(const TTelSearchResult& r);

// The address-book matches of a number: the fields Tel, Fax, Portable1, Portable2 in this order,
// the first that yields rows wins; label is "TEL", "FAX", "携帯１" or "携帯２" (CP932), empty when
// none. Reads the table in one statement of its own: the table's cursor and index stay as they are.
void FindBookTelMatches(table::Table& book, const std::string& digits, std::vector<TAdrsSchInfo>& matches,
                        std::vector<int>& recNos, std::string& label);

// Kykbn.dat: whether to remember the area code and the code remembered.
struct TKykbnSetting {
    bool Save = false;
    std::string Tel;
};
TKykbnSetting LoadKykbnSetting(const std::filesystem::path& file);
bool SaveKykbnSetting(const std::filesystem::path& file, const TKykbnSetting& setting);
// The area code that is stored for a searched number: the part before the first hyphen of its
// hyphenated form (the whole form when that hyphen is missing or leads), empty when it cannot be
// hyphenated or the box is not checked.
std::string AreaCodeToStore(bool checked, const std::string& hyphenated, bool hyphenOk);

// ----- The pages' dictionaries ------------------------------------------------------------------

// The dialog's pages, each with its dictionary.
enum : int { kDicPageTel = 0, kDicPagePos = 1, kDicPageAdrs = 2 };

// One town of a city as its dictionary gives it (CP932, trimmed); Office only in the office view.
struct TDicTownRow {
    std::string Postal, Kana, Name, Office;
};

// A town as the town list shows it: the dictionary row it stands for, its postal code written out,
// its kana-row label (empty where it repeats the label above), its name and office.
struct TListedTown {
    int Row = 0;
    std::string Postal, Label, Name, Office;
};
// The towns that pass the kana-row filter entry, in order; rows without reading and name are left out.
std::vector<TListedTown> ListedTowns(const std::vector<TDicTownRow>& rows, int kanaFilter);

// The label after a page's search that did not find (4 wrong input, 8 nothing found; UTF-8), or
// nullptr for the other results.
const char* SearchFailureText(int page, int result);
// The label over a filled town list (UTF-8): on the telephone page it says first why the number
// itself found nothing when the directory was asked (masked: it holds the number but may not show it).
std::string TownListPrompt(int page, bool lookInDirectory, bool directoryMasked);

// The dictionaries of the three pages, each made when its page first searches. The library's
// errors come as exceptions.
class TDicPageLookup {
public:
    TDicPageLookup(std::string exeFolder, std::string dicFolder);
    ~TDicPageLookup();

    // Searches the page's dictionary with key (the number's digits on the telephone and postal
    // pages, the address text on the address page): 0 found, 4 wrong input, 8 nothing found.
    // formatted: the number as the dictionary writes it (telephone and postal pages, when found).
    int Search(int page, const std::string& key, std::string& formatted);
    // The cities the last search found (empty before the page's first search).
    std::vector<std::string> Cities(int page) const;
    // The towns of a city; offices: the postal and address pages list the large offices instead.
    std::vector<TDicTownRow> Towns(int page, int city, bool offices);
    // The record of town row town of the city last listed.
    TDicSchResult Address(int page, int town);

private:
    std::string exeFolder_, dicFolder_;
    std::unique_ptr<TKykbnSearch> kykbn_;
    std::unique_ptr<TPosSearch> pos_;
    std::unique_ptr<TAdrsSearch> adrs_;
};

// The directory's companies of a number (its digits), each number hyphenated: 0 with count > 0
// found, else the library's result (1 when nothing was found, the number is shorter than two
// digits or the library is missing; 2 when the number may not be shown). The library is loaded for
// the search and let go after it.
struct TDirectoryFolders {
    std::string exe, data, dic;  // each with final '/'
};
int SearchDirectoryTel(const TDirectoryFolders& folders, const std::string& digits,
                       std::array<TTelSearchResult, kTelResultSlots>& results, int& count);

}  // namespace qv
