/*
 * Resolves one address text in a single library call and builds the caller's record from the raw
 * answer on demand. Search fills raw_ and drops the cached result; GetResult converts raw_ into
 * result_ and, if a position is wanted, tries to add it through Sokelt. Two flags tell whether
 * result_ can be handed out again.
 */
#include "dictionaries/ConAdrsDicClass.h"

#include "platform/text/SjisLiteral.h"
#include "dictionaries/Sokelt.h"
#include "platform/text/TrimBlanks.h"

namespace qv {
namespace {

enum ConAdrsEp : std::size_t { kAdrs };

[[noreturn]] void RaiseConAdrsLibrary(const std::string& text, std::int32_t code) { throw ETirvaneErro(text, code); }

}  // namespace

TContinualAdrsSearch::TContinualAdrsSearch(const std::string& dllFolder, const std::string& dicFolder)
    : DicLibrary(dllFolder, dicFolder, kLibraryFile, {"TIRVANEAdrs"}, RaiseConAdrsLibrary) {}

TContinualAdrsSearch::~TContinualAdrsSearch() {
    // Gives back the reference only if GetResult obtained one, so load and release stay paired.
    if (holdsSokelt_) FreeSokelt();
}

int TContinualAdrsSearch::Search(const std::string& address) {
    resultValid_ = false;
    positionAsked_ = false;
    address_ = std::string(TrimBlanks(address));
    if (address_.empty()) throw EContinualAdrsSearchError(text::Sjis("検索住所が未入力です"));
    raw_ = {};
    return Accept(kAdrs, Entry<tirvane::AdrsFn>(kAdrs)(address_.c_str(), &raw_, DicFolder().c_str()), {0, 1, 4, 8});
}

const TConAdrsResult* TContinualAdrsSearch::GetResult(bool withPos) {
    // A result built without a position is rebuilt when one is first asked for; one built with it
    // also serves later calls that do not want it.
    if (resultValid_ && (!withPos || positionAsked_)) return &result_;
    using dicapi::PutField;
    result_ = {};
    PutField(result_.Pos, FormatPostalCode(FieldString(raw_.Postal)));
    PutField(result_.TdfknKana, FieldString(raw_.TdfknKana));
    PutField(result_.Tdfkn, FieldString(raw_.Tdfkn));
    PutField(result_.CityKana, FieldString(raw_.CityKana));
    PutField(result_.City, FieldString(raw_.City));
    PutField(result_.TownKana, FieldString(raw_.TownKana));
    PutField(result_.Town, FieldString(raw_.Town));
    PutField(result_.JisCode, FieldString(raw_.Jis));
    PutField(result_.KajoCode, FieldString(raw_.Kajo));
    if (withPos) {
        // Set before the load and the lookup, so a failed attempt is not repeated until the next
        // Search.
        positionAsked_ = true;
        // The reference is kept for the object's life, and only when the load succeeded.
        if (!holdsSokelt_ && LoadSokelt(DllFolder()) == kSokeltLoaded) holdsSokelt_ = true;
        if (holdsSokelt_) {
            TSokeltRecord rec{};
            if (SokeltLookup(SokeltKey(dicapi::FieldText(result_.JisCode), dicapi::FieldText(result_.KajoCode)), rec, DicFolder()) == 0)
                ApplySokelt(result_, rec, true);
        }
    }
    resultValid_ = true;
    return &result_;
}

}  // namespace qv
