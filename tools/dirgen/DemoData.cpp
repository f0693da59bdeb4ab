#include "tools/dirgen/DemoData.h"

#include "tools/dirgen/Generator.h"
#include "tools/dirgen/SampleDirectory.h"

#include "platform/text/Cp932.h"
#include "platform/IniFile.h"

#include <unistd.h>

#include <array>
#include <fstream>
#include <stdexcept>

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

bool AnyMissing(const fs::path& dic) {
    std::error_code ec;
    for (const char* name : kDictionaryFiles)
        if (!fs::exists(dic / name, ec)) return true;
    return false;
}

// Runs write with a private folder inside dic, then moves the dictionary files that dic lacks into
// it; dic's own files stay as they are. Returns the number of files moved.
template <typename Write>
int AddMissingDictionaries(const fs::path& dic, Write write, bool replace = false) {
    std::error_code ec;
    fs::create_directories(dic, ec);
    std::string pattern = (dic / ".demo-dic-XXXXXX").string();
    if (ec || !::mkdtemp(pattern.data())) throw std::runtime_error("cannot write into " + dic.string());
    const fs::path scratch = pattern;
    int moved = 0;
    try {
        write(scratch);
        for (const char* name : kDictionaryFiles)
            if (replace || !fs::exists(dic / name)) {
                fs::rename(scratch / name, dic / name);
                ++moved;
            }
    } catch (...) {
        fs::remove_all(scratch, ec);
        throw;
    }
    fs::remove_all(scratch, ec);
    return moved;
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

    std::error_code ec;
    const fs::path stamp = disc / "Places.txt";
    bool replace = false;
    if (fs::exists(root, ec) && ReadStamp(stamp) != source) {
        log << "the demo data were made from " << ReadStamp(stamp) << "; writing them anew from " << source << "\n";
        fs::remove_all(root, ec);
        if (ec) throw std::runtime_error("cannot remove " + root.string() + ": " + ec.message());
        replace = true;
    }
    if (!fs::exists(root, ec)) {
        log << "writing the " << profile.name << " directory (" << profile.entries << " entries) to " << root.string()
            << "\n";
        fs::create_directories(disc, ec);
        WrittenDirectory written;
        result.wroteDictionaries = AddMissingDictionaries(
            dic, [&](const fs::path& scratch) { written = WriteSampleDirectory(profile, kDefaultSeed, root, scratch, places); },
            replace);
        std::ofstream(stamp) << source << "\n";
        result.wroteDirectory = true;
        log << written.entries << " entries, " << written.files << " files\n";
    } else if (AnyMissing(dic)) {
        result.wroteDictionaries = AddMissingDictionaries(
            dic, [&](const fs::path& scratch) {
                WriteDictionaries(profile, Generate(profile, kDefaultSeed, places).maskedNumbers, scratch, places);
            });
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
