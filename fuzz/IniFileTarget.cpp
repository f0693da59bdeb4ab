// Ini files: the settings, AdrsList.ini, Group.dat, the templates, the registry file and the updater's
// hand-over file all go through the one ini class. Whatever the bytes, every listed name reads back,
// the file read from disk is the text read from memory, and a saved file loads as it was saved.
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "platform/IniFile.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = qv::fuzz::Bytes(data, size);
    const qv::IniFile ini("fuzz.ini", bytes);
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSection(section)) {
            Check(ini.ValueExists(section, key));
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadFloat(section, key, 0);
        }
        Check(ini.ReadSectionValues(section).size() == ini.ReadSection(section).size());
    }
    const std::string saved = ini.ToText();
    Check(qv::IniFile("fuzz.ini", saved).ToText() == saved);
    Check(qv::IniFile(qv::fuzz::PutFile("disk.ini", bytes)).ToText() == saved);
    return 0;
}

void qv::fuzz::WriteSeeds(const std::filesystem::path& folder) {
    // The shapes the program writes: its settings with Japanese values and a window section, the
    // address books' order and a group file with Japanese keys.
    IniFile settings(folder / "Quvarn215.ini", std::string_view());
    settings.WriteString("BASE", "DataPath", "/home/user/.local/share/Kessa/Quvarn215/Data/");
    settings.WriteString("BASE", "AdrsName", "\x83\x41\x83\x68\x83\x8c\x83\x58\x92\xa0");  // アドレス帳
    settings.WriteBool("OPERATION", "ViewSplash", false);
    settings.WriteInteger("OPERATION", "HisCount", 20);
    settings.WriteInteger("VIEW", "BGColor", 0x7FDF3F);
    settings.WriteFloat("TAddressList", "Ratio", 0.625);
    settings.WriteString("UPDATE PARAMETER", "Domain", "127.0.0.1:8080");
    settings.WriteString("HIDDEN PARAMETER", "Path", "/tmp/dir");
    WriteSeed(folder, "settings.ini", settings.ToText());

    IniFile groups(folder / "Group.dat", std::string_view());
    for (int i = 1; i <= 10; ++i)
        groups.WriteString("GROUP", "Name" + std::to_string(i), "\x8e\x64\x8e\x96" + std::to_string(i));  // 仕事
    groups.WriteString("\x83\x4f\x83\x8b\x81\x5b\x83\x76", "\x96\xbc\x91\x4f", "$FFFFFFFF");  // グループ / 名前
    WriteSeed(folder, "groups.ini", groups.ToText());
}
