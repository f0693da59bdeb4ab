// The saved search conditions of the directory search forms: the conditions in force, the list of
// recent ones (newest first) and their file in the data folder (Ctgry.shc, NmAd.shc).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace qv {

struct TSearchConditionEntry {
    static constexpr std::size_t kNameBytes = 34;
    static constexpr std::size_t kPubBytes = 8;

    std::string Name;  // CP932, at most 34 bytes
    int MatchKind = 0;
    int Reserved = 0;
    int TelKindMask = 0;
    int CorpForm = 0;
    std::string PubFrom, PubTo;  // YYYYMM or empty
    int PageSize = 20;
    int MainCode = 0, SubCode = 0;  // the category search only
    int CodeCount = 0;
    int CodeKind = 0;
    int AreaChoice = 0;
    std::vector<std::string> Codes;

    // The held area codes of the form.
    void SetArea(int areaChoice, const std::vector<std::string>& codes, int codeKind);
};

// Which file: the category search's entries carry MainCode and SubCode.
enum class ShcLayout { NameAddress, Category };

// The file of each form in the data folder (gDataPath).
std::filesystem::path ConditionFilePath(ShcLayout layout);

// The same conditions for the recent list: names, periods and codes compared ignoring case.
bool SameConditions(const TSearchConditionEntry& saved, const TSearchConditionEntry& current, ShcLayout layout);

// The file's bytes of these entries.
std::string WriteShc(const std::vector<const TSearchConditionEntry*>& entries, ShcLayout layout);
// The entries of a file's bytes, at most maxEntries; reading stops at the first damaged entry and
// keeps those before it.
std::vector<TSearchConditionEntry> ReadShc(std::string_view bytes, ShcLayout layout, std::size_t maxEntries);

class SearchConditionHistory {
public:
    SearchConditionHistory(std::filesystem::path file, ShcLayout layout) : file_(std::move(file)), layout_(layout) {}

    // Reads the file; hisCount entries at most go to the saved list. Without an entry the current
    // conditions are the defaults.
    void Load(int hisCount);
    // Writes the file; on failure the message over owner, and false.
    bool Save(QWidget* owner = nullptr) const;

    // After a job: the conditions in force become current (name cut to 34 bytes) and, with a
    // history, the newest saved entry. Saves.
    void AddCurrent(TSearchConditionEntry entry, int hisCount, QWidget* owner = nullptr);
    // A pick from the drop-down: the saved entry to load into the controls (nullptr outside the list).
    const TSearchConditionEntry* Choose(int index);
    // The Delete key on a highlighted saved entry; false when index is outside the list. Saves.
    bool Delete(int index, QWidget* owner = nullptr);
    // The history cut to hisCount entries. Saves.
    void ApplyHistoryLimit(int hisCount, QWidget* owner = nullptr);

    const TSearchConditionEntry& Current() const { return current_; }
    const std::vector<TSearchConditionEntry>& Saved() const { return saved_; }
    int Chosen() const { return chosen_; }
    const std::filesystem::path& File() const { return file_; }
    // The names of the saved entries, in order, for the drop-down.
    std::vector<std::string> Names() const;

private:
    std::filesystem::path file_;
    ShcLayout layout_;
    TSearchConditionEntry current_;
    std::vector<TSearchConditionEntry> saved_;
    int chosen_ = -1;
    bool unreadable_ = false;  // a file there that could not be read is never written over
};

}  // namespace qv
