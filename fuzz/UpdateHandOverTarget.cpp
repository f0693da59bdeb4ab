// The hand-over file updateinfo.dat, read as the updater Ostrak reads it before it copies anything,
// and the same bytes read as the updater's journal, which it settles a stopped update by.
// Whatever the file says, every file it would replace, write or keep lies inside the program folder
// and every download inside the update folder; and the files of one update take places of their
// own, also where case is ignored: no two are one, and none is on the way to another. A journal
// read back is the one that was written, with the program folder it names and the ids of the files
// its update made.
#include <cstdlib>
#include <set>

#include <QString>

#include "fuzz/FuzzTarget.h"
#include "outside/updater/HandOver.h"
#include "platform/IniFile.h"

namespace fs = std::filesystem;

namespace {

bool Inside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != ".." && !relative.is_absolute();
}

QString Folded(const fs::path& path) { return QString::fromStdString(path.lexically_normal().string()).toCaseFolded(); }

// True when no target, copy or kept file is another's, nor a folder on the way to a target.
bool OwnPlaces(const std::vector<qv::HandOverItem>& items, const fs::path& program) {
    std::set<QString> files, folders;
    for (const qv::HandOverItem& item : items) {
        for (const fs::path* file : {&item.target, &item.temp, &item.kept})
            if (!files.insert(Folded(*file)).second) return false;
        for (fs::path folder = item.target.parent_path(); folder != program && folder.has_relative_path();
             folder = folder.parent_path())
            folders.insert(Folded(folder));
    }
    for (const QString& file : files)
        if (folders.count(file)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path update = qv::fuzz::ScratchDir() / "update";
    const fs::path program = qv::fuzz::ScratchDir() / "program";
    const qv::IniFile ini(qv::fuzz::PutFile("update/updateinfo.dat", qv::fuzz::Bytes(data, size)),
                          qv::IniFile::ReadReport::ByCaller);
    if (const auto journal = qv::ReadUpdateJournal(ini, program, [](const std::string&) {})) {
        for (const qv::HandOverItem& item : journal->items)
            if (!Inside(item.target, program) || !Inside(item.temp, program) || !Inside(item.kept, program)) std::abort();
        if (!OwnPlaces(journal->items, program)) std::abort();
        const qv::IniFile again(program / "journal", qv::UpdateJournalText(*journal));
        const auto back = qv::ReadUpdateJournal(again, program, [](const std::string&) {});
        if (!back || back->state != journal->state || back->items.size() != journal->items.size() ||
            back->program.has_value() != journal->program.has_value())
            std::abort();
        if (journal->program && back->program->id != journal->program->id) std::abort();
        for (std::size_t n = 0; n < back->items.size(); ++n)
            if (back->items[n].target != journal->items[n].target || back->items[n].hadOld != journal->items[n].hadOld ||
                back->items[n].made != journal->items[n].made)
                std::abort();
    }
    const auto items = qv::ReadHandOverItems(ini, update, program, [](const std::string&) {});
    if (!items) return 0;
    for (const qv::HandOverItem& item : *items)
        if (!Inside(item.target, program) || !Inside(item.temp, program) || !Inside(item.kept, program) ||
            !Inside(item.source, update))
            std::abort();
    if (!OwnPlaces(*items, program)) std::abort();
    (void)qv::HandOverText(ini, "APP", "Exe");
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    // As the update client writes it (TUpdateDialog::WriteUpdateInfo) for two downloaded files.
    IniFile ini(folder / "updateinfo.dat", std::string_view());
    ini.WriteString("APP", "Name", "Tovana2017 Ver.21.5 Omnar");
    ini.WriteString("APP", "Exe", "Quvarn215");
    ini.WriteString("APP", "Ident", "quvarn215");
    ini.WriteString("APP", "Run", "1");
    const char* const names[] = {"Zelmot17.so", "Mebrix.dat"};
    const char* const paths[] = {"", "Dic/"};
    for (int n = 0; n < 2; ++n) {
        const std::string section = "FILE" + std::to_string(n + 1);
        ini.WriteString(section, "Name", names[n]);
        ini.WriteString(section, "Size", std::to_string(1234 * (n + 1)));
        ini.WriteString(section, "DateTime", "2026/12/01 10:00:00");
        ini.WriteString(section, "DLFile", std::string(names[n]) + ".new");
        ini.WriteString(section, "Path", paths[n]);
        ini.WriteString(section, "SHA256", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    }
    WriteSeed(folder, "updateinfo.dat", ini.ToText());
    // The journal of the same update, as the updater writes it once the copies are in place: its
    // program folder named, the file it adds noted; the same going back; and as an older updater
    // wrote it, without either.
    qv::UpdateJournal journal{qv::UpdateJournal::State::Forward, {},
                              qv::UpdateJournal::Program{"/opt/Quvarn215", qv::FileId{2049, 1311234}}};
    for (int n = 0; n < 2; ++n) {
        qv::HandOverItem item;
        item.name = QString::fromLatin1(names[n]);
        item.folder = QString::fromLatin1(paths[n]);
        item.hadOld = n == 0;
        if (n == 1) item.made = qv::FileId{2049, 1311299};
        journal.items.push_back(item);
    }
    WriteSeed(folder, "journal-2049-1311234.ostrak", qv::UpdateJournalText(journal));
    journal.state = qv::UpdateJournal::State::Back;
    WriteSeed(folder, "journal-back.ostrak", qv::UpdateJournalText(journal));
    journal.program.reset();
    for (qv::HandOverItem& item : journal.items) item.made.reset();
    journal.state = qv::UpdateJournal::State::Forward;
    WriteSeed(folder, "journal.ostrak", qv::UpdateJournalText(journal));
}
