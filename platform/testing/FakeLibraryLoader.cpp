/*
 * Keeps one shared record per normalized path, holding the export table, the outcome of a load and
 * the counters. Registration and Load create the record on first use, while the counter queries
 * only look it up. Each library handed out holds the same record, so it resolves symbols from it
 * and reports its own destruction there.
 */
#include "platform/testing/FakeLibraryLoader.h"

namespace qv {

struct FakeLibraryLoader::Registration {
    std::filesystem::path path;
    Exports exports;
    // A record starts out failing, so a path that only Load has seen is refused until AddLibrary
    // clears this.
    bool fails = true;
    std::string error;
    int attempts = 0;
    int loads = 0;
    int unloads = 0;
};

namespace {

// "dir/./a.so" and "dir/a.so" share a record; a relative and an absolute spelling of one file do
// not.
std::filesystem::path Key(const std::filesystem::path& path) { return path.lexically_normal(); }

class FakeLibrary final : public LoadedLibrary {
public:
    explicit FakeLibrary(std::shared_ptr<FakeLibraryLoader::Registration> entry) : entry_(std::move(entry)) {}
    ~FakeLibrary() override { ++entry_->unloads; }

    void* Symbol(const std::string& name) const override {
        // Looks in the shared table at each call, so a later AddLibrary for this path also changes
        // what libraries already loaded resolve.
        auto it = entry_->exports.find(name);
        return it == entry_->exports.end() ? nullptr : it->second;
    }
    const std::filesystem::path& Path() const override { return entry_->path; }

private:
    std::shared_ptr<FakeLibraryLoader::Registration> entry_;
};

}  // namespace

FakeLibraryLoader::FakeLibraryLoader() : previous_(LibraryLoader::Install(this)) {}

FakeLibraryLoader::~FakeLibraryLoader() { LibraryLoader::Install(previous_); }

std::shared_ptr<FakeLibraryLoader::Registration>& FakeLibraryLoader::Slot(const std::filesystem::path& path) {
    auto& slot = libraries_[Key(path)];
    if (!slot) {
        slot = std::make_shared<Registration>();
        // The first spelling is kept for Path() and the default error, even if later calls spell
        // the path differently.
        slot->path = path;
        slot->error = path.string() + ": cannot open shared object file: No such file or directory";
    }
    return slot;
}

std::shared_ptr<FakeLibraryLoader::Registration> FakeLibraryLoader::Find(const std::filesystem::path& path) const {
    auto it = libraries_.find(Key(path));
    return it == libraries_.end() ? nullptr : it->second;
}

void FakeLibraryLoader::AddLibrary(const std::filesystem::path& path, Exports exports) {
    auto& entry = Slot(path);
    // Only the table and the outcome change; the counters run on. A refused Load, then AddLibrary,
    // then a good Load gives 2 attempts and 1 load.
    entry->exports = std::move(exports);
    entry->fails = false;
}

void FakeLibraryLoader::FailLoad(const std::filesystem::path& path, std::string error) {
    auto& entry = Slot(path);
    // The exports stay, so libraries loaded earlier still find their symbols.
    entry->fails = true;
    entry->error = path.string() + ": " + error;
}

std::unique_ptr<LoadedLibrary> FakeLibraryLoader::Load(const std::filesystem::path& path, std::string* error) {
    auto& entry = Slot(path);  // an unknown path is counted too, and fails as a missing file
    ++entry->attempts;
    if (entry->fails) {
        if (error) *error = entry->error;
        return nullptr;
    }
    ++entry->loads;
    return std::make_unique<FakeLibrary>(entry);
}

int FakeLibraryLoader::Attempts(const std::filesystem::path& path) const {
    auto e = Find(path);
    return e ? e->attempts : 0;
}

int FakeLibraryLoader::Loads(const std::filesystem::path& path) const {
    auto e = Find(path);
    return e ? e->loads : 0;
}

int FakeLibraryLoader::Unloads(const std::filesystem::path& path) const {
    auto e = Find(path);
    return e ? e->unloads : 0;
}

}  // namespace qv
