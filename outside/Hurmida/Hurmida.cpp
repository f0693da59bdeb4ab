// Hurmida.so: an address written before a municipal merger to today's address. The merger table
// Hurmida.dat (written by qv-addconv, tools/addconv/README.md) names for each former municipality
// its prefecture, its county, the municipality it became and the text that stands before the old
// town names there now (豊岡市城崎町湯島 for 城崎郡城崎町湯島). An address is converted when it
// begins with a former municipality, with or without its county.
#include "outside/Hurmida/HurmidaApi.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "outside/dictdata/DicCodes.h"

namespace {

using dicapi::FieldText;
using dicapi::PutField;

struct Merger {
    std::string oldPrefix;  // prefecture + (county) + former municipality
    std::string prefecture, municipality, restPrefix;
};

struct Table {
    std::vector<Merger> mergers;  // longest former text first
    off_t size = -1;
    long mtime = 0, mtimeNs = 0;
};

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t tab = line.find('\t');
        out.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return out;
        line.remove_prefix(tab + 1);
    }
}

// nullptr when a line is not of the format.
std::shared_ptr<Table> Parse(const std::string& bytes) {
    auto t = std::make_shared<Table>();
    std::size_t pos = 0;
    bool first = true;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        const std::string_view line(bytes.data() + pos, end - pos);
        pos = end + 1;
        if (first) {
            if (line != "# Hurmida 1") return nullptr;
            first = false;
            continue;
        }
        if (line.empty()) continue;
        // M, date, prefecture, county, former municipality, municipality, text before the towns, source
        const auto f = Fields(line);
        if (f.size() != 8 || f[0] != "M" || f[2].empty() || f[4].empty() || f[5].empty()) return nullptr;
        const std::string pref(f[2]);
        t->mergers.push_back({pref + std::string(f[3]) + std::string(f[4]), pref, std::string(f[5]), std::string(f[6])});
        if (!f[3].empty())  // the county is often left out
            t->mergers.push_back({pref + std::string(f[4]), pref, std::string(f[5]), std::string(f[6])});
    }
    if (first) return nullptr;
    std::stable_sort(t->mergers.begin(), t->mergers.end(),
                     [](const Merger& a, const Merger& b) { return a.oldPrefix.size() > b.oldPrefix.size(); });
    return t;
}

// The table of a folder, read again when the file changed.
std::shared_ptr<const Table> Load(std::string_view folder) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += qv::kHurmidaDataFile;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    static std::mutex mutex;
    static std::string cachedPath;
    static std::shared_ptr<Table> cached;
    const std::lock_guard lock(mutex);
    if (cached && cachedPath == path && cached->size == st.st_size && cached->mtime == st.st_mtim.tv_sec &&
        cached->mtimeNs == st.st_mtim.tv_nsec)
        return cached;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto t = Parse(bytes);
    if (!t) return nullptr;
    t->size = st.st_size;
    t->mtime = st.st_mtim.tv_sec;
    t->mtimeNs = st.st_mtim.tv_nsec;
    cached = t;
    cachedPath = path;
    return t;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool CvtAdrs(const qv::TCvtAdrsInput* input,
                                                               qv::TCvtAdrsOutput* output, std::int32_t* code) {
    std::int32_t ignored = 0;
    if (!code) code = &ignored;
    if (!input || !output) {
        *code = qv::kHurmidaBadCall;
        return false;
    }
    const auto table = Load(FieldText(input->Folder));
    if (!table) {
        *code = qv::kHurmidaNoData;
        return false;
    }
    const std::string_view address = FieldText(input->Address);
    for (const Merger& m : table->mergers) {
        if (address.substr(0, m.oldPrefix.size()) != m.oldPrefix) continue;
        const std::string rest = m.restPrefix + std::string(address.substr(m.oldPrefix.size()));
        std::memset(output, 0, sizeof *output);
        PutField(output->Whole, m.prefecture + m.municipality + rest);
        PutField(output->Prefecture, m.prefecture);
        PutField(output->Municipality, m.municipality);
        PutField(output->Rest, rest);
        *code = qv::kHurmidaConverted;
        return true;
    }
    *code = qv::kHurmidaUnchanged;
    return false;
}
