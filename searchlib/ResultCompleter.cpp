#include "searchlib/ResultCompleter.h"

#include "searchlib/AddressCodes.h"
#include "platform/text/Cp932.h"
#include "searchlib/FileCache.h"
#include "searchlib/FileHelpers.h"
#include "searchlib/RecordFields.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace zelmot {
namespace {

// The result keeps fewer bytes of some texts than their fields hold; the cut never splits a
// double-byte character.
template <std::size_t N>
void CopyCut(char (&field)[N], std::string_view text, std::size_t keep) {
    SetField(field, text.substr(0, qv::cp932::CutLength(text, keep)));
}

// The dictionary's answers for the codes asked lately, kept between calls while dbmtad.dat stays
// the same (FileCache.h): a code found, or not in the dictionary. Other outcomes (a damaged file,
// no memory) are asked again every time. One dictionary at a time; the answers are dropped when
// they grow past kLimit or the file changes.
class TAddressAnswers {
public:
    bool Lookup(std::string_view code, TAddressCodeRecord& found, std::string_view folder) {
        const std::string path = JoinPath(folder, "dbmtad.dat");
        FileIdentity id;
        if (folder.empty() || StatFile(path, id) != FileState::Regular) return LookupAddressCode(code, &found, folder);
        const std::string key(code.substr(0, code.find('\0')));
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (path == path_ && id == identity_) {
                if (const auto known = answers_.find(key); known != answers_.end()) {
                    if (known->second) found = *known->second;
                    return known->second.has_value();
                }
            }
        }
        const std::int64_t readStart = WallClockNow();
        TAddressCodeRecord record{};
        const int rc = LookupAddressCodeWithResult(key, &record, folder, &id);
        if (rc == kAddressFound) found = record;
        // The identity taken before the lookup: a file changed meanwhile has another one by now, so
        // an answer kept under the old identity is never given for it.
        if ((rc == kAddressFound || rc == kAddressNotFound) && HasSettled(id, readStart)) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (path != path_ || id != identity_ || answers_.size() >= kLimit) {
                answers_.clear();
                path_ = path;
                identity_ = id;
            }
            answers_[key] = rc == kAddressFound ? std::optional(record) : std::nullopt;
        }
        return rc == kAddressFound;
    }

private:
    static constexpr std::size_t kLimit = 1024;
    std::mutex mutex_;
    std::string path_;
    FileIdentity identity_;
    std::unordered_map<std::string, std::optional<TAddressCodeRecord>> answers_;
};

TAddressAnswers& AddressAnswers() {
    static TAddressAnswers answers;
    return answers;
}

}  // namespace

int TResultCompleter::CompleteTel(std::string_view number, char* dest, std::size_t destSize,
                                  std::string_view folder) {
    return Complete(number, dest, destSize, folder, nullptr);
}

int TResultCompleter::CompleteTel(std::string_view number, char* dest, std::size_t destSize, std::string_view folder,
                                  THyphenLookup& table) {
    return Complete(number, dest, destSize, folder, &table);
}

int TResultCompleter::Complete(std::string_view number, char* dest, std::size_t destSize, std::string_view folder,
                               THyphenLookup* table) {
    if (!dest || destSize == 0) return lastCode_ = kNotHyphenated;
    std::memset(dest, 0, destSize);
    number = number.substr(0, number.find('\0'));
    char hyphenated[kHyphenOutputSize];
    const std::string dir(folder);
    lastCode_ = table ? HyphenateTel(number, hyphenated, *table, dir + "DBHYPADD", today_())
                      : HyphenateTel(number, hyphenated, dir + "DBHYP", dir + "DBHYPADD", today_());
    const std::string_view text = lastCode_ == kHyphenated ? std::string_view(hyphenated) : number;
    const std::size_t n = qv::cp932::CutLength(text, destSize - 1);
    std::memcpy(dest, text.data(), n);
    return lastCode_;
}

void TResultCompleter::CompleteAddress(std::string_view code, TTelSearchResult* result, std::string_view folder) {
    TAddressCodeRecord found{};
    if (!result || !AddressAnswers().Lookup(code, found, folder)) return;
    CopyCut(result->Pos, FieldText(found.Pos), 7);
    CopyCut(result->Tdfkn, FieldText(found.Tdfkn), 8);
    CopyCut(result->TdfknKana, FieldText(found.TdfknKana), 8);
    CopyCut(result->City, FieldText(found.City), 24);
    CopyCut(result->CityKana, FieldText(found.CityKana), 24);
    CopyCut(result->Town, FieldText(found.Town), 36);
    CopyCut(result->TownKana, FieldText(found.TownKana), 36);
    CopyCut(result->Chome, FieldText(found.Chome), 36);
    CopyCut(result->ChomeKana, FieldText(found.ChomeKana), 32);
    result->Latitude = found.Latitude;
    result->Longitude = found.Longitude;
}

}  // namespace zelmot
