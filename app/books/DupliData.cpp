/*
 * Reduces each entry to a record of one or two key texts, sorts the records so that equal keys lie
 * side by side, and collects the runs in one pass. The scan compares neighbours only, so it
 * depends on a sort done with the same viewGroup. DupliKey and NeedsOfDupli must name the same
 * fields for each item.
 */
#include "app/books/DupliData.h"

#include <algorithm>

#include "app/books/NarrowDown.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

const std::vector<std::string>& DupliItemNames() {
    static const std::vector<std::string> names = {text::Sjis("電話番号"), text::Sjis("住所"), text::Sjis("会社名"),
                                                   text::Sjis("名前")};
    return names;
}

// The address parts are joined without a separator, so "AB" + "C" and "A" + "BC" give the same
// key. An unknown item gives an empty key.
std::string DupliKey(const TEntryView& entry, int item) {
    switch (item) {
        case kDupliTel: return std::string(entry.Text(EntryText::Tel));
        case kDupliAddress: {
            std::string key;
            for (EntryText f : {EntryText::Tdfkn, EntryText::Adrs1, EntryText::Adrs2, EntryText::Adrs3})
                key += entry.Text(f);
            return key;
        }
        case kDupliCorp: return std::string(entry.Text(EntryText::CorpKanji));
        case kDupliName: return std::string(entry.Text(EntryText::NameKanji));
        default: return {};
    }
}

// Both items add to one set, so choosing the same item twice changes nothing, and kDupliNone adds
// no field.
TFieldNeeds NeedsOfDupli(int item1, int item2) {
    TFieldNeeds needs;
    for (int item : {item1, item2}) {
        switch (item) {
            case kDupliTel: needs.Add(EntryText::Tel); break;
            case kDupliAddress:
                for (EntryText f : {EntryText::Tdfkn, EntryText::Adrs1, EntryText::Adrs2, EntryText::Adrs3}) needs.Add(f);
                break;
            case kDupliCorp: needs.Add(EntryText::CorpKanji); break;
            case kDupliName: needs.Add(EntryText::NameKanji); break;
            default: break;
        }
    }
    return needs;
}

TDupliData MakeDupliData(const TEntryView& entry, int item1, int item2) {
    TDupliData d;
    d.RecNo = entry.RecNo();
    d.Group = entry.Group();
    d.Key1 = DupliKey(entry, item1);
    if (item2 != kDupliNone) d.Key2 = DupliKey(entry, item2);
    return d;
}

void SortDupliData(std::vector<TDupliData>& list, int viewGroup) {
    static const std::string kEmpty;
    const bool byGroup = viewGroup >= 1;
    // std::string compares as unsigned bytes, and a text that is a prefix of another orders first.
    std::stable_sort(list.begin(), list.end(), [byGroup](const TDupliData& a, const TDupliData& b) {
        if (int c = a.Key1.compare(b.Key1)) return c < 0;
        if (int c = a.Key2.value_or(kEmpty).compare(b.Key2.value_or(kEmpty))) return c < 0;
        // Brings the shown group together within equal keys, since the scan ends a run at the
        // first record not shown. With viewGroup 3, which shows Group 2, groups 2, 5, 2 become 2,
        // 2, 5 and form a pair; unsorted, neither 2 would find its partner.
        return byGroup && a.Group < b.Group;
    });
}

TDupliRows ScanDuplicates(const std::vector<TDupliData>& sorted, int viewGroup, std::int32_t currentRecNo) {
    // Without a second item a record is blank when its key is empty; with one, when both are.
    auto shown = [viewGroup](const TDupliData& d) {
        const bool blank = d.Key1.empty() && (!d.Key2 || d.Key2->empty());
        return !blank && TNarrowDownMatcher::InViewGroup(viewGroup, d.Group);
    };
    auto sameKeys = [](const TDupliData& a, const TDupliData& b) { return a.Key1 == b.Key1 && a.Key2 == b.Key2; };

    TDupliRows out;
    auto append = [&](const TDupliData& d) {
        if (d.RecNo == currentRecNo) out.CurrentIndex = static_cast<int>(out.Rows.size());
        out.Rows.push_back(d.RecNo);
    };
    std::size_t i = 0;
    while (i < sorted.size()) {
        if (!shown(sorted[i])) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < sorted.size() && shown(sorted[j]) && sameKeys(sorted[i], sorted[j])) {
            // The run's first record waits until a partner is found, so a lone record adds no row.
            if (j == i + 1) append(sorted[i]);
            append(sorted[j]);
            ++j;
        }
        // j is at least i + 1, so the loop advances, and the record that ended this run is tested
        // as the start of the next.
        i = j;
    }
    return out;
}

TDupliRows BuildDuplicateList(std::vector<TDupliData> records, int viewGroup, std::int32_t currentRecNo) {
    SortDupliData(records, viewGroup);
    return ScanDuplicates(records, viewGroup, currentRecNo);
}

}  // namespace qv
