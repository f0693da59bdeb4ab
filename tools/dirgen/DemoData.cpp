#include "tools/dirgen/DemoData.h"

#include "tools/dirgen/Generator.h"
#include "tools/dirgen/SampleDirectory.h"

#include "platform/text/Cp932.h"
#include "platform/IniFile.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::dirgen {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSection = "HIDDEN PARAMETER";
constexpr const char* kKey = "Path";
constexpr std::array<const char*, 6> kDictionaryFiles = {"dbmtad.dat", "DBHYP", "DBHYPADD", "Dbzormsk", "dbctgry.dat",
                                                      "Morvask.dat"};

bool SameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    const auto plain = [](const fs::path& p) {
        std::string s = p.lexically_normal().string();
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        return s;
    };
    return plain(a) == plain(b);
}

// The dictionary files dic lacks, as a list of their names ("" when it lacks none).
std::string MissingNames(const fs::path& dic) {
    std::error_code ec;
    std::string names;
    for (const char* name : kDictionaryFiles)
        if (!fs::exists(dic / name, ec)) names += std::string(names.empty() ? "" : ", ") + name;
    return names;
}

// What a user who cannot put the dictionaries names into dic is told.
std::runtime_error DictionariesRefused(const fs::path& dic, const std::string& why, const std::string& names) {
    return std::runtime_error("cannot write into " + dic.string() + " (" + why + "); the demo dictionaries " + names +
                              " must come from whoever may write the program folder");
}

// Whether this user may make dic's files: in dic, or in the nearest folder above it that exists,
// where dic itself is still to be made. Asked without writing anything.
bool MayWriteInto(const fs::path& dic) {
    std::error_code ec;
    fs::path folder = dic;
    while (!fs::exists(folder, ec) && folder.has_parent_path() && folder != folder.parent_path()) folder = folder.parent_path();
    return fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    if (!x || !y) return false;
    return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

// A private folder in the user's own demo folder for what a run writes before it puts it in place;
// gone with the object, and the demo folder with it when the run made it and left it empty.
class Scratch {
public:
    explicit Scratch(const fs::path& disc) : disc_(disc) {
        std::error_code ec;
        madeDisc_ = !fs::exists(disc_, ec);
        fs::create_directories(disc_, ec);
        std::string pattern = (disc_ / ".demo-XXXXXX").string();
        if (ec || !::mkdtemp(pattern.data())) throw std::runtime_error("cannot write into " + disc_.string());
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
        if (madeDisc_) fs::remove(disc_, ec);  // only when nothing else came into it
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path disc_, path_;
    bool madeDisc_ = false;
};

// Puts the dictionary files written into from into dic where dic lacks them, or (replace) holds
// other bytes: each copied beside its place and renamed into it. dic's own files stay, and a
// program folder that already holds them is not written at all, so that every user of a shared
// program folder can make demo data of his own. Returns the number of files put.
int PutDictionaries(const fs::path& from, const fs::path& dic, bool replace) {
    std::vector<const char*> needed;
    std::error_code ec;
    for (const char* name : kDictionaryFiles)
        if (!fs::exists(dic / name, ec) || (replace && !SameBytes(from / name, dic / name))) needed.push_back(name);
    if (needed.empty()) return 0;
    std::string names;
    for (const char* name : needed) names += std::string(names.empty() ? "" : ", ") + name;
    const auto refused = [&](const std::string& why) { return DictionariesRefused(dic, why, names); };
    fs::create_directories(dic, ec);
    if (ec) throw refused(ec.message());
    for (const char* name : needed) {
        const fs::path beside = dic / (std::string(".") + name + ".new");
        fs::copy_file(from / name, beside, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(beside, dic / name, ec);
        if (ec) {
            std::error_code ignored;
            fs::remove(beside, ignored);
            throw refused(ec.message());
        }
    }
    return static_cast<int>(needed.size());
}

std::string ReadStamp(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    return std::getline(in, line) ? line : std::string("sample places");
}

}  // namespace

DemoDataResult EnsureDemoData(const Profile& profile, const fs::path& appData, const fs::path& programFolder,
                              std::ostream& log, const sampledata::PlaceSet* places, const std::string& source) {
    DemoDataResult result;
    const fs::path disc = appData / "DemoDisc";
    const fs::path root = disc / "Quvarn215";
    const fs::path dic = programFolder / "Dic";
    IniFile ini(appData / "Quvarn215.ini");

    const bool keySet = ini.ValueExists(kSection, kKey);
    if (keySet) {
        const auto configured = cp932::ToUtf8(ini.ReadString(kSection, kKey, ""));
        if (!configured || !SameFolder(*configured, disc)) {
            log << "the settings name a directory of their own (" << kSection << " / " << kKey
                << "); no demo data written\n";
            return result;
        }
    }
    // The settings file is CP932: a folder it cannot spell cannot be the override.
    const auto stored = cp932::FromUtf8(disc.string());
    if (!keySet && !stored)
        throw std::runtime_error(disc.string() + " cannot be written in the settings file (a character outside CP932)");

    // Dictionaries the program folder lacks and this user may not put there: told before anything
    // is made, rather than after the directory has been written for nothing.
    const std::string missing = MissingNames(dic);
    if (!missing.empty() && !MayWriteInto(dic)) throw DictionariesRefused(dic, "permission denied", missing);

    std::error_code ec;
    const fs::path stamp = disc / "Places.txt";
    const bool replace = fs::exists(root, ec) && ReadStamp(stamp) != source;
    if (replace) log << "the demo data were made from " << ReadStamp(stamp) << "; writing them anew from " << source << "\n";
    if (replace || !fs::exists(root, ec)) {
        log << "writing the " << profile.name << " directory (" << profile.entries << " entries) to " << root.string()
            << "\n";
        // Written aside first: the data come into place only once the dictionaries are there.
        Scratch scratch(disc);
        const WrittenDirectory written =
            WriteSampleDirectory(profile, kDefaultSeed, scratch.Path() / "Quvarn215", scratch.Path() / "Dic", places);
        result.wroteDictionaries = PutDictionaries(scratch.Path() / "Dic", dic, replace);
        fs::remove_all(root, ec);
        if (ec) throw std::runtime_error("cannot remove " + root.string() + ": " + ec.message());
        fs::rename(scratch.Path() / "Quvarn215", root, ec);
        if (ec) throw std::runtime_error("cannot write " + root.string() + ": " + ec.message());
        std::ofstream(stamp) << source << "\n";
        result.wroteDirectory = true;
        log << written.entries << " entries, " << written.files << " files\n";
    } else if (!missing.empty()) {
        Scratch scratch(disc);
        WriteDictionaries(profile, Generate(profile, kDefaultSeed, places).maskedNumbers, scratch.Path() / "Dic", places);
        result.wroteDictionaries = PutDictionaries(scratch.Path() / "Dic", dic, false);
    }
    if (result.wroteDictionaries > 0) log << "wrote " << result.wroteDictionaries << " dictionary files into " << dic.string() << "\n";

    if (!keySet) {
        ini.WriteString(kSection, kKey, *stored);
        if (!ini.UpdateFile()) throw std::runtime_error("cannot write " + ini.FileName().string());
        result.setOverride = true;
        log << "set " << kSection << " / " << kKey << " = " << disc.string() << " in " << ini.FileName().string() << "\n";
    }
    return result;
}

}  // namespace qv::dirgen
