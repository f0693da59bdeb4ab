/*
 * Connects the entry editor's address-code search to the continuation dictionary: it registers a
 * maker that builds a new adapter on each call and hands its ownership to the caller.
 */
#include "dictionaries/EntryDictionaries.h"

#include <memory>

#include "dictionaries/ConAdrsDicClass.h"
#include "entry/EntryFills.h"

namespace qv {

namespace {

class ContinualCodeSearch final : public IAdrsCodeSearch {
public:
    ContinualCodeSearch(const std::filesystem::path& library, const std::filesystem::path& data)
        : search_(library.string(), data.string()) {}
    // The two codes are written only when the search answers 0 and a record is there; otherwise
    // the caller's strings keep what they held. The strnlen bound also covers a code that fills
    // its field without a NUL.
    int Search(const std::string& address, std::string& jisCode, std::string& kajoCode) override {
        const int rc = search_.Search(address);
        if (rc != 0) return rc;
        if (const TConAdrsResult* r = search_.GetResult(false)) {
            jisCode.assign(r->JisCode, strnlen(r->JisCode, sizeof r->JisCode));
            kajoCode.assign(r->KajoCode, strnlen(r->KajoCode, sizeof r->KajoCode));
        }
        return rc;
    }

private:
    TContinualAdrsSearch search_;
};

}  // namespace

void InstallEntryAddressCodeSearch() {
    ProgramAdrsCodeSearchMaker() = [](const std::filesystem::path& library, const std::filesystem::path& data) {
        return std::unique_ptr<IAdrsCodeSearch>(std::make_unique<ContinualCodeSearch>(library, data));
    };
}

}  // namespace qv
