/*
 * Checks the entries, sorts positions rather than the entries themselves, and hands out the
 * numbers that the file writers store. Prepare works in passes: the per-entry checks come first,
 * so that only checked telephone numbers are converted, then the sort, then one walk over each run
 * of equal numbers. KeyOf serves both detail texts and area codes, each with its own map and list.
 * A failed check or limit throws, so a caller gets a complete result or none.
 */
#include "tools/dirwriter/PreparedDirectory.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace qv::dirwriter {
namespace {

[[noreturn]] void Fail(std::size_t index, const DirectoryEntry& e, std::string_view field, std::string_view message) {
    throw DirWriterError("entry " + std::to_string(index + 1) + " (tel " + e.tel + "): " + std::string(field) + ": " +
                         std::string(message));
}

std::uint32_t KeyOf(std::unordered_map<std::string, std::uint32_t>& keys, std::vector<std::string>& list,
                    const std::string& text, std::uint32_t limit, const char* what) {
    // The key is the list size plus one, so texts A, B, A get 1, 2, 1. Map and list must grow
    // together, since the next key is taken from the list.
    const auto [it, added] = keys.try_emplace(text, static_cast<std::uint32_t>(list.size() + 1));
    if (added) {
        if (list.size() + 1 > limit)
            throw DirWriterError(std::string("more than ") + std::to_string(limit) + " distinct " + what +
                                 ": the telephone master cannot number them");
        list.push_back(text);
    }
    return it->second;
}

}  // namespace

PreparedDirectory Prepare(std::vector<DirectoryEntry> entries) {
    PreparedDirectory out;
    out.entries = std::move(entries);
    const auto& all = out.entries;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (auto problem = CheckEntry(all[i])) Fail(i, all[i], problem->field, problem->message);
    if (all.size() > kMaxNameOrdinal)
        throw DirWriterError("more than " + std::to_string(kMaxNameOrdinal) +
                             " entries: the telephone master cannot number their names");

    // Given order within a number, then reversed per number for the master.
    std::vector<std::size_t> order(all.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::uint32_t> values(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) values[i] = TelValue(all[i].tel);
    // Stability keeps entries of equal number in given order, which the ordinals below depend on.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });

    std::unordered_map<std::string, std::uint32_t> detailKeys;
    std::unordered_map<std::string, std::uint32_t> rows;
    out.telephoneOrder.reserve(all.size());
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first;
        while (last < order.size() && values[order[last]] == values[order[first]]) ++last;
        const auto count = static_cast<int>(last - first);
        // The run is in given order, so the entry named is the first one past the limit.
        if (count > kMaxEntriesPerNumber)
            Fail(order[first + kMaxEntriesPerNumber], all[order[first + kMaxEntriesPerNumber]], "tel",
                 "more than " + std::to_string(kMaxEntriesPerNumber) + " entries carry this number");
        // Walks the run backwards: positions 4 to 6 yield ordinals 2, 1, 0 with sameNumberFollows
        // true, true, false.
        for (std::size_t k = last; k-- > first;) {
            const std::size_t i = order[k];
            PreparedEntry p;
            p.entry = i;
            p.number = values[i];
            p.ordinal = static_cast<int>(k - first);
            p.sameNumberFollows = k > first;
            p.nameOrdinal = static_cast<std::uint32_t>(out.telephoneOrder.size() + 1);
            if (!all[i].detail.empty())
                p.detailKey = KeyOf(detailKeys, out.details, all[i].detail, kMaxDetailKey, "address details");
            p.addressRow = KeyOf(rows, out.addressCodes, all[i].areaCode, kMaxAddressRow, "area codes");
            out.telephoneOrder.push_back(p);
        }
        first = last;
    }
    return out;
}

}  // namespace qv::dirwriter
